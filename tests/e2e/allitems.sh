#!/usr/bin/env bash
# The All Items list on a real X server under openbox: opened from the clock's menu it has the keyboard in its
# search box; what is typed there (in another case) leaves the matching line, which Down and Space then pause in
# the file (the column Enabled added only now, for that row alone) and resume again; Escape closes the window.
set -u

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop sqlite3

build="${TICKWELL_BINARY_DIR:-build}"
binary="$build/src/tickwell"
agenda="$build/src/tickwell-agenda"
# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
require_built "$binary" "$agenda"
start_work

mkdir -p "$work/program"
cp "$binary" "$work/program/tickwell"
cp "$build/src/TWell.hlp" "$work/program/" 2>/dev/null
desktop_home "$work"
export TZ=UTC
db="$XDG_DATA_HOME/tickwell/TWell.mdb"
mkdir -p "$(dirname "$db")"
# A file as an older copy made it: the eight columns, no Enabled.
sqlite3 "$db" "CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, StartTime TEXT,
    RepeatTime TEXT, EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT);
  INSERT INTO Schedules VALUES (1, NULL, 'Stand-up meeting', '01-Mar-2025 09:15 AM', NULL, NULL, 1, 'days');
  INSERT INTO Schedules VALUES (1, NULL, 'Call the dentist', '01-Mar-2025 10:00 AM', NULL, NULL, 7, 'days');
  INSERT INTO Schedules VALUES (1, NULL, 'Pay the rent', '01-Jan-2025 08:00 AM', NULL, NULL, 1, 'months');
  INSERT INTO Schedules VALUES (1, NULL, 'Dental floss', '01-Mar-2025 10:30 PM', NULL, NULL, 1, 'days');"
before=$(sha256sum "$db")

desktop_start_x

desktop_start_clock "$work/program/tickwell"
check "the clock has read its 4 rows" desktop_await_caption "$clock" "Schedules: 4"

list=""
open_list() { desktop_menu "$clock_pid" "$clock" i && desktop_await_window "$clock_pid" '^All Items$' && list=$window; }
check "All Items on the menu opens the window" open_list
[ -n "$list" ] || exit 1
check "the list window has the focus" desktop_await_active "$list"
check "opening the list left the file as it was" test "$(sha256sum "$db")" = "$before"

# "DENTIST" matches one line in any case ("Dental floss" does not); Down goes into the list onto it, Space pauses
# it. The keys go to the search box that has the focus: nothing is clicked first. The program takes them in the
# order typed, and the search filters the list as each letter comes, so no pause is needed between them.
xdotool type --delay 30 "DENTIST"
xdotool key Down
xdotool key space
enabled() { sqlite3 "$db" "SELECT MessageTxt || '=' || ifnull(Enabled, 'NULL') FROM Schedules ORDER BY rowid" 2>/dev/null | tr '\n' ' '; }
paused_dentist() { [ "$(enabled)" = "Stand-up meeting=NULL Call the dentist=0 Pay the rent=NULL Dental floss=NULL " ]; }
check "the search left the dentist's line, and Space paused that row alone" await -f "$db" -- paused_dentist
next_says_paused() { "$agenda" --next --db "$db" 2>/dev/null | grep -q $'^1\tpaused\tmessage\tCall the dentist$'; }
check "tickwell-agenda --next says paused for it" next_says_paused

xdotool key space
resumed() { [ "$(enabled)" = "Stand-up meeting=NULL Call the dentist=1 Pay the rent=NULL Dental floss=NULL " ]; }
check "Space again resumes it" await -f "$db" -- resumed

xdotool key Escape
check "Escape closes the window" desktop_await_window_gone "$clock_pid" "^All Items\$"

if [ "$failures" -ne 0 ]; then
    echo "--- schedule file"
    sqlite3 -header "$db" 'SELECT * FROM Schedules' 2>&1
    echo "--- program output"
    cat "$work/clock.log"
    exit 1
fi
echo "all All Items checks passed"
