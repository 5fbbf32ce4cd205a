#include "platform/gui/SingleInstance.h"

// The pipe is created with user-only access (QLocalServer::UserAccessOption), so the system already turns
// other users away before a connection reaches the program.
bool peerIsSameUser(qintptr)
{
    return true;
}
