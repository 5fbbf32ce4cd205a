/*
 * Checks the recurrence rules by comparing their answers with an independent oracle that lists the
 * days of the same rule text. Rules reach the tests as RRULE-like text, go through parseRule, and
 * are then asked for days as plain numbers; two small helpers convert between those numbers and
 * QDate. The search functions, the normal text, the refusal messages and the fallback cycle each
 * have a test, mostly driven by rows of data. The anchor, the day the rule counts from, is handed
 * to each search beside the rule, since the rule itself does not hold it.
 */
#include "support/RuleOracle.h"
#include "time/RecurrenceRule.h"

#include <QDate>
#include <QTest>

using namespace Recurrence;

namespace {

constexpr qint64 JulianDayOfEpoch = 2415019; // QDate's Julian day of 30 December 1899, day 0

// The rule functions count days from an epoch, QDate from its Julian day, so one subtraction
// converts: 1 January 1900 is Julian day 2415021 and becomes day 2. dateOf is the exact inverse,
// and both must use the same constant or the walked days would shift against the oracle's.
std::int64_t dayOf(QDate date)
{
    return date.toJulianDay() - JulianDayOfEpoch;
}

QDate dateOf(std::int64_t day)
{
    return QDate::fromJulianDay(day + JulianDayOfEpoch);
}

// For rules a test takes for granted. The macros QVERIFY and QCOMPARE leave a function with a
// plain return, which a helper that returns a Rule cannot do, so a text that does not read ends
// the whole run through qFatal instead of failing one row.
Rule parsed(const QString& text)
{
    Rule rule;
    QString reason;
    if (!parseRule(text, &rule, &reason))
        qFatal("rule %s does not read: %s", qPrintable(text), qPrintable(reason));
    return rule;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data added, and
// QFETCH picks the columns by their names. A column renamed in one place must be renamed in the
// other.
class TestRecurrenceRule : public QObject
{
    Q_OBJECT

private slots:
    void daysAgreeWithTheOracle_data();
    void daysAgreeWithTheOracle();
    void readsAnyCaseAndOrder_data();
    void readsAnyCaseAndOrder();
    void refusesWithAReason_data();
    void refusesWithAReason();
    void fallbackCycleMeetsEveryDay_data();
    void fallbackCycleMeetsEveryDay();
    void ruleThatGivesNoDay();
};

void TestRecurrenceRule::daysAgreeWithTheOracle_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDate>("anchor");
    QTest::addColumn<QDate>("last");

    // A Monday, so the week of the anchor is a full one for the rows that start here. The last day
    // of the year and the turn to 2027 follow within the first week.
    const QDate from(2026, 12, 28);
    const QDate to(2033, 3, 31); // past 29 February 2028 and 2032
    QTest::newRow("weekdays") << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" << from << to;
    QTest::newRow("weekdays as a daily filter") << "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR" << from << to;
    // From a Thursday: the Tuesday of the anchor's week lies before it and does not count.
    QTest::newRow("every other week on Tuesday and Thursday")
        << "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH" << QDate(2027, 1, 7) << to;
    // Weeks run from Monday, so Sunday 7 March 2027 still belongs to the week of the anchor,
    // Wednesday 3 March, and counts. The next one is three weeks on, 28 March.
    QTest::newRow("every third week on Sunday from a Wednesday")
        << "FREQ=WEEKLY;INTERVAL=3;BYDAY=SU" << QDate(2027, 3, 3) << to;
    QTest::newRow("weekly on the anchor's weekday") << "FREQ=WEEKLY" << QDate(2027, 2, 10) << to;
    QTest::newRow("last day of the month, months of 28 to 31 days") << "FREQ=MONTHLY;BYMONTHDAY=-1" << from << to;
    // 1 January 2027 is a Friday but not the last of its month, so the anchor itself is not given;
    // the first day is 29 January.
    QTest::newRow("last Friday, first from a Friday that is not one")
        << "FREQ=MONTHLY;BYDAY=-1FR" << QDate(2027, 1, 1) << to;
    QTest::newRow("second Tuesday") << "FREQ=MONTHLY;BYDAY=2TU" << from << to;
    QTest::newRow("fourth Thursday of November") << "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH" << from << to;
    QTest::newRow("fifth Monday, in the months that have one") << "FREQ=MONTHLY;BYDAY=5MO" << from << to;
    QTest::newRow("day 31 skips the shorter months") << "FREQ=MONTHLY;BYMONTHDAY=31" << from << to;
    QTest::newRow("day 30 skips February") << "FREQ=MONTHLY;BYMONTHDAY=30" << from << to;
    QTest::newRow("day 29, February only in leap years") << "FREQ=MONTHLY;BYMONTHDAY=29" << from << to;
    QTest::newRow("second to last day") << "FREQ=MONTHLY;BYMONTHDAY=-2" << from << to;
    QTest::newRow("monthly on the anchor's 31st") << "FREQ=MONTHLY" << QDate(2027, 1, 31) << to;
    // The interval counts months from the anchor's. 15 February 2027 lies before the anchor and
    // drops out, so the days begin with 28 February, then 15 April and 30 April.
    QTest::newRow("every other month on the 15th and the last day")
        << "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15,-1" << QDate(2027, 2, 20) << to;
    // BYDAY and BYMONTHDAY narrow each other: a day must satisfy both. The first in this range is
    // 13 August 2027.
    QTest::newRow("Friday the 13th") << "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13" << from << to;
    // Years without the day are skipped, not moved to 28 February or 1 March. The range holds just
    // 2024, 2028 and 2032.
    QTest::newRow("yearly on 29 February") << "FREQ=YEARLY" << QDate(2024, 2, 29) << to;
    QTest::newRow("yearly on the last day of February") << "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1" << from << to;
    QTest::newRow("every other year in June and December on the 1st")
        << "FREQ=YEARLY;INTERVAL=2;BYMONTH=6,12;BYMONTHDAY=1" << from << to;
    // Without BYMONTH the ordinal counts within the year, with it within the month, as in the row
    // for November above. In 2027 the first Monday is 4 January, so the 20th is 133 days later, 17
    // May.
    QTest::newRow("the 20th Monday of the year") << "FREQ=YEARLY;BYDAY=20MO" << from << to;
    QTest::newRow("the last Sunday of the year") << "FREQ=YEARLY;BYDAY=-1SU" << from << to;
    // The days the clocks change in Europe/London and America/New_York.
    QTest::newRow("London spring forward") << "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU" << from << to;
    QTest::newRow("London fall back") << "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU" << from << to;
    QTest::newRow("New York spring forward") << "FREQ=YEARLY;BYMONTH=3;BYDAY=2SU" << from << to;
    QTest::newRow("New York fall back") << "FREQ=YEARLY;BYMONTH=11;BYDAY=1SU" << from << to;
    QTest::newRow("Sundays of March and October") << "FREQ=WEEKLY;BYDAY=SU;BYMONTH=3,10" << from << to;
    QTest::newRow("every 3 days until a date") << "FREQ=DAILY;INTERVAL=3;UNTIL=20290301" << from << to;
    // UNTIL includes its own day. The rule gives exactly one day here, and an exclusive end would
    // give none.
    QTest::newRow("until the anchor itself") << "FREQ=DAILY;UNTIL=20270105" << QDate(2027, 1, 5) << to;
    QTest::newRow("daily in February") << "FREQ=DAILY;BYMONTH=2" << from << to;
    // The interval keeps counting from the anchor whether or not a step passes the filter. From 28
    // December 2026 the first month's end that is a multiple of ten days away is 31 May 2028, 520
    // days on.
    QTest::newRow("every 10 days on the last day only") << "FREQ=DAILY;INTERVAL=10;BYMONTHDAY=-1" << from << to;
    QTest::newRow("weekends of every fourth week") << "FREQ=WEEKLY;INTERVAL=4;BYDAY=SA,SU;WKST=MO" << from << to;
    QTest::newRow("the first and the last Monday") << "FREQ=MONTHLY;BYDAY=1MO,-1MO" << from << to;
}

// Every day of the range: the days the rule gives, walked with nextOnOrAfter, are the oracle's; occursOn holds
// on exactly those days; latestOnOrBefore of each day is the last of them up to it.
void TestRecurrenceRule::daysAgreeWithTheOracle()
{
    QFETCH(QString, rule);
    QFETCH(QDate, anchor);
    QFETCH(QDate, last);

    QList<QDate> expected;
    QString error;
    QVERIFY2(RuleOracle::days(rule, anchor, last, &expected, &error), qPrintable(error));
    // Two empty lists would compare equal, so a row whose range holds no day would prove nothing.
    QVERIFY(!expected.isEmpty());

    const Rule r = parsed(rule);
    const std::int64_t a = dayOf(anchor);
    QList<QDate> walked;
    // Each search starts on the day after the last hit, because nextOnOrAfter may return the day
    // it is asked about; starting on the hit itself would loop for ever. The empty result ends the
    // walk for a rule with UNTIL, the comparison with the last day ends it for the others.
    for (std::optional<std::int64_t> d = nextOnOrAfter(r, a, a); d && *d <= dayOf(last);
         d = nextOnOrAfter(r, a, *d + 1))
        walked << dateOf(*d);
    QCOMPARE(walked, expected);

    QList<QDate> tested;
    std::optional<std::int64_t> latest;
    // Starts 40 days before the anchor to see that nothing is given there: occursOn must be false
    // and latestOnOrBefore empty until the first real day.
    for (std::int64_t d = a - 40; d <= dayOf(last); ++d) {
        if (occursOn(r, a, d)) {
            tested << dateOf(d);
            latest = d;
        }
        // Asked after latest has been updated, since a day the rule gives is its own latest day.
        const std::optional<std::int64_t> found = latestOnOrBefore(r, a, d);
        if (found != latest)
            QFAIL(qPrintable(QStringLiteral("latestOnOrBefore(%1) is %2, the last day given is %3")
                                 .arg(dateOf(d).toString(Qt::ISODate),
                                      found ? dateOf(*found).toString(Qt::ISODate) : QStringLiteral("none"),
                                      latest ? dateOf(*latest).toString(Qt::ISODate) : QStringLiteral("none"))));
    }
    QCOMPARE(tested, expected);

    // The normal text reads back as the same rule.
    Rule again;
    // The reason may be left out by passing nullptr.
    QVERIFY(parseRule(formatRule(r), &again, nullptr));
    QVERIFY(again == r);
}

// The normal text has a fixed order, FREQ, INTERVAL, BYMONTH, BYDAY, UNTIL, with weekdays in week
// order, and it leaves out what equals the default: INTERVAL=1 and WKST=MO.
void TestRecurrenceRule::readsAnyCaseAndOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normal");

    QTest::newRow("lower case, BYDAY first") << "byday=fr,mo;freq=weekly"
                                             << "FREQ=WEEKLY;BYDAY=MO,FR";
    QTest::newRow("blanks and a trailing semicolon") << " FREQ = MONTHLY ; BYDAY = -1fr ; "
                                                     << "FREQ=MONTHLY;BYDAY=-1FR";
    QTest::newRow("the RRULE: prefix of a pasted line") << "RRULE:FREQ=DAILY;INTERVAL=2"
                                                        << "FREQ=DAILY;INTERVAL=2";
    QTest::newRow("interval 1 is the default") << "INTERVAL=1;FREQ=YEARLY"
                                               << "FREQ=YEARLY";
    QTest::newRow("plus sign on an ordinal") << "FREQ=MONTHLY;BYDAY=+2TU"
                                             << "FREQ=MONTHLY;BYDAY=2TU";
    QTest::newRow("everything") << "until=20301231;bymonth=11;byday=4th;freq=yearly;interval=3;wkst=mo"
                                << "FREQ=YEARLY;INTERVAL=3;BYMONTH=11;BYDAY=4TH;UNTIL=20301231";
}

void TestRecurrenceRule::readsAnyCaseAndOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, normal);
    Rule rule;
    QString reason;
    QVERIFY2(parseRule(text, &rule, &reason), qPrintable(reason));
    QCOMPARE(formatRule(rule), normal);
}

// The second column is only a fragment that the reason must contain, so the wording around it can
// change without breaking a row.
void TestRecurrenceRule::refusesWithAReason_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reasonNames");

    QTest::newRow("hourly") << "FREQ=HOURLY"
                            << "FREQ=HOURLY";
    QTest::newRow("no day name") << "FREQ=WEEKLY;BYDAY=XX"
                                 << "\"XX\" is not a day of the week";
    QTest::newRow("interval 0") << "FREQ=DAILY;INTERVAL=0"
                                << "INTERVAL=0";
    QTest::newRow("negative interval") << "FREQ=DAILY;INTERVAL=-2"
                                       << "INTERVAL=-2";
    QTest::newRow("BYSETPOS") << "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"
                              << "BYSETPOS is not supported";
    QTest::newRow("COUNT") << "FREQ=DAILY;COUNT=3"
                           << "COUNT is not supported";
    // 1 << 20 is 1048576: the reason names the length of the text and does not quote it.
    QTest::newRow("1 MB of text") << QString(1 << 20, QLatin1Char('A')) << "1048576 characters";
    QTest::newRow("a megabyte of parts") << QStringLiteral("FREQ=DAILY;") + QString(1 << 20, QLatin1Char(';'))
                                         << "characters";
    QTest::newRow("no FREQ") << "BYDAY=MO"
                             << "no FREQ";
    QTest::newRow("FREQ twice") << "FREQ=DAILY;FREQ=WEEKLY"
                                << "FREQ is given twice";
    QTest::newRow("not a pair") << "FREQ=DAILY;BYDAY"
                                << "NAME=value";
    QTest::newRow("unknown part") << "FREQ=DAILY;COLOR=RED"
                                  << "COLOR is not a part";
    QTest::newRow("ordinal with weekly") << "FREQ=WEEKLY;BYDAY=2TU"
                                         << "needs FREQ=MONTHLY or YEARLY";
    // No weekday comes more than five times in a month. The limit depends on the span counted in,
    // as 20MO is accepted with FREQ=YEARLY.
    QTest::newRow("sixth Tuesday of a month") << "FREQ=MONTHLY;BYDAY=6TU"
                                              << "at most 5";
    QTest::newRow("ordinal 0") << "FREQ=MONTHLY;BYDAY=0TU"
                               << "ordinal";
    QTest::newRow("day 32") << "FREQ=MONTHLY;BYMONTHDAY=32"
                            << "\"32\" is not a day";
    QTest::newRow("day 0") << "FREQ=MONTHLY;BYMONTHDAY=0"
                           << "\"0\" is not a day";
    QTest::newRow("month 13") << "FREQ=YEARLY;BYMONTH=13"
                              << "\"13\" is not a month";
    // Eight digits in the right form that still name no date; the next row fails earlier, on the
    // form itself.
    QTest::newRow("30 February as UNTIL") << "FREQ=DAILY;UNTIL=20270230"
                                          << "UNTIL=20270230";
    QTest::newRow("UNTIL with a time") << "FREQ=DAILY;UNTIL=20270230T000000Z"
                                       << "YYYYMMDD";
    QTest::newRow("weeks from Sunday") << "FREQ=WEEKLY;WKST=SU"
                                       << "WKST=SU";
    QTest::newRow("BYMONTHDAY with weekly") << "FREQ=WEEKLY;BYMONTHDAY=1"
                                            << "cannot go with FREQ=WEEKLY";
    QTest::newRow("empty") << "  "
                           << "empty";
    QTest::newRow("a long bad value is cut short") << QStringLiteral("FREQ=") + QString(900, QLatin1Char('Z')) << "…";
}

void TestRecurrenceRule::refusesWithAReason()
{
    QFETCH(QString, text);
    QFETCH(QString, reasonNames);
    Rule rule;
    QString reason;
    QVERIFY(!parseRule(text, &rule, &reason));
    QVERIFY2(reason.contains(reasonNames), qPrintable(reason));
    // A bad value may be as long as the text it came from, so the reason has a bound of its own.
    QVERIFY2(reason.size() < 200, qPrintable(reason));
}

// A fallback cycle is a plain step from the anchor, in days or months, that lands on every day the
// rule gives. It may land on other days as well, but it must not miss one.
void TestRecurrenceRule::fallbackCycleMeetsEveryDay_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDate>("anchor");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("period");

    QTest::newRow("weekdays: every day") << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" << QDate(2027, 1, 4) << 1 << "days";
    QTest::newRow("every other Tuesday from a Tuesday: 14 days")
        << "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU" << QDate(2027, 1, 5) << 14 << "days";
    // From Monday 4 January 2027 the Tuesdays lie 1, 15, 29 days away. No step longer than one day
    // meets them all, though the rule itself repeats every 14.
    QTest::newRow("every other Tuesday from a Monday: every day")
        << "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU" << QDate(2027, 1, 4) << 1 << "days";
    QTest::newRow("last day of the month: every day")
        << "FREQ=MONTHLY;BYMONTHDAY=-1" << QDate(2027, 1, 31) << 1 << "days";
    // The last Fridays lie 28, 56, 84 and 119 days from the anchor; 7 is the largest step that
    // divides them all.
    QTest::newRow("last Friday from a Friday: 7 days") << "FREQ=MONTHLY;BYDAY=-1FR" << QDate(2027, 1, 1) << 7 << "days";
    QTest::newRow("the 15th of each month: 1 month")
        << "FREQ=MONTHLY;BYMONTHDAY=15" << QDate(2027, 1, 15) << 1 << "months";
    QTest::newRow("every third month on the 10th") << "FREQ=MONTHLY;INTERVAL=3" << QDate(2027, 2, 10) << 3 << "months";
    QTest::newRow("yearly: 12 months") << "FREQ=YEARLY" << QDate(2027, 3, 15) << 12 << "months";
    // Leap days are 48 months apart, or 96 across a century year such as 2100, so 48 fits both.
    QTest::newRow("29 February: 48 months") << "FREQ=YEARLY" << QDate(2028, 2, 29) << 48 << "months";
    QTest::newRow("fourth Thursday of November from one: 7 days")
        << "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH" << QDate(2027, 11, 25) << 7 << "days";
    QTest::newRow("every 3 days") << "FREQ=DAILY;INTERVAL=3" << QDate(2027, 1, 1) << 3 << "days";
}

void TestRecurrenceRule::fallbackCycleMeetsEveryDay()
{
    QFETCH(QString, rule);
    QFETCH(QDate, anchor);
    QFETCH(int, count);
    QFETCH(QString, period);

    const Rule r = parsed(rule);
    const Cycle cycle = fallbackCycle(r, dayOf(anchor));
    QCOMPARE(cycle.count, count);
    QCOMPARE(cycle.periodText(), period);

    // Independently of how it was found: every day the oracle gives over 30 years lies on the cycle.
    QList<QDate> days;
    QString error;
    QVERIFY2(RuleOracle::days(rule, anchor, anchor.addYears(30), &days, &error), qPrintable(error));
    for (const QDate& d : days) {
        if (period == QLatin1String("days")) {
            QVERIFY2(anchor.daysTo(d) % count == 0, qPrintable(d.toString(Qt::ISODate)));
        } else {
            // Whole months between the two dates: from 10 February 2027 to 10 May 2028 it is 12 +
            // 5 - 2 = 15, a multiple of 3. The day of the month must match too, or the count of
            // months would mean nothing.
            const int months = (d.year() - anchor.year()) * 12 + d.month() - anchor.month();
            QVERIFY2(d.day() == anchor.day() && months % count == 0, qPrintable(d.toString(Qt::ISODate)));
        }
    }
}

// A rule that names no day of the calendar: the searches end, and there is no cycle to fall back on.
void TestRecurrenceRule::ruleThatGivesNoDay()
{
    // The parser accepts this text because 2 is a month and 30 a day of some month; that the two
    // never meet shows only when days are searched for.
    const Rule r = parsed(QStringLiteral("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"));
    const std::int64_t a = dayOf(QDate(2027, 1, 1));
    QCOMPARE(nextOnOrAfter(r, a, a), std::nullopt);
    // 182500 days back is more than the 400 years after which the Gregorian calendar repeats, so
    // the search has a full round of leap years behind it.
    QCOMPARE(latestOnOrBefore(r, a, a + 365 * 500), std::nullopt);
    // A count of 0 stands for no cycle, so it has to be tested for before anything is divided by
    // it.
    QCOMPARE(fallbackCycle(r, a).count, 0);
}

// Nothing here needs a window, so the program runs on a QCoreApplication. The moc file is included
// because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestRecurrenceRule)
#include "tst_recurrencerule.moc"
