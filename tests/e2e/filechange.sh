#!/usr/bin/env bash
# A change made to TWell.mdb by another program (here the sqlite3 shell) reaches the running clock by itself,
# without a click on the clock (the time it took is printed): a program row due in the next minute is changed and a
# reminder row added while the clock runs, and in that minute the changed command line is the one started and
# the new reminder comes up. The program runs on a clock of its own (libfaketime), moved on to the due minute
# once the set-up is done.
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
on_exit() { [ -f "$work/tools/pid" ] && kill "$(cat "$work/tools/pid")" 2>/dev/null; }

mkdir -p "$work/program" "$work/tools"
cp "$binary" "$work/program/tickwell"
desktop_home "$work"

cat >"$work/tools/note" <<'SCRIPT'
#!/bin/sh
here=$(dirname "$0")
echo $$ > "$here/pid"
printf '%s|' "$@" >> "$here/args"
exec sleep 120
SCRIPT
chmod +x "$work/tools/note"

desktop_start_x

# The program's clock starts at today's noon; the rows fall due two minutes later. Once the set-up is done the
# clock moves on to three seconds before that minute, so that the due minute comes seconds later.
desktop_fake_clock
start=$(date -d 12:00 +%s)
due=$((start + 120))
due_stored=$(LC_ALL=C date -d "@$due" '+%d-%b-%Y %I:%M %p')
fake_clock_set "$start"

# The user's own file, brought beside the program: the program reads it there.
db="$work/program/TWell.mdb"
sql() { sqlite3 "$db" "$@"; }
schedule_create "$db" "INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime)
                       VALUES (0, 'Normal', '\"$work/tools/note\" before', '$due_stored');"

desktop_start_clock "${fake_clock[@]}" "$work/program/tickwell"
check "the clock has read the file" desktop_await_caption "$clock" "Schedules: 1"

changed_at=$(date +%s%N)
sql "UPDATE Schedules SET MessageTxt = '\"$work/tools/note\" after' WHERE MsgFlag = 0;
     INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) VALUES (1, 'Added with sqlite3', '$due_stored');"
check "the change reaches the clock by itself, with no click" desktop_await_caption "$clock" "Schedules: 2"
echo "   seen after $((($(date +%s%N) - changed_at) / 1000000)) ms"
check "the set-up ended before the due minute" test "$(fake_clock_now)" -lt $((due - 5))
[ "$failures" -eq 0 ] && fake_clock_set $((due - 3))
due_real=$((due - fake_clock_offset))

check "the added reminder comes up" await -x -t 3 -- desktop_window_shown "$clock_pid" '^Current Reminders:  1$'
seen=$(date +%s)
check "in the due minute, not before ($((seen - due_real)) s into it)" \
    test $((seen - due_real)) -ge 0 -a $((seen - due_real)) -lt 60
args_are() { [ "$(cat "$work/tools/args" 2>/dev/null)" = "$1" ]; }
check "the changed command line is the one started" await -f "$work/tools/args" -- args_are 'after|'


if [ "$failures" -ne 0 ]; then
    echo "--- program output"
    cat "$work/clock.log"
    sql -header 'SELECT * FROM Schedules'
    exit 1
fi
echo "all file-change checks passed"
