#!/usr/bin/env bash
# What the clock costs while it waits, next to the floor that any Qt Widgets program pays (one QWidget, shown),
# both measured in one run on their own Xvfb + openbox, with a table of 1,000 rows that fire nothing:
#   - start to window mapped: fork to the MapNotify of the first window, median of the starts (5);
#   - resident memory (VmRSS) after the settling time (20 s);
#   - CPU over the idle minute that follows (60 s): clock ticks of utime + stime from /proc/PID/stat (100 a
#     second), and the scheduler's run time of all threads (/proc/PID/task/*/schedstat) for a finer figure;
#   - context switches a second over the same minute, voluntary + nonvoluntary, all threads summed.
# A measurement to run by hand, not a test:
#   bench/idle.sh [build folder]            (default: build)
# STARTS, SETTLE_SECONDS, IDLE_SECONDS and ROWS change the run; NOTIFY=Both measures the clock with "Notify" = "Both"
# in its TWell.ini (no reminder fires, so its notification module stays unloaded). Needs the build's tickwell, tw_bare_window and
# tw_mapwatch, and Xvfb, openbox, xdotool, xprop and sqlite3.
set -u

build=${1:-build}
starts=${STARTS:-5}
settle=${SETTLE_SECONDS:-20}
idle=${IDLE_SECONDS:-60}
rows=${ROWS:-1000}

tickwell="$build/src/tickwell"
bare="$build/bench/tw_bare_window"
mapwatch="$build/bench/tw_mapwatch"
for f in "$tickwell" "$bare" "$mapwatch"; do
    [ -x "$f" ] || { echo "idle.sh: $f has not been built" >&2; exit 1; }
done
for tool in Xvfb openbox xdotool xprop sqlite3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "idle.sh: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
running=()
cleanup() {
    for pid in "${running[@]}" $wm_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

retry() { # tenths of a second, then a command
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Everything the clock reads or writes lives in the work folder: its settings, its state and the per-user
# TWell.mdb (the build folder holds none, so the program takes the per-user one).
mkdir -p "$work/home/.config" "$work/home/.local/share/tickwell" "$work/home/.local/state" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
[ -n "${NOTIFY:-}" ] && printf '[General]\nNotify=%s\n' "$NOTIFY" >"$XDG_CONFIG_HOME/TWell.ini"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE SESSION_MANAGER

# Rows of four kinds that the minute pass decodes and tests in full and that fire nothing on any day: one-off
# reminders and repeat windows that lie in the past, monthly program rows that start in 2090, and daily rows
# whose one day window lies in the past.
sqlite3 "$XDG_DATA_HOME/tickwell/TWell.mdb" <<SQL
PRAGMA encoding = 'UTF-16';
CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, StartTime TEXT, RepeatTime TEXT,
                        EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $rows)
INSERT INTO Schedules
SELECT CASE i % 4 WHEN 2 THEN 0 ELSE 1 END,
       CASE i % 4 WHEN 2 THEN 'Normal window' ELSE NULL END,
       CASE i % 4 WHEN 2 THEN '/bin/true ' || i ELSE 'Reminder number ' || i END,
       CASE i % 4
           WHEN 0 THEN printf('%02d-Jan-2019 09:30 AM', 1 + i % 28)
           WHEN 1 THEN printf('%02d-Mar-2020 09:00 AM', 1 + i % 28)
           WHEN 2 THEN printf('%02d-Jan-2090 08:00 AM', 1 + i % 28)
           ELSE printf('%02d-Jun-2021 07:15 AM', 1 + i % 28) END,
       CASE i % 4 WHEN 1 THEN '01:30' ELSE NULL END,
       CASE i % 4 WHEN 1 THEN printf('%02d-Mar-2020 05:00 PM', 1 + i % 28) ELSE NULL END,
       CASE i % 4 WHEN 2 THEN 1 WHEN 3 THEN 100000 ELSE NULL END,
       CASE i % 4 WHEN 2 THEN 'months' WHEN 3 THEN 'days' ELSE NULL END
FROM n WHERE i < $rows;
SQL

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
retry 100 test -s "$work/display" || { echo "idle.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
retry 100 wm_ready || { echo "idle.sh: openbox did not start" >&2; exit 1; }

# Starts a program under the watcher; sets $started_pid and $started_ms (the time to its first mapped window).
launch() { # name, program, its arguments
    local out="$work/$1.watch" line name=$1
    shift
    : >"$out"
    "$mapwatch" "$@" >"$out" 2>"$work/$name.log" &
    running+=($!)
    retry 300 test -s "$out" || { echo "idle.sh: $name did not start" >&2; exit 1; }
    read -r started_pid started_ms <"$out"
    [ "$started_ms" != timeout ] && [ "$started_ms" != ended ] || {
        echo "idle.sh: $name mapped no window ($started_ms)" >&2
        cat "$work/$name.log" >&2
        exit 1
    }
}
# Ends the program started last for that name and waits until its watcher has reaped it.
finish() { # name
    kill "$started_pid" 2>/dev/null
    wait "${running[-1]}" 2>/dev/null
    unset 'running[-1]'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A starts_of
for ((round = 1; round <= starts; round++)); do
    for name in tickwell bare; do
        program=$tickwell
        [ "$name" = bare ] && program=$bare
        launch "$name" "$program"
        starts_of[$name]+="$started_ms "
        # The clock has loaded its table and written its caption before it is ended.
        sleep 1.5
        finish "$name"
        sleep 0.3
    done
done

# The idle minute, both programs side by side.
launch tickwell "$tickwell"
tickwell_pid=$started_pid
launch bare "$bare"
bare_pid=$started_pid
# The floor of any Qt clock: the bare window with a date and a time label that a 500 ms timer sets.
launch clock "$bare" --clock
clock_pid=$started_pid
sleep "$settle"

caption=$(xprop -id "$(xdotool search --all --onlyvisible --pid "$tickwell_pid" --name . | head -n1)" WM_NAME 2>/dev/null |
    sed -n 's/.*= "\(.*\)"/\1/p')
if [ "$caption" != "Schedules: $rows" ]; then
    echo "idle.sh: the clock's caption is \"$caption\", not \"Schedules: $rows\": the table did not load" >&2
    exit 1
fi

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; } # utime + stime
run_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
switches() { cat /proc/"$1"/task/*/status | awk '/^(non)?voluntary_ctxt_switches:/ { s += $2 } END { print s }'; }
threads() { ls "/proc/$1/task" | wc -l; }

declare -A rss ticks0 ns0 cs0
for name in tickwell bare clock; do
    pid_var=${name}_pid
    pid=${!pid_var}
    rss[$name]=$(rss_kib "$pid")
    ticks0[$name]=$(cpu_ticks "$pid")
    ns0[$name]=$(run_ns "$pid")
    cs0[$name]=$(switches "$pid")
done
sleep "$idle"

printf '%s\n' "Tickwell idle cost, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "$rows rows, $starts starts each, RSS after ${settle} s, CPU and switches over the ${idle} s after that"
printf '%-34s %-22s %-22s %-22s %s\n' "figure" "tickwell" "bare QWidget" "bare clock" "goal"
declare -A start_median ticks ms cs_rate threads_of
for name in tickwell bare clock; do
    pid_var=${name}_pid
    pid=${!pid_var}
    start_median[$name]=$(tr ' ' '\n' <<<"${starts_of[$name]:-}" | grep . | median)
    ticks[$name]=$(($(cpu_ticks "$pid") - ticks0[$name]))
    ms[$name]=$(awk -v a="$(run_ns "$pid")" -v b="${ns0[$name]}" 'BEGIN { printf "%.1f", (a - b) / 1e6 }')
    cs_rate[$name]=$(awk -v a="$(switches "$pid")" -v b="${cs0[$name]}" -v s="$idle" 'BEGIN { printf "%.2f", (a - b) / s }')
    threads_of[$name]=$(threads "$pid")
done
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
printf '%-34s %-22s %-22s %s\n' "start to window mapped (median)" "${start_median[tickwell]} ms" \
    "${start_median[bare]} ms" "at most floor + 30 ms"
printf '%-34s %-22s %-22s\n' "  each start (ms)" "${starts_of[tickwell]}" "${starts_of[bare]}"
printf '%-34s %-22s %-22s %-22s %s\n' "resident memory after ${settle} s" "$(mib "${rss[tickwell]}")" \
    "$(mib "${rss[bare]}")" "$(mib "${rss[clock]}")" "at most floor + 6 MiB"
printf '%-34s %-22s %-22s %-22s %s\n' "CPU over ${idle} s idle" "${ticks[tickwell]} ticks (${ms[tickwell]} ms)" \
    "${ticks[bare]} ticks (${ms[bare]} ms)" "${ticks[clock]} ticks (${ms[clock]} ms)" "at most 1 tick (10 ms)"
printf '%-34s %-22s %-22s %-22s %s\n' "context switches a second" "${cs_rate[tickwell]}" "${cs_rate[bare]}" \
    "${cs_rate[clock]}" "at most 4"
printf '%-34s %-22s %-22s %-22s\n' "threads" "${threads_of[tickwell]}" "${threads_of[bare]}" "${threads_of[clock]}"

verdict() { # description, condition
    if eval "$2"; then echo "met:     $1"; else echo "NOT MET: $1"; fi
}
verdict "start" "awk 'BEGIN { exit !(${start_median[tickwell]} <= ${start_median[bare]} + 30) }'"
verdict "memory" "[ $((rss[tickwell] - rss[bare])) -le $((6 * 1024)) ]"
verdict "CPU" "[ ${ticks[tickwell]} -le 1 ]"
verdict "context switches" "awk 'BEGIN { exit !(${cs_rate[tickwell]} <= 4) }'"
