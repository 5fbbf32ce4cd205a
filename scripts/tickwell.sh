#!/usr/bin/env bash
# Set-up, build, and then either start Tickwell ("run") or run the whole test suite headless ("test").
# Installs the Debian packages that are missing (with sudo when not root). Nothing else is downloaded.
set -euo pipefail

mode=${1:-run}
[ $# -eq 0 ] && set -- run
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TICKWELL_BUILD_DIR:-$here/build}

packages=(cmake ninja-build g++ make pkg-config qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libbenchmark-dev libgtest-dev libxcb1-dev
          libxcb-res0-dev xvfb openbox xdotool x11-utils sqlite3 fonts-dejavu-extra fonts-urw-base35 faketime
          libcanberra-dev libcanberra-pulse sound-theme-freedesktop libxcb-xkb-dev clang-format
          mdbtools-dev libmdb3 mdbtools)
# The beep tests run a sound server of their own. Only they install it: on a desktop whose sound runs through
# PipeWire, a PulseAudio daemon installed beside it could take the sound over at the next login.
if [ "$mode" = test ]; then
  packages+=(pulseaudio pulseaudio-utils)
  # The tests of the Rule column check the calendar against dateutil's reading of the same rules; the export's
  # test reads the exported iCalendar file with icalendar and expands it with dateutil.
  packages+=(python3 python3-dateutil python3-icalendar)
  # Start at Login's entry is checked with the desktop's own validator and started through GLib's launcher.
  packages+=(desktop-file-utils libglib2.0-bin)
  # The Wayland test runs the clock under weston's headless compositor, with XWayland and without.
  packages+=(weston xwayland qt6-wayland)
  # The desktop notifications are tested against a fake notification server (python3-dbus on GLib's main loop) on
  # a session bus of the test's own, whose signals it emits when dbus-send asks.
  packages+=(dbus-daemon dbus-bin python3-dbus python3-gi)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# A new folder is set up for Ninja, which builds in parallel across targets. One set up before keeps its generator
# and its flags, so that configuring it again rebuilds nothing.
generator() {
  [ -f "$1/CMakeCache.txt" ] || echo "-GNinja"
}
# The sanitized copy of the core tests: the core, data, engine, platform and program tests and the agenda tool,
# built with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of their own (TICKWELL_SANITIZE=0
# leaves it out); tests/sanitized.regex names the tests it takes and those it leaves out.
# "run" leaves the folder's choice as it is, so that a run beside a test run changes nothing under it.
sanitized=""
tree=()
if [ "$mode" = test ]; then
  [ "${TICKWELL_SANITIZE:-1}" != "0" ] && sanitized="$build-sanitize"
  tree=("-DTICKWELL_SANITIZED_TREE=$sanitized" -DTICKWELL_CTEST_BUILDS=ON)
fi
# Line tables only (-g1) in a new folder: the build takes a third less time than with full debug information,
# and backtraces still name files and lines.
flags=()
[ -f "$build/CMakeCache.txt" ] || flags=(-GNinja "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
cmake -S "$here" -B "$build" "${flags[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTICKWELL_WERROR=$werror "${tree[@]}" \
      >/dev/null

case "$mode" in
  run)
    # The programs a user runs (the clock, and the agenda tool and tickwell-add beside it); the tests and benchmarks are
    # built by "test".
    cmake --build "$build" --parallel "$(nproc)" --target tickwell tickwell-agenda tickwell-add
    shift
    exec "$build/src/tickwell" "$@"
    ;;
  test)
    if [ -n "$sanitized" ]; then
      # -Og with line tables only: quicker to build than RelWithDebInfo or -O1 (the undefined-behaviour checks make -O1
      # slow to compile), the tests run about as fast as at -O1, and the reports still name lines.
      cmake -S "$here" -B "$sanitized" $(generator "$sanitized") -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-Og -g1" \
            -DTICKWELL_WERROR=$werror -DTICKWELL_SANITIZE=address,undefined -DTICKWELL_BUILD_BENCH=OFF >/dev/null
    fi
    # The programs and the instruments of the end-to-end tests first. CTest's tests "build" and "sanitized_build"
    # then build the rest of both folders at a low priority while those tests run, which mostly wait on windows;
    # each other test waits for the build of its program.
    cmake --build "$build" --parallel "$(nproc)" --target tw_e2e_programs
    # One run: the sanitized tests are its test "sanitized", so that CTest's summary, the last thing printed,
    # counts them too. Two slots more than the cores: the two builds take theirs at the lowest priority.
    cd "$build"
    ctest --output-on-failure --parallel "$(($(nproc) + 2))" --timeout 300
    ;;
  *)
    echo "usage: $0 [run [ARGUMENTS...]|test]" >&2
    exit 2
    ;;
esac
