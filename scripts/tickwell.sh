#!/usr/bin/env bash
# Set-up, build, and then either start Tickwell ("run") or run the whole test suite headless ("test").
# Installs the Debian packages that are missing (with sudo when not root). Nothing else is downloaded.
set -euo pipefail

mode=${1:-run}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TICKWELL_BUILD_DIR:-$here/build}

packages=(cmake g++ make pkg-config qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libbenchmark-dev libgtest-dev libxcb1-dev
          libxcb-res0-dev xvfb openbox xdotool x11-utils sqlite3 faketime)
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
cmake --build "$build" --parallel "$(nproc)"

case "$mode" in
  run)
    exec "$build/src/tickwell"
    ;;
  test)
    cd "$build"
    ctest --output-on-failure --parallel "$(nproc)" --timeout 300
    ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
