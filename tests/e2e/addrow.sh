#!/usr/bin/env bash
# A row added with tickwell-add from a terminal fires in the running clock without a click: tickwell-add, beside
# the program, writes to the program's TWell.mdb, the clock sees the new row through its file watch, and the
# reminder comes up in the minute after the one in which it was added (+1m). The local clock stands at second 25
# of a minute at the start (see newuser.sh).
set -u

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop sqlite3

build="${TICKWELL_BINARY_DIR:-build}"
binary="$build/src/tickwell"
adder="$build/src/tickwell-add"
# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
require_built "$binary" "$adder"
start_work

mkdir -p "$work/program"
cp "$binary" "$work/program/tickwell"
cp "$adder" "$work/program/tickwell-add"
desktop_home "$work"

desktop_start_x

utc=$(date -u +%s)
shift_by=$(((12 * 3600 + (utc / 60 % 60) * 60 + 25) - utc % 86400))
sign=-
[ "$shift_by" -lt 0 ] && { sign=+; shift_by=$((-shift_by)); }
export TZ=$(printf 'TWL%s%02d:%02d:%02d' "$sign" $((shift_by / 3600)) $((shift_by / 60 % 60)) $((shift_by % 60)))

db="$work/program/TWell.mdb"
sqlite3 "$db" "CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, StartTime TEXT,
     RepeatTime TEXT, EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT);
     INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime)
     VALUES (1, 'Normal window', 'Next year', '01-Jan-2099 09:00 AM');"

"$work/program/tickwell" >"$work/clock.log" 2>&1 &
clock_pid=$!
pids+=($clock_pid)
clock_window() { xdotool search --all --onlyvisible --pid "$clock_pid" --name '^(Tickwell|Schedules: [0-9]+)$' 2>/dev/null | head -n1; }
clock_mapped() { [ -n "$(clock_window)" ]; }
retry 300 clock_mapped || { echo "FAIL: the clock window was not mapped"; cat "$work/clock.log"; exit 1; }
clock=$(clock_window)
caption_is() { xprop -id "$clock" WM_NAME | grep -q "\"$1\""; }
check "the clock has read the file" retry 30 caption_is "Schedules: 1"

added_minute=$(date +%s)
due=$((added_minute + 60 - 10#$(date -d "@$added_minute" +%S)))
"$work/program/tickwell-add" +1m "Added from the shell" >"$work/add.out" 2>"$work/add.err"
check "tickwell-add succeeds" test $? -eq 0
expected=$(printf '1\t%s\tmessage\tAdded from the shell' "$(date -d "@$due" +%Y-%m-%dT%H:%M)")
check "tickwell-add prints the row and its next firing" test "$(cat "$work/add.out")" = "$expected"
check "the new row reaches the clock, with no click" retry 20 caption_is "Schedules: 2"
check "the set-up ended before the due minute" test "$(date +%s)" -lt "$due"

reminder_shown() { [ -n "$(xdotool search --all --onlyvisible --pid "$clock_pid" --name '^Current Reminders:  1$')" ]; }
wait_tenths=$(((due - $(date +%s) + 8) * 10))
check "the added reminder comes up in its minute" retry "$wait_tenths" reminder_shown

if [ "$failures" -ne 0 ]; then
    echo "--- tickwell-add"
    cat "$work/add.out" "$work/add.err"
    echo "--- program output"
    cat "$work/clock.log"
    sqlite3 -header "$db" 'SELECT * FROM Schedules'
    exit 1
fi
echo "all tickwell-add checks passed"
