#!/usr/bin/env bash
# Snooze in the real program: a reminder fires, Alt+S in its window snoozes it (SnoozeMinutes=1), the window
# closes, the reminder comes back a minute later on a window of its own, nobody answers it and its countdown
# closes it; tickwell-agenda --history then lists the snooze and the timeout, in that order. The program runs on a
# clock of its own (see lib/reminderrig.sh): after the snooze it is moved on to just before the next minute
# pass, at which the reminder must not come back yet (less than a minute since the press), and once that pass is
# in the minute ledger, to just before the one after it.
set -u

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop sqlite3

build="${TICKWELL_BINARY_DIR:-build}"
agenda="$build/src/tickwell-agenda"
# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
require_built "$build/src/tickwell" "$agenda"
start_work

# shellcheck source=lib/reminderrig.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/reminderrig.sh"

desktop_start_x
rig_prepare snooze
# Back after one minute; on the window for 15 seconds.
printf '[General]\nSnoozeMinutes=1\nDisplaySeconds=15\n' >"$XDG_CONFIG_HOME/TWell.ini"
rig_start_program

reminders='^Current Reminders:  1$'
state="$XDG_STATE_HOME/tickwell"
history_has() { grep -q "$1" "$state/history" 2>/dev/null; }
ledger_at() { grep -q "^LastPassMinute=$1" "$state/ledger" 2>/dev/null; }
minute_of() { date -d "@$1" +%Y-%m-%dT%H:%M; }

check "the reminder window comes up in the due minute" rig_wait_for_reminder
desktop_window_shown "$rig_pid" "$reminders"
wid=$window
# The user reaches for the window (as a click on its title would), then presses Alt+S.
xdotool windowactivate "$wid"
check "the reminder window is active" desktop_await_active "$wid"
snoozed_at=$(fake_clock_now)
xdotool key --clearmodifiers alt+s
check "Alt+S closes the window" desktop_await_window_gone "$rig_pid" "$reminders"
check "the history says snoozed" await -f "$state/history" -- history_has $'\tsnoozed\t'
check "the snooze waits in the state folder" grep -q 'Stand-up meeting' "$state/snoozed"
[ "$failures" -eq 0 ] || rig_stop_program

# Back at the first minute pass at or after the press plus a minute, as the history says: the program's clock is
# moved on to just before each minute pass up to that one, and the reminder must stay away through those before.
back_text=$(awk -F'\t' '$5 == "snoozed" { print $6 }' "$state/history" 2>/dev/null | tail -n1)
back=$(date -d "${back_text/T/ }" +%s 2>/dev/null || echo 0)
check "snoozed until the first minute at or after the press plus a minute ($back_text, $((back - snoozed_at)) s)" \
    test $((back - snoozed_at)) -ge 59 -a $((back - snoozed_at)) -le 120
[ "$failures" -eq 0 ] || rig_stop_program
for ((pass = snoozed_at - snoozed_at % 60 + 60; pass < back; pass += 60)); do
    fake_clock_set $((pass - 3))
    check "the minute pass at $(minute_of "$pass") is made" await -f "$state/ledger" -t 3 -- ledger_at "$(minute_of "$pass")"
    check "and the snooze still waits after it" grep -q 'Stand-up meeting' "$state/snoozed"
done
fake_clock_set $((back - 3))
check "the snoozed reminder comes back" await -x -t 3 -- desktop_window_shown "$rig_pid" "$reminders"
back_at=$(fake_clock_now)
check "in its minute, not before a minute has passed (after $((back_at - snoozed_at)) s by the program's clock)" \
    test $((back_at - snoozed_at)) -ge 59 -a "$back_at" -ge "$back" -a "$back_at" -lt $((back + 60))
check "and nothing waits any more" bash -c "! grep -q 'Stand-up meeting' '$state/snoozed'"
# Unanswered, its countdown closes it.
check "its countdown closes it" await -x -t 15 -- desktop_window_gone "$rig_pid" "$reminders"
check "the history says timeout" await -f "$state/history" -- history_has $'\ttimeout\t'
rig_stop_program

# On the program's clock too, so that its history is not in the future.
history=$("${fake_clock[@]}" "$agenda" --history 2>"$work/agenda.err")
echo "$history" | sed 's/^/   /'
outcomes=$(cut -f4 <<<"$history" | tr '\n' ' ')
check "--history shows snoozed, then timeout (got: $outcomes)" test "$outcomes" = "snoozed timeout "
check "both lines name the reminder as a message" \
    bash -c "[ \$(cut -f3,5 <<<'$history' | grep -c \$'^message\\tStand-up meeting\$') -eq 2 ]"
check "--history wrote nothing to its error output" test ! -s "$work/agenda.err"

if [ "$failures" -ne 0 ]; then
    echo "--- program output"
    cat "$rig_dir/clock.log"
    echo "--- history"
    cat "$XDG_STATE_HOME/tickwell/history" 2>/dev/null
    exit 1
fi
echo "all snooze checks passed"
