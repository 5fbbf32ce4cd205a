#pragma once

#include <QString>

// Starts a command line as a new, detached program without a shell. showCode is the window state asked
// for its first window: 4 normal, 6 minimized, 3 maximized.
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    // Makes folder the current folder of this program; false when it cannot.
    virtual bool setCurrentFolder(const QString& folder) = 0;
    // Starts commandLine; false (with a reason) when it cannot be started.
    virtual bool start(const QString& commandLine, int showCode, QString* error) = 0;
};
