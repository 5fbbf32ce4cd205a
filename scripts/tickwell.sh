#!/usr/bin/env bash
# Set-up, build, and then either start Tickwell ("run") or run the whole test suite headless ("test").
# Installs the Debian packages that are missing (with sudo when not root). Nothing else is downloaded.
set -euo pipefail

mode=${1:-run}
[ $# -eq 0 ] && set -- run
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TICKWELL_BUILD_DIR:-$here/build}

packages=(cmake g++ make pkg-config qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libbenchmark-dev libgtest-dev libxcb1-dev
          libxcb-res0-dev xvfb openbox xdotool x11-utils sqlite3 fonts-dejavu-extra fonts-urw-base35 faketime
          libcanberra-dev libcanberra-pulse sound-theme-freedesktop libxcb-xkb-dev clang-format)
# The beep tests run a sound server of their own. Only they install it: on a desktop whose sound runs through
# PipeWire, a PulseAudio daemon installed beside it could take the sound over at the next login.
if [ "$mode" = test ]; then
  packages+=(pulseaudio pulseaudio-utils)
  # The tests of the Rule column check the calendar against dateutil's reading of the same rules.
  packages+=(python3 python3-dateutil)
  # Start at Login's entry is checked with the desktop's own validator and started through GLib's launcher.
  packages+=(desktop-file-utils libglib2.0-bin)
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
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTICKWELL_WERROR=$werror >/dev/null

case "$mode" in
  run)
    # The programs a user runs (the clock, and the agenda tool and tickwell-add beside it); the tests and benchmarks are
    # built by "test".
    cmake --build "$build" --parallel "$(nproc)" --target tickwell tickwell-agenda tickwell-add
    shift
    exec "$build/src/tickwell" "$@"
    ;;
  test)
    # The core, data and engine tests and the agenda tool once more, built with AddressSanitizer and
    # UndefinedBehaviorSanitizer in a build folder of their own: only those targets, so that this stays quick.
    # Set TICKWELL_SANITIZE=0 to leave it out. Its result counts, but it runs first, so that the whole suite's
    # CTest summary is the last thing printed.
    sanitize_status=0
    if [ "${TICKWELL_SANITIZE:-1}" != "0" ]; then
      sanitized="$build-sanitize"
      echo "== sanitizer build (address, undefined) in $sanitized"
      # -O1 with line tables only: a third quicker to build than RelWithDebInfo, and the reports still name lines.
      cmake -S "$here" -B "$sanitized" -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1" -DTICKWELL_WERROR=$werror \
            -DTICKWELL_SANITIZE=address,undefined -DTICKWELL_BUILD_BENCH=OFF >/dev/null
      targets=$(cmake --build "$sanitized" --target help | sed -n 's/^\.\.\. \(\(time\|data\|engine\|platform\|app\)_[a-z0-9_]*\)$/\1/p')
      if cmake --build "$sanitized" --parallel "$(nproc)" --target tickwell-agenda $targets; then
        (cd "$sanitized" &&
          ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
          ctest --output-on-failure --parallel "$(nproc)" --timeout 300 -R '^((time|data|engine|platform|app)_|e2e_agenda$)') ||
          sanitize_status=1
      else
        sanitize_status=1
      fi
      [ $sanitize_status -eq 0 ] || echo "== the sanitizer build or its tests FAILED (see above)"
    fi
    cmake --build "$build" --parallel "$(nproc)"
    cd "$build"
    ctest --output-on-failure --parallel "$(nproc)" --timeout 300
    exit $sanitize_status
    ;;
  *)
    echo "usage: $0 [run [ARGUMENTS...]|test]" >&2
    exit 2
    ;;
esac
