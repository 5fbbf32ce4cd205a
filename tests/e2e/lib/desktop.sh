# Shared by the end-to-end scripts that run the real program on a desktop of their own: the tools they need, a
# home that keeps every file of the run in the work folder, and Xvfb with openbox. Sourced, not run; checks.sh
# first. The caller keeps $pids, the processes to end when it exits.

# Skips the script where there is no Xvfb; fails it where one of the other tools it names is missing.
desktop_require() {
    if ! command -v Xvfb >/dev/null 2>&1; then
        echo "SKIP: Xvfb is not installed"
        exit 0
    fi
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
    done
}

# A home below $1 with its own settings, data, state (the minute ledger of this run only: one left by another
# test, in another time zone or on a manual clock, would hold back the passes), cache and private runtime
# folder, exported for the program; the C locale in UTF-8 and the xcb platform at scale 1.
desktop_home() {
    local dir=$1
    mkdir -p "$dir/home/.config" "$dir/home/.local/share" "$dir/home/.local/state" "$dir/home/.cache" "$dir/runtime"
    chmod 700 "$dir/runtime"
    export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share"
    export XDG_STATE_HOME="$dir/home/.local/state" XDG_CACHE_HOME="$dir/home/.cache" XDG_RUNTIME_DIR="$dir/runtime"
    export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 LANG=C.UTF-8
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
}

# Xvfb on a display of its own (its screen arguments, by default 1024 x 768 at 96 dpi) and openbox on it;
# exports DISPLAY. Each waits as long as a window may: on a machine busy with other runs the servers start
# slowly too. With many scripts starting at the same moment, openbox has found the display that Xvfb had just
# named, and had let a first client in, refusing it ("Failed to open the display"; Xvfb -displayfd writes no lock
# file, and servers that start together try the same numbers): such a start is ended and made again, three
# times at most, each saying why.
desktop_start_x() {
    local screen=("$@") attempt
    [ ${#screen[@]} -eq 0 ] && screen=(-screen 0 1024x768x24 -dpi 96)
    for attempt in 1 2 3; do
        desktop_try_start_x "${screen[@]}" && return 0
        echo "   X start $attempt of 3 failed: $desktop_start_failure"
        kill "$desktop_xvfb_pid" "$desktop_wm_pid" 2>/dev/null
    done
    echo "FAIL: $desktop_start_failure (the logs of the last start follow)"
    cat "$work/xvfb.log" "$work/openbox.log" 2>/dev/null
    exit 1
}
# One start of Xvfb and openbox; false with desktop_start_failure saying why.
desktop_try_start_x() {
    local xvfb_pid wm_pid
    desktop_wm_pid=
    exec 3>"$work/display"
    Xvfb -displayfd 3 "$@" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    desktop_xvfb_pid=$xvfb_pid
    pids+=($xvfb_pid)
    exec 3>&-
    desktop_display_told() { test -s "$work/display" || process_ended "$xvfb_pid"; }
    await -f "$work/display" -p "$xvfb_pid" -- desktop_display_told && test -s "$work/display" ||
        { desktop_start_failure="Xvfb did not tell its display number"; return 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
    # The server sends no event before a client is connected, so this one wait asks again every tenth of a
    # second, within the one limit, while Xvfb runs.
    desktop_display_open() { xprop -root _NET_SUPPORTED >/dev/null 2>&1 || process_ended "$xvfb_pid"; }
    retry $((await_limit * 10)) desktop_display_open && ! process_ended "$xvfb_pid" ||
        { desktop_start_failure="Xvfb named display $DISPLAY but takes no client there"; return 1; }
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    desktop_wm_pid=$wm_pid
    pids+=($wm_pid)
    # openbox names itself on the root window (_NET_SUPPORTING_WM_CHECK) before it takes map requests: a window
    # mapped in between is never mapped (seen with the program's clock; with a probe window of this script's
    # mapped at once, every time). So a small window of this script's is mapped until openbox frames and maps
    # it; from then on it serves the program's windows too.
    desktop_wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
    desktop_wm_ready_or_gone() { desktop_wm_ready || process_ended "$wm_pid"; }
    await -x -p "$wm_pid" -- desktop_wm_ready_or_gone && desktop_wm_ready ||
        { desktop_start_failure="openbox did not name itself on the root window: $(head -c 300 "$work/openbox.log")"; return 1; }
    desktop_wm_serves() { xdotool search --onlyvisible --name '^tickwell-e2e-probe$' 2>/dev/null | grep -q . || process_ended "$wm_pid"; }
    await -x -w tickwell-e2e-probe -p "$wm_pid" -- desktop_wm_serves && ! process_ended "$wm_pid" ||
        { desktop_start_failure="openbox did not map a first window: $(head -c 300 "$work/openbox.log")"; return 1; }
}

# The id of a visible window of process $1 whose name matches the extended pattern $2, or nothing.
desktop_window() {
    xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n1
}
# True when process $1 shows a window named by pattern $2; sets window to its id.
desktop_window_shown() {
    window=$(desktop_window "$1" "$2")
    [ -n "$window" ]
}
# True when process $1 shows no window named by pattern $2.
desktop_window_gone() {
    [ -z "$(desktop_window "$1" "$2")" ]
}
# Waits for an X event after which process $1 shows a window named by pattern $2; sets window to its id.
desktop_await_window() {
    await -x -- desktop_window_shown "$1" "$2"
}
# Waits until process $1 shows no window named by pattern $2.
desktop_await_window_gone() {
    await -x -- desktop_window_gone "$1" "$2"
}
# The root window's active window, as a decimal id (0 when none).
desktop_active() {
    local id
    id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# *//p')
    printf '%d' "${id%%,*}" 2>/dev/null || echo 0
}
desktop_is_active() { [ "$(desktop_active)" -eq "$(($1))" ]; }
# Waits until the window manager has made window $1 the active window.
desktop_await_active() {
    await -x -- desktop_is_active "$1"
}
# True when the name (WM_NAME) of window $1 is exactly $2.
desktop_caption_is() {
    xprop -id "$1" WM_NAME 2>/dev/null | grep -qF "= \"$2\""
}
# Waits until the name of window $1 is $2.
desktop_await_caption() {
    await -x -- desktop_caption_is "$1" "$2"
}

# The number of visible windows of process $1.
desktop_visible_count() {
    xdotool search --all --onlyvisible --pid "$1" --class . 2>/dev/null | wc -l
}
desktop_count_above() { [ "$(desktop_visible_count "$1")" -gt "$2" ]; }
desktop_count_is() { [ "$(desktop_visible_count "$1")" -eq "$2" ]; }
# Opens the pop-up menu of clock window $2 of process $1 with the right button, waits for it to be mapped and
# presses key $3 (an entry's key) in it. False when no menu came within the limit.
desktop_menu() {
    local pid=$1 clock_window=$2 key=$3 before
    before=$(desktop_visible_count "$pid")
    xdotool mousemove --window "$clock_window" 60 20 click 3
    await -x -- desktop_count_above "$pid" "$before" || { echo "   the pop-up menu did not come up"; return 1; }
    xdotool key "$key"
}

# Waits for a window of process $1 named by pattern $2 to be mapped; sets window to its id. Fails the script
# with $3 (what was waited for) and the log $4 when none comes within the limit.
desktop_wait_window() {
    local pid=$1 pattern=$2 what=$3 log=${4:-}
    if ! desktop_await_window "$pid" "$pattern"; then
        echo "FAIL: $what was not mapped within $await_limit s"
        process_ended "$pid" && echo "   the program has ended" ||
            echo "   the program runs ($(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)); its windows:" \
                "$(xdotool search --all --pid "$pid" --name . 2>/dev/null | while read -r w; do
                    printf '%s "%s" %s %s; ' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)" \
                        "$(xwininfo -id "$w" 2>/dev/null | sed -n 's/.*Map State: //p')" \
                        "$(xprop -id "$w" WM_STATE _NET_WM_STATE 2>/dev/null | tr '\n' ' ')"; done)"
        if [ -n "${desktop_wm_pid:-}" ]; then
            process_ended "$desktop_wm_pid" && echo "   openbox has ended" || echo "   openbox runs"
            cat "$work/openbox.log"
        fi
        [ -n "$log" ] && cat "$log"
        exit 1
    fi
}

# Waits for the clock window of process $1 (its caption "Tickwell" or "Schedules: N"); sets clock to its id.
desktop_wait_clock() {
    desktop_wait_window "$1" '^(Tickwell|Schedules: [0-9]+)$' "the clock window" "${2:-}"
    clock=$window
}

# Starts the program, the command "$@" (the program, or "${fake_clock[@]}" and the program), in the background with
# its output in $work/clock.log, ends it with the script, and waits for its clock window: sets clock_pid and clock.
desktop_start_clock() {
    "$@" >"$work/clock.log" 2>&1 &
    clock_pid=$!
    pids+=("$clock_pid")
    desktop_wait_clock "$clock_pid" "$work/clock.log"
}

# The program's own wall clock through libfaketime, which this script can move on while the program runs (only
# the wall clock: the program's timers keep the real one). Start the program as "${fake_clock[@]}" PROGRAM; then
# fake_clock_set SECONDS makes its clock read SECONDS (since 1970) from now on, and fake_clock_now prints it.
desktop_fake_clock() {
    local lib
    lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n1)
    [ -n "$lib" ] || { echo "FAIL: libfaketime is not installed"; exit 1; }
    fake_clock_file="$work/faketime"
    fake_clock_offset=0
    echo "+0" >"$fake_clock_file"
    fake_clock=(env LD_PRELOAD="$lib" FAKETIME_TIMESTAMP_FILE="$fake_clock_file" FAKETIME_NO_CACHE=1
                FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1)
}
fake_clock_set() {
    fake_clock_offset=$(($1 - $(date +%s)))
    printf '%+d\n' "$fake_clock_offset" >"$fake_clock_file.new"
    mv "$fake_clock_file.new" "$fake_clock_file"
}
fake_clock_now() {
    echo $(($(date +%s) + fake_clock_offset))
}
