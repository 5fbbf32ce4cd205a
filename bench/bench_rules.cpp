// The minute pass over a large schedule: EvaluateRow for every row, once the rows are decoded (the
// steady state, once a minute) and in the first pass after a load (which decodes every row).
#include "MixedRows.h"
#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/SnapshotEvaluator.h"
#include "support/RowActionsFakes.h"
#include "time/DateStamp.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

using BenchRows::mixedRows;

void load(ScheduleSnapshot& snapshot, const ScheduleGrid& grid)
{
    snapshot.ScheduleRows = grid;
    snapshot.ScheduleRowCount = grid.rows();
    ++snapshot.generation;
}

void runPass(SnapshotEvaluator& rules, EngineState& state, qint64 rows, DateStamp moment)
{
    state.PassMoment = moment;
    for (qint64 i = 0; i < rows; ++i)
        rules.EvaluateRow(i);
}

// One pass a minute from 3 March 2025 09:00, after a first pass that is not measured.
void PassesMinuteByMinute(benchmark::State& bench)
{
    const ScheduleGrid grid = mixedRows(bench.range(0));
    ScheduleSnapshot snapshot;
    load(snapshot, grid);
    EngineState state;
    CountingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);
    DateStamp moment = MakeDate(2025, 3, 3) + MakeTime(9, 0, 0);
    runPass(rules, state, snapshot.ScheduleRowCount, moment);
    for (auto _ : bench) {
        moment += MakeTime(0, 1, 0);
        runPass(rules, state, snapshot.ScheduleRowCount, moment);
    }
    bench.counters["fired/pass"] = benchmark::Counter(static_cast<double>(actions.reminders + actions.programs) /
                                                      static_cast<double>(bench.iterations() + 1));
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

// The steady state: rows decoded at their first pass.
void BM_MinutePass(benchmark::State& bench)
{
    PassesMinuteByMinute(bench);
}
BENCHMARK(BM_MinutePass)->Arg(1000)->Arg(32767)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first pass after a load, which decodes (parses) every row.
void BM_FirstPassAfterLoad(benchmark::State& bench)
{
    const ScheduleGrid grid = mixedRows(bench.range(0));
    ScheduleSnapshot snapshot;
    EngineState state;
    CountingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);
    const DateStamp moment = MakeDate(2025, 3, 3) + MakeTime(9, 0, 0);
    for (auto _ : bench) {
        bench.PauseTiming();
        load(snapshot, grid);
        bench.ResumeTiming();
        runPass(rules, state, snapshot.ScheduleRowCount, moment);
    }
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}
BENCHMARK(BM_FirstPassAfterLoad)->Arg(1000)->Arg(32767)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
