#!/usr/bin/env bash
# Installs the built program under a temporary prefix and checks where every file goes.
set -euo pipefail
: "${TICKWELL_BINARY_DIR:?}" "${TICKWELL_SOURCE_DIR:?}"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$TICKWELL_BINARY_DIR" --prefix "$prefix" >/dev/null

fail=0
check() {
    if [ -e "$prefix/$1" ]; then echo "ok: $1"; else echo "missing: $1"; fail=1; fi
}
check bin/tickwell
check bin/tickwell-agenda
check bin/tickwell-add
check share/tickwell/TWell.hlp
check share/applications/tickwell.desktop
check share/icons/hicolor/scalable/apps/tickwell.svg
[ -x "$prefix/bin/tickwell" ] || { echo "bin/tickwell is not executable"; fail=1; }
cmp -s "$prefix/share/tickwell/TWell.hlp" "$TICKWELL_SOURCE_DIR/resources/TWell.hlp" \
    || { echo "installed TWell.hlp differs from resources/TWell.hlp"; fail=1; }
grep -qx 'Exec=tickwell' "$prefix/share/applications/tickwell.desktop" \
    || { echo "the desktop entry does not start tickwell"; fail=1; }
grep -qx 'Icon=tickwell' "$prefix/share/applications/tickwell.desktop" \
    || { echo "the desktop entry does not name the installed icon"; fail=1; }
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/tickwell.desktop" || fail=1
else
    echo "desktop-file-validate not installed: desktop entry syntax not checked"
fi
exit $fail
