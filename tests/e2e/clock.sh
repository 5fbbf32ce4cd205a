#!/usr/bin/env bash
# The real program on a real X server (Xvfb) under a real window manager (openbox): where the clock window
# is mapped, what the window manager is told about it, the pop-up menu, a second start and a termination
# request. TICKWELL_SCREENSHOT=<file.png> also keeps a picture of the screen (needs ImageMagick's import).
set -u

# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop xwininfo

binary="${TICKWELL_BINARY_DIR:-build}/src/tickwell"
require_built "$binary"
start_work

# Everything the program reads or writes lives in the work folder.
mkdir -p "$work/program"
cp "$binary" "$work/program/tickwell"
desktop_home "$work"

screen_w=1280
screen_h=800
desktop_start_x -screen 0 ${screen_w}x${screen_h}x24

desktop_start_clock "$work/program/tickwell"
wid=$clock

# The outer rectangle: the client's absolute position less the frame the window manager put around it.
outer() {
    local info extents left right top bottom x y w h
    info=$(xwininfo -id "$wid")
    x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    w=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    h=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
    extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
at_top_right() {
    read -r ox oy ow oh <<<"$(outer)"
    [ "$oy" -eq 0 ] && [ $((ox + ow)) -eq "$screen_w" ]
}
check "the clock window is 112 x 35 pixels inside its frame" \
    bash -c "xwininfo -id $wid | grep -q 'Width: 112' && xwininfo -id $wid | grep -q 'Height: 35'"
check "the clock sits in the top-right corner of the screen" await -x -- at_top_right
echo "   outer rectangle (x y width height): $(outer)"
check "the clock stays above other windows" bash -c "xprop -id $wid _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"
check "the clock is a tool window without a task bar button" \
    bash -c "xprop -id $wid _NET_WM_WINDOW_TYPE _NET_WM_STATE | grep -Eq '_NET_WM_WINDOW_TYPE_UTILITY|_NET_WM_STATE_SKIP_TASKBAR'"
# Border and title only, moving the only function: no title-bar buttons for window managers that honour it.
check "the window manager is asked for a title bar without buttons" \
    bash -c "xprop -id $wid _MOTIF_WM_HINTS | grep -Eq '= 0x3, 0x4, 0xa, '"
check "the caption shows the row count after the first tick" desktop_await_caption "$wid" "Schedules: 0"
check "the first start made the per-user schedule file, none beside the program" \
    bash -c "test -f '$XDG_DATA_HOME/tickwell/TWell.mdb' && test ! -e '$work/program/TWell.mdb'"

before=$(desktop_visible_count "$clock_pid")
xdotool mousemove --window "$wid" 8 8 click 1
# The right button's menu below comes after whatever the left one would have opened: the X server handles the
# two clicks in order, and so does the program.
xdotool mousemove --window "$wid" 60 20 click 3
check "the right button opens the pop-up menu" await -x -- desktop_count_above "$clock_pid" "$before"
check "the left button opened nothing (one window more: the menu)" \
    desktop_count_is "$clock_pid" $((before + 1))
xdotool key Escape
check "Escape closes the menu" await -x -- desktop_count_is "$clock_pid" "$before"

if [ -n "${TICKWELL_SCREENSHOT:-}" ]; then
    sleep 1
    import -window root -crop 240x120+$((screen_w - 240))+0 "$TICKWELL_SCREENSHOT" && echo "kept $TICKWELL_SCREENSHOT"
fi

# --help and --version answer without a display (over ssh, in a script), and start no clock.
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout "$await_limit" "$work/program/tickwell" "$@" 2>&1; }
help_text=$(no_display --help)
help_rc=$?
check "--help without a display ends with code 0 (got $help_rc)" test "$help_rc" -eq 0
check "and prints the usage and where the schedules are" \
    bash -c '[[ "$1" == "usage: tickwell"* && "$1" == *"$2/tickwell/TWell.mdb"* ]]' _ "$help_text" "$XDG_DATA_HOME"
version_text=$(no_display --version)
version_rc=$?
check "--version without a display prints the version ($version_text)" \
    bash -c '[ "$1" -eq 0 ] && [[ "$2" =~ ^tickwell\ [0-9]+\.[0-9]+\.[0-9]+$ ]]' _ "$version_rc" "$version_text"

# A second start: the running clock comes back from being minimized, the new process ends without a window.
# openbox draws a minimise button on the clock although it asks for none: minimised, the clock comes back by
# itself, mapped and in its corner (it has no task bar entry to bring it back).
xdotool windowminimize "$wid"
restored() {
    xprop -id "$wid" WM_STATE | grep -q 'window state: Normal' && xwininfo -id "$wid" | grep -q 'Map State: IsViewable'
}
check "a minimised clock comes back at once" await -x -- restored
check "in the top-right corner" await -x -- at_top_right
xdotool windowminimize "$wid"
timeout "$await_limit" "$work/program/tickwell" >"$work/second.log" 2>&1
second_rc=$?
check "a second start ends with code 0 (got $second_rc)" test "$second_rc" -eq 0
check "and says in one line that the running clock was brought forward" \
    test "$(cat "$work/second.log")" = "Tickwell is already running: its clock was brought to the front."
check "the running clock is restored" await -x -- restored
check "only one clock window is mapped" \
    test "$(xdotool search --onlyvisible --name '^(Tickwell|Schedules: [0-9]+|\.\.\. duplicate instance\.)$' | wc -l)" -eq 1

kill -TERM "$clock_pid"
check "SIGTERM ends the program" await_exit "$clock_pid"
wait "$clock_pid"
rc=$?
check "and it ends normally (code $rc)" test "$rc" -eq 0

if [ "$failures" -ne 0 ]; then
    echo "--- program output"
    cat "$work/clock.log"
    exit 1
fi
echo "all clock checks passed"
