#!/usr/bin/env bash
# The reminder window soak on a real X server (Xvfb) under a real window manager (openbox), where every
# reminder window gets a native window and a frame as it does on a desktop.
#
#   bash bench/soak_reminders.sh [BUILD_DIR] [COUNT]      (defaults: build, 1000)
#
# Prints the resident size every 100 windows; exits 1 when it grows by more than 1 MB after window 100.
set -euo pipefail
build=${1:-build}
count=${2:-1000}
program="$build/bench/tickwell-soak-reminders"
[ -x "$program" ] || { echo "no $program: build the benchmarks first" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done

"$program" "$count"
