#pragma once

#include <QString>
#include <QtGlobal>

// The show-window codes that a started program's first window is given (the values Windows gives them).
namespace ShowCode {
inline constexpr int Maximized = 3; // shown maximized and made active
inline constexpr int Normal = 4;    // at its normal size and position; the active window stays active
inline constexpr int Minimized = 6; // shown minimized; the active window stays active
} // namespace ShowCode

// Starts a command line as a new, detached program without a shell. showCode (ShowCode) is the window state
// asked for its first window.
//
// The folder that a scheduled program is to run in is handed to the new program as its working folder.
// Tickwell's own current folder never changes, so relative paths used elsewhere in the program (the
// schedule file, the help file, the settings) keep meaning what they meant at start-up.
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    // Starts commandLine with workingFolder as the current folder of the new program (an empty folder: the
    // program inherits Tickwell's). False, with a reason in error, when the folder does not exist or the
    // command line cannot be started: empty, a missing program, or a file that is no program.
    virtual bool start(const QString& commandLine, const QString& workingFolder, int showCode, QString* error) = 0;
    bool start(const QString& commandLine, int showCode, QString* error)
    {
        return start(commandLine, QString(), showCode, error);
    }
};

// Asks the window system to give the first window of a freshly started process the state of showCode.
// It must not wait: the request is followed up from the event loop, and a process that never shows a
// window (or shows it under another process id) is given up after a while.
class WindowStateRequester
{
public:
    virtual ~WindowStateRequester() = default;
    virtual void requestWindowState(qint64 pid, int showCode) = 0;
};
