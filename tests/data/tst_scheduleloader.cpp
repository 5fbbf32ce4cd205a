#include "data/ProgramInfo.h"
#include "data/RecordDatabase.h"
#include "data/RecordStore.h"
#include "data/ScheduleLoader.h"
#include "data/ScheduleTable.h"
#include "engine/EngineState.h"
#include "engine/SnapshotEvaluator.h"
#include "support/RulesFakes.h"
#include "support/ScheduleDataFixtures.h"
#include "time/Clock.h"
#include "time/DateStamp.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace ScheduleDataFixtures;

class TestScheduleLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyTableKeepsTheGridAndOpensEveryTime();
    void threeRowsInTableOrder();
    void cellsReadAsTheTableSays_data();
    void cellsReadAsTheTableSays();
    void dateStoredAsANumberFires();
    void missingFileIsCreatedByEnsureDatabase();
    void missingFileIsNotCreatedByTheLoader();
    void folderThatCannotBeCreatedIsSaidSo();
    void folderRemovedDuringTheRunIsSaidSo();
    void unreadableFileIsToldOnceAndLeftAlone_data();
    void unreadableFileIsToldOnceAndLeftAlone();
    void aNewFailureIsToldAgain();
    void lockedFileFailsThenLoadsAfterUnlock();
    void failedReloadKeepsTheSnapshot();
    void loadsBesideTheEditorsOpenConnection();
    void saveCutShortByACrashIsRolledBack();
    void walFileIsReadWithoutSideFiles();
    void hundredThousandRowsLoadWhole();
    void reloadsIntoReusedStorageLeaveNoStaleCell_data();
    void reloadsIntoReusedStorageLeaveNoStaleCell();
    void textsOfALoadOutliveItAndChangeApart();

private:
    QString dbPath() const { return m_dir->filePath(QStringLiteral("TWell.mdb")); }
    QStringList filesInDir() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // A snapshot that a previous load filled: one row whose MessageTxt is "previous".
    void fillPrevious()
    {
        m_snapshot.ScheduleRows.resize(1);
        m_snapshot.ScheduleRows.at(Col::MessageTxt, 0) = Cell::text(QStringLiteral("previous"));
        m_snapshot.generation = 7;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    ScheduleSnapshot m_snapshot;
    RecordingCaption m_caption;
    RecordingMessageBox m_messages;
    std::unique_ptr<ScheduleLoader> m_loader;
};

void TestScheduleLoader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_snapshot = ScheduleSnapshot();
    m_caption.m_captions.clear();
    m_messages.m_shown.clear();
    m_messages.m_posted = 0;
    m_messages.m_openKeys.clear();
    m_messages.m_withdrawn.clear();
    m_loader = std::make_unique<ScheduleLoader>(dbPath(), m_snapshot, m_caption, m_messages);
}

void TestScheduleLoader::cleanup()
{
    m_loader.reset();
    m_dir.reset();
}

void TestScheduleLoader::emptyTableKeepsTheGridAndOpensEveryTime()
{
    QVERIFY(ScheduleTable::ensureDatabase(dbPath(), nullptr));
    fillPrevious();

    QVERIFY(m_loader->LoadSchedules());
    QCOMPARE(m_snapshot.ScheduleRowCount, 0);
    QCOMPARE(m_caption.m_captions, QStringList{QStringLiteral("Schedules: 0")});
    // The previous grid stays: it is never read while the count is 0.
    QCOMPARE(m_snapshot.ScheduleRows.rows(), 1);
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 0), Cell::text(QStringLiteral("previous")));
    QCOMPARE(m_snapshot.generation, 7u);
    QVERIFY(m_messages.m_shown.isEmpty());
    // The count stays 0, but the request has been answered: the tick does not read the empty table again
    // until a change of the file or the clock's focus asks.
    QVERIFY(!m_snapshot.reloadWanted);
    // No connection is held between loads.
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());

    // The next load opens the file again and sees a row that another program added meanwhile.
    QVERIFY(execSql(dbPath(), {QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt) VALUES (1, 'added')")}));
    QVERIFY(m_loader->LoadSchedules());
    QCOMPARE(m_snapshot.ScheduleRowCount, 1);
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 0), Cell::text(QStringLiteral("added")));
    QCOMPARE(m_snapshot.generation, 8u);
    QCOMPARE(m_caption.m_captions.last(), QStringLiteral("Schedules: 1"));
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

void TestScheduleLoader::threeRowsInTableOrder()
{
    // Rows inserted out of rowid order, and an index over every column that a query planner could prefer:
    // the table order is still rowid order.
    QVERIFY(
        execSql(dbPath(),
                {ScheduleTable::createStatement(),
                 QStringLiteral("CREATE INDEX AllColumns ON Schedules (MessageTxt, MsgFlag, RunWindow, StartTime, "
                                "RepeatTime, EndTime, CycleNo, CyclePeriod)"),
                 QStringLiteral("INSERT INTO Schedules (rowid, MsgFlag, MessageTxt) VALUES (30, 1, 'Alpha third')"),
                 QStringLiteral("INSERT INTO Schedules (rowid, MsgFlag, MessageTxt) VALUES (10, 1, 'Zulu first')"),
                 QStringLiteral("INSERT INTO Schedules (rowid, MsgFlag, MessageTxt) VALUES (20, 0, 'Mike second')")}));
    QVERIFY(m_loader->LoadSchedules());
    QCOMPARE(m_snapshot.ScheduleRowCount, 3);
    QCOMPARE(m_caption.m_captions, QStringList{QStringLiteral("Schedules: 3")});
    for (int c = 0; c < Col::Count; ++c)
        QCOMPARE(m_snapshot.ScheduleRows.column(c).size(), size_t(3));
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 0), Cell::text(QStringLiteral("Zulu first")));
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 1), Cell::text(QStringLiteral("Mike second")));
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 2), Cell::text(QStringLiteral("Alpha third")));
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MsgFlag, 1), Cell::boolean(false));
    QCOMPARE(m_snapshot.generation, 1u);
}

Q_DECLARE_METATYPE(Cell)

void TestScheduleLoader::cellsReadAsTheTableSays_data()
{
    QTest::addColumn<bool>("ownTable");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<Cell>("expected");

    const auto t = [](const char* s) { return Cell::text(QString::fromUtf8(s)); };
    for (const bool own : {true, false}) {
        // The same literals in our own table and in one that another tool made without column types.
        const QByteArray tag = own ? "own table: " : "untyped table: ";
        auto row = [&](const char* name, int column, const char* literal, const Cell& expected) {
            QTest::newRow((tag + name).constData()) << own << column << QString::fromUtf8(literal) << expected;
        };
        row("MsgFlag 1", Col::MsgFlag, "1", Cell::boolean(true));
        row("MsgFlag 0", Col::MsgFlag, "0", Cell::boolean(false));
        row("MsgFlag -1 (Access true)", Col::MsgFlag, "-1", Cell::boolean(true));
        row("MsgFlag null", Col::MsgFlag, "NULL", Cell::null());
        row("MsgFlag text True", Col::MsgFlag, "'True'", Cell::boolean(true));
        row("MsgFlag text false", Col::MsgFlag, "'false'", Cell::boolean(false));
        row("MsgFlag text 1", Col::MsgFlag, "'1'", Cell::boolean(true));
        row("MsgFlag text 0", Col::MsgFlag, "'0'", Cell::boolean(false));
        row("MsgFlag other text", Col::MsgFlag, "'yes'", t("yes"));
        row("RunWindow", Col::RunWindow, "'Minimized'", t("Minimized"));
        row("MessageTxt with quotes", Col::MessageTxt, "'\"C:\\Prog\\x.exe\" -a'", t("\"C:\\Prog\\x.exe\" -a"));
        row("MessageTxt blanks only", Col::MessageTxt, "'   '", t("   "));
        row("MessageTxt empty text", Col::MessageTxt, "''", t(""));
        row("MessageTxt null", Col::MessageTxt, "NULL", Cell::null());
        row("MessageTxt non-ASCII", Col::MessageTxt, "'Zahnarzt um 9 – Müller'", t("Zahnarzt um 9 – Müller"));
        row("MessageTxt integer from another tool", Col::MessageTxt, "12", t("12"));
        row("MessageTxt real from another tool", Col::MessageTxt, "2.5", t("2.5"));
        row("StartTime", Col::StartTime, "'05-Jan-97 09:30 AM'", t("05-Jan-97 09:30 AM"));
        row("RepeatTime", Col::RepeatTime, "'01:00'", t("01:00"));
        row("RepeatTime leading zeros kept", Col::RepeatTime, "'0930'", t("0930"));
        row("EndTime null", Col::EndTime, "NULL", Cell::null());
        row("CycleNo integer", Col::CycleNo, "3", Cell::number(3));
        row("CycleNo real", Col::CycleNo, "1.5", Cell::number(1.5));
        row("CycleNo numeric text", Col::CycleNo, "'12'", Cell::number(12));
        row("CycleNo null", Col::CycleNo, "NULL", Cell::null());
        row("CycleNo other text", Col::CycleNo, "'abc'", t("abc"));
        row("CycleNo blanks", Col::CycleNo, "'  '", t("  "));
        row("CyclePeriod", Col::CyclePeriod, "'months'", t("months"));
    }
    // Access databases and other tools store a date as a real number (days since 30 December 1899, the time
    // as the fraction): it must reach the rules as that number, not as a text that no date reader accepts.
    QTest::newRow("untyped table: StartTime real")
        << false << int(Col::StartTime) << QStringLiteral("45719.375") << Cell::number(45719.375);
    QTest::newRow("untyped table: EndTime whole day")
        << false << int(Col::EndTime) << QStringLiteral("45719") << Cell::number(45719);
    QTest::newRow("untyped table: RepeatTime fraction")
        << false << int(Col::RepeatTime) << QStringLiteral("0.0625") << Cell::number(0.0625);
    QTest::newRow("untyped table: StartTime digits as text stay text")
        << false << int(Col::StartTime) << QStringLiteral("'0930'") << Cell::text(QStringLiteral("0930"));
    QTest::newRow("untyped table: blob in MessageTxt")
        << false << int(Col::MessageTxt) << QStringLiteral("x'414243'") << Cell::text(QStringLiteral("ABC"));
}

void TestScheduleLoader::cellsReadAsTheTableSays()
{
    QFETCH(bool, ownTable);
    QFETCH(int, column);
    QFETCH(QString, literal);
    QFETCH(Cell, expected);

    const QString create =
        ownTable ? ScheduleTable::createStatement()
                 : QStringLiteral("CREATE TABLE Schedules (MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, "
                                  "EndTime, CycleNo, CyclePeriod)");
    const QString name = ScheduleTable::columnNames().at(column);
    // A neighbour row on either side shows that the value lands in its own row and column only.
    QVERIFY(execSql(dbPath(), {create, QStringLiteral("INSERT INTO Schedules (MessageTxt) VALUES ('before')"),
                               QStringLiteral("INSERT INTO Schedules (%1) VALUES (%2)").arg(name, literal),
                               QStringLiteral("INSERT INTO Schedules (MessageTxt) VALUES ('after')")}));
    QVERIFY2(m_loader->LoadSchedules(), qPrintable(m_loader->lastError()));
    QCOMPARE(m_snapshot.ScheduleRowCount, 3);
    QCOMPARE(m_snapshot.ScheduleRows.at(column, 1), expected);
    for (int c = 0; c < Col::Count; ++c) {
        if (c != column)
            QCOMPARE(m_snapshot.ScheduleRows.at(c, 1), Cell::null());
    }
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 0), Cell::text(QStringLiteral("before")));
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 2), Cell::text(QStringLiteral("after")));
}

void TestScheduleLoader::dateStoredAsANumberFires()
{
    // A file of another tool whose date columns hold reals: 45719.375 is 3 March 2025 09:00, 45719.5 is 12:00.
    QVERIFY(execSql(dbPath(), {QStringLiteral("CREATE TABLE Schedules (MsgFlag, RunWindow, MessageTxt, StartTime "
                                              "DATETIME, RepeatTime DATETIME, EndTime DATETIME, CycleNo, CyclePeriod)"),
                               QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime, RepeatTime, "
                                              "EndTime) VALUES (1, 'stand-up', 45719.375, 0.0625, 45719.5)")}));
    QVERIFY2(m_loader->LoadSchedules(), qPrintable(m_loader->lastError()));
    QCOMPARE(m_snapshot.ScheduleRowCount, 1);

    EngineState state;
    ManualClock clock;
    RecordingRowActions actions;
    SnapshotEvaluator rules(m_snapshot, state, actions);
    QStringList fired;
    for (int minute = 8 * 60 + 59; minute <= 12 * 60 + 1; ++minute) {
        const DateStamp moment = MakeDate(2025, 3, 3) + MakeTime(minute / 60, minute % 60, 0);
        clock.set(moment);
        state.PassMoment = moment;
        actions.clear();
        rules.EvaluateRow(0);
        for (const RecordedFiring& f : actions.firings())
            fired << FormatStamp(moment, u"hh:mm") + (f.evaluated.IsFinal ? QStringLiteral(" final") : QString());
    }
    // Every 90 minutes from 09:00, and the last reminder at 12:00.
    QCOMPARE(fired, (QStringList{QStringLiteral("09:00"), QStringLiteral("10:30"), QStringLiteral("12:00 final")}));
}

void TestScheduleLoader::missingFileIsCreatedByEnsureDatabase()
{
    QString error;
    QVERIFY2(ScheduleTable::ensureDatabase(dbPath(), &error), qPrintable(error));
    QVERIFY(QFileInfo::exists(dbPath()));
    QVERIFY(m_loader->LoadSchedules());
    QCOMPARE(m_snapshot.ScheduleRowCount, 0);
    QCOMPARE(m_caption.m_captions, QStringList{QStringLiteral("Schedules: 0")});
    QVERIFY(m_messages.m_shown.isEmpty());
}

void TestScheduleLoader::missingFileIsNotCreatedByTheLoader()
{
    QVERIFY(!m_loader->LoadSchedules());
    QVERIFY(!m_loader->LoadSchedules());
    QVERIFY(filesInDir().isEmpty());
    QCOMPARE(m_messages.m_shown.size(), 1);
    QVERIFY(m_messages.m_shown[0].text.contains(QDir::toNativeSeparators(dbPath())));
    QVERIFY(m_messages.m_shown[0].text.contains(QStringLiteral("does not exist")));
    QCOMPARE(m_messages.m_shown[0].caption, ProgramInfo::title());
    QVERIFY(m_caption.m_captions.isEmpty());
    QCOMPARE(m_snapshot.ScheduleRowCount, 0);
}

void TestScheduleLoader::folderThatCannotBeCreatedIsSaidSo()
{
    // The data folder would have to be made inside a plain file.
    const QString blocker = m_dir->filePath(QStringLiteral("share"));
    QVERIFY(writeFile(blocker, QByteArray("not a folder")));
    const QString path = blocker + QStringLiteral("/tickwell/TWell.mdb");
    const QString folder = QDir::toNativeSeparators(blocker + QStringLiteral("/tickwell"));

    QString error;
    QVERIFY(!ScheduleTable::ensureDatabase(path, &error));
    QCOMPARE(error, QStringLiteral("the folder %1 cannot be created").arg(folder));

    ScheduleLoader loader(path, m_snapshot, m_caption, m_messages);
    QVERIFY(!loader.LoadSchedules());
    QCOMPARE(m_messages.m_shown.size(), 1);
    QVERIFY2(m_messages.m_shown[0].text.contains(QStringLiteral("the folder %1 cannot be created").arg(folder)),
             qPrintable(m_messages.m_shown[0].text));
    QVERIFY(!m_messages.m_shown[0].text.contains(QLatin1String("does not exist")));

    // A folder that could be made but is not there (removed while the program ran) is said to be missing.
    ScheduleLoader gone(m_dir->filePath(QStringLiteral("removed/TWell.mdb")), m_snapshot, m_caption, m_messages);
    QVERIFY(!gone.LoadSchedules());
    QVERIFY2(m_messages.m_shown.last().text.contains(
                 QStringLiteral("the folder %1 does not exist")
                     .arg(QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("removed"))))),
             qPrintable(m_messages.m_shown.last().text));
    QCOMPARE(QFileInfo(blocker).isFile(), true);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("removed"))));
}

// The data folder is removed while the program runs: the box says it has been removed, not that it cannot be
// created or was never there, however the folders above it may be written to.
void TestScheduleLoader::folderRemovedDuringTheRunIsSaidSo()
{
    const QString folder = m_dir->filePath(QStringLiteral("data/tickwell"));
    const QString path = folder + QStringLiteral("/TWell.mdb");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(buildNumberedTable(path, 2));
    ScheduleLoader loader(path, m_snapshot, m_caption, m_messages);
    QVERIFY(loader.LoadSchedules());
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(!loader.LoadSchedules());
    QCOMPARE(m_messages.m_shown.size(), 1);
    const QString text = m_messages.m_shown[0].text;
    QVERIFY2(text.contains(QStringLiteral("the folder %1 has been removed").arg(QDir::toNativeSeparators(folder))),
             qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("cannot be created")), qPrintable(text));
    // The rows of the last load go on firing, and nothing is made in the folder's place.
    QCOMPARE(m_snapshot.ScheduleRowCount, 2);
    QVERIFY(!QFileInfo::exists(folder));
}

void TestScheduleLoader::unreadableFileIsToldOnceAndLeftAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("reasonPart");

    QByteArray random;
    for (int i = 0; i < 8192; ++i)
        random.append(char((i * 7919 + 13) % 251));
    QTest::newRow("random bytes") << random << QStringList() << QStringLiteral("not a database");
    QTest::newRow("empty file") << QByteArray("") << QStringList() << QStringLiteral("Schedules");
    // The old program's own Access files: named for what they are, with the way to bring their items over.
    const QString advice = QStringLiteral("is an Access database file; import its items with: tickwell --import ");
    const QString jet = qEnvironmentVariable("TICKWELL_SOURCE_DIR") + QStringLiteral("/tests/fixtures/jet/");
    for (const char* name : {"testV1997.mdb", "test2V2000.mdb", "db97-enc.mdb"}) {
        QFile file(jet + QLatin1String(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(name) << file.readAll() << QStringList() << advice;
    }
    QByteArray ace(4096, '\0');
    ace.replace(0, 20, QByteArray("\0\1\0\0Standard ACE DB\0", 20));
    ace[0x14] = 2;
    QTest::newRow("Access 2007 file") << ace << QStringList() << advice;
    // A signature a few bytes off is not one.
    QByteArray shifted(4096, 'x');
    shifted.replace(5, 16, QByteArray("Standard Jet DB\0", 16));
    QTest::newRow("signature elsewhere") << shifted << QStringList() << QStringLiteral("not a database");
    // A real SQLite file of someone else's: it must not gain a table.
    QTest::newRow("other schema") << QByteArray()
                                  << QStringList{QStringLiteral("CREATE TABLE Contacts (Name TEXT, Phone TEXT)"),
                                                 QStringLiteral("INSERT INTO Contacts VALUES ('Ann', '123')")}
                                  << QStringLiteral("Schedules");
    QTest::newRow("Schedules without CycleNo")
        << QByteArray()
        << QStringList{QStringLiteral("CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, "
                                      "StartTime TEXT, RepeatTime TEXT, EndTime TEXT, CyclePeriod TEXT)"),
                       QStringLiteral("INSERT INTO Schedules (MessageTxt) VALUES ('x')")}
        << QStringLiteral("the table Schedules does not have the expected columns");
    QTest::newRow("Schedules of another program")
        << QByteArray()
        << QStringList{QStringLiteral("CREATE TABLE Schedules (Name TEXT, Due TEXT)"),
                       QStringLiteral("INSERT INTO Schedules VALUES ('x', 'y')")}
        << QStringLiteral("the table Schedules does not have the expected columns");
}

void TestScheduleLoader::unreadableFileIsToldOnceAndLeftAlone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, statements);
    QFETCH(QString, reasonPart);

    if (statements.isEmpty())
        QVERIFY(writeFile(dbPath(), bytes));
    else
        QVERIFY(execSql(dbPath(), statements));
    const QByteArray before = fileHash(dbPath());
    const QStringList filesBefore = filesInDir();
    fillPrevious();

    QVERIFY(ScheduleTable::ensureDatabase(dbPath(), nullptr)); // an existing file is left as it is
    QVERIFY(!m_loader->LoadSchedules());
    QVERIFY(!m_loader->LoadSchedules());

    QCOMPARE(m_messages.m_shown.size(), 1);
    QVERIFY2(m_messages.m_shown[0].text.contains(reasonPart), qPrintable(m_messages.m_shown[0].text));
    // Plain words, not the driver's ("no such column: MsgFlag").
    QVERIFY2(!m_messages.m_shown[0].text.contains(QLatin1String("no such")), qPrintable(m_messages.m_shown[0].text));
    QVERIFY(m_messages.m_shown[0].text.contains(QDir::toNativeSeparators(dbPath())));
    QCOMPARE(m_messages.m_shown[0].caption, ProgramInfo::title());
    QVERIFY(m_loader->lastError().contains(reasonPart));
    QCOMPARE(fileHash(dbPath()), before);
    QCOMPARE(filesInDir(), filesBefore);
    QCOMPARE(m_snapshot.ScheduleRowCount, 0);
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 0), Cell::text(QStringLiteral("previous")));
    QCOMPARE(m_snapshot.generation, 7u);
    QVERIFY(m_caption.m_captions.isEmpty());
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

void TestScheduleLoader::aNewFailureIsToldAgain()
{
    QVERIFY(!m_loader->LoadSchedules()); // missing
    QVERIFY(writeFile(dbPath(), QByteArray(4096, 'x')));
    QVERIFY(!m_loader->LoadSchedules()); // not a database: a different failure
    QVERIFY(!m_loader->LoadSchedules());
    QCOMPARE(m_messages.m_shown.size(), 2);

    QVERIFY(QFile::remove(dbPath()));
    QVERIFY(ScheduleTable::ensureDatabase(dbPath(), nullptr));
    QVERIFY(m_loader->LoadSchedules());
    QVERIFY(m_loader->lastError().isEmpty());

    // After a success, the same failure as before is news again.
    QVERIFY(QFile::remove(dbPath()));
    QVERIFY(!m_loader->LoadSchedules());
    QCOMPARE(m_messages.m_shown.size(), 3);
    QCOMPARE(m_messages.m_shown[2].text, m_messages.m_shown[0].text);
}

void TestScheduleLoader::lockedFileFailsThenLoadsAfterUnlock()
{
    QVERIFY(buildNumberedTable(dbPath(), 3));
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        locker.setDatabaseName(dbPath());
        QVERIFY(locker.open());
        QSqlQuery lock(locker);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        QVERIFY(!m_loader->LoadSchedules());
        QVERIFY(!m_loader->LoadSchedules());
        QCOMPARE(m_messages.m_shown.size(), 1);
        QVERIFY2(m_messages.m_shown[0].text.contains(QStringLiteral("locked")), qPrintable(m_messages.m_shown[0].text));
        QCOMPARE(m_snapshot.ScheduleRowCount, 0);

        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        lock.finish();
        locker.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));

    QVERIFY(m_messages.m_withdrawn.isEmpty());
    QVERIFY(m_loader->LoadSchedules());
    QCOMPARE(m_snapshot.ScheduleRowCount, 3);
    QCOMPARE(m_caption.m_captions.last(), QStringLiteral("Schedules: 3"));
    // The box that said the file is locked no longer tells the truth: it goes.
    QCOMPARE(m_messages.m_withdrawn.size(), 1);
    QVERIFY(!m_messages.isPosted(m_messages.m_withdrawn[0]));
    QCOMPARE(m_messages.m_shown[0].key, m_messages.m_withdrawn[0]);
}

void TestScheduleLoader::failedReloadKeepsTheSnapshot()
{
    QVERIFY(buildNumberedTable(dbPath(), 2));
    QVERIFY(m_loader->LoadSchedules());
    QCOMPARE(m_snapshot.generation, 1u);

    QVERIFY(!m_snapshot.reloadWanted);
    QVERIFY(QFile::remove(dbPath()));
    m_snapshot.requestReload(); // the clock's focus asks for a reload
    QVERIFY(!m_loader->LoadSchedules());
    // The last good rows go on firing: the request's 0 is undone, the caption still says what they are.
    QCOMPARE(m_snapshot.ScheduleRowCount, 2);
    // A load that failed leaves the request standing, so the loader tries again.
    QVERIFY(m_snapshot.reloadWanted);
    QCOMPARE(m_snapshot.ScheduleRows.rows(), 2);
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 1), Cell::text(QStringLiteral("Row 2")));
    QCOMPARE(m_snapshot.generation, 1u);
    QCOMPARE(m_caption.m_captions, QStringList{QStringLiteral("Schedules: 2")});
    // Told once, in a box nothing waits for, however often the tick tries again.
    QCOMPARE(m_messages.m_posted, 1);
    QCOMPARE(m_messages.m_shown.size(), 1);
    m_snapshot.ScheduleRowCount = 0;
    QVERIFY(!m_loader->LoadSchedules());
    QCOMPARE(m_snapshot.ScheduleRowCount, 2);
    QCOMPARE(m_messages.m_shown.size(), 1);
    QCOMPARE(m_messages.m_posted, 1);
}

void TestScheduleLoader::loadsBesideTheEditorsOpenConnection()
{
    QVERIFY(buildNumberedTable(dbPath(), 3));
    // The editor's navigator keeps its own connection, in the middle of reading the table.
    RecordDatabase editor;
    QVERIFY(
        editor.OpenDatabase(dbPath(), RecordDatabase::Access::ReadWrite, RecordStore::EditorBusyTimeoutMs, nullptr));
    {
        QSqlQuery reading(editor.connection());
        reading.setForwardOnly(true);
        QVERIFY(reading.exec(QStringLiteral("SELECT rowid FROM Schedules ORDER BY rowid")) && reading.next());

        QVERIFY2(m_loader->LoadSchedules(), qPrintable(m_loader->lastError()));
        QCOMPARE(m_snapshot.ScheduleRowCount, 3);
        // The loader closed only its own connection.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList{editor.connectionName()});
        QVERIFY(reading.next());
    }
    // A row the editor saves reaches the next load.
    QSqlQuery save(editor.connection());
    QVERIFY(save.exec(QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt) VALUES (1, 'saved')")));
    save.finish();
    m_snapshot.ScheduleRowCount = 0;
    QVERIFY(m_loader->LoadSchedules());
    QCOMPARE(m_snapshot.ScheduleRowCount, 4);
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 3), Cell::text(QStringLiteral("saved")));
    editor.Close();
}

void TestScheduleLoader::saveCutShortByACrashIsRolledBack()
{
    // The state a power cut leaves mid-save: the file half rewritten, its journal beside it. Copies of both are
    // taken while a writer holds an unfinished change that has already spilled into the file.
    const QString work = m_dir->filePath(QStringLiteral("work.mdb"));
    QVERIFY(buildNumberedTable(work, 5000));
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crashing"));
        writer.setDatabaseName(work);
        QVERIFY(writer.open());
        QSqlQuery q(writer);
        QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size = 2")));
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("UPDATE Schedules SET MessageTxt = 'half saved'")));
        QVERIFY(QFile::exists(work + QStringLiteral("-journal")));
        QVERIFY(QFile::copy(work, dbPath()));
        QVERIFY(QFile::copy(work + QStringLiteral("-journal"), dbPath() + QStringLiteral("-journal")));
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        q.finish();
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("crashing"));

    QVERIFY2(m_loader->LoadSchedules(), qPrintable(m_loader->lastError()));
    QVERIFY(m_messages.m_shown.isEmpty());
    QCOMPARE(m_snapshot.ScheduleRowCount, 5000);
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 4999), Cell::text(QStringLiteral("Row 5000")));
    QVERIFY(!QFile::exists(dbPath() + QStringLiteral("-journal")));
}

// A file that another tool switched to write-ahead logging. Read while nobody writes to it, it is read as it
// stands and nothing is left beside it (a reader that cannot write would leave -wal and -shm behind); read while
// another program holds it open, the rows that program committed into its -wal are read too.
void TestScheduleLoader::walFileIsReadWithoutSideFiles()
{
    QVERIFY(buildNumberedTable(dbPath(), 3));
    QVERIFY(switchToWal(dbPath()));
    QCOMPARE(filesInDir(), QStringList{QStringLiteral("TWell.mdb")});
    const QByteArray before = fileHash(dbPath());

    QVERIFY2(m_loader->LoadSchedules(), qPrintable(m_loader->lastError()));
    QCOMPARE(m_snapshot.ScheduleRowCount, 3);
    QCOMPARE(filesInDir(), QStringList{QStringLiteral("TWell.mdb")});
    QCOMPARE(fileHash(dbPath()), before);

    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(dbPath());
        QVERIFY(writer.open());
        QSqlQuery q(writer);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt) VALUES (1, 'in the log')")));
        QVERIFY(QFile::exists(dbPath() + QStringLiteral("-wal")));
        m_snapshot.ScheduleRowCount = 0;
        QVERIFY2(m_loader->LoadSchedules(), qPrintable(m_loader->lastError()));
        QCOMPARE(m_snapshot.ScheduleRowCount, 4);
        QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 3), Cell::text(QStringLiteral("in the log")));
        q.finish();
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    QCOMPARE(filesInDir(), QStringList{QStringLiteral("TWell.mdb")});
    QVERIFY(m_messages.m_shown.isEmpty());
}

void TestScheduleLoader::hundredThousandRowsLoadWhole()
{
    QString error;
    QVERIFY2(buildNumberedTable(dbPath(), 100000, &error), qPrintable(error));
    QVERIFY(m_loader->LoadSchedules());
    QCOMPARE(m_snapshot.ScheduleRowCount, 100000);
    QCOMPARE(m_caption.m_captions, QStringList{QStringLiteral("Schedules: 100000")});
    QCOMPARE(m_snapshot.ScheduleRows.rows(), 100000);
    // Beyond a 16-bit count, and the very last row.
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 32767), Cell::text(QStringLiteral("Row 32768")));
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 99999), Cell::text(QStringLiteral("Row 100000")));
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::CycleNo, 99999), Cell::number(100000 % 7));
}

// Every cell of two grids, the optional columns and the rowids included.
static void compareGrids(const ScheduleGrid& actual, const ScheduleGrid& expected, int load)
{
    QCOMPARE(actual.rows(), expected.rows());
    for (int c = 0; c < Col::AllCount; ++c) {
        QVERIFY2(actual.hasColumn(c) == expected.hasColumn(c),
                 qPrintable(QStringLiteral("load %1, column %2").arg(load).arg(QLatin1String(Col::name(c)))));
        QCOMPARE(actual.column(c).size(), expected.column(c).size());
        for (qsizetype r = 0; r < expected.rows(); ++r) {
            QVERIFY2(actual.cell(c, r) == expected.cell(c, r),
                     qPrintable(QStringLiteral("load %1, column %2, row %3: \"%4\" where \"%5\" is stored")
                                    .arg(load)
                                    .arg(QLatin1String(Col::name(c)))
                                    .arg(r)
                                    .arg(actual.cell(c, r).toText(), expected.cell(c, r).toText())));
        }
    }
    QCOMPARE(actual.rowIds(), expected.rowIds());
}

void TestScheduleLoader::reloadsIntoReusedStorageLeaveNoStaleCell_data()
{
    QTest::addColumn<bool>("ownFile");
    // The program's own file stores its texts as UTF-16, one the sqlite3 shell made as UTF-8: the loader reads
    // the two apart.
    QTest::newRow("own file") << true;
    QTest::newRow("file of the sqlite3 shell") << false;
}

// The running clock reloads whenever the file changes, into the storage of the load before last. Each load must
// hold what the file holds then and nothing of an earlier load: fewer rows, more rows, cells that changed kind or
// text, optional columns that came or went, a long text, texts beyond ASCII.
void TestScheduleLoader::reloadsIntoReusedStorageLeaveNoStaleCell()
{
    QFETCH(bool, ownFile);
    const QString longText = QStringLiteral("long ").repeated(400);
    const QString create = ScheduleTable::createStatement();
    const QStringList stages[] = {
        // Five rows, with the optional columns, a long text, a number in a time column and repeated texts.
        {QStringLiteral("ALTER TABLE Schedules ADD COLUMN Rule TEXT"),
         QStringLiteral("ALTER TABLE Schedules ADD COLUMN Enabled INTEGER"),
         QStringLiteral(
             "INSERT INTO Schedules VALUES (1, 'Normal window', 'Zahnarzt – Müller', '05-Jan-2027 09:30 AM', "
             "'01:00', NULL, 2, 'days', 'FREQ=WEEKLY;BYDAY=MO', 0)"),
         QStringLiteral("INSERT INTO Schedules VALUES (0, 'Minimized', '%1', 46000.5, '', '06-Jan-2027 09:30 AM', "
                        "'3', 'months', NULL, 1)")
             .arg(longText),
         QStringLiteral("INSERT INTO Schedules VALUES (1, 'Minimized', 'same', '07-Jan-2027 10:00 AM', NULL, NULL, "
                        "NULL, 'months', NULL, NULL)"),
         QStringLiteral("INSERT INTO Schedules VALUES (1, 'Minimized', 'same', '07-Jan-2027 10:00 AM', NULL, NULL, "
                        "NULL, 'months', NULL, NULL)"),
         QStringLiteral("INSERT INTO Schedules VALUES ('yes', NULL, '東京 🗼', ' 08-Jan-2027 ', NULL, NULL, 1.5, "
                        "'years', 'FREQ=DAILY', 0)")},
        // Two rows, in a table made again without the optional columns.
        {QStringLiteral("DROP TABLE Schedules"), create,
         QStringLiteral("INSERT INTO Schedules VALUES (NULL, NULL, 'second load', NULL, NULL, NULL, NULL, NULL)"),
         QStringLiteral("INSERT INTO Schedules VALUES (1, 'Maximized', 'x', '09-Jan-2027 08:00 AM', '00:30', "
                        "'09-Jan-2027 09:00 AM', 0, NULL)")},
        // Seven rows: the two changed (a text becomes null, a number becomes text) and five more.
        {QStringLiteral("UPDATE Schedules SET MessageTxt = NULL, CycleNo = 'seven' WHERE MessageTxt = 'second load'"),
         QStringLiteral("UPDATE Schedules SET MessageTxt = 'y', StartTime = 45000 WHERE MessageTxt = 'x'"),
         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
                        "INSERT INTO Schedules SELECT i % 2, NULL, 'third ' || i, '10-Jan-2027 07:00 AM', NULL, NULL, "
                        "i, 'days' FROM n")},
        // An empty table: the last rows stay in the grid, unread while the count is 0.
        {QStringLiteral("DELETE FROM Schedules")},
        // Three rows again, one with the optional column back.
        {QStringLiteral("ALTER TABLE Schedules ADD COLUMN Enabled INTEGER"),
         QStringLiteral("INSERT INTO Schedules VALUES (1, NULL, 'fifth a', '11-Jan-2027 06:00 AM', NULL, NULL, NULL, "
                        "NULL, 0)"),
         QStringLiteral("INSERT INTO Schedules VALUES (1, NULL, 'fifth b', '11-Jan-2027 06:00 AM', NULL, NULL, NULL, "
                        "NULL, NULL)"),
         QStringLiteral("INSERT INTO Schedules VALUES (1, NULL, 'fifth b', '12-Jan-2027 06:00 AM', NULL, NULL, NULL, "
                        "NULL, 1)")},
    };
    const qint64 counts[] = {5, 2, 7, 0, 3};
    if (ownFile)
        QVERIFY(ScheduleTable::ensureDatabase(dbPath(), nullptr));
    else
        QVERIFY(execSql(dbPath(), {create}));

    ScheduleGrid lastRows;
    for (int stage = 0; stage < 5; ++stage) {
        QString error;
        QVERIFY2(execSql(dbPath(), stages[stage], &error), qPrintable(error));
        m_snapshot.requestReload();
        QVERIFY(m_loader->LoadSchedules());
        QCOMPARE(m_snapshot.ScheduleRowCount, counts[stage]);
        // What a loader that never loaded before reads from the file as it stands.
        ScheduleSnapshot fresh;
        ScheduleLoader freshLoader(dbPath(), fresh, m_caption, m_messages);
        QVERIFY(freshLoader.LoadSchedules());
        if (counts[stage] > 0) {
            compareGrids(m_snapshot.ScheduleRows, fresh.ScheduleRows, stage);
            lastRows = fresh.ScheduleRows;
        } else {
            compareGrids(m_snapshot.ScheduleRows, lastRows, stage);
        }
        if (QTest::currentTestFailed())
            return;
    }
    // The cells read as stored, so that the comparison above compared something.
    QCOMPARE(m_snapshot.ScheduleRows.rows(), 3);
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 2), Cell::text(QStringLiteral("fifth b")));
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::StartTime, 2), Cell::text(QStringLiteral("12-Jan-2027 06:00 AM")));
    QCOMPARE(m_snapshot.ScheduleRows.cell(Col::Enabled, 0), Cell::boolean(false));
    QVERIFY(!m_snapshot.ScheduleRows.hasColumn(Col::Rule));
    QCOMPARE(m_snapshot.generation, 4u);
}

// The texts of a load share blocks of characters. A text taken out of the snapshot (by a reminder window, the
// editor) stays as it was through later loads, and changing it changes no other text of the block.
void TestScheduleLoader::textsOfALoadOutliveItAndChangeApart()
{
    QVERIFY(ScheduleTable::ensureDatabase(dbPath(), nullptr));
    QVERIFY(execSql(dbPath(), {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                              "i < 3000) INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) "
                                              "SELECT 1, 'text ' || i, '05-Jan-2027 09:30 AM' FROM n")}));
    QVERIFY(m_loader->LoadSchedules());
    QString first = m_snapshot.ScheduleRows.at(Col::MessageTxt, 0).textValue();
    const QString second = m_snapshot.ScheduleRows.at(Col::MessageTxt, 1).textValue();
    const QString last = m_snapshot.ScheduleRows.at(Col::MessageTxt, 2999).textValue();
    QCOMPARE(first, QStringLiteral("text 1"));
    // Ends where it should, as every QString's data does.
    QCOMPARE(first.utf16()[first.size()], u'\0');

    first += QStringLiteral(" and more");
    first[0] = u'T';
    QCOMPARE(first, QStringLiteral("Text 1 and more"));
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 0), Cell::text(QStringLiteral("text 1")));
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 1), Cell::text(QStringLiteral("text 2")));

    // Two loads later the first load's storage holds other rows; the texts taken from it do not change.
    QVERIFY(execSql(dbPath(), {QStringLiteral("UPDATE Schedules SET MessageTxt = 'changed ' || rowid")}));
    m_snapshot.requestReload();
    QVERIFY(m_loader->LoadSchedules());
    m_snapshot.requestReload();
    QVERIFY(m_loader->LoadSchedules());
    QCOMPARE(m_snapshot.ScheduleRows.at(Col::MessageTxt, 1), Cell::text(QStringLiteral("changed 2")));
    QCOMPARE(second, QStringLiteral("text 2"));
    QCOMPARE(last, QStringLiteral("text 3000"));
    QCOMPARE(first, QStringLiteral("Text 1 and more"));
    // The snapshot gone, the texts still read.
    m_snapshot = ScheduleSnapshot();
    m_loader.reset();
    QCOMPARE(second, QStringLiteral("text 2"));
    QCOMPARE(last, QStringLiteral("text 3000"));
}

QTEST_GUILESS_MAIN(TestScheduleLoader)
#include "tst_scheduleloader.moc"
