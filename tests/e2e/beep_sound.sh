#!/usr/bin/env bash
# The beeps of a reminder as a user hears them. The test runs its own PulseAudio server whose only sink is a
# null sink, on a private socket, records that sink's monitor while the real program fires a reminder, and
# counts the bursts of sound in the recording: five, with silence between them, while the reminder window is
# already up. With the freedesktop sound theme (its "bell"), with a theme that has only a "message" sound,
# and with no sound theme at all (the program's own tone).
set -u

# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop sqlite3 pulseaudio pactl parec
theme_bell=/usr/share/sounds/freedesktop/stereo/bell.oga
[ -f "$theme_bell" ] || { echo "FAIL: the freedesktop sound theme is not installed ($theme_bell)"; exit 1; }

build="${TICKWELL_BINARY_DIR:-build}"
bursts_tool="$build/tests/tw_soundbursts"
require_built "$build/src/tickwell" "$bursts_tool"
start_work

# shellcheck source=lib/reminderrig.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/reminderrig.sh"
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "--- sound server"
        cat "$work/pulse/server.log" 2>/dev/null
        for log in "$work"/*/clock.log; do
            echo "--- $log"
            cat "$log"
        done
        exit 1
    fi
    echo "all beep sound checks passed"
    exit 0
}

desktop_start_x

# The sound server, in a folder of its own: no default script (-n), so it loads only what this file names,
# never exits on its own, and knows no session bus or X display to reach out to. Root may run it this way too
# (it warns that it is not meant to); it then neither forks nor writes outside its folder.
pulse="$work/pulse"
mkdir -p "$pulse/home" "$pulse/runtime" "$pulse/state"
chmod 700 "$pulse/runtime"
cat >"$pulse/server.pa" <<PA
load-module module-null-sink sink_name=tw_null rate=44100 channels=1
set-default-sink tw_null
load-module module-native-protocol-unix socket=$pulse/native auth-anonymous=1
PA
(
    unset DISPLAY XDG_RUNTIME_DIR
    export HOME="$pulse/home" PULSE_RUNTIME_PATH="$pulse/runtime" PULSE_STATE_PATH="$pulse/state"
    export DBUS_SESSION_BUS_ADDRESS=disabled:
    exec pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
        --log-target=stderr -F "$pulse/server.pa"
) >"$pulse/server.log" 2>&1 &
pulse_pid=$!
pids+=($pulse_pid)
export PULSE_SERVER="unix:$pulse/native"
# The clients of this run: no server of their own, ever.
printf 'autospawn = no\n' >"$work/client.conf"
export PULSE_CLIENTCONFIG="$work/client.conf"
pulse_answers() { pactl info >/dev/null 2>&1 || process_ended "$pulse_pid"; }
check "the sound server runs" eval 'await -f "$pulse/native" -p "$pulse_pid" -- pulse_answers && pactl info >/dev/null 2>&1'
[ "$failures" -eq 0 ] || finish

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
threshold=1000 # of 32767: the null sink's monitor is exactly 0 when nothing plays

# One reminder with the sound theme found in $2 (a list of data folders): records the sink, then checks the
# bursts; $3 tells which sound must be heard: "bell" (the theme's) or "tone" (the built-in 880 Hz tone).
beeps_run() {
    local name=$1 data_dirs=$2 expect=$3
    rig_prepare "$name"
    export XDG_DATA_DIRS="$data_dirs"
    local recording="$rig_dir/sink.raw"
    # A recorder that asks for a short latency keeps the null sink's output in step with its inputs, as a sound
    # card would be: with long buffers the null sink mixes in blocks of up to two seconds, and a stream that
    # ends between two blocks never reaches its monitor.
    parec -d tw_null.monitor --raw --format=s16le --rate=44100 --channels=1 --latency-msec=10 >"$recording" &
    local rec_pid=$!
    pids+=($rec_pid)
    # The server's events, each with the time it arrived: every beep is a playback stream of its own.
    mkfifo "$rig_dir/events.fifo"
    stdbuf -oL pactl subscribe >"$rig_dir/events.fifo" 2>"$rig_dir/events.log" &
    local events_pid=$!
    pids+=($events_pid)
    while IFS= read -r line; do
        printf '%s %s\n' "$(now_ms)" "$line"
    done <"$rig_dir/events.fifo" >"$rig_dir/events" &
    pids+=($!)
    rig_start_program
    check "$name: the reminder window comes up in the due minute" rig_wait_for_reminder
    # Every beep is a playback stream that the server removes when it has played.
    streams_ended() { [ "$(grep -c "'remove' on sink-input" "$rig_dir/events")" -ge 5 ]; }
    check "$name: five playback streams have played" await -f "$rig_dir/events" -- streams_ended
    # A sixth would follow the fifth within a second, as the rhythm checked below says: it is given that
    # second, which also lets the recorder take in the last one.
    sleep 1
    kill "$rec_pid" "$events_pid" 2>/dev/null
    wait "$rec_pid" 2>/dev/null
    rig_stop_program
    "$bursts_tool" "$recording" 44100 "$threshold" >"$rig_dir/bursts"
    echo "   $name: bursts (start ms, end ms, peak, pitch Hz):" $(tr '\n' ';' <"$rig_dir/bursts")
    local count
    count=$(wc -l <"$rig_dir/bursts")
    check "$name: five bursts of sound (got $count)" test "$count" -eq 5
    check "$name: every burst is a short beep (20 to 400 ms)" \
        awk '{ d = $2 - $1; if (d < 20 || d > 400) exit 1 }' "$rig_dir/bursts"
    check "$name: at least 100 ms of silence between two beeps" \
        awk 'NR > 1 && $1 - end < 100 { exit 1 } { end = $2 }' "$rig_dir/bursts"
    # The beeps keep their rhythm on the GUI thread, where the reminder window is built and painted right after
    # the first: on a machine loaded with other desktops one gap has been seen at 780 ms. A second apart they
    # would no longer be heard as one alert.
    check "$name: the beeps follow each other closely (less than 1000 ms from one start to the next)" \
        awk 'NR > 1 && $1 - start >= 1000 { exit 1 } { start = $1 }' "$rig_dir/bursts"
    # Told apart by the pitch counted from zero crossings and by how long they stay loud: the tone about 880 Hz
    # (a little less, for its fading edges) for 150 ms, the freedesktop bell about 1300 Hz for 100 ms, the
    # message sound a strike of some 30 ms (its quiet tail is cut off with the beep).
    case "$expect" in
        tone) check "$name: the beeps are the built-in 880 Hz tone" \
                  awk '{ if ($4 < 750 || $4 > 950 || $2 - $1 < 100) exit 1 }' "$rig_dir/bursts" ;;
        bell) check "$name: the beeps are the theme's bell" \
                  awk '{ if ($4 < 1100 || $4 > 1500) exit 1 }' "$rig_dir/bursts" ;;
        message) check "$name: the beeps are the theme's message sound" \
                  awk '{ if ($2 - $1 > 60) exit 1 }' "$rig_dir/bursts" ;;
    esac
    local streams
    streams=$(grep -c "'new' on sink-input" "$rig_dir/events")
    check "$name: five playback streams, one for each beep (got $streams)" test "$streams" -eq 5
    # A window that came only after the beeps would mean the pass waited for them.
    if [ "$streams" -ge 5 ]; then
        local fifth_ms
        fifth_ms=$(grep "'new' on sink-input" "$rig_dir/events" | sed -n 5p | cut -d' ' -f1)
        echo "   $name: the reminder window was seen $((fifth_ms - rig_shown_ms)) ms before the fifth beep began"
        check "$name: the reminder window was up before the fifth beep began" test "$rig_shown_ms" -lt "$fifth_ms"
    fi
}

beeps_run theme "/usr/local/share:/usr/share" bell
# A theme without a bell: its message sound stands in.
mkdir -p "$work/message-only/sounds/freedesktop/stereo"
cp /usr/share/sounds/freedesktop/index.theme "$work/message-only/sounds/freedesktop/"
cp /usr/share/sounds/freedesktop/stereo/message.oga "$work/message-only/sounds/freedesktop/stereo/"
beeps_run message-only "$work/message-only" message
# No sound theme at all: the built-in tone.
mkdir -p "$work/no-sounds"
beeps_run no-theme "$work/no-sounds" tone

kill "$pulse_pid" 2>/dev/null
check "the sound server ends when told" await_exit "$pulse_pid"
finish
