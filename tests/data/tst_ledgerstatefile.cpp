#include "data/LedgerStateFile.h"
#include "support/RecordingMessageBox.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The minute ledger's state file: what it keeps across runs, and how a missing, damaged or unwritable file
// reads as no record without a word to the user.
class TestLedgerStateFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultPathIsInTheStateFolder();
    void writesAndReadsTheMinute();
    void missingFileAndFolderReadAsNoRecord();
    void readsTheKeyLineAmongOthers_data();
    void readsTheKeyLineAmongOthers();
    void damagedFile_data();
    void damagedFile();
    void readOnlyFolderIsLeftAlone();
    void replacesTheOldFileWhole();
    void writeFailureIsToldOnce_data();
    void writeFailureIsToldOnce();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("tickwell/ledger")); }
    void writeText(const QByteArray& text) const
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLedgerStateFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestLedgerStateFile::cleanup()
{
    // A folder made read-only by a test must be removable again.
    QFile::setPermissions(m_dir->filePath(QStringLiteral("tickwell")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

void TestLedgerStateFile::defaultPathIsInTheStateFolder()
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", m_dir->path().toUtf8());
    QCOMPARE(LedgerStateFile::defaultPath(), m_dir->filePath(QStringLiteral("tickwell/ledger")));
    // Unset or relative: the XDG default, ~/.local/state.
    qputenv("XDG_STATE_HOME", "relative/state");
    QCOMPARE(LedgerStateFile::defaultPath(), QDir::homePath() + QStringLiteral("/.local/state/tickwell/ledger"));
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(LedgerStateFile::defaultPath(), QDir::homePath() + QStringLiteral("/.local/state/tickwell/ledger"));
    if (!saved.isNull())
        qputenv("XDG_STATE_HOME", saved);
}

void TestLedgerStateFile::writesAndReadsTheMinute()
{
    LedgerStateFile file(path());
    const DateStamp minute = MakeDate(2025, 11, 2) + MakeTime(1, 59, 0);
    // The folder does not exist yet: it is made.
    QVERIFY(file.writeLastPassMinute(minute));
    QFile written(path());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("LastPassMinute=2025-11-02T01:59\n"));
    const std::optional<DateStamp> read = LedgerStateFile(path()).readLastPassMinute();
    QVERIFY(read);
    QVERIFY(sameSecond(*read, minute));
}

// Written by hand or by another tool: a CR LF line end, other lines around it, the first good line counts.
void TestLedgerStateFile::readsTheKeyLineAmongOthers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("CR LF") << QByteArray("LastPassMinute=2025-11-02T01:59\r\n");
    QTest::newRow("no line end") << QByteArray("LastPassMinute=2025-11-02T01:59");
    QTest::newRow("after another line") << QByteArray("# kept by Tickwell\nLastPassMinute=2025-11-02T01:59\n");
    QTest::newRow("after a blank value") << QByteArray("LastPassMinute=\nLastPassMinute=2025-11-02T01:59\n");
    QTest::newRow("before a later one") << QByteArray(
        "LastPassMinute=2025-11-02T01:59\nLastPassMinute=2026-01-01T00:00\n");
}

void TestLedgerStateFile::readsTheKeyLineAmongOthers()
{
    QFETCH(QByteArray, text);
    writeText(text);
    const std::optional<DateStamp> read = LedgerStateFile(path()).readLastPassMinute();
    QVERIFY(read);
    QVERIFY(sameSecond(*read, MakeDate(2025, 11, 2) + MakeTime(1, 59, 0)));
}

void TestLedgerStateFile::missingFileAndFolderReadAsNoRecord()
{
    QVERIFY(!LedgerStateFile(path()).readLastPassMinute());
    QVERIFY(!LedgerStateFile(m_dir->filePath(QStringLiteral("no/such/folder/ledger"))).readLastPassMinute());
}

void TestLedgerStateFile::damagedFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut short") << QByteArray("LastPassMinute=2025-11-0");
    QTest::newRow("no such day") << QByteArray("LastPassMinute=2025-02-30T10:00\n");
    QTest::newRow("no such hour") << QByteArray("LastPassMinute=2025-02-03T24:00\n");
    QTest::newRow("another key") << QByteArray("LastMinute=2025-02-03T10:00\n");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
    QTest::newRow("far too large") << (QByteArray("LastPassMinute=2025-02-03T10:00\n") + QByteArray(8192, 'x'));
    QTest::newRow("a blank in the value") << QByteArray("LastPassMinute=2025-02-03 10:00\n");
    QTest::newRow("a blank before the key") << QByteArray(" LastPassMinute=2025-02-03T10:00\n");
    QTest::newRow("no T") << QByteArray("LastPassMinute=2025-02-03t10:00\n");
    QTest::newRow("one-digit month") << QByteArray("LastPassMinute=2025-2-03T10:00\n");
    QTest::newRow("Arabic-Indic digit") << QByteArray("LastPassMinute=2025-02-0\xd9\xa3T10:00\n");
    QTest::newRow("seconds") << QByteArray("LastPassMinute=2025-02-03T10:00:00\n");
}

void TestLedgerStateFile::damagedFile()
{
    QFETCH(QByteArray, text);
    writeText(text);
    QVERIFY(!LedgerStateFile(path()).readLastPassMinute());
    // A fresh record replaces the damaged one.
    const DateStamp minute = MakeDate(2025, 3, 9) + MakeTime(3, 0, 0);
    QVERIFY(LedgerStateFile(path()).writeLastPassMinute(minute));
    QVERIFY(sameSecond(*LedgerStateFile(path()).readLastPassMinute(), minute));
}

void TestLedgerStateFile::readOnlyFolderIsLeftAlone()
{
    const DateStamp before = MakeDate(2025, 3, 9) + MakeTime(1, 0, 0);
    LedgerStateFile file(path());
    QVERIFY(file.writeLastPassMinute(before));
    const QString folder = m_dir->filePath(QStringLiteral("tickwell"));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    if (QFileInfo(folder).isWritable())
        QSKIP("running with rights that ignore file permissions");
    QVERIFY(!file.writeLastPassMinute(before + 1.0 / 1440));
    // The old record stays readable, and nothing else is left in the folder.
    QVERIFY(sameSecond(*file.readLastPassMinute(), before));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ledger")});
    // A state folder that cannot even be made.
    QVERIFY(!LedgerStateFile(folder + QStringLiteral("/sub/ledger")).writeLastPassMinute(before));
}

void TestLedgerStateFile::replacesTheOldFileWhole()
{
    LedgerStateFile file(path());
    QVERIFY(file.writeLastPassMinute(MakeDate(2025, 3, 9) + MakeTime(1, 0, 0)));
    QVERIFY(file.writeLastPassMinute(MakeDate(2025, 3, 9) + MakeTime(3, 0, 0)));
    QFile written(path());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("LastPassMinute=2025-03-09T03:00\n"));
    QCOMPARE(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("ledger")});
}

// The record cannot be written: the user is told once, in words, with the file and the reason, and not again at
// every later pass; a box that nothing waits for, so that the minute passes go on.
void TestLedgerStateFile::writeFailureIsToldOnce_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("reason");
    // A file where the state folder should be: nobody, root included, can make the folder.
    QTest::newRow("folder cannot be made") << "file in the way"
                                           << "cannot be created";
    // Left owned by another user (after one run with sudo): the folder is there and not writable.
    QTest::newRow("read-only folder") << "read-only folder"
                                      << "you have no permission to write to the folder";
    QTest::newRow("read-only file") << "read-only file"
                                    << "the file is read-only";
}

void TestLedgerStateFile::writeFailureIsToldOnce()
{
    QFETCH(QString, blocker);
    QFETCH(QString, reason);
    const QString folder = m_dir->filePath(QStringLiteral("tickwell"));
    const DateStamp minute = MakeDate(2025, 3, 9) + MakeTime(1, 0, 0);
    if (blocker == QLatin1String("file in the way")) {
        QFile inTheWay(folder);
        QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(LedgerStateFile(path()).writeLastPassMinute(minute));
        if (blocker == QLatin1String("read-only folder"))
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        else
            QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner));
        if (QFileInfo(blocker == QLatin1String("read-only folder") ? folder : path()).isWritable())
            QSKIP("running with rights that ignore file permissions");
    }
    RecordingMessageBox messages;
    LedgerStateFile file(path(), &messages);
    QVERIFY(!file.writeLastPassMinute(minute + 1.0 / 1440));
    QVERIFY(!file.writeLastPassMinute(minute + 2.0 / 1440));
    QCOMPARE(messages.m_shown.size(), 1);
    QCOMPARE(messages.m_posted, 1);
    const QString text = messages.m_shown.first().text;
    QVERIFY2(text.contains(QDir::toNativeSeparators(path())), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("not caught up")), qPrintable(text));

    // Writable again: the record is written, and the box that says it cannot be goes.
    QVERIFY(messages.m_withdrawn.isEmpty());
    if (blocker == QLatin1String("file in the way"))
        QVERIFY(QFile::remove(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
            !QFileInfo::exists(folder));
    if (QFileInfo::exists(path()))
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(file.writeLastPassMinute(minute + 3.0 / 1440));
    QCOMPARE(messages.m_withdrawn.size(), 1);
    QVERIFY(!messages.isPosted(messages.m_withdrawn[0]));
    QCOMPARE(messages.m_shown.size(), 1);
}

int main(int argc, char** argv)
{
    TestEnvironment::runAsOrdinaryUser(argc, argv);
    QCoreApplication app(argc, argv);
    TestLedgerStateFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ledgerstatefile.moc"
