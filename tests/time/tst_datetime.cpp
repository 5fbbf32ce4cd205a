#include "support/TestEnvironment.h"
#include "time/Clock.h"
#include "time/DateStamp.h"

#include <QDate>
#include <QLocale>
#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr qint64 JulianDayOfEpoch = 2415019; // QDate's Julian day of 30 December 1899

// The reference stamp of the examples: Sunday 5 January 1997 21:07:09.
DateStamp Example()
{
    return MakeDate(1997, 1, 5) + MakeTime(21, 7, 9);
}

// Expected stamps in the tables: year 0 means "a time alone" (whole part 0).
DateStamp Expected(int y, int mo, int d, int h, int mi, int s)
{
    return (y == 0 ? 0.0 : MakeDate(y, mo, d)) + MakeTime(h, mi, s);
}

QString Describe(DateStamp s)
{
    return QStringLiteral("%1 (%2)").arg(normalStampText(s), QString::number(s, 'f', 8));
}

} // namespace

class TestDateTime : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestEnvironment::pinLocale(QStringLiteral("en_GB")); }
    void cleanup() { TestEnvironment::pinLocale(QStringLiteral("en_GB")); }
    void storedFormReadsAsTheGeneralReader_data();
    void storedFormReadsAsTheGeneralReader();

    void everyDayRoundTrips();
    void makeDateRollsOver_data();
    void makeDateRollsOver();
    void makeTimeRollsOver_data();
    void makeTimeRollsOver();
    void partsRoundToTheSecond_data();
    void partsRoundToTheSecond();
    void daysBeforeTheEpoch();
    void equalAtWholeSeconds_data();
    void equalAtWholeSeconds();
    void secondsRoundLikeLlround();
    void unusableStampsStayDefined();

    void formatPatterns_data();
    void formatPatterns();
    void formatText();
    void numberPicture00_data();
    void numberPicture00();

    void parseAccepted_data();
    void parseAccepted();
    void parseRejected_data();
    void parseRejected();
    void dateAndTimeOfText();
    void yearFromClock_data();
    void yearFromClock();
    void parserFollowsLocaleChange();
    void timesWithDotsInTheirLocales_data();
    void timesWithDotsInTheirLocales();

    void roundTripNormalForm_data();
    void roundTripNormalForm();
    void roundTripMediumForms_data();
    void roundTripMediumForms();
    void roundTripShortDate_data();
    void roundTripShortDate();

    void roundTripEveryLocale();
    void normalFormOfAnyAcceptedText();

    void manualClock();
    void systemClockIsWholeSeconds();
    void qtDateTimeConversions();
};

// Every day from 1600 to 2400 against QDate, an independent calendar: the day numbers are consecutive,
// each day reads back as itself, the day of the year counts up from 1 and the weekdays cycle.
void TestDateTime::everyDayRoundTrips()
{
    const DateStamp first = MakeDate(1600, 1, 1);
    QCOMPARE(static_cast<qint64>(first), QDate(1600, 1, 1).toJulianDay() - JulianDayOfEpoch);
    DateStamp expected = first;
    int expectedDayOfYear = 1;
    int expectedWeekday = WeekdayOf(first);
    for (QDate d(1600, 1, 1); d <= QDate(2400, 12, 31); d = d.addDays(1)) {
        const DateStamp s = MakeDate(d.year(), d.month(), d.day());
        if (s != expected || YearOf(s) != d.year() || MonthOf(s) != d.month() || DayOf(s) != d.day() ||
            DayOfYear(s) != expectedDayOfYear || WeekdayOf(s) != expectedWeekday || DayOfYear(s) != d.dayOfYear() ||
            WeekdayOf(s) != d.dayOfWeek() % 7 + 1)
            QFAIL(qPrintable(QStringLiteral("day %1 reads back as %2-%3-%4, day of year %5, weekday %6")
                                 .arg(d.toString(Qt::ISODate))
                                 .arg(YearOf(s))
                                 .arg(MonthOf(s))
                                 .arg(DayOf(s))
                                 .arg(DayOfYear(s))
                                 .arg(WeekdayOf(s))));
        expected += 1.0;
        expectedDayOfYear = d.month() == 12 && d.day() == 31 ? 1 : expectedDayOfYear + 1;
        expectedWeekday = expectedWeekday % 7 + 1;
    }
}

void TestDateTime::makeDateRollsOver_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("plain date") << 1997 << 1 << 5 << QDate(1997, 1, 5);
    QTest::newRow("epoch") << 1899 << 12 << 30 << QDate(1899, 12, 30);
    // A monthly cycle from 31 January lands on the days after February's end.
    QTest::newRow("31 Feb 1997 is 3 Mar") << 1997 << 2 << 31 << QDate(1997, 3, 3);
    QTest::newRow("31 Feb 1996 is 2 Mar (leap)") << 1996 << 2 << 31 << QDate(1996, 3, 2);
    QTest::newRow("month 14 is February of the next year") << 1996 << 14 << 5 << QDate(1997, 2, 5);
    QTest::newRow("month 0 is December before") << 1997 << 0 << 15 << QDate(1996, 12, 15);
    QTest::newRow("month -1 is November before") << 1997 << -1 << 15 << QDate(1996, 11, 15);
    QTest::newRow("month -11 is January before") << 1997 << -11 << 1 << QDate(1996, 1, 1);
    QTest::newRow("month -12 is December two years before") << 1997 << -12 << 1 << QDate(1995, 12, 1);
    QTest::newRow("month 25 is January two years on") << 1997 << 25 << 1 << QDate(1999, 1, 1);
    QTest::newRow("day 0 is the last of the month before") << 1997 << 3 << 0 << QDate(1997, 2, 28);
    QTest::newRow("day 0 of March in a leap year") << 2024 << 3 << 0 << QDate(2024, 2, 29);
    QTest::newRow("day 0 of January") << 1997 << 1 << 0 << QDate(1996, 12, 31);
    QTest::newRow("day 31 of a 30-day month") << 1997 << 4 << 31 << QDate(1997, 5, 1);
    QTest::newRow("negative day") << 1997 << 3 << -1 << QDate(1997, 2, 27);
    QTest::newRow("day 366 of a leap year") << 1996 << 1 << 366 << QDate(1996, 12, 31);
    QTest::newRow("day 400") << 1997 << 1 << 400 << QDate(1998, 2, 4);
    // A yearly cycle from 29 February: MakeDate of a common year gives 1 March.
    QTest::newRow("29 Feb of a common year") << 2025 << 2 << 29 << QDate(2025, 3, 1);
    QTest::newRow("29 Feb 1900 (not a leap year)") << 1900 << 2 << 29 << QDate(1900, 3, 1);
    QTest::newRow("29 Feb 2000 (a leap year)") << 2000 << 2 << 29 << QDate(2000, 2, 29);
    QTest::newRow("16-bit extremes of the rules")
        << 32767 << 32767 << 32767 << QDate(32767, 1, 1).addMonths(32766).addDays(32766);
    QTest::newRow("negative month and day together")
        << 2000 << -32768 << -32768 << QDate(2000, 1, 1).addMonths(-32769).addDays(-32769);
}

void TestDateTime::makeDateRollsOver()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, expected);
    const DateStamp s = MakeDate(year, month, day);
    QCOMPARE(s, static_cast<double>(expected.toJulianDay() - JulianDayOfEpoch));
    QCOMPARE(TimeOf(s), 0.0);
    if (expected.year() > 0) {
        QCOMPARE(YearOf(s), expected.year());
        QCOMPARE(MonthOf(s), expected.month());
        QCOMPARE(DayOf(s), expected.day());
    }
}

void TestDateTime::makeTimeRollsOver_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<qint64>("seconds");

    QTest::newRow("09:30") << 9 << 30 << 0 << qint64{34200};
    QTest::newRow("midnight") << 0 << 0 << 0 << qint64{0};
    QTest::newRow("90 minutes") << 0 << 90 << 0 << qint64{5400};
    QTest::newRow("61 seconds") << 0 << 0 << 61 << qint64{61};
    QTest::newRow("25 hours into the next day") << 25 << 0 << 0 << qint64{90000};
    QTest::newRow("minus one minute is the day before") << 0 << -1 << 0 << qint64{-60};
}

void TestDateTime::makeTimeRollsOver()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(qint64, seconds);
    QCOMPARE(stampSeconds(MakeTime(hour, minute, second)), seconds);
}

void TestDateTime::partsRoundToTheSecond_data()
{
    QTest::addColumn<double>("stamp");
    QTest::addColumn<QString>("expected"); // yyyy-MM-dd HH:mm:ss

    // 09:30:00 as a stored double falls a hair short of the second; it must never read 09:29:59.
    QTest::newRow("09:30 stored short of the second") << 0.395833333 << QStringLiteral("1899-12-30 09:30:00");
    QTest::newRow("09:30 stored beyond the second") << 0.3958334 << QStringLiteral("1899-12-30 09:30:00");
    QTest::newRow("nine and a half hours") << 9.5 / 24 << QStringLiteral("1899-12-30 09:30:00");
    // Half a second before midnight belongs to the next day, for the date parts too.
    QTest::newRow("23:59:59.6 rounds into the next day")
        << MakeDate(1996, 12, 31) + (86399.6 / 86400) << QStringLiteral("1997-01-01 00:00:00");
    QTest::newRow("23:59:59.4 stays") << MakeDate(1996, 12, 31) + (86399.4 / 86400)
                                      << QStringLiteral("1996-12-31 23:59:59");
    QTest::newRow("example") << Example() << QStringLiteral("1997-01-05 21:07:09");
    QTest::newRow("far year") << MakeDate(9999, 12, 31) + MakeTime(23, 59, 59) << QStringLiteral("9999-12-31 23:59:59");
}

void TestDateTime::partsRoundToTheSecond()
{
    QFETCH(double, stamp);
    QFETCH(QString, expected);
    const QString actual = QStringLiteral("%1-%2-%3 %4:%5:%6")
                               .arg(YearOf(stamp), 4, 10, QLatin1Char('0'))
                               .arg(MonthOf(stamp), 2, 10, QLatin1Char('0'))
                               .arg(DayOf(stamp), 2, 10, QLatin1Char('0'))
                               .arg(HourOf(stamp), 2, 10, QLatin1Char('0'))
                               .arg(MinuteOf(stamp), 2, 10, QLatin1Char('0'))
                               .arg(SecondOf(stamp), 2, 10, QLatin1Char('0'));
    QCOMPARE(actual, expected);
    QCOMPARE(MinuteOfDay(stamp), HourOf(stamp) * 60 + MinuteOf(stamp));
    QVERIFY(sameSecond(DateOf(stamp) + TimeOf(stamp), stamp));
    QCOMPARE(DateOf(stamp), std::floor(DateOf(stamp)));
    QVERIFY(TimeOf(stamp) >= 0.0 && TimeOf(stamp) < 1.0);
}

// Days before 30 December 1899 run forward from their own midnight, so stamps stay ordered and
// DateOf + TimeOf gives the stamp back.
void TestDateTime::daysBeforeTheEpoch()
{
    const DateStamp morning = MakeDate(1899, 12, 29) + MakeTime(6, 0, 0);
    QCOMPARE(morning, -0.75);
    QCOMPARE(DayOf(morning), 29);
    QCOMPARE(HourOf(morning), 6);
    QCOMPARE(DateOf(morning), -1.0);
    QCOMPARE(TimeOf(morning), 0.25);
    QVERIFY(MakeDate(1899, 12, 29) < morning && morning < MakeDate(1899, 12, 30));
    QCOMPARE(ParseStamp(u"29-Dec-1899 06:00 AM").value_or(99), -0.75);
    QCOMPARE(FormatStamp(-0.75, u"dddd"), QStringLiteral("Friday"));
    QCOMPARE(normalStampText(MakeDate(1600, 3, 1) + MakeTime(23, 59, 0)), QStringLiteral("01-Mar-1600 11:59 PM"));
    QCOMPARE(YearOf(MakeDate(100, 1, 1)), 100);
}

void TestDateTime::equalAtWholeSeconds_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("same");

    const DateStamp s = Example();
    QTest::newRow("identical") << s << s << true;
    QTest::newRow("0.4 s apart") << s << s + 0.4 / 86400 << true;
    QTest::newRow("one second apart") << s << s + 1.0 / 86400 << false;
    QTest::newRow("09:30 two ways") << 0.395833333 << MakeTime(9, 30, 0) << true;
    QTest::newRow("date and time sum") << MakeDate(1997, 1, 5) + 0.395833333 << MakeDate(1997, 1, 5) + 9.5 / 24 << true;
    QTest::newRow("different days, same time") << MakeDate(1997, 1, 5) << MakeDate(1997, 1, 6) << false;
}

void TestDateTime::equalAtWholeSeconds()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, same);
    QCOMPARE(sameSecond(a, b), same);
    QCOMPARE(sameSecond(b, a), same);
    QCOMPARE(stampSeconds(a) == stampSeconds(b), same);
}

// The rounding to whole seconds is the library's llround of the seconds (halves away from zero), for stamps
// at and next to half seconds, before and after the epoch, and up to the clamp.
void TestDateTime::secondsRoundLikeLlround()
{
    std::vector<double> seconds;
    for (const double whole : {0.0, 1.0, 59.0, 86399.0, 3.0e9, 8.6e14, 4.5035996e15, 6.0e16}) {
        for (const double sign : {1.0, -1.0}) {
            const double x = sign * whole;
            for (const double rest : {0.0, 0.25, 0.5, 0.75})
                seconds.push_back(x + sign * rest);
        }
    }
    std::vector<double> stamps;
    for (const double x : seconds) {
        const double s = x / 86400.0;
        stamps.push_back(s);
        stamps.push_back(std::nextafter(s, 1e300));
        stamps.push_back(std::nextafter(s, -1e300));
    }
    // Half a second after 09:30 as stored by another tool, and the stamps beyond the clamp.
    stamps.insert(stamps.end(), {0.395833333 + 0.5 / 86400, 7.0e11, -7.0e11, 7.5e11, -1e300, 1e300});
    for (const double s : stamps) {
        const double clamped = std::clamp(s, -7.0e11, 7.0e11);
        QVERIFY2(stampSeconds(s) == std::llround(clamped * 86400.0), qPrintable(QString::number(s, 'g', 17)));
    }
}

// Stamps come from stored numbers too; no double may lead to undefined behaviour or an out-of-range part.
void TestDateTime::unusableStampsStayDefined()
{
    for (double s : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     1e300, -1e300}) {
        QVERIFY(MonthOf(s) >= 1 && MonthOf(s) <= 12);
        QVERIFY(DayOf(s) >= 1 && DayOf(s) <= 31);
        QVERIFY(HourOf(s) >= 0 && HourOf(s) <= 23);
        QVERIFY(DayOfYear(s) >= 1 && DayOfYear(s) <= 366);
        QVERIFY(WeekdayOf(s) >= 1 && WeekdayOf(s) <= 7);
        QVERIFY(!FormatStamp(s, u"dddd").isEmpty());
    }
    QCOMPARE(stampSeconds(std::nan("")), qint64{0});
    // The extremes of int roll over without overflow and keep their order.
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    QVERIFY(std::isfinite(MakeDate(kMax, kMax, kMax)) && std::isfinite(MakeDate(kMin, kMin, kMin)));
    QVERIFY(MakeDate(kMin, kMin, kMin) < MakeDate(0, 1, 1) && MakeDate(0, 1, 1) < MakeDate(kMax, kMax, kMax));
    QCOMPARE(MakeTime(kMax, 0, 0) * 86400.0, static_cast<double>(kMax) * 3600.0);
}

void TestDateTime::formatPatterns_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // Every pattern but the user's short date writes the same text in every language.
    for (const char* locale : {"en_GB", "en_US", "de_DE"}) {
        const QString l = QString::fromLatin1(locale);
        auto row = [&](const char* pattern, const char* expected) {
            QTest::addRow("%s %s", locale, pattern) << l << QString::fromLatin1(pattern) << QString::fromUtf8(expected);
        };
        row("medium date", "05-Jan-97");
        row("normal date", "05-Jan-1997");
        row("medium time", "09:07 PM");
        row("short time", "21:07");
        row("hh:mm:ss", "21:07:09");
        row("hh:mm", "21:07");
        row("ddd, ", "Sun, ");
        row("dddd", "Sunday");
        row("Medium Date", "05-Jan-97");
        row("DDDD", "Sunday");
        row("no such pattern", "");
    }
    QTest::newRow("en_GB short date") << QStringLiteral("en_GB") << QStringLiteral("short date")
                                      << QStringLiteral("05/01/1997");
    QTest::newRow("en_GB short Date") << QStringLiteral("en_GB") << QStringLiteral("short Date")
                                      << QStringLiteral("05/01/1997");
    QTest::newRow("en_US short date") << QStringLiteral("en_US") << QStringLiteral("short date")
                                      << QStringLiteral("1/5/97");
    QTest::newRow("de_DE short date") << QStringLiteral("de_DE") << QStringLiteral("SHORT DATE")
                                      << QStringLiteral("05.01.97");
}

void TestDateTime::formatPatterns()
{
    QFETCH(QString, locale);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    TestEnvironment::pinLocale(locale);
    QCOMPARE(FormatStamp(Example(), pattern), expected);
}

void TestDateTime::formatText()
{
    QCOMPARE(FormatStamp(u"5/1/97 21:07:09", u"dddd"), QStringLiteral("Sunday"));
    QCOMPARE(FormatStamp(u"9:30", u"medium time"), QStringLiteral("09:30 AM"));
    // A time alone stands on day 0, 30 December 1899, a Saturday.
    QCOMPARE(FormatStamp(u"9:30", u"dddd"), QStringLiteral("Saturday"));
    QCOMPARE(FormatStamp(u"1:30", u"short time"), QStringLiteral("01:30"));
    QCOMPARE(FormatStamp(u"not a date", u"dddd"), QString());
    QCOMPARE(normalStampText(MakeDate(1997, 1, 5) + MakeTime(9, 30, 0)), QStringLiteral("05-Jan-1997 09:30 AM"));
    QCOMPARE(normalStampText(MakeDate(2030, 12, 31) + MakeTime(0, 5, 0)), QStringLiteral("31-Dec-2030 12:05 AM"));
    QCOMPARE(normalStampText(MakeDate(2030, 12, 31) + MakeTime(12, 0, 0)), QStringLiteral("31-Dec-2030 12:00 PM"));
    QCOMPARE(FormatStamp(MakeDate(2030, 6, 1), u"normal date") + u' ' +
                 FormatStamp(MakeDate(2030, 6, 1), u"medium time"),
             normalStampText(MakeDate(2030, 6, 1)));
}

void TestDateTime::numberPicture00_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << qint64{0} << QStringLiteral("00");
    QTest::newRow("7") << qint64{7} << QStringLiteral("07");
    QTest::newRow("10") << qint64{10} << QStringLiteral("10");
    QTest::newRow("59") << qint64{59} << QStringLiteral("59");
    QTest::newRow("123") << qint64{123} << QStringLiteral("123");
    QTest::newRow("-7") << qint64{-7} << QStringLiteral("-07");
    QTest::newRow("min") << std::numeric_limits<qint64>::min() << QStringLiteral("-9223372036854775808");
}

void TestDateTime::numberPicture00()
{
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber00(n), expected);
}

void TestDateTime::parseAccepted_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    auto row = [](const char* locale, const char* text, DateStamp expected) {
        QTest::addRow("%s \"%s\"", locale, text) << QString::fromLatin1(locale) << QString::fromUtf8(text) << expected;
    };
    // Stored texts and times read the same in every locale.
    for (const char* l : {"en_GB", "en_US", "de_DE"}) {
        row(l, "05-Jan-1997 09:30 AM", Expected(1997, 1, 5, 9, 30, 0));
        row(l, "05-Jan-97 09:30 AM", Expected(1997, 1, 5, 9, 30, 0));
        row(l, "05-Jan-97 09:07 PM", Expected(1997, 1, 5, 21, 7, 0));
        row(l, "05-JAN-97 09:07 pm", Expected(1997, 1, 5, 21, 7, 0));
        row(l, "Sun, 05-Jan-97", Expected(1997, 1, 5, 0, 0, 0));
        row(l, "Sunday 5 January 1997 21:07:09", Expected(1997, 1, 5, 21, 7, 9));
        row(l, "January 5, 1997 9pm", Expected(1997, 1, 5, 21, 0, 0));
        row(l, "Sept 5 2001", Expected(2001, 9, 5, 0, 0, 0));
        row(l, "2025-03-01 09:00", Expected(2025, 3, 1, 9, 0, 0));
        row(l, "2025-03-01T09:30", Expected(2025, 3, 1, 9, 30, 0));
        row(l, "2025-03-01", Expected(2025, 3, 1, 0, 0, 0));
        row(l, "09:30", Expected(0, 0, 0, 9, 30, 0));
        row(l, "9:30", Expected(0, 0, 0, 9, 30, 0));
        row(l, "01:30", Expected(0, 0, 0, 1, 30, 0));
        row(l, "21:07:09", Expected(0, 0, 0, 21, 7, 9));
        row(l, "23:59:59", Expected(0, 0, 0, 23, 59, 59));
        row(l, "0:0", Expected(0, 0, 0, 0, 0, 0));
        row(l, "  09:30  ", Expected(0, 0, 0, 9, 30, 0));
        // Midnight and noon in 12-hour form.
        row(l, "12:00 AM", Expected(0, 0, 0, 0, 0, 0));
        row(l, "12:30 am", Expected(0, 0, 0, 0, 30, 0));
        row(l, "12:00 PM", Expected(0, 0, 0, 12, 0, 0));
        row(l, "00:30 AM", Expected(0, 0, 0, 0, 30, 0));
        row(l, "9:30 p.m.", Expected(0, 0, 0, 21, 30, 0));
        row(l, "9:30 a.m.", Expected(0, 0, 0, 9, 30, 0));
        row(l, "9:30PM", Expected(0, 0, 0, 21, 30, 0));
        row(l, "9:30 p", Expected(0, 0, 0, 21, 30, 0));
        row(l, "9 AM", Expected(0, 0, 0, 9, 0, 0));
        row(l, "11:59:59 PM", Expected(0, 0, 0, 23, 59, 59));
        // Day 13 cannot be a month: the other order is read in every locale.
        row(l, "13/1/97", Expected(1997, 1, 13, 0, 0, 0));
        row(l, "1/13/97", Expected(1997, 1, 13, 0, 0, 0));
        // Time before the date, and a comma between them.
        row(l, "09:30 AM 05-Jan-97", Expected(1997, 1, 5, 9, 30, 0));
        row(l, "05-Jan-1997, 09:30", Expected(1997, 1, 5, 9, 30, 0));
        // The POSIX window of two-digit years, at both of its edges.
        row(l, "01-Jan-69", Expected(1969, 1, 1, 0, 0, 0));
        row(l, "31-Dec-68", Expected(2068, 12, 31, 0, 0, 0));
        row(l, "01-Jan-00", Expected(2000, 1, 1, 0, 0, 0));
        row(l, "05-Jan-2030 09:30 AM", Expected(2030, 1, 5, 9, 30, 0));
        row(l, "29-Feb-2000", Expected(2000, 2, 29, 0, 0, 0));
        row(l, "05-Jan-0050", Expected(50, 1, 5, 0, 0, 0));
        row(l, "31-Dec-9999 11:59 PM", Expected(9999, 12, 31, 23, 59, 0));
        row(l, "1997 Jan 5", Expected(1997, 1, 5, 0, 0, 0));
        row(l, "97-Jan-05", Expected(1997, 1, 5, 0, 0, 0));
        row(l, "97/01/05", Expected(1997, 1, 5, 0, 0, 0));
        row(l, "5Jan97", Expected(1997, 1, 5, 0, 0, 0));
        row(l, "1997/01/05", Expected(1997, 1, 5, 0, 0, 0));
        row(l, "05-Jan-97\t09:30", Expected(1997, 1, 5, 9, 30, 0));
        row(l, "Sun,05-Jan-97", Expected(1997, 1, 5, 0, 0, 0));
        row(l, "5 Jan 1997 at 9:30", Expected(1997, 1, 5, 9, 30, 0));
        row(l, "9:30:15 pm", Expected(0, 0, 0, 21, 30, 15));
        row(l, "2025-03-01T09:30:15", Expected(2025, 3, 1, 9, 30, 15));
    }
    // Numeric dates in the order of the user's short date form.
    row("en_GB", "05/01/1997 09:30", Expected(1997, 1, 5, 9, 30, 0));
    row("en_GB", "5/1/97 9:30", Expected(1997, 1, 5, 9, 30, 0));
    row("en_GB", "05-01-1997", Expected(1997, 1, 5, 0, 0, 0));
    row("en_GB", "05.01.1997", Expected(1997, 1, 5, 0, 0, 0));
    row("en_GB", "05 01 1997", Expected(1997, 1, 5, 0, 0, 0));
    row("en_GB", "29/02/2024 23:59", Expected(2024, 2, 29, 23, 59, 0));
    row("en_US", "1/5/97", Expected(1997, 1, 5, 0, 0, 0));
    row("en_US", "5/1/97 9:30", Expected(1997, 5, 1, 9, 30, 0));
    row("en_US", "1/5/1997 9:30 PM", Expected(1997, 1, 5, 21, 30, 0));
    row("en_US", "Jan 5, 1997 9:30 PM", Expected(1997, 1, 5, 21, 30, 0));
    row("de_DE", "05.01.97 09:30", Expected(1997, 1, 5, 9, 30, 0));
    row("de_DE", "5.1.1997", Expected(1997, 1, 5, 0, 0, 0));
    row("de_DE", "5. Januar 1997 21:07", Expected(1997, 1, 5, 21, 7, 0));
    row("de_DE", "5. Jan. 1997", Expected(1997, 1, 5, 0, 0, 0));
    row("de_DE", "05-Dez-97", Expected(1997, 12, 5, 0, 0, 0));
    row("de_DE", "05-Mär-97", Expected(1997, 3, 5, 0, 0, 0));
    row("de_DE", "1. märz 2025", Expected(2025, 3, 1, 0, 0, 0));
    row("de_DE", "So., 05.01.97", Expected(1997, 1, 5, 0, 0, 0));
    row("de_DE", "Sonntag, 5. Januar 1997", Expected(1997, 1, 5, 0, 0, 0));
    row("de_DE", "2025. 03. 01.", Expected(2025, 3, 1, 0, 0, 0));
    // Other languages the user may have: names with dots, Spanish a. m., right-to-left marks and digits.
    row("fr_FR", "5 janv. 1997 9:30", Expected(1997, 1, 5, 9, 30, 0));
    row("fr_FR", "mar. 5 mars 2024", Expected(2024, 3, 5, 0, 0, 0));
    row("fr_FR", "5 févr. 2024", Expected(2024, 2, 5, 0, 0, 0));
    row("es_ES", "5/1/97 9:30 p. m.", Expected(1997, 1, 5, 21, 30, 0));
    row("es_ES", "5 mar 2024", Expected(2024, 3, 5, 0, 0, 0));
    row("sv_SE", "1997-01-05", Expected(1997, 1, 5, 0, 0, 0));
    row("sv_SE", "05-Jan-12", Expected(2012, 1, 5, 0, 0, 0));
    row("hu_HU", "1997. 01. 05. 9:30", Expected(1997, 1, 5, 9, 30, 0));
    row("bg_BG", "5.01.97 г. 9:30", Expected(1997, 1, 5, 9, 30, 0));
    // In Nheengatu "pm" is also July: after a time it is the marker, beside a day the month.
    row("yrl_BR", "05-Jan-97 09:30 PM", Expected(1997, 1, 5, 21, 30, 0));
    row("yrl_BR", "5 pm 1997", Expected(1997, 7, 5, 0, 0, 0));
    row("ff_Adlm_SN", "\U0001E951-\U0001E951-\U0001E951\U0001E959\U0001E959\U0001E957", Expected(1997, 1, 1, 0, 0, 0));
    row("ar_EG", "٥\u200f/١\u200f/١٩٩٧", Expected(1997, 1, 5, 0, 0, 0));
    row("C", "5 Jan 1997", Expected(1997, 1, 5, 0, 0, 0));
    // Japanese writes the marker before the time.
    row("ja_JP", "1997/01/05 午後9:30", Expected(1997, 1, 5, 21, 30, 0));
}

void TestDateTime::parseAccepted()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, expected);
    TestEnvironment::pinLocale(locale);
    const std::optional<DateStamp> s = ParseStamp(text);
    QVERIFY2(s.has_value(), qPrintable(text));
    QVERIFY2(sameSecond(*s, expected), qPrintable(Describe(*s) + QStringLiteral(" != ") + Describe(expected)));
    QVERIFY(IsStampText(text));
    // A date alone has no fraction, a time alone no whole part.
    QCOMPARE(DateOf(*s), DateOf(expected));
    QCOMPARE(TimeOf(*s), TimeOf(expected));
}

void TestDateTime::parseRejected_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    for (const char* l : {"en_GB", "en_US", "de_DE"}) {
        auto row = [&](const char* text) {
            QTest::addRow("%s \"%s\"", l, text) << QString::fromLatin1(l) << QString::fromUtf8(text);
        };
        row("");
        row("   ");
        row("abc");
        row("31/02/1997");
        row("02/31/1997");
        row("29/02/1900");
        row("32/01/1997");
        row("00/01/1997");
        row("05/00/1997");
        row("05-Jan-10000");
        row("05-Jan-0000");
        row("25:00");
        row("24:00");
        row("10:61");
        row("9:30:60");
        row("13:00 PM");
        row("0:30 PM");
        row("123:00");
        row("9:300");
        row("9:30 xyz");
        row("xyz 9:30");
        row("05-Foo-97");
        // A bare number is neither a date nor a time.
        row("30");
        row("1997");
        row("12345");
        // A day and a month without a year: no year is guessed from the clock.
        row("05/01");
        row("5 Jan");
        row("5 Jan 9:30");
        row("9.30");
        row("Jan 1997");
        row("9:");
        row(":30");
        row("9::30");
        row("9:30:");
        row("9:30:15.5");
        row("9:30 AM PM");
        row("AM");
        row("Sunday");
        row("Sun, ");
        row("05/01/1997/");
        row("-05/01/1997");
        row("05/01/1997-09:30");
        row("05/01/97 09:30 10:00");
        row("05 09:30 Jan 97");
        row("Jan Feb 97");
        row("05/01/1997 1");
        row("5/1/97/3");
        row("05-Jan-97 + 1");
        // An impossible date is refused, never read in another order as some other day.
        row("31/02/24");
        row("02/31/24");
        row("31 Feb 24");
        row("Feb 31 24");
        row("30/02/1997 09:30");
        row("9h30");
        row("2025-03-01T09:30Z");
        row("13T5 Jan");
        row("5//1/97");
        row("5/-1/97");
        // Names are read around the date, not inside it.
        row("13 Monday 5.1997");
        row("5 Jan at 1997");
        // English AM and PM follow the time.
        row("PM 9:30");
        row("pm5");
    }
}

void TestDateTime::parseRejected()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    TestEnvironment::pinLocale(locale);
    const std::optional<DateStamp> s = ParseStamp(text);
    QVERIFY2(!s.has_value(), qPrintable(s ? Describe(*s) : QString()));
    QVERIFY(!IsStampText(text));
    QVERIFY(!DateOf(QStringView(text)).has_value());
    QVERIFY(!TimeOf(QStringView(text)).has_value());
    QCOMPARE(FormatStamp(QStringView(text), u"dddd"), QString());
}

void TestDateTime::dateAndTimeOfText()
{
    QCOMPARE(DateOf(u"09:30").value_or(-1), 0.0);
    QVERIFY(sameSecond(TimeOf(u"09:30").value_or(-1), 9.5 / 24));
    QCOMPARE(TimeOf(u"05-Jan-97").value_or(-1), 0.0);
    QCOMPARE(DateOf(u"05-Jan-97 09:30 AM").value_or(-1), MakeDate(1997, 1, 5));
    QVERIFY(sameSecond(TimeOf(u"05-Jan-97 09:30 AM").value_or(-1), MakeTime(9, 30, 0)));
    QCOMPARE(DateOf(u"0:0").value_or(-1), 0.0);
    QCOMPARE(TimeOf(u"0:0").value_or(-1), 0.0);
    // The repeat interval of a row is read as a time of day.
    QCOMPARE(MinuteOfDay(TimeOf(u"01:30").value_or(-1)), 90);
}

void TestDateTime::yearFromClock_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected"); // -1: rejected

    QTest::newRow("en_GB day and month") << QStringLiteral("en_GB") << QStringLiteral("5/1") << MakeDate(2024, 1, 5);
    QTest::newRow("en_US month and day") << QStringLiteral("en_US") << QStringLiteral("5/1") << MakeDate(2024, 5, 1);
    // Without a year the order of the user's form is the only reading: 1.30 is no 30 January.
    QTest::newRow("en_GB no other order") << QStringLiteral("en_GB") << QStringLiteral("1/13") << -1.0;
    QTest::newRow("en_GB time with a dot") << QStringLiteral("en_GB") << QStringLiteral("1.30") << -1.0;
    QTest::newRow("de_DE day and month with dots")
        << QStringLiteral("de_DE") << QStringLiteral("5.1.") << MakeDate(2024, 1, 5);
    QTest::newRow("name and time") << QStringLiteral("en_GB") << QStringLiteral("5 Jan 9:30")
                                   << MakeDate(2024, 1, 5) + MakeTime(9, 30, 0);
    QTest::newRow("name first") << QStringLiteral("en_US") << QStringLiteral("Jan 5") << MakeDate(2024, 1, 5);
    // 2024 is a leap year on the clock.
    QTest::newRow("29 February of the clock's year")
        << QStringLiteral("en_GB") << QStringLiteral("29/2") << MakeDate(2024, 2, 29);
    QTest::newRow("full date unchanged") << QStringLiteral("en_GB") << QStringLiteral("5/1/97") << MakeDate(1997, 1, 5);
    QTest::newRow("time alone unchanged") << QStringLiteral("en_GB") << QStringLiteral("9:30") << MakeTime(9, 30, 0);
    QTest::newRow("bare number still rejected") << QStringLiteral("en_GB") << QStringLiteral("5") << -1.0;
    QTest::newRow("invalid day and month") << QStringLiteral("en_GB") << QStringLiteral("31/2") << -1.0;
}

void TestDateTime::yearFromClock()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, expected);
    TestEnvironment::pinLocale(locale);
    const ManualClock clock(MakeDate(2024, 6, 15) + MakeTime(12, 0, 0));
    const std::optional<DateStamp> s = ParseStamp(text, clock);
    QCOMPARE(IsStampText(text, clock), s.has_value());
    if (expected < 0) {
        QVERIFY(!s.has_value());
        return;
    }
    QVERIFY2(s.has_value(), qPrintable(text));
    QVERIFY2(sameSecond(*s, expected), qPrintable(Describe(*s)));
}

void TestDateTime::timesWithDotsInTheirLocales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected"); // -1: rejected

    auto row = [](const char* locale, const char* text, DateStamp expected) {
        QTest::addRow("%s \"%s\"", locale, text) << QString::fromLatin1(locale) << QString::fromUtf8(text) << expected;
    };
    // Finnish, Danish and Indonesian write their times with a dot: what a user of theirs types is that time.
    for (const char* l : {"fi_FI", "da_DK", "id_ID"}) {
        row(l, "21.07", MakeTime(21, 7, 0));
        row(l, "9.30", MakeTime(9, 30, 0));
        row(l, "21.07.09", MakeTime(21, 7, 9));
        // Not 21 July 2000.
        row(l, "21.07.00", MakeTime(21, 7, 0));
        row(l, "0.00", MakeTime(0, 0, 0));
        // The colon and the stored form read as everywhere.
        row(l, "21:07", MakeTime(21, 7, 0));
        row(l, "05-Jan-1997 09:30 PM", MakeDate(1997, 1, 5) + MakeTime(21, 30, 0));
        // No time of day: hour 24, minute 60, a one-digit minute.
        row(l, "24.00", -1);
        row(l, "21.60", -1);
    }
    // The locales' own date and time forms, as QLocale writes them.
    row("fi_FI", "5.1.1997 21.07", MakeDate(1997, 1, 5) + MakeTime(21, 7, 0));
    row("fi_FI", "5.1.1997", MakeDate(1997, 1, 5));
    row("fi_FI", "5.1.1997 klo 21.07", -1);
    row("da_DK", "05.01.1997 21.07", MakeDate(1997, 1, 5) + MakeTime(21, 7, 0));
    row("da_DK", "05.01.1997", MakeDate(1997, 1, 5));
    row("da_DK", "05.01.97", MakeDate(1997, 1, 5));
    row("da_DK", "21.07.2000", MakeDate(2000, 7, 21));
    row("id_ID", "05/01/97 21.07", MakeDate(1997, 1, 5) + MakeTime(21, 7, 0));
    row("id_ID", "05/01/97 21.07.09", MakeDate(1997, 1, 5) + MakeTime(21, 7, 9));
    // Low German writes both its short date (19.04.07) and its time with dots: the program's own date text
    // reads back as the date, and only what no date can be is a time with seconds.
    row("nds_DE", "19.04.07", MakeDate(2007, 4, 19));
    row("nds_DE", "21.30.00", MakeTime(21, 30, 0));
    row("nds_DE", "21.07", MakeTime(21, 7, 0));
    // Where the time has a colon, dots still make a date.
    row("de_DE", "21.07.00", MakeDate(2000, 7, 21));
    row("en_GB", "21.07.00", MakeDate(2000, 7, 21));
    row("nb_NO", "21.07.00", MakeDate(2000, 7, 21));
}

void TestDateTime::timesWithDotsInTheirLocales()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, expected);
    TestEnvironment::pinLocale(locale);
    // Read alike with and without a clock: the clock's year only fills in a date without one.
    const ManualClock clock(MakeDate(2024, 6, 15) + MakeTime(12, 0, 0));
    for (const std::optional<DateStamp>& s : {ParseStamp(text), ParseStamp(text, clock)}) {
        if (expected < 0) {
            QVERIFY2(!s.has_value(), qPrintable(s ? Describe(*s) : QString()));
            continue;
        }
        QVERIFY2(s.has_value(), qPrintable(text));
        QVERIFY2(sameSecond(*s, expected), qPrintable(Describe(*s) + QStringLiteral(" != ") + Describe(expected)));
    }
    QCOMPARE(IsStampText(text), expected >= 0);
}

// The parser keeps the names of the last locale it saw; changing the default must take effect at once.
void TestDateTime::parserFollowsLocaleChange()
{
    TestEnvironment::pinLocale(QStringLiteral("en_GB"));
    QCOMPARE(ParseStamp(u"5/1/97").value_or(-1), MakeDate(1997, 1, 5));
    QVERIFY(!IsStampText(u"5. März 1997"));
    TestEnvironment::pinLocale(QStringLiteral("en_US"));
    QCOMPARE(ParseStamp(u"5/1/97").value_or(-1), MakeDate(1997, 5, 1));
    TestEnvironment::pinLocale(QStringLiteral("de_DE"));
    QCOMPARE(ParseStamp(u"5. März 1997").value_or(-1), MakeDate(1997, 3, 5));
    TestEnvironment::pinLocale(QStringLiteral("en_GB"));
    QVERIFY(!IsStampText(u"5. März 1997"));
}

namespace {

// A random stamp to the whole second with a day between the two dates.
DateStamp RandomStamp(QRandomGenerator& random, QDate from, QDate to)
{
    const qint64 first = from.toJulianDay() - JulianDayOfEpoch;
    const qint64 last = to.toJulianDay() - JulianDayOfEpoch;
    const qint64 day = first + static_cast<qint64>(random.bounded(static_cast<quint64>(last - first + 1)));
    const int second = static_cast<int>(random.bounded(86400));
    return static_cast<double>(day) + second / 86400.0;
}

qint64 MinuteOfStamp(DateStamp s)
{
    const qint64 secs = stampSeconds(s);
    return secs >= 0 ? secs / 60 : -((-secs + 59) / 60);
}

void AddLocaleRows()
{
    QTest::addColumn<QString>("locale");
    for (const char* l : {"en_GB", "en_US", "de_DE"})
        QTest::newRow(l) << QString::fromLatin1(l);
}

} // namespace

void TestDateTime::roundTripNormalForm_data()
{
    AddLocaleRows();
}

// The four-digit normal form that the editor stores reads back to the minute, far beyond any
// two-digit year window.
void TestDateTime::roundTripNormalForm()
{
    QFETCH(QString, locale);
    TestEnvironment::pinLocale(locale);
    QRandomGenerator random(19970105);
    for (int i = 0; i < 5000; ++i) {
        const DateStamp s = RandomStamp(random, QDate(1900, 1, 1), QDate(2200, 12, 31));
        const QString text = normalStampText(s);
        const std::optional<DateStamp> back = ParseStamp(text);
        if (!back || MinuteOfStamp(*back) != MinuteOfStamp(s))
            QFAIL(qPrintable(text + QStringLiteral(" reads back as ") +
                             (back ? Describe(*back) : QStringLiteral("nothing"))));
        // The weekday written for the stamp is the one an independent calendar gives.
        const QDate date = QDate::fromJulianDay(static_cast<qint64>(DateOf(s)) + JulianDayOfEpoch);
        QCOMPARE(FormatStamp(s, u"dddd"), QLocale(QLocale::English).dayName(date.dayOfWeek()));
    }
}

void TestDateTime::roundTripMediumForms_data()
{
    AddLocaleRows();
}

void TestDateTime::roundTripMediumForms()
{
    QFETCH(QString, locale);
    TestEnvironment::pinLocale(locale);
    QRandomGenerator random(20250301);
    for (int i = 0; i < 5000; ++i) {
        const DateStamp s = RandomStamp(random, QDate(1969, 1, 1), QDate(2068, 12, 31));
        const QString text = FormatStamp(s, u"medium date") + u' ' + FormatStamp(s, u"medium time");
        const std::optional<DateStamp> back = ParseStamp(text);
        if (!back || MinuteOfStamp(*back) != MinuteOfStamp(s))
            QFAIL(qPrintable(text + QStringLiteral(" reads back as ") +
                             (back ? Describe(*back) : QStringLiteral("nothing"))));
        // The clock's date label reads back as the date.
        const QString label = FormatStamp(s, u"ddd, ") + FormatStamp(s, u"medium date");
        if (ParseStamp(label).value_or(-1) != DateOf(s))
            QFAIL(qPrintable(label));
    }
}

void TestDateTime::roundTripShortDate_data()
{
    AddLocaleRows();
}

// The editor puts the user's short date before a typed time; that text must read back to the second.
void TestDateTime::roundTripShortDate()
{
    QFETCH(QString, locale);
    TestEnvironment::pinLocale(locale);
    QRandomGenerator random(18991230);
    for (int i = 0; i < 5000; ++i) {
        const DateStamp s = RandomStamp(random, QDate(1969, 1, 1), QDate(2068, 12, 31));
        const QString text = FormatStamp(s, u"short date") + u' ' + FormatStamp(s, u"hh:mm:ss");
        const std::optional<DateStamp> back = ParseStamp(text);
        if (!back || !sameSecond(*back, s))
            QFAIL(qPrintable(text + QStringLiteral(" reads back as ") +
                             (back ? Describe(*back) : QStringLiteral("nothing"))));
        const QString reminderLine = FormatStamp(s, u"short date") + u' ' + FormatStamp(s, u"short time");
        if (!ParseStamp(reminderLine) || MinuteOfStamp(*ParseStamp(reminderLine)) != MinuteOfStamp(s))
            QFAIL(qPrintable(reminderLine));
    }
}

// Whatever language the user runs, the texts the program writes read back: its own short date form
// (numbers, names with dots, year suffixes, digits of other scripts, direction marks), the stored normal
// form and the clock label.
void TestDateTime::roundTripEveryLocale()
{
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    QVERIFY(locales.size() > 100);
    QRandomGenerator random(624);
    for (const QLocale& locale : locales) {
        QLocale::setDefault(locale);
        for (int i = 0; i < 25; ++i) {
            const DateStamp s = RandomStamp(random, QDate(1969, 1, 1), QDate(2068, 12, 31));
            const QString shortText = FormatStamp(s, u"short date") + u' ' + FormatStamp(s, u"hh:mm:ss");
            const QString normalText = normalStampText(s);
            const QString label =
                FormatStamp(s, u"ddd, ") + FormatStamp(s, u"medium date") + u' ' + FormatStamp(s, u"medium time");
            const std::optional<DateStamp> a = ParseStamp(shortText);
            const std::optional<DateStamp> b = ParseStamp(normalText);
            const std::optional<DateStamp> c = ParseStamp(label);
            const QString where = locale.name() + QStringLiteral(": ");
            QVERIFY2(a && sameSecond(*a, s), qPrintable(where + shortText));
            QVERIFY2(b && MinuteOfStamp(*b) == MinuteOfStamp(s), qPrintable(where + normalText));
            QVERIFY2(c && MinuteOfStamp(*c) == MinuteOfStamp(s), qPrintable(where + label));
            // Each pattern alone reads back as its part of the stamp.
            const QString dateAlone = FormatStamp(s, u"short date");
            QVERIFY2(ParseStamp(dateAlone) == DateOf(s), qPrintable(where + dateAlone));
            for (const char* pattern : {"medium time", "short time", "hh:mm"}) {
                const QString timeAlone = FormatStamp(s, QString::fromLatin1(pattern));
                const std::optional<DateStamp> t = ParseStamp(timeAlone);
                QVERIFY2(t && DateOf(*t) == 0 && MinuteOfStamp(*t) == MinuteOfStamp(TimeOf(s)),
                         qPrintable(where + timeAlone));
            }
            QVERIFY2(sameSecond(ParseStamp(FormatStamp(s, u"hh:mm:ss")).value_or(-1), TimeOf(s)), qPrintable(where));
        }
    }
}

// Texts put together at random from the pieces of dates and times. Whatever the parser accepts, the
// editor's normal form of it must read back as the same minute, and its parts must be in range.
void TestDateTime::normalFormOfAnyAcceptedText()
{
    const char* pieces[] = {"0",    "5",  "09", "12",   "13", "24",  "30",     "31", "59", "60", "97",  "1997",
                            "2025", "/",  "-",  ".",    ",",  ":",   " ",      " ",  " ",  "T",  "Jan", "feb",
                            "Sept", "AM", "pm", "a.m.", "p",  "Sun", "Monday", "at", "x",  "\t", "+",   "'"};
    QRandomGenerator random(1437);
    int accepted = 0;
    for (const char* locale : {"en_GB", "en_US", "de_DE"}) {
        TestEnvironment::pinLocale(QString::fromLatin1(locale));
        for (int i = 0; i < 20000; ++i) {
            QString text;
            const int count = 1 + static_cast<int>(random.bounded(9));
            for (int k = 0; k < count; ++k)
                text += QString::fromUtf8(pieces[random.bounded(static_cast<quint32>(std::size(pieces)))]);
            const std::optional<DateStamp> s = ParseStamp(text);
            if (!s)
                continue;
            ++accepted;
            QVERIFY2(HourOf(*s) <= 23 && MinuteOf(*s) <= 59 && SecondOf(*s) <= 59, qPrintable(text));
            QVERIFY2(YearOf(*s) >= 1 && YearOf(*s) <= 9999, qPrintable(text));
            const QString normal = normalStampText(*s);
            const std::optional<DateStamp> again = ParseStamp(normal);
            QVERIFY2(again && MinuteOfStamp(*again) == MinuteOfStamp(*s),
                     qPrintable(QStringLiteral("%1 -> %2").arg(text, normal)));
        }
    }
    // The pieces do make stamps now and then; otherwise the check above would hold for nothing.
    QVERIFY(accepted > 100);
}

void TestDateTime::manualClock()
{
    ManualClock clock(MakeDate(1997, 1, 5) + MakeTime(9, 29, 59));
    QVERIFY(sameSecond(NowStamp(clock), MakeDate(1997, 1, 5) + MakeTime(9, 29, 59)));
    QCOMPARE(Today(clock), MakeDate(1997, 1, 5));
    QVERIFY(sameSecond(TimeNow(clock), MakeTime(9, 29, 59)));
    QCOMPARE(DateOf(TimeNow(clock)), 0.0);

    clock.advanceSeconds(1);
    QCOMPARE(FormatStamp(NowStamp(clock), u"hh:mm:ss"), QStringLiteral("09:30:00"));
    QCOMPARE(MinuteOfDay(TimeNow(clock)), 570);
    QCOMPARE(SecondOf(NowStamp(clock)), 0);

    // Half a second on is the next second; NowStamp is always a whole second.
    clock.set(MakeDate(1997, 1, 5) + MakeTime(23, 59, 59));
    clock.advanceSeconds(0.6);
    QCOMPARE(Today(clock), MakeDate(1997, 1, 6));
    QCOMPARE(TimeNow(clock), 0.0);
    QCOMPARE(NowStamp(clock) * 86400.0, std::round(NowStamp(clock) * 86400.0));

    clock.set(0.395833333);
    QCOMPARE(HourOf(NowStamp(clock)), 9);
    QCOMPARE(MinuteOf(NowStamp(clock)), 30);
    QCOMPARE(TimeNow(clock), 9.5 / 24);
}

void TestDateTime::systemClockIsWholeSeconds()
{
    const SystemClock clock;
    const DateStamp before = stampFromDateTime(QDateTime::currentDateTime());
    const DateStamp now = clock.now();
    const DateStamp after = stampFromDateTime(QDateTime::currentDateTime());
    QVERIFY(before <= now && now <= after);
    QCOMPARE(static_cast<double>(stampSeconds(now)) / 86400.0, now);
}

void TestDateTime::qtDateTimeConversions()
{
    // CTest pins Europe/London, whose summer time is an hour ahead of UTC.
    QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/London"));
    const QDateTime utc(QDate(2025, 7, 1), QTime(8, 30, 15, 900), QTimeZone::utc());
    const DateStamp s = stampFromDateTime(utc);
    QCOMPARE(FormatStamp(s, u"hh:mm:ss"), QStringLiteral("09:30:15"));
    QCOMPARE(s, MakeDate(2025, 7, 1) + (9 * 3600 + 30 * 60 + 15) / 86400.0);

    const QDateTime local(QDate(1997, 1, 5), QTime(21, 7, 9), Qt::LocalTime);
    QCOMPARE(stampFromDateTime(local), Example());
    QCOMPARE(dateTimeFromStamp(Example()), local);
    QCOMPARE(dateTimeFromStamp(0.395833333), QDateTime(QDate(1899, 12, 30), QTime(9, 30, 0), Qt::LocalTime));
    QCOMPARE(dateTimeFromStamp(-0.75), QDateTime(QDate(1899, 12, 29), QTime(6, 0, 0), Qt::LocalTime));
    QCOMPARE(stampFromDateTime(QDateTime()), 0.0);

    // 01:30 on the morning the clocks go forward at 01:00 does not exist on the wall: it is read as
    // 02:30 summer time, an hour after 00:30, never as an invalid date-time.
    const QDateTime skipped = dateTimeFromStamp(MakeDate(2025, 3, 30) + MakeTime(1, 30, 0));
    QVERIFY(skipped.isValid());
    QCOMPARE(skipped, QDateTime(QDate(2025, 3, 30), QTime(2, 30), Qt::LocalTime));
    QCOMPARE(skipped.toUTC(), QDateTime(QDate(2025, 3, 30), QTime(1, 30), QTimeZone::utc()));
    // The hour repeated when the clocks go back reads as a valid time too, and round-trips.
    const DateStamp repeated = MakeDate(2025, 10, 26) + MakeTime(1, 30, 0);
    QCOMPARE(stampFromDateTime(dateTimeFromStamp(repeated)), repeated);
}

void TestDateTime::storedFormReadsAsTheGeneralReader_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("en_GB") << "en_GB";
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("de_DE") << "de_DE";
    QTest::newRow("C") << "C";
}

// The stored forms (05-Jan-2025 09:30 AM, 05-Jan-97 09:30 AM) have a quick reading of their own; it must give
// what the general reader gives for the same text, which a leading blank sends that way.
void TestDateTime::storedFormReadsAsTheGeneralReader()
{
    QFETCH(QString, locale);
    TestEnvironment::pinLocale(locale);
    QRandomGenerator random(7);
    QStringList texts = {"05-Jan-2025 12:00 AM", "05-Jan-2025 12:59 PM", "29-Feb-2024 11:59 PM", "29-Feb-2025 09:30 AM",
                         "31-Apr-2025 09:30 AM", "00-Jan-2025 09:30 AM", "05-Jan-2025 13:30 PM", "05-Jan-2025 00:30 AM",
                         "05-Jan-2025 09:60 AM", "05-Jan-0000 09:30 AM", "05-Jan-68 09:30 AM",   "05-Jan-69 09:30 AM",
                         "05-jan-2025 09:30 AM", "05-Jan-2025 09:30 XM", "05-Foo-2025 09:30 AM", "05-Jan-2025 09:30 am",
                         "05-Dec-99 01:05 PM",   "31-Dec-9999 11:59 PM"};
    for (int i = 0; i < 3000; ++i) {
        const DateStamp s =
            MakeDate(1 + static_cast<int>(random.bounded(9999u)), 1 + static_cast<int>(random.bounded(12u)),
                     1 + static_cast<int>(random.bounded(31u))) +
            static_cast<int>(random.bounded(1440u)) / 1440.0;
        texts << normalStampText(s) << FormatStamp(s, u"medium date") + u' ' + FormatStamp(s, u"medium time");
    }
    for (const QString& text : texts) {
        const std::optional<DateStamp> quick = ParseStamp(text);
        const std::optional<DateStamp> general = ParseStamp(u' ' + text);
        QVERIFY2(quick.has_value() == general.has_value(), qPrintable(text));
        if (quick)
            QVERIFY2(stampSeconds(*quick) == stampSeconds(*general), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
