#!/usr/bin/env bash
# tickwell-agenda --export ics, read by another program: Python's icalendar reads the file and dateutil expands
# its RRULE, RDATE and EXDATE, and the instances over three years (in London both nights the clocks change among
# them; then once more with TZ unset) are the agenda's firings, to the minute: monthly on the 31st, a yearly
# 29 February, weekly and last-Friday rules with UNTIL, a repeat within the day, a cycle of days, a program row,
# a paused row, a row already past. Imported back into an empty table, the file gives the same firings again.
# The clocks of both tools stand at one fixed moment (libfaketime).
# --export csv gives the stored columns as they are.
set -u
: "${TICKWELL_BINARY_DIR:?}"
# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
command -v sqlite3 >/dev/null || { echo "FAIL: sqlite3 is not installed"; exit 1; }
# Debian's own interpreter, which the python3-icalendar and python3-dateutil packages serve.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c 'import icalendar, dateutil' 2>/dev/null ||
    { echo "FAIL: python3-icalendar and python3-dateutil are needed (scripts/tickwell.sh test installs them)"; exit 1; }
libfaketime=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$' | head -n1)
[ -n "$libfaketime" ] || libfaketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -f "$libfaketime" ] || { echo "FAIL: libfaketime.so.1 not found"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
# Monday 21 December 2026, 10:00 local.
clock() { LD_PRELOAD="$libfaketime" FAKETIME="@2026-12-21 10:00:00" "$@"; }
add() { clock "$TICKWELL_BINARY_DIR/src/tickwell-add" --db "$work/t.mdb" "$@" >/dev/null; }
agenda() { clock "$TICKWELL_BINARY_DIR/src/tickwell-agenda" --db "$work/t.mdb" "$@"; }

cat >"$work/oracle.py" <<'PY'
import sys, datetime, icalendar
from dateutil.rrule import rrulestr, rruleset
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
first = datetime.datetime(2026, 12, 21, 0, 0)
last = datetime.datetime(2029, 12, 20, 23, 59)
def values(ev, name):
    v = ev.get(name)
    if v is None:
        return []
    return [d.dt for p in (v if isinstance(v, list) else [v]) for d in p.dts]
kinds = {}
for ev in cal.walk('VEVENT'):
    summary = str(ev['SUMMARY']).replace('\t', ' ').replace('\n', ' ')
    alarm = [a for a in ev.walk('VALARM')]
    assert alarm and str(alarm[0]['ACTION']) == 'DISPLAY', summary
    kinds[summary] = (('RRULE' in ev), len(values(ev, 'RDATE')), len(values(ev, 'EXDATE')),
                      str(ev.get('X-TICKWELL-COMMAND', '')), str(ev.get('X-TICKWELL-WINDOW', '')),
                      str(ev.get('STATUS', '')))
    if str(ev.get('STATUS', '')) == 'CANCELLED':
        continue
    start = ev.decoded('DTSTART')
    assert start.tzinfo is None, 'DTSTART is floating'
    rs = rruleset()
    if 'RRULE' in ev:
        rs.rrule(rrulestr(ev['RRULE'].to_ical().decode(), dtstart=start))
    rs.rdate(start)
    for d in values(ev, 'RDATE'):
        rs.rdate(d)
    for d in values(ev, 'EXDATE'):
        rs.exdate(d)
    for when in rs.between(first, last, inc=True):
        print(when.strftime('%Y-%m-%dT%H:%M') + '\t' + summary)
with open(sys.argv[2], 'w') as out:
    for k in sorted(kinds):
        print(k[:20] + '|' + '|'.join(str(x) for x in kinds[k]), file=out)
PY

cat >"$work/csvcheck.py" <<'PY'
import csv, sqlite3, sys
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))
db = sqlite3.connect(sys.argv[2])
cur = db.execute('SELECT * FROM Schedules ORDER BY rowid')
names = [d[0] for d in cur.description]
stored = [['' if v is None else str(v) for v in r] for r in cur.fetchall()]
print('same' if rows == [names] + stored else 'differs')
PY

run_in_zone() {
    rm -f "$work/t.mdb"
    add 2027-01-31T12:00 "Rent, monthly; the 31st" --cycle 1 months
    add 2028-02-29T09:00 "Leap day" --cycle 1 years
    add 2027-01-04T08:00 "Gym" --rule "FREQ=WEEKLY;BYDAY=MO,FR;UNTIL=20270301"
    add 2027-01-01T17:00 "Timesheet" --rule "FREQ=MONTHLY;BYDAY=-1FR"
    add "tomorrow 09:00" "Stretch" --every 1:00 --until "tomorrow 11:00" --cycle 2 days
    add 2026-12-22T07:30 "Bins" --cycle 14 days
    add 2027-03-28T03:15 "The Sunday the clocks change" --cycle 1 years
    add "tomorrow 12:00" "backup --all" --program --window Minimized
    add 2027-06-01T09:00 "Long, with a
line break and a \\backslash: $(printf 'é%.0s' {1..60})"
    add 2027-02-10T10:00 "Paused" --cycle 1 days
    sqlite3 "$work/t.mdb" "ALTER TABLE Schedules ADD COLUMN Enabled INTEGER;
        UPDATE Schedules SET Enabled = 0 WHERE MessageTxt = 'Paused';
        INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime)
        VALUES (1, 'Normal window', 'Past', '01-Jan-2020 09:00 AM');"

    agenda --export ics "$work/t.ics" 2>"$work/export.err"
    check "$1: the export succeeds" test $? -eq 0
    check "$1: every line ends with CRLF and none is longer than 75 octets" "$py" -c \
        'import sys; d=open(sys.argv[1],"rb").read(); ls=d.split(b"\r\n"); sys.exit(0 if ls[-1]==b"" and all(b"\n" not in l and len(l)<=75 for l in ls) else 1)' \
        "$work/t.ics"
    agenda 2026-12-21 2029-12-20 | awk -F'\t' '{print $1 "\t" $5}' | sort >"$work/agenda.txt"
    "$py" "$work/oracle.py" "$work/t.ics" "$work/kinds.txt" | sort >"$work/oracle.txt"
    check "$1: the agenda lists firings over the three years" test "$(wc -l <"$work/agenda.txt")" -gt 500
    check "$1: dateutil's instances of the file are the agenda's firings" cmp -s "$work/agenda.txt" "$work/oracle.txt"
    grep -q '2028-02-29T09:00' "$work/oracle.txt" && grep -q '2029-03-01T09:00' "$work/oracle.txt"
    check "$1: the 29 February row gives 29 February and 1 March in the next year" test $? -eq 0
    kind() { grep -F "$1|" "$work/kinds.txt"; }
    check "$1: a monthly cycle is an RRULE alone" test "$(kind 'Rent, monthly; the 3')" = "Rent, monthly; the 3|True|0|0|||"
    check "$1: a weekly rule is an RRULE alone" test "$(kind 'Gym')" = "Gym|True|0|0|||"
    # Its DTSTART, Friday 1 January, is no last Friday, which iCalendar counts all the same: one EXDATE.
    check "$1: the last-Friday rule is an RRULE and the EXDATE of its start" \
        test "$(kind 'Timesheet')" = "Timesheet|True|0|1|||"
    check "$1: a 29 February gives RDATEs for 1 March" test "$(kind 'Leap day')" = "Leap day|True|3|0|||"
    check "$1: a program row carries its command and window" \
        test "$(kind 'backup --all')" = "backup --all|False|0|0|backup --all|Minimized|"
    check "$1: a paused row is cancelled" test "$(kind 'Paused')" = "Paused|True|0|0|||CANCELLED"

    # The round trip: the exported file imported into an empty table gives the same firings for every row, those
    # that RDATE and EXDATE only come near among them (the yearly 29 February, the repeat within the day, the rule
    # whose start is not one of its days): the export carries each row's time cells and the import takes them back.
    # The paused row and the past one are skipped, and named.
    rm -f "$work/back.mdb"
    clock "$TICKWELL_BINARY_DIR/src/tickwell-add" --db "$work/back.mdb" --import "$work/t.ics" >"$work/import.out" 2>&1
    check "$1: the import succeeds" test $? -eq 0
    check "$1: the import names the two events it skips" test "$(grep -c '^skipped' "$work/import.out")" -eq 2
    clock "$TICKWELL_BINARY_DIR/src/tickwell-agenda" --db "$work/back.mdb" 2026-12-21 2029-12-20 |
        awk -F'\t' '{print $1 "\t" $5}' | sort >"$work/back.txt"
    check "$1: the imported rows fire as the exported ones did" cmp -s "$work/agenda.txt" "$work/back.txt"
    check "$1: and those are nine rows' firings" test "$(cut -f2 "$work/back.txt" | sort -u | wc -l)" -eq 9
    for row in StartTime RepeatTime EndTime CycleNo CyclePeriod Rule; do
        check "$1: the imported $row cells are the exported ones" test \
            "$(sqlite3 "$work/t.mdb" "SELECT $row FROM Schedules WHERE MessageTxt NOT IN ('Paused', 'Past') ORDER BY rowid")" = \
            "$(sqlite3 "$work/back.mdb" "SELECT $row FROM Schedules ORDER BY rowid")"
    done
    # An event another program has moved no longer starts where its Tickwell cells do: it is read by its RRULE,
    # RDATE and EXDATE as any other event, and one with RDATE is skipped with the reason, as before.
    sed 's/^DTSTART:20280229T090000/DTSTART:20280229T100000/' "$work/t.ics" >"$work/moved.ics"
    rm -f "$work/moved.mdb"
    clock "$TICKWELL_BINARY_DIR/src/tickwell-add" --db "$work/moved.mdb" --import "$work/moved.ics" >"$work/moved.out" 2>&1
    check "$1: a moved Tickwell event with RDATE is skipped with the reason" \
        grep -q $'^skipped\t[0-9]*\tLeap day\tit has single dates added or taken out' "$work/moved.out"
    check "$1: and only that one more" test "$(grep -c '^skipped' "$work/moved.out")" -eq 3

    agenda --export csv >"$work/t.csv"
    check "$1: the CSV export succeeds" test $? -eq 0
    check "$1: the CSV holds the stored columns as they are" \
        test "$("$py" "$work/csvcheck.py" "$work/t.csv" "$work/t.mdb")" = same
    if [ "$failures" -ne 0 ]; then
        diff "$work/agenda.txt" "$work/oracle.txt" | head -20
        cat "$work/kinds.txt" "$work/export.err"
    fi
}

export TZ=Europe/London
run_in_zone London
unset TZ
run_in_zone "TZ unset"

[ "$failures" -eq 0 ] || exit 1
echo "all export checks passed"
