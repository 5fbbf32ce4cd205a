#!/usr/bin/env bash
# tickwell-agenda beside remind(1) on the same schedule, whole process, side by side in one run.
#
#   bash bench/vs_remind.sh [BUILD_DIR]      (default: build; needs build/src/tickwell-agenda)
#
# Draws COUNT items (default 100000) once and writes each draw both ways: a row of a TWell.mdb and a line of a
# remind file. Then times, RUNS times each (default 5) and alternating the two programs, with TZ unset (as on
# most desktops) and with TZ pinned:
#   one day:     tickwell-agenda --db FILE DAY          remind -q FILE DAY
#   next firing: tickwell-agenda --db FILE --next DAY   remind -q -n FILE DAY
#   one week:    tickwell-agenda --db FILE DAY DAY+6    remind -q -s+1 FILE DAY   (for comparison only)
# and prints the median wall, user and system seconds of each. remind is installed here for this comparison
# (Debian package "remind", with sudo when not root); it is no part of Tickwell.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
agenda=$build/src/tickwell-agenda
count=${COUNT:-100000}
runs=${RUNS:-5}
day=${DAY:-2027-03-10}
pinned=${PINNED_TZ:-Europe/London}
[ -x "$agenda" ] || { echo "no $agenda: build tickwell-agenda first" >&2; exit 1; }
for tool in sqlite3 awk; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
if ! command -v remind >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends remind >/dev/null
fi

# WORK_DIR keeps the drawn files (TWell.mdb, items.rem) there for a closer look; by default they go at the end.
if [ -n "${WORK_DIR:-}" ]; then
  work=$WORK_DIR
  mkdir -p "$work"
  rm -f "$work/TWell.mdb" "$work/items.rem" "$work/rows.sql"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# One draw per item, written both ways. Kinds: a one-off within a year of DAY, every N days, every month on a
# day, every year on a date; a time of day on the quarter hour. Cycles start in the past, so that both programs
# fire them on every day of their cycle in the range.
awk -v count="$count" -v day="$day" -v sql="$work/rows.sql" -v rem="$work/items.rem" '
function civil(n,   z, era, doe, yoe, doy, mp) { # days since 1970-01-01 -> Y, M, D
  z = n + 719468; era = int((z >= 0 ? z : z - 146096) / 146097); doe = z - era * 146097
  yoe = int((doe - int(doe / 1460) + int(doe / 36524) - int(doe / 146096)) / 365)
  Y = yoe + era * 400; doy = doe - (365 * yoe + int(yoe / 4) - int(yoe / 100)); mp = int((5 * doy + 2) / 153)
  D = doy - int((153 * mp + 2) / 5) + 1; M = mp < 10 ? mp + 3 : mp - 9; if (M <= 2) Y++
}
function days(y, m, d,   era, yoe, doy, doe) {
  y -= m <= 2; era = int((y >= 0 ? y : y - 399) / 400); yoe = y - era * 400
  doy = int((153 * (m > 2 ? m - 3 : m + 9) + 2) / 5) + d - 1; doe = yoe * 365 + int(yoe / 4) - int(yoe / 100) + doy
  return era * 146097 + doe - 719468
}
function stamp(n, h, mi) { # 10-Mar-2027 09:15 AM
  civil(n); return sprintf("%02d-%s-%04d %02d:%02d %s", D, mon[M], Y, (h % 12 == 0 ? 12 : h % 12), mi, h < 12 ? "AM" : "PM")
}
function remdate(n) { civil(n); return sprintf("%d %s %d", D, mon[M], Y) }
BEGIN {
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", mon, " ")
  split(day, p, "-"); base = days(p[1] + 0, p[2] + 0, p[3] + 0)
  srand(21)
  print "BEGIN;" > sql
  for (i = 0; i < count; i++) {
    h = int(rand() * 24); mi = 15 * int(rand() * 4); k = rand()
    text = "item " i
    if (k < 0.30) {        # one-off
      n = base - 30 + int(rand() * 396)
      printf "INSERT INTO Schedules VALUES (1,NULL,\x27%s\x27,\x27%s\x27,NULL,NULL,NULL,NULL);\n", text, stamp(n, h, mi) > sql
      printf "REM %s AT %02d:%02d MSG %s\n", remdate(n), h, mi, text > rem
    } else if (k < 0.55) { # every N days
      every = 1 + int(rand() * 14); n = base - 400 + int(rand() * 365)
      printf "INSERT INTO Schedules VALUES (1,NULL,\x27%s\x27,\x27%s\x27,NULL,NULL,%d,\x27days\x27);\n", text, stamp(n, h, mi), every > sql
      printf "REM %s *%d AT %02d:%02d MSG %s\n", remdate(n), every, h, mi, text > rem
    } else if (k < 0.85) { # every month on a day
      d = 1 + int(rand() * 28); civil(base - 400); n = days(Y, M, d)
      printf "INSERT INTO Schedules VALUES (1,NULL,\x27%s\x27,\x27%s\x27,NULL,NULL,1,\x27months\x27);\n", text, stamp(n, h, mi) > sql
      printf "REM %d AT %02d:%02d MSG %s\n", d, h, mi, text > rem
    } else {               # every year on a date
      n = base - 800 + int(rand() * 365); civil(n)
      printf "INSERT INTO Schedules VALUES (1,NULL,\x27%s\x27,\x27%s\x27,NULL,NULL,1,\x27years\x27);\n", text, stamp(n, h, mi) > sql
      printf "REM %d %s AT %02d:%02d MSG %s\n", D, mon[M], h, mi, text > rem
    }
  }
  print "COMMIT;" > sql
}'
sqlite3 "$work/TWell.mdb" "CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, StartTime TEXT, \
RepeatTime TEXT, EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT)"
sqlite3 "$work/TWell.mdb" <"$work/rows.sql"
last=$(date -d "$day + 6 days" +%F)

# The two sides must agree on what they list for the day, or the times compare different work.
tw_day=$(env -u TZ "$agenda" --db "$work/TWell.mdb" "$day" | wc -l)
rem_day=$(env -u TZ remind -q "$work/items.rem" "$day" | grep -c '^item ' || true)
echo "items: $count; firings on $day: tickwell-agenda $tw_day, remind $rem_day"

# Median of a list of numbers.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Times a command RUNS times; appends "wall user system" lines to $1.
timed() {
  local out=$1
  shift
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>>"$out"
}

report() { # label, file
  printf '  %-34s %6s s  (user %s, system %s)\n' "$1" "$(cut -d' ' -f1 "$2" | median)" "$(cut -d' ' -f2 "$2" | median)" \
    "$(cut -d' ' -f3 "$2" | median)"
}

for zone in unset "$pinned"; do
  if [ "$zone" = unset ]; then
    envs=(env -u TZ)
  else
    envs=(env "TZ=$zone")
  fi
  rm -f "$work"/t.*
  for ((r = 0; r < runs; r++)); do
    timed "$work/t.tday" "${envs[@]}" "$agenda" --db "$work/TWell.mdb" "$day"
    timed "$work/t.rday" "${envs[@]}" remind -q "$work/items.rem" "$day"
    timed "$work/t.tnext" "${envs[@]}" "$agenda" --db "$work/TWell.mdb" --next "$day"
    timed "$work/t.rnext" "${envs[@]}" remind -q -n "$work/items.rem" "$day"
    timed "$work/t.tweek" "${envs[@]}" "$agenda" --db "$work/TWell.mdb" "$day" "$last"
    timed "$work/t.rweek" "${envs[@]}" remind -q -s+1 "$work/items.rem" "$day"
  done
  echo "TZ $zone, medians of $runs:"
  report "tickwell-agenda, one day" "$work/t.tday"
  report "remind, one day" "$work/t.rday"
  report "tickwell-agenda --next" "$work/t.tnext"
  report "remind -n" "$work/t.rnext"
  report "tickwell-agenda, one week" "$work/t.tweek"
  report "remind -s+1" "$work/t.rweek"
done
