#!/usr/bin/env bash
# The editor's field check with the help window open, on a real X server under openbox: after the box that
# refuses a wrong date the keyboard is back in the refused field of the editor, not in the help window that
# the window manager would otherwise activate.
set -u

# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop sqlite3

build="${TICKWELL_BINARY_DIR:-build}"
binary="$build/src/tickwell"
require_built "$binary"
start_work

mkdir -p "$work/program"
cp "$binary" "$work/program/tickwell"
cp "$build/src/TWell.hlp" "$work/program/" 2>/dev/null
desktop_home "$work"
export TZ=UTC
db="$XDG_DATA_HOME/tickwell/TWell.mdb"

desktop_start_x

"$work/program/tickwell" >"$work/clock.log" 2>&1 &
clock_pid=$!
pids+=($clock_pid)
find_window() { desktop_window "$clock_pid" "$1"; }
desktop_wait_clock "$clock_pid" "$work/clock.log"
active_window() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# *//p')"; }
editor_active() { [ "$(active_window)" -eq "$editor" ]; }

menu() { # the key of a menu entry
    xdotool mousemove --window "$clock" 60 20 click 3
    sleep 0.5
    xdotool key "$1"
}
menu s
editor=""
editor_mapped() { editor=$(find_window '^Schedule Item$'); [ -n "$editor" ]; }
check "Schedules opens the editor" retry 50 editor_mapped
[ -n "$editor" ] || exit 1
sleep 0.5
xdotool type --delay 15 "Focus test"
menu h
help=""
help_mapped() { help=$(find_window '^Tickwell Help'); [ -n "$help" ]; }
check "Help opens the help window beside the editor" retry 50 help_mapped
help_active() { [ "$(active_window)" -eq "$help" ]; }
check "the help window has the focus" retry 30 help_active

# Back to the editor (the help window stays open, perhaps over it), a wrong first date, left with Tab: the
# box refuses it.
xdotool windowactivate --sync "$editor" 2>/dev/null
check "the editor has the focus" retry 50 editor_active
sleep 0.3
xdotool mousemove --window "$editor" $(((315 + 1248 + 900) / 15)) $(((1470 + 384 + 150) / 15)) click 1
sleep 0.3
xdotool type --delay 15 "abc"
xdotool key Tab
box=""
box_shown() { box=$(find_window '^Tickwell$'); [ -n "$box" ]; }
check "the field check's box comes up" retry 50 box_shown
box_active() { [ "$(active_window)" -eq "$box" ]; }
retry 50 box_active
sleep 0.2
xdotool key Return
box_gone() { [ -z "$(find_window '^Tickwell$')" ]; }
check "Enter closes the box" retry 30 box_gone
check "the editor, not the help window, has the focus again" retry 50 editor_active
sleep 1
# What is typed now replaces the refused text (its first 30 characters are selected).
xdotool type --delay 15 "10:30"
xdotool key Tab
sleep 0.6
xdotool mousemove --window "$editor" $(((315 + 420 + 486) / 15)) $(((1470 + 1365 + 198) / 15)) click 1 # Save
stored() { sqlite3 "$db" "SELECT MessageTxt || '|' || StartTime FROM Schedules" 2>/dev/null | grep -q '^Focus test|.* 10:30 AM$'; }
check "the corrected date went into the field and was saved" retry 100 stored

if [ "$failures" -ne 0 ]; then
    echo "--- schedule file"
    sqlite3 -header "$db" 'SELECT * FROM Schedules' 2>&1
    echo "--- program output"
    cat "$work/clock.log"
    exit 1
fi
echo "all editor focus checks passed"
