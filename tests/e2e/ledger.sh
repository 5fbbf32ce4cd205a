#!/usr/bin/env bash
# The real program across the two New York nights the clocks change, its clock sped up a hundredfold by
# faketime (a wall-clock minute every 0.6 seconds): a program row due every minute appends the time it runs at
# to a log, so the log shows which minutes fired. On 2 November 2025 the hour from 01:00 is lived twice (02:00
# EDT becomes 01:00 EST) and must fire once; on 9 March 2025 the hour from 02:00 is skipped (02:00 EST becomes
# 03:00 EDT) and what falls due in it fires once, at 03:00. The second run starts with the ledger of the first,
# eight months later by its clock: too far back to keep, so the ledger starts again.
set -u

# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xprop sqlite3 faketime

build="${TICKWELL_BINARY_DIR:-build}"
binary="$build/src/tickwell"
require_built "$binary"
start_work

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "--- fired.log"
        cat "$work/program/fired.log" 2>/dev/null
        echo "--- program output"
        cat "$work"/clock-*.log 2>/dev/null
        exit 1
    fi
    echo "all ledger checks passed"
    exit 0
}

mkdir -p "$work/program"
cp "$binary" "$work/program/tickwell"
desktop_home "$work"

# The scheduled program: notes its argument and the local time it runs at (the same sped-up clock), in one process
# with no other started (a start takes its time on a loaded machine, and here 0.6 s is a minute).
cat >"$work/program/stamp" <<'EOF'
#!/bin/bash
printf '%s %(%Y-%m-%d %H:%M:%S %Z)T\n' "$1" -1 >> "${0%/*}/fired.log"
EOF
chmod +x "$work/program/stamp"
stamp="$work/program/stamp"

schedule_create "$work/program/TWell.mdb" "
INSERT INTO Schedules VALUES (0, 'Minimized', '$stamp every', '02-Nov-2025 12:00 AM', '00:01', '02-Nov-2025 11:59 PM',
                              NULL, NULL);
INSERT INTO Schedules VALUES (0, 'Minimized', '$stamp at-0150', '02-Nov-2025 01:50 AM', NULL, NULL, NULL, NULL);
INSERT INTO Schedules VALUES (0, 'Minimized', '$stamp every', '09-Mar-2025 12:00 AM', '00:01', '09-Mar-2025 11:59 PM',
                              NULL, NULL);
INSERT INTO Schedules VALUES (0, 'Minimized', '$stamp at-0230', '09-Mar-2025 02:30 AM', NULL, NULL, NULL, NULL);"

desktop_start_x

# The library itself rather than the faketime wrapper, so that the process started is the program, which the
# next run must not find still running.
libfaketime=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$' | head -n1)
[ -n "$libfaketime" ] || libfaketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -f "$libfaketime" ] || { echo "FAIL: libfaketime.so.1 not found"; exit 1; }
speed=100
# At that speed a stall of 0.6 s is a minute gone by unseen, which the program then catches up late, in the next
# minute: on a machine loaded with other runs (a build, other desktops) that has been seen. Where this run may raise
# the priority of the program and of the X server and window manager it asks at every tick, it does, so that the
# others wait for them rather than they for the others.
priority=()
nice -n -10 true 2>/dev/null && priority=(nice -n -10)
[ ${#priority[@]} -eq 0 ] || renice -n -10 -p "${pids[@]}" >/dev/null
# Runs the program from a local time in New York until the row due every minute has run in the last minute the
# checks look at. FAKETIME_DONT_RESET keeps the
# started programs on the program's clock rather than starting each at the start time again.
run_from() { # name, start time, minutes, the last minute's line in fired.log (date and HH:MM)
    local name=$1 start=$2 minutes=$3 last=$4
    TZ=America/New_York LD_PRELOAD="$libfaketime" FAKETIME="@$start x$speed" FAKETIME_DONT_RESET=1 \
        "${priority[@]}" "$work/program/tickwell" >"$work/clock-$name.log" 2>&1 &
    local pid=$!
    pids+=($pid)
    # As long as that many of its minutes take, on top of the limit of every wait.
    await -f "$work/program/fired.log" -t $((minutes * 60 / speed + 1)) -- file_has "$work/program/fired.log" "^every $last:" ||
        echo "   $name: no run at $last"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}
# The runs of the row due every minute on day $1, but for the first: the minute the program starts in, which it
# fires as it starts, late when its start is slow (on a loaded machine the start has taken a few of its minutes).
every() { grep '^every ' "$work/program/fired.log" | grep " $1 " | tail -n +2 | awk '{ print $3, $4 }'; }

# 01:37 EDT to 02:06 EST: 23 minutes, the repeated hour, 6 minutes. The checks begin at 01:40, three minutes (1.8
# s) after the start.
run_from fallback "2025-11-02 01:37:00" 89 "2025-11-02 02:05"
fall=$(every 2025-11-02)
check "fall back: every minute ran, from 01:41 EDT on" bash -c "grep -q '^01:41:.. EDT$' <<<'$fall'"
check "fall back: no minute ran twice" bash -c "[ -z \"\$(cut -c1-5 <<<'$fall' | sort | uniq -d)\" ]"
check "fall back: the repeated hour did not run again" bash -c "! grep -q '^01:.* EST$' <<<'$fall'"
check "fall back: the minutes after the repeated hour ran" bash -c "grep -q '^02:0[0-4]:.. EST$' <<<'$fall'"
check "fall back: from 01:41 EDT to 02:04 EST each wall-clock minute once (24 in all)" \
    bash -c "[ \$(awk '\$1 >= \"01:41\" && \$1 < \"02:05\"' <<<'$fall' | wc -l) -eq 24 ]"
check "fall back: the 01:50 program started once" test "$(grep -c '^at-0150 2025-11-02 01:50:.. EDT$' "$work/program/fired.log")" -eq 1
check "fall back: and not in the repeated 01:50" test "$(grep -c '^at-0150 ' "$work/program/fired.log")" -eq 1
check "the ledger is in the state folder" grep -q '^LastPassMinute=2025-11-02T02:' "$XDG_STATE_HOME/tickwell/ledger"

# 01:47 EST to 03:05 EDT: 18 minutes of the clock's own; the checks begin at 01:50.
run_from springforward "2025-03-09 01:47:00" 18 "2025-03-09 03:04"
spring=$(every 2025-03-09)
check "spring forward: minutes before the skipped hour ran" bash -c "grep -q '^01:5[1-9]:.. EST$' <<<'$spring'"
check "spring forward: no minute ran twice" bash -c "[ -z \"\$(cut -c1-5 <<<'$spring' | sort | uniq -d)\" ]"
check "spring forward: 03:00 ran once" test "$(grep -c '^03:00:.. EDT$' <<<"$spring")" -eq 1
check "spring forward: the 02:30 program started once, at 03:00" \
    bash -c "[ \"\$(grep '^at-0230 ' '$work/program/fired.log' | awk '{ print \$2, substr(\$3, 1, 5), \$4 }')\" = '2025-03-09 03:00 EDT' ]"
check "spring forward: from 01:51 EST to 03:03 EDT each minute that exists once (13 in all)" \
    bash -c "[ \$(awk '(\$1 >= \"01:51\" && \$1 < \"02:00\") || (\$1 >= \"03:00\" && \$1 < \"03:04\")' <<<'$spring' | wc -l) -eq 13 ]"
finish
