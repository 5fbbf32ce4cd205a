#include "platform/DetachedProgramStarter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

bool Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool hasFolderPart(const QString& program)
{
    return program.contains(QLatin1Char('/'));
}

} // namespace

bool DetachedProgramStarter::start(const QString& commandLine, const QString& workingFolder, int showCode,
                                   QString* error)
{
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return Fail(error, QStringLiteral("The command line is empty."));
    QString program = arguments.takeFirst();

    // Both are made absolute against Tickwell's own current folder, so that a relative program path means the
    // same after the new process has changed into its working folder.
    QString folder;
    if (!workingFolder.isEmpty()) {
        const QFileInfo info(workingFolder);
        if (!info.isDir())
            return Fail(error, QStringLiteral("The folder %1 does not exist.").arg(workingFolder));
        folder = info.absoluteFilePath();
    }

    if (hasFolderPart(program)) {
        const QFileInfo info(program);
        if (!info.exists())
            return Fail(error, QStringLiteral("%1 does not exist.").arg(program));
        if (info.isDir() || !info.isExecutable())
            return Fail(error, QStringLiteral("%1 is not a program.").arg(program));
        program = info.absoluteFilePath();
    } else {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            return Fail(error, QStringLiteral("%1 was not found.").arg(program));
        program = found;
    }

    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, folder, &pid))
        return Fail(error, QStringLiteral("%1 could not be started.").arg(program));
    m_lastPid = pid;
    if (m_windowState && pid > 0)
        m_windowState->requestWindowState(pid, showCode);
    return true;
}
