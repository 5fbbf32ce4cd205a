/*
 * Checks how a date and time settings program is chosen from a PATH and a desktop name, and how it
 * is then started or its absence reported. Cases fill folders under one temporary root with small
 * scripts and pass those folders as the PATH argument, so the programs installed on the machine
 * play no part in the search. findTimeDateProgram returns a command line, and
 * startTimeDateSettings runs such a program or shows a message box and returns false. The root is
 * emptied before each case, so a program made for one row cannot be found by the next.
 */
#include "data/ProgramInfo.h"
#include "support/RecordingMessageBox.h"
#include "ui/clock/TimeDateSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Finding and starting the desktop's date and time settings, with a PATH of folders made for the test.
class TestTimeDate : public QObject
{
    Q_OBJECT

private:
    // Shared by all cases of the test object; init() empties it between them.
    QTemporaryDir m_root;

    // Makes folder/name, executable unless told otherwise, holding a script.
    static bool makeProgram(const QString& folder, const QString& name, bool executable = true,
                            const QByteArray& body = "#!/bin/sh\nexit 0\n")
    {
        // Does no harm if the folder exists already, as when a row puts two programs into one
        // folder. If it fails, opening the file below fails too.
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
            return false;
        // Flushes the script to disk before it is made executable and can be started.
        file.close();
        // setPermissions replaces the whole set, so without ExeOwner the file is certain not to be
        // executable for its owner.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        return file.setPermissions(permissions);
    }

    QString folder(const QString& name) const { return m_root.filePath(name); }

private slots:
    // Qt Test calls this by its name before each test function and before each data row.
    void init()
    {
        QVERIFY(m_root.isValid());
        // Removes the root folder itself along with its contents, which is why it is made again at
        // the same path.
        QDir(m_root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_root.path()));
    }

    void findsTheFirstKnownProgram_data()
    {
        // An exclamation mark ends the name of a file that is made without execute permission.
        // Names in the expected column are relative to the root, with the arguments after a blank.
        QTest::addColumn<QStringList>("programs"); // "folder/name", "folder/name!" for not executable
        QTest::addColumn<QString>("path");         // folders, ':'-separated
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("expected"); // "folder/name args", empty for none

        QTest::newRow("GNOME") << QStringList{"a/gnome-control-center"} << "a"
                               << ""
                               << "a/gnome-control-center datetime";
        QTest::newRow("Plasma 5") << QStringList{"a/kcmshell5"} << "a"
                                  << ""
                                  << "a/kcmshell5 clock";
        // Both versions are installed, and the newer tool comes first in the list.
        QTest::newRow("Plasma 6") << QStringList{"a/kcmshell6", "a/kcmshell5"} << "a"
                                  << ""
                                  << "a/kcmshell6 kcm_clock";
        // Folder a is earlier on PATH, yet the program in b is chosen, because systemsettings
        // stands before kcmshell6 in the list.
        QTest::newRow("Plasma 6 system settings") << QStringList{"b/systemsettings", "a/kcmshell6"} << "a:b"
                                                  << ""
                                                  << "b/systemsettings kcm_clock";
        QTest::newRow("Cinnamon") << QStringList{"a/cinnamon-settings"} << "a"
                                  << ""
                                  << "a/cinnamon-settings calendar";
        QTest::newRow("LXQt") << QStringList{"a/lxqt-admin-time"} << "a"
                              << ""
                              << "a/lxqt-admin-time";
        QTest::newRow("time-admin") << QStringList{"a/time-admin"} << "a"
                                    << ""
                                    << "a/time-admin";
        // The list's order decides, not the order of the folders on PATH.
        QTest::newRow("list order over PATH order")
            << QStringList{"a/time-admin", "b/kcmshell5", "c/gnome-control-center"} << "a:b:c"
            << ""
            << "c/gnome-control-center datetime";
        // The same program in two folders: the earlier folder on PATH wins.
        QTest::newRow("earlier folder wins") << QStringList{"a/kcmshell5", "b/kcmshell5"} << "b:a"
                                             << ""
                                             << "b/kcmshell5 clock";
        QTest::newRow("folder not on PATH") << QStringList{"a/gnome-control-center", "b/kcmshell5"} << "b"
                                            << ""
                                            << "b/kcmshell5 clock";
        // The skipped file would otherwise win, as it does in the first row; the search goes on to
        // the next known program.
        QTest::newRow("not executable is skipped")
            << QStringList{"a/gnome-control-center!", "a/cinnamon-settings"} << "a"
            << ""
            << "a/cinnamon-settings calendar";
        QTest::newRow("unknown programs only") << QStringList{"a/date", "a/xclock"} << "a"
                                               << ""
                                               << "";
        // Splitting an empty text gives one empty entry, and joining that gives an empty text
        // again, so the search receives an empty PATH.
        QTest::newRow("empty PATH") << QStringList{"a/gnome-control-center"} << ""
                                    << ""
                                    << "";
        // Splits into two empty entries, a, and a last empty one. The empty ones are passed on as
        // they are, so the search itself has to skip them.
        QTest::newRow("empty entries are skipped") << QStringList{"a/kcmshell5"} << "::a:"
                                                   << ""
                                                   << "a/kcmshell5 clock";
        // The running desktop's own settings come before the others.
        QTest::newRow("KDE session with GNOME installed") << QStringList{"a/gnome-control-center", "a/kcmshell5"} << "a"
                                                          << "KDE"
                                                          << "a/kcmshell5 clock";
        // The desktop text may hold several names separated by colons. Both named desktops have
        // their program here, and the one for X-Cinnamon is chosen although gnome-control-center
        // leads the general list.
        QTest::newRow("Cinnamon session, desktop list")
            << QStringList{"a/gnome-control-center", "a/cinnamon-settings"} << "a"
            << "X-Cinnamon:GNOME"
            << "a/cinnamon-settings calendar";
        // The desktop only changes which programs are tried first. With no LXQt program installed,
        // the usual order applies and gnome-control-center comes before kcmshell5.
        QTest::newRow("desktop's program missing falls back to the list")
            << QStringList{"a/gnome-control-center", "a/kcmshell5"} << "a"
            << "LXQt"
            << "a/gnome-control-center datetime";
    }

    void findsTheFirstKnownProgram()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, path);
        QFETCH(QString, desktop);
        QFETCH(QString, expected);
        // Taken by value, because the mark is cut off the copy below.
        for (QString program : programs) {
            const bool executable = !program.endsWith(QLatin1Char('!'));
            if (!executable)
                program.chop(1);
            // For "a/kcmshell5" the first section is the folder a and the rest is the file name
            // kcmshell5.
            QVERIFY(makeProgram(folder(program.section(QLatin1Char('/'), 0, 0)), program.section(QLatin1Char('/'), 1),
                                executable));
        }
        QStringList folders;
        // Empty entries stay empty here; turning them into paths would name the root folder
        // instead.
        for (const QString& entry : path.split(QLatin1Char(':')))
            folders.append(entry.isEmpty() ? QString() : folder(entry));
        const QString pathEnv = folders.join(QLatin1Char(':'));
        const QString found = findTimeDateProgram(pathEnv, desktop);
        // The arguments are simply carried along behind the path, as in root/a/kcmshell5 clock.
        // This holds while the root's own path has no blank, since a path with blanks comes back
        // in quotes.
        QCOMPARE(found, expected.isEmpty() ? QString() : m_root.filePath(expected));
        // Leaving the desktop out must mean the same as passing an empty one.
        if (desktop.isEmpty())
            QCOMPARE(findTimeDateProgram(pathEnv), found);
    }

    // A relative PATH entry would let the current folder choose the program.
    void relativeFoldersAreIgnored()
    {
        // The program really exists below the folder made current next, so only the rule against
        // relative entries keeps it from being found.
        QVERIFY(makeProgram(folder(QStringLiteral("rel")), QStringLiteral("gnome-control-center")));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_root.path()));
        const QString found = findTimeDateProgram(QStringLiteral("rel:."));
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave later cases in the temporary folder.
        QDir::setCurrent(previous);
        QCOMPARE(found, QString());
    }

    void pathWithBlanksIsQuoted()
    {
        const QString spaced = folder(QStringLiteral("My Programs"));
        QVERIFY(makeProgram(spaced, QStringLiteral("gnome-control-center")));
        const QString found = findTimeDateProgram(spaced);
        const QString program = QDir(spaced).filePath(QStringLiteral("gnome-control-center"));
        // Only the program's path is quoted; the argument follows outside the quotes.
        QCOMPARE(found, QLatin1Char('"') + program + QStringLiteral("\" datetime"));
        // Splitting the command the way QProcess does gives back two parts, with the blank in the
        // folder name intact.
        QCOMPARE(QProcess::splitCommand(found), (QStringList{program, QStringLiteral("datetime")}));
    }

    void noProgramIsSaidInAMessageBox()
    {
        RecordingMessageBox messages;
        // A program is present and executable but not in the list of known ones, so the search
        // still comes back empty.
        QVERIFY(makeProgram(folder(QStringLiteral("a")), QStringLiteral("xclock")));
        QVERIFY(!startTimeDateSettings(messages, folder(QStringLiteral("a")), QStringLiteral("GNOME")));
        QCOMPARE(messages.m_shown.size(), 1);
        QCOMPARE(messages.m_shown.first().text,
                 QStringLiteral("No date and time settings program was found on this system."));
        QCOMPARE(messages.m_shown.first().caption, ProgramInfo::title());
    }

    void startsTheFoundProgramWithItsArguments()
    {
        const QString marker = m_root.filePath(QStringLiteral("started.txt"));
        // Written aside and renamed, so the trace appears whole.
        const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.toUtf8() + ".part' && mv '" +
                                  marker.toUtf8() + ".part' '" + marker.toUtf8() + "'\n";
        // The script writes each argument it receives on a line of its own, which lets the test
        // see exactly what was passed.
        QVERIFY(makeProgram(folder(QStringLiteral("a")), QStringLiteral("gnome-control-center"), true, script));
        RecordingMessageBox messages;
        QVERIFY(startTimeDateSettings(messages, folder(QStringLiteral("a")), QString()));
        QVERIFY(messages.m_shown.isEmpty());
        // The started program runs on its own; wait for the trace it leaves.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        QFile trace(marker);
        QVERIFY(trace.open(QIODevice::ReadOnly));
        // One line means one argument: the program's path is not among them, and nothing was
        // added.
        QCOMPARE(trace.readAll(), QByteArray("datetime\n"));
    }

    void programThatCannotStartIsReported()
    {
        // Executable but neither a program nor a script.
        QVERIFY(makeProgram(folder(QStringLiteral("a")), QStringLiteral("kcmshell5"), true,
                            QByteArray("\x01\x02garbage\x03", 10)));
        RecordingMessageBox messages;
        // The file has execute permission, so the search accepts it and the failure only appears
        // when it is started.
        QVERIFY(!startTimeDateSettings(messages, folder(QStringLiteral("a")), QString()));
        QCOMPARE(messages.m_shown.size(), 1);
        QVERIFY2(messages.m_shown.first().text.contains(QStringLiteral("could not be started")),
                 qPrintable(messages.m_shown.first().text));
        // The message names the full path, so the user can tell which program failed.
        QVERIFY(messages.m_shown.first().text.contains(folder(QStringLiteral("a/kcmshell5"))));
        QCOMPARE(messages.m_shown.first().caption, ProgramInfo::title());
    }

    // Names are looked up inside the PATH folders, so a candidate has to be a bare file name
    // without a slash. Each also needs a desktop, by which it can be preferred in a matching
    // session.
    void everyCandidateHasAnExecutableName()
    {
        const auto& candidates = timeDateProgramCandidates();
        QVERIFY(!candidates.isEmpty());
        QCOMPARE(candidates.first().executable, QStringLiteral("gnome-control-center"));
        for (const TimeDateProgram& program : candidates) {
            QVERIFY(!program.executable.isEmpty());
            QVERIFY(!program.executable.contains(QLatin1Char('/')));
            QVERIFY(!program.desktops.isEmpty());
        }
    }
};

QTEST_MAIN(TestTimeDate)
#include "tst_timedate.moc"
