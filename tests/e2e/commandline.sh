#!/usr/bin/env bash
# The program's command line without a desktop and with options it does not know: one plain line and status 1
# when there is no display to draw on (not the toolkit's abort), the usage and status 2 for an unknown option,
# before any window could appear. None of these needs an X server; each run is bounded, since a program that
# started after all would wait for ever.
set -u
: "${TICKWELL_BINARY_DIR:?}"
# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"

binary="$TICKWELL_BINARY_DIR/src/tickwell"
require_built "$binary"
start_work
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# name, expected status, expected first line of the output (stdout and stderr together), then the environment
# changes and arguments, separated by "--"
run_case() {
    local name=$1 status=$2 first=$3
    shift 3
    local envs=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do envs+=("$1"); shift; done
    shift
    local output rc
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${envs[@]}" timeout "$await_limit" "$binary" "$@" 2>&1)
    rc=$?
    check "$name: status $status (got $rc)" test "$rc" -eq "$status"
    check "$name: says \"$first\" (got \"$(head -n1 <<<"$output")\")" test "$(head -n1 <<<"$output")" = "$first"
    printf '%s\n' "$output" >"$work/last-output"
}

no_display="Tickwell needs a graphical desktop: no display found"
run_case "no DISPLAY" 1 "$no_display" --
check "no DISPLAY: one line and nothing else" test "$(wc -l <"$work/last-output")" -eq 1
# A display that nobody serves (an X forwarding that has ended).
run_case "a DISPLAY without a server" 1 "$no_display" DISPLAY=:97 --
run_case "-display without a server" 1 "$no_display" -- -display :96
# The toolkit asked for X alone, under a Wayland session whose socket is gone.
run_case "no Wayland socket either" 1 "$no_display" WAYLAND_DISPLAY=wayland-97 QT_QPA_PLATFORM=wayland --

usage="usage: tickwell [--help] [--version]"
run_case "--bogus" 2 "tickwell: unknown option --bogus" QT_QPA_PLATFORM=offscreen -- --bogus
check "--bogus: then the usage" test "$(sed -n 2p "$work/last-output")" = "$usage"
run_case "a word" 2 "tickwell: unknown option now" QT_QPA_PLATFORM=offscreen -- now
run_case "a toolkit option without its value" 2 "tickwell: unknown option -style" QT_QPA_PLATFORM=offscreen -- -style
# The unknown option is told of even without a display.
run_case "--bogus without a display" 2 "tickwell: unknown option --bogus" -- --bogus
# The toolkit's own options and the information options still work.
run_case "-platform offscreen --version" 0 "$("$binary" --version)" -- -platform offscreen --version
run_case "--help without a display" 0 "$usage" -- --help

[ "$failures" -eq 0 ] || exit 1
echo "all command line checks passed"
