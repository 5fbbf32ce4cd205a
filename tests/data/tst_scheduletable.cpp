/*
 * Checks that ScheduleTable::ensureDatabase creates a missing database with an empty Schedules
 * table, leaves an existing file byte for byte alone, and reports a reason when it cannot create
 * one. Qt Test runs init before and cleanup after each test or data row, so each works in its own
 * temporary folder. Results are judged from outside, through a separate SQLite connection, file
 * hashes and folder listings.
 */
#include "data/ScheduleTable.h"
#include "support/ScheduleDataFixtures.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

using namespace ScheduleDataFixtures;

class TestScheduleTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingFileGetsTheTableWithColumnsInOrder();
    void missingFolderIsCreated();
    void existingFileIsNeverTouched_data();
    void existingFileIsNeverTouched();
    void unwritableFolderFailsWithAReason();
    void folderThatIsAFileFailsWithAReason();

private:
    QString dbPath() const { return m_dir->filePath(QStringLiteral("TWell.mdb")); }
    // Hidden and system entries are included so that leftover dot files show up too. Subfolders
    // are not listed or searched.
    QStringList filesInDir() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestScheduleTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestScheduleTable::cleanup()
{
    // Qt's connection registry is global to the process, so a connection left registered by
    // ensureDatabase or by a test fails here.
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    m_dir.reset();
}

void TestScheduleTable::missingFileGetsTheTableWithColumnsInOrder()
{
    QString error;
    QVERIFY2(ScheduleTable::ensureDatabase(dbPath(), &error), qPrintable(error));
    // Only the file itself: no temporary or journal file left behind.
    QCOMPARE(filesInDir(), QStringList{QStringLiteral("TWell.mdb")});

    QStringList names;
    QStringList types;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(dbPath());
        QVERIFY(db.open());
        QSqlQuery info(db);
        QVERIFY(info.exec(QStringLiteral("SELECT name, type FROM pragma_table_info('Schedules') ORDER BY cid")));
        while (info.next()) {
            names << info.value(0).toString();
            types << info.value(1).toString();
        }
        QSqlQuery count(db);
        QVERIFY(count.exec(QStringLiteral("SELECT count(*) FROM Schedules")) && count.next());
        QCOMPARE(count.value(0).toInt(), 0);
        QSqlQuery tables(db);
        QVERIFY(tables.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && tables.next());
        // sqlite_master holds one row per schema object, so 1 means the table alone. A UNIQUE
        // column, for example, would add an automatic index and make it 2.
        QCOMPARE(tables.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    QCOMPARE(names, (QStringList{"MsgFlag", "RunWindow", "MessageTxt", "StartTime", "RepeatTime", "EndTime", "CycleNo",
                                 "CyclePeriod"}));
    QCOMPARE(names, ScheduleTable::columnNames());
    QCOMPARE(types, (QStringList{"INTEGER", "TEXT", "TEXT", "TEXT", "TEXT", "TEXT", "NUMERIC", "TEXT"}));
}

void TestScheduleTable::missingFolderIsCreated()
{
    const QString path = m_dir->filePath(QStringLiteral("per-user/tickwell/TWell.mdb"));
    QString error;
    QVERIFY2(ScheduleTable::ensureDatabase(path, &error), qPrintable(error));
    QVERIFY(QFileInfo(path).isFile());
}

void TestScheduleTable::existingFileIsNeverTouched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // SQLite accepts a zero-length file as an empty database, so creating the table without first
    // checking for the file would write into it.
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text") << QByteArray("not a database\n");
    // The 15 characters plus the NUL form SQLite's 16-byte signature; 4080 filler bytes bring the
    // file to 4096.
    QByteArray header("SQLite format 3");
    header.append('\0');
    header.append(QByteArray(4080, '\x5a'));
    QTest::newRow("damaged SQLite header") << header;
}

void TestScheduleTable::existingFileIsNeverTouched()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(dbPath(), bytes));
    const QByteArray before = fileHash(dbPath());
    // Success is expected even for content that is no database, and the error pointer may be null.
    QVERIFY(ScheduleTable::ensureDatabase(dbPath(), nullptr));
    QCOMPARE(fileHash(dbPath()), before);
    QCOMPARE(filesInDir(), QStringList{QStringLiteral("TWell.mdb")});
}

void TestScheduleTable::unwritableFolderFailsWithAReason()
{
    if (geteuid() == 0)
        QSKIP("the superuser writes into any folder");
    const QString folder = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString path = folder + QStringLiteral("/TWell.mdb");
    QString error;
    const bool created = ScheduleTable::ensureDatabase(path, &error);
    // Restored before the checks, since a failing QVERIFY returns at once and would leave the
    // folder locked.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!created);
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
}

void TestScheduleTable::folderThatIsAFileFailsWithAReason()
{
    const QString notAFolder = m_dir->filePath(QStringLiteral("plain-file"));
    QVERIFY(writeFile(notAFolder, "x"));
    QString error;
    QVERIFY(!ScheduleTable::ensureDatabase(notAFolder + QStringLiteral("/TWell.mdb"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(filesInDir(), QStringList{QStringLiteral("plain-file")});
}

QTEST_GUILESS_MAIN(TestScheduleTable)
#include "tst_scheduletable.moc"
