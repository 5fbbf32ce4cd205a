// The All Items list over 100,000 mixed rows. Its data (ItemList::build) should cost no more than the occurrence
// search's next firing of every row with the decoding (BM_ListBaseline) plus 50 ms; a sort or a keystroke in the
// search box at most 50 ms. Run: build/bench/tickwell-bench --benchmark_filter=List

#include "MixedRows.h"
#include "engine/ItemList.h"
#include "engine/OccurrenceSearch.h"
#include "time/DateStamp.h"

#include <benchmark/benchmark.h>

namespace {

ScheduleSnapshot& listSnapshot()
{
    static ScheduleSnapshot snapshot = [] {
        ScheduleSnapshot s;
        s.ScheduleRows = BenchRows::mixedRows(100000);
        s.ScheduleRowCount = s.ScheduleRows.rows();
        s.generation = 1;
        return s;
    }();
    return snapshot;
}

// 08:00 on Monday 21 December 2026.
qint64 listFrom()
{
    return minuteNumber(MakeDate(2026, 12, 21)) + 480;
}

// What the list's data may cost beyond: decoding every row and searching its next firing.
void BM_ListBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        OccurrenceSearch search(listSnapshot());
        for (qsizetype row = 0; row < search.rowCount(); ++row)
            benchmark::DoNotOptimize(search.nextFiring(row, listFrom()));
    }
}
BENCHMARK(BM_ListBaseline)->Unit(benchmark::kMillisecond);

void BM_ListBuild(benchmark::State& state)
{
    ItemList list;
    for (auto _ : state) {
        list.build(listSnapshot(), listFrom());
        benchmark::DoNotOptimize(list.visible().data());
    }
}
BENCHMARK(BM_ListBuild)->Unit(benchmark::kMillisecond);

// A click on a column heading, after the first (BM_ListSortFirstTime).
void BM_ListSort(benchmark::State& state)
{
    ItemList list;
    list.build(listSnapshot(), listFrom());
    const auto column = static_cast<ItemList::Column>(state.range(0));
    bool ascending = false;
    for (auto _ : state) {
        list.sort(column, ascending);
        ascending = !ascending;
        benchmark::DoNotOptimize(list.visible().data());
    }
}
BENCHMARK(BM_ListSort)
    ->Arg(ItemList::Number)
    ->Arg(ItemList::Kind)
    ->Arg(ItemList::Text)
    ->Arg(ItemList::NextFiring)
    ->Arg(ItemList::Repeat)
    ->Arg(ItemList::On)
    ->Unit(benchmark::kMillisecond);

// The first sort by repeat (the words made) or by text (the texts folded), on a list built afresh each time.
void BM_ListSortFirstTime(benchmark::State& state)
{
    ItemList list;
    const auto column = static_cast<ItemList::Column>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        list.build(listSnapshot(), listFrom());
        state.ResumeTiming();
        list.sort(column, true);
        benchmark::DoNotOptimize(list.visible().data());
    }
}
BENCHMARK(BM_ListSortFirstTime)->Arg(ItemList::Text)->Arg(ItemList::Repeat)->Unit(benchmark::kMillisecond);

// One keystroke in the search box: "item 4" typed one letter at a time, then the text cleared; every step is one
// iteration, so the figure is the mean of a keystroke that narrows and of one that widens the list again.
void BM_ListKeystroke(benchmark::State& state)
{
    ItemList list;
    list.build(listSnapshot(), listFrom());
    const QString typed = QStringLiteral("ITEM 42");
    qsizetype at = 0;
    for (auto _ : state) {
        at = (at + 1) % (typed.size() + 1);
        list.setFilter(typed.left(at));
        benchmark::DoNotOptimize(list.visible().data());
    }
}
BENCHMARK(BM_ListKeystroke)->Unit(benchmark::kMillisecond);

// The first keystroke into an empty search box, over every row.
void BM_ListFirstKeystroke(benchmark::State& state)
{
    ItemList list;
    list.build(listSnapshot(), listFrom());
    for (auto _ : state) {
        list.setFilter(QString());
        list.setFilter(QStringLiteral("7"));
        benchmark::DoNotOptimize(list.visible().data());
    }
}
BENCHMARK(BM_ListFirstKeystroke)->Unit(benchmark::kMillisecond);

// A new minute: the rows whose next firing has come get their next one.
void BM_ListAdvanceOneMinute(benchmark::State& state)
{
    ItemList list;
    qint64 from = listFrom();
    list.build(listSnapshot(), from);
    for (auto _ : state) {
        from += 1;
        list.advance(from);
        benchmark::DoNotOptimize(list.visible().data());
    }
}
BENCHMARK(BM_ListAdvanceOneMinute)->Unit(benchmark::kMillisecond);

} // namespace
