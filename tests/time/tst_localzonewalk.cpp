#include "support/ZoneScope.h"
#include "time/CivilCalendar.h"
#include "time/DateStamp.h"
#include "time/LocalMinutes.h"
#include "time/LocalZone.h"

#include <QtTest>
#include <ctime>
#include <optional>
#include <vector>

// The zone's table against the C library, which answered every local-time question before: every minute of 1970
// to 2100, both ways, in zones with a summer time, one with a half-hour change and one without changes.

namespace {

constexpr qint64 Day = 86400;

// The local wall clock that the C library shows at a UTC second, as seconds since the DateStamp epoch.
qint64 cLocal(qint64 utc)
{
    const time_t t = static_cast<time_t>(utc);
    tm parts{};
    localtime_r(&t, &parts);
    return CivilCalendar::daysFromCivil(std::int64_t{parts.tm_year} + 1900, parts.tm_mon + 1, parts.tm_mday) * Day +
           parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

// How the program turned a local second into UTC before, through Qt's local time (the C library's mktime).
qint64 qtUtcFromLocal(qint64 local)
{
    const CivilCalendar::Civil c = CivilCalendar::civilFromDays(CivilCalendar::floorDiv(local, Day));
    const QDate date(static_cast<int>(c.year), c.month, c.day);
    const qint64 secondOfDay = CivilCalendar::floorMod(local, Day);
    const QDateTime exact(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(secondOfDay * 1000)), Qt::LocalTime);
    if (exact.isValid())
        return exact.toSecsSinceEpoch();
    const QDateTime midnight(date, QTime(0, 0), Qt::LocalTime);
    if (midnight.isValid())
        return midnight.toSecsSinceEpoch() + secondOfDay;
    return QDateTime(date, QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch() + secondOfDay - 43200;
}

QByteArray localText(qint64 local)
{
    return minuteText(static_cast<double>(CivilCalendar::floorDiv(local, Day)) +
                      static_cast<double>(CivilCalendar::floorMod(local, Day)) / Day)
        .toLatin1();
}

// An offset the C library keeps from a UTC second on.
struct Span
{
    qint64 fromUtc;
    qint64 offset;
};

} // namespace

class TestLocalZoneWalk : public QObject
{
    Q_OBJECT

private slots:
    void everyMinuteAgreesWithTheCLibrary_data();
    void everyMinuteAgreesWithTheCLibrary();
};

void TestLocalZoneWalk::everyMinuteAgreesWithTheCLibrary_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("changesAtLeast"); // offset changes 1970-2100 in the C library; 0: none at all
    QTest::newRow("Europe/London") << QByteArray("Europe/London") << 200;
    QTest::newRow("America/New_York") << QByteArray("America/New_York") << 200;
    QTest::newRow("Australia/Lord_Howe (half-hour change)") << QByteArray("Australia/Lord_Howe") << 200;
    QTest::newRow("Asia/Kolkata (no changes)") << QByteArray("Asia/Kolkata") << 0;
}

// Walks every UTC minute, comparing the wall clock with the C library's; then every local minute, whose UTC
// seconds the C library's offsets give: none in the hour the clocks skip, two in the hour they
// repeat. The table must show the same minutes, skip the same and name the first of two.
void TestLocalZoneWalk::everyMinuteAgreesWithTheCLibrary()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, changesAtLeast);
    const ZoneScope scope(zone);
    LocalZone& local = LocalZone::current();
    LocalMinutes minutes;

    const qint64 firstLocal = CivilCalendar::daysFromCivil(1970, 1, 1) * Day;
    const qint64 endLocal = CivilCalendar::daysFromCivil(2101, 1, 1) * Day;
    const qint64 firstUtc = firstLocal - LocalZone::UnixEpochLocal - 2 * Day;
    const qint64 endUtc = endLocal - LocalZone::UnixEpochLocal + 2 * Day;
    // The C library's offsets: read every hour, and where two readings differ, the second of the change found
    // by halving (no zone changes its offset twice within an hour). Past 2037 the C library works its answer out
    // from the zone's rule text at each call, which makes a reading per minute too slow for the suite.
    const auto cOffset = [](qint64 utc) { return cLocal(utc) - LocalZone::UnixEpochLocal - utc; };
    std::vector<Span> spans{{firstUtc, cOffset(firstUtc)}};
    for (qint64 utc = firstUtc + 3600; utc < endUtc; utc += 3600) {
        const qint64 offset = cOffset(utc);
        if (offset == spans.back().offset)
            continue;
        qint64 before = utc - 3600; // still the old offset
        qint64 after = utc;         // already the new one
        while (after - before > 1) {
            const qint64 middle = before + (after - before) / 2;
            (cOffset(middle) == offset ? after : before) = middle;
        }
        spans.push_back({after, offset});
    }
    size_t s = 0;
    for (qint64 utc = firstUtc; utc < endUtc; utc += 60) {
        while (s + 1 < spans.size() && spans[s + 1].fromUtc <= utc)
            ++s;
        const qint64 expected = utc + spans[s].offset + LocalZone::UnixEpochLocal;
        const qint64 got = local.localFromUtc(utc);
        if (got != expected)
            QFAIL(QByteArray("UTC second " + QByteArray::number(utc) + ": the table shows " + localText(got) +
                             ", the C library " + localText(expected))
                      .constData());
    }
    const int changes = static_cast<int>(spans.size()) - 1;
    QVERIFY2(changesAtLeast == 0 ? changes == 0 : changes >= changesAtLeast,
             qPrintable(QStringLiteral("the C library changed the offset %1 times").arg(changes)));

    s = 0;
    qint64 skipped = 0;
    qint64 repeated = 0;
    for (qint64 at = firstLocal; at < endLocal; at += 60) {
        const qint64 atUtc = at - LocalZone::UnixEpochLocal;
        // The span whose local time ends after this minute; the next one may begin before it ends.
        while (s + 1 < spans.size() && spans[s + 1].fromUtc + spans[s].offset <= at - LocalZone::UnixEpochLocal)
            ++s;
        std::optional<qint64> first;
        int showings = 0;
        for (size_t i = s; i < spans.size() && i <= s + 1; ++i) {
            const qint64 utc = atUtc - spans[i].offset;
            if (utc >= spans[i].fromUtc && (i + 1 == spans.size() || utc < spans[i + 1].fromUtc)) {
                ++showings;
                if (!first || utc < *first)
                    first = utc;
            }
        }
        const bool exists = minutes.exists(at / 60);
        const qint64 utc = local.utcFromLocal(at);
        if (showings == 0) {
            ++skipped;
            // The hour the clocks skip: counted on from midnight, as the program has always read it.
            const qint64 before = qtUtcFromLocal(at);
            if (exists || utc != before)
                QFAIL(QByteArray(localText(at) + " is skipped: the table says it exists " + QByteArray::number(exists) +
                                 ", UTC " + QByteArray::number(utc) + " against " + QByteArray::number(before))
                          .constData());
        } else {
            repeated += showings > 1 ? 1 : 0;
            if (!exists || utc != *first)
                QFAIL(QByteArray(localText(at) + " is shown " + QByteArray::number(showings) + " times, first at UTC " +
                                 QByteArray::number(*first) + ": the table gives " + QByteArray::number(utc) +
                                 ", exists " + QByteArray::number(exists))
                          .constData());
        }
    }
    // The zone with summer time skips and repeats an hour (half an hour at Lord Howe) each year.
    QCOMPARE(skipped > 0, changesAtLeast > 0);
    QCOMPARE(repeated > 0, changesAtLeast > 0);
}

QTEST_GUILESS_MAIN(TestLocalZoneWalk)
#include "tst_localzonewalk.moc"
