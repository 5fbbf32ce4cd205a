#!/bin/bash
# End-to-end check of the installed-style tickwell-agenda binary on a small schedule file built here.
set -u
# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
bin="${TICKWELL_BINARY_DIR:?TICKWELL_BINARY_DIR not set}/src/tickwell-agenda"
require_built "$bin"
start_work
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

db="$work/TWell.mdb"
schedule_create "$db" "$(cat <<'SQL'
-- 0: a nightly window, every hour from 22:00 to 02:00, each day
INSERT INTO Schedules VALUES (1, 'Normal window', 'Night' || char(9) || 'watch', '01-Mar-2025 10:00 PM', '01:00',
                              '02-Mar-2025 02:00 AM', 1, 'days');
-- 1: a one-off program start
INSERT INTO Schedules VALUES (0, 'Maximized', '"/opt/My Tools/report" --daily', '02-Mar-2025 01:30 AM', NULL, NULL,
                              NULL, NULL);
-- 2: an unreadable row, which stays silent
INSERT INTO Schedules VALUES (1, 'Normal window', 'broken', 'someday', NULL, NULL, NULL, NULL);
-- 3: a reminder with a two-digit year, on the minute of the one-off above
INSERT INTO Schedules VALUES (1, 'Normal window', 'line one' || char(10) || 'line two', '02-Mar-25 01:30 AM', NULL,
                              NULL, NULL, NULL);
SQL
)"
before=$(sha256sum "$db")

expected=$(printf '%s\n' \
  $'2025-03-01T22:00\t0\tmessage\t-\tNight watch' \
  $'2025-03-01T23:00\t0\tmessage\t-\tNight watch' \
  $'2025-03-02T00:00\t0\tmessage\t-\tNight watch' \
  $'2025-03-02T01:00\t0\tmessage\t-\tNight watch' \
  $'2025-03-02T01:30\t1\tprogram\tfinal\t"/opt/My Tools/report" --daily' \
  $'2025-03-02T01:30\t3\tmessage\tfinal\tline one line two' \
  $'2025-03-02T02:00\t0\tmessage\tfinal\tNight watch')
actual=$("$bin" --db "$db" 2025-03-01T21:00 2025-03-02T03:00 2>"$work/err")
code=$?
[ "$code" -eq 0 ] || fail "exit code $code for a good run"
[ "$actual" == "$expected" ] || fail "output differs:"$'\n'"$actual"$'\n'"--- expected:"$'\n'"$expected"
[ -s "$work/err" ] && fail "unexpected stderr: $(cat "$work/err")"
[ "$(sha256sum "$db")" == "$before" ] || fail "the schedule file was changed"

expect_code() {
  local want=$1; shift
  local out
  out=$("$bin" "$@" 2>"$work/err")
  local got=$?
  [ "$got" -eq "$want" ] || fail "exit $got, expected $want, for: $*"
  [ -z "$out" ] || fail "stdout not empty for: $*"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "stderr not one line for: $* ($(cat "$work/err"))"
}
expect_code 2 --db "$db" --walk --next
expect_code 2 --db "$db" 2025-03-01T21:00
expect_code 2 --db "$db" 2025-03-01T21:00 2025-03-01T20:59
expect_code 2 --db "$db" 2025-02-30 2025-03-02T03:00
expect_code 2 --db "$db" --frobnicate 2025-03-01T21:00 2025-03-02T03:00
expect_code 1 --db "$work/missing.mdb" 2025-03-01T21:00 2025-03-02T03:00
[ -e "$work/missing.mdb" ] && fail "a missing schedule file was created"
echo "not a database" >"$work/notes.mdb"
expect_code 1 --db "$work/notes.mdb" 2025-03-01T21:00 2025-03-02T03:00
sqlite3 "$work/empty.mdb" 'CREATE TABLE Other (x);'
expect_code 1 --db "$work/empty.mdb" 2025-03-01T21:00 2025-03-02T03:00

# The walk gives the same lines as the search.
walked=$("$bin" --walk --db "$db" 2025-03-01T21:00 2025-03-02T03:00)
[ "$walked" == "$expected" ] || fail "--walk output differs:"$'\n'"$walked"

# A plain date is the whole day.
day=$("$bin" --db "$db" 2025-03-02)
expected_day=$(printf '%s\n' "$expected" | grep '^2025-03-02'
  printf '%s\n' $'2025-03-02T22:00\t0\tmessage\t-\tNight watch' $'2025-03-02T23:00\t0\tmessage\t-\tNight watch')
[ "$day" == "$expected_day" ] || fail "one day: $day"

# The next firing of every row, in row order.
expected_next=$(printf '%s\n' \
  $'0\t2025-03-02T02:00\tmessage\tNight watch' \
  $'1\t2025-03-02T01:30\tprogram\t"/opt/My Tools/report" --daily' \
  $'2\tnever\tmessage\tbroken' \
  $'3\t2025-03-02T01:30\tmessage\tline one line two')
next=$("$bin" --next --db "$db" 2025-03-02T01:01 2>"$work/err")
[ $? -eq 0 ] || fail "--next exit code"
[ "$next" == "$expected_next" ] || fail "--next output differs:"$'\n'"$next"$'\n'"--- expected:"$'\n'"$expected_next"
[ -s "$work/err" ] && fail "--next stderr: $(cat "$work/err")"
later=$("$bin" --next --db "$db" 2025-03-02T01:31)
[ "$later" == "$(printf '%s\n' $'0\t2025-03-02T02:00\tmessage\tNight watch' \
  $'1\tnever\tprogram\t"/opt/My Tools/report" --daily' $'2\tnever\tmessage\tbroken' \
  $'3\tnever\tmessage\tline one line two')" ] || fail "--next later: $later"

# The rows that stay silent, and why.
check=$("$bin" --check --db "$db" 2025-03-02T01:31)
expected_check=$(printf '%s\n' \
  $'1\tStartTime\tit has no cycle and its last date-time, 02-Mar-2025 01:30 AM, has passed' \
  $'2\tStartTime\tStartTime "someday" cannot be read as a date or a time, so the row never fires' \
  $'3\tStartTime\tit has no cycle and its last date-time, 02-Mar-2025 01:30 AM, has passed')
[ "$check" == "$expected_check" ] || fail "--check output differs:"$'\n'"$check"$'\n'"--- expected:"$'\n'"$expected_check"

help=$("$bin" --help)
[ $? -eq 0 ] || fail "--help exit code"
[[ "$help" == usage:* ]] || fail "--help text"

# Without --db the tool reads the TWell.mdb of its own folder, as the program does.
mkdir -p "$work/app"
cp "$bin" "$work/app/tickwell-agenda"
cp "$db" "$work/app/TWell.mdb"
own=$("$work/app/tickwell-agenda" 2025-03-02T01:30 2025-03-02T01:30)
[ "$own" == "$(printf '%s\n' "$expected" | grep '^2025-03-02T01:30')" ] || fail "default file: $own"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "agenda end-to-end: all checks passed"
