#!/usr/bin/env bash
# Developer step: screenshots of the real program under Xvfb + openbox for docs/.
# Needs imagemagick (import) besides the test dependencies. Usage: scripts/screenshots.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=$(mkdir -p "${2:-docs}" && cd "${2:-docs}" && pwd)
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_STATE_HOME="$work/home/.local/state"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb LC_ALL=${SHOT_LOCALE:-en_GB.UTF-8} LANG=${SHOT_LOCALE:-en_GB.UTF-8} TZ=${TZ:-Europe/London}
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# One program folder per shot, each with its own TWell.mdb.
start_program() { # folder
    cp "$build/src/tickwell" "$1/"
    cp "$(dirname "$build")/resources/TWell.hlp" "$1/" 2>/dev/null || true
    "$1/tickwell" >/dev/null 2>&1 &
    pids+=($!)
    echo $!
}
make_db() { # folder, SQL
    mkdir -p "$1"
    sqlite3 "$1/TWell.mdb" "CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, StartTime TEXT, RepeatTime TEXT, EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT); $2"
}
# Starts the program on the folder's file and opens the editor from the clock's menu; prints the program's pid.
start_with_editor() { # folder
    local pid win X Y WIDTH HEIGHT SCREEN
    pid=$(start_program "$1")
    sleep 2
    win=$(xdotool search --onlyvisible --name '^(Tickwell|Schedules: )' | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove $((X + 20)) $((Y + 10)) click 3 >/dev/null
    sleep 0.5
    xdotool key s >/dev/null
    sleep 1.5
    echo "$pid"
}
stamp_in() { date -d "+$1 minute" '+%d-%b-%Y %I:%M %p'; }

# The clock and a reminder window with two entries, due at the next minute.
next=$(stamp_in 1)
later=$(stamp_in 61)
make_db "$work/p1" "INSERT INTO Schedules VALUES (1,'Normal window','Call the dentist about the appointment','$next','01:00','$later',0,NULL);
INSERT INTO Schedules VALUES (1,'Normal window','Team meeting in room 4','$next',NULL,NULL,NULL,NULL);"
pid=$(start_program "$work/p1")
sleep 2
import -window root "$out/clock.png"
for _ in $(seq 70); do
    xdotool search --name '^Current Reminders' >/dev/null 2>&1 && break
    sleep 1
done
sleep 1
import -window root "$out/reminder.png"
kill "$pid"

# Tickwell was closed 20 minutes ago: a reminder due 10 minutes ago is caught up at the start and says when it
# was due; one due in the current minute looks as usual.
ago=$(stamp_in -10)
now_due=$(date '+%d-%b-%Y %I:%M %p')
make_db "$work/p3" "INSERT INTO Schedules VALUES (1,'Normal window','Take the medicine','$ago',NULL,NULL,NULL,NULL);
INSERT INTO Schedules VALUES (1,'Normal window','Team meeting in room 4','$now_due',NULL,NULL,NULL,NULL);"
mkdir -p "$XDG_STATE_HOME/tickwell"
echo "LastPassMinute=$(date -d '-20 minute' '+%Y-%m-%dT%H:%M')" > "$XDG_STATE_HOME/tickwell/ledger"
pid=$(start_program "$work/p3")
for _ in $(seq 20); do
    xdotool search --name '^Current Reminders' >/dev/null 2>&1 && break
    sleep 0.5
done
sleep 1
import -window root "$out/reminder-caughtup.png"
kill "$pid"

# The editor in message mode (first row a message row) and in program mode (first row a program row).
for mode in message program; do
    if [ $mode = message ]; then
        make_db "$work/$mode" "INSERT INTO Schedules VALUES (1,'Normal window','Water the plants','05-Jan-2027 09:30 AM','01:00','05-Jan-2027 05:30 PM',1,'days');"
    else
        make_db "$work/$mode" "INSERT INTO Schedules VALUES (0,'Minimized','\"/usr/bin/xmessage\" backup done','05-Jan-2027 06:00 PM',NULL,NULL,1,'months');"
    fi
    pid=$(start_with_editor "$work/$mode")
    import -window root "$out/editor-$mode.png"
    kill "$pid"
done
# The editor after Cancel of a new row: the row that was current is back, the focus is in its message (a Space
# typed next goes into the text, not onto a button), and a deleted row can be put back with Undo Delete.
make_db "$work/cancel" "INSERT INTO Schedules VALUES (1,'Normal window','Water the plants','05-Jan-2027 09:30 AM','01:00','05-Jan-2027 05:30 PM',1,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Call the dentist','06-Jan-2027 10:00 AM',NULL,NULL,NULL,NULL);"
pid=$(start_with_editor "$work/cancel")
editor=$(xdotool search --onlyvisible --name '^Schedule Item$' | head -n1)
at_twips() { xdotool mousemove --window "$editor" $(($1 / 15)) $(($2 / 15)) click 1; sleep 0.4; }
at_twips $((315 + 1785 + 486)) $((1470 + 1365 + 198)) # Delete: the first row goes
at_twips $((315 + 420 + 486)) $((1470 + 1365 + 198))  # Add
xdotool type --delay 15 "Half typed"
at_twips $((315 + 1248 + 900)) $((1470 + 384 + 150)) # the first date
xdotool type --delay 15 "next tuesday"
at_twips $((315 + 1785 + 486)) $((1470 + 1365 + 198)) # Cancel
sleep 0.6
import -window root "$out/editor-after-cancel.png"
kill "$pid"

# The editor with repeats beside the plain cycles: a weekday rule (weeks, Mon to Fri ticked) and a monthly one on
# the last Friday, each as the first row of its file.
for shot in weekdays monthly; do
    if [ $shot = weekdays ]; then
        row="1,'Normal window','Stand-up meeting','04-Jan-2027 09:00 AM',NULL,NULL,1,'days','FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR'"
    else
        row="1,'Normal window','Pay the rent','01-Jan-2027 09:00 AM',NULL,NULL,7,'days','FREQ=MONTHLY;BYDAY=-1FR'"
    fi
    make_db "$work/rule-$shot" "ALTER TABLE Schedules ADD COLUMN Rule TEXT; INSERT INTO Schedules VALUES ($row);"
    pid=$(start_with_editor "$work/rule-$shot")
    import -window root "$out/editor-rule-$shot.png"
    kill "$pid"
done

# The All Items list over 20 mixed items, sorted by next firing: one is paused through the list's own switch (typed
# into the search box, Down into the list, Space), then the search is cleared again.
make_db "$work/list" "INSERT INTO Schedules VALUES (1,'Normal window','Stand-up meeting','01-Mar-2025 09:15 AM',NULL,NULL,1,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Drink water','01-Mar-2025 09:00 AM','02:00','01-Mar-2025 05:00 PM',1,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Pay the rent','01-Jan-2025 08:00 AM',NULL,NULL,1,'months');
INSERT INTO Schedules VALUES (1,'Normal window','Anna''s birthday','14-Jul-1990 08:00 AM',NULL,NULL,1,'years');
INSERT INTO Schedules VALUES (0,'Minimized','/usr/bin/backup --home','01-Mar-2025 11:30 PM',NULL,NULL,1,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Dentist at 3 pm','06-Jan-2027 02:00 PM',NULL,NULL,NULL,NULL);
INSERT INTO Schedules VALUES (1,'Normal window','Old one-off that has passed','05-Jan-2020 09:30 AM',NULL,NULL,NULL,NULL);
INSERT INTO Schedules VALUES (1,'Normal window','Water the plants','02-Mar-2025 07:30 PM',NULL,NULL,3,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Stretch every 45 minutes','21-Dec-2026 08:00 AM','00:45','31-Dec-2026 06:00 PM',NULL,NULL);
INSERT INTO Schedules VALUES (1,'Normal window','Quarterly report','31-Jan-2025 10:00 AM',NULL,NULL,3,'months');
INSERT INTO Schedules VALUES (0,'Normal window','/usr/bin/xterm -e top','01-Mar-2025 12:00 PM',NULL,NULL,7,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Take out the recycling','04-Mar-2025 07:00 AM',NULL,NULL,14,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Broken start','next tuesday-ish',NULL,NULL,NULL,NULL);
INSERT INTO Schedules VALUES (1,'Normal window','<b>Not bold</b> &amp; no markup','01-Mar-2025 06:45 PM',NULL,NULL,1,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Lunch','01-Mar-2025 12:30 PM',NULL,NULL,1,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Renew the passport','01-Mar-2027 09:00 AM',NULL,NULL,NULL,NULL);
INSERT INTO Schedules VALUES (1,'Normal window','Weekly review','06-Mar-2025 04:00 PM',NULL,NULL,7,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Evening walk','01-Mar-2025 06:00 PM','00:30','01-Mar-2025 07:00 PM',1,'days');
INSERT INTO Schedules VALUES (1,'Normal window','Car service','15-Apr-2025 09:00 AM',NULL,NULL,1,'years');
INSERT INTO Schedules VALUES (1,'Normal window','Call mum on Sundays','02-Mar-2025 11:00 AM',NULL,NULL,7,'days');"
pid=$(start_program "$work/list")
sleep 2
win=$(xdotool search --onlyvisible --name '^(Tickwell|Schedules: )' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 20)) $((Y + 10)) click 3
sleep 0.5
xdotool key i
for _ in $(seq 50); do xdotool search --onlyvisible --name '^All Items$' >/dev/null 2>&1 && break; sleep 0.2; done
sleep 1
xdotool type --delay 30 "weekly"
xdotool key Down space Up ctrl+a BackSpace
sleep 1
import -window root "$out/all-items.png"
kill "$pid"

# A message longer than the window is wide, with the pointer over it: the tooltip shows it whole.
make_db "$work/long" "INSERT INTO Schedules VALUES (1,'Normal window','Call the insurance about the claim for the kitchen window, number 4711, and ask for the assessor''s report','$(stamp_in 1)',NULL,NULL,NULL,NULL);
INSERT INTO Schedules VALUES (1,'Normal window','Team meeting in room 4','$(stamp_in 1)',NULL,NULL,NULL,NULL);"
rm -f "$XDG_STATE_HOME/tickwell/ledger"
pid=$(start_program "$work/long")
for _ in $(seq 70); do
    xdotool search --name '^Current Reminders' >/dev/null 2>&1 && break
    sleep 1
done
sleep 1
# The window stands at the top-left corner; its first message line is about 38 px from the screen's top.
xdotool mousemove 190 38
sleep 0.3
xdotool mousemove 200 38
sleep 2.5
import -window root "$out/reminder-long-message.png"
kill "$pid"

# A batch of 1000 entries on a screen 1000 px tall: as tall as the screen, the entries scrolling above OK.
exec 4<> "$work/display2"
Xvfb -displayfd 4 -screen 0 1280x1000x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display2" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display2")"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
due=$(stamp_in 1)
mkdir -p "$work/batch"
{
    echo "CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, StartTime TEXT, RepeatTime TEXT, EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT); BEGIN;"
    for i in $(seq 1000); do
        echo "INSERT INTO Schedules VALUES (1,'Normal window','Reminder number $i of the batch','$due',NULL,NULL,NULL,NULL);"
    done
    echo "COMMIT;"
} | sqlite3 "$work/batch/TWell.mdb"
rm -f "$XDG_STATE_HOME/tickwell/ledger"
pid=$(start_program "$work/batch")
for _ in $(seq 70); do
    xdotool search --name '^Current Reminders' >/dev/null 2>&1 && break
    sleep 1
done
sleep 1.5
import -window root "$out/reminder-large-batch.png"
kill "$pid"
# The reminder window's Snooze button with its intervals open (Tab to it, then Alt+Down).
export DISPLAY=":$(head -n1 "$work/display")"
make_db "$work/snooze" "INSERT INTO Schedules VALUES (1,'Normal window','Call the dentist about the appointment','$(stamp_in 1)',NULL,NULL,NULL,NULL);"
rm -f "$XDG_STATE_HOME/tickwell/ledger"
pid=$(start_program "$work/snooze")
for _ in $(seq 70); do
    xdotool search --name '^Current Reminders' >/dev/null 2>&1 && break
    sleep 1
done
sleep 1
reminder=$(xdotool search --name '^Current Reminders' | head -n1)
xdotool windowactivate --sync "$reminder"
sleep 0.3
xdotool key Tab
sleep 0.3
xdotool key alt+Down
sleep 1
import -window root "$out/reminder-snooze.png"
kill "$pid"

# Recent Reminders, opened from the clock's menu, over a history of today and yesterday.
make_db "$work/recent" "INSERT INTO Schedules VALUES (1,'Normal window','Water the plants','05-Jan-2027 09:30 AM',NULL,NULL,NULL,NULL);"
day() { date -d "$1" '+%Y-%m-%dT%H:%M'; }
{
    printf '%s\t%s\t2\tmessage\tok\t-\tWater the plants\n' "$(day 'yesterday 18:00')" "$(day 'yesterday 18:00')"
    printf '%s\t%s\t0\tmessage\tmissed\t-\tTake the medicine\n' "$(day 'today 00:05')" "$(day 'yesterday 22:00')"
    printf '%s\t%s\t3\tprogram\tstarted\t-\t/usr/bin/backup --home\n' "$(day 'today 00:05')" "$(day 'today 00:05')"
    printf '%s\t%s\t1\tmessage\tsnoozed\t%s\tCall the dentist about the appointment\n' "$(day '-50 minute')" \
        "$(day '-50 minute')" "$(day '-40 minute')"
    printf '%s\t%s\t1\tmessage\ttimeout\t-\tCall the dentist about the appointment\n' "$(day '-40 minute')" \
        "$(day '-40 minute')"
    printf '%s\t%s\t4\tprogram\tfailed\t-\tnosuchtool --report\n' "$(day '-30 minute')" "$(day '-30 minute')"
    printf '%s\t%s\t5\tmessage\ttimeout\t-\tTeam meeting in room 4\n' "$(day '-10 minute')" "$(day '-10 minute')"
} >"$XDG_STATE_HOME/tickwell/history"
echo "LastSeen=$(day '-60 minute')" >"$XDG_STATE_HOME/tickwell/seen"
pid=$(start_program "$work/recent")
for _ in $(seq 50); do
    xdotool search --name '^Schedules: 1$' >/dev/null 2>&1 && break
    sleep 0.2
done
clock=$(xdotool search --name '^Schedules: 1$' | head -n1)
xdotool mousemove --window "$clock" 40 20 click 3
sleep 0.5
xdotool key r
for _ in $(seq 50); do
    xdotool search --name '^Recent Reminders$' >/dev/null 2>&1 && break
    sleep 0.2
done
sleep 1
import -window root "$out/recent-reminders.png"
kill "$pid"
echo "screenshots written to $out"
