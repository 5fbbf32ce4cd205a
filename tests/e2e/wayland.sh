#!/usr/bin/env bash
# The real program under a real Wayland compositor (weston's headless back end): with XWayland it runs through it
# and says nothing; on native Wayland alone it runs all the same and says once, in a box, what the desktop does not
# let the clock do (the box's text is checked by the platform tests; here, that it is said once and only there).
set -u

binary="${TICKWELL_BINARY_DIR:-build}/src/tickwell"
[ -x "$binary" ] || { echo "FAIL: $binary has not been built"; exit 1; }
for tool in weston xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done

work=$(mktemp -d)
weston_pid=""
clock_pid=""
stop() {
    for pid in $clock_pid $weston_pid; do
        kill "$pid" 2>/dev/null
    done
    for pid in $clock_pid $weston_pid; do
        await_limit=10 await_exit "$pid" >/dev/null || kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    clock_pid=""
    weston_pid=""
}
trap 'stop; rm -rf "$work"' EXIT

# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_home "$work"
unset QT_QPA_PLATFORM DISPLAY
export XDG_SESSION_TYPE=wayland TZ=Europe/London
notice="$XDG_STATE_HOME/tickwell/platform-notice-seen"

# weston on a socket of its own; $1: extra options. Waits for its socket (and for its X display, with XWayland).
start_weston() {
    export WAYLAND_DISPLAY="tickwell-e2e-$$-$RANDOM"
    weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 "$@" >"$work/weston.log" 2>&1 &
    weston_pid=$!
    weston_listens() { test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || process_ended "$weston_pid"; }
    await -f "$XDG_RUNTIME_DIR" -p "$weston_pid" -- weston_listens && test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
}
start_clock() {
    "$binary" >"$work/clock.log" 2>&1 &
    clock_pid=$!
}
clock_runs() { kill -0 "$clock_pid" 2>/dev/null; }

# With XWayland: through it, on X, and nothing said.
xwayland_listens() { grep -q "xserver listening on display" "$work/weston.log" || process_ended "$weston_pid"; }
if start_weston --xwayland && await -f "$work/weston.log" -p "$weston_pid" -- xwayland_listens &&
    grep -q "xserver listening on display" "$work/weston.log"; then
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)
    export DISPLAY
    start_clock
    clock_on_x() { xdotool search --name "Schedules: " 2>/dev/null | grep -q .; }
    check "with XWayland the clock window is on its X display" await -x -- clock_on_x
    check "with XWayland the clock runs" clock_runs
    check "with XWayland nothing is said" test ! -e "$notice"
else
    echo "FAIL: weston with XWayland did not start"
    cat "$work/weston.log"
    failures=$((failures + 1))
fi
stop
unset DISPLAY

# Native Wayland alone: the clock runs and it is said.
if start_weston; then
    start_clock
    check "on native Wayland it is said" await -f "$notice" -- test -s "$notice"
    check "on native Wayland the clock runs" clock_runs
    stop
    # Said once for good: the next start says nothing again (it would write the note anew).
    printf 'kept\n' >"$notice"
    # A runtime folder of its own, so that the single-instance socket waited for below is this clock's own, not
    # one left by the clock before.
    export XDG_RUNTIME_DIR="$work/runtime2"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    start_weston
    start_clock
    # Once the first has claimed its single-instance socket, a second start is answered when the first one's
    # start-up is over and its event loop runs: by then the first has decided whether to say it.
    instance_claimed() { ls "$XDG_RUNTIME_DIR" | grep -v "^tickwell-e2e-" | grep -q "^tickwell-"; }
    await -f "$XDG_RUNTIME_DIR" -- instance_claimed
    check "the next start on native Wayland runs" \
        sh -c 'timeout 120 "$1" 2>/dev/null | grep -q "already running"' sh "$binary"
    check "the next start says nothing again" grep -qx kept "$notice"
    check "the next start's clock runs" clock_runs
else
    echo "FAIL: weston did not start"
    cat "$work/weston.log"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { cat "$work/clock.log"; exit 1; }
echo "PASS"
