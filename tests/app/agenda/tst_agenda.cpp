/*
 * Runs the agenda command in-process under a fixed clock and compares its exit code, output and
 * error text with exact expectations. initTestCase, which Qt Test calls first, builds a four-row
 * database that later tests read by way of m_db, so a test needing other rows makes a database of
 * its own. The runs go through runAgenda, while parseMinute and silentReasonWords call the
 * functions beneath the command directly. Slots ending in _data fill the tables that the slot of
 * the same name fetches row by row. Tests that change the locale, a setting or the environment put
 * it back, because the process is shared.
 */
#include "app/agenda/AgendaCommand.h"
#include "data/HistoryFile.h"
#include "data/ScheduleTable.h"
#include "data/Settings.h"
#include "engine/Agenda.h"
#include "engine/OccurrenceSearch.h"
#include "support/RulesFakes.h"
#include "support/ScheduleDataFixtures.h"
#include "support/TestEnvironment.h"
#include "time/Clock.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ScheduleDataFixtures::execSql;

namespace {

struct Result
{
    // The tests expect 0, 1 or 2, so -1 cannot pass for the result of a finished run.
    int code = -1;
    QString out;
    QString err;
};

// The clock of the runs: Sunday 5 January 2025, 09:29:30, half a minute before the stand-up.
DateStamp runNow()
{
    return MakeDate(2025, 1, 5) + MakeTime(9, 29, 30);
}

// Hands the command its arguments, two string-backed streams and a clock that stays at `now`, then
// returns what it wrote. The default database reaches the command through a callback, and an empty
// string there means that the test offers none.
Result runAgenda(const QStringList& arguments, const QString& defaultDatabase = QString(), DateStamp now = runNow())
{
    // Declared before the streams, which write into its strings by pointer, so the strings outlive
    // them.
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    const ManualClock clock(now);
    r.code = Agenda::run(
        arguments, out, err, [defaultDatabase] { return defaultDatabase; }, clock);
    out.flush();
    err.flush();
    return r;
}

} // namespace

// Makes RowCells usable as a column of silentReasonWords' data table. The macro has to stand
// outside any namespace and before the first use in QFETCH or addColumn.
Q_DECLARE_METATYPE(RowCells)

class TestAgenda : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseMinute_data();
    void parseMinute();
    void listsFiringsInPassOrder();
    void searchEqualsWalk_data();
    void searchEqualsWalk();
    void clockChangeNights_data();
    void clockChangeNights();
    void dayRanges_data();
    void dayRanges();
    void editorDateForms_data();
    void editorDateForms();
    void nextFirings();
    void silentRows();
    void silentReasonWords_data();
    void silentReasonWords();
    void endTimeCopyLastsFromPassToPass();
    void defaultDatabase();
    void emptyTable();
    void badCommandLine_data();
    void badCommandLine();
    void unreadableDatabase_data();
    void unreadableDatabase();
    void help();
    void saveCutShortIsReadWithoutTouchingTheFile();
    void history_data();
    void history();

private:
    // Removed with its contents when the test object goes. The databases in it need distinct file
    // names, since the tests share the folder.
    QTemporaryDir m_dir;
    // Set by initTestCase. Expected lines quote its rows by number, 0 to 3, so an added or
    // reordered row changes the expectations of many tests.
    QString m_db;
};

void TestAgenda::initTestCase()
{
    // Day-first short dates in the tests depend on the default locale. editorDateForms sets others
    // for a while and returns to this one.
    TestEnvironment::pinLocale(QStringLiteral("en_GB"));
    QVERIFY(m_dir.isValid());
    m_db = m_dir.filePath(QStringLiteral("TWell.mdb"));
    QString error;
    QVERIFY2(ScheduleTable::ensureDatabase(m_db, &error), qPrintable(error));
    // The insertion order gives the row numbers that the command prints, counted from 0. The
    // values run MsgFlag, a window word, MessageTxt, StartTime, RepeatTime, EndTime, CycleNo,
    // CyclePeriod. Row 3 leaves EndTime null on purpose: endTimeCopyLastsFromPassToPass depends on
    // that.
    QVERIFY2(execSql(m_db,
                     {
                         // 0: a one-off reminder whose text holds a tab and a line break.
                         "INSERT INTO Schedules VALUES (1, 'Normal window', 'Stand-up' || char(9) || 'room 4' || "
                         "char(13) || char(10) || 'bring notes', '05-Jan-2025 09:30 AM', NULL, NULL, NULL, NULL)",
                         // 1: a program every 20 minutes from 09:00 to 10:00.
                         "INSERT INTO Schedules VALUES (0, 'Minimized', '/usr/bin/backup --quick', "
                         "'05-Jan-2025 09:00 AM', '00:20', '05-Jan-2025 10:00 AM', NULL, NULL)",
                         // 2: no StartTime.
                         "INSERT INTO Schedules VALUES (1, 'Normal window', 'never', NULL, '00:01', NULL, 0, NULL)",
                         // 3: daily at 09:40, MsgFlag null: starts its program.
                         "INSERT INTO Schedules VALUES (NULL, 'Normal window', 'tea', '01-Jan-25 09:40 AM', NULL, "
                         "NULL, 1, 'days')",
                     },
                     &error),
             qPrintable(error));
}

// The accepted form is strict: four digits for the year, two for each other field, a T between day
// and time, and a date that the calendar has. 2024 is a leap year and 2025 is not, so 29 February
// passes in the one and fails in the other.
void TestAgenda::parseMinute_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("morning") << "2025-03-01T08:00" << true;
    QTest::newRow("leap day, last minute") << "2024-02-29T23:59" << true;
    QTest::newRow("29 February of a common year") << "2025-02-29T08:00" << false;
    QTest::newRow("31 April") << "2025-04-31T08:00" << false;
    QTest::newRow("month 13") << "2025-13-01T00:00" << false;
    QTest::newRow("hour 24") << "2025-03-01T24:00" << false;
    QTest::newRow("minute 60") << "2025-03-01T08:60" << false;
    QTest::newRow("blank instead of T") << "2025-03-01 08:00" << false;
    QTest::newRow("short fields") << "2025-3-1T8:00" << false;
    QTest::newRow("with seconds") << "2025-03-01T08:00:00" << false;
    // One minute before the earliest year accepted, so the lower limit is tested from its outer
    // side.
    QTest::newRow("before 1900") << "1899-12-31T00:00" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAgenda::parseMinute()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<DateStamp> s = parseMinuteText(text);
    // A mismatch leaves the function here, so the optional is dereferenced below only when it
    // holds a value.
    QCOMPARE(s.has_value(), valid);
    // Accepted text must also come back unchanged from minuteText, which catches a parser that
    // takes the text but reads another minute from it.
    if (valid)
        QCOMPARE(minuteText(*s), text);
}

void TestAgenda::listsFiringsInPassOrder()
{
    // The range reaches one minute beyond the first and last firing, 09:00 and 10:00, so a stray
    // firing at either edge would show.
    const Result r = runAgenda({"--db", m_db, "2025-01-05T08:59", "2025-01-05T10:01"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // Fields are minute, row, kind, last-moment mark and text, parted by tabs. Row 1 steps 09:00,
    // 09:20, 09:40, 10:00 and is final at its EndTime. At 09:40 rows 1 and 3 fall together and
    // come in row order. The tab, carriage return and line feed in row 0's text each become one
    // blank, hence the two blanks before "bring".
    QCOMPARE(r.out, QStringLiteral("2025-01-05T09:00\t1\tprogram\t-\t/usr/bin/backup --quick\n"
                                   "2025-01-05T09:20\t1\tprogram\t-\t/usr/bin/backup --quick\n"
                                   "2025-01-05T09:30\t0\tmessage\tfinal\tStand-up room 4  bring notes\n"
                                   "2025-01-05T09:40\t1\tprogram\t-\t/usr/bin/backup --quick\n"
                                   "2025-01-05T09:40\t3\tprogram\t-\ttea\n"
                                   "2025-01-05T10:00\t1\tprogram\tfinal\t/usr/bin/backup --quick\n"));
}

// Ranges of different lengths for the same comparison: a search that jumps between firings can go
// wrong at the ends of a range or across days, where a minute-by-minute walk does not.
void TestAgenda::searchEqualsWalk_data()
{
    QTest::addColumn<QStringList>("range");
    QTest::newRow("one morning") << QStringList{"2025-01-05T08:59", "2025-01-05T10:01"};
    QTest::newRow("four days") << QStringList{"2024-12-31", "2025-01-03"};
    // Both ends belong to the range, so equal ends still cover one minute. Rows 1 and 3 are due in
    // it.
    QTest::newRow("one minute") << QStringList{"2025-01-05T09:40", "2025-01-05T09:40"};
    QTest::newRow("a day") << QStringList{"2025-01-05"};
    QTest::newRow("seven days from now") << QStringList{};
}

// The search's lines are the walk's, byte for byte.
void TestAgenda::searchEqualsWalk()
{
    QFETCH(QStringList, range);
    const Result searched = runAgenda(QStringList{"--db", m_db} + range);
    const Result walked = runAgenda(QStringList{"--db", m_db, "--walk"} + range);
    QCOMPARE(searched.code, 0);
    QCOMPARE(walked.code, 0);
    // Two empty outputs would be equal too, so the comparison counts only when something was
    // listed.
    QVERIFY(!searched.out.isEmpty());
    QCOMPARE(searched.out, walked.out);
}

void TestAgenda::clockChangeNights_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("expected");
    // London, 30 March 2025: the clocks skip from 01:00 to 02:00. What falls due in the skipped hour comes at
    // 02:00, each row once, for its latest due minute, in row order, as the program catches it up.
    const QStringList forward{
        "2025-03-30T00:40\t0\tmessage\t-\tevery 20 minutes", "2025-03-30T02:00\t0\tmessage\t-\tevery 20 minutes",
        "2025-03-30T02:00\t1\tmessage\tfinal\tone-off in the gap", "2025-03-30T02:20\t0\tmessage\t-\tevery 20 minutes",
        "2025-03-30T02:40\t0\tmessage\tfinal\tevery 20 minutes"};
    // Row 0 is due at 00:40, 01:00, 01:20, 01:40, 02:00, 02:20 and 02:40. The three due minutes
    // from 01:00 to 01:40 do not exist on this night, and together with 02:00 they give a single
    // line at 02:00. The one-off of 01:30 moves there as well.
    QTest::newRow("clocks forward") << "2025-03-30" << QStringList() << QString() << forward;
    // The program catches up no further back than "CatchUpMinutes": with 20 (or 0) at 02:00, the one-off due at
    // 01:30 never fires, and the agenda lists what the program fires.
    QStringList limited = forward;
    // Index 2 is the one-off's line. Its due minute lies 30 minutes before 02:00, beyond a limit
    // of 20. Row 0 keeps its line at 02:00 because it is due at that very minute.
    limited.removeAt(2);
    QTest::newRow("clocks forward, catch-up 20")
        << "2025-03-30" << QStringList{"--catch-up-minutes", "20"} << QString() << limited;
    // Also covers the spelling with an equals sign, where the case before gives the number as a
    // separate argument.
    QTest::newRow("clocks forward, catch-up off")
        << "2025-03-30" << QStringList{"--catch-up-minutes=0"} << QString() << limited;
    QTest::newRow("clocks forward, CatchUpMinutes=0 in TWell.ini") << "2025-03-30" << QStringList() << "0" << limited;
    // The setting of 0 alone would drop the one-off. A limit of 60 reaches back past 01:30, so the
    // full list shows that the option wins.
    QTest::newRow("clocks forward, the option over the setting")
        << "2025-03-30" << QStringList{"--catch-up-minutes", "60"} << "0" << forward;
    // London, 26 October 2025: 01:00 to 01:59 comes twice; each wall-clock minute is listed once.
    QTest::newRow("clocks back") << "2025-10-26" << QStringList() << QString()
                                 << QStringList{"2025-10-26T01:10\t2\tmessage\t-\tdaily at 01:10"};
}

// The search and the walk list the program's own firings on the nights the clocks change.
void TestAgenda::clockChangeNights()
{
    QFETCH(QString, day);
    QFETCH(QStringList, options);
    QFETCH(QString, setting);
    QFETCH(QStringList, expected);
    SettingsStore settings;
    // Clears a value left in the store, so that the cases with an empty setting run on the
    // built-in limit.
    settings.remove(QStringLiteral("General"), QStringLiteral("CatchUpMinutes"));
    if (!setting.isEmpty())
        settings.write(QStringLiteral("General"), QStringLiteral("CatchUpMinutes"), setting);
    // A failing QVERIFY or QCOMPARE returns from the function at once. The guard still removes the
    // key then, and the next case starts without it.
    const auto restore =
        qScopeGuard([&settings] { settings.remove(QStringLiteral("General"), QStringLiteral("CatchUpMinutes")); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("TWell.mdb"));
    QString error;
    QVERIFY2(ScheduleTable::ensureDatabase(db, &error), qPrintable(error));
    // Rows 0 and 1 cover the night in March, row 2 the night in October. Its daily cycle began on
    // 1 October, so on the 26th the line carries no final mark.
    QVERIFY2(execSql(db,
                     {
                         "INSERT INTO Schedules VALUES (1, NULL, 'every 20 minutes', '30-Mar-2025 12:40 AM', '00:20', "
                         "'30-Mar-2025 02:40 AM', NULL, NULL)",
                         "INSERT INTO Schedules VALUES (1, NULL, 'one-off in the gap', '30-Mar-2025 01:30 AM', NULL, "
                         "NULL, NULL, NULL)",
                         "INSERT INTO Schedules VALUES (1, NULL, 'daily at 01:10', '01-Oct-2025 01:10 AM', NULL, NULL, "
                         "1, 'days')",
                     },
                     &error),
             qPrintable(error));
    const QByteArray zone = qgetenv("TZ");
    // The expected lines hold only for London's clock changes. In another zone the skipped and the
    // doubled hour would lie elsewhere or be absent, so the test stops here with a plain reason.
    QCOMPARE(zone, QByteArray("Europe/London"));
    const Result searched = runAgenda(QStringList{"--db", db, day} + options);
    const Result walked = runAgenda(QStringList{"--db", db, "--walk", day} + options);
    QCOMPARE(searched.code, 0);
    QCOMPARE(walked.code, 0);
    // The output ends in a line break, which would otherwise leave an empty last element and spoil
    // the list comparison.
    QStringList lines = searched.out.split(u'\n', Qt::SkipEmptyParts);
    if (day.startsWith(QLatin1String("2025-03")))
        lines.removeIf([](const QString& line) { return line.contains(QLatin1String("daily at")); });
    QCOMPARE(lines, expected);
    // Compares the two outputs whole, as the command wrote them, not the list prepared above.
    QCOMPARE(searched.out, walked.out);
    // The next firing agrees with the listing: from 00:50 on the night the clocks go forward, the rows due in the
    // skipped hour come at 02:00.
    if (day == QLatin1String("2025-03-30")) {
        // At 00:50 row 0's firing of 00:40 is past, and its next due minute, 01:00, is in the
        // skipped hour. The same options go along because the catch-up limit decides here too
        // whether the one-off comes at all.
        const Result next = runAgenda(QStringList{"--db", db, "--next", "2025-03-30T00:50"} + options);
        QCOMPARE(next.code, 0);
        const QStringList rows = next.out.split(u'\n', Qt::SkipEmptyParts);
        // value() gives an empty string when the list is too short, so missing output shows up as
        // a failed comparison instead of an access out of range.
        QCOMPARE(rows.value(0), QStringLiteral("0\t2025-03-30T02:00\tmessage\tevery 20 minutes"));
        // The expectation follows the listing of the same case: where the one-off was listed it is
        // next at 02:00, and where the limit dropped it the row reads never.
        QCOMPARE(rows.value(1), expected.join(u'\n').contains(QLatin1String("one-off in the gap"))
                                    ? QStringLiteral("1\t2025-03-30T02:00\tmessage\tone-off in the gap")
                                    : QStringLiteral("1\tnever\tmessage\tone-off in the gap"));
    }
}

// Each range is paired with its spelling in minutes. A day as FROM means 00:00 and a day as TO
// means 23:59, so a single date covers both ends of itself.
void TestAgenda::dayRanges_data()
{
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<QStringList>("same"); // the range in minutes
    QTest::newRow("a plain date") << QStringList{"2025-01-05"} << QStringList{"2025-01-05T00:00", "2025-01-05T23:59"};
    QTest::newRow("today") << QStringList{"today"} << QStringList{"2025-01-05T00:00", "2025-01-05T23:59"};
    QTest::newRow("tomorrow") << QStringList{"tomorrow"} << QStringList{"2025-01-06T00:00", "2025-01-06T23:59"};
    QTest::newRow("two dates") << QStringList{"2025-01-01", "2025-01-05"}
                               << QStringList{"2025-01-01T00:00", "2025-01-05T23:59"};
    // A day and a minute may be mixed, each end being read by itself: today gives 00:00, while the
    // minute given as TO stays as typed.
    QTest::newRow("today to a minute") << QStringList{"today", "2025-01-05T09:45"}
                                       << QStringList{"2025-01-05T00:00", "2025-01-05T09:45"};
    // Now is 09:29:30: the pass of 09:29 is over, so the seven days begin with 09:30.
    QTest::newRow("nothing: seven days from now")
        << QStringList{} << QStringList{"2025-01-05T09:30", "2025-01-12T09:29"};
}

void TestAgenda::dayRanges()
{
    QFETCH(QStringList, range);
    QFETCH(QStringList, same);
    const Result r = runAgenda(QStringList{"--db", m_db} + range);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // Comparing with the minute form leaves the reading of the range as the only difference
    // between the two runs.
    QCOMPARE(r.out, runAgenda(QStringList{"--db", m_db} + same).out);
    // Row 3 fires daily at 09:40 and each range of the table holds such a minute, so a pair of
    // empty outputs cannot pass.
    QVERIFY(r.out.contains(QLatin1String("\ttea\n")));
}

void TestAgenda::editorDateForms_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<QStringList>("same"); // the range in the tool's own forms

    QTest::newRow("a medium date is a day") << "en_GB" << QStringList{"05-Jan-2025"} << QStringList{"2025-01-05"};
    // The forms with AM have a blank inside, yet each is one argument, because the list keeps the
    // arguments apart as a shell would with quotes.
    QTest::newRow("the normal form of the editor")
        << "en_GB" << QStringList{"05-Jan-2025 09:30 AM", "05-Jan-2025 09:40 AM"}
        << QStringList{"2025-01-05T09:30", "2025-01-05T09:40"};
    // Where the user's dates are written day first, 05/01/2025 is 5 January; in the United States it is 1 May.
    QTest::newRow("a short date, British") << "en_GB" << QStringList{"05/01/2025"} << QStringList{"2025-01-05"};
    // The same text as in the British case, now read month first: the pair shows that the default
    // locale decides.
    QTest::newRow("a short date, American") << "en_US" << QStringList{"05/01/2025"} << QStringList{"2025-05-01"};
    // Day and month without leading zeros and parted by dots. The two ends also make a range of
    // whole days, up to 23:59 on the 6th.
    QTest::newRow("a short date, German")
        << "de_DE" << QStringList{"5.1.2025", "6.1.2025"} << QStringList{"2025-01-05", "2025-01-06"};
    QTest::newRow("ISO with a blank") << "en_GB" << QStringList{"2025-01-05 09:30", "2025-01-05 09:45"}
                                      << QStringList{"2025-01-05T09:30", "2025-01-05T09:45"};
    // Now is 09:29:30: now is the first minute still to come, 09:30; a time alone is a time of today.
    QTest::newRow("now to a time of today")
        << "en_GB" << QStringList{"now", "9:45"} << QStringList{"2025-01-05T09:30", "2025-01-05T09:45"};
    QTest::newRow("now to a day") << "en_GB" << QStringList{"now", "06-Jan-2025"}
                                  << QStringList{"2025-01-05T09:30", "2025-01-06T23:59"};
    // A midnight typed is that minute, not its whole day.
    QTest::newRow("midnight typed") << "en_GB" << QStringList{"04-Jan-2025", "05-Jan-2025 00:00"}
                                    << QStringList{"2025-01-04T00:00", "2025-01-05T00:00"};
}

// FROM and TO in the forms the editor takes: the same firings as the tool's own forms give.
void TestAgenda::editorDateForms()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, range);
    QFETCH(QStringList, same);
    // A QLocale built without arguments copies the current default, which is what has to be put
    // back.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const Result r = runAgenda(QStringList{"--db", m_db} + range);
    const Result expected = runAgenda(QStringList{"--db", m_db} + same);
    // Takes only the first end, because --next accepts no range. The start therefore has to be
    // read in the same way by both modes.
    const Result next = runAgenda(QStringList{"--db", m_db, "--next", range.first()});
    const Result nextExpected = runAgenda(QStringList{"--db", m_db, "--next", same.first()});
    // Comes before the first check: a failed check returns at once and would leave the foreign
    // locale to the tests that follow.
    QLocale::setDefault(before);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(expected.code, 0);
    QCOMPARE(r.out, expected.out);
    QCOMPARE(next.code, 0);
    QCOMPARE(next.out, nextExpected.out);
}

void TestAgenda::nextFirings()
{
    // From now (09:29:30): the stand-up at 09:30 is next; the backup's 09:20 is past, its 09:40 comes.
    Result r = runAgenda({"--next", "--db", m_db});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // One line for each row, whether it fires again or not: row, minute, kind, text. Row 2, which
    // has no StartTime, reads never, and its text happens to be the word never as well.
    QCOMPARE(r.out, QStringLiteral("0\t2025-01-05T09:30\tmessage\tStand-up room 4  bring notes\n"
                                   "1\t2025-01-05T09:40\tprogram\t/usr/bin/backup --quick\n"
                                   "2\tnever\tmessage\tnever\n"
                                   "3\t2025-01-05T09:40\tprogram\ttea\n"));
    r = runAgenda({"--db", m_db, "--next", "2025-01-05T10:01"});
    // One minute after row 1's window closed at 10:00. Rows 0 and 1 have no cycle, so nothing is
    // left of them, while row 3 has passed 09:40 and moves on to the next day.
    QCOMPARE(r.out, QStringLiteral("0\tnever\tmessage\tStand-up room 4  bring notes\n"
                                   "1\tnever\tprogram\t/usr/bin/backup --quick\n"
                                   "2\tnever\tmessage\tnever\n"
                                   "3\t2025-01-06T09:40\tprogram\ttea\n"));
    // A day as FROM starts at its midnight.
    r = runAgenda({"--db", m_db, "--next", "2024-12-31"});
    QVERIFY2(r.out.startsWith(QLatin1String("0\t2025-01-05T09:30\t")), qPrintable(r.out));
    // Row 3 starts on 1 January, so from the midnight before, its very first firing is the next
    // one.
    QVERIFY2(r.out.endsWith(QLatin1String("3\t2025-01-01T09:40\tprogram\ttea\n")), qPrintable(r.out));
}

void TestAgenda::silentRows()
{
    Result r = runAgenda({"--check", "--db", m_db});
    QCOMPARE(r.code, 0);
    // Judged from now, 09:29:30, rows 0 and 1 still have firings to come, so row 2 alone is
    // reported. Finding silent rows is no failure: the exit code stays 0.
    QCOMPARE(r.out, QStringLiteral("2\tStartTime\tStartTime is empty, so the row never fires\n"));
    r = runAgenda({"--check", "--db", m_db, "2025-01-05T10:01"});
    // From 10:01 rows 0 and 1 are over too. The second field names the cell that holds the row's
    // last moment: StartTime for the one-off, EndTime for the repeat window.
    QCOMPARE(r.out, QStringLiteral("0\tStartTime\tit has no cycle and its last date-time, 05-Jan-2025 09:30 AM, has "
                                   "passed\n"
                                   "1\tEndTime\tit has no cycle and its last date-time, 05-Jan-2025 10:00 AM, has "
                                   "passed\n"
                                   "2\tStartTime\tStartTime is empty, so the row never fires\n"));
    // A garbage cell: its line breaks, tabs and NULs as blanks, so that every line is one record, and a cell of
    // a megabyte cut short.
    const QString garbage = m_dir.filePath(QStringLiteral("garbage.mdb"));
    QString made;
    QVERIFY2(ScheduleTable::ensureDatabase(garbage, &made), qPrintable(made));
    // The first cell has a control character in four places, including a NUL, which would end a C
    // string early. For the second, hex() of 500000 zero bytes gives 1000000 digits, and replacing
    // each pair 00 by ab keeps that length.
    QVERIFY(execSql(garbage, {"INSERT INTO Schedules VALUES (1, NULL, 'x', 'soon' || char(10) || 'ish' || char(0) || "
                              "'!' || char(13) || char(9) || 'end', NULL, NULL, NULL, NULL)",
                              "INSERT INTO Schedules VALUES (1, NULL, 'y', replace(hex(zeroblob(500000)), '00', 'ab'), "
                              "NULL, NULL, NULL, NULL)"}));
    r = runAgenda({"--check", "--db", garbage});
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two rows must give exactly two lines. A line break let through from the first cell would
    // make more.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0],
             QStringLiteral("0\tStartTime\tStartTime \"soon ish !  end\" cannot be read as a date or a time, so "
                            "the row never fires"));
    // The limit is on the whole line, with its fixed words around the cell. The checks below show
    // that the cell is cut at its end, inside the quotes, and marked with an ellipsis.
    QVERIFY2(lines[1].size() < 200, qPrintable(lines[1].left(300)));
    QVERIFY2(lines[1].startsWith(QStringLiteral("1\tStartTime\tStartTime \"abababab")), qPrintable(lines[1].left(300)));
    QVERIFY2(lines[1].contains(QStringLiteral("…\" cannot be read")), qPrintable(lines[1].left(300)));

    // All sound: nothing at all.
    const QString path = m_dir.filePath(QStringLiteral("sound.mdb"));
    QString error;
    QVERIFY2(ScheduleTable::ensureDatabase(path, &error), qPrintable(error));
    // Row 3 of the shared table by itself: a daily cycle without an end has a firing still to
    // come, so there is nothing to report.
    QVERIFY(execSql(path, {"INSERT INTO Schedules VALUES (1, 'Normal window', 'tea', '01-Jan-25 09:40 AM', NULL, "
                           "NULL, 1, 'days')"}));
    r = runAgenda({"--check", "--db", path});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QString());
}

void TestAgenda::silentReasonWords_data()
{
    QTest::addColumn<RowCells>("cells");
    QTest::addColumn<QString>("words");

    // One variable serves the cases in turn. newRow stores a copy, so later assignments leave
    // earlier cases alone, but cells not assigned again carry over to the next case. A new case
    // has to go where those leftovers suit it, or start from a fresh RowCells.
    RowCells r;
    r.StartTime = QStringLiteral("05-Jan-2025 09:30 AM");
    QTest::newRow("one-off in the past") << r
                                         << "it has no cycle and its last date-time, 05-Jan-2025 09:30 AM, has passed";
    // With a repeat the window's end is the last moment, so the words name 6 January although
    // StartTime is still the 5th.
    r.EndTime = QStringLiteral("06-Jan-2025 09:30 AM");
    r.RepeatTime = QStringLiteral("00:10");
    QTest::newRow("repeat window in the past")
        << r << "it has no cycle and its last date-time, 06-Jan-2025 09:30 AM, has passed";
    r = RowCells();
    r.StartTime = QStringLiteral("later");
    QTest::newRow("unreadable StartTime")
        << r << "StartTime \"later\" cannot be read as a date or a time, so the row never fires";
    r.StartTime = QStringLiteral("05-Jan-2025 09:30 AM");
    // StartTime is readable here, but an EndTime on a day that the calendar lacks silences the row
    // all the same.
    r.EndTime = QStringLiteral("31-Feb-2025");
    QTest::newRow("unreadable EndTime")
        << r << "EndTime \"31-Feb-2025\" cannot be read as a date or a time, so the row never fires";
    r = RowCells();
    QTest::newRow("no StartTime") << r << "StartTime is empty, so the row never fires";
    r.StartTime = QStringLiteral("05-Jan-2025 09:30 AM");
    // The cycle cells hold a number, a text or null, and the words depend on which: a text is
    // quoted, a number is not.
    r.CycleNo = Cell::number(2);
    r.CyclePeriod = Cell::text(QStringLiteral("weeks"));
    QTest::newRow("weeks") << r
                           << "CyclePeriod \"weeks\" is not years, months or days, so the row does not repeat, and its "
                              "last date-time, 05-Jan-2025 09:30 AM, has passed";
    r.CycleNo = Cell::text(QStringLiteral("often"));
    r.CyclePeriod = Cell::text(QStringLiteral("days"));
    QTest::newRow("CycleNo no number") << r
                                       << "CycleNo \"often\" is no number above 0, so the row does not repeat, and its "
                                          "last date-time, 05-Jan-2025 09:30 AM, has passed";
    r.CycleNo = Cell::number(-2);
    QTest::newRow("CycleNo below 0") << r
                                     << "CycleNo -2 is below 0, so the row does not repeat, and its last date-time, "
                                        "05-Jan-2025 09:30 AM, has passed";
    // CyclePeriod still says days from the cases above, so the empty CycleNo is the one thing that
    // stops the cycle.
    r.CycleNo = Cell::null();
    QTest::newRow("CyclePeriod without CycleNo")
        << r
        << "CycleNo is empty, so CyclePeriod \"days\" repeats nothing, and its last date-time, 05-Jan-2025 09:30 AM, "
           "has passed";
    r.CycleNo = Cell::number(1);
    // The window would end a day before it begins. The last date-time in the words is then
    // StartTime, 5 January, the later of the two.
    r.EndTime = QStringLiteral("04-Jan-2025 09:30 AM");
    QTest::newRow("daily window ending the day before")
        << r
        << "EndTime lies on a day before StartTime, so the daily cycle has no day, and its last date-time, "
           "05-Jan-2025 09:30 AM, has passed";
    r = RowCells();
    // Passes come at second 00, so an occurrence at second 20 is never met exactly. The words give
    // the time to the minute, without the 20.
    r.StartTime = QStringLiteral("05-Jan-2025 09:30:20");
    r.CycleNo = Cell::number(1);
    r.CyclePeriod = Cell::text(QStringLiteral("years"));
    QTest::newRow("yearly at a second that is no pass")
        << r
        << "StartTime has seconds and there is no EndTime, so no pass (at second 00) meets an occurrence, and its last "
           "date-time, 05-Jan-2025 09:30 AM, has passed";
}

// The words of each reason, with the cells and the last date-time of the row they name.
void TestAgenda::silentReasonWords()
{
    QFETCH(RowCells, cells);
    QFETCH(QString, words);
    ScheduleSnapshot snapshot;
    // A snapshot of a single row, so the row number is 0 in the calls below.
    fillSnapshot(snapshot, {cells});
    const OccurrenceSearch search(snapshot);
    // Asks from 1 June 2025, later than each date in the table, so what the rows had to fire lies
    // in the past.
    const std::optional<SilentRow> silent =
        silentRow(snapshot.ScheduleRows, 0, search.decoded(0), minuteNumber(MakeDate(2025, 6, 1)));
    // Has to hold before the optional is dereferenced in the next check. It also fails when a row
    // counts as one that will still fire.
    QVERIFY(silent);
    QCOMPARE(Agenda::silentRowText(snapshot.ScheduleRows, 0, search.decoded(0), *silent), words);
}

void TestAgenda::endTimeCopyLastsFromPassToPass()
{
    // Over several days the daily row fires each day; its first day through the moment rule, as the last
    // moment too, because its EndTime is the copied StartTime.
    const Result r = runAgenda({"--db=" + m_db, "2024-12-31T00:00", "2025-01-03T23:59"});
    QCOMPARE(r.code, 0);
    // The mark in the fourth field is on the first day alone. On 2 and 3 January the daily cycle
    // brings the row, and there the moment is not its last.
    QCOMPARE(r.out, QStringLiteral("2025-01-01T09:40\t3\tprogram\tfinal\ttea\n"
                                   "2025-01-02T09:40\t3\tprogram\t-\ttea\n"
                                   "2025-01-03T09:40\t3\tprogram\t-\ttea\n"));
    // The file is read, never written.
    QString error;
    QVERIFY(execSql(m_db, {"SELECT 1 FROM Schedules WHERE EndTime IS NULL AND MessageTxt = 'tea'"}, &error));
}

void TestAgenda::emptyTable()
{
    const QString path = m_dir.filePath(QStringLiteral("empty.mdb"));
    QString error;
    QVERIFY2(ScheduleTable::ensureDatabase(path, &error), qPrintable(error));
    // A table without rows is a valid one: exit code 0 and silence, in contrast to a file without
    // the table, which ends with 1.
    const Result r = runAgenda({"--db", path, "2025-01-05T09:00", "2025-01-05T09:59"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QString());
}

void TestAgenda::defaultDatabase()
{
    // No --db here, so the path can come only from the callback. The range is the one minute of
    // the stand-up.
    const Result r = runAgenda({"2025-01-05T09:30", "2025-01-05T09:30"}, m_db);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("2025-01-05T09:30\t0\tmessage\tfinal\tStand-up room 4  bring notes\n"));
}

void TestAgenda::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A single argument has to be a day, and a minute alone is refused, unlike a date alone.
    QTest::newRow("one minute only") << QStringList{"2025-01-05T09:00"};
    QTest::newRow("three minutes") << QStringList{"2025-01-05T09:00", "2025-01-05T09:10", "2025-01-05T09:20"};
    QTest::newRow("FROM unreadable") << QStringList{"someday", "2025-01-05T09:10"};
    QTest::newRow("TO unreadable") << QStringList{"2025-01-05T09:00", "2025-02-30"};
    QTest::newRow("a day that is none") << QStringList{"2025-02-30"};
    QTest::newRow("yesterday is no word of the tool") << QStringList{"yesterday"};
    QTest::newRow("--next with a range") << QStringList{"--next", "2025-01-05T09:00", "2025-01-05T09:10"};
    QTest::newRow("--next with a bad FROM") << QStringList{"--next", "noon"};
    QTest::newRow("--walk with --next") << QStringList{"--walk", "--next"};
    QTest::newRow("--next with --check") << QStringList{"--next", "--check"};
    QTest::newRow("--catch-up-minutes without a number") << QStringList{"--catch-up-minutes"};
    QTest::newRow("--catch-up-minutes below 0") << QStringList{"--catch-up-minutes", "-5"};
    QTest::newRow("--catch-up-minutes no number") << QStringList{"--catch-up-minutes=soon"};
    QTest::newRow("TO before FROM") << QStringList{"2025-01-05T09:00", "2025-01-05T08:59"};
    QTest::newRow("unknown option") << QStringList{"--verbose", "2025-01-05T09:00", "2025-01-05T09:10"};
    // The runner has already put a complete --db in front, so this is a second one, left without
    // its value at the end of the line.
    QTest::newRow("--db without file") << QStringList{"2025-01-05T09:00", "2025-01-05T09:10", "--db"};
    // One minute more than 100 years, just past the limit on the length of a range.
    QTest::newRow("over 100 years") << QStringList{"2025-01-05T09:00", "2125-01-05T09:01"};
}

void TestAgenda::badCommandLine()
{
    QFETCH(QStringList, arguments);
    // The readable database comes first, so a refusal can be put down to the arguments of the
    // case.
    const Result r = runAgenda(QStringList{"--db", m_db} + arguments);
    // A wrong command line ends with 2, a database that cannot be read with 1. Callers can tell
    // the two apart by the code.
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    QVERIFY(r.err.endsWith(u'\n'));
    // The complaint and the usage hint share one line, and nothing goes to the normal output, so a
    // reader of that output never takes an error for a firing.
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY2(r.err.contains(QLatin1String("usage: tickwell-agenda")), qPrintable(r.err));
}

void TestAgenda::unreadableDatabase_data()
{
    QTest::addColumn<QString>("kind");
    // The second value selects how the file is prepared. After "jet:" it also carries the name of
    // a fixture file.
    QTest::newRow("missing file") << "missing";
    QTest::newRow("not a database") << "text";
    QTest::newRow("no Schedules table") << "notable";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("Access 97 file") << "jet:testV1997.mdb";
    QTest::newRow("Access 2000 file") << "jet:test2V2000.mdb";
}

void TestAgenda::unreadableDatabase()
{
    QFETCH(QString, kind);
    // For the missing kind this path is all there is: no branch below creates anything there.
    QString path = m_dir.filePath(kind + QStringLiteral(".mdb"));
    if (kind.startsWith(QLatin1String("jet:"))) {
        // Drops the four characters of "jet:", so "jet:testV1997.mdb" becomes "testV1997.mdb" in
        // the temporary folder.
        path = m_dir.filePath(kind.mid(4));
        // Works on a copy and leaves the fixture itself alone. TICKWELL_SOURCE_DIR must name the
        // source tree, or the copy fails and the test with it.
        QVERIFY(QFile::copy(
            qEnvironmentVariable("TICKWELL_SOURCE_DIR") + QStringLiteral("/tests/fixtures/jet/") + kind.mid(4), path));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(ScheduleDataFixtures::writeFile(path, "these are my notes, not a database\n"));
    } else if (kind == QLatin1String("notable")) {
        // Makes a sound SQLite file that lacks the Schedules table, so opening it succeeds and the
        // failure comes only with the rows.
        QVERIFY(execSql(path, {"CREATE TABLE Other (x)"}));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir.path()).mkpath(kind + QStringLiteral(".mdb")));
    }
    const QByteArray before = ScheduleDataFixtures::fileHash(path);
    const Result r = runAgenda({"--db", path, "2025-01-05T09:00", "2025-01-05T09:10"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY2(r.err.startsWith(QLatin1String("tickwell-agenda: ")), qPrintable(r.err));
    // The import hint belongs to Access files alone. The other kinds must not mention Access, or
    // the user would be sent to an import that cannot help.
    if (kind.startsWith(QLatin1String("jet:")))
        QVERIFY2(
            r.err.contains(QStringLiteral("is an Access database file; import its items with: tickwell --import ") +
                           path + QStringLiteral(".\n")),
            qPrintable(r.err));
    else
        QVERIFY2(!r.err.contains(QLatin1String("Access")), qPrintable(r.err));
    // SQLite creates a missing file when it opens one in its usual mode, so a mistyped path could
    // leave an empty database behind. The file must still be absent after the run.
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(path));
    else
        QCOMPARE(ScheduleDataFixtures::fileHash(path), before);
}

void TestAgenda::help()
{
    const Result r = runAgenda({"--help"});
    // Help that was asked for goes to the normal output with code 0. The usage line after a wrong
    // command line goes to the error text with code 2.
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QVERIFY(r.out.startsWith(
        QLatin1String("usage: tickwell-agenda [--db FILE] [--walk] [--catch-up-minutes N] [FROM TO | DAY]\n")));
    // The word is also the failure message, so a failing run tells which one the help lacks.
    for (const char* word : {"YYYY-MM-DDTHH:MM", "YYYY-MM-DD", "today", "tomorrow", "seven days", "--next", "--check",
                             "--walk", "never", "CatchUpMinutes", "--catch-up-minutes"})
        QVERIFY2(r.out.contains(QLatin1String(word)), word);
}

// A save cut short by a crash: the file half rewritten, its journal beside it. The tool lists the rows of the last
// finished save, says so, and leaves both files exactly as they were, for the program to roll back.
void TestAgenda::saveCutShortIsReadWithoutTouchingTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = dir.filePath(QStringLiteral("work.mdb"));
    const QString db = dir.filePath(QStringLiteral("TWell.mdb"));
    // With 3000 rows the table is far larger than the two-page cache set below, which the
    // half-written state depends on.
    QVERIFY(ScheduleDataFixtures::buildNumberedTable(work, 3000));
    {
        // The connection lives in a block of its own, because the database object and the query
        // must be gone before removeDatabase is called. Qt warns of a connection still in use
        // otherwise.
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crashing"));
        writer.setDatabaseName(work);
        QVERIFY(writer.open());
        QSqlQuery q(writer);
        // With room for two pages only, SQLite has to write changed pages to the file before the
        // transaction ends. With a larger cache the file might still hold the old rows when it is
        // copied.
        QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size = 2")));
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("UPDATE Schedules SET MessageTxt = 'half saved'")));
        // Both copies are taken while the transaction is open: the file with new pages in it and
        // the journal with the old ones. That is the state a crash leaves.
        QVERIFY(QFile::copy(work, db));
        // SQLite finds a journal by the database's name with "-journal" added, so the copy has to
        // follow the new name.
        QVERIFY(QFile::copy(work + QStringLiteral("-journal"), db + QStringLiteral("-journal")));
        // Restores only the work file. The copies keep their half-saved state, and no lock of this
        // connection lies on them.
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        q.finish();
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("crashing"));
    // Taken before the run, since opening such a pair in the ordinary way would roll the file back
    // and remove the journal.
    const QByteArray file = ScheduleDataFixtures::fileHash(db);
    const QByteArray journal = ScheduleDataFixtures::fileHash(db + QStringLiteral("-journal"));

    const Result r = runAgenda({"--next", "--db", db});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.startsWith(QLatin1String("0\t")), qPrintable(r.out.left(200)));
    QVERIFY(!r.out.contains(QLatin1String("half saved")));
    // --next prints a line for each row, so the count proves that no row of the last finished save
    // was lost.
    QCOMPARE(r.out.count(u'\n'), 3000);
    QVERIFY2(r.err.contains(QLatin1String("was cut short")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(db)), qPrintable(r.err));
    QCOMPARE(ScheduleDataFixtures::fileHash(db), file);
    QCOMPARE(ScheduleDataFixtures::fileHash(db + QStringLiteral("-journal")), journal);
}

void TestAgenda::history_data()
{
    // The texts name the entries expected, and the test builds the full lines from them. The code
    // decides whether it looks for lines or for the usage hint.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("code");
    // The history of the runs (the clock stands at 5 January 2025, 09:29:30): entries of 28 December (eight days
    // back), of 29 December 09:30 (just within seven days), of 4 January and of this morning.
    QTest::newRow("the last seven days by default")
        << QStringList{} << QStringList{"week ago", "yesterday", "snoozed one", "back and unseen"} << 0;
    // A day alone runs to now with --history, so the two entries of 5 January come too. In the
    // agenda a lone date means just that day.
    QTest::newRow("FROM alone runs to now")
        << QStringList{"2025-01-04"} << QStringList{"yesterday", "snoozed one", "back and unseen"} << 0;
    QTest::newRow("one day, FROM and TO") << QStringList{"2025-01-04", "2025-01-04"} << QStringList{"yesterday"} << 0;
    // Equal ends cover one minute here as well, which takes the entry of 09:00 and leaves the one
    // of 09:10.
    QTest::newRow("to the minute") << QStringList{"2025-01-05T09:00", "2025-01-05T09:00"} << QStringList{"snoozed one"}
                                   << 0;
    QTest::newRow("all of it") << QStringList{"2024-12-01", "today"}
                               << QStringList{"too old", "week ago", "yesterday", "snoozed one", "back and unseen"}
                               << 0;
    QTest::newRow("TO before FROM") << QStringList{"2025-01-05", "2025-01-04"} << QStringList{} << 2;
    QTest::newRow("a bad FROM") << QStringList{"soon"} << QStringList{} << 2;
    QTest::newRow("three arguments") << QStringList{"2025-01-01", "2025-01-02", "2025-01-03"} << QStringList{} << 2;
    // --history stands for itself: combined with --next it is refused as a wrong command line.
    QTest::newRow("with another option") << QStringList{"--next"} << QStringList{} << 2;
}

void TestAgenda::history()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, texts);
    QFETCH(int, code);
    QTemporaryDir state;
    QVERIFY(state.isValid());
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    // Moves the place of the history into a temporary folder. It has to happen before
    // defaultPath() is called and before the command runs, so that both use the same file and the
    // user's own history is left alone.
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    // Puts the variable back on each way out, including the early return for the refused cases.
    auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", saved); });

    // Builds an entry shown at the minute it was due. Only a snoozed one also gets the time it
    // comes back, ten minutes later: 09:00 gives 09:10.
    auto entry = [](DateStamp shown, qint64 row, bool message, FiringOutcome outcome, QString text) {
        HistoryEntry e;
        e.shown = shown;
        e.due = shown;
        e.row = row;
        e.message = message;
        e.outcome = outcome;
        e.text = std::move(text);
        if (outcome == FiringOutcome::Snoozed)
            e.back = shown + MakeTime(0, 10, 0);
        return e;
    };
    // Oldest first. The expected lines are built in this order, so the command has to print the
    // entries from old to new.
    const std::vector<HistoryEntry> entries = {
        entry(MakeDate(2024, 12, 20) + MakeTime(8, 0, 0), 0, true, FiringOutcome::Ok, "too old"),
        entry(MakeDate(2024, 12, 29) + MakeTime(9, 30, 0), 1, false, FiringOutcome::Started, "week ago"),
        entry(MakeDate(2025, 1, 4) + MakeTime(18, 0, 0), 2, false, FiringOutcome::Failed, "yesterday"),
        entry(MakeDate(2025, 1, 5) + MakeTime(9, 0, 0), 0, true, FiringOutcome::Snoozed, "snoozed one"),
        // A tab and a line break in the text come out as blanks, so that each entry stays one line of five fields.
        entry(MakeDate(2025, 1, 5) + MakeTime(9, 10, 0), 0, true, FiringOutcome::Timeout, "back and\tunseen"),
    };
    HistoryFile file(HistoryFile::defaultPath(), 3660);
    // append() returns an error text, and an empty one means that the entries were written.
    QCOMPARE(file.append(entries, entries.front().shown), QString());

    // Neither --db nor a default database is given: reading the history needs none.
    const Result r = runAgenda(QStringList{"--history"} + arguments);
    QCOMPARE(r.code, code);
    if (code != 0) {
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QLatin1String("usage: tickwell-agenda")), qPrintable(r.err));
        return;
    }
    QCOMPARE(r.err, QString());
    QStringList expected;
    for (const HistoryEntry& e : entries) {
        QString text = e.text;
        // Makes the text what the command prints, which is also the form used in the table: "back
        // and\tunseen" is found as "back and unseen".
        text.replace(u'\t', u' ');
        if (texts.contains(text))
            expected << minuteText(e.shown) + u'\t' + QString::number(e.row) + u'\t' +
                            (e.message ? "message" : "program") + u'\t' + outcomeWord(e.outcome) + u'\t' + text;
    }
    // A name in the table that matches no entry would only shorten the expected list. The equal
    // counts rule that out.
    QCOMPARE(expected.size(), texts.size());
    QCOMPARE(r.out, expected.join(u'\n') + u'\n');
    // The lines above take the outcome from outcomeWord, the program's own function. This line is
    // written out in full, so a changed word is noticed, and it must appear in just those cases
    // that name the snoozed entry.
    QVERIFY(r.out.contains(QLatin1String("2025-01-05T09:00\t0\tmessage\tsnoozed\tsnoozed one\n")) ==
            texts.contains(QLatin1String("snoozed one")));
}

// Starts a QCoreApplication, so the tests run without a display. The .moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestAgenda)
#include "tst_agenda.moc"
