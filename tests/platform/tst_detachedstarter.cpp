#include "platform/DetachedProgramStarter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

class RecordingRequester final : public WindowStateRequester
{
public:
    void requestWindowState(qint64 pid, int showCode) override { requests.append({pid, showCode}); }
    QList<QPair<qint64, int>> requests;
};

// A shell script in folder that writes its working folder and then its arguments, one a line, into the
// file named by its first argument.
QString WriteScript(const QString& folder, const QString& name, bool executable = true)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\nout=\"$1\"\nshift\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"$out.part\"\n"
               "mv \"$out.part\" \"$out\"\n");
    file.close();
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    file.setPermissions(perms);
    return path;
}

QString Quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The lines the script wrote, once it has written them (a bounded wait on the file, not a fixed sleep).
QStringList WaitForLines(const QString& path)
{
    QFile file(path);
    for (int i = 0; i < 200 && !file.exists(); ++i)
        QTest::qWait(25);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no output>")};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace

class DetachedStarterTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_home = QDir::currentPath();
    }
    void cleanup() { QDir::setCurrent(m_home); }

    void startsInTheGivenFolderWithItsArguments();
    void inheritsTheCurrentFolderWhenNoneIsGiven();
    void relativeProgramPathMeansTheSameInItsFolder();
    void bareNameIsSearchedOnPath();
    void failures_data();
    void failures();

private:
    QTemporaryDir m_dir;
    QString m_home;
};

void DetachedStarterTest::startsInTheGivenFolderWithItsArguments()
{
    const QString folder = m_dir.path() + QStringLiteral("/my tools");
    const QString script = WriteScript(folder, QStringLiteral("run.sh"));
    const QString out = m_dir.path() + QStringLiteral("/out1");
    RecordingRequester requester;
    DetachedProgramStarter starter(&requester);
    QString error;
    const QString line = Quoted(script) + QLatin1Char(' ') + Quoted(out) + QStringLiteral(" \"two words\" /min");
    QVERIFY2(starter.start(line, folder + QLatin1Char('/'), 6, &error), qPrintable(error));

    QCOMPARE(WaitForLines(out), (QStringList{QDir(folder).canonicalPath(), "two words", "/min"}));
    // Tickwell itself stays where it was.
    QCOMPARE(QDir::currentPath(), m_home);
    QCOMPARE(requester.requests.size(), 1);
    QVERIFY(requester.requests[0].first > 0);
    QCOMPARE(requester.requests[0].first, starter.lastProcessId());
    QCOMPARE(requester.requests[0].second, 6);
}

void DetachedStarterTest::inheritsTheCurrentFolderWhenNoneIsGiven()
{
    const QString script = WriteScript(m_dir.path() + QStringLiteral("/bin"), QStringLiteral("run.sh"));
    const QString here = m_dir.path() + QStringLiteral("/here");
    QDir().mkpath(here);
    QVERIFY(QDir::setCurrent(here));
    const QString out = m_dir.path() + QStringLiteral("/out2");
    DetachedProgramStarter starter;
    QString error;
    QVERIFY2(starter.start(Quoted(script) + QLatin1Char(' ') + Quoted(out), QString(), 4, &error), qPrintable(error));
    QCOMPARE(WaitForLines(out), (QStringList{QDir(here).canonicalPath()}));
}

void DetachedStarterTest::relativeProgramPathMeansTheSameInItsFolder()
{
    WriteScript(m_dir.path() + QStringLiteral("/bin"), QStringLiteral("run.sh"));
    QVERIFY(QDir::setCurrent(m_dir.path()));
    DetachedProgramStarter starter;
    QString error;
    // bin/run.sh is found from Tickwell's folder although the program runs inside bin/.
    QVERIFY2(starter.start(QStringLiteral("bin/run.sh ../out3"), QStringLiteral("bin/"), 4, &error), qPrintable(error));
    QCOMPARE(WaitForLines(m_dir.path() + QStringLiteral("/out3")),
             (QStringList{QDir(m_dir.path() + QStringLiteral("/bin")).canonicalPath()}));
}

void DetachedStarterTest::bareNameIsSearchedOnPath()
{
    // The script needs no execute bit when sh, found on PATH, runs it.
    const QString script = WriteScript(m_dir.path(), QStringLiteral("plain.sh"), false);
    const QString out = m_dir.path() + QStringLiteral("/out4");
    DetachedProgramStarter starter;
    QString error;
    QVERIFY2(
        starter.start(QStringLiteral("sh ") + Quoted(script) + QLatin1Char(' ') + Quoted(out) + QStringLiteral(" x"),
                      m_dir.path(), 4, &error),
        qPrintable(error));
    QCOMPARE(WaitForLines(out), (QStringList{QDir(m_dir.path()).canonicalPath(), "x"}));
}

void DetachedStarterTest::failures_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("reason"); // the reason the user is told, "<dir>" for the test's folder
    const QString d = m_dir.path();
    WriteScript(d, QStringLiteral("not-executable.sh"), false);
    QDir().mkpath(d + QStringLiteral("/a folder"));
    {
        // Marked executable, but neither a binary nor a script with a #! line.
        QFile junk(d + QStringLiteral("/junk.bin"));
        if (junk.open(QIODevice::WriteOnly)) {
            junk.write(QByteArray("\x7f\x01\x02junk\0\0", 10));
            junk.close();
            junk.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    QTest::newRow("empty command line") << ""
                                        << ""
                                        << "the command line is empty";
    QTest::newRow("blank command line") << "   "
                                        << ""
                                        << "the command line is empty";
    // The empty quotes are no argument: x is the program.
    QTest::newRow("empty quotes") << "\"\" x"
                                  << ""
                                  << "x: no such program on the PATH";
    QTest::newRow("missing program by path")
        << d + "/no-such-program --x" << d << "<dir>/no-such-program: no such file";
    QTest::newRow("missing program by name") << "tickwell-no-such-program-7f3a"
                                             << ""
                                             << "tickwell-no-such-program-7f3a: no such program on the PATH";
    QTest::newRow("a folder is no program") << Quoted(d + "/a folder") << ""
                                            << "<dir>/a folder: a folder, not a program";
    QTest::newRow("a file without the execute bit")
        << d + "/not-executable.sh" << d << "<dir>/not-executable.sh: permission denied";
    QTest::newRow("executable bit but no program") << d + "/junk.bin" << d << "<dir>/junk.bin: ";
    QTest::newRow("missing working folder") << "sh -c true" << d + "/gone/"
                                            << "the folder <dir>/gone/ does not exist";
    // The program path cut at the first blank: the folder part does not exist.
    QTest::newRow("unquoted path with a blank") << d + "/a folder/tool" << d + "/"
                                                << "<dir>/a: no such file";
}

void DetachedStarterTest::failures()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, workingFolder);
    QFETCH(QString, reason);
    RecordingRequester requester;
    DetachedProgramStarter starter(&requester);
    QString error;
    QVERIFY(!starter.start(commandLine, workingFolder, 3, &error));
    // The reason names the program and says what is wrong with it; a start the system refuses gives the
    // system's own words after the name.
    reason.replace(QStringLiteral("<dir>"), m_dir.path());
    if (reason.endsWith(QLatin1String(": ")))
        QVERIFY2(error.startsWith(reason) && error.size() > reason.size(), qPrintable(error));
    else
        QCOMPARE(error, reason);
    QVERIFY(requester.requests.isEmpty());
    QCOMPARE(starter.lastProcessId(), 0);
}

QTEST_GUILESS_MAIN(DetachedStarterTest)
#include "tst_detachedstarter.moc"
