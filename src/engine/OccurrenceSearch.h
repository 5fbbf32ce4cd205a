#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EvaluatedRow.h"
#include "engine/RowDecision.h"
#include "time/DateStamp.h"

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <utility>
#include <vector>

// When does a row fire? The search answers without running a pass per minute: from a row's decoding it lists
// the candidate minutes of a range, a set that holds every minute in which the row can fire (its first and last
// moments, the repeat progression between them, the yearly, monthly and daily occurrence windows with their
// repeat progressions or their one minute), and then asks the one decision (decideRow) about each candidate in
// minute order. So the rules exist once, and the search's firings are those of a minute pass at second 00 of
// every minute of the range, with the clock standing at that moment.
//
// Minutes are numbered as whole minutes since the DateStamp epoch (30 December 1899 00:00) in naive local time:
// every calendar minute once, as a wall clock without summer time shows them.

// 31 December 9999 23:59: the search looks no further, as the calendar's texts end there.
qint64 lastSearchMinute();

// One firing: the pass minute, the row, its IsFinal, and whether it is a reminder entry (MsgFlag true) or a program
// start. The values handed to the action come from OccurrenceSearch::evaluated, so that a long range of firings
// stays small.
// Sixteen bytes, as a range of days over a large table holds millions of them: the row is a 32-bit index (a
// snapshot of two thousand million rows would not fit in memory anyway).
struct Firing
{
    qint64 minute = 0;
    qint32 row = 0;
    bool IsFinal = false;
    bool message = false;
};
static_assert(sizeof(Firing) == 16);

// The candidate minutes of `row` in [first, last], ascending and each once. Empty for an unreadable row.
void candidateMinutes(const DecodedRow& row, qint64 first, qint64 last, std::vector<qint64>& out);

// The first minute at or after `from` (and not after lastSearchMinute) in which `row` fires, or nothing when it
// cannot fire again. A row past its last moment, one whose cycle can meet no minute, or an unreadable one is
// decided from its decoding, without searching the years ahead.
std::optional<qint64> nextFiring(const DecodedRow& row, qint64 from);

// Why a row can never fire at or after `from`, with the column the reason points at; nothing when it can still
// fire, and nothing for a paused row, which is silent by the user's choice rather than a fault. Reads the grid's
// cells for what a decoding does not keep (which cell is unreadable, an absent cell).
enum class SilentReason : std::uint8_t
{
    NoStartTime,             // StartTime is absent
    UnreadableCell,          // the column's cell cannot be read as a date or a time
    NoCycleAndPassed,        // no CycleNo and no CyclePeriod, and the last moment has passed
    CycleMeetsNoMinuteAhead, // the cycle can fire, but at no minute before the end of the calendar
    CycleNoEmpty,            // a CyclePeriod without a CycleNo, and the last moment has passed
    CycleNoNoNumber,         // CycleNo reads as no number above 0, and the last moment has passed
    CycleNoBelowZero,        // CycleNo below 0, and the last moment has passed
    UnknownPeriod,           // CyclePeriod is not years, months or days, and the last moment has passed
    DailyEndBeforeStart,     // a daily cycle whose EndTime lies on a day before StartTime
    DailyNoMinute,           // a daily cycle whose RepeatTime leads to no minute up to EndTime's time of day
    RepeatUnderAMinute,      // a yearly or monthly cycle with a RepeatTime under a minute
    SecondsWithoutEnd,       // a yearly or monthly cycle at a second that is no second 00, without EndTime
    EndDaysBeforeStart,      // a yearly or monthly cycle whose EndTime lies days before StartTime
    RuleGivesNoDay,          // the Rule gives no day on or after StartTime's day
    RuleGivesNoDayAhead,     // the Rule gives no day at or after the moment asked about
    RuleEndBeforeStart,      // a Rule row whose EndTime lies on a day before StartTime
    RuleNoMinute,            // a Rule row whose RepeatTime leads to no minute up to EndTime's time of day
    RuleUnreadable           // the Rule cannot be read: the row falls back to CycleNo and CyclePeriod
};
struct SilentRow
{
    int column = Col::StartTime;
    SilentReason reason = SilentReason::NoStartTime;
};
std::optional<SilentRow> silentRow(const ScheduleGrid& grid, qsizetype row, const DecodedRow& decoded, qint64 from);
// A Rule that cannot be read (RuleUnreadable): the row then repeats by its CycleNo and CyclePeriod, which may well
// fire, so this is asked apart from silentRow.
std::optional<SilentRow> unreadableRule(const ScheduleGrid& grid, qsizetype row);
// A Rule that cannot be read, with the reason: the row then falls back to its CycleNo and CyclePeriod.
std::optional<SilentRow> unreadableRule(const ScheduleGrid& grid, qsizetype row);

// Work over the rows of a large table shared out among the threads of Qt's global pool, which stay alive (so that
// per-thread tables, such as the date parser's names and the local zone's, are built once per thread), in runs of
// consecutive rows; below some thousands of rows a task costs more than it saves. runsOver says how many runs
// `rows` rows make (1: the calling thread does them all); inRuns calls work(run, from, to) for each run, the
// calling thread taking run 0, and returns when all are done, throwing the first run's exception, if any, then.
qsizetype runsOver(qsizetype rows);
void inRuns(qsizetype rows, qsizetype runs,
            const std::function<void(qsizetype run, qsizetype from, qsizetype to)>& work);

// The decoded rows of a search, each made in place by the thread that decodes it: a vector would first fill every
// row with its defaults on one thread, touching all the memory of a large table once more before the threads
// begin.
class DecodedRows
{
public:
    DecodedRows() = default;
    ~DecodedRows();
    DecodedRows(const DecodedRows&) = delete;
    DecodedRows& operator=(const DecodedRows&) = delete;

    // Room for `count` rows, none of them made yet; make() then makes each row once, from any thread. Where a
    // decoding fails (an exception), every row must still be made (as a default row) before this goes.
    void allocate(size_t count);
    void make(size_t at, DecodedRow&& row) { ::new (static_cast<void*>(m_rows + at)) DecodedRow(std::move(row)); }
    size_t size() const { return m_count; }
    const DecodedRow& operator[](size_t at) const { return m_rows[at]; }

private:
    DecodedRow* m_rows = nullptr;
    size_t m_count = 0;
};

// The search over the rows of one snapshot, each decoded once.
class OccurrenceSearch
{
public:
    // Decodes every row of the snapshot (ScheduleRowCount rows, as far as the grid holds them) without changing it.
    explicit OccurrenceSearch(ScheduleSnapshot& snapshot);

    qsizetype rowCount() const { return static_cast<qsizetype>(m_rows.size()); }
    const DecodedRow& decoded(qsizetype row) const { return m_rows[static_cast<size_t>(row)]; }

    // Every firing of the minutes first to last, in minute order and within a minute in row order: the firings of
    // one minute pass at second 00 of each of those minutes. Like those passes, a non-empty range puts the
    // StartTime cell of every row without EndTime into its EndTime cell of the snapshot.
    std::vector<Firing> firingsBetween(qint64 first, qint64 last);

    std::optional<qint64> nextFiring(qsizetype row, qint64 from) const;

    // The EvaluatedRow that the pass of the firing's minute hands to ShowReminder or LaunchProgram.
    EvaluatedRow evaluated(const Firing& firing) const;

    // The rows of a snapshot that a search looks at: ScheduleRowCount, as far as the grid holds them.
    static qsizetype rowsOf(const ScheduleSnapshot& snapshot);

private:
    friend std::vector<Firing> firingsBetween(ScheduleSnapshot& snapshot, qint64 firstMinute, qint64 lastMinute);
    ScheduleSnapshot& m_snapshot;
    DecodedRows m_rows;
    // Working space of firingsBetween, kept from one range to the next.
    struct Found
    {
        quint32 offset;      // the minute's offset in the range
        quint32 rowAndFlags; // the row, IsFinal in bit 30, message in bit 31
    };
    std::vector<Found> m_found;
    std::vector<quint32> m_minuteStarts;
    std::vector<qint64> m_candidates;

    // The firings of first..last over `rowCount` rows, each row's decoding given by rowOf (which may decode it into
    // the scratch row it is given), with the working space given.
    using RowSource = std::function<const DecodedRow&(qsizetype row, DecodedRow& scratch)>;
    static std::vector<Firing> collect(ScheduleGrid& grid, qsizetype rowCount, qint64 first, qint64 last,
                                       const RowSource& rowOf, std::vector<Found>& compactKept,
                                       std::vector<quint32>& startKept, std::vector<qint64>& candidatesKept);
};

// One search over the snapshot as it stands: the firings of OccurrenceSearch(snapshot).firingsBetween(first, last),
// without keeping the decoding of every row. A caller that carries the firings out keeps the OccurrenceSearch
// instead, for their EvaluatedRow.
std::vector<Firing> firingsBetween(ScheduleSnapshot& snapshot, qint64 firstMinute, qint64 lastMinute);
