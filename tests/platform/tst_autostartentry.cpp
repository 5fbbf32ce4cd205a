/*
 * Checks how a desktop autostart entry is located, written, recognised and removed, using real
 * files in temporary folders. The tests hand AutostartEntry the path of the entry and the path of
 * the program, so switching it on and off stays inside a QTemporaryDir. A small shell script plays
 * the program. In the on-and-off test it is started through the desktop's own launcher and reports
 * back the path it was run as. The other tests put a prepared file or an unsuitable folder or path
 * in place first, then look at the returned flag, the error text and what is on disk afterwards.
 */
#include "platform/AutostartEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {
// A stand-in for the program at path: a script that writes the path it was started as into marker.
bool writeProgram(const QString& path, const QString& marker)
{
    // QFile creates the file but not its folders, so the parent path has to be made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString markerQuoted = marker;
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // one is closed, escaped and reopened: /tmp/it's becomes '/tmp/it'\''s' once the script's own
    // quotes are around it.
    markerQuoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    // $0 is the path the script was started as. printf '%s' adds no newline, so the marker can be
    // compared with the program's path byte for byte.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$0\" > '%1'\n").arg(markerQuoted).toUtf8());
    file.close();
    // Without the owner's execute permission the launcher could not start the script.
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Gives an empty array for a file that cannot be opened as well as for an empty one, so a
// comparison with non-empty text also proves that the file is there.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short or failed write gives a count other than text.size(), which makes the result false.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// desktop-file-validate's verdict: empty when the file is valid, else what it said.
QString validatorComplaint(const QString& path)
{
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    // If the tool is not installed or hangs for a minute, that text is returned as a complaint, so
    // the calling test fails instead of passing without validation.
    if (!validate.waitForFinished(60000))
        return QStringLiteral("desktop-file-validate did not run: ") + validate.errorString();
    const QString said = QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    // Output counts as a complaint even with exit code 0, so a mere warning fails the test too. A
    // failure without any output is reported by its exit code, since an empty result would mean
    // valid.
    if (validate.exitCode() != 0 || !said.trimmed().isEmpty())
        return said.isEmpty() ? QStringLiteral("exit code %1").arg(validate.exitCode()) : said;
    return {};
}
} // namespace

// Qt Test runs each test once per row of its _data function. The tests that write files make a new
// QTemporaryDir in each run, so no row sees files from another.
class TestAutostartEntry : public QObject
{
    Q_OBJECT

private slots:
    void defaultPathFollowsTheConfigFolder_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_CONFIG_HOME") << "/srv/cfg"
                                         << "/srv/cfg/autostart/tickwell.desktop";
        QTest::newRow("unset") << "" << QDir::homePath() + QStringLiteral("/.config/autostart/tickwell.desktop");
        // The XDG base directory rules demand an absolute path, so "cfg" counts for nothing and
        // the default below the home folder applies.
        QTest::newRow("relative: ignored") << "cfg" << QDir::homePath() + "/.config/autostart/tickwell.desktop";
    }
    void defaultPathFollowsTheConfigFolder()
    {
        QFETCH(QString, config);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        const QString path = AutostartEntry::defaultPath();
        // Put back before the comparison, because a failing QCOMPARE returns from the function at
        // once and would leave the changed variable to the tests that follow.
        qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(path, expected);
    }

    // Checked, a valid entry that the desktop runs as this very program, whatever its path holds; unchecked, gone.
    void onAndOff_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "opt/tickwell/bin";
        QTest::newRow("spaces") << "My Programs/Tick well";
        // These characters keep a meaning inside a quoted Exec argument, so each must be escaped
        // to arrive unchanged. In the folder's name the C++ text c\\d is c\d, with one backslash.
        QTest::newRow("quotes, dollar, backtick, backslash") << "a \"b\" $HOME `x` c\\d 'e'";
        QTest::newRow("hash, semicolon, non-ASCII") << "#x;y=z Zeitplan für Jürgen";
    }
    void onAndOff()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(folder + QStringLiteral("/tickwell"));
        const QString marker = dir.filePath(QStringLiteral("started"));
        QVERIFY(writeProgram(program, marker));
        const QString path = dir.filePath(QStringLiteral("config/autostart/tickwell.desktop"));
        AutostartEntry entry(path, program);
        // The program exists by now but the entry does not: a missing file reads as off.
        QVERIFY(!entry.startsProgram());

        QString error;
        QVERIFY2(entry.enable(&error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QVERIFY(entry.startsProgram());
        QVERIFY(entry.writtenByTickwell());
        const QString complaint = validatorComplaint(path);
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
        // No temporary file is left beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("tickwell.desktop")});

        // The desktop's own reading of Exec (GLib's, as GNOME, XFCE and others start autostart entries) starts
        // the program at that path.
        QProcess launch;
        // gio may return before the script has written anything, so its exit code only shows that
        // the launch was accepted.
        launch.start(QStringLiteral("gio"), {QStringLiteral("launch"), path});
        QVERIFY(launch.waitForFinished(60000));
        QCOMPARE(launch.exitCode(), 0);
        // Waits for a size above 0 rather than for the file to exist, because the shell creates
        // the marker when it opens the redirection, before printf writes to it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 30000);
        QCOMPARE(QString::fromUtf8(readAll(marker)), program);

        // Asked again, nothing changes.
        const QByteArray written = readAll(path);
        // The entry is already in place, and this call has to succeed as well, leaving the same
        // bytes.
        QVERIFY(entry.enable(&error));
        QCOMPARE(readAll(path), written);

        QVERIFY2(entry.disable(&error), qPrintable(error));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!entry.startsProgram());
        // Off when it is off already is no error.
        QVERIFY(entry.disable(&error));
    }

    // What the check mark says about a file that is there.
    void startsProgramReadsTheFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("starts");
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Tickwell\n";
        QTest::newRow("ours") << head + "Exec=\"PROGRAM\"\nX-Tickwell-Autostart=true\n" << true;
        QTest::newRow("the user's own, unquoted") << head + "Exec=PROGRAM\n" << true;
        // Only the command at the start of Exec has to be the program; arguments after it do not
        // matter.
        QTest::newRow("with arguments") << head + "Exec=PROGRAM -display :1\n" << true;
        QTest::newRow("an older build") << head + "Exec=\"/old/build/src/tickwell\"\nX-Tickwell-Autostart=true\n"
                                        << false;
        QTest::newRow("another program") << head + "Exec=xclock\n" << false;
        // Hidden=true makes the desktop treat the entry as if it were deleted, so a matching Exec
        // is not enough.
        QTest::newRow("Hidden") << head + "Exec=PROGRAM\nHidden=true\n" << false;
        QTest::newRow("turned off in GNOME") << head + "Exec=PROGRAM\nX-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("Exec in another group") << QByteArray("[Desktop Entry]\nType=Application\nName=T\n"
                                                             "[Desktop Action x]\nExec=PROGRAM\n")
                                               << false;
        QTest::newRow("not a desktop entry") << QByteArray("Exec=PROGRAM\n") << false;
    }
    void startsProgramReadsTheFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, starts);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("bin/tickwell"));
        QVERIFY(writeProgram(program, dir.filePath(QStringLiteral("m"))));
        const QString path = dir.filePath(QStringLiteral("autostart/tickwell.desktop"));
        // PROGRAM in a row stands for a path known only once the temporary folder exists. The
        // replacement works on this run's own copy of the text.
        QVERIFY(writeText(path, text.replace("PROGRAM", program.toUtf8())));
        QCOMPARE(AutostartEntry(path, program).startsProgram(), starts);
    }

    // A file of that name that Tickwell did not write is neither replaced nor removed, whatever it starts.
    void usersOwnFileLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("on");
        QTest::newRow("starts another program: on")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Mine\nExec=xclock\n") << true;
        QTest::newRow("starts another program: off")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Mine\nExec=xclock\n") << false;
        // This file does start the program, yet switching off must still refuse: it lacks the
        // X-Tickwell-Autostart line that the replaceable entries of ownOlderEntryReplaced carry.
        QTest::newRow("starts Tickwell: off")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Mine\nExec=PROGRAM --mine\n") << false;
        QTest::newRow("not a desktop entry: on") << QByteArray("my notes\n") << true;
    }
    void usersOwnFileLeftAlone()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, on);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("bin/tickwell"));
        QVERIFY(writeProgram(program, dir.filePath(QStringLiteral("m"))));
        const QString path = dir.filePath(QStringLiteral("autostart/tickwell.desktop"));
        // Replaced in the variable itself, before writing, so that the last comparison is against
        // exactly what went to disk.
        text.replace("PROGRAM", program.toUtf8());
        QVERIFY(writeText(path, text));
        AutostartEntry entry(path, program);
        QString error;
        QVERIFY(!(on ? entry.enable(&error) : entry.disable(&error)));
        QVERIFY(error.contains(path));
        QVERIFY(error.contains(QStringLiteral("leaves that file as it is")));
        QCOMPARE(readAll(path), text);
    }

    // An entry Tickwell wrote for another copy, or one the desktop turned off, is Tickwell's to write again.
    void ownOlderEntryReplaced_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("an older build") << QByteArray("[Desktop Entry]\nType=Application\nName=Tickwell\n"
                                                      "Exec=\"/old/build/tickwell\"\nX-Tickwell-Autostart=true\n");
        QTest::newRow("Hidden by the desktop") << QByteArray("[Desktop Entry]\nType=Application\nName=Tickwell\n"
                                                             "Exec=PROGRAM\nHidden=true\nX-Tickwell-Autostart=true\n");
    }
    void ownOlderEntryReplaced()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("bin/tickwell"));
        QVERIFY(writeProgram(program, dir.filePath(QStringLiteral("m"))));
        const QString path = dir.filePath(QStringLiteral("autostart/tickwell.desktop"));
        QVERIFY(writeText(path, text.replace("PROGRAM", program.toUtf8())));
        AutostartEntry entry(path, program);
        // Both rows must read as off first, otherwise the check after enable() would not show that
        // anything changed.
        QVERIFY(!entry.startsProgram());
        QString error;
        QVERIFY2(entry.enable(&error), qPrintable(error));
        QVERIFY(entry.startsProgram());
        // The file must equal a freshly made entry byte for byte, so nothing of the old one
        // survives, such as its Hidden=true line.
        QCOMPARE(readAll(path), AutostartEntry::contents(program));
    }

    // A folder that cannot be made or written: a plain reason that names it, and no entry.
    void unwritableFolder_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("a file where the folder should be") << false;
        QTest::newRow("a read-only folder") << true;
    }
    void unwritableFolder()
    {
        QFETCH(bool, readOnlyFolder);
        // Permission bits do not hold back the superuser, so enable() would meet no obstacle in
        // this row.
        if (readOnlyFolder && geteuid() == 0)
            QSKIP("the superuser writes into a read-only folder");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("autostart"));
        if (readOnlyFolder) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            // A plain file takes the folder's name, so the folder can be neither created nor
            // entered.
            QVERIFY(writeText(folder, "not a folder"));
        }
        const QString path = folder + QStringLiteral("/tickwell.desktop");
        AutostartEntry entry(path, dir.filePath(QStringLiteral("tickwell")));
        QString error;
        QVERIFY(!entry.enable(&error));
        QCOMPARE(error, QStringLiteral("Tickwell cannot start at login: the folder %1 cannot be written.").arg(folder));
        QVERIFY(!entry.startsProgram());
        QVERIFY(!QFileInfo(path).isFile());
        // Deleting a file needs write permission on its folder, so without this QTemporaryDir
        // could not clear away anything left inside.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A path that the desktop would not start is refused, rather than written as an entry that starts nothing or
    // something else.
    void pathTheDesktopCannotStartRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("newline") << "a\nb";
        QTest::newRow("tab") << "a\tb";
        // In Exec a percent sign introduces a field code, and %f is the one for a file name, so
        // the desktop would not read this path literally.
        QTest::newRow("percent, a field code look-alike") << "100% %f done";
    }
    void pathTheDesktopCannotStartRefused()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("autostart/tickwell.desktop"));
        // The folder from the row is only part of the program's path and is never created. The
        // refusal shows in the returned flag, a non-empty reason and the absence of an entry.
        AutostartEntry entry(path, dir.filePath(folder + QStringLiteral("/tickwell")));
        QString error;
        QVERIFY(!entry.enable(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(path));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "tst_autostartentry.moc"
