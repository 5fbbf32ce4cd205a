// A day missed (a suspend over night, Tickwell closed): the catch-up of 1,440 minutes over a large schedule, as
// one whole catch-up and as the share of it that one tick does when it is spread over ticks.
#include "MixedRows.h"
#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/LatestDueScan.h"
#include "engine/MinuteLedger.h"
#include "engine/SnapshotEvaluator.h"
#include "engine/TickDriver.h"
#include "support/RowActionsFakes.h"
#include "time/DateStamp.h"

#include <benchmark/benchmark.h>
#include <limits>

namespace {

// The rules as the program wires them, over mixed rows decoded once (as after the first pass of a load).
struct CatchUpRig
{
    ScheduleSnapshot snapshot;
    EngineState state;
    CountingRowActions actions;
    SnapshotEvaluator rules{snapshot, state, actions};
    LatestDueScan scan{state, rules};
    // The day before 4 March 2025 09:00, when the mixed rows fire often.
    const qint64 now = minuteNumber(MakeDate(2025, 3, 4) + MakeTime(9, 0, 0));
    const MinuteRange day{now - 1440, now, std::nullopt};

    explicit CatchUpRig(qsizetype rows)
    {
        snapshot.ScheduleRows = BenchRows::mixedRows(rows);
        snapshot.ScheduleRowCount = rows;
        ++snapshot.generation;
        state.PassMoment = minuteStamp(now);
        for (qsizetype i = 0; i < rows; ++i)
            rules.decide(i);
    }
};

void BM_CatchUpDay(benchmark::State& bench)
{
    CatchUpRig rig(bench.range(0));
    for (auto _ : bench) {
        rig.scan.start(rig.day, static_cast<qsizetype>(rig.snapshot.ScheduleRowCount));
        rig.scan.step(std::numeric_limits<qint64>::max());
        FireDue(rig.scan.firings(), minuteStamp(rig.now), rig.state, rig.rules, nullptr);
    }
    bench.counters["fired"] = static_cast<double>(rig.actions.fired()) / static_cast<double>(bench.iterations());
}
BENCHMARK(BM_CatchUpDay)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same day answered by the occurrence search, as the program's catch-up does it: one tick.
void BM_CatchUpDayBySearch(benchmark::State& bench)
{
    CatchUpRig rig(bench.range(0));
    rig.scan.useSearch(&rig.snapshot);
    for (auto _ : bench) {
        rig.scan.start(rig.day, static_cast<qsizetype>(rig.snapshot.ScheduleRowCount));
        rig.scan.step(std::numeric_limits<qint64>::max());
        FireDue(rig.scan.firings(), minuteStamp(rig.now), rig.state, rig.rules, nullptr);
    }
    bench.counters["fired"] = static_cast<double>(rig.actions.fired()) / static_cast<double>(bench.iterations());
}
BENCHMARK(BM_CatchUpDayBySearch)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One tick's share of a long catch-up: the time the clock's labels wait for.
void BM_CatchUpOneTick(benchmark::State& bench)
{
    CatchUpRig rig(bench.range(0));
    for (auto _ : bench) {
        bench.PauseTiming();
        rig.scan.start(rig.day, static_cast<qsizetype>(rig.snapshot.ScheduleRowCount));
        bench.ResumeTiming();
        benchmark::DoNotOptimize(rig.scan.step(TickDriver::CatchUpQuestionsPerTick));
    }
}
BENCHMARK(BM_CatchUpOneTick)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
