#include "data/Recordset.h"
#include "data/ScheduleLoader.h"
#include "data/ScheduleTable.h"
#include "engine/ItemList.h"
#include "engine/RowDecision.h"
#include "support/ScheduleDataFixtures.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace ScheduleDataFixtures;

// The optional column Enabled: a file of an older copy has none, and keeps none until a row is paused; a pause
// adds it once and sets only that row; the loader reads it (and every row's rowid) into the snapshot.
class TestEnabledColumn : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void readingTheFileChangesNothing();
    void firstPauseAddsTheColumnForThatRowOnly();
    void resumingWithoutTheColumnLeavesTheFileAlone();
    void rowThatHasGoneIsRefusedAndNothingIsAdded();
    void storedValuesPauseOrNot_data();
    void storedValuesPauseOrNot();
    void rowIdsFollowTheFileAfterADelete();
    void editorSaveKeepsAPauseMadeMeanwhile();

private:
    QString dbPath() const { return m_dir->filePath(QStringLiteral("TWell.mdb")); }
    bool hasEnabledColumn()
    {
        bool found = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(dbPath());
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open())
                found = ScheduleTable::optionalColumnsOf(db) == std::vector<int>{Col::Enabled};
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        return found;
    }
    // The cells of one column of every row, as SQLite itself has them ("NULL" for null).
    QStringList storedColumn(const QString& column)
    {
        QStringList values;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
            db.setDatabaseName(dbPath());
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT %1 FROM Schedules ORDER BY rowid").arg(column));
                while (q.next())
                    values << (q.isNull(0) ? QStringLiteral("NULL") : q.value(0).toString());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        return values;
    }
    ScheduleSnapshot load()
    {
        ScheduleSnapshot snapshot;
        RecordingCaption caption;
        RecordingMessageBox messages;
        ScheduleLoader loader(dbPath(), snapshot, caption, messages);
        if (!loader.LoadSchedules())
            qWarning("load failed: %s", qPrintable(loader.lastError()));
        return snapshot;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestEnabledColumn::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(ScheduleTable::ensureDatabase(dbPath(), nullptr));
    QVERIFY(execSql(dbPath(), {QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime, CycleNo, "
                                              "CyclePeriod) VALUES "
                                              "(1, 'one', '01-Mar-2025 09:00 AM', 1, 'days'), "
                                              "(1, 'two', '01-Mar-2025 10:00 AM', 1, 'days'), "
                                              "(0, 'three', '01-Mar-2025 11:00 AM', 1, 'days')")}));
}

// Opening the list reads the file and works out every row's next firing; an older copy's file stays byte for byte
// as it was, without the new column.
void TestEnabledColumn::readingTheFileChangesNothing()
{
    const QByteArray before = fileHash(dbPath());
    ScheduleSnapshot snapshot = load();
    QCOMPARE(snapshot.ScheduleRowCount, qint64(3));
    ItemList list;
    list.build(snapshot, minuteNumber(MakeDate(2025, 3, 5)));
    QCOMPARE(list.size(), qsizetype(3));
    QCOMPARE(list.nextAsListed(0), QStringLiteral("2025-03-05T09:00"));
    for (qsizetype row = 0; row < 3; ++row)
        QVERIFY(snapshot.ScheduleRows.cell(Col::Enabled, row).isNull());
    QCOMPARE(fileHash(dbPath()), before);
    QVERIFY(!hasEnabledColumn());
}

void TestEnabledColumn::firstPauseAddsTheColumnForThatRowOnly()
{
    const QStringList textsBefore = storedColumn(QStringLiteral("MessageTxt"));
    QString error;
    QVERIFY2(ScheduleTable::setRowEnabled(dbPath(), 2, false, &error), qPrintable(error));
    QVERIFY(hasEnabledColumn());
    QCOMPARE(storedColumn(QStringLiteral("Enabled")), (QStringList{"NULL", "0", "NULL"}));
    // The column goes after the eight, so that the positions the older copies read by stay where they were.
    QCOMPARE(storedColumn(QStringLiteral("MessageTxt")), textsBefore);

    // A second pause finds the column there and adds nothing.
    QVERIFY2(ScheduleTable::setRowEnabled(dbPath(), 3, false, &error), qPrintable(error));
    QCOMPARE(storedColumn(QStringLiteral("Enabled")), (QStringList{"NULL", "0", "0"}));
    QVERIFY2(ScheduleTable::setRowEnabled(dbPath(), 2, true, &error), qPrintable(error));
    QCOMPARE(storedColumn(QStringLiteral("Enabled")), (QStringList{"NULL", "1", "0"}));

    ScheduleSnapshot snapshot = load();
    QCOMPARE(snapshot.ScheduleRowCount, qint64(3));
    QVERIFY(!decodeRow(snapshot.ScheduleRows, 0).paused);
    QVERIFY(!decodeRow(snapshot.ScheduleRows, 1).paused);
    QVERIFY(decodeRow(snapshot.ScheduleRows, 2).paused);
    QVERIFY(!decodeRow(snapshot.ScheduleRows, 2).readable);
    // The paused row keeps its decoding, so that the list can still say what it would do.
    QVERIFY(decodeRow(snapshot.ScheduleRows, 2).timeCellsRead);
}

void TestEnabledColumn::resumingWithoutTheColumnLeavesTheFileAlone()
{
    const QByteArray before = fileHash(dbPath());
    QString error;
    QVERIFY2(ScheduleTable::setRowEnabled(dbPath(), 1, true, &error), qPrintable(error));
    QCOMPARE(fileHash(dbPath()), before);
    QVERIFY(!hasEnabledColumn());
}

// Another program deleted the row meanwhile: the pause is refused, and the column it would have needed is not
// left behind either.
void TestEnabledColumn::rowThatHasGoneIsRefusedAndNothingIsAdded()
{
    QVERIFY(execSql(dbPath(), {QStringLiteral("DELETE FROM Schedules WHERE rowid = 2")}));
    QString error;
    QVERIFY(!ScheduleTable::setRowEnabled(dbPath(), 2, false, &error));
    QVERIFY2(error.contains(QStringLiteral("no longer in the file")), qPrintable(error));
    QVERIFY(!hasEnabledColumn());
    QCOMPARE(storedColumn(QStringLiteral("MessageTxt")), (QStringList{"one", "three"}));
}

void TestEnabledColumn::storedValuesPauseOrNot_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("paused");
    QTest::newRow("0 pauses") << "0" << true;
    QTest::newRow("0.0 pauses") << "0.0" << true;
    QTest::newRow("text 0 from another tool pauses") << "'0'" << true;
    QTest::newRow("text False pauses") << "'False'" << true;
    QTest::newRow("1 is on") << "1" << false;
    QTest::newRow("NULL is on") << "NULL" << false;
    QTest::newRow("-1 (Access's true) is on") << "-1" << false;
    QTest::newRow("text True is on") << "'True'" << false;
    // Neither 0 nor 1: an older copy fires the row, and so does this one.
    QTest::newRow("2 is on") << "2" << false;
    QTest::newRow("other text is on") << "'off'" << false;
    QTest::newRow("blank text is on") << "'  '" << false;
}

void TestEnabledColumn::storedValuesPauseOrNot()
{
    QFETCH(QString, stored);
    QFETCH(bool, paused);
    QVERIFY(execSql(dbPath(), {QStringLiteral("ALTER TABLE Schedules ADD COLUMN Enabled INTEGER"),
                               QStringLiteral("UPDATE Schedules SET Enabled = %1 WHERE rowid = 2").arg(stored)}));
    ScheduleSnapshot snapshot = load();
    QCOMPARE(snapshot.ScheduleRowCount, qint64(3));
    QCOMPARE(decodeRow(snapshot.ScheduleRows, 1).paused, paused);
    QVERIFY(!decodeRow(snapshot.ScheduleRows, 0).paused);
}

void TestEnabledColumn::rowIdsFollowTheFileAfterADelete()
{
    QVERIFY(execSql(dbPath(), {QStringLiteral("DELETE FROM Schedules WHERE rowid = 2"),
                               QStringLiteral("ALTER TABLE Schedules ADD COLUMN enabled INTEGER"),
                               QStringLiteral("UPDATE Schedules SET enabled = 0 WHERE rowid = 3")}));
    ScheduleSnapshot snapshot = load();
    QCOMPARE(snapshot.ScheduleRowCount, qint64(2));
    QCOMPARE(snapshot.ScheduleRows.rowIds(), (std::vector<qint64>{1, 3}));
    // The second row is the one with rowid 3, paused through the column's lower-case name.
    QCOMPARE(snapshot.ScheduleRows.at(Col::MessageTxt, 1).toText(), QStringLiteral("three"));
    QVERIFY(decodeRow(snapshot.ScheduleRows, 1).paused);
}

// The editor has a row open while the list pauses it; the editor's save then changes the text and leaves the pause.
// New rows the editor adds are on.
void TestEnabledColumn::editorSaveKeepsAPauseMadeMeanwhile()
{
    QString error;
    QVERIFY2(ScheduleTable::setRowEnabled(dbPath(), 3, false, &error), qPrintable(error));
    Recordset editor;
    QVERIFY2(editor.open(dbPath()), qPrintable(editor.lastError()));
    QVERIFY(editor.MoveFirst());
    QVERIFY2(ScheduleTable::setRowEnabled(dbPath(), 1, false, &error), qPrintable(error));
    editor.setValue(Col::MessageTxt, Cell::text(QStringLiteral("one, changed")));
    QVERIFY2(editor.Update(), qPrintable(editor.lastError()));
    editor.AddNew();
    editor.setValue(Col::MessageTxt, Cell::text(QStringLiteral("four")));
    editor.setValue(Col::StartTime, Cell::text(QStringLiteral("01-Mar-2025 12:00 PM")));
    QVERIFY2(editor.Update(), qPrintable(editor.lastError()));
    editor.close();
    QCOMPARE(storedColumn(QStringLiteral("MessageTxt")), (QStringList{"one, changed", "two", "three", "four"}));
    QCOMPARE(storedColumn(QStringLiteral("Enabled")), (QStringList{"0", "NULL", "0", "NULL"}));
}

QTEST_GUILESS_MAIN(TestEnabledColumn)
#include "tst_enabledcolumn.moc"
