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
# Retries a command for up to $1 tenths of a second, every tenth: only for what has no event to wait on (see
# await).
retry() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# How long one wait may take, one generous limit for every wait of every script: a machine busy with other runs
# has taken tens of seconds to map a first window. TICKWELL_E2E_WAIT_SECONDS sets another.
await_limit=${TICKWELL_E2E_WAIT_SECONDS:-120}
await_tool="${TICKWELL_BINARY_DIR:-build}/tests/tw_watch"

# await [-t SECONDS] [-x [-w NAME]] [-p PID] [-f PATH]... -- COMMAND [ARG...]
# Waits until COMMAND succeeds, looking again only when one of the named sources reports a change: -x any window
# or window property of $DISPLAY (-w NAME: and map a small window of that name while waiting), -p the end of process PID, -f PATH the files in folder PATH, or beside file
# PATH (which need not exist yet). Gives up after the generous limit (or SECONDS, for a wait that is long by
# design, added to it), saying what it waited for; the caller's check names the event.
await() {
    local limit=$await_limit watch=()
    while [ $# -gt 0 ]; do
        case $1 in
            -t) limit=$((limit + $2)); shift 2 ;;
            -x) watch+=(--x); shift ;;
            -w) watch+=(--probe "$2"); shift 2 ;;
            -p) watch+=(--pid "$2"); shift 2 ;;
            -f) watch+=("$2"); shift 2 ;;
            --) shift; break ;;
            *) echo "await: unknown option $1" >&2; return 2 ;;
        esac
    done
    "$@" && return 0
    [ -x "$await_tool" ] || { echo "   await: $await_tool has not been built"; return 1; }
    local fd watcher line left deadline=$((${EPOCHREALTIME/./} + limit * 1000000)) result=1 why="the limit"
    exec {fd}< <(exec "$await_tool" "${watch[@]}")
    watcher=$!
    if read -r -t "$limit" -u "$fd" line && [ "$line" = ready ]; then
        while :; do
            "$@" && { result=0; break; }
            left=$((deadline - ${EPOCHREALTIME/./}))
            [ "$left" -gt 0 ] || break
            read -r -t "$((left / 1000000)).$(printf '%06d' $((left % 1000000)))" -u "$fd" line
            case $? in
                0) ;;
                1) why="the end of the watcher"; break ;;
                *) break ;;
            esac
            # One look for a whole batch of changes.
            while read -r -t 0 -u "$fd" && read -r -u "$fd" line; do :; done
        done
    else
        why="the watcher to start"
    fi
    kill "$watcher" 2>/dev/null
    exec {fd}<&-
    wait "$watcher" 2>/dev/null
    [ "$result" -eq 0 ] || echo "   gave up at $why ($limit s) waiting for: $*"
    return "$result"
}

# True once process $1 has ended (gone, or a zombie not yet reaped).
process_ended() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "${state:0:1}" = Z ] || [ "${state:0:1}" = X ]
}
# Waits for process $1 to end (through its pidfd), within the limit.
await_exit() {
    await -p "$1" -- process_ended "$1"
}
# True when file $1 holds a line matching the extended pattern $2.
file_has() {
    grep -Eq -- "$2" "$1" 2>/dev/null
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
    # A few seconds to end by themselves (a program asked to end saves its state), then made to: this is the
    # clean-up, after every check.
    for pid in "${pids[@]}"; do
        await_limit=5 await_exit "$pid" >/dev/null || kill -9 "$pid" 2>/dev/null
    done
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
