#include "data/ScheduleFileWatch.h"
#include "data/ScheduleTable.h"
#include "support/ScheduleDataFixtures.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using ScheduleDataFixtures::execSql;

namespace {
// Long enough for one statement of a test to end within it, short enough to keep the cases quick.
constexpr int SettleMs = 300;
// The promise to the user: a change made elsewhere reaches the engine within two seconds.
constexpr int ReachMs = 2000;

QString insertRow(const QString& text)
{
    return QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) VALUES (1, '%1', '21-Dec-2026 "
                          "09:30 AM')")
        .arg(text);
}
} // namespace

// The watch on TWell.mdb that makes a change by another program, or by the editor, reach the engine.
class TestScheduleFileWatch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("TWell.mdb"));
        QFile::remove(m_path);
        QVERIFY(ScheduleTable::ensureDatabase(m_path, nullptr));
    }

    void aCommitByAnotherProgramIsToldOnce()
    {
        ScheduleFileWatch watch(m_path, SettleMs);
        QSignalSpy changed(&watch, &ScheduleFileWatch::changed);
        QVERIFY(execSql(m_path, {insertRow(QStringLiteral("one"))}));
        QVERIFY(changed.wait(ReachMs));
        QTest::qWait(SettleMs * 3);
        QCOMPARE(changed.count(), 1);
    }

    // The editor writes row after row (or the sqlite3 shell runs a script): one load for the burst, not one
    // for every write that inotify reports.
    void aBurstOfCommitsIsOneChange()
    {
        ScheduleFileWatch watch(m_path, SettleMs * 2);
        QSignalSpy changed(&watch, &ScheduleFileWatch::changed);
        for (int i = 0; i < 10; ++i)
            QVERIFY(execSql(m_path, {insertRow(QStringLiteral("row %1").arg(i))}));
        QVERIFY(changed.wait(ReachMs));
        QTest::qWait(SettleMs * 4);
        QCOMPARE(changed.count(), 1);
    }

    // The engine reads the file right after the editor saved: the change it already has is not told again.
    void aLoadCoversTheChangesBeforeIt()
    {
        ScheduleFileWatch watch(m_path, SettleMs);
        QSignalSpy changed(&watch, &ScheduleFileWatch::changed);
        QVERIFY(execSql(m_path, {insertRow(QStringLiteral("saved in the editor"))}));
        watch.loading();
        QTest::qWait(SettleMs * 3);
        QCOMPARE(changed.count(), 0);

        // The next change is news again.
        QVERIFY(execSql(m_path, {insertRow(QStringLiteral("from a script"))}));
        QVERIFY(changed.wait(ReachMs));
    }

    // Other files in the folder (the settings of a portable copy, a read of the table) are no change.
    void otherFilesAndReadsAreNoChange()
    {
        ScheduleFileWatch watch(m_path, SettleMs);
        QSignalSpy changed(&watch, &ScheduleFileWatch::changed);
        QFile ini(m_dir.filePath(QStringLiteral("TWell.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nAlwaysOnTop=1\n");
        ini.close();
        QVERIFY(execSql(m_path, {QStringLiteral("SELECT count(*) FROM Schedules")}));
        QTest::qWait(SettleMs * 3);
        QCOMPARE(changed.count(), 0);
    }

    // A synced copy or a save by write-and-rename puts a new file in place: it is seen, and so are the
    // changes made to it afterwards.
    void aFileMovedIntoPlaceIsSeenAndWatchedFromThenOn()
    {
        ScheduleFileWatch watch(m_path, SettleMs);
        QSignalSpy changed(&watch, &ScheduleFileWatch::changed);
        const QString copy = m_dir.filePath(QStringLiteral("synced.tmp"));
        QVERIFY(QFile::copy(m_path, copy));
        QVERIFY(execSql(copy, {insertRow(QStringLiteral("synced"))}));
        QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(m_path).constData()) == 0);
        QVERIFY(changed.wait(ReachMs));

        QVERIFY(execSql(m_path, {insertRow(QStringLiteral("after the sync"))}));
        QVERIFY(changed.wait(ReachMs));
        QCOMPARE(changed.count(), 2);
    }

    // A file that another tool switched to write-ahead logging keeps its commits in TWell.mdb-wal.
    void aCommitToTheWriteAheadLogIsSeen()
    {
        const QString name = QStringLiteral("wal-writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
            QVERIFY(query.exec(insertRow(QStringLiteral("first in the log"))));
            ScheduleFileWatch watch(m_path, SettleMs);
            QSignalSpy changed(&watch, &ScheduleFileWatch::changed);
            // The tool keeps its connection open, so the log is not folded back into the file.
            QVERIFY(query.exec(insertRow(QStringLiteral("second in the log"))));
            QVERIFY(changed.wait(ReachMs));
            QVERIFY(query.exec(insertRow(QStringLiteral("third in the log"))));
            QVERIFY(changed.wait(ReachMs));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The file is deleted and made again (the first start, a restored backup).
    void aFileThatComesBackIsSeen()
    {
        ScheduleFileWatch watch(m_path, SettleMs);
        QSignalSpy changed(&watch, &ScheduleFileWatch::changed);
        QVERIFY(QFile::remove(m_path));
        QVERIFY(changed.wait(ReachMs));
        QVERIFY(ScheduleTable::ensureDatabase(m_path, nullptr));
        QVERIFY(changed.wait(ReachMs));
        QVERIFY(execSql(m_path, {insertRow(QStringLiteral("in the new file"))}));
        QVERIFY(changed.wait(ReachMs));
    }
};

QTEST_GUILESS_MAIN(TestScheduleFileWatch)
#include "tst_schedulefilewatch.moc"
