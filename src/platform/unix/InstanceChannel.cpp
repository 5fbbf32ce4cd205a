/*
 * Lets a second start bring the running instance forward over a Unix-domain stream socket. The
 * listener binds a socket file at the given path and accepts clients from the event loop; a client
 * that passes the user check gets its own Connection, which matches one request line, emits
 * raiseRequested and sends the fixed reply. The asking side connects, sends that line and waits in
 * a local event loop for the reply, the end of the connection or the timeout. No socket here
 * blocks, so notifiers drive the reading.
 */
#include "platform/gui/InstanceChannel.h"

#include "platform/gui/SingleInstance.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

using namespace InstanceProtocol;

namespace {

// Reads errno, so call it right after the failing call and before any close(), which may overwrite
// it.
QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// The socket address of a path, or false when the path does not fit in one.
bool addressOf(const QString& name, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(name);
    // A name that would fill sun_path is refused, so the zeroed address keeps a terminating null,
    // which chmod and unlink in listen() rely on. With the 108 bytes of Linux, 107 is the longest
    // name that fits.
    if (native.isEmpty() || native.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    return true;
}

// A stream socket that is not inherited by started programs and never blocks.
int newSocket()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Tells a read worth repeating from a broken connection. EINTR counts too: the data is still
// waiting, so the notifier fires again.
bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

// One accepted connection: it reads the request line, has the listener raise the window and answers, or closes
// on anything else. It deletes itself when done.
class Connection final : public QObject
{
public:
    Connection(int fd, InstanceListener* listener)
        : QObject(listener), m_fd(fd), m_listener(listener), m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readSome(); });
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] { finish(); });
        m_idle.start(IdleConnectionMs);
    }
    ~Connection() override { ::close(m_fd); }

private:
    void readSome()
    {
        char buffer[MaxRequestBytes + 1];
        const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), 0);
        if (got < 0 && wouldBlock())
            return;
        if (got <= 0) {
            finish();
            return;
        }
        // The request may come in pieces, which are collected until a newline turns up; more than
        // MaxRequestBytes without one ends the connection.
        m_line.append(buffer, static_cast<qsizetype>(got));
        const qsizetype end = m_line.indexOf('\n');
        if (end < 0) {
            if (m_line.size() > MaxRequestBytes)
                finish();
            return;
        }
        if (m_line.left(end + 1) != RaiseRequest) {
            finish();
            return;
        }
        // A slot may run a nested event loop. With the notifier off, readSome() is not entered
        // again from it, but the idle timer still runs and may get this object deleted, hence the
        // guard.
        m_notifier.setEnabled(false);
        qCInfo(lcInstance) << "a second start asks this instance to come forward";
        const QPointer<Connection> guard(this);
        emit m_listener->raiseRequested();
        if (!guard)
            return;
        // Seven bytes into an empty socket buffer: sent at once, or the asking end has gone.
        (void)::send(m_fd, RaiseReply.constData(), static_cast<size_t>(RaiseReply.size()), MSG_NOSIGNAL);
        finish();
    }

    // The descriptor stays open until the destructor closes it, because deletion waits for the
    // event loop.
    void finish()
    {
        m_notifier.setEnabled(false);
        m_idle.stop();
        ::shutdown(m_fd, SHUT_RDWR);
        deleteLater();
    }

    int m_fd;
    InstanceListener* m_listener;
    QSocketNotifier m_notifier;
    QTimer m_idle;
    QByteArray m_line;
};

} // namespace

// fd is -1 unless listening, and name is set only along with it; error keeps the reason of a
// failed listen().
struct InstanceListener::Private
{
    int fd = -1;
    QString name;
    QString error;
    std::unique_ptr<QSocketNotifier> notifier;
};

InstanceListener::InstanceListener(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}

InstanceListener::~InstanceListener()
{
    close();
}

void InstanceListener::removeStale(const QString& name)
{
    ::unlink(QFile::encodeName(name).constData());
}

bool InstanceListener::listen(const QString& name)
{
    close();
    sockaddr_un address;
    if (!addressOf(name, address)) {
        d->error = QStringLiteral("the socket name %1 is empty or too long").arg(name);
        return false;
    }
    const int fd = newSocket();
    if (fd < 0) {
        d->error = systemError("socket");
        return false;
    }
    // The folder is the user's alone; the socket itself is made user-only as soon as it exists.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // The path is not unlinked here: bind fails when it already exists, and it may be the
        // socket of a running instance. A leftover one has to go through removeStale() first.
        d->error = systemError("bind");
        ::close(fd);
        return false;
    }
    // chmod comes before listen because connections are refused until the socket listens, so none
    // gets in under a wider mode.
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) {
        d->error = systemError("listen");
        ::close(fd);
        ::unlink(address.sun_path);
        return false;
    }
    d->fd = fd;
    d->name = name;
    d->error.clear();
    d->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] {
        // One activation can stand for several waiting clients. The non-blocking listener makes
        // accept fail, not hang, once the queue is empty.
        for (;;) {
            const int client = ::accept(d->fd, nullptr, nullptr);
            if (client < 0) {
                if (errno == EINTR)
                    continue;
                return; // none waiting (or a connection that went away before it was taken)
            }
            // On Linux an accepted socket does not take over the listener's flags, so both are set
            // again.
            if (::fcntl(client, F_SETFD, FD_CLOEXEC) != 0 ||
                ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK) != 0 || !peerIsSameUser(client)) {
                qCInfo(lcInstance) << "turned away a request from another user";
                ::close(client);
                continue;
            }
            // The connection owns the descriptor from here and, as the listener's child, is
            // deleted with it at the latest.
            new Connection(client, this);
        }
    });
    return true;
}

bool InstanceListener::isListening() const
{
    return d->fd >= 0;
}

QString InstanceListener::fullName() const
{
    return d->name;
}

QString InstanceListener::errorString() const
{
    return d->error;
}

void InstanceListener::close()
{
    if (d->fd < 0)
        return;
    // The notifier goes first so that it does not watch a closed descriptor. Connections already
    // accepted carry on.
    d->notifier.reset();
    ::close(d->fd);
    d->fd = -1;
    removeStale(d->name);
    d->name.clear();
}

// Answered means only that a listener of this user took the connection; *replied tells whether
// exactly RaiseReply came back in time. Failing to make a socket counts as NoInstance.
InstanceAnswer askInstance(const QString& name, int replyTimeoutMs, bool* replied)
{
    *replied = false;
    sockaddr_un address;
    if (!addressOf(name, address))
        return InstanceAnswer::NoInstance;
    const int fd = newSocket();
    if (fd < 0)
        return InstanceAnswer::NoInstance;
    // A Unix-domain connection is made at once or not at all: nobody listening, no socket, or a queue that is
    // full (a start that asks again a moment later).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return InstanceAnswer::NoInstance;
    }
    if (!peerIsSameUser(fd)) {
        ::close(fd);
        return InstanceAnswer::Foreign;
    }
    (void)::send(fd, RaiseRequest.constData(), static_cast<size_t>(RaiseRequest.size()), MSG_NOSIGNAL);

    QEventLoop loop;
    QByteArray reply;
    // A reply that came before this notifier existed is still in the socket buffer and triggers it
    // once the loop runs.
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char buffer[MaxRequestBytes];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && wouldBlock())
            return;
        if (got <= 0) {
            loop.quit();
            return;
        }
        reply.append(buffer, static_cast<qsizetype>(got));
        if (reply.contains('\n') || reply.size() >= MaxRequestBytes)
            loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(replyTimeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    notifier.setEnabled(false);
    ::close(fd);
    *replied = reply == RaiseReply;
    return InstanceAnswer::Answered;
}
