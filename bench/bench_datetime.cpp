/*
 * Times the date and time functions one by one: reading a text into a DateStamp, writing a stamp
 * as text, and taking stamps apart or building them. The parse and format benchmarks set the
 * default locale and convert their texts to QString before the timed loop, so neither cost enters
 * the figures.
 */
#include "time/DateStamp.h"

#include <QLocale>
#include <QString>
#include <benchmark/benchmark.h>

// The loader reads every StartTime, RepeatTime and EndTime cell of the table with ParseStamp, so a table
// of a few hundred thousand rows costs as many parses per load.

namespace {

void PinLocale()
{
    // The default locale holds for the whole process, so it stays en_GB for benchmarks that run
    // later.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
}

void BM_ParseStamp(benchmark::State& state, const char* text)
{
    PinLocale();
    const QString t = QString::fromLatin1(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseStamp(t));
}
BENCHMARK_CAPTURE(BM_ParseStamp, normal_form, "05-Jan-1997 09:30 AM");
BENCHMARK_CAPTURE(BM_ParseStamp, two_digit_year, "05-Jan-97 09:30 AM");
BENCHMARK_CAPTURE(BM_ParseStamp, repeat_time, "01:30");
BENCHMARK_CAPTURE(BM_ParseStamp, iso, "2025-03-01 09:00");
BENCHMARK_CAPTURE(BM_ParseStamp, short_date, "05/01/1997 09:30:00");
BENCHMARK_CAPTURE(BM_ParseStamp, rejected, "9:30 xyz");

void BM_FormatStamp(benchmark::State& state, const char* pattern)
{
    PinLocale();
    const QString p = QString::fromLatin1(pattern);
    // An evening hour with one-digit day, month, minute and second gives padding and 12-hour
    // patterns work to do.
    const DateStamp s = MakeDate(1997, 1, 5) + MakeTime(21, 7, 9);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatStamp(s, p));
}
BENCHMARK_CAPTURE(BM_FormatStamp, short_date, "short date");
BENCHMARK_CAPTURE(BM_FormatStamp, medium_date, "medium date");
BENCHMARK_CAPTURE(BM_FormatStamp, normal_date, "normal date");
BENCHMARK_CAPTURE(BM_FormatStamp, medium_time, "medium time");
BENCHMARK_CAPTURE(BM_FormatStamp, short_time, "short time");
BENCHMARK_CAPTURE(BM_FormatStamp, hh_mm_ss, "hh:mm:ss");
BENCHMARK_CAPTURE(BM_FormatStamp, hh_mm, "hh:mm");
BENCHMARK_CAPTURE(BM_FormatStamp, ddd, "ddd, ");
BENCHMARK_CAPTURE(BM_FormatStamp, dddd, "dddd");

void BM_NormalStampText(benchmark::State& state)
{
    const DateStamp s = MakeDate(1997, 1, 5) + MakeTime(9, 30, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(normalStampText(s));
}
BENCHMARK(BM_NormalStampText);

void BM_CalendarParts(benchmark::State& state)
{
    DateStamp s = MakeDate(1997, 1, 5) + MakeTime(9, 30, 0);
    for (auto _ : state) {
        // Adding the parts into one value keeps all five calls from being optimised away.
        benchmark::DoNotOptimize(YearOf(s) + MonthOf(s) + DayOf(s) + MinuteOfDay(s) + DayOfYear(s));
        // One whole day: the date changes at each iteration while the time stays 09:30.
        s += 1.0;
    }
}
BENCHMARK(BM_CalendarParts);

void BM_MakeDate(benchmark::State& state)
{
    int month = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeDate(1997, month, 31));
        // Runs 1 to 40 and then back to 1 (40 % 40 + 1), so day 31 meets short months and month
        // numbers beyond 12.
        month = month % 40 + 1;
    }
}
BENCHMARK(BM_MakeDate);

} // namespace
