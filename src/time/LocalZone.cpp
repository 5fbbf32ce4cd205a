#include "time/LocalZone.h"

#include "time/CivilCalendar.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <time.h>

using namespace CivilCalendar;

namespace {

constexpr qint64 SecondsPerDay = 86400;
// How long a reading of the system's zone stands before it is read again.
constexpr qint64 RecheckSeconds = 60;
// Years the stamps of the program can name; outside them the C library answers.
constexpr int FirstYear = 1;
constexpr int LastYear = 9999;

std::atomic<int> changeGeneration{0};

qint64 monotonicSeconds()
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return now.tv_sec;
#endif
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QDate dateOfLocal(qint64 localSeconds)
{
    const Civil c = civilFromDays(floorDiv(localSeconds, SecondsPerDay));
    return QDate(static_cast<int>(c.year), c.month, c.day);
}

QTime timeOfLocal(qint64 localSeconds)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(floorMod(localSeconds, SecondsPerDay) * 1000));
}

qint64 localOfDateTime(const QDateTime& local)
{
    const QDate d = local.date();
    return daysFromCivil(d.year(), d.month(), d.day()) * SecondsPerDay + local.time().msecsSinceStartOfDay() / 1000;
}

// The C library's answers, through Qt's local time, for the years the table cannot answer.
namespace CLibrary {

qint64 localFromUtc(qint64 utcSeconds)
{
    return localOfDateTime(QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::LocalTime));
}

qint64 utcFromLocal(qint64 localSeconds)
{
    const QDate date = dateOfLocal(localSeconds);
    const qint64 secondOfDay = floorMod(localSeconds, SecondsPerDay);
    const QDateTime exact(date, timeOfLocal(localSeconds), Qt::LocalTime);
    if (exact.isValid())
        return exact.toSecsSinceEpoch();
    const QDateTime midnight(date, QTime(0, 0), Qt::LocalTime);
    if (midnight.isValid())
        return midnight.toSecsSinceEpoch() + secondOfDay;
    return QDateTime(date, QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch() + secondOfDay - 43200;
}

bool exists(qint64 localSeconds)
{
    const QDate date = dateOfLocal(localSeconds);
    const QTime time = timeOfLocal(localSeconds);
    const QDateTime local(date, time, Qt::LocalTime);
    // Qt moves a time in the gap to an existing one (or calls it invalid); either way it is not this second.
    return local.isValid() && local.date() == date && local.time() == time;
}

// The offset from UTC that the C library gives at a UTC second, without a fresh look at the zone's file.
std::optional<qint64> offsetAt(qint64 utcSeconds)
{
    const time_t t = static_cast<time_t>(utcSeconds);
    tm parts{};
    if (localtime_r(&t, &parts) == nullptr)
        return std::nullopt;
    const qint64 local =
        daysFromCivil(std::int64_t{parts.tm_year} + 1900, parts.tm_mon + 1, parts.tm_mday) * SecondsPerDay +
        parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
    return local - LocalZone::UnixEpochLocal - utcSeconds;
}

} // namespace CLibrary

} // namespace

LocalZone::LocalZone(SteadySeconds steadySeconds) : m_steadySeconds(steadySeconds ? steadySeconds : monotonicSeconds) {}

LocalZone& LocalZone::current()
{
    static thread_local LocalZone zone;
    return zone;
}

void LocalZone::noticeChange()
{
    changeGeneration.fetch_add(1, std::memory_order_relaxed);
}

void LocalZone::refreshIfDue()
{
    const int generation = changeGeneration.load(std::memory_order_relaxed);
    const qint64 now = m_steadySeconds();
    if (generation == m_generation && now - m_checkedAt < RecheckSeconds && now >= m_checkedAt)
        return;
    const bool first = m_generation < 0;
    m_generation = generation;
    m_checkedAt = now;
    // Qt keeps the name of the zone behind /etc/localtime until that file is replaced, so this costs a few file
    // checks a minute, not one per conversion.
    if (first || qgetenv("TZ") != m_tzVariable || QTimeZone::systemTimeZoneId() != m_zoneId)
        readZone();
}

void LocalZone::readZone()
{
    m_tzVariable = qgetenv("TZ");
    m_zoneId = QTimeZone::systemTimeZoneId();
    // The C library, which checks the tables and answers where they cannot, reads the zone afresh too.
    tzset();
    m_zone = m_zoneId.isEmpty() ? QTimeZone() : QTimeZone(m_zoneId);
    m_zoneValid = m_zone.isValid();
    for (Year& entry : m_years)
        entry.filled = false;
    m_last = nullptr;
}

LocalZone::Year& LocalZone::yearOf(qint64 seconds)
{
    if (m_last && seconds >= m_last->first && seconds < m_last->end)
        return *m_last;
    const std::int64_t year = civilFromDays(floorDiv(seconds, SecondsPerDay)).year;
    const int y = year < FirstYear - 1 ? FirstYear - 1 : (year > LastYear + 1 ? LastYear + 1 : static_cast<int>(year));
    Year& entry = m_years[static_cast<size_t>(floorMod(y, static_cast<std::int64_t>(m_years.size())))];
    if (!entry.filled || entry.year != y)
        fill(entry, y);
    // The years beyond the named ones have no range: they are looked up each time.
    m_last = entry.end > entry.first ? &entry : nullptr;
    return entry;
}

void LocalZone::fill(Year& entry, int year)
{
    entry.year = year;
    entry.filled = true;
    entry.fromTable = false;
    entry.pieces.clear();
    entry.first = entry.end = 0;
    if (year < FirstYear || year > LastYear)
        return;
    entry.first = daysFromCivil(year, 1, 1) * SecondsPerDay;
    entry.end = daysFromCivil(year + 1, 1, 1) * SecondsPerDay;
    if (!m_zoneValid)
        return;
    // Every local time of the year lies within a day of it in UTC: two days on either side hold all of them.
    const qint64 fromUtc = (daysFromCivil(year, 1, 1) - 2) * SecondsPerDay - UnixEpochLocal;
    const qint64 toUtc = (daysFromCivil(year + 1, 1, 1) + 2) * SecondsPerDay - UnixEpochLocal;
    const QDateTime from = QDateTime::fromSecsSinceEpoch(fromUtc, QTimeZone::utc());
    entry.pieces.push_back({fromUtc, m_zone.offsetFromUtc(from)});
    for (const QTimeZone::OffsetData& change :
         m_zone.transitions(from, QDateTime::fromSecsSinceEpoch(toUtc, QTimeZone::utc()))) {
        const qint64 at = change.atUtc.toSecsSinceEpoch();
        if (at > fromUtc && at <= toUtc && change.offsetFromUtc != entry.pieces.back().offset)
            entry.pieces.push_back({at, change.offsetFromUtc});
    }
    // The table must say what the C library says: at each change, just before it, and twice a month between.
    const auto agrees = [](qint64 at, int offset) {
        const std::optional<qint64> c = CLibrary::offsetAt(at);
        return c && *c == offset;
    };
    for (size_t i = 0; i < entry.pieces.size(); ++i) {
        if (!agrees(entry.pieces[i].fromUtc, entry.pieces[i].offset) ||
            (i > 0 && !agrees(entry.pieces[i].fromUtc - 1, entry.pieces[i - 1].offset)))
            return;
    }
    size_t piece = 0;
    for (qint64 at = fromUtc; at < toUtc; at += 15 * SecondsPerDay) {
        while (piece + 1 < entry.pieces.size() && entry.pieces[piece + 1].fromUtc <= at)
            ++piece;
        if (!agrees(at, entry.pieces[piece].offset))
            return;
    }
    entry.fromTable = true;
}

qint64 LocalZone::localFromUtc(qint64 utcSeconds)
{
    refreshIfDue();
    const Year& entry = yearOf(utcSeconds + UnixEpochLocal);
    if (!entry.fromTable)
        return CLibrary::localFromUtc(utcSeconds);
    size_t i = entry.pieces.size() - 1;
    while (i > 0 && entry.pieces[i].fromUtc > utcSeconds)
        --i;
    return utcSeconds + entry.pieces[i].offset + UnixEpochLocal;
}

namespace {

// The first UTC second at which the wall clock of a year's pieces shows a local second, if it ever does: one
// candidate per offset, which counts where it falls within that offset's time.
template <typename Pieces> std::optional<qint64> firstShowing(const Pieces& pieces, qint64 localSeconds)
{
    const qint64 local = localSeconds - LocalZone::UnixEpochLocal;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const qint64 utc = local - pieces[i].offset;
        if (utc >= pieces[i].fromUtc && (i + 1 == pieces.size() || utc < pieces[i + 1].fromUtc))
            return utc;
    }
    return std::nullopt;
}

} // namespace

qint64 LocalZone::utcFromLocal(qint64 localSeconds)
{
    refreshIfDue();
    const Year& entry = yearOf(localSeconds);
    if (!entry.fromTable)
        return CLibrary::utcFromLocal(localSeconds);
    if (const std::optional<qint64> utc = firstShowing(entry.pieces, localSeconds))
        return *utc;
    const qint64 midnight = floorDiv(localSeconds, SecondsPerDay) * SecondsPerDay;
    const qint64 secondOfDay = localSeconds - midnight;
    if (const std::optional<qint64> utc = firstShowing(entry.pieces, midnight))
        return *utc + secondOfDay;
    if (const std::optional<qint64> utc = firstShowing(entry.pieces, midnight + 43200))
        return *utc + secondOfDay - 43200;
    return localSeconds - UnixEpochLocal - entry.pieces.front().offset;
}

bool LocalZone::exists(qint64 localSeconds)
{
    refreshIfDue();
    const Year& entry = yearOf(localSeconds);
    if (!entry.fromTable)
        return CLibrary::exists(localSeconds);
    return firstShowing(entry.pieces, localSeconds).has_value();
}
