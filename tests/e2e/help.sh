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

"$work/program/tickwell" >"$work/clock.log" 2>&1 &
clock_pid=$!
pids+=($clock_pid)
find_window() { xdotool search --all --onlyvisible --pid "$clock_pid" --name "$1" 2>/dev/null | head -n1; }
clock=""
clock_mapped() { clock=$(find_window '^Schedules: [0-9]+$'); [ -n "$clock" ]; }
retry 300 clock_mapped || { echo "FAIL: the clock window was not mapped"; cat "$work/clock.log"; exit 1; }

open_help() {
    xdotool mousemove --window "$clock" 60 20 click 3
    sleep 0.5
    xdotool key h
}
help=""
help_mapped() { help=$(find_window '^Tickwell Help'); [ -n "$help" ]; }
help_gone() { [ -z "$(find_window '^Tickwell Help')" ]; }
place() { xwininfo -id "$help" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'; }
active_window() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# *//p')"; }
help_active() { [ "$(active_window)" -eq "$help" ]; }

open_help
check "Help opens the help window" retry 50 help_mapped
[ -n "$help" ] || exit 1
retry 30 help_active
# The user moves it out of the way, and closes it with the window manager's close (Alt+F4 in openbox).
xdotool windowmove --sync "$help" 130 90 2>/dev/null
sleep 0.5
first=$(place)
xdotool key alt+F4
check "the window manager's close closes it" retry 30 help_gone

open_help
check "Help opens it again" retry 50 help_mapped
retry 30 help_active
sleep 0.5
second=$(place)
check "it comes back where it was left ($first, now $second)" test "$first" = "$second"
xdotool key Escape
check "Escape closes the help window" retry 30 help_gone

open_help
check "and Help opens it once more" retry 50 help_mapped
retry 30 help_active
xdotool key ctrl+w
check "Ctrl+W closes it too" retry 30 help_gone

[ "$failures" -eq 0 ] || { cat "$work/clock.log"; exit 1; }
echo "all help window checks passed"
