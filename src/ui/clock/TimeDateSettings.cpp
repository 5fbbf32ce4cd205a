/*
 * Finds an installed date and time settings program and starts it detached. A search turns the
 * PATH value into a list of folders, looks there for the candidates of the running desktop and
 * then for all candidates, and gives back one command line as text. Starting splits that text
 * again, so the quoting done on the way in must match what QProcess::splitCommand undoes. An empty
 * command line means nothing was found.
 */
#include "ui/clock/TimeDateSettings.h"

#include "data/MessageBox.h"
#include "data/ProgramInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

// Order matters: among the rows of one desktop the first one installed wins, so KDE tries
// systemsettings before kcmshell6 and kcmshell5.
const QList<TimeDateProgram>& timeDateProgramCandidates()
{
    // Date and time settings of the common Linux desktops, each started straight on its date and time page.
    // Xfce and MATE ship none of their own; time-admin (the older GNOME system tools) serves them where
    // it is installed.
    static const QList<TimeDateProgram> candidates = {
        {QStringLiteral("gnome-control-center"),
         {QStringLiteral("datetime")},
         {QStringLiteral("GNOME"), QStringLiteral("Unity")}},
        {QStringLiteral("budgie-control-center"), {QStringLiteral("datetime")}, {QStringLiteral("Budgie")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_clock")}, {QStringLiteral("KDE")}},
        {QStringLiteral("kcmshell6"), {QStringLiteral("kcm_clock")}, {QStringLiteral("KDE")}},
        {QStringLiteral("kcmshell5"), {QStringLiteral("clock")}, {QStringLiteral("KDE")}},
        {QStringLiteral("cinnamon-settings"), {QStringLiteral("calendar")}, {QStringLiteral("X-Cinnamon")}},
        {QStringLiteral("lxqt-admin-time"), {}, {QStringLiteral("LXQt")}},
        {QStringLiteral("time-admin"), {}, {QStringLiteral("XFCE"), QStringLiteral("MATE")}},
    };
    return candidates;
}

namespace {
QString quoted(const QString& path)
{
    if (!path.contains(QLatin1Char(' ')) && !path.contains(QLatin1Char('"')))
        return path;
    QString escaped = path;
    // splitCommand reads three quotes in a row as one literal quote, so /opt/a"b/x becomes
    // "/opt/a"""b/x" and splits back into the same path.
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QStringList pathFolders(const QString& pathEnv)
{
    QStringList folders;
    for (const QString& folder : pathEnv.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        // Only absolute folders: an empty or relative PATH entry would make the current folder decide which
        // program runs.
        if (QDir::isAbsolutePath(folder))
            folders.append(folder);
    }
    return folders;
}

QString commandLine(const TimeDateProgram& program, const QStringList& folders)
{
    // findExecutable searches the process's own PATH when given an empty list, which would ignore
    // the pathEnv the caller passed.
    if (folders.isEmpty())
        return {};
    const QString found = QStandardPaths::findExecutable(program.executable, folders);
    if (found.isEmpty())
        return {};
    QStringList parts = {quoted(QDir::toNativeSeparators(found))};
    // Arguments are joined unquoted, so a candidate's argument must not contain blanks or it would
    // be split in two.
    parts.append(program.arguments);
    return parts.join(QLatin1Char(' '));
}

bool startCommand(const QString& command, MessageBox& messages)
{
    // The command must not be empty, because takeFirst needs at least one part;
    // startTimeDateSettings checks this beforehand.
    QStringList parts = QProcess::splitCommand(command);
    const QString program = parts.takeFirst();
    QProcess process;
    process.setProgram(program);
    process.setArguments(parts);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    // A detached process lives on after the local QProcess is destroyed, and true says only that
    // it started.
    if (process.startDetached())
        return true;
    messages.show(QStringLiteral("The date and time settings could not be started:\n%1").arg(command),
                  ProgramInfo::title());
    return false;
}
} // namespace

QString findTimeDateProgram(const QString& pathEnv)
{
    return findTimeDateProgram(pathEnv, QString());
}

QString findTimeDateProgram(const QString& pathEnv, const QString& currentDesktop)
{
    const QStringList folders = pathFolders(pathEnv);
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto& candidates = timeDateProgramCandidates();
    // The running desktop's own settings first, then every known one in the fixed order.
    for (const QString& desktop : desktops) {
        // With "ubuntu:GNOME" the first name matches no candidate and the second tries
        // gnome-control-center. Names are taken in the order given, ignoring case.
        for (const TimeDateProgram& program : candidates) {
            if (!program.desktops.contains(desktop, Qt::CaseInsensitive))
                continue;
            const QString command = commandLine(program, folders);
            if (!command.isEmpty())
                return command;
        }
    }
    // Also reached with an empty or unknown desktop. Candidates that failed above are looked up
    // again, which finds nothing new.
    for (const TimeDateProgram& program : candidates) {
        const QString command = commandLine(program, folders);
        if (!command.isEmpty())
            return command;
    }
    return {};
}

bool startTimeDateSettings(MessageBox& messages)
{
    // An unset variable reads as empty: without PATH no folder is searched and the user gets the
    // "not found" message.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    return startTimeDateSettings(messages, env.value(QStringLiteral("PATH")),
                                 env.value(QStringLiteral("XDG_CURRENT_DESKTOP")));
}

bool startTimeDateSettings(MessageBox& messages, const QString& pathEnv, const QString& currentDesktop)
{
    const QString command = findTimeDateProgram(pathEnv, currentDesktop);
    if (command.isEmpty()) {
        messages.show(QStringLiteral("No date and time settings program was found on this system."),
                      ProgramInfo::title());
        return false;
    }
    return startCommand(command, messages);
}
