/*
 * Exercises the SQLite side of the schedule data on real files in a temporary folder. The tests
 * that read build a database file, open it through a RecordDatabase, open a ScheduleRecordset on
 * that, and let GetRows() fill a ScheduleGrid whose cells are compared. The recordset is closed
 * before the database it reads from. Qt's global list of connection names is the shared state: it
 * must be empty when a test ends, so a connection left open shows up in the test that caused it.
 * The last pair of slots needs no file and checks only how a cell becomes a bound value.
 */
#include "data/RecordDatabase.h"
#include "data/RecordStore.h"
#include "data/ScheduleRecordset.h"
#include "data/ScheduleTable.h"
#include "support/ScheduleDataFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

using namespace ScheduleDataFixtures;

// Lets a Cell travel inside a QVariant, which is how addColumn<Cell> and QFETCH hand it from a
// _data slot to its test.
Q_DECLARE_METATYPE(Cell)

class TestRecordStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row as well as each plain test, so no
    // row sees a file left by the one before.
    void init();
    void cleanup();

    void missingFileIsNeverCreatedByOpening_data();
    void missingFileIsNeverCreatedByOpening();
    void eachOpenerHasItsOwnConnection();
    void pathCharactersAreTakenLiterally_data();
    void pathCharactersAreTakenLiterally();
    void readOnlyOpenCannotWrite();
    void getRowsContinuesFromThePosition();
    void countAndRowsAgreeWhileAnotherConnectionWrites();
    void tableWithoutRowidReads();
    void walModeFileReads();
    void cellsRoundTripThroughTheTable_data();
    void cellsRoundTripThroughTheTable();
    void valuesWrittenForCells_data();
    void valuesWrittenForCells();

private:
    // Only builds the name. The file does not exist until a test creates it, which the
    // missing-file test depends on.
    QString dbPath() const { return m_dir->filePath(QStringLiteral("TWell.mdb")); }
    // Held by pointer so that each init() can make a new folder; dropping the object deletes the
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRecordStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRecordStore::cleanup()
{
    // Checked before the folder goes, since a connection still registered may hold the database
    // file open. A failing QVERIFY returns at once, so the folder then stays until the pointer is
    // next replaced.
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    m_dir.reset();
}

void TestRecordStore::missingFileIsNeverCreatedByOpening_data()
{
    QTest::addColumn<int>("access");
    // The access mode is carried as an int and cast back in the test, so the enum itself needs no
    // metatype.
    QTest::newRow("read-only") << int(RecordDatabase::Access::ReadOnly);
    QTest::newRow("read-write") << int(RecordDatabase::Access::ReadWrite);
}

void TestRecordStore::missingFileIsNeverCreatedByOpening()
{
    QFETCH(int, access);
    RecordDatabase db;
    QString error;
    QVERIFY(!db.OpenDatabase(dbPath(), RecordDatabase::Access(access), 100, &error));
    QVERIFY(error.contains(QStringLiteral("does not exist")));
    QVERIFY(!db.isOpen());
    // Hidden and system entries count too, so a journal or another side file left by the attempt
    // would also fail the test.
    QVERIFY(QDir(m_dir->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // A failed open must also take back any connection name it registered.
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());

    // A folder under the name is not a database file either.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("TWell.mdb")));
    // The same object is used for a second attempt, so a failed open must leave it fit to be tried
    // again.
    QVERIFY(!db.OpenDatabase(dbPath(), RecordDatabase::Access(access), 100, &error));
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

void TestRecordStore::eachOpenerHasItsOwnConnection()
{
    QVERIFY(buildNumberedTable(dbPath(), 4));
    RecordDatabase reader;
    RecordDatabase writer;
    QVERIFY(reader.OpenDatabase(dbPath(), RecordDatabase::Access::ReadOnly, 100, nullptr));
    QVERIFY(writer.OpenDatabase(dbPath(), RecordDatabase::Access::ReadWrite, 100, nullptr));
    // Qt finds connections by name, and adding one under a name in use replaces the older one.
    // Distinct names are what let reader and writer exist side by side.
    QVERIFY(reader.connectionName() != writer.connectionName());
    QCOMPARE(QSqlDatabase::connectionNames().size(), 2);

    // Closing one leaves the other working.
    writer.Close();
    QVERIFY(!writer.isOpen());
    // Comparing the whole list shows both that the writer's name is gone and that the reader's is
    // the one that remains.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList{reader.connectionName()});
    ScheduleRecordset table;
    QVERIFY(table.OpenRecordset(reader, nullptr));
    QCOMPARE(table.RecordCount(), 4);
    table.Close();
    reader.Close();
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
}

void TestRecordStore::pathCharactersAreTakenLiterally_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blank") << QStringLiteral("My Schedules/TWell.mdb");
    // In an SQLite URI filename a question mark starts the parameters, and mode=rwc would allow
    // the file to be created. Here it is part of a folder name and must have no such effect.
    QTest::newRow("question mark") << QStringLiteral("what?mode=rwc/TWell.mdb");
    // In a URI the hash would cut the path short and the percent sign would start an escape, so
    // both must reach SQLite as plain characters.
    QTest::newRow("hash and percent") << QStringLiteral("100% #1/TWell.mdb");
    QTest::newRow("non-ASCII") << QStringLiteral("Termine für Jürgen/TWell.mdb");
}

void TestRecordStore::pathCharactersAreTakenLiterally()
{
    QFETCH(QString, name);
    const QString path = m_dir->filePath(name);
    // SQLite creates files but not folders, so the folder named in the row has to be there first.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(buildNumberedTable(path, 2));

    RecordDatabase db;
    QString error;
    QVERIFY2(db.OpenDatabase(path, RecordDatabase::Access::ReadOnly, 100, &error), qPrintable(error));
    ScheduleRecordset table;
    QVERIFY2(table.OpenRecordset(db, &error), qPrintable(error));
    QCOMPARE(table.RecordCount(), 2);
    table.Close();
    db.Close();
    // Nothing was opened or created under another name.
    QStringList all;
    // Walks the whole temporary folder, hidden files included. A path cut at a special character
    // would leave a second file somewhere in it, and the list would no longer equal the single
    // expected name.
    QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(m_dir->path()).relativeFilePath(it.next());
    QCOMPARE(all, QStringList{name});
}

void TestRecordStore::readOnlyOpenCannotWrite()
{
    QVERIFY(buildNumberedTable(dbPath(), 1));
    // The hash is taken before opening, so that a change made by the open or the close would be
    // noticed as well as one made by the statement.
    const QByteArray before = fileHash(dbPath());
    RecordDatabase db;
    QVERIFY(db.OpenDatabase(dbPath(), RecordDatabase::Access::ReadOnly, 100, nullptr));
    {
        // The block ends the query's life before Close(), because a query must not outlive the
        // connection it was made on.
        QSqlQuery query(db.connection());
        QVERIFY(!query.exec(QStringLiteral("DELETE FROM Schedules")));
    }
    db.Close();
    QCOMPARE(fileHash(dbPath()), before);
}

// Reads five rows in portions of 2, 2 and 10, which must give 2, 2 and 1 rows, and then 0 at the
// end.
void TestRecordStore::getRowsContinuesFromThePosition()
{
    QVERIFY(buildNumberedTable(dbPath(), 5));
    RecordDatabase db;
    QVERIFY(db.OpenDatabase(dbPath(), RecordDatabase::Access::ReadOnly, 100, nullptr));
    ScheduleRecordset table;
    QVERIFY(table.OpenRecordset(db, nullptr));
    // Counting must not move the position: the first GetRows() after it still starts at Row 1.
    QCOMPARE(table.RecordCount(), 5);

    ScheduleGrid grid;
    QCOMPARE(table.GetRows(2, grid, nullptr), 2);
    QCOMPARE(grid.rows(), 2);
    QCOMPARE(grid.at(Col::MessageTxt, 0), Cell::text(QStringLiteral("Row 1")));
    QCOMPARE(grid.at(Col::MessageTxt, 1), Cell::text(QStringLiteral("Row 2")));
    // The grid is refilled, not added to, so index 0 now holds Row 3 rather than Row 1.
    QCOMPARE(table.GetRows(2, grid, nullptr), 2);
    QCOMPARE(grid.at(Col::MessageTxt, 0), Cell::text(QStringLiteral("Row 3")));
    // Asking for more rows than are left gives what is left, then nothing.
    QCOMPARE(table.GetRows(10, grid, nullptr), 1);
    QCOMPARE(grid.rows(), 1);
    QCOMPARE(grid.at(Col::MessageTxt, 0), Cell::text(QStringLiteral("Row 5")));
    QCOMPARE(grid.at(Col::MsgFlag, 0), Cell::boolean(true));
    QCOMPARE(grid.at(Col::EndTime, 0), Cell::null());
    QCOMPARE(table.GetRows(10, grid, nullptr), 0);
    QCOMPARE(grid.rows(), 0);
    table.Close();
    QString error;
    // A closed table gives -1 and an error text, which keeps a failure apart from the 0 that means
    // no rows are left.
    QCOMPARE(table.GetRows(1, grid, &error), -1);
    QVERIFY(!error.isEmpty());
    db.Close();
}

void TestRecordStore::countAndRowsAgreeWhileAnotherConnectionWrites()
{
    QVERIFY(buildNumberedTable(dbPath(), 3));
    RecordDatabase db;
    QVERIFY(db.OpenDatabase(dbPath(), RecordDatabase::Access::ReadOnly, 100, nullptr));
    ScheduleRecordset table;
    QVERIFY(table.OpenRecordset(db, nullptr));
    // A writer cannot commit a row between the count and the rows: the open table holds its read.
    QString error;
    // This rests on SQLite's rollback journal, where an unfinished read holds a shared lock that
    // keeps a writer from committing. In write-ahead mode the insert would succeed beside the open
    // reader.
    QVERIFY(!execSql(dbPath(), {QStringLiteral("INSERT INTO Schedules (MessageTxt) VALUES ('late')")}, &error));
    ScheduleGrid grid;
    QCOMPARE(table.GetRows(table.RecordCount(), grid, nullptr), 3);
    // One more fetch finds nothing, so the count of 3 was the whole table.
    QCOMPARE(table.GetRows(1, grid, nullptr), 0);
    table.Close();
    db.Close();
    // The same statement works once the reader is closed, which shows that the earlier refusal
    // came from the open read and not from the SQL.
    QVERIFY2(execSql(dbPath(), {QStringLiteral("INSERT INTO Schedules (MessageTxt) VALUES ('late')")}, &error),
             qPrintable(error));
}

void TestRecordStore::tableWithoutRowidReads()
{
    // A WITHOUT ROWID table has no rowid column, so a query that named or sorted by rowid would
    // fail on it. The rows go in as b, then a, to make key order differ from insertion order.
    QVERIFY(
        execSql(dbPath(), {QStringLiteral("CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT "
                                          "PRIMARY KEY, StartTime TEXT, RepeatTime TEXT, EndTime TEXT, CycleNo "
                                          "NUMERIC, CyclePeriod TEXT) WITHOUT ROWID"),
                           QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt) VALUES (1, 'b')"),
                           QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt) VALUES (0, 'a')")}));
    RecordDatabase db;
    QVERIFY(db.OpenDatabase(dbPath(), RecordDatabase::Access::ReadOnly, 100, nullptr));
    ScheduleRecordset table;
    QString error;
    QVERIFY2(table.OpenRecordset(db, &error), qPrintable(error));
    ScheduleGrid grid;
    QCOMPARE(table.GetRows(table.RecordCount(), grid, nullptr), 2);
    // Its key order is its table order.
    QCOMPARE(grid.at(Col::MessageTxt, 0), Cell::text(QStringLiteral("a")));
    // Index 1 is the row b, inserted first with MsgFlag 1.
    QCOMPARE(grid.at(Col::MsgFlag, 1), Cell::boolean(true));
    table.Close();
    db.Close();
}

void TestRecordStore::walModeFileReads()
{
    // The sqlite3 shell can switch a file to write-ahead logging for good; the loader still reads it.
    QVERIFY(buildNumberedTable(dbPath(), 2));
    {
        // The switch uses a plain Qt connection under its own name, apart from the classes under
        // test.
        const QString name = QStringLiteral("wal-switch");
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        raw.setDatabaseName(dbPath());
        QVERIFY(raw.open());
        QSqlQuery pragma(raw);
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && pragma.next());
        QCOMPARE(pragma.value(0).toString(), QStringLiteral("wal"));
        pragma.finish();
        // Closing the last connection normally folds the log into the database and removes the
        // side files, so the read-only open below starts from the main file alone.
        raw.close();
        // The handle is emptied before removeDatabase(), which warns and leaves the connection
        // unusable if a QSqlDatabase still refers to it.
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    RecordDatabase db;
    QString error;
    QVERIFY2(db.OpenDatabase(dbPath(), RecordDatabase::Access::ReadOnly, 100, &error), qPrintable(error));
    ScheduleRecordset table;
    QVERIFY2(table.OpenRecordset(db, &error), qPrintable(error));
    QCOMPARE(table.RecordCount(), 2);
    table.Close();
    db.Close();
}

void TestRecordStore::cellsRoundTripThroughTheTable_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Cell>("cell");
    const auto t = [](const char* s) { return Cell::text(QString::fromUtf8(s)); };
    QTest::newRow("MsgFlag true") << int(Col::MsgFlag) << Cell::boolean(true);
    QTest::newRow("MsgFlag false") << int(Col::MsgFlag) << Cell::boolean(false);
    // Null is a third state beside true and false and must not come back as false.
    QTest::newRow("MsgFlag null (grey box)") << int(Col::MsgFlag) << Cell::null();
    QTest::newRow("RunWindow") << int(Col::RunWindow) << t("Maximized");
    QTest::newRow("MessageTxt blanks") << int(Col::MessageTxt) << t("  ");
    // Empty text and null are different cells, so this row must not return as Cell::null().
    QTest::newRow("MessageTxt empty") << int(Col::MessageTxt) << t("");
    QTest::newRow("MessageTxt quote and semicolon") << int(Col::MessageTxt) << t("'); DROP TABLE Schedules; --");
    QTest::newRow("StartTime four-digit year") << int(Col::StartTime) << t("05-Jan-2031 09:30 AM");
    // Turning this into a number would give 100 and lose the leading zero.
    QTest::newRow("RepeatTime digits only") << int(Col::RepeatTime) << t("0100");
    QTest::newRow("EndTime null") << int(Col::EndTime) << Cell::null();
    QTest::newRow("CycleNo whole") << int(Col::CycleNo) << Cell::number(12);
    QTest::newRow("CycleNo fraction") << int(Col::CycleNo) << Cell::number(0.5);
    QTest::newRow("CycleNo zero") << int(Col::CycleNo) << Cell::number(0);
    QTest::newRow("CycleNo null") << int(Col::CycleNo) << Cell::null();
    // Text that is no number must survive in the CycleNo column as text.
    QTest::newRow("CycleNo text") << int(Col::CycleNo) << t("weekly");
    QTest::newRow("CyclePeriod") << int(Col::CyclePeriod) << t("years");
}

void TestRecordStore::cellsRoundTripThroughTheTable()
{
    QFETCH(int, column);
    QFETCH(Cell, cell);
    QVERIFY(ScheduleTable::ensureDatabase(dbPath(), nullptr));
    {
        RecordDatabase db;
        QVERIFY(db.OpenDatabase(dbPath(), RecordDatabase::Access::ReadWrite, 100, nullptr));
        QSqlQuery insert(db.connection());
        // The placeholders are bound by position from column 0 upwards, so the names listed here
        // must stay in the order of the Col values.
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime, "
                                              "RepeatTime, EndTime, CycleNo, CyclePeriod) VALUES (?, ?, ?, ?, ?, ?, "
                                              "?, ?)")));
        // One column gets the cell under test and the others get null, so a value that lands in
        // the wrong column shows up as a mismatch.
        for (int c = 0; c < Col::Count; ++c)
            insert.addBindValue(RecordStore::valueFromCell(c, c == column ? cell : Cell::null()));
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        insert.finish();
        db.Close();
    }
    // A second, read-only connection does the reading, so the cell has to come from the file.
    RecordDatabase db;
    QVERIFY(db.OpenDatabase(dbPath(), RecordDatabase::Access::ReadOnly, 100, nullptr));
    ScheduleRecordset table;
    QVERIFY(table.OpenRecordset(db, nullptr));
    ScheduleGrid grid;
    QCOMPARE(table.GetRows(1, grid, nullptr), 1);
    QCOMPARE(grid.at(column, 0), cell);
    QVERIFY(QFileInfo::exists(dbPath()));
    table.Close();
    db.Close();
    // The table is still there: the hostile text went in as data.
    QVERIFY(execSql(dbPath(), {QStringLiteral("SELECT count(*) FROM Schedules")}));
}

void TestRecordStore::valuesWrittenForCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QVariant>("expected");
    const QVariant null;
    // A default-made Cell counts as null.
    QTest::newRow("empty cell") << int(Col::RunWindow) << Cell() << null;
    QTest::newRow("MsgFlag true is 1") << int(Col::MsgFlag) << Cell::boolean(true) << QVariant(qlonglong(1));
    QTest::newRow("MsgFlag text False is 0")
        << int(Col::MsgFlag) << Cell::text(QStringLiteral("False")) << QVariant(qlonglong(0));
    // Minus one is taken as true and written as 1, so both forms of true end up as the same stored
    // value.
    QTest::newRow("MsgFlag -1 is 1") << int(Col::MsgFlag) << Cell::number(-1) << QVariant(qlonglong(1));
    QTest::newRow("CycleNo 3 as integer") << int(Col::CycleNo) << Cell::number(3) << QVariant(qlonglong(3));
    // Typed text in CycleNo is trimmed and turned into an integer, so " 4 " gives 4, while
    // MessageTxt below keeps its blanks.
    QTest::newRow("CycleNo typed 4") << int(Col::CycleNo) << Cell::text(QStringLiteral(" 4 "))
                                     << QVariant(qlonglong(4));
    QTest::newRow("CycleNo blank text is null") << int(Col::CycleNo) << Cell::text(QStringLiteral("  ")) << null;
    QTest::newRow("CycleNo 2.5") << int(Col::CycleNo) << Cell::number(2.5) << QVariant(2.5);
    QTest::newRow("text column keeps blanks")
        << int(Col::MessageTxt) << Cell::text(QStringLiteral(" x ")) << QVariant(QStringLiteral(" x "));
    QTest::newRow("number in StartTime stays a number")
        << int(Col::StartTime) << Cell::number(45719.375) << QVariant(45719.375);
    // A number is turned into text for MessageTxt, whereas StartTime above keeps the number it was
    // given.
    QTest::newRow("number in a text column")
        << int(Col::MessageTxt) << Cell::number(7) << QVariant(QStringLiteral("7"));
}

void TestRecordStore::valuesWrittenForCells()
{
    QFETCH(int, column);
    QFETCH(Cell, cell);
    QFETCH(QVariant, expected);
    const QVariant value = RecordStore::valueFromCell(column, cell);
    // Null is settled first and on its own, so a null that carries a type still matches the
    // untyped one in the table.
    QCOMPARE(value.isNull(), expected.isNull());
    if (!expected.isNull()) {
        // Comparing QVariants converts between number types, so an integer 3 and a double 3.0
        // would pass as equal. The type check is what pins the whole number to an integer.
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }
}

// Supplies a main() with a QCoreApplication, so the test runs without a display. The .moc include
// below it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
