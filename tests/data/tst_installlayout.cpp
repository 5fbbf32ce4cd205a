#include "data/ProgramInfo.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Where the program finds its help file and keeps its schedule file, for a copy unpacked into a folder
// and for an install under a prefix.
class TestInstallLayout : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;

    QString path(const QString& relative) const { return QDir::cleanPath(m_root.filePath(relative)); }

    bool touch(const QString& relative)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write("@contents C\nc\n") > 0;
    }

private slots:
    void init()
    {
        QVERIFY(m_root.isValid());
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_root.path()));
        // The per-user and system data folders point into the test's own tree.
        qputenv("XDG_DATA_HOME", path(QStringLiteral("home/.local/share")).toUtf8());
        qputenv("XDG_DATA_DIRS", path(QStringLiteral("system-share")).toUtf8());
    }

    void perUserFolderIsXdgDataHomeTickwell()
    {
        const QString folder = ProgramInfo::perUserDataFolder();
        QCOMPARE(folder, path(QStringLiteral("home/.local/share/tickwell")));
        QVERIFY(QFileInfo(folder).isDir());
    }

    // A portable copy carries its TWell.mdb: everything stays beside the program.
    void portableCopyKeepsEverythingBesideTheProgram()
    {
        QVERIFY(touch(QStringLiteral("portable/TWell.hlp")));
        QVERIFY(touch(QStringLiteral("portable/TWell.mdb")));
        const QString folder = path(QStringLiteral("portable"));
        QCOMPARE(ProgramInfo::findHelpFileFor(folder), path(QStringLiteral("portable/TWell.hlp")));
        QCOMPARE(ProgramInfo::dataFolderFor(folder), folder);
    }

    // The program run from its build tree (or an unpacked copy without a schedule file) keeps the schedules per
    // user, so that removing the build folder removes none of them, and an installed copy shares them.
    void folderWithoutASchedulesFileKeepsDataPerUser()
    {
        QVERIFY(touch(QStringLiteral("build/src/TWell.hlp")));
        QCOMPARE(ProgramInfo::dataFolderFor(path(QStringLiteral("build/src"))),
                 path(QStringLiteral("home/.local/share/tickwell")));
    }

    // cmake --install --prefix P puts the program in P/bin and the help in P/share/tickwell.
    void prefixInstallReadsHelpFromShareAndKeepsDataPerUser()
    {
        QVERIFY(touch(QStringLiteral("prefix/share/tickwell/TWell.hlp")));
        QVERIFY(QDir().mkpath(path(QStringLiteral("prefix/bin"))));
        const QString bin = path(QStringLiteral("prefix/bin"));
        QCOMPARE(ProgramInfo::findHelpFileFor(bin), path(QStringLiteral("prefix/share/tickwell/TWell.hlp")));
        QCOMPARE(ProgramInfo::dataFolderFor(bin), path(QStringLiteral("home/.local/share/tickwell")));
        QVERIFY(QFileInfo(ProgramInfo::dataFolderFor(bin)).isDir());
    }

    // A help file beside the program wins over an installed one.
    void helpBesideTheProgramComesFirst()
    {
        QVERIFY(touch(QStringLiteral("prefix/share/tickwell/TWell.hlp")));
        QVERIFY(touch(QStringLiteral("prefix/bin/TWell.hlp")));
        QCOMPARE(ProgramInfo::findHelpFileFor(path(QStringLiteral("prefix/bin"))),
                 path(QStringLiteral("prefix/bin/TWell.hlp")));
    }

    void helpFromTheXdgDataFolders()
    {
        QVERIFY(touch(QStringLiteral("system-share/tickwell/TWell.hlp")));
        QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere"))));
        if (QFileInfo::exists(QDir(QStringLiteral("/usr/local/share/tickwell")).filePath(QStringLiteral("TWell.hlp"))))
            QSKIP("a Tickwell installed on this machine answers first");
        QCOMPARE(ProgramInfo::findHelpFileFor(path(QStringLiteral("elsewhere"))),
                 path(QStringLiteral("system-share/tickwell/TWell.hlp")));
    }

    void helpFoundNowhereNamesTheFileBesideTheProgram()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
        const QString found = ProgramInfo::findHelpFileFor(path(QStringLiteral("empty")));
        if (found != path(QStringLiteral("empty/TWell.hlp")))
            QVERIFY2(found.startsWith(QStringLiteral("/usr/")), qPrintable(found)); // an installed copy
        else
            QCOMPARE(found, path(QStringLiteral("empty/TWell.hlp")));
    }

    void systemFolderKeepsDataPerUser()
    {
        QCOMPARE(ProgramInfo::dataFolderFor(QStringLiteral("/usr/bin")),
                 path(QStringLiteral("home/.local/share/tickwell")));
        QCOMPARE(ProgramInfo::dataFolderFor(QStringLiteral("/usr/local/bin")),
                 path(QStringLiteral("home/.local/share/tickwell")));
    }

    // A file the user brings stays in use in a folder that cannot be written (it is read, and saves are refused
    // with the reason); without one, the per-user file is used, not a new empty file that hides nothing.
    void readOnlyFolder_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with a schedule file") << true << "readonly";
        QTest::newRow("without one") << false << "home/.local/share/tickwell";
    }
    void readOnlyFolder()
    {
        QFETCH(bool, withFile);
        QFETCH(QString, expected);
        const QString folder = path(QStringLiteral("readonly"));
        QVERIFY(QDir().mkpath(folder));
        if (withFile)
            QVERIFY(touch(QStringLiteral("readonly/TWell.mdb")));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const QString data = ProgramInfo::dataFolderFor(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(data, path(expected));
    }

    // A folder called bin is a portable copy when its schedule file is beside the program.
    void binFolderWithASchedulesFileIsPortable()
    {
        const QString bin = path(QStringLiteral("project/bin"));
        QVERIFY(touch(QStringLiteral("project/bin/TWell.mdb")));
        QCOMPARE(ProgramInfo::dataFolderFor(bin), bin);
    }
};

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "tst_installlayout.moc"
