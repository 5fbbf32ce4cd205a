#!/usr/bin/env bash
# Set-up, build, and then either start Tickwell ("run") or run the whole test suite headless ("test").
# Installs the Debian packages that are missing (with sudo when not root). Nothing else is downloaded.
set -euo pipefail

mode=${1:-run}
[ $# -eq 0 ] && set -- run
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TICKWELL_BUILD_DIR:-$here/build}

packages=(cmake g++ make pkg-config qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libbenchmark-dev libgtest-dev libxcb1-dev
          libxcb-res0-dev xvfb openbox xdotool x11-utils sqlite3 fonts-dejavu-extra fonts-urw-base35
          libcanberra-dev libcanberra-pulse sound-theme-freedesktop libxcb-xkb-dev)
# The beep tests run a sound server of their own. Only they install it: on a desktop whose sound runs through
# PipeWire, a PulseAudio daemon installed beside it could take the sound over at the next login.
if [ "$mode" = test ]; then
  packages+=(pulseaudio pulseaudio-utils)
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
    # Only the program: the tests and benchmarks are built by "test".
    cmake --build "$build" --parallel "$(nproc)" --target tickwell
    shift
    exec "$build/src/tickwell" "$@"
    ;;
  test)
    cmake --build "$build" --parallel "$(nproc)"
    cd "$build"
    ctest --output-on-failure --parallel "$(nproc)" --timeout 300
    ;;
  *)
    echo "usage: $0 [run [ARGUMENTS...]|test]" >&2
    exit 2
    ;;
esac
