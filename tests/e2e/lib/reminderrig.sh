# Shared by the beep scripts: the real program on Xvfb under openbox with a schedule file of one reminder that
# falls due at the start of the next local minute, a few seconds after the program starts. Sourced, not run;
# desktop.sh and checks.sh first. Needs $work (an empty folder) and $build; adds every process it starts to $pids.

# A fresh program folder, home and time zone for one run named $1: the local clock stands $2 seconds before
# the start of a minute (a time zone offset of whole seconds; POSIX writes it with the sign reversed), and
# TWell.mdb beside the program holds one reminder for that minute. Sets rig_dir and rig_due (seconds since
# 1970 of the due minute).
rig_prepare() {
    local name=$1 lead=$2
    rig_dir="$work/$name"
    mkdir -p "$rig_dir/program"
    cp "$build/src/tickwell" "$rig_dir/program/tickwell"
    desktop_home "$rig_dir"

    desktop_zone_before_minute "$lead"
    rig_due=$zone_due
    local stored
    stored=$(LC_ALL=C date -d "@$rig_due" '+%d-%b-%Y %I:%M %p')
    schedule_create "$rig_dir/program/TWell.mdb" \
        "INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) VALUES (1, 'Stand-up meeting', '$stored');"
}

# Starts the program of the prepared run and waits for its clock window; sets rig_pid.
rig_start_program() {
    "$rig_dir/program/tickwell" >"$rig_dir/clock.log" 2>&1 &
    rig_pid=$!
    pids+=($rig_pid)
    desktop_wait_clock "$rig_pid" "$rig_dir/clock.log"
}

# Waits until the reminder window of the prepared run is up; sets rig_shown_ms (milliseconds since 1970 of the
# first look that saw it) or fails.
rig_wait_for_reminder() {
    rig_reminder_shown() { [ -n "$(desktop_window "$rig_pid" '^Current Reminders:  1$')" ]; }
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
