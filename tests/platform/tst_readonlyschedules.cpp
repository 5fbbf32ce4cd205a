#include "data/ProgramInfo.h"
#include "data/Recordset.h"
#include "data/ScheduleLoader.h"
#include "data/ScheduleSnapshot.h"
#include "data/ScheduleTable.h"
#include "support/ScheduleDataFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>
#include <vector>

using namespace ScheduleDataFixtures;

// A schedule file the user brings that cannot be written: in a read-only folder, or read-only itself. The
// program uses it all the same: the loader reads its rows, the editor shows them, and a save or a delete is
// refused with the reason in words the user understands, leaving the file as it was.
//
// Root may write any file whatever its permissions, so under root the cases run as user nobody (see main).
class TestReadOnlySchedules : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_path;

    void makeReadOnly(bool folderReadOnly)
    {
        if (folderReadOnly)
            QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner));
        else
            QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner));
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() == 0)
            QSKIP("root writes any file; the cases need an ordinary user (setpriv could not drop to nobody)");
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("home/.local/share")).toUtf8());
    }

    void init()
    {
        m_folder = m_dir.filePath(QStringLiteral("program"));
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
        m_path = QDir(m_folder).filePath(QStringLiteral("TWell.mdb"));
        QVERIFY(ScheduleTable::ensureDatabase(m_path, nullptr));
        QVERIFY(execSql(m_path,
                        {QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) VALUES "
                                        "(1, 'one', '21-Dec-2026 09:30 AM'), (1, 'two', '21-Dec-2026 10:30 AM')")}));
    }

    void cleanup() { QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

    // The list's pause switch on a file that cannot be written: refused with the reason, and the column is never
    // added to it.
    void pauseIsRefused_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder") << true << "its folder";
        QTest::newRow("read-only file") << false << "the file";
    }
    void pauseIsRefused()
    {
        QFETCH(bool, folderReadOnly);
        QFETCH(QString, reason);
        makeReadOnly(folderReadOnly);
        const QByteArray before = fileHash(m_path);
        QString error;
        QVERIFY(!ScheduleTable::setRowEnabled(m_path, 1, false, &error));
        QVERIFY2(error.contains(QStringLiteral("read-only")), qPrintable(error));
        QVERIFY2(error.startsWith(reason), qPrintable(error));
        QCOMPARE(fileHash(m_path), before);
    }

    void readAndRefused_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::addColumn<bool>("wal");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder") << true << false << "folder";
        QTest::newRow("read-only file") << false << false << "the file is read-only";
        // A file that another tool switched to write-ahead logging: reading it takes side files beside it
        // (-wal, -shm), which a read-only folder cannot hold and which a reader must not leave behind.
        QTest::newRow("read-only folder, WAL file") << true << true << "folder";
        QTest::newRow("read-only file, WAL file") << false << true << "the file is read-only";
    }
    void readAndRefused()
    {
        QFETCH(bool, folderReadOnly);
        QFETCH(bool, wal);
        QFETCH(QString, reason);
        if (wal) {
            QVERIFY(switchToWal(m_path));
            QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("TWell.mdb")});
        }
        makeReadOnly(folderReadOnly);
        const QByteArray before = fileHash(m_path);

        QCOMPARE(ProgramInfo::dataFolderFor(m_folder), m_folder);

        ScheduleSnapshot snapshot;
        RecordingCaption caption;
        RecordingMessageBox messages;
        ScheduleLoader loader(m_path, snapshot, caption, messages);
        QVERIFY(loader.LoadSchedules());
        QCOMPARE(snapshot.ScheduleRowCount, qint64(2));
        QVERIFY(messages.m_shown.isEmpty());

        Recordset editor;
        QVERIFY2(editor.open(m_path), qPrintable(editor.lastError()));
        QCOMPARE(editor.RecordCount(), qint64(2));
        QCOMPARE(editor.value(Col::MessageTxt).toText(), QStringLiteral("one"));

        editor.setValue(Col::MessageTxt, Cell::text(QStringLiteral("changed")));
        QVERIFY(!editor.Update());
        QVERIFY2(editor.lastError().contains(QStringLiteral("read-only")), qPrintable(editor.lastError()));
        QVERIFY2(editor.lastError().contains(reason), qPrintable(editor.lastError()));
        QVERIFY2(editor.lastError().contains(QStringLiteral("no change can be saved")), qPrintable(editor.lastError()));
        editor.CancelUpdate();

        editor.AddNew();
        editor.setValue(Col::MessageTxt, Cell::text(QStringLiteral("new")));
        QVERIFY(!editor.Update());
        QVERIFY2(editor.lastError().contains(QStringLiteral("read-only")), qPrintable(editor.lastError()));
        editor.CancelUpdate();

        // A rule would add the Rule column to the file: refused like any other save, and the file keeps its
        // eight columns (the hash below).
        editor.setValue(Col::Rule, Cell::text(QStringLiteral("FREQ=WEEKLY;BYDAY=MO")));
        QVERIFY(!editor.Update());
        QVERIFY2(editor.lastError().contains(QStringLiteral("read-only")), qPrintable(editor.lastError()));
        editor.CancelUpdate();

        QVERIFY(!editor.Delete());
        QVERIFY2(editor.lastError().contains(QStringLiteral("read-only")), qPrintable(editor.lastError()));
        editor.close();

        QCOMPARE(fileHash(m_path), before);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("TWell.mdb")});
    }

    // A file or folder the user may not read at all: the loader's box and the editor both say so in those
    // words, not SQLite's "unable to open database file", and nothing is changed or made.
    void unreadableSaysNoPermission_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unreadable file") << false << "you have no permission to read the file";
        QTest::newRow("folder that cannot be opened") << true << "you have no permission to open the folder";
    }
    void unreadableSaysNoPermission()
    {
        QFETCH(bool, folder);
        QFETCH(QString, reason);
        if (folder)
            QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner));
        else
            QVERIFY(QFile::setPermissions(m_path, QFile::WriteOwner));

        ScheduleSnapshot snapshot;
        RecordingCaption caption;
        RecordingMessageBox messages;
        ScheduleLoader loader(m_path, snapshot, caption, messages);
        QVERIFY(!loader.LoadSchedules());
        QCOMPARE(messages.m_shown.size(), 1);
        QVERIFY2(messages.m_shown[0].text.contains(reason), qPrintable(messages.m_shown[0].text));
        QVERIFY2(!messages.m_shown[0].text.contains(QLatin1String("unable to open")),
                 qPrintable(messages.m_shown[0].text));

        Recordset editor;
        QVERIFY(!editor.open(m_path));
        QVERIFY2(editor.lastError().contains(QStringLiteral("no permission")), qPrintable(editor.lastError()));

        QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("TWell.mdb")});
    }
};

// Under root, runs again as user nobody through setpriv, so that the permissions mean what they say.
int main(int argc, char** argv)
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("TICKWELL_TEST_DROPPED")) {
        qputenv("TICKWELL_TEST_DROPPED", "1");
        char self[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return 1;
        std::vector<char*> args = {const_cast<char*>("setpriv"), const_cast<char*>("--reuid=65534"),
                                   const_cast<char*>("--regid=65534"), const_cast<char*>("--clear-groups"), self};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("setpriv", args.data());
        // Without setpriv the cases skip themselves.
    }
    QCoreApplication app(argc, argv);
    TestReadOnlySchedules test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readonlyschedules.moc"
