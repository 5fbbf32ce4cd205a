#pragma once

#include <QString>
#include <QStringList>

class MessageBox;

// The system's date and time settings (the Set Time/Date command).

// One known settings program: its executable, its arguments and the desktops (XDG_CURRENT_DESKTOP names)
// it belongs to.
struct TimeDateProgram
{
    QString executable;
    QStringList arguments;
    QStringList desktops;
};
// The known programs, in the order they are tried.
const QList<TimeDateProgram>& timeDateProgramCandidates();

// The command line (absolute program path, quoted when it holds blanks, then its arguments) of the first
// known date and time settings program found in the folders of pathEnv (a PATH value), or empty.
QString findTimeDateProgram(const QString& pathEnv);
// The same, but the programs of the running desktop (currentDesktop: an XDG_CURRENT_DESKTOP value, names
// separated by ':') come first, so a KDE session with GNOME installed too opens KDE's settings.
QString findTimeDateProgram(const QString& pathEnv, const QString& currentDesktop);

// Starts the settings without waiting for them: the program findTimeDateProgram finds on PATH. When there is none or it
// cannot be started, says so in a message box with the program title as caption and returns false.
bool startTimeDateSettings(MessageBox& messages);
// The same with the environment given (PATH and XDG_CURRENT_DESKTOP), for tests and callers that hold it.
bool startTimeDateSettings(MessageBox& messages, const QString& pathEnv, const QString& currentDesktop);
