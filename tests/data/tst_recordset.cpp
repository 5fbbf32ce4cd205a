/*
 * Runs a Recordset against real SQLite schedule files and checks its navigation, pending edits,
 * saves, deletes and restores. A typical test writes a file in its own temporary folder, opens a
 * Recordset on it, changes something and compares both the Recordset's cells and the rows that
 * readScheduleFile returns. The Recordset stays open during those reads, so a change that was not
 * yet committed would fail the comparison. Rows read from the file are indexed by column: 0 is
 * MsgFlag, 2 MessageTxt, 3 StartTime, 4 RepeatTime and 6 CycleNo. The later tests put the file
 * into states that another program could leave behind, such as locked, missing, not a database or
 * short of a row.
 */
#include "data/Recordset.h"
#include "data/ScheduleSnapshot.h"
#include "support/EditorFileFixtures.h"
#include "support/ScheduleDataFixtures.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace EditorFixtures;

// Qt Test calls init() before every test function and again before every data row, so no test
// depends on the file left by another.
class TestRecordset : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void opensOnTheFirstRowWithAnExactCount();
    void movesStopAtTheEnds();
    void rowsStandInRowidOrder();
    void addNewAndUpdateIsDurableAtOnce();
    void cancelUpdateDropsTheNewRowOrTheEdits();
    void editsOfASavedRow();
    void deleteMovesToTheNeighbour();
    void restorePutsADeletedRowBack_data();
    void restorePutsADeletedRowBack();
    void emptyTable();
    void lockedFileRefusesAndKeepsThePendingRow();
    void editOfARowRemovedElsewhereIsKept();
    void missingFileIsCreatedEmpty();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
    void valuesThatTheUserCannotTypeSurvive();
    void textIsStoredAsTyped();

private:
    // Only names the file and does not create it; missingFileIsCreatedEmpty relies on that.
    QString path() const { return m_dir->filePath(QStringLiteral("TWell.mdb")); }
    // The shared starting file: rows a, b and c get rowids 1, 2 and 3. Only a has a start time,
    // and only c is a program row, with MsgFlag false, so a test can tell from the cells which row
    // is current.
    void threeRows()
    {
        QVERIFY(writeScheduleFile(
            path(), {messageRow("a", "05-Jan-1997 09:30 AM"), messageRow("b", QString()), programRow("c", QString())}));
    }
    // Owns the folder. Assigning a new one in init() destroys the old QTemporaryDir, which deletes
    // its folder and the schedule file in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRecordset::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRecordset::opensOnTheFirstRowWithAnExactCount()
{
    threeRows();
    Recordset rs;
    QVERIFY2(rs.open(path()), qPrintable(rs.lastError()));
    QCOMPARE(rs.RecordCount(), 3);
    QCOMPARE(rs.AbsolutePosition(), 0);
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("a"));
    QCOMPARE(rs.value(Col::MsgFlag), Cell::boolean(true));
    QCOMPARE(rs.value(Col::StartTime), Cell::text("05-Jan-1997 09:30 AM"));
    // A column with nothing stored reads as a null cell.
    QVERIFY(rs.value(Col::EndTime).isNull());
    QVERIFY(!rs.isDirty());
}

void TestRecordset::movesStopAtTheEnds()
{
    threeRows();
    Recordset rs;
    QVERIFY(rs.open(path()));
    // A move at either end succeeds and stays put, so the return value does not tell a caller that
    // the end was reached; AbsolutePosition, which counts from 0, does.
    QVERIFY(rs.MovePrevious());
    QCOMPARE(rs.AbsolutePosition(), 0);
    QVERIFY(rs.MoveLast());
    QCOMPARE(rs.AbsolutePosition(), 2);
    QCOMPARE(rs.value(Col::MsgFlag), Cell::boolean(false));
    QVERIFY(rs.MoveNext());
    QCOMPARE(rs.AbsolutePosition(), 2);
    QVERIFY(rs.MovePrevious());
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("b"));
    QVERIFY(rs.MoveFirst());
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("a"));
}

void TestRecordset::rowsStandInRowidOrder()
{
    // Rows with explicit rowids out of insertion order: the navigator, like the loader, follows rowid.
    QVERIFY(writeScheduleFile(path(), {}));
    // Inserted as 30, 10, 20 and expected back as 10, 20, 30, so insertion order cannot pass by
    // accident.
    QVERIFY(ScheduleDataFixtures::execSql(path(), {"INSERT INTO Schedules (rowid, MessageTxt) VALUES (30, 'third')",
                                                   "INSERT INTO Schedules (rowid, MessageTxt) VALUES (10, 'first')",
                                                   "INSERT INTO Schedules (rowid, MessageTxt) VALUES (20, 'second')"}));
    Recordset rs;
    QVERIFY(rs.open(path()));
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        seen << rs.value(Col::MessageTxt).toText();
        // The third call is made on the last row and stays there, which is why MoveFirst comes
        // before the rowid check below.
        rs.MoveNext();
    }
    QCOMPARE(seen, (QStringList{"first", "second", "third"}));
    QVERIFY(rs.MoveFirst());
    QCOMPARE(rs.currentRowId(), 10);
}

void TestRecordset::addNewAndUpdateIsDurableAtOnce()
{
    threeRows();
    Recordset rs;
    QVERIFY(rs.open(path()));
    // Leaves row 0 first, so that the position after the save cannot be mistaken for one that
    // never changed.
    rs.MoveNext();
    rs.AddNew();
    QVERIFY(rs.isAdding());
    // A row being added has no position and is not counted until Update succeeds: -1 and 3 here,
    // then 3 and 4 after the save.
    QCOMPARE(rs.AbsolutePosition(), -1);
    QCOMPARE(rs.RecordCount(), 3);
    // A new row starts as a message, with MsgFlag already true and the text empty.
    QCOMPARE(rs.value(Col::MsgFlag), Cell::boolean(true));
    QVERIFY(rs.value(Col::MessageTxt).isEmpty());
    rs.setValue(Col::MessageTxt, Cell::text("new"));
    // Given as text, the way a user types it; Update stores the number 3 and the cell then reads
    // back as a number.
    rs.setValue(Col::CycleNo, Cell::text("3"));
    QVERIFY(rs.isDirty());
    QVERIFY2(rs.Update(), qPrintable(rs.lastError()));
    QVERIFY(!rs.isAdding());
    QCOMPARE(rs.RecordCount(), 4);
    QCOMPARE(rs.AbsolutePosition(), 3);
    // Read back as stored: the typed cycle is a number.
    QCOMPARE(rs.value(Col::CycleNo), Cell::number(3));
    // A separate connection, opened after the save, sees the row while ours is still open.
    const auto rows = readScheduleFile(path());
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[3][2].toString(), QStringLiteral("new"));
    QCOMPARE(rows[3][0].toInt(), 1);
    QCOMPARE(rows[3][6].toInt(), 3);
}

void TestRecordset::cancelUpdateDropsTheNewRowOrTheEdits()
{
    threeRows();
    Recordset rs;
    QVERIFY(rs.open(path()));
    // Starts from b, so the check for position 1 proves that CancelUpdate returns to the row left
    // by AddNew and not simply to the first one.
    rs.MoveNext();
    rs.AddNew();
    rs.setValue(Col::MessageTxt, Cell::text("dropped"));
    rs.CancelUpdate();
    QVERIFY(!rs.isAdding());
    QCOMPARE(rs.AbsolutePosition(), 1);
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("b"));
    QCOMPARE(readScheduleFile(path()).size(), 3);

    // The same call with no row being added: the current row stays and its cells go back to the
    // stored values.
    rs.setValue(Col::MessageTxt, Cell::text("edited"));
    rs.CancelUpdate();
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("b"));
    QVERIFY(!rs.isDirty());
}

void TestRecordset::editsOfASavedRow()
{
    threeRows();
    Recordset rs;
    QVERIFY(rs.open(path()));
    rs.setValue(Col::MessageTxt, Cell::text("a2"));
    rs.setValue(Col::MsgFlag, Cell::boolean(false));
    QVERIFY(rs.Update());
    QCOMPARE(rs.AbsolutePosition(), 0);
    const auto rows = readScheduleFile(path());
    QCOMPARE(rows[0][2].toString(), QStringLiteral("a2"));
    QCOMPARE(rows[0][0].toInt(), 0);
    // A column that was not edited must come through the save unchanged.
    QCOMPARE(rows[0][3].toString(), QStringLiteral("05-Jan-1997 09:30 AM"));
    // An edit dropped by a move never reaches the file.
    rs.setValue(Col::MessageTxt, Cell::text("lost on purpose"));
    rs.MoveNext();
    QCOMPARE(readScheduleFile(path())[0][2].toString(), QStringLiteral("a2"));
}

// The row after the deleted one takes its place, or the row before it when there is none after.
// From a, b, c at position 1, deleting b leaves c at position 1, deleting c leaves a at position
// 0, and deleting a leaves position -1.
void TestRecordset::deleteMovesToTheNeighbour()
{
    threeRows();
    Recordset rs;
    QVERIFY(rs.open(path()));
    rs.MoveNext();
    QVERIFY(rs.Delete());
    QCOMPARE(rs.RecordCount(), 2);
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("c"));
    QVERIFY(rs.Delete()); // the last row: its predecessor becomes current
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.AbsolutePosition(), 0);
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("a"));
    QVERIFY(rs.Delete());
    QCOMPARE(rs.RecordCount(), 0);
    QCOMPARE(rs.AbsolutePosition(), -1);
    QVERIFY(!rs.hasCurrentRow());
    QVERIFY(rs.Delete()); // nothing left: nothing happens
    QVERIFY(readScheduleFile(path()).isEmpty());
}

void TestRecordset::restorePutsADeletedRowBack_data()
{
    QTest::addColumn<bool>("rowidTaken");
    QTest::addColumn<bool>("withRule");
    // This row and the paused one carry the same two flags; the test body tells them apart by the
    // tag text, so renaming the paused tag would silently drop its extra checks.
    QTest::newRow("its rowid free") << false << false;
    // Another program added a row meanwhile and SQLite gave it the freed rowid: the row put back goes last.
    QTest::newRow("its rowid taken meanwhile") << true << false;
    // A file with the optional Rule column: the row's rule comes back with it.
    QTest::newRow("a file with a rule column") << false << true;
    // A row paused in the All Items list comes back paused: the Enabled column, which the editor does not edit,
    // is kept with the rest.
    QTest::newRow("a paused row") << false << false;
}

void TestRecordset::restorePutsADeletedRowBack()
{
    QFETCH(bool, rowidTaken);
    QFETCH(bool, withRule);
    threeRows();
    const bool paused = QByteArray(QTest::currentDataTag()) == "a paused row";
    // The extra column is added before open(), so the Recordset meets it as part of the file's
    // table.
    if (withRule)
        QVERIFY(ScheduleDataFixtures::execSql(path(), {QStringLiteral("ALTER TABLE Schedules ADD COLUMN Rule TEXT"),
                                                       QStringLiteral("UPDATE Schedules SET Rule = 'FREQ=WEEKLY'")}));
    if (paused)
        QVERIFY(ScheduleDataFixtures::execSql(path(), {QStringLiteral("ALTER TABLE Schedules ADD COLUMN Enabled"),
                                                       QStringLiteral("UPDATE Schedules SET Enabled = 0")}));
    Recordset rs;
    QVERIFY(rs.open(path()));
    QVERIFY(rs.MoveLast());
    const auto before = readScheduleFile(path());
    Recordset::StoredRow removed;
    // Delete fills in the rowid and the values of the whole row, which is all that Restore needs
    // later.
    QVERIFY2(rs.Delete(&removed), qPrintable(rs.lastError()));
    QVERIFY(removed.isValid());
    QCOMPARE(removed.rowId, 3);
    QCOMPARE(removed.values.mid(0, 8), before[2]);
    // Eight standard columns, plus Rule or Enabled when the file has one. The extra value comes
    // last, at index 8.
    QCOMPARE(removed.values.size(), withRule || paused ? 9 : 8);
    if (withRule)
        QCOMPARE(removed.values[8].toString(), QStringLiteral("FREQ=WEEKLY"));
    // Runs between Delete and Restore, when rowid 3 is free. The file then holds a, b and the
    // newcomer, and the restored row makes four.
    if (rowidTaken)
        QVERIFY(ScheduleDataFixtures::execSql(
            path(), {QStringLiteral("INSERT INTO Schedules (rowid, MessageTxt) VALUES (3, 'newcomer')")}));
    QVERIFY2(rs.Restore(removed), qPrintable(rs.lastError()));
    const auto after = readScheduleFile(path());
    QCOMPARE(after.size(), rowidTaken ? 4 : 3);
    // The restored row stands last in every case: it either gets rowid 3 back or goes after the
    // newcomer that took it.
    QCOMPARE(after.last(), before[2]);
    if (paused) {
        QVariant enabled;
        {
            // Enabled is read with a query of its own because readScheduleFile returns just the
            // eight standard columns. The inner block destroys the query and the database handle
            // before removeDatabase, which needs the connection to be out of use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("paused-reader"));
            db.setDatabaseName(path());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT Enabled FROM Schedules WHERE rowid = 3")));
            QVERIFY(query.next());
            enabled = query.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("paused-reader"));
        QCOMPARE(enabled.toInt(), 0);
        // A NULL also converts to 0, so this check is what proves that the stored 0 came back.
        QVERIFY(!enabled.isNull());
    }
    if (withRule) {
        QCOMPARE(rs.value(Col::Rule), Cell::text("FREQ=WEEKLY"));
    }
    QCOMPARE(rs.AbsolutePosition(), rs.RecordCount() - 1);
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("c"));
    // Deleting nothing keeps nothing.
    Recordset::StoredRow none;
    QVERIFY(rs.MoveFirst());
    // With a row being added, Delete has no stored row to hand over, so it succeeds and leaves the
    // StoredRow invalid.
    rs.AddNew();
    QVERIFY(rs.Delete(&none));
    QVERIFY(!none.isValid());
}

void TestRecordset::emptyTable()
{
    QVERIFY(writeScheduleFile(path(), {}));
    Recordset rs;
    QVERIFY(rs.open(path()));
    QCOMPARE(rs.RecordCount(), 0);
    QCOMPARE(rs.AbsolutePosition(), -1);
    // Moves in an empty table succeed and leave the position at -1, so callers need no special
    // case.
    QVERIFY(rs.MoveLast());
    QVERIFY(rs.MoveFirst());
    QVERIFY(rs.MoveNext());
    QCOMPARE(rs.AbsolutePosition(), -1);
    QVERIFY(rs.Update()); // nothing pending
    // With no current row and no AddNew there is nothing to hold the value: it is ignored and the
    // Recordset does not become dirty.
    rs.setValue(Col::MessageTxt, Cell::text("nowhere"));
    QVERIFY(!rs.isDirty());
    QVERIFY(readScheduleFile(path()).isEmpty());
}

void TestRecordset::lockedFileRefusesAndKeepsThePendingRow()
{
    threeRows();
    Recordset rs;
    QVERIFY(rs.open(path()));
    rs.AddNew();
    rs.setValue(Col::MessageTxt, Cell::text("kept"));
    const QString name = QStringLiteral("recordset-test-lock");
    {
        // Qt keeps a named connection open after this local handle goes out of scope, so the
        // exclusive lock lasts beyond the block.
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        lock.setDatabaseName(path());
        QVERIFY(lock.open());
        QSqlQuery begin(lock);
        QVERIFY(begin.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    QVERIFY(!rs.Update());
    QVERIFY2(rs.lastError().contains(QStringLiteral("locked")), qPrintable(rs.lastError()));
    // A refused save must lose nothing: the row is still being added, its text is intact and the
    // count has not moved.
    QVERIFY(rs.isAdding());
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("kept"));
    QCOMPARE(rs.RecordCount(), 3);
    {
        // Fetches the same connection by name, since only the connection that began the
        // transaction can roll it back; false means that it is not to be opened here.
        QSqlDatabase lock = QSqlDatabase::database(name, false);
        QSqlQuery rollback(lock);
        QVERIFY(rollback.exec(QStringLiteral("ROLLBACK")));
        lock.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Saves the row kept from the refused attempt, with no value set again.
    QVERIFY2(rs.Update(), qPrintable(rs.lastError()));
    QCOMPARE(readScheduleFile(path()).size(), 4);
}

void TestRecordset::editOfARowRemovedElsewhereIsKept()
{
    threeRows();
    Recordset rs;
    QVERIFY(rs.open(path()));
    rs.MoveNext();
    // Removes b behind the Recordset's back, while b is still its current row.
    QVERIFY(ScheduleDataFixtures::execSql(path(), {"DELETE FROM Schedules WHERE MessageTxt = 'b'"}));
    rs.setValue(Col::MessageTxt, Cell::text("b, edited"));
    // With no stored row left to change, the edited row is written as a new one at the end. The
    // file goes from a, c to a, c and the edited b, so the count is 3 and the position moves from
    // 1 to 2.
    QVERIFY2(rs.Update(), qPrintable(rs.lastError()));
    QVERIFY(!rs.isAdding());
    QCOMPARE(rs.RecordCount(), 3);
    QCOMPARE(rs.AbsolutePosition(), 2);
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("b, edited"));
    const auto rows = readScheduleFile(path());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2][2].toString(), QStringLiteral("b, edited"));
    QCOMPARE(rows[1][2].toString(), QStringLiteral("c"));
}

void TestRecordset::missingFileIsCreatedEmpty()
{
    Recordset rs;
    QVERIFY2(rs.open(path()), qPrintable(rs.lastError()));
    // Opening is enough to create the file; the Update below then shows that its table is there
    // and takes rows.
    QVERIFY(QFile::exists(path()));
    QCOMPARE(rs.RecordCount(), 0);
    rs.AddNew();
    rs.setValue(Col::MessageTxt, Cell::text("first"));
    QVERIFY(rs.Update());
    QCOMPARE(readScheduleFile(path()).size(), 1);
}

void TestRecordset::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asDatabaseWithoutTable");
    QTest::newRow("text file") << QByteArray("this is not a database\n") << false;
    // SQLite itself accepts a file of zero bytes as an empty database, so the refusal has to come
    // from Recordset. Only a missing file may be created.
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("database without the table") << QByteArray() << true;
}

void TestRecordset::unreadableFileIsLeftAlone()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, asDatabaseWithoutTable);
    if (asDatabaseWithoutTable)
        QVERIFY(ScheduleDataFixtures::execSql(path(), {"CREATE TABLE Other (x)"}));
    else
        QVERIFY(ScheduleDataFixtures::writeFile(path(), content));
    // Taken before open() and compared after the failed Update, so it covers writes by either one.
    const QByteArray before = ScheduleDataFixtures::fileHash(path());
    Recordset rs;
    QVERIFY(!rs.open(path()));
    QVERIFY(!rs.lastError().isEmpty());
    QVERIFY(rs.lastError().contains(path()));
    QVERIFY(!rs.isOpen());
    QCOMPARE(rs.RecordCount(), 0);
    // AddNew may be called after a failed open; the Update that follows must report failure and
    // write nothing.
    rs.AddNew();
    QVERIFY(!rs.Update());
    QCOMPARE(ScheduleDataFixtures::fileHash(path()), before);
}

// Values that other tools may have stored are written back as they were when the user changes another cell.
void TestRecordset::valuesThatTheUserCannotTypeSurvive()
{
    // A flag that is not a boolean and a cycle that is not a whole number, both in columns that
    // the edit below does not touch.
    QVERIFY(writeScheduleFile(path(), {{QStringLiteral("maybe"), QVariant(), QStringLiteral("x"), QVariant(),
                                        QVariant(), QVariant(), 2.5, QVariant()}}));
    Recordset rs;
    QVERIFY(rs.open(path()));
    // A flag that cannot be read as true or false is shown as its text and not forced to either.
    QCOMPARE(rs.value(Col::MsgFlag), Cell::text("maybe"));
    rs.setValue(Col::MessageTxt, Cell::text("y"));
    QVERIFY(rs.Update());
    const auto rows = readScheduleFile(path());
    QCOMPARE(rows[0][0].toString(), QStringLiteral("maybe"));
    QCOMPARE(rows[0][6].toDouble(), 2.5);
    QCOMPARE(rows[0][2].toString(), QStringLiteral("y"));
}

void TestRecordset::textIsStoredAsTyped()
{
    threeRows();
    Recordset rs;
    QVERIFY(rs.open(path()));
    // Quotes, semicolons and SQL-looking text are data, nothing else.
    const QString typed = QStringLiteral("\"/opt/app\" --x 'y'; DROP TABLE Schedules; --");
    rs.setValue(Col::MessageTxt, Cell::text(typed));
    // Must stay text: as a number it would become 930 and lose its leading zero. CycleNo, in
    // contrast, turns typed digits into a number.
    rs.setValue(Col::RepeatTime, Cell::text("0930"));
    QVERIFY(rs.Update());
    const auto rows = readScheduleFile(path());
    // Three rows still in the table show that the DROP TABLE in the text was stored and not run.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][2].toString(), typed);
    QCOMPARE(rows[0][4].toString(), QStringLiteral("0930"));
}

// Creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
