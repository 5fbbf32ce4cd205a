/*
 * Checks how the optional Rule column is read and saved, using real SQLite files in a temporary
 * folder. The cases build a table with plain SQL, then go through ScheduleLoader, which fills a
 * snapshot, or through Recordset, which edits one row at a time, and compare the outcome with what
 * the file holds. Three things are pinned down: reading changes no byte of the file, the column
 * appears only once a rule is saved, and rule text goes through unaltered. The cases share nothing
 * but the path of the database, whose folder is made afresh for each run.
 */
#include "data/Recordset.h"
#include "data/ScheduleLoader.h"
#include "data/ScheduleSnapshot.h"
#include "data/ScheduleTable.h"
#include "support/EditorFileFixtures.h"
#include "support/ScheduleDataFixtures.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace ScheduleDataFixtures;

namespace {

// The names and their order must match ScheduleTable::columnNames(), because the save tests
// compare the file's columns with that list as a whole.
const QString kEightColumns =
    QStringLiteral("CREATE TABLE Schedules (MsgFlag INTEGER, RunWindow TEXT, MessageTxt TEXT, "
                   "StartTime TEXT, RepeatTime TEXT, EndTime TEXT, CycleNo NUMERIC, "
                   "CyclePeriod TEXT)");

// The column names of table Schedules as the file declares them.
QStringList columnsOf(const QString& path)
{
    // The inner block ends the lives of the query and the database handle before removeDatabase()
    // runs. Qt warns that the connection is still in use if a handle outlives it.
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("columns"));
        db.setDatabaseName(path);
        // Opened read-only, SQLite does not create a missing file: open() fails and the list stays
        // empty, so a wrong path shows up as a failed comparison.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT name FROM pragma_table_info('Schedules')"));
            while (q.next())
                names << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("columns"));
    return names;
}

} // namespace

// The optional Rule column: read where the file has it, never added to a file until a rule is saved (a read-only
// file, which gets none, is among the cases of platform_readonlyschedules).
class TestRuleColumn : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void loaderReadsTheColumnWhereTheFileHasIt_data();
    void loaderReadsTheColumnWhereTheFileHasIt();
    void saveWithoutARuleLeavesAnOlderFileAlone();
    void saveWithARuleAddsTheColumn();
    void ruleOfAnotherToolSurvivesASaveOfOtherFields();

private:
    // Valid only after init(), which makes the folder that m_dir points to.
    QString path() const { return m_dir->filePath(QStringLiteral("TWell.mdb")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and again for each data row. Replacing m_dir
// destroys the previous QTemporaryDir, which deletes its files, so no case sees a column added by
// an earlier one.
void TestRuleColumn::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRuleColumn::loaderReadsTheColumnWhereTheFileHasIt_data()
{
    QTest::addColumn<QStringList>("schema");
    QTest::addColumn<bool>("hasRule");
    QTest::addColumn<QString>("firstRule");

    QTest::newRow("an older file of eight columns") << QStringList{kEightColumns} << false << QString();
    QTest::newRow("the column added by the editor")
        << QStringList{kEightColumns, QStringLiteral("ALTER TABLE Schedules ADD COLUMN Rule TEXT")} << true
        << "FREQ=WEEKLY;BYDAY=MO";
    // SQLite names are not case-sensitive: another tool's "rule" is the same column.
    QTest::newRow("a lower-case name from another tool")
        << QStringList{kEightColumns, QStringLiteral("ALTER TABLE Schedules ADD COLUMN rule TEXT")} << true
        << "FREQ=WEEKLY;BYDAY=MO";
    // A column of another tool between them does not shift the columns the program reads.
    QTest::newRow("a column of another tool first")
        << QStringList{kEightColumns, QStringLiteral("ALTER TABLE Schedules ADD COLUMN Note TEXT"),
                       QStringLiteral("ALTER TABLE Schedules ADD COLUMN Rule TEXT")}
        << true << "FREQ=WEEKLY;BYDAY=MO";
}

void TestRuleColumn::loaderReadsTheColumnWhereTheFileHasIt()
{
    QFETCH(QStringList, schema);
    QFETCH(bool, hasRule);
    QFETCH(QString, firstRule);

    QStringList statements = schema;
    // Row 'a' carries the rule and row 'b' leaves it NULL, so an empty rule is tested beside a
    // filled one. The INSERT for an older file must not name Rule, since SQLite rejects a
    // statement that names an unknown column.
    const QString rows = hasRule ? QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime, CycleNo, "
                                                  "CyclePeriod, Rule) VALUES (1, 'a', '04-Jan-2027 09:00 AM', 1, "
                                                  "'days', 'FREQ=WEEKLY;BYDAY=MO'), (1, 'b', NULL, NULL, NULL, NULL)")
                                 : QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime, CycleNo, "
                                                  "CyclePeriod) VALUES (1, 'a', '04-Jan-2027 09:00 AM', 1, 'days'), "
                                                  "(1, 'b', NULL, NULL, NULL)");
    statements << rows;
    QString error;
    QVERIFY2(execSql(path(), statements, &error), qPrintable(error));
    // Taken after the setup has written its rows, so that any later difference comes from the
    // loader or the recordset.
    const QByteArray before = fileHash(path());

    ScheduleSnapshot snapshot;
    RecordingCaption caption;
    RecordingMessageBox messages;
    ScheduleLoader loader(path(), snapshot, caption, messages);
    QVERIFY2(loader.LoadSchedules(), qPrintable(loader.lastError()));
    QCOMPARE(snapshot.ScheduleRowCount, 2);
    const ScheduleGrid& grid = snapshot.ScheduleRows;
    QCOMPARE(grid.hasColumn(Col::Rule), hasRule);
    QCOMPARE(grid.cell(Col::MessageTxt, 0), Cell::text("a"));
    QCOMPARE(grid.cell(Col::CyclePeriod, 0), Cell::text("days"));
    // cell() may be asked for a column that the file lacks and then gives null, so hasColumn() is
    // what tells "no such column" from "no rule in this row".
    QCOMPARE(grid.cell(Col::Rule, 0), hasRule ? Cell::text(firstRule) : Cell::null());
    QVERIFY(grid.cell(Col::Rule, 1).isNull());

    // The editor reads the same.
    Recordset rs;
    QVERIFY2(rs.open(path()), qPrintable(rs.lastError()));
    // No move is needed first: open() leaves the recordset on the first row, here 'a'.
    QCOMPARE(rs.value(Col::Rule), hasRule ? Cell::text(firstRule) : Cell::null());
    rs.close();
    QCOMPARE(fileHash(path()), before);
}

void TestRuleColumn::saveWithoutARuleLeavesAnOlderFileAlone()
{
    QVERIFY(execSql(path(), {kEightColumns}));
    Recordset rs;
    QVERIFY(rs.open(path()));
    rs.AddNew();
    rs.setValue(Col::MessageTxt, Cell::text("no rule"));
    rs.setValue(Col::StartTime, Cell::text("04-Jan-2027 09:00 AM"));
    QVERIFY2(rs.Update(), qPrintable(rs.lastError()));
    // The second Update() comes without a new AddNew(), so saving a change to the row just added
    // is covered as well as saving a new row.
    rs.setValue(Col::CycleNo, Cell::number(2));
    QVERIFY2(rs.Update(), qPrintable(rs.lastError()));
    rs.close();
    // The whole list is compared, so a ninth name would fail the test even though both saves
    // succeeded.
    QCOMPARE(columnsOf(path()), ScheduleTable::columnNames());
}

void TestRuleColumn::saveWithARuleAddsTheColumn()
{
    QVERIFY(execSql(path(), {kEightColumns, QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt) VALUES "
                                                           "(1, 'older row')")}));
    Recordset rs;
    QVERIFY(rs.open(path()));
    rs.AddNew();
    rs.setValue(Col::MessageTxt, Cell::text("weekdays"));
    rs.setValue(Col::StartTime, Cell::text("04-Jan-2027 09:00 AM"));
    rs.setValue(Col::CycleNo, Cell::number(1));
    rs.setValue(Col::CyclePeriod, Cell::text("days"));
    rs.setValue(Col::Rule, Cell::text("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"));
    QVERIFY2(rs.Update(), qPrintable(rs.lastError()));
    QCOMPARE(rs.value(Col::Rule), Cell::text("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"));
    // The same recordset goes on saving into the new column.
    rs.setValue(Col::Rule, Cell::text("FREQ=MONTHLY;BYMONTHDAY=-1"));
    QVERIFY2(rs.Update(), qPrintable(rs.lastError()));
    rs.close();

    // ALTER TABLE ADD COLUMN puts a new column last, hence the eight names followed by Rule.
    QCOMPARE(columnsOf(path()), ScheduleTable::columnNames() << QStringLiteral("Rule"));
    ScheduleSnapshot snapshot;
    RecordingCaption caption;
    RecordingMessageBox messages;
    ScheduleLoader loader(path(), snapshot, caption, messages);
    QVERIFY(loader.LoadSchedules());
    // The older row plus the added one. Had the second Update() inserted instead of changing the
    // row, there would be 3.
    QCOMPARE(snapshot.ScheduleRowCount, 2);
    QCOMPARE(snapshot.ScheduleRows.cell(Col::MessageTxt, 0), Cell::text("older row"));
    // Rows that were there before the column was added read as null, not as empty text.
    QVERIFY(snapshot.ScheduleRows.cell(Col::Rule, 0).isNull());
    QCOMPARE(snapshot.ScheduleRows.cell(Col::Rule, 1), Cell::text("FREQ=MONTHLY;BYMONTHDAY=-1"));
}

// A rule that the program cannot read (here one of another tool's parts) is kept as it stands when the row's
// other fields are saved.
void TestRuleColumn::ruleOfAnotherToolSurvivesASaveOfOtherFields()
{
    QVERIFY(execSql(path(), {kEightColumns, QStringLiteral("ALTER TABLE Schedules ADD COLUMN Rule TEXT"),
                             QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, Rule) VALUES "
                                            "(1, 'x', 'FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1')")}));
    Recordset rs;
    QVERIFY(rs.open(path()));
    rs.setValue(Col::MessageTxt, Cell::text("changed"));
    QVERIFY(rs.Update());
    rs.close();
    // Opening the file again makes the values below come from the file rather than from what the
    // recordset held in memory.
    QVERIFY(rs.open(path()));
    QCOMPARE(rs.value(Col::MessageTxt), Cell::text("changed"));
    QCOMPARE(rs.value(Col::Rule), Cell::text("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"));
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestRuleColumn)
#include "tst_rulecolumn.moc"
