// The minute pass over a large schedule: EvaluateRow for every row, once the rows are decoded (the
// steady state, once a minute) and in the first pass after a load (which decodes every row).
#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/OccurrenceRules.h"
#include "platform/CachedClock.h"
#include "platform/Clock.h"
#include "platform/DateStamp.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

class CountingActions final : public RowActions
{
public:
    void ShowReminder(qsizetype, const EvaluatedRow&) override { ++reminders; }
    void LaunchProgram(qsizetype, const EvaluatedRow&) override { ++programs; }
    qint64 reminders = 0;
    qint64 programs = 0;
};

Cell text(const char* t)
{
    return Cell::text(QString::fromLatin1(t));
}

// A mix of every kind of row a real table holds: one-offs, repeat windows, daily, monthly and yearly
// cycles, rows without a start and rows with unreadable texts.
ScheduleGrid mixedRows(qsizetype count)
{
    ScheduleGrid grid;
    grid.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        const int day = 1 + static_cast<int>(i % 28);
        const int hour = static_cast<int>(i % 24);
        const QString start = QStringLiteral("%1-Mar-2025 %2:%3 %4")
                                  .arg(day, 2, 10, QChar('0'))
                                  .arg(hour % 12 == 0 ? 12 : hour % 12, 2, 10, QChar('0'))
                                  .arg(static_cast<int>(i % 60), 2, 10, QChar('0'))
                                  .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
        grid.at(Col::MsgFlag, i) = Cell::boolean(i % 3 != 0);
        grid.at(Col::RunWindow, i) = text("Normal window");
        grid.at(Col::MessageTxt, i) = Cell::text(QStringLiteral("item %1").arg(i));
        grid.at(Col::StartTime, i) = Cell::text(start);
        switch (i % 10) {
        case 0: // one-off
            break;
        case 1: // every 90 minutes within a day
            grid.at(Col::RepeatTime, i) = text("01:30");
            grid.at(Col::EndTime, i) = Cell::text(QStringLiteral("%1-Mar-2025 11:59 PM").arg(day, 2, 10, QChar('0')));
            break;
        case 2: // daily, every 2 days
            grid.at(Col::CycleNo, i) = Cell::number(2);
            grid.at(Col::CyclePeriod, i) = text("days");
            break;
        case 3: // nightly window with a repeat
            grid.at(Col::RepeatTime, i) = text("00:15");
            grid.at(Col::EndTime, i) = text("02-Jan-2025 02:00 AM");
            grid.at(Col::StartTime, i) = text("01-Jan-2025 10:00 PM");
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text("days");
            break;
        case 4: // monthly
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text("months");
            grid.at(Col::StartTime, i) = text("31-Jan-2024 09:00 AM");
            break;
        case 5: // monthly window over a month end
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text("months");
            grid.at(Col::StartTime, i) = text("28-Jan-2024 09:00 AM");
            grid.at(Col::EndTime, i) = text("03-Feb-2024 09:00 AM");
            break;
        case 6: // yearly, two-digit year
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text("years");
            grid.at(Col::StartTime, i) = text("15-Mar-97 09:00 AM");
            break;
        case 7: // a cycle in weeks, which only the moment rule serves
            grid.at(Col::CycleNo, i) = Cell::number(3);
            grid.at(Col::CyclePeriod, i) = text("weeks");
            break;
        case 8: // no start
            grid.at(Col::StartTime, i) = Cell::null();
            break;
        case 9: // unreadable
            grid.at(Col::EndTime, i) = text("whenever");
            break;
        }
    }
    return grid;
}

void load(ScheduleSnapshot& snapshot, const ScheduleGrid& grid)
{
    snapshot.ScheduleRows = grid;
    snapshot.ScheduleRowCount = grid.rows();
    ++snapshot.generation;
}

void runPass(OccurrenceRules& rules, EngineState& state, ManualClock& clock, qint64 rows, DateStamp moment)
{
    clock.set(moment);
    state.PassMoment = moment;
    for (qint64 i = 0; i < rows; ++i)
        rules.EvaluateRow(i);
}

// One pass a minute from 3 March 2025 09:00, after a first pass that is not measured.
void PassesMinuteByMinute(benchmark::State& bench, bool decodeCache)
{
    const ScheduleGrid grid = mixedRows(bench.range(0));
    ScheduleSnapshot snapshot;
    load(snapshot, grid);
    EngineState state;
    ManualClock clock;
    CountingActions actions;
    OccurrenceRules rules(snapshot, state, clock, actions);
    rules.setDecodeCache(decodeCache);
    DateStamp moment = MakeDate(2025, 3, 3) + MakeTime(9, 0, 0);
    runPass(rules, state, clock, snapshot.ScheduleRowCount, moment);
    for (auto _ : bench) {
        moment += MakeTime(0, 1, 0);
        runPass(rules, state, clock, snapshot.ScheduleRowCount, moment);
    }
    bench.counters["fired/pass"] = benchmark::Counter(static_cast<double>(actions.reminders + actions.programs) /
                                                      static_cast<double>(bench.iterations() + 1));
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

// The steady state: rows decoded at their first pass.
void BM_MinutePass(benchmark::State& bench)
{
    PassesMinuteByMinute(bench, true);
}
BENCHMARK(BM_MinutePass)->Arg(1000)->Arg(32767)->Arg(100000)->Unit(benchmark::kMillisecond);

// Passes at the wall clock's own moment, Today and TimeNow read from clock for every row.
void PassesOnTheWallClock(benchmark::State& bench, const Clock& clock)
{
    const ScheduleGrid grid = mixedRows(bench.range(0));
    ScheduleSnapshot snapshot;
    load(snapshot, grid);
    EngineState state;
    CountingActions actions;
    OccurrenceRules rules(snapshot, state, clock, actions);
    state.PassMoment = NowStamp(clock);
    for (auto _ : bench) {
        for (qint64 i = 0; i < snapshot.ScheduleRowCount; ++i)
            rules.EvaluateRow(i);
    }
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

// The same with the wall clock read directly from the system.
void BM_MinutePassSystemClock(benchmark::State& bench)
{
    SystemClock clock;
    PassesOnTheWallClock(bench, clock);
}
BENCHMARK(BM_MinutePassSystemClock)->Arg(1000)->Arg(32767)->Arg(100000)->Unit(benchmark::kMillisecond);

// The wall clock read through CachedClock, as the program hands it to the rules.
void BM_MinutePassCachedSystemClock(benchmark::State& bench)
{
    SystemClock system;
    CachedClock clock(system);
    PassesOnTheWallClock(bench, clock);
}
BENCHMARK(BM_MinutePassCachedSystemClock)->Arg(1000)->Arg(32767)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first pass after a load, which decodes (parses) every row.
void BM_FirstPassAfterLoad(benchmark::State& bench)
{
    const ScheduleGrid grid = mixedRows(bench.range(0));
    ScheduleSnapshot snapshot;
    EngineState state;
    ManualClock clock;
    CountingActions actions;
    OccurrenceRules rules(snapshot, state, clock, actions);
    const DateStamp moment = MakeDate(2025, 3, 3) + MakeTime(9, 0, 0);
    for (auto _ : bench) {
        bench.PauseTiming();
        load(snapshot, grid);
        bench.ResumeTiming();
        runPass(rules, state, clock, snapshot.ScheduleRowCount, moment);
    }
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}
BENCHMARK(BM_FirstPassAfterLoad)->Arg(1000)->Arg(32767)->Arg(100000)->Unit(benchmark::kMillisecond);

// For comparison: every pass parsing every row afresh.
void BM_MinutePassUncached(benchmark::State& bench)
{
    PassesMinuteByMinute(bench, false);
}
BENCHMARK(BM_MinutePassUncached)->Arg(1000)->Arg(32767)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
