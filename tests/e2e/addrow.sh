#!/usr/bin/env bash
# A row added with tickwell-add from a terminal fires in the running clock without a click: tickwell-add, beside
# the program, writes to the program's TWell.mdb, the clock sees the new row through its file watch, and the
# reminder comes up in the minute after the one in which it was added (+1m). The program and tickwell-add run on
# one clock of their own (libfaketime), which starts at today's noon and is moved on to just before that minute
# once the row is in.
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

desktop_fake_clock
fake_clock_set "$(date -d 12:00 +%s)"

db="$work/program/TWell.mdb"
schedule_create "$db" "INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime)
                       VALUES (1, 'Normal window', 'Next year', '01-Jan-2099 09:00 AM');"

desktop_start_clock "${fake_clock[@]}" "$work/program/tickwell"
check "the clock has read the file" desktop_await_caption "$clock" "Schedules: 1"

added_minute=$(fake_clock_now)
due=$((added_minute + 60 - 10#$(date -d "@$added_minute" +%S)))
"${fake_clock[@]}" "$work/program/tickwell-add" +1m "Added from the shell" >"$work/add.out" 2>"$work/add.err"
check "tickwell-add succeeds" test $? -eq 0
expected=$(printf '1\t%s\tmessage\tAdded from the shell' "$(date -d "@$due" +%Y-%m-%dT%H:%M)")
check "tickwell-add prints the row and its next firing" test "$(cat "$work/add.out")" = "$expected"
check "the new row reaches the clock, with no click" desktop_await_caption "$clock" "Schedules: 2"
check "the set-up ended before the due minute" test "$(fake_clock_now)" -lt $((due - 5))
[ "$failures" -eq 0 ] && fake_clock_set $((due - 3))
due_real=$((due - fake_clock_offset))

check "the added reminder comes up" await -x -t 3 -- desktop_window_shown "$clock_pid" '^Current Reminders:  1$'
seen=$(date +%s)
check "in its minute, not before ($((seen - due_real)) s into it)" \
    test $((seen - due_real)) -ge 0 -a $((seen - due_real)) -lt 60

if [ "$failures" -ne 0 ]; then
    echo "--- tickwell-add"
    cat "$work/add.out" "$work/add.err"
    echo "--- program output"
    cat "$work/clock.log"
    sqlite3 -header "$db" 'SELECT * FROM Schedules'
    exit 1
fi
echo "all tickwell-add checks passed"
