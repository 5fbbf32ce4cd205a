#!/usr/bin/env bash
# A new user's first session with the real program on a real X server (Xvfb) under openbox: the first start
# makes the schedule file, the editor (driven with the mouse and the keyboard) stores a reminder and a program
# start for the next minute, the saves reach the engine without a click on the clock, and when that minute
# comes the reminder window shows its entry above all windows and the program runs. The program runs on a clock
# of its own (libfaketime), moved on to just before that minute once the set-up is done.
set -u

# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
# shellcheck source=lib/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/desktop.sh"
desktop_require openbox xdotool xprop xwininfo sqlite3

build="${TICKWELL_BINARY_DIR:-build}"
binary="$build/src/tickwell"
agenda="$build/src/tickwell-agenda"
require_built "$binary"
start_work
# The started program runs on its own; it is ours to end too.
on_exit() { [ -f "$work/program/my tools/pid" ] && kill "$(cat "$work/program/my tools/pid")" 2>/dev/null; }

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "--- program output"
        cat "$work/clock.log" 2>/dev/null
        echo "--- schedule file"
        sqlite3 -header "$db" 'SELECT * FROM Schedules' 2>&1
        exit 1
    fi
    echo "all new-user checks passed"
    exit 0
}

# Everything the program reads or writes lives in the work folder.
mkdir -p "$work/program/my tools"
cp "$binary" "$work/program/tickwell"
desktop_home "$work"

# The scheduled program: it notes its arguments and its working folder, then stays up like a real one.
cat >"$work/program/my tools/note" <<'EOF'
#!/bin/sh
here=$(dirname "$0")
echo $$ > "$here/pid"
date +%s > "$here/started"
pwd > "$here/folder"
printf '%s|' "$@" > "$here/args"
exec sleep 120
EOF
chmod +x "$work/program/my tools/note"

desktop_start_x

# The program's clock starts at today's noon; the rows are typed in for two minutes later. Noon keeps that minute
# on the same day, so a time typed alone means it. Once the set-up is done the clock moves on to three seconds
# before that minute, so that the due minute comes seconds later.
desktop_fake_clock
start=$(date -d 12:00 +%s)
due=$((start + 120))
fake_clock_set "$start"
due_typed=$(date -d "@$due" +%H:%M)
due_stored=$(LC_ALL=C date -d "@$due" '+%d-%b-%Y %I:%M %p')
due_agenda=$(date -d "@$due" +%Y-%m-%dT%H:%M)

# A new user has no schedule file; the program's folder is no place for one (it may be a build tree).
db="$XDG_DATA_HOME/tickwell/TWell.mdb"
check "no schedule file before the first start" test ! -e "$db"
desktop_start_clock "${fake_clock[@]}" "$work/program/tickwell"
table_is_empty() { sqlite3 "$db" 'SELECT count(*) FROM Schedules' 2>/dev/null | grep -qx 0; }
check "the first start made the per-user schedule file with its table" await -f "$db" -- table_is_empty
check "and none beside the program" test ! -e "$work/program/TWell.mdb"
check "the clock's caption counts no rows" desktop_await_caption "$clock" "Schedules: 0"

# Positions inside the editor's client area, from its layout in twips (15 twips a pixel at 96 DPI). The
# program takes the clicks and keys in the order they are sent, and each does its work (a field checked, the
# controls of a program row shown) before the next is taken, so none waits for the one before.
editor=""
in_editor() { # left, top (twips, inside the window), then clicks
    local x=$(($1 / 15)) y=$(($2 / 15))
    shift 2
    xdotool mousemove --window "$editor" "$x" "$y" click 1
}
frame1() { in_editor $((315 + $1)) $((1470 + $2)); } # a control inside Frame1
add_or_save() { frame1 $((420 + 486)) $((1365 + 198)); }
message_box() { in_editor $((315 + 300)) $((1050 + 142)); }
date_1st() { frame1 $((1248 + 900)) $((384 + 150)); }
type_text() { xdotool type --delay 15 "$1"; }

open_editor() { desktop_menu "$clock_pid" "$clock" s && desktop_await_window "$clock_pid" '^Schedule Item$' && editor=$window; }
check "Schedules opens the editor" open_editor
[ -n "$editor" ] || finish
check "the editor has the focus" desktop_await_active "$editor"
# Its designed size, 6390 x 5295 twips (426 x 353 pixels, with the band of the repeat's own controls), is the
# outer size, title bar included, centred.
outer_of() { # window: left top width height of the frame
    local extents x y w h
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r fl fr ft fb <<<"$extents"
    x=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
    y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
    w=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p')
    h=$(xwininfo -id "$1" | sed -n 's/.*Height: *//p')
    echo "$((x - fl)) $((y - ft)) $((w + fl + fr)) $((h + ft + fb))"
}
editor_outer_is_designed() {
    read -r ox oy ow oh <<<"$(outer_of "$editor")"
    [ "$ow" -eq 426 ] && [ "$oh" -eq 353 ] && [ $((ox - (1024 - 426) / 2)) -le 1 ] && [ $((ox - (1024 - 426) / 2)) -ge -1 ] &&
        [ $((oy - (768 - 353) / 2)) -le 1 ] && [ $((oy - (768 - 353) / 2)) -ge -1 ]
}
check "the editor's outer size is 426 x 353 pixels, centred (left top width height: $(outer_of "$editor"))" \
    await -x -- editor_outer_is_designed

# A reminder. On an empty table the editor opens ready for the first item, the focus in its text: the text is
# typed at once, then the start time alone, then Save.
type_text "Call the dentist"
date_1st
type_text "$due_typed"
xdotool key Tab
add_or_save
# A program start, minimized, whose path holds a blank.
add_or_save
in_editor $((2625 + 100)) $((420 + 150))         # Run Program
in_editor $((2625 + 900)) 150                    # the window state's text
xdotool key ctrl+a
type_text "Minimized"
message_box
type_text "\"$work/program/my tools/note\" hello world"
date_1st
type_text "$due_typed"
xdotool key Tab
add_or_save

rows() { sqlite3 -separator '|' "$db" \
    'SELECT MsgFlag, RunWindow, MessageTxt, StartTime FROM Schedules ORDER BY rowid' 2>&1; }
expected_rows=$(printf '%s\n' "1||Call the dentist|$due_stored" \
    "0|Minimized|\"$work/program/my tools/note\" hello world|$due_stored")
rows_are_expected() { [ "$(rows)" = "$expected_rows" ]; }
check "the editor stored both rows, the time in its four-digit normal form ($due_stored)" \
    await -f "$db" -- rows_are_expected

# The saves reach the engine by themselves: the clock is not clicked, and the editor keeps the focus.
check "the saves reach the engine without a click on the clock: its caption counts two rows" \
    desktop_await_caption "$clock" "Schedules: 2"
check "the editor still has the focus" desktop_is_active "$editor"
in_editor $((5145 + 486)) $((105 + 198))         # Close
check "the set-up ended before the due minute" test "$(fake_clock_now)" -lt $((due - 5))
[ "$failures" -eq 0 ] || finish
fake_clock_set $((due - 3))
due_real=$((due - fake_clock_offset))

reminder=""
reminder_shown() { desktop_window_shown "$clock_pid" '^Current Reminders:  1$' && reminder=$window; }
check "the reminder window comes up" await -x -t 3 -- reminder_shown
fired_at=$(date +%s)
echo "   seen $((fired_at - due_real)) s into the due minute"
check "in the due minute, not before" test $((fired_at - due_real)) -ge 0 -a $((fired_at - due_real)) -lt 60
if [ -n "$reminder" ]; then
    check "the reminder window stays above other windows" \
        bash -c "xprop -id $reminder _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"
    not_active() { ! desktop_is_active "$1"; }
    check "it does not take the keyboard focus" not_active "$reminder"
fi
tools="$work/program/my tools"
args_are() { [ "$(cat "$tools/args" 2>/dev/null)" = "$1" ]; }
check "the program started, with its arguments" await -f "$tools/args" -- args_are 'hello|world|'
started=$(cat "$tools/started" 2>/dev/null || echo 0)
check "in the due minute by the program's clock ($((started - due)) s into it)" \
    test $((started - due)) -ge 0 -a $((started - due)) -lt 60
check "in its own folder" bash -c "[ \"\$(cat '$tools/folder' 2>/dev/null)\" = '$tools' ]"
if [ -x "$agenda" ]; then
    check "tickwell-agenda lists the same two firings" bash -c "[ \"\$('$agenda' --db '$db' \
        '$due_agenda' '$due_agenda' | cut -f2,3)\" = \"\$(printf '0\tmessage\n1\tprogram')\" ]"
fi
check "firing changed nothing in the schedule file" test "$(rows)" = "$expected_rows"
if [ -n "$reminder" ]; then
    # An Enter typed while another window has the keyboard stays there: a check that something does not happen,
    # so it gives the program half a second to do it wrongly.
    xdotool key Return
    sleep 0.5
    check "Enter typed elsewhere does not press its OK" reminder_shown
    # Read, the reminder is dismissed from the keyboard: the window manager makes it the active window (as Alt+Tab
    # does), then Enter, with no click into it.
    xdotool windowactivate "$reminder"
    check "the window manager makes it the active window" desktop_await_active "$reminder"
    xdotool key Return
    check "once it is active, Enter presses OK of the reminder window" \
        desktop_await_window_gone "$clock_pid" '^Current Reminders:'
fi
finish
