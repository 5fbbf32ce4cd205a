#include "platform/DetachedProgramStarter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

bool fail(QString* error, const QString& reason)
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
        return fail(error, QStringLiteral("the command line is empty"));
    QString program = arguments.takeFirst();

    // The program first: a missing program is what the user needs to hear of, also when its folder is gone
    // with it. Program and folder are made absolute against Tickwell's own current folder, so that a relative
    // program path means the same after the new process has changed into its working folder.
    if (hasFolderPart(program)) {
        const QFileInfo info(program);
        if (!info.exists())
            return fail(error, QStringLiteral("%1: no such file").arg(program));
        if (info.isDir())
            return fail(error, QStringLiteral("%1: a folder, not a program").arg(program));
        if (!info.isExecutable())
            return fail(error, QStringLiteral("%1: permission denied").arg(program));
        program = info.absoluteFilePath();
    } else {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            return fail(error, QStringLiteral("%1: no such program on the PATH").arg(program));
        program = found;
    }

    QString folder;
    if (!workingFolder.isEmpty()) {
        const QFileInfo info(workingFolder);
        if (!info.isDir())
            return fail(error, QStringLiteral("the folder %1 does not exist").arg(workingFolder));
        folder = info.absoluteFilePath();
    }

    qint64 pid = 0;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    // The system's reason, as the toolkit words it (a file that is no program: "Exec format error").
    if (!process.startDetached(&pid))
        return fail(error, QStringLiteral("%1: %2").arg(program, process.errorString()));
    m_lastPid = pid;
    if (m_windowState && pid > 0)
        m_windowState->requestWindowState(pid, showCode);
    return true;
}
