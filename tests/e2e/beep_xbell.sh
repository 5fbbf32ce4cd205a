#!/usr/bin/env bash
# The beeps of a reminder where no sound server can be reached: the real program fires a reminder while a
# monitor counts the bells the X server rings. Five, spaced apart, while the reminder window is already up;
# and the program started no sound server of its own.
set -u

# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop sqlite3

build="${TICKWELL_BINARY_DIR:-build}"
watch_tool="$build/tests/tw_xbellwatch"
require_built "$build/src/tickwell" "$watch_tool"
start_work

# shellcheck source=lib/reminderrig.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/reminderrig.sh"

desktop_start_x
"$watch_tool" >"$work/bells" 2>"$work/watch.log" &
pids+=($!)
check "the bell monitor listens" await -f "$work/bells" -- grep -qx ready "$work/bells"

rig_prepare no-server
# A server address where none answers, and no server started on demand: as on a desktop whose sound server
# is gone. ALSA, which libcanberra tries next, gets a configuration without devices, so that a sound card of
# the machine the test runs on cannot play the beeps either.
export PULSE_SERVER="unix:$work/no-server/nothing-here"
printf 'autospawn = no\n' >"$work/client.conf"
export PULSE_CLIENTCONFIG="$work/client.conf"
: >"$work/alsa.conf"
export ALSA_CONFIG_PATH="$work/alsa.conf"
rig_start_program
check "the reminder window comes up in the due minute" rig_wait_for_reminder
bells_at_least() { [ "$(grep -c '^bell ' "$work/bells")" -ge "$1" ]; }
check "the X server rings the bell five times" await -f "$work/bells" -- bells_at_least 5
# A sixth would follow the fifth within a second, as the rhythm checked below says: it is given that second.
sleep 1
rig_stop_program

grep '^bell ' "$work/bells" | cut -d' ' -f2,3 >"$work/times"
echo "   X bells at (server ms, local ms):" $(tr '\n' ';' <"$work/times")
count=$(wc -l <"$work/times")
check "five X bells (got $count)" test "$count" -eq 5
check "at least 200 ms from one bell to the next" awk 'NR > 1 && $1 - last < 200 { exit 1 } { last = $1 }' "$work/times"
# As with sound: the rhythm is kept on the GUI thread, which a loaded machine can hold up for a few hundred ms.
check "and less than 1000 ms" awk 'NR > 1 && $1 - last >= 1000 { exit 1 } { last = $1 }' "$work/times"
# A window that came only after the bells would mean the pass waited for them.
if [ "$count" -ge 5 ]; then
    fifth_ms=$(sed -n 5p "$work/times" | cut -d' ' -f2)
    echo "   the reminder window was seen $((fifth_ms - rig_shown_ms)) ms before the fifth bell"
    check "the reminder window was up before the fifth bell" test "$rig_shown_ms" -lt "$fifth_ms"
fi
check "no sound server was started on the program's behalf" test ! -e "$XDG_RUNTIME_DIR/pulse/native"

if [ "$failures" -ne 0 ]; then
    echo "--- program output"
    cat "$rig_dir/clock.log"
    echo "--- bell monitor"
    cat "$work/watch.log"
    exit 1
fi
echo "all X bell checks passed"
