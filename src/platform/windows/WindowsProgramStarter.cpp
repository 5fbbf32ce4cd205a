// Not built or run on the Linux build machines: written against the Win32 documentation only.

#include "platform/gui/NativeProgramStarter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <string>
#include <windows.h>

namespace {

bool Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Starts the command line unchanged, as Windows itself parses it, with the show code in the start-up
// information of the new process: its first ShowWindow(SW_SHOWDEFAULT) takes that state.
class WindowsProgramStarter final : public ProgramStarter
{
public:
    bool start(const QString& commandLine, const QString& workingFolder, int showCode, QString* error) override
    {
        const QStringList pieces = QProcess::splitCommand(commandLine);
        if (pieces.isEmpty() || pieces.first().isEmpty())
            return Fail(error, QStringLiteral("The command line is empty."));

        QString folder;
        if (!workingFolder.isEmpty()) {
            // "C:" alone means the current folder of drive C, which a new process cannot be given: use its root.
            QString wanted = workingFolder;
            if (wanted.size() == 2 && wanted.at(1) == QLatin1Char(':'))
                wanted += QLatin1Char('\\');
            const QFileInfo info(wanted);
            if (!info.isDir())
                return Fail(error, QStringLiteral("The folder %1 does not exist.").arg(workingFolder));
            folder = QDir::toNativeSeparators(info.absoluteFilePath());
        }

        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showCode);
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line buffer.
        std::wstring line = commandLine.toStdWString();
        const std::wstring dir = folder.toStdWString();
        const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                                       CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE, nullptr,
                                       folder.isEmpty() ? nullptr : dir.c_str(), &startup, &process);
        if (!ok)
            return Fail(error,
                        QStringLiteral("%1 could not be started (error %2).").arg(pieces.first()).arg(GetLastError()));
        // Not waited for, and nothing is kept.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }
};

} // namespace

std::unique_ptr<ProgramStarter> createNativeProgramStarter()
{
    return std::make_unique<WindowsProgramStarter>();
}
