#!/usr/bin/env bash
# The README's commands do what it says: "run" builds only the programs, the one it starts, the agenda tool and tickwell-add
# (not every test and benchmark first), and passes its arguments on, and the install recipe configures the same build folder with the same
# build type as the script, so that installing after a run or a test rebuilds nothing.
set -u
: "${TICKWELL_BINARY_DIR:?}" "${TICKWELL_SOURCE_DIR:?}"
# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"

start_work
readme="$TICKWELL_SOURCE_DIR/README.md"
script="$TICKWELL_SOURCE_DIR/scripts/tickwell.sh"

# Every cmake call of the script is noted, then made.
real_cmake=$(command -v cmake)
mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<SHIM
#!/bin/sh
printf '%s\n' "\$*" >> "$work/cmake.log"
exec "$real_cmake" "\$@"
SHIM
chmod +x "$work/bin/cmake"

# The script configures the build folder again: with the warnings setting that folder already has (the script
# takes it from CI), so that nothing is rebuilt under the other tests that run the built program meanwhile.
if grep -q '^TICKWELL_WERROR:BOOL=ON$' "$TICKWELL_BINARY_DIR/CMakeCache.txt" 2>/dev/null; then
    export CI=true
else
    unset CI
fi

run_command=$(sed -n 's/^\(bash scripts\/tickwell.sh run\) .*/\1/p' "$readme" | head -n1)
check "the README names the run command" test "$run_command" = "bash scripts/tickwell.sh run"
output=$(cd "$TICKWELL_SOURCE_DIR" && PATH="$work/bin:$PATH" TICKWELL_BUILD_DIR="$TICKWELL_BINARY_DIR" \
    env -u DISPLAY -u WAYLAND_DISPLAY $run_command --version 2>&1)
rc=$?
check "run starts the program with the arguments given (code $rc: $(tail -n1 <<<"$output"))" \
    bash -c '[ "$1" -eq 0 ] && [[ "$(tail -n1 <<<"$2")" =~ ^tickwell\ [0-9]+\.[0-9]+\.[0-9]+$ ]]' _ "$rc" "$output"
builds=$(grep -- '--build' "$work/cmake.log")
echo "   builds: $builds"
check "run builds the three programs only" \
    bash -c '[ -n "$1" ] && ! grep -v -- "--target tickwell tickwell-agenda tickwell-add\$" <<<"$1"' _ "$builds"
# Where the README says the agenda tool lands, run builds it.
agenda_path=$(grep -o 'build/src/tickwell-agenda' "$readme" | head -n1)
check "the README says where the agenda tool lands" test "$agenda_path" = "build/src/tickwell-agenda"
check "the README names the installed agenda tool" grep -q 'PREFIX/bin/tickwell-agenda' "$readme"

# The install recipe: the configure and build lines of the Installing section.
recipe=$(sed -n '/^## Installing/,/^## /p' "$readme" | sed -n '/^```sh/,/^```/p')
configure=$(grep '^cmake -S' <<<"$recipe")
script_type=$(sed -n 's/.*-DCMAKE_BUILD_TYPE=\([A-Za-z]*\).*/\1/p' "$script" | head -n1)
check "the recipe configures build/ with the script's build type ($script_type): $configure" \
    bash -c '[[ "$1" == "cmake -S . -B build -DCMAKE_BUILD_TYPE=$2"* ]]' _ "$configure" "$script_type"
check "and builds what it installs, in that folder" \
    bash -c 'grep -q "^cmake --build build --target tickwell tickwell-agenda" <<<"$1"' _ "$recipe"
check "and installs from that folder" bash -c 'grep -q "^sudo cmake --install build " <<<"$1"' _ "$recipe"

if [ "$failures" -ne 0 ]; then
    echo "--- cmake calls"
    cat "$work/cmake.log" 2>/dev/null
    exit 1
fi
echo "all README checks passed"
