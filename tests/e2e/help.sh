#!/usr/bin/env bash
# The help window under a real window manager: Escape closes it, and opened again from the clock's menu it comes
# back where it was left (openbox places a window anew each time it is mapped, unless told where).
set -u

source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop xwininfo

build="${TICKWELL_BINARY_DIR:-build}"
binary="$build/src/tickwell"
# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
require_built "$binary"
start_work

mkdir -p "$work/program"
cp "$binary" "$work/program/tickwell"
cp "$build/src/TWell.hlp" "$work/program/"
desktop_home "$work"
desktop_start_x

desktop_start_clock "$work/program/tickwell"

help=""
help_mapped() { desktop_await_window "$clock_pid" '^Tickwell Help' && help=$window; }
help_gone() { desktop_await_window_gone "$clock_pid" '^Tickwell Help'; }
place() { xwininfo -id "$help" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'; }
place_is() { [ "$(place)" = "$1" ]; }
place_is_not() { [ "$(place)" != "$1" ]; }
# Opens the help window from the clock's menu and waits for it to be mapped and active.
open_help() {
    desktop_menu "$clock_pid" "$clock" h && help_mapped && desktop_await_active "$help"
}

check "Help opens the help window, which has the focus" open_help
[ -n "$help" ] || exit 1
# The user moves it out of the way, and closes it with the window manager's close (Alt+F4 in openbox).
placed=$(place)
xdotool windowmove "$help" 130 90 2>/dev/null
check "the help window moves" await -x -- place_is_not "$placed"
first=$(place)
xdotool key alt+F4
check "the window manager's close closes it" help_gone

check "Help opens it again" open_help
check "it comes back where it was left ($first)" await -x -- place_is "$first"
xdotool key Escape
check "Escape closes the help window" help_gone

check "and Help opens it once more" open_help
xdotool key ctrl+w
check "Ctrl+W closes it too" help_gone

[ "$failures" -eq 0 ] || { cat "$work/clock.log"; exit 1; }
echo "all help window checks passed"
