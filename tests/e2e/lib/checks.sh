# Shared by the end-to-end scripts: counted checks and bounded retries. Sourced, not run.
failures=0
check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}
# Retries a command for up to $1 tenths of a second.
retry() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Fails the script when one of the named built files (paths) is missing.
require_built() {
    local file
    for file in "$@"; do
        [ -x "$file" ] || { echo "FAIL: $file has not been built"; exit 1; }
    done
}

# A fresh work folder in $work, and at exit: every process in $pids ended (asked, then made to), the caller's
# on_exit run if it defines one (for what a test started on its own), and the folder removed (kept, and named,
# when KEEP_WORK is set).
start_work() {
    work=$(mktemp -d)
    pids=()
    trap end_work EXIT
}
end_work() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    [ ${#pids[@]} -gt 0 ] && sleep 0.2
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    if declare -F on_exit >/dev/null; then on_exit; fi
    if [ -n "${KEEP_WORK:-}" ]; then
        echo "work kept in $work"
    else
        rm -rf "$work"
    fi
}

# The schedule table as the program makes it, in a new file $1, followed by the SQL in $2 (optional).
schedule_create() {
    sqlite3 "$1" "CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, StartTime TEXT,
                  RepeatTime TEXT, EndTime TEXT, CycleNo NUMERIC, CyclePeriod TEXT); ${2:-}"
}
