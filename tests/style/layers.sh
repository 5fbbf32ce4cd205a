#!/usr/bin/env bash
# Every include in src/ points to its own layer or a lower one. The layers, lowest first, are those of the
# README's layout section: time < data < engine < platform < ui < app. A header of the build (BuildConfig.h)
# and the system's headers (<...>) are outside the layers.
set -u
src=${TICKWELL_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}/src
rank() {
  case "$1" in
    time) echo 1 ;; data) echo 2 ;; engine) echo 3 ;; platform) echo 4 ;; ui) echo 5 ;; app) echo 6 ;; *) echo 0 ;;
  esac
}
# The README's list must be the one checked here, so that the two cannot drift apart.
readme=$(dirname "$src")/README.md
if ! grep -q 'time < data < engine < platform < ui < app' "$readme"; then
  echo "FAIL: README.md does not state the layers time < data < engine < platform < ui < app"
  exit 1
fi
bad=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  own=${rel%%/*}
  own_rank=$(rank "$own")
  if [ "$own_rank" = 0 ]; then
    echo "FAIL: $rel lies in no layer folder"
    bad=1
    continue
  fi
  while IFS= read -r line; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")
    case "$target" in */*) ;; *) continue ;; esac
    layer=${target%%/*}
    target_rank=$(rank "$layer")
    if [ "$target_rank" = 0 ]; then
      echo "FAIL: $rel includes \"$target\", which lies in no layer folder"
      bad=1
    elif [ "$target_rank" -gt "$own_rank" ]; then
      echo "FAIL: $rel ($own) includes \"$target\" from the higher layer $layer"
      bad=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) | sort)
[ $bad = 0 ] && echo "PASS: every include in src/ points to its own layer or a lower one"
exit $bad
