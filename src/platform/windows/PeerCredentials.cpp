#include "platform/gui/SingleInstance.h"

// The pipe is created with user-only access (QLocalServer::UserAccessOption), so the system already turns
// other users away before a connection reaches the program.
bool peerIsSameUser(qintptr)
{
    return true;
}

// Pipes have no folder, and the pipe's own access list keeps other users out.
QString privateFolderProblem(const QString&)
{
    return QString();
}

QString ownFileProblem(const QString&)
{
    return QString();
}
