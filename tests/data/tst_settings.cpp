/*
 * Checks the settings store and the functions that turn its texts into typed values, by working on
 * real ini files. QtTest calls init and cleanup around each test function and each data row, so a
 * run starts with a new folder and a path at which no file exists yet. A test writes the file
 * itself or through a store, then opens a store on that path and compares what comes back. Where
 * the stored form matters, the raw file text is checked as well.
 */
#include "data/Settings.h"
#include "support/ScheduleDataFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace ScheduleDataFixtures;

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultPathIsTheUsersTWellIni();
    void readWriteRemoveBySection();
    void generalSectionIsTheFilesGeneralSection();
    void alwaysOnTopAtStartup_data();
    void alwaysOnTopAtStartup();
    void alwaysOnTopIsWritten();
    void catchUpMinutes_data();
    void catchUpMinutes();
    void snoozeAndHistorySettings_data();
    void snoozeAndHistorySettings();
    void notifyMode_data();
    void notifyMode();

private:
    // Reads the file directly rather than through a store, so a check sees what is on disk. A file
    // that cannot be opened, such as one not written yet, gives a null string, which holds none of
    // the texts looked for.
    QString fileText() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }
    // Held by pointer so that init can put a new folder in place for each run; the folder is
    // deleted from disk when its QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("TWell.ini"));
}

void TestSettings::cleanup()
{
    m_dir.reset();
}

void TestSettings::defaultPathIsTheUsersTWellIni()
{
    // The test environment points XDG_CONFIG_HOME into the build tree.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        QSKIP("needs the test environment's XDG_CONFIG_HOME");
    QCOMPARE(SettingsStore::defaultPath(), QDir(configHome).filePath(QStringLiteral("TWell.ini")));
    QCOMPARE(SettingsStore().path(), SettingsStore::defaultPath());
}

void TestSettings::readWriteRemoveBySection()
{
    SettingsStore store(m_path);
    QCOMPARE(store.read(QStringLiteral("General"), QStringLiteral("AlwaysOnTop")), QString());
    QCOMPARE(store.read(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), QStringLiteral("1")),
             QStringLiteral("1"));

    store.write(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), QStringLiteral("0"));
    // The same key in a second section must stay apart from the first. The comma matters because
    // QSettings takes an unquoted one in an ini value as a list separator, and the text has to
    // come back in one piece.
    store.write(QStringLiteral("Editor"), QStringLiteral("AlwaysOnTop"), QStringLiteral("x, y"));
    // A second store on the same file sees what the first wrote: it is on disk.
    SettingsStore other(m_path);
    QCOMPARE(other.read(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), QStringLiteral("1")),
             QStringLiteral("0"));
    QCOMPARE(other.read(QStringLiteral("Editor"), QStringLiteral("AlwaysOnTop")), QStringLiteral("x, y"));

    // Removed through one store and read through the other: the first store wrote the 0 itself, so
    // getting d shows that it does not answer from an old copy.
    other.remove(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"));
    QCOMPARE(store.read(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), QStringLiteral("d")),
             QStringLiteral("d"));
    // Removing in one section leaves the same key of another section.
    QCOMPARE(store.read(QStringLiteral("Editor"), QStringLiteral("AlwaysOnTop")), QStringLiteral("x, y"));
}

void TestSettings::generalSectionIsTheFilesGeneralSection()
{
    SettingsStore store(m_path);
    store.write(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), QStringLiteral("1"));
    store.write(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("v"));
    const QString text = fileText();
    QVERIFY2(text.contains(QStringLiteral("[General]\nAlwaysOnTop=1\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("[Other]\nKey=v\n")), qPrintable(text));
    // QSettings keeps [General] for keys without a group and writes a group that is itself called
    // General as [%General]. The program's section must not end up under that name.
    QVERIFY2(!text.contains(QStringLiteral("%General")), qPrintable(text));

    // A file written by hand with a [General] section is read the same way.
    QVERIFY(writeFile(m_path, "[General]\nAlwaysOnTop=0\n"));
    QCOMPARE(SettingsStore(m_path).read(QStringLiteral("General"), QStringLiteral("AlwaysOnTop")), QStringLiteral("0"));
}

void TestSettings::alwaysOnTopAtStartup_data()
{
    // An empty value in this column means that no file is written at all, which is not the same as
    // a file whose key has no text.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("storedAfter"); // null: the key is absent afterwards

    QTest::newRow("absent") << QByteArray() << 1 << QString();
    QTest::newRow("0") << QByteArray("[General]\nAlwaysOnTop=0\n") << 0 << QStringLiteral("0");
    QTest::newRow("1") << QByteArray("[General]\nAlwaysOnTop=1\n") << 1 << QStringLiteral("1");
    // The earlier form is dropped, so the default applies once.
    QTest::newRow("True") << QByteArray("[General]\nAlwaysOnTop=True\n") << 1 << QString();
    QTest::newRow("False") << QByteArray("[General]\nAlwaysOnTop=False\n") << 1 << QString();
    // Only the exact earlier texts are dropped; anything else unreadable stays and reads as on top.
    QTest::newRow("lower-case false") << QByteArray("[General]\nAlwaysOnTop=false\n") << 1 << QStringLiteral("false");
    QTest::newRow("yes") << QByteArray("[General]\nAlwaysOnTop=yes\n") << 1 << QStringLiteral("yes");
    QTest::newRow("2") << QByteArray("[General]\nAlwaysOnTop=2\n") << 1 << QStringLiteral("2");
    // The key is there with no text. The expected value is an empty but non-null string, since a
    // null one would mean that the key is gone.
    QTest::newRow("empty") << QByteArray("[General]\nAlwaysOnTop=\n") << 1 << QStringLiteral("");
    QTest::newRow("other section only") << QByteArray("[Other]\nAlwaysOnTop=0\n") << 1 << QString();
}

void TestSettings::alwaysOnTopAtStartup()
{
    QFETCH(QByteArray, file);
    QFETCH(int, expected);
    QFETCH(QString, storedAfter);
    if (!file.isEmpty())
        QVERIFY(writeFile(m_path, file));
    SettingsStore store(m_path);
    // Reading at startup can also remove the key, so this call has to come before the file is
    // looked at. For True it returns 1 and leaves no key behind.
    QCOMPARE(readAlwaysOnTopAtStartup(store), expected);

    const QString marker = QStringLiteral("<absent>");
    // The marker as default tells a missing key from an empty one: the row True gives the marker,
    // the row empty gives an empty text.
    const QString after = SettingsStore(m_path).read(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), marker);
    QCOMPARE(after, storedAfter.isNull() ? marker : storedAfter);
    if (storedAfter.isNull())
        QVERIFY2(!fileText().contains(QStringLiteral("[General]\nAlwaysOnTop")), qPrintable(fileText()));
}

void TestSettings::alwaysOnTopIsWritten()
{
    SettingsStore store(m_path);
    // False goes first because 1 is also the result for a missing key: a write that did nothing
    // would pass the read with true but not with false. The later true then has to replace the
    // stored 0.
    writeAlwaysOnTop(store, false);
    QVERIFY2(fileText().contains(QStringLiteral("[General]\nAlwaysOnTop=0\n")), qPrintable(fileText()));
    QCOMPARE(readAlwaysOnTopAtStartup(store), 0);
    writeAlwaysOnTop(store, true);
    QVERIFY2(fileText().contains(QStringLiteral("[General]\nAlwaysOnTop=1\n")), qPrintable(fileText()));
    QCOMPARE(readAlwaysOnTopAtStartup(store), 1);
}

void TestSettings::catchUpMinutes_data()
{
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<int>("minutes");
    QTest::newRow("absent: a day") << QString() << 1440;
    QTest::newRow("off") << QStringLiteral("[General]\nCatchUpMinutes=0\n") << 0;
    QTest::newRow("an hour") << QStringLiteral("[General]\nCatchUpMinutes=60\n") << 60;
    // The quotes keep the blanks as part of the value, so it is the reader that has to strip them
    // before it takes the 90.
    QTest::newRow("blanks around it") << QStringLiteral("[General]\nCatchUpMinutes=\" 90 \"\n") << 90;
    // What no one means: the default rather than a catch-up that is off or endless.
    QTest::newRow("negative") << QStringLiteral("[General]\nCatchUpMinutes=-5\n") << 1440;
    QTest::newRow("no number") << QStringLiteral("[General]\nCatchUpMinutes=lots\n") << 1440;
    QTest::newRow("a fraction") << QStringLiteral("[General]\nCatchUpMinutes=1.5\n") << 1440;
    // Too large is cut to the limit of 366 * 1440 = 527040 minutes, while negative falls back to
    // 1440. The number is above 2147483647, the top of a 32-bit int, so it must not wrap or fail
    // on the way.
    QTest::newRow("more than a year") << QStringLiteral("[General]\nCatchUpMinutes=99999999999\n") << 366 * 1440;
    // Another section's key is not this setting.
    QTest::newRow("in another section") << QStringLiteral("[Other]\nCatchUpMinutes=5\n") << 1440;
}

void TestSettings::catchUpMinutes()
{
    QFETCH(QString, fileText);
    QFETCH(int, minutes);
    if (!fileText.isEmpty()) {
        // The file object lives only in this block: its destructor flushes and closes the file
        // before the store opens it. The fetched column hides the method fileText in this
        // function.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileText.toUtf8());
    }
    const SettingsStore store(m_path);
    QCOMPARE(ReadCatchUpMinutes(store), minutes);
}

void TestSettings::snoozeAndHistorySettings_data()
{
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<int>("snoozeMinutes");
    QTest::addColumn<int>("historyDays");
    QTest::newRow("absent: 10 minutes, 30 days") << QString() << 10 << 30;
    QTest::newRow("both set") << QStringLiteral("[General]\nSnoozeMinutes=25\nHistoryDays=7\n") << 25 << 7;
    QTest::newRow("the ends of the ranges")
        << QStringLiteral("[General]\nSnoozeMinutes=1440\nHistoryDays=1\n") << 1440 << 1;
    QTest::newRow("blanks around them") << QStringLiteral("[General]\nSnoozeMinutes=\" 5 \"\nHistoryDays=\" 90\"\n")
                                        << 5 << 90;
    // Not a whole number in the range: the default, never an interval of 0 or of a month.
    QTest::newRow("zero") << QStringLiteral("[General]\nSnoozeMinutes=0\nHistoryDays=0\n") << 10 << 30;
    // One minute over 1440 gives the default 10 and is not cut to 1440, unlike an overlong
    // CatchUpMinutes.
    QTest::newRow("past the range") << QStringLiteral("[General]\nSnoozeMinutes=1441\nHistoryDays=3661\n") << 10 << 30;
    QTest::newRow("negative") << QStringLiteral("[General]\nSnoozeMinutes=-5\nHistoryDays=-1\n") << 10 << 30;
    QTest::newRow("a fraction") << QStringLiteral("[General]\nSnoozeMinutes=7.5\nHistoryDays=2.5\n") << 10 << 30;
    QTest::newRow("words") << QStringLiteral("[General]\nSnoozeMinutes=ten\nHistoryDays=a month\n") << 10 << 30;
    QTest::newRow("digits then letters") << QStringLiteral("[General]\nSnoozeMinutes=15min\nHistoryDays=7d\n") << 10
                                         << 30;
    QTest::newRow("huge") << QStringLiteral("[General]\nSnoozeMinutes=99999999999999\n") << 10 << 30;
    QTest::newRow("in another section") << QStringLiteral("[Other]\nSnoozeMinutes=5\nHistoryDays=5\n") << 10 << 30;
}

void TestSettings::snoozeAndHistorySettings()
{
    QFETCH(QString, fileText);
    QFETCH(int, snoozeMinutes);
    QFETCH(int, historyDays);
    if (!fileText.isEmpty()) {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileText.toUtf8());
    }
    const SettingsStore store(m_path);
    QCOMPARE(ReadSnoozeMinutes(store), snoozeMinutes);
    QCOMPARE(ReadHistoryDays(store), historyDays);
}

void TestSettings::notifyMode_data()
{
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<bool>("both");
    QTest::newRow("absent: the window alone") << QString() << false;
    QTest::newRow("Window") << QStringLiteral("[General]\nNotify=Window\n") << false;
    QTest::newRow("Both") << QStringLiteral("[General]\nNotify=Both\n") << true;
    // Case is ignored here, unlike in the on-top setting, where false and False have different
    // effects on the stored key.
    QTest::newRow("both, in another case") << QStringLiteral("[General]\nNotify=BOTH\n") << true;
    QTest::newRow("blanks around it") << QStringLiteral("[General]\nNotify=\" Both \"\n") << true;
    // A value the program does not know keeps today's behaviour rather than guessing.
    QTest::newRow("unknown value") << QStringLiteral("[General]\nNotify=Notification\n") << false;
    QTest::newRow("a word that begins like it") << QStringLiteral("[General]\nNotify=Bothways\n") << false;
    QTest::newRow("empty") << QStringLiteral("[General]\nNotify=\n") << false;
    QTest::newRow("in another section") << QStringLiteral("[Other]\nNotify=Both\n") << false;
}

void TestSettings::notifyMode()
{
    QFETCH(QString, fileText);
    QFETCH(bool, both);
    if (!fileText.isEmpty()) {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileText.toUtf8());
    }
    const SettingsStore store(m_path);
    // Reduced to a yes or no: false says only that the mode is not Both, whichever other value it
    // has.
    QCOMPARE(ReadNotifyMode(store) == NotifyMode::Both, both);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
