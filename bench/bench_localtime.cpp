#include "time/Clock.h"
#include "time/DateStamp.h"
#include "time/LocalMinutes.h"
#include "time/LocalZone.h"

#include <QByteArray>
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>

// Local-time questions with TZ unset, as on nearly every desktop (the C library then looks at /etc/localtime
// again at each of its conversions), and with TZ pinned, as in the tests. Each benchmark sets the zone itself,
// whatever the environment of the run holds, and puts it back.

namespace {

class ZoneForRun
{
public:
    explicit ZoneForRun(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_saved(qgetenv("TZ"))
    {
        if (zone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
        LocalZone::noticeChange();
    }
    ~ZoneForRun()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
        LocalZone::noticeChange();
    }

private:
    bool m_had;
    QByteArray m_saved;
};

// Whether a minute exists, for minutes spread over a year, as the agenda asks for rows due on different days.
void BM_LocalMinuteExists(benchmark::State& state, const char* zone)
{
    const ZoneForRun scope(zone);
    LocalMinutes minutes;
    const qint64 first = minuteNumber(MakeDate(2025, 1, 1));
    qint64 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(minutes.exists(first + (i * 7919) % (366 * MinutesPerDay)));
        ++i;
    }
}
BENCHMARK_CAPTURE(BM_LocalMinuteExists, tz_unset, nullptr);
BENCHMARK_CAPTURE(BM_LocalMinuteExists, tz_pinned, "Europe/London");

// The same question the way it was answered before the zone's table: a Qt local date-time per minute.
void BM_LocalMinuteExistsThroughQt(benchmark::State& state, const char* zone)
{
    const ZoneForRun scope(zone);
    const qint64 first = minuteNumber(MakeDate(2025, 1, 1));
    qint64 i = 0;
    for (auto _ : state) {
        const DateStamp s = minuteStamp(first + (i * 7919) % (366 * MinutesPerDay));
        const QDate date(YearOf(s), MonthOf(s), DayOf(s));
        const QTime time(HourOf(s), MinuteOf(s));
        const QDateTime local(date, time, Qt::LocalTime);
        benchmark::DoNotOptimize(local.isValid() && local.time() == time);
        ++i;
    }
}
BENCHMARK_CAPTURE(BM_LocalMinuteExistsThroughQt, tz_unset, nullptr);
BENCHMARK_CAPTURE(BM_LocalMinuteExistsThroughQt, tz_pinned, "Europe/London");

// A reading of the system's wall clock.
void BM_SystemClockNow(benchmark::State& state, const char* zone)
{
    const ZoneForRun scope(zone);
    const SystemClock clock;
    for (auto _ : state)
        benchmark::DoNotOptimize(clock.now());
}
BENCHMARK_CAPTURE(BM_SystemClockNow, tz_unset, nullptr);
BENCHMARK_CAPTURE(BM_SystemClockNow, tz_pinned, "Europe/London");

} // namespace
