#!/usr/bin/env bash
# The sources are formatted by the project's .clang-format, with the clang-format that Debian ships.
set -u
top=${TICKWELL_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
cd "$top" || exit 1
if ! command -v clang-format >/dev/null 2>&1; then
  echo "FAIL: clang-format is not installed (scripts/tickwell.sh installs it)"
  exit 1
fi
mapfile -t files < <(find src tests bench -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "FAIL: run clang-format -i on the files above"
  exit 1
fi
echo "PASS: ${#files[@]} files formatted"
