#include "engine/OccurrenceSearch.h"

#include "engine/PassTable.h"
#include "time/CivilCalendar.h"
#include "time/DateParser.h"

#include <QThreadPool>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <latch>
#include <limits>
#include <memory>

namespace {

using CivilCalendar::ceilDiv;
using CivilCalendar::floorDiv;
using CivilCalendar::floorMod;

constexpr int LastMinuteOfDay = static_cast<int>(MinutesPerDay) - 1;

// A cycle count, clamped so that a far range or a tiny CycleNo cannot overflow the loop counters.
qint64 clampedFloor(double x)
{
    if (!(x > -4.0e15))
        return static_cast<qint64>(-4.0e15);
    if (!(x < 4.0e15))
        return static_cast<qint64>(4.0e15);
    return static_cast<qint64>(std::floor(x));
}

// The minutes of the day in which a rule's minute test can hold: at most two runs of a progression.
struct MinuteSet
{
    struct Run
    {
        int first = 0;
        int last = 0;
        int step = 1;
    };
    Run runs[3];
    int count = 0;

    // The n in [lo, hi] with n - base a multiple of step.
    void add(int lo, int hi, int base, int step)
    {
        lo = std::max(lo, 0);
        hi = std::min(hi, LastMinuteOfDay);
        if (lo > hi || step <= 0)
            return;
        const int first = lo + static_cast<int>(floorMod(base - lo, step));
        if (first > hi)
            return;
        runs[count++] = Run{first, hi, step};
    }
    void addMinute(int minute) { add(minute, minute, minute, static_cast<int>(MinutesPerDay)); }
    bool empty() const { return count == 0; }
};

// Minute test of the yearly and monthly rules: the start minute with no repeat, or the repeat progression.
MinuteSet occurrenceMinutes(const DecodedRow& row)
{
    MinuteSet set;
    if (row.repeatZero)
        set.addMinute(row.startMinute);
    if (row.repeatMinutes != 0)
        set.add(0, LastMinuteOfDay, row.startMinute, row.repeatMinutes);
    return set;
}

// Minutes of the daily rule inside a day window: the start minute without a repeat; with one, the progression
// from the start to the end minute, where a window over midnight counts the minutes up to the end minute on
// from 1440.
MinuteSet dailyMinutes(const DecodedRow& row)
{
    MinuteSet set;
    const int start = row.startMinute;
    const int end = row.endMinute;
    const int step = row.repeatMinutes;
    if (step == 0) {
        set.addMinute(start);
    } else if (row.dailyWrap) {
        set.add(0, end, start - static_cast<int>(MinutesPerDay), step);
        set.add(std::max(start, end + 1), LastMinuteOfDay, start, step);
    } else {
        set.add(start, end, start, step);
    }
    return set;
}

struct Interval
{
    qint64 first;
    qint64 last;
};

// Collects windows of minutes (their starts ascending), clipped to the range and joined where they meet.
class Windows
{
public:
    // The list is working space of the thread, kept from row to row: one search asks for windows of every row.
    Windows(qint64 first, qint64 last) : m_first(first), m_last(last), m_list(scratch()) { m_list.clear(); }
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    void add(qint64 first, qint64 last)
    {
        first = std::max(first, m_first);
        last = std::min(last, m_last);
        if (first > last)
            return;
        if (!m_list.empty() && first <= m_list.back().last + 1) {
            m_list.back().last = std::max(m_list.back().last, last);
            return;
        }
        m_list.push_back({first, last});
    }
    // A window between two stamps' seconds: the minutes whose second 00 lies inside.
    void addSeconds(qint64 firstSecond, qint64 lastSecond) { add(ceilDiv(firstSecond, 60), floorDiv(lastSecond, 60)); }

    const std::vector<Interval>& list() const { return m_list; }

private:
    static std::vector<Interval>& scratch()
    {
        thread_local std::vector<Interval> list;
        return list;
    }

    qint64 m_first;
    qint64 m_last;
    std::vector<Interval>& m_list;
};

void addMinutes(const MinuteSet& set, const std::vector<Interval>& windows, std::vector<qint64>& out)
{
    for (const Interval& w : windows) {
        for (qint64 day = floorDiv(w.first, MinutesPerDay), lastDay = floorDiv(w.last, MinutesPerDay); day <= lastDay;
             ++day) {
            const qint64 base = day * MinutesPerDay;
            const qint64 lo = std::max<qint64>(0, w.first - base);
            const qint64 hi = std::min<qint64>(LastMinuteOfDay, w.last - base);
            for (int r = 0; r < set.count; ++r) {
                const MinuteSet::Run& run = set.runs[r];
                qint64 n = run.first;
                if (n < lo)
                    n += ceilDiv(lo - n, run.step) * run.step;
                const qint64 end = std::min<qint64>(run.last, hi);
                for (; n <= end; n += run.step)
                    out.push_back(base + n);
            }
        }
    }
}

// The cycle offsets a rule can compute for pass moments whose cycle count lies in [kFirst, kLast]: CycleNo * k,
// as the rule multiplies. Below one unit, only whole offsets name an occurrence, and there are fewer of them than
// counts: those are listed instead (a superset, each confirmed by the decision later).
template <typename Visit> void forEachOffset(double cycleNo, qint64 kFirst, qint64 kLast, Visit visit)
{
    kFirst = std::max<qint64>(kFirst, 0);
    if (kFirst > kLast)
        return;
    if (cycleNo >= 1.0) {
        for (qint64 k = kFirst; k <= kLast; ++k)
            visit(cycleNo * static_cast<double>(k));
        return;
    }
    const qint64 first = clampedFloor(cycleNo * static_cast<double>(kFirst));
    const qint64 last = clampedFloor(cycleNo * static_cast<double>(kLast)) + 1;
    for (qint64 y = first; y <= last; ++y)
        visit(static_cast<double>(y));
}

// The year and the month index of a minute; most rows of a search ask about the same two minutes.
struct MinuteCalendar
{
    int year = 0;
    int monthIndex = 0;
};

MinuteCalendar calendarOf(qint64 minute)
{
    // The rows of a search ask about the same few minutes (the ends of the range, or of the spans of a search
    // for the next firing): a small table of the minutes asked lately, by the minute's low bits.
    struct Entry
    {
        qint64 minute = std::numeric_limits<qint64>::min();
        MinuteCalendar calendar;
    };
    constexpr size_t Entries = 16;
    thread_local std::array<Entry, Entries> entries;
    Entry& e = entries[static_cast<size_t>(static_cast<quint64>(minute ^ (minute >> 11)) % Entries)];
    if (e.minute == minute)
        return e.calendar;
    const DateStamp moment = minuteStamp(minute);
    e.minute = minute;
    e.calendar.year = YearOf(moment);
    e.calendar.monthIndex = e.calendar.year * 12 + MonthOf(moment);
    return e.calendar;
}

} // namespace

qint64 lastSearchMinute()
{
    static const qint64 last = minuteNumber(MakeDate(9999, 12, 31)) + MinutesPerDay - 1;
    return last;
}

namespace {

// The candidates of each rule, for a readable row and a range that starts no earlier than the row's start date.

// Moment rule: the first and the last moment, where they stand at a second 00.
void momentCandidates(const DecodedRow& row, qint64 first, qint64 last, std::vector<qint64>& out)
{
    for (const qint64 seconds : {row.startSeconds, row.endSeconds}) {
        if (floorMod(seconds, 60) == 0) {
            const qint64 minute = seconds / 60;
            if (minute >= first && minute <= last)
                out.push_back(minute);
        }
    }
}

// Repeat-window rule: the progression between the first and the last moment.
void repeatWindowCandidates(const DecodedRow& row, qint64 first, qint64 last, std::vector<qint64>& out)
{
    Windows windows(first, last);
    windows.addSeconds(row.startSeconds, row.endSeconds);
    MinuteSet set;
    set.add(0, LastMinuteOfDay, row.startMinute, row.repeatMinutes);
    addMinutes(set, windows.list(), out);
}

// Yearly rule: the occurrence windows of the cycle counts the range's passes can compute.
void yearlyCandidates(const DecodedRow& row, qint64 first, qint64 last, std::vector<qint64>& out)
{
    const MinuteSet set = occurrenceMinutes(row);
    if (set.empty())
        return;
    const double cycleNo = row.CycleNo;
    // The year positions of the range's passes lie within a year of their years, so their differences from the
    // start's position bound the cycle counts.
    // (The quotient the rule floors lies strictly between these two, and division rounds monotonically.)
    const qint64 kFirst = clampedFloor((calendarOf(first).year - row.startYear - 1) / cycleNo);
    const qint64 kLast = clampedFloor((calendarOf(last).year + 1 - row.startYear) / cycleNo);
    Windows windows(first, last);
    forEachOffset(cycleNo, kFirst, kLast, [&](double offset) {
        int startYear = 0;
        int endYear = 0;
        if (!RowDecisionDetail::wholeArgument(row.startYear + offset, startYear) ||
            !RowDecisionDetail::wholeArgument(row.endYear + offset, endYear))
            return;
        windows.addSeconds(stampSeconds(MakeDate(startYear, row.startMonth, row.startDay) + row.startTimeOfDay),
                           stampSeconds(MakeDate(endYear, row.endMonth, row.endDay) + row.endTimeOfDay));
    });
    addMinutes(set, windows.list(), out);
}

// Monthly rule: the occurrence windows of the cycle counts of the range, and each one a month back that the
// month-end adjustment makes of it.
void monthlyCandidates(const DecodedRow& row, qint64 first, qint64 last, std::vector<qint64>& out)
{
    const MinuteSet set = occurrenceMinutes(row);
    if (set.empty())
        return;
    const double cycleNo = row.CycleNo;
    // Month indexes are whole numbers: the counts of the range's passes are exactly these and those between.
    const qint64 kFirst = clampedFloor((calendarOf(first).monthIndex - row.startMonthIndex) / cycleNo);
    const qint64 kLast = clampedFloor((calendarOf(last).monthIndex - row.startMonthIndex) / cycleNo);
    Windows windows(first, last);
    const auto addOccurrence = [&](double offset) {
        int startMonth = 0;
        int endMonth = 0;
        if (!RowDecisionDetail::wholeArgument(row.startMonth + offset, startMonth) ||
            !RowDecisionDetail::wholeArgument(row.endMonth + offset, endMonth))
            return;
        windows.addSeconds(stampSeconds(MakeDate(row.startYear, startMonth, row.startDay) + row.startTimeOfDay),
                           stampSeconds(MakeDate(row.endYear, endMonth, row.endDay) + row.endTimeOfDay));
    };
    forEachOffset(cycleNo, kFirst, kLast, [&](double offset) {
        addOccurrence(offset - 1);
        addOccurrence(offset);
    });
    addMinutes(set, windows.list(), out);
}

// Daily rule: the rule's minutes on the days of the day windows.
void dailyCandidates(const DecodedRow& row, qint64 first, qint64 last, std::vector<qint64>& out)
{
    const MinuteSet set = dailyMinutes(row);
    if (set.empty() || row.endDate < row.startDate)
        return;
    const double cycleNo = row.CycleNo;
    Windows windows(first, last);
    if (cycleNo < 1.0) {
        windows.add(first, last);
    } else {
        const qint64 startDay = minuteNumber(row.startDate) / MinutesPerDay;
        const qint64 firstDay = floorDiv(first, MinutesPerDay);
        const qint64 lastDay = floorDiv(last, MinutesPerDay);
        const qint64 kFirst = clampedFloor(static_cast<double>(firstDay - startDay) / cycleNo);
        const qint64 kLast = clampedFloor(static_cast<double>(lastDay - startDay) / cycleNo);
        forEachOffset(cycleNo, kFirst, kLast, [&](double offset) {
            // The days whose midnight lies inside the day window, as the rule compares them.
            const qint64 fromDay = ceilDiv(stampSeconds(row.startDate + offset), SecondsPerDay);
            const qint64 toDay = floorDiv(stampSeconds(row.endDate + offset), SecondsPerDay);
            if (fromDay <= toDay)
                windows.add(fromDay * MinutesPerDay, toDay * MinutesPerDay + MinutesPerDay - 1);
        });
    }
    addMinutes(set, windows.list(), out);
}

// Rule: the days the rule gives, each with a day window of ruleSpan days more, and the daily rule's minutes in them.
void ruleCandidates(const DecodedRow& row, qint64 first, qint64 last, std::vector<qint64>& out)
{
    const MinuteSet set = dailyMinutes(row);
    if (set.empty() || row.ruleSpan < 0 || !row.ruleGivesDay)
        return;
    Windows windows(first, last);
    const qint64 firstDay = floorDiv(first, MinutesPerDay);
    const qint64 lastDay = floorDiv(last, MinutesPerDay);
    const Recurrence::Rule& rule = *row.rule;
    for (std::optional<std::int64_t> day = Recurrence::nextOnOrAfter(
             rule, row.ruleAnchor, std::max<std::int64_t>(row.ruleFirstDay, firstDay - row.ruleSpan));
         day && *day <= lastDay; day = Recurrence::nextOnOrAfter(rule, row.ruleAnchor, *day + 1))
        windows.add(*day * MinutesPerDay, (*day + row.ruleSpan) * MinutesPerDay + MinutesPerDay - 1);
    addMinutes(set, windows.list(), out);
}

} // namespace

void candidateMinutes(const DecodedRow& row, qint64 first, qint64 last, std::vector<qint64>& out)
{
    out.clear();
    if (!row.readable)
        return;
    // No rule is tried on a day before the start date.
    first = std::max(first, minuteNumber(row.startDate));
    if (first > last)
        return;

    // With a rule, the first and last moments count only where the rule gives the first day, and the cycle is
    // not used.
    if (!row.rule || row.ruleGivesStart)
        momentCandidates(row, first, last, out);
    if (row.rule)
        ruleCandidates(row, first, last, out);
    else if (row.CycleNo == 0 && row.repeatMinutes > 0)
        repeatWindowCandidates(row, first, last, out);
    else if (row.CycleNo > 0 && row.unit == CycleUnit::Years)
        yearlyCandidates(row, first, last, out);
    else if (row.CycleNo > 0 && row.unit == CycleUnit::Months)
        monthlyCandidates(row, first, last, out);
    else if (row.CycleNo > 0 && row.unit == CycleUnit::Days)
        dailyCandidates(row, first, last, out);

    if (!std::is_sorted(out.begin(), out.end()))
        std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

namespace {

// Whether a row's cyclic rule can meet any minute at all; a row for which it cannot fires only through the moment
// and repeat-window rules, inside its first and last moments.
bool cycleCanFire(const DecodedRow& row)
{
    if (row.rule)
        return row.ruleGivesDay && row.ruleSpan >= 0 && !dailyMinutes(row).empty();
    if (!(row.CycleNo > 0))
        return false;
    switch (row.unit) {
    case CycleUnit::Years:
    case CycleUnit::Months: {
        if (occurrenceMinutes(row).empty())
            return false;
        // A window of one second (no EndTime) that is no second 00 holds no pass moment.
        if (row.endSeconds == row.startSeconds && row.repeatZero && floorMod(row.startSeconds, 60) != 0)
            return false;
        // Shifted by whole years or months, a window keeps its length within a few days (month lengths and
        // 29 February); one that ends days before it starts stays empty.
        return row.endSeconds - row.startSeconds > -4 * SecondsPerDay;
    }
    case CycleUnit::Days:
        return !dailyMinutes(row).empty() && row.endDate >= row.startDate;
    case CycleUnit::None:
        return false;
    }
    return false;
}

// The last minute in which the row can fire, or nothing when its cycle leaves that open.
std::optional<qint64> lastPossibleMinute(const DecodedRow& row)
{
    if (row.rule) {
        // A rule that gives no day fires in no minute at all; one with UNTIL up to the window of its last day.
        if (!cycleCanFire(row))
            return minuteNumber(row.startDate) - 1;
        if (!row.rule->until)
            return std::nullopt;
        const std::optional<std::int64_t> lastDay =
            Recurrence::latestOnOrBefore(*row.rule, row.ruleAnchor, *row.rule->until);
        if (!lastDay)
            return minuteNumber(row.startDate) - 1;
        return std::max<qint64>((*lastDay + row.ruleSpan + 1) * MinutesPerDay - 1,
                                floorDiv(std::max(row.startSeconds, row.endSeconds), 60));
    }
    if (cycleCanFire(row))
        return std::nullopt;
    return floorDiv(std::max(row.startSeconds, row.endSeconds), 60);
}

} // namespace

namespace {

std::optional<qint64> searchNext(const DecodedRow& row, qint64 from, std::vector<qint64>& candidates,
                                 PassTable& passes);

} // namespace

std::optional<qint64> nextFiring(const DecodedRow& row, qint64 from)
{
    std::vector<qint64> candidates;
    PassTable passes;
    return searchNext(row, from, candidates, passes);
}

namespace {

std::optional<qint64> searchNext(const DecodedRow& row, qint64 from, std::vector<qint64>& candidates, PassTable& passes)
{
    if (!row.readable)
        return std::nullopt;
    qint64 limit = lastSearchMinute();
    if (const std::optional<qint64> last = lastPossibleMinute(row))
        limit = std::min(limit, *last);
    // Nothing fires before the start date: begin there.
    from = std::max(from, minuteNumber(row.startDate));
    // A rule row fires first in the window of the first day the rule gives whose window reaches `from`: begin
    // there rather than look through the days between.
    if (row.rule && row.ruleGivesDay && row.ruleSpan >= 0) {
        const qint64 fromDay = floorDiv(from, MinutesPerDay);
        const std::optional<std::int64_t> day = Recurrence::nextOnOrAfter(
            *row.rule, row.ruleAnchor, std::max<std::int64_t>(row.ruleFirstDay, fromDay - row.ruleSpan));
        if (!day)
            return std::nullopt;
        from = std::max(from, *day * MinutesPerDay);
    }
    // Growing spans: a row that fires soon costs one short search, one that fires in years a few long ones.
    qint64 span = MinutesPerDay;
    for (qint64 first = from; first <= limit;) {
        const qint64 last = std::min(limit, first + span - 1);
        candidateMinutes(row, first, last, candidates);
        for (const qint64 minute : candidates) {
            if (decideRow(row, passes.at(minute)).fires)
                return minute;
        }
        if (last >= limit)
            break;
        first = last + 1;
        span *= 8;
    }
    return std::nullopt;
}

} // namespace

DecodedRows::~DecodedRows()
{
    for (size_t i = 0; i < m_count; ++i)
        m_rows[i].~DecodedRow();
    std::allocator<DecodedRow>().deallocate(m_rows, m_count);
}

void DecodedRows::allocate(size_t count)
{
    m_rows = count > 0 ? std::allocator<DecodedRow>().allocate(count) : nullptr;
    m_count = count;
}

qsizetype runsOver(qsizetype rows)
{
    constexpr qsizetype RowsPerTask = 8192;
    const qsizetype tasks =
        std::min<qsizetype>(std::max(1, QThreadPool::globalInstance()->maxThreadCount()), rows / RowsPerTask);
    return tasks <= 1 ? 1 : tasks + 1;
}

void inRuns(qsizetype rows, qsizetype runs,
            const std::function<void(qsizetype run, qsizetype from, qsizetype to)>& work)
{
    if (runs <= 1) {
        work(0, 0, rows);
        return;
    }
    const qsizetype chunk = (rows + runs - 1) / runs;
    std::vector<std::exception_ptr> failures(static_cast<size_t>(runs));
    const auto run = [&](qsizetype r) {
        try {
            work(r, std::min(rows, r * chunk), std::min(rows, (r + 1) * chunk));
        } catch (...) {
            failures[static_cast<size_t>(r)] = std::current_exception();
        }
    };
    std::latch done(static_cast<std::ptrdiff_t>(runs - 1));
    QThreadPool* pool = QThreadPool::globalInstance();
    for (qsizetype r = 1; r < runs; ++r) {
        pool->start([&, r] {
            run(r);
            done.count_down();
        });
    }
    run(0);
    done.wait();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

qsizetype OccurrenceSearch::rowsOf(const ScheduleSnapshot& snapshot)
{
    return std::max<qsizetype>(
        0, std::min<qsizetype>(static_cast<qsizetype>(snapshot.ScheduleRowCount), snapshot.ScheduleRows.rows()));
}

OccurrenceSearch::OccurrenceSearch(ScheduleSnapshot& snapshot) : m_snapshot(snapshot)
{
    const ScheduleGrid& grid = snapshot.ScheduleRows;
    const qsizetype rows = rowsOf(snapshot);
    m_rows.allocate(static_cast<size_t>(rows));
    // Decoding is mostly the reading of date texts, row by row and independent. Every row is made, also when a
    // decoding fails (it is then a row that never fires, and the failure goes on to the caller once all the rows
    // are made, so that none is left unmade).
    inRuns(rows, runsOver(rows), [&](qsizetype, qsizetype from, qsizetype to) {
        std::exception_ptr failure;
        const PinnedReadingLocale pinned;
        for (qsizetype r = from; r < to; ++r) {
            try {
                m_rows.make(static_cast<size_t>(r), decodeRow(grid, r));
            } catch (...) {
                m_rows.make(static_cast<size_t>(r), DecodedRow{});
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    });
}

std::optional<qint64> OccurrenceSearch::nextFiring(qsizetype row, qint64 from) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    // Scratch kept from row to row: most rows ask about the same few days.
    thread_local std::vector<qint64> candidates;
    thread_local PassTable passes;
    return searchNext(m_rows[static_cast<size_t>(row)], from, candidates, passes);
}

std::vector<Firing> OccurrenceSearch::firingsBetween(qint64 first, qint64 last)
{
    return collect(
        m_snapshot.ScheduleRows, rowCount(), first, last,
        [this](qsizetype row, DecodedRow&) -> const DecodedRow& { return m_rows[static_cast<size_t>(row)]; }, m_found,
        m_minuteStarts, m_candidates);
}

std::vector<Firing> OccurrenceSearch::collect(ScheduleGrid& grid, qsizetype rowCount, qint64 first, qint64 last,
                                              const RowSource& rowOf, std::vector<Found>& compactKept,
                                              std::vector<quint32>& startKept, std::vector<qint64>& candidatesKept)
{
    std::vector<Firing> firings;
    if (first > last)
        return firings;

    // Found row by row, each row's firings in minute order, as small records (the minute's offset in the range, the
    // row and the two flags), then put into minute-then-row order: by a stable counting sort where the range has
    // not many more minutes than firings, else by a stable sort of the records (a long range of few rows, as the
    // calendar export searches five years of each row alone).
    const qint64 minutes = last - first + 1;
    const bool compactRecords = minutes <= (qint64{1} << 22) && rowCount < (qsizetype{1} << 30);
    // The firings of the rows from..to, listed into `compact` and, where given, counted into `counts` (one counter
    // per minute, at offset + 1) as they are found.
    const auto countRows = [&](qsizetype from, qsizetype to, std::vector<Found>& compact, std::vector<quint32>* counts,
                               std::vector<qint64>& candidates) {
        PassTable passes(first, last);
        const PinnedReadingLocale pinned;
        DecodedRow scratch;
        for (qsizetype r = from; r < to; ++r) {
            const DecodedRow& row = rowOf(r, scratch);
            // The first pass of the range evaluates every row, and that evaluation makes the copy.
            if (row.copiesStartIntoEnd)
                copyStartIntoEnd(grid, r);
            candidateMinutes(row, first, last, candidates);
            if (candidates.empty())
                continue;
            const quint32 rowBits = static_cast<quint32>(r) | (row.message ? 1u << 31 : 0u);
            for (const qint64 minute : candidates) {
                const RowDecisionDetail::Outcome outcome = RowDecisionDetail::outcome(row, passes.at(minute));
                if (outcome == RowDecisionDetail::Outcome::None)
                    continue;
                const bool isFinal = outcome == RowDecisionDetail::Outcome::FiresFinal;
                const auto offset = static_cast<quint32>(minute - first);
                if (counts)
                    ++(*counts)[offset + 1];
                compact.push_back({offset, rowBits | (isFinal ? 1u << 30 : 0u)});
            }
        }
    };
    const auto fill = [&](const Found& c, Firing& f) {
        f.minute = first + c.offset;
        f.row = static_cast<qint32>(c.rowAndFlags & ((1u << 30) - 1));
        f.IsFinal = (c.rowAndFlags & (1u << 30)) != 0;
        f.message = (c.rowAndFlags & (1u << 31)) != 0;
    };

    // A large table over a range of days is shared out in runs of rows that keep their order: the firings of one
    // minute come from the first run's rows, then the next run's.
    constexpr qint64 LongestSharedRange = 31 * 24 * 60; // one counter per minute and run
    const qsizetype runs = compactRecords && minutes <= LongestSharedRange ? runsOver(rowCount) : 1;
    if (runs > 1) {
        const auto parts = static_cast<size_t>(runs);
        std::vector<std::vector<Found>> compact(parts);
        std::vector<std::vector<quint32>> counts(parts);
        inRuns(rowCount, runs, [&](qsizetype run, qsizetype from, qsizetype to) {
            const auto part = static_cast<size_t>(run);
            std::vector<qint64> candidates;
            counts[part].assign(static_cast<size_t>(minutes) + 1, 0);
            countRows(from, to, compact[part], &counts[part], candidates);
        });
        // Where each run's firings of a minute go: after those of the minutes before, and of the runs before.
        size_t total = 0;
        for (size_t m = 0; m < static_cast<size_t>(minutes); ++m) {
            for (size_t part = 0; part < parts; ++part) {
                const quint32 n = counts[part][m + 1];
                counts[part][m] = static_cast<quint32>(total);
                total += n;
            }
        }
        firings.resize(total);
        for (size_t part = 0; part < parts; ++part)
            for (const Found& c : compact[part])
                fill(c, firings[counts[part][c.offset]++]);
        return firings;
    }

    std::vector<Found>& compact = compactKept;
    std::vector<quint32>& start = startKept;
    std::vector<qint64>& candidates = candidatesKept;
    compact.clear();
    if (compactRecords) {
        // Many rows over the range: counted as they are found. Few rows over a long range: counted afterwards,
        // where it pays.
        const bool countAsFound =
            static_cast<quint64>(minutes) <= 64 * static_cast<quint64>(std::max<qsizetype>(rowCount, 1));
        if (countAsFound)
            start.assign(static_cast<size_t>(minutes) + 1, 0);
        countRows(0, rowCount, compact, countAsFound ? &start : nullptr, candidates);
        firings.resize(compact.size());
        if (countAsFound || static_cast<quint64>(minutes) <= 8 * static_cast<quint64>(compact.size()) + 4096) {
            if (!countAsFound) {
                start.assign(static_cast<size_t>(minutes) + 1, 0);
                for (const Found& c : compact)
                    ++start[c.offset + 1];
            }
            for (size_t i = 1; i < start.size(); ++i)
                start[i] += start[i - 1];
            for (const Found& c : compact)
                fill(c, firings[start[c.offset]++]);
        } else {
            std::stable_sort(compact.begin(), compact.end(),
                             [](const Found& a, const Found& b) { return a.offset < b.offset; });
            for (size_t i = 0; i < compact.size(); ++i)
                fill(compact[i], firings[i]);
        }
        return firings;
    }
    std::vector<Firing> found;
    PassTable passes(first, last);
    const PinnedReadingLocale pinned;
    DecodedRow scratch;
    for (qsizetype r = 0; r < rowCount; ++r) {
        const DecodedRow& row = rowOf(r, scratch);
        if (row.copiesStartIntoEnd)
            copyStartIntoEnd(grid, r);
        candidateMinutes(row, first, last, candidates);
        for (const qint64 minute : candidates) {
            const RowDecisionDetail::Outcome outcome = RowDecisionDetail::outcome(row, passes.at(minute));
            if (outcome != RowDecisionDetail::Outcome::None)
                found.push_back(
                    {minute, static_cast<qint32>(r), outcome == RowDecisionDetail::Outcome::FiresFinal, row.message});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Firing& a, const Firing& b) { return a.minute < b.minute; });
    firings = std::move(found);
    return firings;
}

EvaluatedRow OccurrenceSearch::evaluated(const Firing& firing) const
{
    RowDecision decision;
    decision.fires = true;
    decision.IsFinal = firing.IsFinal;
    return evaluatedRow(m_rows[static_cast<size_t>(firing.row)], decision);
}

std::vector<Firing> firingsBetween(ScheduleSnapshot& snapshot, qint64 firstMinute, qint64 lastMinute)
{
    // Each row decoded, searched and dropped, on the thread that searches it: no decoding of the whole table is
    // kept for a range that is searched once.
    ScheduleGrid& grid = snapshot.ScheduleRows;
    std::vector<OccurrenceSearch::Found> compact;
    std::vector<quint32> start;
    std::vector<qint64> candidates;
    return OccurrenceSearch::collect(
        grid, OccurrenceSearch::rowsOf(snapshot), firstMinute, lastMinute,
        [&grid](qsizetype row, DecodedRow& scratch) -> const DecodedRow& {
            scratch = decodeRow(grid, row);
            return scratch;
        },
        compact, start, candidates);
}

namespace {

// Which time cell stops the decoding: the row decoded with its cells put back one after another, in the order the
// rules read them, so that the reading of a cell is decodeRow's own.
int unreadableColumn(const ScheduleGrid& grid, qsizetype row)
{
    ScheduleGrid one;
    one.resize(1);
    for (const int column : {Col::StartTime, Col::RepeatTime, Col::EndTime}) {
        one.at(column, 0) = grid.at(column, row);
        if (!decodeRow(one, 0).readable)
            return column;
    }
    return Col::StartTime;
}

} // namespace

std::optional<SilentRow> silentRow(const ScheduleGrid& grid, qsizetype row, const DecodedRow& decoded, qint64 from)
{
    // Paused by the user: silent by choice, not by a fault of its cells.
    if (decoded.paused)
        return std::nullopt;
    using R = SilentReason;
    if (!decoded.readable) {
        if (grid.at(Col::StartTime, row).isAbsent())
            return SilentRow{Col::StartTime, R::NoStartTime};
        return SilentRow{unreadableColumn(grid, row), R::UnreadableCell};
    }
    if (nextFiring(decoded, from))
        return std::nullopt;

    if (decoded.rule) {
        if (!decoded.ruleGivesDay)
            return SilentRow{Col::Rule, R::RuleGivesNoDay};
        if (decoded.ruleSpan < 0)
            return SilentRow{Col::EndTime, R::RuleEndBeforeStart};
        if (dailyMinutes(decoded).empty())
            return SilentRow{Col::RepeatTime, R::RuleNoMinute};
        return SilentRow{Col::Rule, R::RuleGivesNoDayAhead};
    }

    const Cell& cycleCell = grid.at(Col::CycleNo, row);
    const Cell& periodCell = grid.at(Col::CyclePeriod, row);
    const bool cycleGiven = !cycleCell.isAbsent() || !periodCell.isAbsent();
    if (cycleCanFire(decoded))
        return SilentRow{Col::CycleNo, R::CycleMeetsNoMinuteAhead};
    if (!cycleGiven)
        return SilentRow{decoded.endSeconds >= decoded.startSeconds && !grid.at(Col::EndTime, row).isAbsent()
                             ? Col::EndTime
                             : Col::StartTime,
                         R::NoCycleAndPassed};
    if (decoded.CycleNo == 0)
        return SilentRow{Col::CycleNo, cycleCell.isAbsent() ? R::CycleNoEmpty : R::CycleNoNoNumber};
    if (decoded.CycleNo < 0)
        return SilentRow{Col::CycleNo, R::CycleNoBelowZero};
    if (decoded.unit == CycleUnit::None)
        return SilentRow{Col::CyclePeriod, R::UnknownPeriod};
    // A cycle whose rule can meet no minute.
    if (decoded.unit == CycleUnit::Days) {
        if (decoded.endDate < decoded.startDate)
            return SilentRow{Col::EndTime, R::DailyEndBeforeStart};
        return SilentRow{Col::RepeatTime, R::DailyNoMinute};
    }
    if (occurrenceMinutes(decoded).empty())
        return SilentRow{Col::RepeatTime, R::RepeatUnderAMinute};
    if (decoded.endSeconds == decoded.startSeconds)
        return SilentRow{Col::StartTime, R::SecondsWithoutEnd};
    return SilentRow{Col::EndTime, R::EndDaysBeforeStart};
}

std::optional<SilentRow> unreadableRule(const ScheduleGrid& grid, qsizetype row)
{
    const Cell& cell = grid.cell(Col::Rule, row);
    if (cell.isAbsent() || Recurrence::parseRule(cell.toText(), nullptr, nullptr))
        return std::nullopt;
    return SilentRow{Col::Rule, SilentReason::RuleUnreadable};
}
