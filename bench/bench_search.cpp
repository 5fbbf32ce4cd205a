// The occurrence search over 100,000 mixed rows: every firing of 1, 7, 30 and 365 days, and the next firing of
// every row; each also with a fifth of the rows repeating by a Rule. The cost should follow the rows and the firings,
// not the minutes of the range. For comparison, the minute walk of one hour of the same rows.

#include "engine/EngineState.h"
#include "engine/OccurrenceSearch.h"
#include "engine/SnapshotEvaluator.h"
#include "support/RowActionsFakes.h"
#include "time/Clock.h"

#include <benchmark/benchmark.h>

namespace {

Cell text(const QString& t)
{
    return Cell::text(t);
}

// Monday 21 December 2026, the day the figures are taken for.
DateStamp benchDay()
{
    return MakeDate(2026, 12, 21);
}

// Rows of every rule, spread over the minutes of the day and the days around the bench day: one-offs, repeat
// windows (also over midnight and over a month end), daily cycles with and without a repeat, over midnight and
// every 1.5 days, monthly cycles on the 31st and over a month end, yearly ones on 29 February, text and
// fractional CycleNo, a unit no rule knows, rows without a start and rows with an unreadable cell.
ScheduleGrid searchRows(qsizetype count)
{
    ScheduleGrid grid;
    grid.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        const int minute = static_cast<int>((i * 37) % 1440);
        const DateStamp day = benchDay() - static_cast<double>((i * 13) % 400) + 2;
        const auto stamp = [&](DateStamp d, int m) { return text(normalStampText(d + m / 1440.0)); };
        grid.at(Col::MsgFlag, i) = Cell::boolean(i % 3 != 0);
        grid.at(Col::RunWindow, i) = text(QStringLiteral("Normal window"));
        grid.at(Col::MessageTxt, i) = Cell::text(QStringLiteral("item %1").arg(i));
        grid.at(Col::StartTime, i) = stamp(day, minute);
        switch (i % 16) {
        case 0: // one-off
            break;
        case 1: // every 90 minutes until the evening
            grid.at(Col::StartTime, i) = stamp(benchDay() - (i % 3), minute % 600);
            grid.at(Col::RepeatTime, i) = text(QStringLiteral("01:30"));
            grid.at(Col::EndTime, i) = stamp(benchDay() + (i % 3), 1380);
            break;
        case 2: // every other day
            grid.at(Col::CycleNo, i) = Cell::number(2);
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("days"));
            break;
        case 3: // nightly window every 15 minutes
            grid.at(Col::StartTime, i) = stamp(day, 1320);
            grid.at(Col::RepeatTime, i) = text(QStringLiteral("00:15"));
            grid.at(Col::EndTime, i) = stamp(day + 1, 120);
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("days"));
            break;
        case 4: // monthly on the 31st
            grid.at(Col::StartTime, i) = stamp(MakeDate(2025, 1, 31), minute);
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("months"));
            break;
        case 5: // monthly window over a month end, at its start minute each day
            grid.at(Col::StartTime, i) = stamp(MakeDate(2025, 1, 28), minute);
            grid.at(Col::EndTime, i) = stamp(MakeDate(2025, 2, 3), minute);
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("months"));
            break;
        case 6: // yearly on 29 February, two-digit year
            grid.at(Col::StartTime, i) = text(QStringLiteral("29-Feb-24 09:00 AM"));
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("years"));
            break;
        case 7: // a unit no rule knows
            grid.at(Col::CycleNo, i) = Cell::number(3);
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("weeks"));
            break;
        case 8: // no start
            grid.at(Col::StartTime, i) = Cell::null();
            break;
        case 9: // unreadable
            grid.at(Col::EndTime, i) = text(QStringLiteral("whenever"));
            break;
        case 10: // daily every 1.5 days, CycleNo as text
            grid.at(Col::CycleNo, i) = text(QStringLiteral("1.5"));
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("days"));
            break;
        case 11: // daily, hourly from morning to evening
            grid.at(Col::StartTime, i) = stamp(day, 480 + minute % 60);
            grid.at(Col::RepeatTime, i) = text(QStringLiteral("01:00"));
            grid.at(Col::EndTime, i) = stamp(day, 1080);
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("days"));
            break;
        case 12: // every 2 months, window of a week with a repeat of 4 hours
            grid.at(Col::StartTime, i) = stamp(MakeDate(2025, 11, 27), minute);
            grid.at(Col::RepeatTime, i) = text(QStringLiteral("04:00"));
            grid.at(Col::EndTime, i) = stamp(MakeDate(2025, 12, 4), minute);
            grid.at(Col::CycleNo, i) = Cell::number(2);
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("months"));
            break;
        case 13: // a repeat window over a month end, every 7 hours, long past
            grid.at(Col::StartTime, i) = stamp(MakeDate(2025, 1, 30), minute);
            grid.at(Col::RepeatTime, i) = text(QStringLiteral("07:00"));
            grid.at(Col::EndTime, i) = stamp(MakeDate(2025, 2, 2), minute);
            break;
        case 14: // yearly at a second no pass meets
            grid.at(Col::StartTime, i) = Cell::number(MakeDate(2020, 6, 1) + (minute * 60 + 15) / 86400.0);
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("years"));
            break;
        case 15: // weekly through a daily cycle of 7
            grid.at(Col::CycleNo, i) = Cell::number(7);
            grid.at(Col::CyclePeriod, i) = text(QStringLiteral("days"));
            break;
        }
    }
    return grid;
}

ScheduleSnapshot& snapshot100k()
{
    static ScheduleSnapshot snapshot = [] {
        ScheduleSnapshot s;
        s.ScheduleRows = searchRows(100000);
        s.ScheduleRowCount = s.ScheduleRows.rows();
        s.generation = 1;
        return s;
    }();
    return snapshot;
}

// The same rows with a fifth of them (every fifth row) repeating by a Rule instead: weekdays (also 09:00 to 17:00
// hourly), every other week on two days, the last day, the last Friday, the second Tuesday, the fourth Thursday of
// November, weekends over midnight, and every third day until a date; each with the cycle an editor writes beside
// it.
ScheduleGrid searchRowsWithRules(qsizetype count)
{
    ScheduleGrid grid = searchRows(count);
    grid.addColumn(Col::Rule);
    static const char* const rules[] = {
        "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH",
        "FREQ=MONTHLY;BYMONTHDAY=-1",       "FREQ=MONTHLY;BYDAY=-1FR",          "FREQ=MONTHLY;BYDAY=2TU",
        "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", "FREQ=WEEKLY;BYDAY=SA,SU",          "FREQ=DAILY;INTERVAL=3;UNTIL=20271231"};
    constexpr qsizetype kinds = static_cast<qsizetype>(std::size(rules));
    for (qsizetype i = 0; i < count; i += 5) {
        const int minute = static_cast<int>((i * 37) % 1440);
        const DateStamp day = benchDay() - static_cast<double>((i * 13) % 400);
        const auto stamp = [&](DateStamp d, int m) { return text(normalStampText(d + m / 1440.0)); };
        const qsizetype kind = (i / 5) % kinds;
        grid.at(Col::StartTime, i) = stamp(day, minute);
        grid.at(Col::RepeatTime, i) = Cell::null();
        grid.at(Col::EndTime, i) = Cell::null();
        grid.at(Col::CycleNo, i) = Cell::number(1);
        grid.at(Col::CyclePeriod, i) = text(QStringLiteral("days"));
        if (kind == 1) { // office hours
            grid.at(Col::StartTime, i) = stamp(day, 540);
            grid.at(Col::RepeatTime, i) = text(QStringLiteral("01:00"));
            grid.at(Col::EndTime, i) = stamp(day, 1020);
        } else if (kind == 7) { // over midnight
            grid.at(Col::StartTime, i) = stamp(day, 1320);
            grid.at(Col::RepeatTime, i) = text(QStringLiteral("00:30"));
            grid.at(Col::EndTime, i) = stamp(day + 1, 60);
        }
        grid.at(Col::Rule, i) = text(QString::fromLatin1(rules[kind]));
    }
    return grid;
}

ScheduleSnapshot& snapshot100kWithRules()
{
    static ScheduleSnapshot snapshot = [] {
        ScheduleSnapshot s;
        s.ScheduleRows = searchRowsWithRules(100000);
        s.ScheduleRowCount = s.ScheduleRows.rows();
        s.generation = 1;
        return s;
    }();
    return snapshot;
}

ScheduleSnapshot& rowsOf(const benchmark::State& state)
{
    return state.range(1) != 0 ? snapshot100kWithRules() : snapshot100k();
}

// Decoding and searching, as the agenda does it for one range. The second argument 1: a fifth of the rows with a
// Rule.
void BM_FiringsBetween(benchmark::State& state)
{
    ScheduleSnapshot& snapshot = rowsOf(state);
    const qint64 first = minuteNumber(benchDay());
    const qint64 last = first + state.range(0) * 1440 - 1;
    size_t firings = 0;
    for (auto _ : state) {
        const std::vector<Firing> found = firingsBetween(snapshot, first, last);
        firings = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["firings"] = static_cast<double>(firings);
}
BENCHMARK(BM_FiringsBetween)
    ->ArgsProduct({{1, 7, 30, 365}, {0, 1}})
    ->ArgNames({"days", "rules"})
    ->Unit(benchmark::kMillisecond);

// The search alone, over rows decoded once.
void BM_FiringsBetweenDecoded(benchmark::State& state)
{
    OccurrenceSearch search(rowsOf(state));
    const qint64 first = minuteNumber(benchDay());
    const qint64 last = first + state.range(0) * 1440 - 1;
    size_t firings = 0;
    for (auto _ : state) {
        const std::vector<Firing> found = search.firingsBetween(first, last);
        firings = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["firings"] = static_cast<double>(firings);
}
BENCHMARK(BM_FiringsBetweenDecoded)
    ->ArgsProduct({{1, 7, 30, 365}, {0, 1}})
    ->ArgNames({"days", "rules"})
    ->Unit(benchmark::kMillisecond);

void BM_DecodeRows(benchmark::State& state)
{
    for (auto _ : state) {
        OccurrenceSearch search(state.range(0) != 0 ? snapshot100kWithRules() : snapshot100k());
        benchmark::DoNotOptimize(search.rowCount());
    }
}
BENCHMARK(BM_DecodeRows)->Arg(0)->Arg(1)->ArgName("rules")->Unit(benchmark::kMillisecond);

// The next firing of every row, from the bench day's 08:00, over rows decoded once; and with the decoding.
void BM_NextFiringOfEveryRow(benchmark::State& state)
{
    OccurrenceSearch search(state.range(0) != 0 ? snapshot100kWithRules() : snapshot100k());
    const qint64 from = minuteNumber(benchDay()) + 480;
    qint64 never = 0;
    for (auto _ : state) {
        never = 0;
        for (qsizetype row = 0; row < search.rowCount(); ++row) {
            const std::optional<qint64> next = search.nextFiring(row, from);
            never += next ? 0 : 1;
            benchmark::DoNotOptimize(next);
        }
    }
    state.counters["never"] = static_cast<double>(never);
}
BENCHMARK(BM_NextFiringOfEveryRow)->Arg(0)->Arg(1)->ArgName("rules")->Unit(benchmark::kMillisecond);

void BM_NextFiringWithDecode(benchmark::State& state)
{
    const qint64 from = minuteNumber(benchDay()) + 480;
    for (auto _ : state) {
        OccurrenceSearch search(state.range(0) != 0 ? snapshot100kWithRules() : snapshot100k());
        for (qsizetype row = 0; row < search.rowCount(); ++row)
            benchmark::DoNotOptimize(search.nextFiring(row, from));
    }
}
BENCHMARK(BM_NextFiringWithDecode)->Arg(0)->Arg(1)->ArgName("rules")->Unit(benchmark::kMillisecond);

// What the search replaces: one minute pass per minute, here for one hour.
void BM_WalkOneHour(benchmark::State& state)
{
    ScheduleSnapshot& snapshot = snapshot100k();
    EngineState engine;
    ManualClock clock;
    CountingRowActions actions;
    SnapshotEvaluator rules(snapshot, engine, actions);
    const qint64 first = minuteNumber(benchDay()) + 480;
    for (auto _ : state) {
        for (qint64 minute = first; minute < first + 60; ++minute) {
            clock.set(minuteStamp(minute));
            engine.PassMoment = minuteStamp(minute);
            for (qint64 row = 0; row < snapshot.ScheduleRowCount; ++row)
                rules.EvaluateRow(row);
        }
    }
    state.counters["firings"] = static_cast<double>(actions.fired()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WalkOneHour)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// How many candidates the search asks the decision about, against the firings it finds: the looser the
// candidates, the more decisions per firing.
void BM_CandidatesOfOneDay(benchmark::State& state)
{
    OccurrenceSearch search(snapshot100k());
    const qint64 first = minuteNumber(benchDay());
    const qint64 last = first + state.range(0) * 1440 - 1;
    std::vector<qint64> candidates;
    qint64 total = 0;
    for (auto _ : state) {
        total = 0;
        for (qsizetype row = 0; row < search.rowCount(); ++row) {
            candidateMinutes(search.decoded(row), first, last, candidates);
            total += static_cast<qint64>(candidates.size());
        }
    }
    state.counters["candidates"] = static_cast<double>(total);
}
BENCHMARK(BM_CandidatesOfOneDay)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

} // namespace
