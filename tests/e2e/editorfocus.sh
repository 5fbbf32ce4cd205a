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

desktop_start_clock "$work/program/tickwell"
# Waits for a window of the program named by pattern $1 and sets variable $2 to its id.
window_into() { desktop_await_window "$clock_pid" "$1" && printf -v "$2" '%s' "$window"; }

editor=""
check "Schedules opens the editor" eval 'desktop_menu "$clock_pid" "$clock" s && window_into "^Schedule Item\$" editor'
[ -n "$editor" ] || exit 1
check "the editor has the focus" desktop_await_active "$editor"
xdotool type --delay 15 "Focus test"
help=""
check "Help opens the help window beside the editor" \
    eval 'desktop_menu "$clock_pid" "$clock" h && window_into "^Tickwell Help" help'
check "the help window has the focus" desktop_await_active "$help"

# Back to the editor (the help window stays open, perhaps over it), a wrong first date, left with Tab: the
# box refuses it.
xdotool windowactivate "$editor" 2>/dev/null
check "the editor has the focus again" desktop_await_active "$editor"
xdotool mousemove --window "$editor" $(((315 + 1248 + 900) / 15)) $(((1470 + 384 + 150) / 15)) click 1
xdotool type --delay 15 "abc"
xdotool key Tab
box=""
check "the field check's box comes up" window_into '^Tickwell$' box
check "the box has the focus" desktop_await_active "$box"
xdotool key Return
check "Enter closes the box" desktop_await_window_gone "$clock_pid" '^Tickwell$'
check "the editor, not the help window, has the focus again" desktop_await_active "$editor"
# What is typed now replaces the refused text (its first 30 characters are selected as the box closes).
xdotool type --delay 15 "10:30"
xdotool key Tab
xdotool mousemove --window "$editor" $(((315 + 420 + 486) / 15)) $(((1470 + 1365 + 198) / 15)) click 1 # Save
stored() { sqlite3 "$db" "SELECT MessageTxt || '|' || StartTime FROM Schedules" 2>/dev/null | grep -q '^Focus test|.* 10:30 AM$'; }
check "the corrected date went into the field and was saved" await -f "$db" -- stored

if [ "$failures" -ne 0 ]; then
    echo "--- schedule file"
    sqlite3 -header "$db" 'SELECT * FROM Schedules' 2>&1
    echo "--- program output"
    cat "$work/clock.log"
    exit 1
fi
echo "all editor focus checks passed"
