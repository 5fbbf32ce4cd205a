#!/usr/bin/env bash
# A change made to TWell.mdb by another program (here the sqlite3 shell) reaches the running clock by itself,
# within two seconds and without a click on the clock: a program row due in the next minute is changed and a
# reminder row added while the clock runs, and in that minute the changed command line is the one started and
# the new reminder comes up. The local clock stands at second 25 of a minute at the start (see newuser.sh).
set -u

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop sqlite3

build="${TICKWELL_BINARY_DIR:-build}"
binary="$build/src/tickwell"
[ -x "$binary" ] || { echo "FAIL: $binary has not been built"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    sleep 0.2
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    [ -f "$work/tools/pid" ] && kill "$(cat "$work/tools/pid")" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"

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

utc=$(date -u +%s)
shift_by=$(((12 * 3600 + (utc / 60 % 60) * 60 + 25) - utc % 86400))
sign=-
[ "$shift_by" -lt 0 ] && { sign=+; shift_by=$((-shift_by)); }
export TZ=$(printf 'TWL%s%02d:%02d:%02d' "$sign" $((shift_by / 3600)) $((shift_by / 60 % 60)) $((shift_by % 60)))
now=$(date +%s)
due=$((now + 60 - 10#$(date -d "@$now" +%S)))
due_stored=$(LC_ALL=C date -d "@$due" '+%d-%b-%Y %I:%M %p')

# The user's own file, brought beside the program: the program reads it there.
db="$work/program/TWell.mdb"
sql() { sqlite3 "$db" "$@"; }
sql "CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, StartTime TEXT, RepeatTime TEXT,
     EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT);
     INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime)
     VALUES (0, 'Normal', '\"$work/tools/note\" before', '$due_stored');"

"$work/program/tickwell" >"$work/clock.log" 2>&1 &
clock_pid=$!
pids+=($clock_pid)
clock_window() { xdotool search --all --onlyvisible --pid "$clock_pid" --name '^(Tickwell|Schedules: [0-9]+)$' 2>/dev/null | head -n1; }
clock_mapped() { [ -n "$(clock_window)" ]; }
retry 300 clock_mapped || { echo "FAIL: the clock window was not mapped"; cat "$work/clock.log"; exit 1; }
clock=$(clock_window)
caption_is() { xprop -id "$clock" WM_NAME | grep -q "\"$1\""; }
check "the clock has read the file" retry 30 caption_is "Schedules: 1"
sleep 1

changed_at=$(date +%s%N)
sql "UPDATE Schedules SET MessageTxt = '\"$work/tools/note\" after' WHERE MsgFlag = 0;
     INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) VALUES (1, 'Added with sqlite3', '$due_stored');"
check "the change reaches the clock within two seconds, with no click" retry 20 caption_is "Schedules: 2"
echo "seen after $((($(date +%s%N) - changed_at) / 1000000)) ms"
check "the set-up ended before the due minute" test "$(date +%s)" -lt "$due"

reminder_shown() { [ -n "$(xdotool search --all --onlyvisible --pid "$clock_pid" --name '^Current Reminders:  1$')" ]; }
wait_tenths=$(((due - $(date +%s) + 8) * 10))
check "the added reminder comes up in the due minute" retry "$wait_tenths" reminder_shown
check "the changed command line is the one started" \
    retry 50 bash -c "[ \"\$(cat '$work/tools/args' 2>/dev/null)\" = 'after|' ]"

if [ "$failures" -ne 0 ]; then
    echo "--- program output"
    cat "$work/clock.log"
    sql -header 'SELECT * FROM Schedules'
    exit 1
fi
echo "all file-change checks passed"
