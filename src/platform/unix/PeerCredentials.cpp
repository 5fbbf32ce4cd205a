/*
 * Checks who is at the other end of a local socket, and who owns a folder or file, against the
 * real user id of this process. The two path checks return an empty string when they find nothing
 * wrong, otherwise a reason fit to show. They use lstat, so a link is judged itself and not its
 * target.
 */
#include "platform/gui/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <sys/socket.h>
#include <sys/stat.h>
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
    // The kernel supplies these ids, not the peer; an answer of another size is refused like a
    // failed call.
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

QString privateFolderProblem(const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("the folder %1 does not exist").arg(shown);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("the folder %1 is a link").arg(shown);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(shown);
    if (info.st_uid != ::getuid())
        return QStringLiteral("the folder %1 belongs to another user").arg(shown);
    // One group or other bit is enough: 0700 leaves nothing under the mask 0077, while 0750 leaves
    // 0050 and is refused.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("other users can reach into the folder %1").arg(shown);
    return QString();
}

QString ownFileProblem(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    const QString shown = QDir::toNativeSeparators(path);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("%1 is a link").arg(shown);
    if (info.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to another user").arg(shown);
    return QString();
}
