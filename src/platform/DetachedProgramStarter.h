#pragma once

#include "engine/ProgramStarter.h"

// Starts command lines as detached processes, never through a shell: the line is split with
// QProcess::splitCommand (double quotes group), and the program is checked before it is started, because
// QProcess reports a failed start only coarsely.
class DetachedProgramStarter final : public ProgramStarter
{
public:
    // windowState, when given, is asked to honour the show code of every started program; it must outlive
    // this starter.
    explicit DetachedProgramStarter(WindowStateRequester* windowState = nullptr) : m_windowState(windowState) {}

    bool start(const QString& commandLine, const QString& workingFolder, int showCode, QString* error) override;
    using ProgramStarter::start;

    void setWindowStateRequester(WindowStateRequester* windowState) { m_windowState = windowState; }

    // The process id of the last successful start; 0 before the first.
    qint64 lastProcessId() const { return m_lastPid; }

private:
    WindowStateRequester* m_windowState = nullptr;
    qint64 m_lastPid = 0;
};
