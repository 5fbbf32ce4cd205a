/*
 * Runs the add command in-process against small SQLite schedule files and checks its exit code,
 * its output and what the file holds afterwards. The clock is fixed at one moment, so relative
 * times such as "+25m" have one right answer. A test usually makes a file with one old row, runs
 * the command through runAdd, then reads the file back through SQL or through the agenda command.
 * Refused commands are held to a stricter rule: the file's hash must be the same before and after.
 * The data-driven tests take their cases from the _data function of the same name, and all the
 * files live in one temporary directory shared by the whole run.
 */
#include "app/add/AddCommand.h"
#include "app/agenda/AgendaCommand.h"
#include "support/ScheduleDataFixtures.h"
#include "support/TestEnvironment.h"
#include "time/Clock.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using ScheduleDataFixtures::execSql;
using ScheduleDataFixtures::fileHash;

namespace {

// What one run of a command gave back. The code starts at -1, which is neither of the exit codes
// expected here (0 for done, 2 for refused).
struct Result
{
    int code = -1;
    QString out;
    QString err;
};

// Sunday 5 January 2025, 09:29:30.
DateStamp runNow()
{
    // The 30 seconds matter: 09:29 has already begun, so "now" must become 09:30, while "+25m"
    // reaches 09:54:30 and is kept as 09:54.
    return MakeDate(2025, 1, 5) + MakeTime(9, 29, 30);
}

// Runs the add command with its streams caught in strings and the clock fixed. The database
// argument is only the default file, handed over through a callback; tests that pass --db name
// their file in the arguments instead.
Result runAdd(const QStringList& arguments, const QString& database)
{
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    const ManualClock clock(runNow());
    r.code = Add::run(
        arguments, out, err, [database] { return database; }, clock);
    // The streams write into r's own strings, so they are flushed before r is handed back.
    out.flush();
    err.flush();
    return r;
}

// Asks the agenda command for the next date-time of the rows in the file. Since this reads the
// file afresh, it shows that what the add command stored is understood by another reader, not just
// printed well.
Result runNext(const QString& database)
{
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    const ManualClock clock(runNow());
    r.code = Agenda::run(
        {QStringLiteral("--next"), QStringLiteral("--db"), database}, out, err, [database] { return database; }, clock);
    out.flush();
    err.flush();
    return r;
}

// A file of the eight columns only (no Rule column), with one row in it, as an older copy leaves it.
bool makeOldFile(const QString& path)
{
    // The existing row gets number 0, so a row added by a test is number 1. Its start, 6 January
    // 08:00, lies after the fixed clock, so the agenda still lists it.
    return execSql(path, {QStringLiteral("CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, "
                                         "StartTime TEXT, RepeatTime TEXT, EndTime TEXT, CycleNo NUMERIC, "
                                         "CyclePeriod TEXT)"),
                          QStringLiteral("INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime) VALUES "
                                         "(1, 'Normal window', 'Already there', '06-Jan-2025 08:00 AM')")});
}

// Every stored value of the last row, columns joined with "|" (NULL as "~"), as the file holds them.
QString lastRow(const QString& path, QStringList* columns = nullptr)
{
    // Stays empty when the file cannot be opened or has no row, which then fails the caller's
    // comparison.
    QString text;
    {
        // The inner block ends the lives of the query and the connection object before
        // removeDatabase is called; Qt warns and leaves queries unusable if a connection is
        // removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lastRow"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // The highest rowid is the row added last. SELECT * takes whatever columns the file
            // has, so a row has eight values in an old file and nine once the Rule column has been
            // added.
            if (q.exec(QStringLiteral("SELECT * FROM Schedules ORDER BY rowid DESC LIMIT 1")) && q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i) {
                    // NULL gets its own mark, because toString would turn it into the same empty
                    // text as a stored empty string.
                    values << (q.value(i).isNull() ? QStringLiteral("~") : q.value(i).toString());
                    if (columns)
                        *columns << q.record().fieldName(i);
                }
                text = values.join(u'|');
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lastRow"));
    return text;
}

// Returns -1 when the file cannot be opened or the query fails, so that a broken file is not taken
// for a table with 0 rows. The inner block serves the same purpose as in lastRow.
qint64 rowCount(const QString& path)
{
    qint64 count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rowCount"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM Schedules")) && q.next())
                count = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rowCount"));
    return count;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once for each row
// of its _data function. A failing QVERIFY or QCOMPARE returns from the slot at once, so steps
// that must happen regardless have to stand before the checks.
class TestAdd : public QObject
{
    Q_OBJECT

private slots:
    // Reading "24/12/2026" as day, month, year depends on the locale, so it is set once before the
    // first test instead of being taken from the machine.
    void initTestCase() { TestEnvironment::pinLocale(QStringLiteral("en_GB")); }
    // Runs before each test and each data row; without the directory no file could be made.
    void init() { QVERIFY(m_dir.isValid()); }

    void whenForms_data();
    void whenForms();
    void storesTheEditorsForms_data();
    void storesTheEditorsForms();
    void refusesAndLeavesTheFile_data();
    void refusesAndLeavesTheFile();
    void readOnlyFileIsLeftAlone();
    void missingFileIsMade();
    void listAndDelete();
    void importsCalendars_data();
    void importsCalendars();
    void importsBadInputSafely_data();
    void importsBadInputSafely();
    void importIsOneTransaction();

private:
    // Shared by all tests and removed with the object. Tests that use one file name for several
    // data rows must delete the file first.
    QTemporaryDir m_dir;
};

void TestAdd::whenForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("minute"); // empty: refused

    // The clock stands at Sunday 5 January 2025, 09:29:30.
    QTest::newRow("minutes from now") << "+25m"
                                      << "2025-01-05T09:54";
    // Hours are counted from the full time with its seconds: 09:29:30 plus 2 hours is 11:29:30,
    // shown as 11:29.
    QTest::newRow("hours from now") << "+2h"
                                    << "2025-01-05T11:29";
    QTest::newRow("a day from now") << "+1d"
                                    << "2025-01-06T09:29";
    QTest::newRow("hours in words") << "+3 hours"
                                    << "2025-01-05T12:29";
    QTest::newRow("tomorrow at a time") << "tomorrow 09:00"
                                        << "2025-01-06T09:00";
    QTest::newRow("tomorrow with AM/PM") << "tomorrow 4:15 PM"
                                         << "2025-01-06T16:15";
    QTest::newRow("today at a time") << "today 16:00"
                                     << "2025-01-05T16:00";
    QTest::newRow("a time alone is today") << "16:00"
                                           << "2025-01-05T16:00";
    // Rounds up, unlike "+25m": the minute 09:29 is half over and could not fire any more.
    QTest::newRow("now is the next minute") << "now"
                                            << "2025-01-05T09:30";
    QTest::newRow("ISO with T") << "2027-03-28T09:30"
                                << "2027-03-28T09:30";
    QTest::newRow("ISO with a blank") << "2027-03-28 09:30"
                                      << "2027-03-28T09:30";
    QTest::newRow("ISO day is its midnight") << "2027-03-28"
                                             << "2027-03-28T00:00";
    QTest::newRow("editor's normal form") << "24-Dec-2026 9:30 AM"
                                          << "2026-12-24T09:30";
    QTest::newRow("user's short date (en_GB)") << "24/12/2026 16:00"
                                               << "2026-12-24T16:00";
    QTest::newRow("no date") << "soon"
                             << "";
    // Words after "tomorrow" that are no time make the whole input unreadable; it must not fall
    // back to tomorrow at some default hour.
    QTest::newRow("tomorrow without a time it reads") << "tomorrow at nine"
                                                      << "";
    QTest::newRow("today with a date") << "today 24-Dec-2026"
                                       << "";
    QTest::newRow("relative without a unit") << "+25"
                                             << "";
    // Nearly ten million days is more than 27,000 years ahead, so the sum must be refused rather
    // than wrap or be cut to a valid date.
    QTest::newRow("relative past the calendar") << "+9999999d"
                                                << "";
    QTest::newRow("year outside the calendar") << "0500-01-01T00:00"
                                               << "";
}

void TestAdd::whenForms()
{
    QFETCH(QString, typed);
    QFETCH(QString, minute);
    const ManualClock clock(runNow());
    const std::optional<DateStamp> read = Add::readWhen(typed, clock);
    if (minute.isEmpty()) {
        // The message shows the minute that was wrongly read, since a bare failure would not tell
        // how the text was understood.
        QVERIFY2(!read, qPrintable(read ? minuteText(*read) : QString()));
        return;
    }
    // Must stand before the comparison: it leaves the test when nothing was read, so *read is
    // reached only with a value.
    QVERIFY(read);
    QCOMPARE(minuteText(*read), minute);
}

// The stored text follows the table's column order: flag, window, text, start, repeat, end, cycle
// number, cycle period, then the rule if there is one. The printed line holds the row number, the
// next date-time, the kind and the text, parted by tabs. Start and next date-time can differ: the
// Gym row starts on Friday 3 January, and its next Monday or Friday after the clock is Monday the
// 6th.
void TestAdd::storesTheEditorsForms_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("stored"); // the new row's values, "~" for NULL
    QTest::addColumn<QString>("printed");

    QTest::newRow("a reminder in 25 minutes")
        << QStringList{"+25m", "Call back"} << "1|Normal window|Call back|05-Jan-2025 09:54 AM|~|~|~|~"
        << "1\t2025-01-05T09:54\tmessage\tCall back";
    QTest::newRow("repeating until a time")
        << QStringList{"tomorrow 09:00", "Stretch", "--every", "0:30", "--until", "tomorrow 11:00"}
        << "1|Normal window|Stretch|06-Jan-2025 09:00 AM|00:30|06-Jan-2025 11:00 AM|~|~"
        << "1\t2025-01-06T09:00\tmessage\tStretch";
    // The start has passed, which is allowed with a cycle. The file keeps 4 January as typed,
    // while the printed date is the first one still ahead: 4 January plus 3 days is 7 January,
    // 18:00.
    QTest::newRow("a cycle in two words") << QStringList{"2025-01-04 18:00", "Water the plants", "--cycle", "3", "days"}
                                          << "1|Normal window|Water the plants|04-Jan-2025 06:00 PM|~|~|3|days"
                                          << "1\t2025-01-07T18:00\tmessage\tWater the plants";
    // Number and unit may be written together, and the singular "month" is stored as "months". The
    // start is still ahead, so it is itself the next date-time.
    QTest::newRow("a monthly cycle in one word") << QStringList{"31-Jan-2025 12:00", "Rent", "--cycle", "1month"}
                                                 << "1|Normal window|Rent|31-Jan-2025 12:00 PM|~|~|1|months"
                                                 << "1\t2025-01-31T12:00\tmessage\tRent";
    // The flag is 0 for a program and 1 for a message. The options stand before WHEN here, so
    // their order against the two plain arguments must not matter.
    QTest::newRow("a program, minimised")
        << QStringList{"--program", "--window", "Minimized", "2025-01-05T10:00", "backup --all"}
        << "0|Minimized|backup --all|05-Jan-2025 10:00 AM|~|~|~|~"
        << "1\t2025-01-05T10:00\tprogram\tbackup --all";
    // The first "--" ends the options and is not stored; without it the text would be taken for an
    // option.
    QTest::newRow("a text that starts with a dash, after --")
        << QStringList{"now", "--", "-- call Ann"} << "1|Normal window|-- call Ann|05-Jan-2025 09:30 AM|~|~|~|~"
        << "1\t2025-01-05T09:30\tmessage\t-- call Ann";
    // The Rule column is added to a file that lacks it; beside the rule stands the cycle an older copy follows.
    QTest::newRow("a rule, in a file without the Rule column")
        << QStringList{"2025-01-03T08:00", "Gym", "--rule", "freq=weekly;byday=fr,mo"}
        << "1|Normal window|Gym|03-Jan-2025 08:00 AM|~|~|1|days|FREQ=WEEKLY;BYDAY=MO,FR"
        << "1\t2025-01-06T08:00\tmessage\tGym";
    // The prefix is dropped before storing. 3 January 2025 is a Friday, so the Fridays are 3, 10,
    // 17, 24 and 31, and -1FR gives the 31st.
    QTest::newRow("a rule on the last Friday, with RRULE:")
        << QStringList{"2025-01-01T17:00", "Timesheet", "--rule", "RRULE:FREQ=MONTHLY;BYDAY=-1FR"}
        << "1|Normal window|Timesheet|01-Jan-2025 05:00 PM|~|~|1|days|FREQ=MONTHLY;BYDAY=-1FR"
        << "1\t2025-01-31T17:00\tmessage\tTimesheet";
}

void TestAdd::storesTheEditorsForms()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, stored);
    QFETCH(QString, printed);
    // Each data row gets a file of its own, named after its tag.
    const QString path = m_dir.filePath(QStringLiteral("%1.mdb").arg(QTest::currentDataTag()));
    QVERIFY(makeOldFile(path));
    const Result r = runAdd(QStringList{"--db", path} + arguments, QString());
    // Compared before the exit code, so that a refusal shows its reason in the failure report and
    // not just a 2.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, printed + u'\n');
    QCOMPARE(lastRow(path), stored);
    QCOMPARE(rowCount(path), qint64(2));
    // What is printed is the agenda's line of the row, read back from the file.
    QVERIFY(runNext(path).out.contains(printed + u'\n'));
}

// Each case gives a part of the expected reason, so a command that is refused for some other cause
// still fails the test.
void TestAdd::refusesAndLeavesTheFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unreadable WHEN") << QStringList{"next tuesday", "x"} << "WHEN \"next tuesday\" is no date";
    QTest::newRow("unreadable --until") << QStringList{"now", "x", "--until", "later"} << "--until \"later\"";
    QTest::newRow("past, no repeat") << QStringList{"1-Jan-2020 9:00", "x"}
                                     << "the row would never fire: it has no cycle and its last date-time";
    // "+0m" means 09:29, which began 30 seconds ago, whereas "now" moves on to 09:30 and is
    // accepted.
    QTest::newRow("a minute already begun") << QStringList{"+0m", "x"} << "the row would never fire";
    QTest::newRow("a repeat that has ended")
        << QStringList{"1-Jan-2024 09:00", "x", "--every", "1:00", "--until", "1-Jan-2024 12:00"}
        << "the row would never fire";
    // The rule is well formed, but 30 February never comes, so the search for a next day has to
    // end with no result.
    QTest::newRow("a rule that gives no day")
        << QStringList{"now", "x", "--rule", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"} << "the row would never fire";
    QTest::newRow("a rule past its UNTIL")
        << QStringList{"2024-01-01T09:00", "x", "--rule", "FREQ=DAILY;UNTIL=20241231"} << "the row would never fire";
    QTest::newRow("a rule that is no rule")
        << QStringList{"now", "x", "--rule", "FREQ=HOURLY"} << "--rule \"FREQ=HOURLY\"";
    // Either option would be accepted alone; the pair is refused because a rule fills the cycle
    // columns itself, as the Gym row shows with 1 day.
    QTest::newRow("rule and cycle") << QStringList{"now", "x", "--rule", "FREQ=DAILY", "--cycle", "1 days"}
                                    << "--rule and --cycle go apart";
    QTest::newRow("a cycle of no unit") << QStringList{"now", "x", "--cycle", "3 weeks"} << "--cycle \"3 weeks\"";
    QTest::newRow("a cycle of 0") << QStringList{"now", "x", "--cycle", "0 days"} << "--cycle \"0 days\"";
    QTest::newRow("a repeat with a date") << QStringList{"now", "x", "--every", "24-Dec-2026"} << "--every";
    QTest::newRow("a window for a message")
        << QStringList{"now", "x", "--window", "Maximized"} << "--window goes with --program";
    QTest::newRow("a window of no name") << QStringList{"now", "x", "--program", "--window", "huge"}
                                         << "--window \"huge\"";
    // A text of blanks counts as empty.
    QTest::newRow("an empty message") << QStringList{"now", "  "} << "the message is empty";
    QTest::newRow("WHEN without TEXT") << QStringList{"now"} << "expected WHEN and TEXT";
    QTest::newRow("an unknown option") << QStringList{"now", "x", "--colour", "red"} << "unknown option --colour";
    QTest::newRow("--yes without --delete") << QStringList{"now", "x", "--yes"} << "--yes goes with --delete";
    QTest::newRow("--delete of no number")
        << QStringList{"--delete", "first", "--yes"} << "--delete takes a row number";
    QTest::newRow("--delete past the rows") << QStringList{"--delete", "7", "--yes"} << "there is no row 7";
    // Row 0 exists, so the missing --yes is the only cause for the refusal.
    QTest::newRow("--delete without --yes") << QStringList{"--delete", "0"} << "add --yes to delete it";
}

void TestAdd::refusesAndLeavesTheFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("refused.mdb"));
    // All data rows use this name, and CREATE TABLE would fail on a file left by the row before.
    QFile::remove(path);
    QVERIFY(makeOldFile(path));
    // Taken after the file is made and before the command runs. Comparing hashes also catches
    // changes that a row count would miss, such as an added Rule column.
    const QByteArray before = fileHash(path);
    const Result r = runAdd(QStringList{"--db", path} + arguments, QString());
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.startsWith(QLatin1String("tickwell-add: ")), qPrintable(r.err));
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    // One line break means one line of error text, with no second message from a lower layer.
    QCOMPARE(r.err.count(u'\n'), 1);
    QCOMPARE(fileHash(path), before);
}

void TestAdd::readOnlyFileIsLeftAlone()
{
    // Root passes over permission bits, so the file would be written and the test would prove
    // nothing.
    if (::geteuid() == 0)
        QSKIP("root writes a read-only file (setpriv is missing)");
    const QString path = m_dir.filePath(QStringLiteral("readonly.mdb"));
    QVERIFY(makeOldFile(path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    const QByteArray before = fileHash(path);
    const Result r = runAdd({"--db", path, "+25m", "x"}, QString());
    // Write permission comes back before the checks, because a failing check leaves the test at
    // once and would leave the file read-only.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY2(r.err.contains(QLatin1String("read")), qPrintable(r.err));
    QCOMPARE(fileHash(path), before);

    // A file that no one may read.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    const Result hidden = runAdd({"--db", path, "+25m", "x"}, QString());
    // Needed before the hash as well: fileHash could not open a file without read permission.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(hidden.code, 2);
    QVERIFY2(hidden.err.contains(QLatin1String("cannot be read")), qPrintable(hidden.err));
    QCOMPARE(fileHash(path), before);

    // Not a schedule file at all.
    const QString junk = m_dir.filePath(QStringLiteral("junk.mdb"));
    // The file exists and can be read but is no SQLite database; the command must refuse it and
    // not replace it with a new one.
    QVERIFY(ScheduleDataFixtures::writeFile(junk, QByteArray("not a database\n")));
    const Result notDb = runAdd({"--db", junk, "+25m", "x"}, QString());
    QCOMPARE(notDb.code, 2);
    QCOMPARE(notDb.err.count(u'\n'), 1);
    QFile file(junk);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not a database\n"));
}

void TestAdd::missingFileIsMade()
{
    const QString path = m_dir.filePath(QStringLiteral("new.mdb"));
    QFile::remove(path);
    // Refused before anything is made.
    QCOMPARE(runAdd({"--db", path, "1-Jan-2020 9:00", "past"}, QString()).code, 2);
    // The refusal has to come before the database is opened for writing, since opening a missing
    // SQLite file can create it.
    QVERIFY(!QFile::exists(path));
    // The default file is the one the program uses.
    const Result r = runAdd({"+2h", "First"}, path);
    QCOMPARE(r.code, 0);
    // A newly made file has no earlier row, so the first reminder is number 0.
    QCOMPARE(r.out, QStringLiteral("0\t2025-01-05T11:29\tmessage\tFirst\n"));
    QCOMPARE(rowCount(path), qint64(1));
}

void TestAdd::listAndDelete()
{
    const QString path = m_dir.filePath(QStringLiteral("list.mdb"));
    QVERIFY(makeOldFile(path));
    QCOMPARE(runAdd({"--db", path, "+25m", "Second"}, QString()).code, 0);
    QCOMPARE(runAdd({"--db", path, "+2h", "Third"}, QString()).code, 0);
    const Result list = runAdd({"--db", path, "--list"}, QString());
    QCOMPARE(list.code, 0);
    QCOMPARE(list.out, runNext(path).out);
    // Rows stand in file order, not by time: row 0 is due on 6 January, after both others. The
    // numbers are those that --delete takes.
    QCOMPARE(list.out, QStringLiteral("0\t2025-01-06T08:00\tmessage\tAlready there\n"
                                      "1\t2025-01-05T09:54\tmessage\tSecond\n"
                                      "2\t2025-01-05T11:29\tmessage\tThird\n"));

    // Without --yes the row is printed, so the user sees what would go, but the code is 2 and all
    // three rows stay.
    const Result shown = runAdd({"--db", path, "--delete", "1"}, QString());
    QCOMPARE(shown.code, 2);
    QCOMPARE(shown.out, QStringLiteral("1\t2025-01-05T09:54\tmessage\tSecond\n"));
    QCOMPARE(rowCount(path), qint64(3));

    const Result deleted = runAdd({"--db", path, "--delete", "1", "--yes"}, QString());
    QCOMPARE(deleted.code, 0);
    QCOMPARE(deleted.out, QStringLiteral("1\t2025-01-05T09:54\tmessage\tSecond\ndeleted row 1\n"));
    // Numbers are positions, not fixed ids: with row 1 gone, "Third" moves from 2 to 1. A number
    // from an earlier list may therefore mean another row after a deletion.
    QCOMPARE(runNext(path).out, QStringLiteral("0\t2025-01-06T08:00\tmessage\tAlready there\n"
                                               "1\t2025-01-05T11:29\tmessage\tThird\n"));

    const Result missing = runAdd({"--db", m_dir.filePath(QStringLiteral("none.mdb")), "--list"}, QString());
    QCOMPARE(missing.code, 2);
    // Listing must not create the file, unlike adding a reminder.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.mdb"))));
}

// Added entries are printed first, then the skipped ones with their place in the calendar, counted
// from 1. For the first fixture, 2, 3 and 5 are skipped. The listed text is the agenda afterwards,
// starting with the row that was there before.
void TestAdd::importsCalendars_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("listed"); // --list afterwards

    // The local zone is London: Berlin's 09:00 in January is 08:00 here.
    QTest::newRow("Thunderbird") << "thunderbird.ics"
                                 << "added\tmessage\tTeam call (Berlin)\n"
                                    "added\tmessage\tQuarterly report, draft\n"
                                    "skipped\t2\tAnna's birthday\tit lasts all day and has no time to remind at\n"
                                    "skipped\t3\tAntibiotics\tits RRULE ends after a COUNT, which Tickwell's repeats "
                                    "cannot\n"
                                    "skipped\t5\tOld appointment\tthe row would never fire: it has no cycle and its "
                                    "last date-time, 01-Mar-2020 09:00 AM, has passed\n"
                                 << "0\t2025-01-06T08:00\tmessage\tAlready there\n"
                                    "1\t2027-01-15T08:00\tmessage\tTeam call (Berlin)\n"
                                    "2\t2027-01-31T16:00\tmessage\tQuarterly report, draft\n";
    // Markup in a title is kept as plain characters. An entry that cannot be kept is skipped with
    // its reason, and those after it are still read: "Broken" is number 6, yet number 8 is still
    // reported.
    QTest::newRow("GNOME Calendar")
        << "gnome-calendar.ics"
        << "added\tmessage\t<b>Dentist</b>, bring the card\n"
           "added\tmessage\tTimesheets\n"
           "added\tmessage\tHand in the form\n"
           "skipped\t3\tSwimming\tit has single dates added or taken out (RDATE, EXDATE), which Tickwell's repeats "
           "cannot hold\n"
           "skipped\t4\tStretch\tits RRULE cannot be kept: FREQ=HOURLY is not a supported frequency (DAILY, WEEKLY, "
           "MONTHLY or YEARLY; a rule gives whole days)\n"
           "skipped\t5\tRover check\tits time zone \"Mars/Olympus_Mons\" is not known here\n"
           "skipped\t6\tBroken\ta line of it cannot be read: \"this line has no colon\"\n"
           "skipped\t8\tSomeday\ta to-do without a due time\n"
        << "0\t2025-01-06T08:00\tmessage\tAlready there\n"
           "1\t2027-02-01T12:00\tmessage\t<b>Dentist</b>, bring the card\n"
           "2\t2027-01-29T16:00\tmessage\tTimesheets\n"
           "3\t2027-01-07T18:00\tmessage\tHand in the form\n";
}

void TestAdd::importsCalendars()
{
    QFETCH(QString, fixture);
    QFETCH(QString, printed);
    QFETCH(QString, listed);
    const QString ics = QFINDTESTDATA(fixture);
    // QFINDTESTDATA gives an empty path when the fixture is not found; stopping here keeps that
    // apart from an import error.
    QVERIFY(!ics.isEmpty());
    const QString path = m_dir.filePath(QStringLiteral("import-%1.mdb").arg(QTest::currentDataTag()));
    QVERIFY(makeOldFile(path));
    const QByteArray before = fileHash(path);

    // The dry run comes first and on the same file, so the hash check proves that it wrote nothing
    // and the real import still starts from one row.
    const Result dry = runAdd({"--db", path, "--import", ics, "--dry-run"}, QString());
    QCOMPARE(dry.code, 0);
    // replace changes its string in place, so it works on a copy; printed is needed unchanged for
    // the real import below.
    QCOMPARE(dry.out, QString(printed).replace(QStringLiteral("added\t"), QStringLiteral("would add\t")));
    QCOMPARE(fileHash(path), before);

    const Result r = runAdd({"--db", path, "--import", ics}, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, printed);
    QCOMPARE(runNext(path).out, listed);
}

void TestAdd::importsBadInputSafely_data()
{
    QTest::addColumn<QByteArray>("ics");
    QTest::addColumn<qint64>("added");
    QTest::addColumn<QString>("printed"); // a line that the output holds

    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    const QByteArray tail = "END:VCALENDAR\r\n";
    // Builds one valid event; more goes in just before END:VEVENT, so a case can add lines of its
    // own.
    const auto event = [](const QByteArray& summary, const QByteArray& more = QByteArray()) {
        return "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20270105T090000\r\nSUMMARY:" + summary + "\r\n" + more +
               "END:VEVENT\r\n";
    };
    QByteArray many = head;
    // Odd numbers get a COUNT, which cannot be kept, so 50,000 of the 100,000 are added. The last,
    // "Event 99999", is odd and is skipped as number 100000, since places count from 1.
    for (int i = 0; i < 100000; ++i)
        many += event("Event " + QByteArray::number(i), i % 2 ? "RRULE:FREQ=DAILY;COUNT=3\r\n" : QByteArray());
    many += tail;
    // Filled by a fixed formula, so each run sees the same bytes. The multiplier is odd, so the
    // pattern runs through all 256 byte values before it repeats, 16 times in 4096 bytes.
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919) % 256);

    QTest::newRow("100,000 events, half of them with COUNT")
        << many << qint64(50000) << "skipped\t100000\tEvent 99999\tits RRULE ends after a COUNT";
    // The oversized event is skipped alone; "Small" after it must still be added.
    QTest::newRow("a 10 MB SUMMARY") << head + event(QByteArray(10 * 1024 * 1024, 'a')) + event("Small") + tail
                                     << qint64(1) << "its SUMMARY is longer than 10,000 characters";
    // The length 21 is given because a plain C string would end at the NUL after "a". The NUL
    // comes out as a blank, and the markup stays as typed.
    QTest::newRow("NUL bytes and markup") << head + event(QByteArray("a\0b<script>x</script>", 21)) + tail << qint64(1)
                                          << "added\tmessage\ta b<script>x</script>";
    QTest::newRow("no END of the event") << head +
                                                QByteArray("BEGIN:VEVENT\r\nDTSTART:20270105T090000\r\nSUMMARY:x\r\n")
                                         << qint64(0) << "END:VEVENT is missing";
    QTest::newRow("broken lines outside events")
        << QByteArray("garbage\r\n:\r\n;;;\r\n") + head + event("Kept") + tail << qint64(1) << "added\tmessage\tKept";
    // The helper's valid DTSTART is taken out again, so the impossible one (month 13, day 99, hour
    // 25) is the only start the event has.
    QTest::newRow("a date that is none")
        << head + event("Bad", "DTSTART:20271399T250000\r\n").replace("DTSTART:20270105T090000\r\n", "") + tail
        << qint64(0) << "is no date and time";
    QTest::newRow("binary noise") << noise << qint64(0) << "";
    QTest::newRow("an empty file") << QByteArray() << qint64(0) << "";
}

void TestAdd::importsBadInputSafely()
{
    QFETCH(QByteArray, ics);
    QFETCH(qint64, added);
    QFETCH(QString, printed);
    const QString file = m_dir.filePath(QStringLiteral("bad.ics"));
    QVERIFY(ScheduleDataFixtures::writeFile(file, ics));
    const QString path = m_dir.filePath(QStringLiteral("bad.mdb"));
    QFile::remove(path);
    QVERIFY(makeOldFile(path));
    const Result r = runAdd({"--db", path, "--import", file}, QString());
    // Entries that cannot be used are not an error of the command: it still ends with 0 and
    // reports them.
    QCOMPARE(r.code, 0);
    // Only the last 300 characters go into the failure message, as the output for 100,000 events
    // is very long.
    QVERIFY2(r.out.contains(printed), qPrintable(r.out.right(300)));
    QVERIFY2(r.err.contains(QStringLiteral("added %1 of").arg(added)), qPrintable(r.err));
    // The 1 is the row that makeOldFile put there.
    QCOMPARE(rowCount(path), 1 + added);
}

void TestAdd::importIsOneTransaction()
{
    // The second event cannot be stored (the table refuses its text): the first is not kept either.
    const QString path = m_dir.filePath(QStringLiteral("checked.mdb"));
    // The CHECK stands in for a write error halfway: "First" is accepted by the table and
    // "Refused" is not.
    QVERIFY(execSql(path, {QStringLiteral("CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT "
                                          "CHECK (MessageTxt <> 'Refused'), StartTime TEXT, RepeatTime TEXT, EndTime "
                                          "TEXT, CycleNo NUMERIC, CyclePeriod TEXT)")}));
    const QString file = m_dir.filePath(QStringLiteral("two.ics"));
    QVERIFY(ScheduleDataFixtures::writeFile(
        file, "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20270105T090000\r\nSUMMARY:First\r\nEND:VEVENT\r\n"
              "BEGIN:VEVENT\r\nDTSTART:20270106T090000\r\nSUMMARY:Refused\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    const QByteArray before = fileHash(path);
    const Result r = runAdd({"--db", path, "--import", file}, QString());
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err.count(u'\n'), 1);
    QCOMPARE(rowCount(path), qint64(0));
    // Zero rows alone could also mean that the first row was written and deleted again; the equal
    // hash shows that the file itself did not change.
    QCOMPARE(fileHash(path), before);
}

int main(int argc, char** argv)
{
    // Comes before the application object and the tests, because readOnlyFileIsLeftAlone needs a
    // user bound by file permissions; it skips itself if the process is still root.
    TestEnvironment::runAsOrdinaryUser(argc, argv);
    QCoreApplication app(argc, argv);
    TestAdd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_add.moc"
