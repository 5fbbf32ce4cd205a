/*
 * Compares the user id the kernel reports for the peer of a local socket with this process's real
 * one; a bad descriptor or a failed query counts as another user.
 */
#include "platform/gui/SingleInstance.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

bool peerIsSameUser(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return false;
    const int fd = static_cast<int>(socketDescriptor);
#if defined(SO_PEERCRED)
    struct ucred credentials
    {
    };
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
        return false;
    return credentials.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(fd, &uid, &gid) != 0)
        return false;
    return uid == ::getuid();
#endif
}
