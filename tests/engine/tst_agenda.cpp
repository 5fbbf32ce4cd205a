/*
 * Runs the agenda command in process and checks its exit code, output and error text. initTestCase
 * builds one database with four schedules, which the later tests share and only read; tests that
 * need another database make it under its own name in the same temporary folder. Each run goes
 * through runAgenda, which catches both streams in a Result. A listed firing is a line of
 * tab-separated fields: minute, row number from 0, message or program, final or a dash, and the
 * text. The codes are 0 for success, 1 for an unusable database and 2 for a bad command line.
 */
#include "data/ScheduleTable.h"
#include "engine/Agenda.h"
#include "support/ScheduleDataFixtures.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using ScheduleDataFixtures::execSql;

namespace {

struct Result
{
    int code = -1;
    QString out;
    QString err;
};

// The default database is handed over as a function, not as a path. Tests that name a file with
// --db leave it empty, so an unwanted fallback would get an empty path.
Result runAgenda(const QStringList& arguments, const QString& defaultDatabase = QString())
{
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = Agenda::run(arguments, out, err, [defaultDatabase] { return defaultDatabase; });
    out.flush();
    err.flush();
    return r;
}

} // namespace

class TestAgenda : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseMinute_data();
    void parseMinute();
    void listsFiringsInPassOrder();
    void endTimeCopyLastsFromPassToPass();
    void defaultDatabase();
    void emptyTable();
    void badCommandLine_data();
    void badCommandLine();
    void unreadableDatabase_data();
    void unreadableDatabase();
    void help();

private:
    QTemporaryDir m_dir;
    QString m_db;
};

void TestAgenda::initTestCase()
{
    // The stored dates hold month names such as Jan and an AM or PM, so the locale is fixed rather
    // than taken from the machine.
    TestEnvironment::pinLocale(QStringLiteral("en_GB"));
    QVERIFY(m_dir.isValid());
    m_db = m_dir.filePath(QStringLiteral("TWell.mdb"));
    QString error;
    QVERIFY2(ScheduleTable::ensureDatabase(m_db, &error), qPrintable(error));
    // The values are given by position, so a change to the columns of Schedules can break these
    // lines. The order of the rows matters too: it gives the row number in the expected output.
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
    QTest::newRow("before 1900") << "1899-12-31T00:00" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAgenda::parseMinute()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<DateStamp> s = Agenda::parseMinute(text);
    QCOMPARE(s.has_value(), valid);
    // Only a valid text is formatted back, since an empty optional must not be dereferenced. The
    // round trip shows that no field is shifted or lost.
    if (valid)
        QCOMPARE(Agenda::formatMinute(*s), text);
}

void TestAgenda::listsFiringsInPassOrder()
{
    const Result r = runAgenda({"--db", m_db, "2025-01-05T08:59", "2025-01-05T10:01"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // Row 1 steps by 20 minutes from 09:00, and its firing at 10:00 is final because that is its
    // EndTime. At 09:40 rows 1 and 3 fire together and are listed by row number. Row 2 has no
    // StartTime and never appears. In the text of row 0 the tab becomes one blank and the two
    // characters of the line break become two.
    QCOMPARE(r.out, QStringLiteral("2025-01-05T09:00\t1\tprogram\t-\t/usr/bin/backup --quick\n"
                                   "2025-01-05T09:20\t1\tprogram\t-\t/usr/bin/backup --quick\n"
                                   "2025-01-05T09:30\t0\tmessage\tfinal\tStand-up room 4  bring notes\n"
                                   "2025-01-05T09:40\t1\tprogram\t-\t/usr/bin/backup --quick\n"
                                   "2025-01-05T09:40\t3\tprogram\t-\ttea\n"
                                   "2025-01-05T10:00\t1\tprogram\tfinal\t/usr/bin/backup --quick\n"));
}

void TestAgenda::endTimeCopyLastsFromPassToPass()
{
    // Over several days the daily row fires each day; its first day through the moment rule, as the last
    // moment too, because its EndTime is the copied StartTime.
    const Result r = runAgenda({"--db=" + m_db, "2024-12-31T00:00", "2025-01-03T23:59"});
    QCOMPARE(r.code, 0);
    // Nothing is due on 31 December, as row 3 starts on 1 January; rows 0 and 1 start on the 5th,
    // after the range. Only the first firing is final.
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
    const Result r = runAgenda({"--db", path, "2025-01-05T09:00", "2025-01-05T09:59"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QString());
}

void TestAgenda::defaultDatabase()
{
    // No --db here, so the path has to come from the function. FROM and TO are the same minute,
    // and both ends count: the 09:30 reminder is listed.
    const Result r = runAgenda({"2025-01-05T09:30", "2025-01-05T09:30"}, m_db);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("2025-01-05T09:30\t0\tmessage\tfinal\tStand-up room 4  bring notes\n"));
}

void TestAgenda::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("one minute only") << QStringList{"2025-01-05T09:00"};
    QTest::newRow("three minutes") << QStringList{"2025-01-05T09:00", "2025-01-05T09:10", "2025-01-05T09:20"};
    QTest::newRow("FROM unreadable") << QStringList{"tomorrow", "2025-01-05T09:10"};
    QTest::newRow("TO unreadable") << QStringList{"2025-01-05T09:00", "2025-01-05"};
    QTest::newRow("TO before FROM") << QStringList{"2025-01-05T09:00", "2025-01-05T08:59"};
    QTest::newRow("unknown option") << QStringList{"--verbose", "2025-01-05T09:00", "2025-01-05T09:10"};
    QTest::newRow("--db without file") << QStringList{"2025-01-05T09:00", "2025-01-05T09:10", "--db"};
    // The range is one minute longer than 100 years.
    QTest::newRow("over 100 years") << QStringList{"2025-01-05T09:00", "2125-01-05T09:01"};
}

void TestAgenda::badCommandLine()
{
    QFETCH(QStringList, arguments);
    // A usable --db goes in front, so that each row fails for its own arguments and not for lack
    // of a database.
    const Result r = runAgenda(QStringList{"--db", m_db} + arguments);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    QVERIFY(r.err.endsWith(u'\n'));
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY2(r.err.contains(QLatin1String("usage: tickwell-agenda")), qPrintable(r.err));
}

void TestAgenda::unreadableDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("not a database") << "text";
    QTest::newRow("no Schedules table") << "notable";
    QTest::newRow("a folder") << "folder";
}

void TestAgenda::unreadableDatabase()
{
    QFETCH(QString, kind);
    const QString path = m_dir.filePath(kind + QStringLiteral(".mdb"));
    if (kind == QLatin1String("text")) {
        QVERIFY(ScheduleDataFixtures::writeFile(path, "these are my notes, not a database\n"));
    } else if (kind == QLatin1String("notable")) {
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
    // Opening a database can create the file, so a missing one must still be missing after the
    // failed run.
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(path));
    else
        QCOMPARE(ScheduleDataFixtures::fileHash(path), before);
}

void TestAgenda::help()
{
    // Help that is asked for goes to the normal output with code 0, while a wrong command line
    // puts its usage in the error text with code 2. No minutes are needed.
    const Result r = runAgenda({"--help"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QVERIFY(r.out.startsWith(QLatin1String("usage: tickwell-agenda [--db FILE] FROM TO\n")));
    QVERIFY(r.out.contains(QLatin1String("YYYY-MM-DDTHH:MM")));
}

QTEST_GUILESS_MAIN(TestAgenda)
#include "tst_agenda.moc"
