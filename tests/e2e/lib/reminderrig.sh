# Shared by the beep and snooze scripts: the real program on Xvfb under openbox with a schedule file of one
# reminder, on a clock of its own (libfaketime) that is moved on to just before the reminder's minute once the
# program is up, so that the minute comes seconds later however long the start took. Sourced, not run;
# desktop.sh and checks.sh first. Needs $work (an empty folder) and $build; adds every process it starts to $pids.

# A fresh program folder and home for one run named $1, with TWell.mdb beside the program holding one reminder
# due two minutes after today's noon by the program's clock, which starts at noon. Sets rig_dir and rig_due
# (seconds since 1970 of the due minute, by the program's clock).
rig_prepare() {
    local name=$1
    rig_dir="$work/$name"
    mkdir -p "$rig_dir/program"
    cp "$build/src/tickwell" "$rig_dir/program/tickwell"
    desktop_home "$rig_dir"

    desktop_fake_clock
    rig_start=$(date -d 12:00 +%s)
    rig_due=$((rig_start + 120))
    fake_clock_set "$rig_start"
    local stored
    stored=$(LC_ALL=C date -d "@$rig_due" '+%d-%b-%Y %I:%M %p')
    schedule_create "$rig_dir/program/TWell.mdb" \
        "INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) VALUES (1, 'Stand-up meeting', '$stored');"
}

# Starts the program of the prepared run, waits for its clock window and for the clock to have read the file,
# then moves its clock on to three seconds before the due minute; sets rig_pid and rig_due_real (the due
# minute's start in real seconds since 1970).
rig_start_program() {
    "${fake_clock[@]}" "$rig_dir/program/tickwell" >"$rig_dir/clock.log" 2>&1 &
    rig_pid=$!
    pids+=($rig_pid)
    desktop_wait_clock "$rig_pid" "$rig_dir/clock.log"
    desktop_await_caption "$clock" "Schedules: 1" ||
        { echo "FAIL: the clock's caption did not count the one row"; cat "$rig_dir/clock.log"; exit 1; }
    fake_clock_set $((rig_due - 3))
    rig_due_real=$((rig_due - fake_clock_offset))
}

# Waits for the reminder window of the prepared run; sets rig_shown_ms (milliseconds since 1970 of the X event
# that showed it). True when it came in the due minute: not before it and before the next.
rig_wait_for_reminder() {
    desktop_await_window "$rig_pid" '^Current Reminders:  1$' || return 1
    rig_shown_ms=$((${EPOCHREALTIME/./} / 1000))
    echo "   the reminder window was seen $((rig_shown_ms - rig_due_real * 1000)) ms into the due minute"
    [ "$rig_shown_ms" -ge $((rig_due_real * 1000)) ] && [ "$rig_shown_ms" -lt $(((rig_due_real + 60) * 1000)) ]
}

# Ends the program of the prepared run.
rig_stop_program() {
    kill "$rig_pid" 2>/dev/null
    await_exit "$rig_pid" || echo "   the program did not end when told"
    wait "$rig_pid" 2>/dev/null
}
