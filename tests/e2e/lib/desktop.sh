# Shared by the end-to-end scripts that run the real program on a desktop of their own: the tools they need, a
# home that keeps every file of the run in the work folder, and Xvfb with openbox. Sourced, not run; checks.sh
# first. The caller keeps $pids, the processes to end when it exits.

# Skips the script where there is no Xvfb; fails it where one of the other tools it names is missing.
desktop_require() {
    if ! command -v Xvfb >/dev/null 2>&1; then
        echo "SKIP: Xvfb is not installed"
        exit 0
    fi
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
    done
}

# A home below $1 with its own settings, data, state (the minute ledger of this run only: one left by another
# test, in another time zone or on a manual clock, would hold back the passes), cache and private runtime
# folder, exported for the program; the C locale in UTF-8 and the xcb platform at scale 1.
desktop_home() {
    local dir=$1
    mkdir -p "$dir/home/.config" "$dir/home/.local/share" "$dir/home/.local/state" "$dir/home/.cache" "$dir/runtime"
    chmod 700 "$dir/runtime"
    export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share"
    export XDG_STATE_HOME="$dir/home/.local/state" XDG_CACHE_HOME="$dir/home/.cache" XDG_RUNTIME_DIR="$dir/runtime"
    export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 LANG=C.UTF-8
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
}

# Xvfb on a display of its own (its screen arguments, by default 1024 x 768 at 96 dpi) and openbox on it;
# exports DISPLAY.
desktop_start_x() {
    local screen=("$@")
    [ ${#screen[@]} -eq 0 ] && screen=(-screen 0 1024x768x24 -dpi 96)
    exec 3>"$work/display"
    Xvfb -displayfd 3 "${screen[@]}" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    retry 100 test -s "$work/display" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    desktop_wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
    retry 100 desktop_wm_ready || { echo "FAIL: openbox did not start"; exit 1; }
}
