#!/usr/bin/env bash
# Snooze in the real program: a reminder fires, Alt+S in its window snoozes it (SnoozeMinutes=1), the window
# closes, the reminder comes back a minute later on a window of its own, nobody answers it and its countdown
# closes it; tickwell-agenda --history then lists the snooze and the timeout, in that order.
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
rig_prepare snooze 8
# Back after one minute; on the window for 15 seconds.
printf '[General]\nSnoozeMinutes=1\nDisplaySeconds=15\n' >"$XDG_CONFIG_HOME/TWell.ini"
rig_start_program

reminder_window() { xdotool search --all --onlyvisible --pid "$rig_pid" --name '^Current Reminders:  1$' 2>/dev/null | head -n1; }
no_reminder_window() { [ -z "$(reminder_window)" ]; }
history_has() { grep -q "$1" "$XDG_STATE_HOME/tickwell/history" 2>/dev/null; }

check "the reminder window comes up in the due minute" rig_wait_for_reminder
wid=$(reminder_window)
# The user reaches for the window (as a click on its title would), then presses Alt+S.
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowactivate "$wid"
active_is_reminder() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ]; }
check "the reminder window is active" retry 100 active_is_reminder
snoozed_at=$(date +%s)
xdotool key --clearmodifiers alt+s
check "Alt+S closes the window" retry 100 no_reminder_window
check "the history says snoozed" retry 50 history_has $'\tsnoozed\t'
check "the snooze waits in the state folder" grep -q 'Stand-up meeting' "$XDG_STATE_HOME/tickwell/snoozed"

# Back at the first minute pass at or after the press plus a minute: within two minutes of it.
back_on_time() { [ -n "$(reminder_window)" ]; }
check "the snoozed reminder comes back" retry 1300 back_on_time
back_at=$(date +%s)
check "not before a minute has passed (after $((back_at - snoozed_at)) s)" test $((back_at - snoozed_at)) -ge 59
check "and nothing waits any more" bash -c "! grep -q 'Stand-up meeting' '$XDG_STATE_HOME/tickwell/snoozed'"
# Unanswered, its countdown closes it.
check "its countdown closes it" retry 400 no_reminder_window
check "the history says timeout" retry 50 history_has $'\ttimeout\t'
rig_stop_program

history=$("$agenda" --history 2>"$work/agenda.err")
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
