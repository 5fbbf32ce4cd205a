#include "support/ZoneScope.h"
#include "time/CivilCalendar.h"
#include "time/DateStamp.h"
#include "time/LocalZone.h"

#include <QtTest>

// Where the zone's table follows a change of zone, and what it answers where Qt cannot read the zone.

namespace {
constexpr qint64 Day = 86400;
// The steady clock of the zone under test.
qint64 steady = 0;
} // namespace

class TestLocalZone : public QObject
{
    Q_OBJECT

private slots:
    void followsAChangeOfZone_data();
    void followsAChangeOfZone();
    void zoneQtCannotReadIsAnsweredByTheCLibrary();
    void repeatedHourNamesItsFirstShowing();
};

void TestLocalZone::followsAChangeOfZone_data()
{
    QTest::addColumn<bool>("told");
    QTest::addColumn<qint64>("steadyAfter"); // seconds of the steady clock between the two questions
    QTest::addColumn<bool>("seen");
    QTest::newRow("told at once") << true << qint64(0) << true;
    QTest::newRow("not told, within the minute") << false << qint64(59) << false;
    QTest::newRow("not told, a minute later") << false << qint64(60) << true;
}

// A running program follows a user who changes the zone: at once when told, else within a minute, and without a
// look at the system between.
void TestLocalZone::followsAChangeOfZone()
{
    QFETCH(bool, told);
    QFETCH(qint64, steadyAfter);
    QFETCH(bool, seen);
    const ZoneScope scope("Europe/London");
    steady = 1000;
    LocalZone zone([] { return steady; });
    // 1 July 2025 12:00 UTC: 13:00 in London, 08:00 in New York.
    const qint64 utc = QDateTime(QDate(2025, 7, 1), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch();
    const qint64 noon = CivilCalendar::daysFromCivil(2025, 7, 1) * Day + 12 * 3600;
    QCOMPARE(zone.localFromUtc(utc), noon + 3600);

    qputenv("TZ", "America/New_York");
    tzset();
    if (told)
        LocalZone::noticeChange();
    steady += steadyAfter;
    QCOMPARE(zone.localFromUtc(utc), seen ? noon - 4 * 3600 : noon + 3600);
    QCOMPARE(zone.utcFromLocal(noon), seen ? utc + 4 * 3600 : utc - 3600);
}

// A TZ that names a file by its path is one Qt cannot name; the C library still can, and answers.
void TestLocalZone::zoneQtCannotReadIsAnsweredByTheCLibrary()
{
    if (!QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo")))
        QSKIP("no zone file Asia/Tokyo");
    const ZoneScope scope("/usr/share/zoneinfo/Asia/Tokyo");
    QVERIFY(!QTimeZone(QTimeZone::systemTimeZoneId()).isValid());
    const qint64 utc = QDateTime(QDate(2025, 7, 1), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch();
    const qint64 expected = CivilCalendar::daysFromCivil(2025, 7, 1) * Day + 21 * 3600;
    QCOMPARE(LocalZone::current().localFromUtc(utc), expected);
    QCOMPARE(LocalZone::current().utcFromLocal(expected), utc);
    QCOMPARE(stampFromUtcMSecs(utc * 1000 + 999), MakeDate(2025, 7, 1) + MakeTime(21, 0, 0));
}

// The C library's answer for a minute of the repeated hour depended on the conversion before it; the table's is
// always the first showing.
void TestLocalZone::repeatedHourNamesItsFirstShowing()
{
    const ZoneScope scope("Europe/London");
    const DateStamp repeated = MakeDate(2025, 10, 26) + MakeTime(1, 30, 0);
    const QDateTime summer(QDate(2025, 10, 26), QTime(0, 30), QTimeZone::utc());
    QCOMPARE(dateTimeFromStamp(repeated), summer);
    QCOMPARE(stampFromDateTime(summer), repeated);
    QCOMPARE(stampFromDateTime(summer.addSecs(3600)), repeated);
}

QTEST_GUILESS_MAIN(TestLocalZone)
#include "tst_localzone.moc"
