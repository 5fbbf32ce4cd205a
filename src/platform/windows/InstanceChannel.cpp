/*
 * Lets a second start bring the running instance forward through a QLocalServer. Each accepted
 * socket is handed to serve(), which checks one request line, emits raiseRequested, replies and
 * disconnects; sockets delete themselves once disconnected. The asking side connects, sends the
 * line and waits in a local event loop for the reply, a disconnect or the timeout.
 */
#include "platform/gui/InstanceChannel.h"

#include "platform/gui/SingleInstance.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

using namespace InstanceProtocol;

struct InstanceListener::Private
{
    QLocalServer* server = nullptr;
};

namespace {

void serve(InstanceListener* listener, QLocalSocket* socket)
{
    // A child of the socket, so it goes with it. It aborts a client that stays connected too long,
    // whether or not a request came.
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    QObject::connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, listener, [listener, socket] {
        // A partial line stays in the socket's buffer until more arrives, up to MaxRequestBytes.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > MaxRequestBytes)
                socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(MaxRequestBytes);
        if (line != RaiseRequest) {
            socket->abort();
            return;
        }
        qCInfo(lcInstance) << "a second start asks this instance to come forward";
        // A slot may run a nested event loop in which the idle timer or the client ends the
        // connection and the socket is deleted.
        QPointer<QLocalSocket> guard(socket);
        emit listener->raiseRequested();
        if (guard) {
            socket->write(RaiseReply);
            socket->flush();
            socket->disconnectFromServer();
        }
    });
    idle->start(IdleConnectionMs);
}

} // namespace

InstanceListener::InstanceListener(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}

InstanceListener::~InstanceListener()
{
    close();
}

void InstanceListener::removeStale(const QString& name)
{
    QLocalServer::removeServer(name);
}

bool InstanceListener::listen(const QString& name)
{
    if (!d->server) {
        d->server = new QLocalServer(this);
        // Has to be set before listen(), which creates the pipe with this access.
        d->server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(d->server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = d->server->nextPendingConnection()) {
                if (!peerIsSameUser(socket->socketDescriptor())) {
                    qCInfo(lcInstance) << "turned away a request from another user";
                    socket->abort();
                    // serve() has not connected disconnected to deleteLater for this socket, so it
                    // is deleted here.
                    socket->deleteLater();
                    continue;
                }
                serve(this, socket);
            }
        });
    }
    return d->server->listen(name);
}

bool InstanceListener::isListening() const
{
    return d->server && d->server->isListening();
}

QString InstanceListener::fullName() const
{
    return d->server ? d->server->fullServerName() : QString();
}

QString InstanceListener::errorString() const
{
    return d->server ? d->server->errorString() : QString();
}

void InstanceListener::close()
{
    if (d->server)
        d->server->close();
}

// Can take up to a second to connect plus replyTimeoutMs for the answer. Answered is returned even
// when no valid reply came; *replied tells the two apart.
InstanceAnswer askInstance(const QString& name, int replyTimeoutMs, bool* replied)
{
    *replied = false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000))
        return InstanceAnswer::NoInstance;
    if (!peerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return InstanceAnswer::Foreign;
    }
    socket.write(RaiseRequest);
    socket.flush();

    QEventLoop loop;
    QByteArray reply;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        reply += socket.read(MaxRequestBytes);
        if (reply.contains('\n') || reply.size() >= MaxRequestBytes)
            loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    timeout.start(replyTimeoutMs);
    // If the listener has already hung up, disconnected will not come again and the loop would run
    // until the timeout.
    if (socket.state() == QLocalSocket::ConnectedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    *replied = reply == RaiseReply;
    return InstanceAnswer::Answered;
}
