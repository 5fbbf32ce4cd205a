// The minute pass over a large schedule: EvaluateRow for every row, once the rows are decoded (the
// steady state, once a minute) and in the first pass after a load (which decodes every row).
#include "MixedRows.h"
#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/OccurrenceRules.h"
#include "platform/CachedClock.h"
#include "platform/Clock.h"
#include "platform/DateStamp.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

using BenchRows::mixedRows;

class CountingActions final : public RowActions
{
public:
    void ShowReminder(qsizetype, const EvaluatedRow&) override { ++reminders; }
    void LaunchProgram(qsizetype, const EvaluatedRow&) override { ++programs; }
    qint64 reminders = 0;
    qint64 programs = 0;
};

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
