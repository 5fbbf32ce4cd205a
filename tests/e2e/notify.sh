#!/usr/bin/env bash
# Desktop notifications in the installed program: "Notify" = "Both", a session bus of the test's own with the fake
# notification server (tests/support/fake_notification_server.py) on it. The program installed under a temporary
# prefix finds its notification module in lib/tickwell, loads it only when the reminder fires, and sends the
# window's caption and entry; the notification's Snooze closes the window and snoozes the reminder as the window's
# button does. Never the user's own session bus: DBUS_SESSION_BUS_ADDRESS names the private one.
set -u

# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop sqlite3 dbus-daemon dbus-send

build="${TICKWELL_BINARY_DIR:-build}"
source_dir="${TICKWELL_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
require_built "$build/src/tickwell"
start_work

# The Debian interpreter, for which python3-dbus and python3-gi are installed.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import dbus, gi' 2>/dev/null || { echo "FAIL: python3-dbus or python3-gi is not installed"; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: the program does not install"; exit 1; }
program="$prefix/bin/tickwell"
check "the module is installed in lib/tickwell" test -f "$prefix/lib/tickwell/libtickwell-notify.so"

# The private bus: no service is activated on it, so no notification server of this machine can answer there.
mkdir -p "$work/bus"
cat >"$work/bus/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$work/bus/bus.conf" --print-address=1 --nofork >"$work/bus/address" 2>"$work/bus/log" &
pids+=($!)
await -f "$work/bus/address" -- file_has "$work/bus/address" '^unix:' ||
    { echo "FAIL: dbus-daemon did not start"; cat "$work/bus/log"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus/address")

record="$work/calls.jsonl"
"$python" "$source_dir/tests/support/fake_notification_server.py" "$record" --capabilities=body,actions \
    >"$work/server.out" 2>"$work/server.log" &
pids+=($!)
await -f "$work/server.out" -- file_has "$work/server.out" '^ready$' ||
    { echo "FAIL: the fake notification server did not start"; cat "$work/server.log"; exit 1; }

desktop_start_x
desktop_home "$work/run"
# The program's own clock starts at noon; the reminder is due at 12:02, and the clock is moved on to just before
# it once the program has been looked at.
desktop_fake_clock
start=$(date -d 12:00 +%s)
due=$((start + 120))
fake_clock_set "$start"
stored=$(LC_ALL=C date -d "@$due" '+%d-%b-%Y %I:%M %p')
mkdir -p "$XDG_DATA_HOME/tickwell"
schedule_create "$XDG_DATA_HOME/tickwell/TWell.mdb" \
    "INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) VALUES (1, 'Stand-up meeting & <notes>', '$stored');"
printf '[General]\nNotify=Both\nDisplaySeconds=120\n' >"$XDG_CONFIG_HOME/TWell.ini"

desktop_start_clock "${fake_clock[@]}" "$program"
pid=$clock_pid
desktop_await_caption "$clock" "Schedules: 1" ||
    { echo "FAIL: the clock's caption did not count the one row"; cat "$work/clock.log"; exit 1; }
check "before the first notification the module is not loaded" bash -c "! grep -q libtickwell-notify /proc/$pid/maps"
fake_clock_set $((due - 3))

reminder_window() { desktop_window "$pid" '^Current Reminders:  1$'; }
check "the reminder window comes up" desktop_await_window "$pid" '^Current Reminders:  1$'
check "the server gets one notification" await -f "$record" -- file_has "$record" '"call": "Notify"'
check "the installed program loaded the module from its lib folder" \
    grep -q "$prefix/lib/tickwell/libtickwell-notify.so" "/proc/$pid/maps"

call=$(grep '"call": "Notify"' "$record" | head -n1)
field() { "$python" -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$call" "$1"; }
title=$(xdotool getwindowname "$(reminder_window)")
check "its summary is the window's caption ($(field summary))" test "$(field summary)" = "$title"
# As typed, for a server that reads markup in the body.
check "its body is the entry, in entities ($(field body))" test "$(field body)" = 'Stand-up meeting &amp; &lt;notes&gt;'
check "it offers Snooze and OK" test "$(field actions)" = "['snooze', 'Snooze', 'ok', 'OK']"
id=$(field id)

# The user chooses Snooze on the notification.
dbus-send --session --print-reply=literal --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
    org.tickwell.FakeNotifications.InvokeAction "uint32:$id" string:snooze >/dev/null
check "Snooze on the notification closes the window" desktop_await_window_gone "$pid" '^Current Reminders:  1$'
history="$XDG_STATE_HOME/tickwell/history"
check "the history says snoozed" await -f "$history" -- file_has "$history" $'\tsnoozed\t'
check "the snooze waits in the state folder" grep -q 'Stand-up meeting' "$XDG_STATE_HOME/tickwell/snoozed"
check "and the notification is closed" \
    await -f "$record" -- file_has "$record" "\"call\": \"CloseNotification\", \"id\": $id\\}"
check "nothing was said about notifications" bash -c "! grep -qi notification '$work/clock.log'"

if [ "$failures" -ne 0 ]; then
    echo "--- program output"
    cat "$work/clock.log"
    echo "--- calls"
    cat "$record" 2>/dev/null
    exit 1
fi
echo "all notification checks passed"
