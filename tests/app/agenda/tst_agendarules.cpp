#include "app/agenda/AgendaCommand.h"
#include "data/ScheduleTable.h"
#include "engine/Agenda.h"
#include "support/RuleOracle.h"
#include "support/ScheduleDataFixtures.h"
#include "time/Clock.h"
#include "time/LocalZone.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

using ScheduleDataFixtures::execSql;

namespace {

struct Result
{
    int code = -1;
    QString out;
    QString err;
};

Result runAgenda(const QStringList& arguments)
{
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    const ManualClock clock(MakeDate(2026, 12, 20) + MakeTime(12, 0, 0));
    r.code = Agenda::run(
        arguments, out, err, [] { return QString(); }, clock);
    out.flush();
    err.flush();
    return r;
}

// The zone of the runs, put back when the case ends.
class Zone
{
public:
    explicit Zone(const QByteArray& zone) : m_saved(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
        LocalZone::noticeChange();
    }
    ~Zone()
    {
        qputenv("TZ", m_saved);
        tzset();
        LocalZone::noticeChange();
    }

private:
    QByteArray m_saved;
};

QString sqlText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A file with the Rule column and one message row: start, Rule, and CycleNo/CyclePeriod days 1 beside it.
bool fileWithRule(const QString& path, const QString& start, const QString& rule, QString* error)
{
    if (!ScheduleTable::ensureDatabase(path, error))
        return false;
    return execSql(path,
                   {QStringLiteral("ALTER TABLE Schedules ADD COLUMN Rule TEXT"),
                    QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime, CycleNo, CyclePeriod, Rule) "
                                   "VALUES (1, 'rule row', %1, 1, 'days', %2)")
                        .arg(sqlText(start), sqlText(rule))},
                   error);
}

} // namespace

// The Rule column through the agenda: the days of a year against an independent reading of the calendar
// (python3-dateutil), in the zones whose clocks change, the search against the minute walk, the next firing, and
// rules that cannot be read.
class TestAgendaRules : public QObject
{
    Q_OBJECT

private slots:
    void yearAgainstTheCalendar_data();
    void yearAgainstTheCalendar();
    void searchEqualsWalkOnRuleRows();
    void firstFiringIsTheFirstDayTheRuleGives();
    void unreadableRuleFallsBackAndIsNamed_data();
    void unreadableRuleFallsBackAndIsNamed();
};

void TestAgendaRules::yearAgainstTheCalendar_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDate>("anchor");
    QTest::addColumn<QString>("time");
    // The day the clocks skip the hour of `time`, where they do, and the minute the program catches it up then.
    QTest::addColumn<QList<QDate>>("skipped");
    QTest::addColumn<QString>("caughtUp");

    const QByteArray london("Europe/London");
    const QByteArray newYork("America/New_York");
    const QList<QDate> none;
    QList<QDate> londonSpring;
    londonSpring << QDate(2027, 3, 28) << QDate(2028, 3, 26);
    QList<QDate> newYorkSpring;
    newYorkSpring << QDate(2027, 3, 14) << QDate(2028, 3, 12);
    QTest::newRow("weekdays") << london << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" << QDate(2027, 1, 1) << "09:00" << none
                              << "";
    QTest::newRow("every other week on Tuesday and Thursday")
        << london << "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH" << QDate(2027, 1, 5) << "09:00" << none << "";
    QTest::newRow("the last day") << london << "FREQ=MONTHLY;BYMONTHDAY=-1" << QDate(2027, 1, 1) << "18:00" << none
                                  << "";
    QTest::newRow("the last Friday from the 1st")
        << london << "FREQ=MONTHLY;BYDAY=-1FR" << QDate(2027, 1, 1) << "16:30" << none << "";
    QTest::newRow("the second Tuesday") << newYork << "FREQ=MONTHLY;BYDAY=2TU" << QDate(2027, 1, 1) << "10:00" << none
                                        << "";
    QTest::newRow("the fourth Thursday of November")
        << newYork << "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH" << QDate(2027, 1, 1) << "12:00" << none << "";
    // 28 March 2027 and 26 March 2028: London's clocks skip 01:00 to 02:00, so 01:30 comes at 02:00.
    QTest::newRow("Sundays in London at 01:30")
        << london << "FREQ=WEEKLY;BYDAY=SU" << QDate(2027, 1, 1) << "01:30" << londonSpring << "02:00";
    // 14 March 2027 and 12 March 2028: New York's skip 02:00 to 03:00; 7 November 2027 has 01:30 twice, listed
    // once.
    QTest::newRow("Sundays in New York at 02:30")
        << newYork << "FREQ=WEEKLY;BYDAY=SU" << QDate(2027, 1, 1) << "02:30" << newYorkSpring << "03:00";
    QTest::newRow("New York's clock-change Sundays at 01:30")
        << newYork << "FREQ=YEARLY;BYMONTH=3,11;BYDAY=2SU,1SU" << QDate(2027, 1, 1) << "01:30" << none << "";
    QTest::newRow("29 February, every year")
        << london << "FREQ=MONTHLY;BYMONTHDAY=29;BYMONTH=2" << QDate(2027, 1, 1) << "09:00" << none << "";
}

// Over the whole of 2027 (and into 2028 for a leap day), the agenda lists the row on exactly the days the calendar
// gives, at the row's time, once each.
void TestAgendaRules::yearAgainstTheCalendar()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, rule);
    QFETCH(QDate, anchor);
    QFETCH(QString, time);
    QFETCH(QList<QDate>, skipped);
    QFETCH(QString, caughtUp);
    const Zone pinned(zone);

    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("TWell.mdb"));
    const QDate last(2028, 12, 31);
    const QString start = QStringLiteral("%1 %2").arg(anchor.toString(QStringLiteral("dd-MMM-yyyy")), time);
    QString error;
    QVERIFY2(fileWithRule(db, start, rule, &error), qPrintable(error));

    QList<QDate> days;
    QVERIFY2(RuleOracle::days(rule, anchor, last, &days, &error), qPrintable(error));
    QVERIFY(!days.isEmpty());
    QStringList expected;
    for (const QDate& d : days)
        expected << QStringLiteral("%1T%2\t0\tmessage\t%3\trule row")
                        .arg(d.toString(Qt::ISODate), skipped.contains(d) ? caughtUp : time,
                             d == anchor ? QStringLiteral("final") : QStringLiteral("-"));

    const Result r = runAgenda({"--db", db, anchor.toString(Qt::ISODate), last.toString(Qt::ISODate)});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts), expected);
}

// Rule rows of every shape the rules give them (a repeat, a window over midnight, a window of days, an interval),
// listed by the search and by the minute-by-minute walk over two months with a clock change.
void TestAgendaRules::searchEqualsWalkOnRuleRows()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("TWell.mdb"));
    QString error;
    QVERIFY2(ScheduleTable::ensureDatabase(db, &error), qPrintable(error));
    QVERIFY2(execSql(db,
                     {
                         "ALTER TABLE Schedules ADD COLUMN Rule TEXT",
                         // Weekdays 22:00 to 01:00 the next day, every 30 minutes.
                         "INSERT INTO Schedules VALUES (1, NULL, 'late', '01-Mar-2027 10:00 PM', '00:30', "
                         "'02-Mar-2027 01:00 AM', 1, 'days', 'FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR')",
                         // The last day, 09:00 to 17:00 every 2 hours, from a day the rule does not give.
                         "INSERT INTO Schedules VALUES (0, NULL, 'month end', '15-Feb-2027 09:00 AM', '02:00', "
                         "'15-Feb-2027 05:00 PM', 1, 'days', 'FREQ=MONTHLY;BYMONTHDAY=-1')",
                         // A window of three days from each second Saturday.
                         "INSERT INTO Schedules VALUES (1, NULL, 'weekend', '01-Feb-2027 08:00 AM', NULL, "
                         "'03-Feb-2027 08:00 AM', 1, 'days', 'FREQ=MONTHLY;BYDAY=2SA')",
                         // Every third day at 01:30, through the night the clocks go forward.
                         "INSERT INTO Schedules VALUES (1, NULL, 'every third', '01-Mar-2027 01:30 AM', NULL, NULL, "
                         "1, 'days', 'FREQ=DAILY;INTERVAL=3')",
                         // Until a date, and a rule that gives the start day itself.
                         "INSERT INTO Schedules VALUES (1, NULL, 'until', '03-Mar-2027 07:15 AM', NULL, NULL, 1, "
                         "'days', 'FREQ=WEEKLY;BYDAY=WE,SA;UNTIL=20270320')",
                         // A row without a rule beside them.
                         "INSERT INTO Schedules VALUES (1, NULL, 'plain', '01-Mar-2027 12:00 PM', NULL, NULL, 2, "
                         "'days', NULL)",
                     },
                     &error),
             qPrintable(error));
    const Result searched = runAgenda({"--db", db, "2027-02-01", "2027-04-10"});
    const Result walked = runAgenda({"--db", db, "--walk", "2027-02-01", "2027-04-10"});
    QCOMPARE(searched.code, 0);
    QCOMPARE(walked.code, 0);
    QVERIFY(searched.out.contains(QLatin1String("2027-03-02T00:30\t0\tmessage\t-\tlate")));
    QVERIFY(searched.out.contains(QLatin1String("2027-02-28T17:00\t1\tprogram\t-\tmonth end")));
    QVERIFY(!searched.out.contains(QLatin1String("2027-02-15T09:00\t1")));
    QVERIFY(searched.out.contains(QLatin1String("2027-03-15T08:00\t2\tmessage\t-\tweekend")));
    QVERIFY(searched.out.contains(QLatin1String("2027-03-20T07:15\t4")));
    QVERIFY(!searched.out.contains(QLatin1String("2027-03-24T07:15\t4")));
    QCOMPARE(searched.out, walked.out);

    // --next agrees with the listing, from a moment inside a window over midnight.
    const Result next = runAgenda({"--db", db, "--next", "2027-03-05T23:40"});
    QCOMPARE(next.code, 0);
    QCOMPARE(next.out.split(u'\n').value(0), QStringLiteral("0\t2027-03-06T00:00\tmessage\tlate"));
}

void TestAgendaRules::firstFiringIsTheFirstDayTheRuleGives()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("TWell.mdb"));
    QString error;
    // Friday 1 January 2027, the last Friday of each month: not the 1st itself, but the 29th.
    QVERIFY2(
        fileWithRule(db, QStringLiteral("01-Jan-2027 09:00 AM"), QStringLiteral("FREQ=MONTHLY;BYDAY=-1FR"), &error),
        qPrintable(error));
    const Result r = runAgenda({"--db", db, "--next", "2026-12-31"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("0\t2027-01-29T09:00\tmessage\trule row\n"));
    // A rule whose days are over names the row as silent, with the column Rule.
    QVERIFY(execSql(db, {"UPDATE Schedules SET Rule = 'FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20270301'"}));
    const Result check = runAgenda({"--db", db, "--check", "2027-03-01"});
    QCOMPARE(check.code, 0);
    QCOMPARE(check.out,
             QStringLiteral("0\tRule\tRule \"FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20270301\" gives no more days\n"));
}

void TestAgendaRules::unreadableRuleFallsBackAndIsNamed_data()
{
    QTest::addColumn<QString>("ruleSql"); // the Rule as an SQL expression
    QTest::addColumn<QString>("reason");

    QTest::newRow("hourly") << "'FREQ=HOURLY'"
                            << "FREQ=HOURLY is not a supported frequency";
    QTest::newRow("no such day") << "'FREQ=WEEKLY;BYDAY=XX'"
                                 << "\"XX\" is not a day of the week";
    QTest::newRow("interval 0") << "'FREQ=DAILY;INTERVAL=0'"
                                << "INTERVAL=0 is not a whole number";
    QTest::newRow("BYSETPOS") << "'FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1'"
                              << "BYSETPOS is not supported";
    QTest::newRow("1 MB of text") << "'FREQ=DAILY;' || hex(zeroblob(524288))"
                                  << "characters long";
    QTest::newRow("a number") << "42"
                              << "\"42\" is not of the form NAME=value";
}

// A Rule that cannot be read leaves the row on its plain cycle (every day at 09:00, as an older copy reads it),
// and --check names it with the column and the reason.
void TestAgendaRules::unreadableRuleFallsBackAndIsNamed()
{
    QFETCH(QString, ruleSql);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("TWell.mdb"));
    QString error;
    QVERIFY2(fileWithRule(db, QStringLiteral("01-Jan-2027 09:00 AM"), QString(), &error), qPrintable(error));
    QVERIFY(execSql(db, {QStringLiteral("UPDATE Schedules SET Rule = %1").arg(ruleSql)}));

    const Result r = runAgenda({"--db", db, "2027-01-01", "2027-01-03"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("2027-01-01T09:00\t0\tmessage\tfinal\trule row\n"
                                   "2027-01-02T09:00\t0\tmessage\t-\trule row\n"
                                   "2027-01-03T09:00\t0\tmessage\t-\trule row\n"));
    const Result check = runAgenda({"--db", db, "--check", "2027-01-01"});
    QCOMPARE(check.code, 0);
    const QStringList lines = check.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QLatin1String("0\tRule\tRule \"")), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(reason), qPrintable(lines[0]));
    QVERIFY2(lines[0].endsWith(QLatin1String("so the row repeats by its CycleNo and CyclePeriod instead")),
             qPrintable(lines[0]));
    QVERIFY2(lines[0].size() < 400, "the reason quotes the whole text");
}

QTEST_GUILESS_MAIN(TestAgendaRules)
#include "tst_agendarules.moc"
