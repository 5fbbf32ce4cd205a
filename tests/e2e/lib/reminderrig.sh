# Shared by the beep scripts: the real program on Xvfb under openbox with a schedule file of one reminder that
# falls due at the start of the next local minute, a few seconds after the program starts. Sourced, not run;
# checks.sh first. Needs $work (an empty folder) and $build; adds every process it starts to $pids.

# Xvfb on a display of its own and openbox on it; exports DISPLAY.
rig_start_x() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    retry 100 test -s "$work/display" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    rig_wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
    retry 100 rig_wm_ready || { echo "FAIL: openbox did not start"; exit 1; }
}

# A fresh program folder, home and time zone for one run named $1: the local clock stands $2 seconds before
# the start of a minute (a time zone offset of whole seconds; POSIX writes it with the sign reversed), and
# TWell.mdb beside the program holds one reminder for that minute. Sets rig_dir and rig_due (seconds since
# 1970 of the due minute).
rig_prepare() {
    local name=$1 lead=$2
    rig_dir="$work/$name"
    mkdir -p "$rig_dir/program" "$rig_dir/home/.config" "$rig_dir/home/.local/share" "$rig_dir/home/.local/state" \
        "$rig_dir/home/.cache" \
        "$rig_dir/runtime"
    chmod 700 "$rig_dir/runtime"
    cp "$build/src/tickwell" "$rig_dir/program/tickwell"
    export HOME="$rig_dir/home" XDG_CONFIG_HOME="$rig_dir/home/.config" XDG_DATA_HOME="$rig_dir/home/.local/share"
    # The minute ledger of this run only: one left by another test (another time zone, a manual clock) would
    # hold back the passes.
    export XDG_STATE_HOME="$rig_dir/home/.local/state"
    export XDG_STATE_HOME="$rig_dir/home/.local/state" XDG_CACHE_HOME="$rig_dir/home/.cache"
    export XDG_RUNTIME_DIR="$rig_dir/runtime"
    export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 LANG=C.UTF-8
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR

    # Noon of some day keeps the due minute on the same day.
    local utc shift_by sign
    utc=$(date -u +%s)
    shift_by=$(((12 * 3600 + (utc / 60 % 60) * 60 + 60 - lead) - utc % 86400))
    sign=-
    [ "$shift_by" -lt 0 ] && { sign=+; shift_by=$((-shift_by)); }
    export TZ=$(printf 'TWL%s%02d:%02d:%02d' "$sign" $((shift_by / 3600)) $((shift_by / 60 % 60)) $((shift_by % 60)))
    local now
    now=$(date +%s)
    rig_due=$((now + 60 - 10#$(date -d "@$now" +%S)))
    local stored
    stored=$(LC_ALL=C date -d "@$rig_due" '+%d-%b-%Y %I:%M %p')
    sqlite3 "$rig_dir/program/TWell.mdb" \
        "CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, StartTime TEXT, RepeatTime TEXT,
                                 EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT);
         INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) VALUES (1, 'Stand-up meeting', '$stored');"
}

# Starts the program of the prepared run and waits for its clock window; sets rig_pid.
rig_start_program() {
    "$rig_dir/program/tickwell" >"$rig_dir/clock.log" 2>&1 &
    rig_pid=$!
    pids+=($rig_pid)
    rig_clock_mapped() {
        [ -n "$(xdotool search --all --onlyvisible --pid "$rig_pid" --name '^(Tickwell|Schedules: [0-9]+)$' 2>/dev/null)" ]
    }
    retry 300 rig_clock_mapped || { echo "FAIL: the clock window was not mapped"; cat "$rig_dir/clock.log"; exit 1; }
}

# Waits until the reminder window of the prepared run is up; sets rig_shown_ms (milliseconds since 1970 of the
# first look that saw it) or fails.
rig_wait_for_reminder() {
    rig_reminder_shown() {
        [ -n "$(xdotool search --all --onlyvisible --pid "$rig_pid" --name '^Current Reminders:  1$' 2>/dev/null)" ]
    }
    local tenths=$(((rig_due - $(date +%s) + 8) * 10))
    if retry "$tenths" rig_reminder_shown; then
        rig_shown_ms=$((${EPOCHREALTIME/./} / 1000))
        return 0
    fi
    return 1
}

# Ends the program of the prepared run.
rig_stop_program() {
    kill "$rig_pid" 2>/dev/null
    retry 50 bash -c "! kill -0 $rig_pid 2>/dev/null"
    wait "$rig_pid" 2>/dev/null
}
