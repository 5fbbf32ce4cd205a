#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <memory>

// The local channel of the single-instance rule: the end a running instance listens on, and the question a
// second start asks through it. On Unix a Unix-domain socket made with the system's own calls, so that the
// program needs no network library (platform/unix); one implementation per system, chosen by the build.
//
// The exchange is one line each way: the second start sends RaiseRequest, the running instance answers
// RaiseReply once it has come forward and closes the connection. Anything else, anything longer than
// MaxRequestBytes without a line end, a peer of another user, or a connection silent for IdleConnectionMs is
// closed without an answer.

Q_DECLARE_LOGGING_CATEGORY(lcInstance)

namespace InstanceProtocol {
inline const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");
inline const QByteArray RaiseReply = QByteArrayLiteral("raised\n");
// A request is one short line; anything longer is not one of ours.
inline constexpr qint64 MaxRequestBytes = 64;
// How long a connection that says nothing may stay open.
inline constexpr int IdleConnectionMs = 5000;
} // namespace InstanceProtocol

class InstanceListener final : public QObject
{
    Q_OBJECT

public:
    explicit InstanceListener(QObject* parent = nullptr);
    ~InstanceListener() override;

    // Removes the socket an instance that no longer runs left at name (nothing to do for a pipe).
    static void removeStale(const QString& name);

    // Listens at name, with access for this user only.
    bool listen(const QString& name);
    bool isListening() const;
    // Where it listens, as the system names it.
    QString fullName() const;
    // Why the last listen failed.
    QString errorString() const;
    // Stops listening and removes the socket.
    void close();

signals:
    // A peer of this user sent the request. The answer goes out when the connected slots have returned.
    void raiseRequested();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

enum class InstanceAnswer
{
    NoInstance, // nothing accepted the connection
    Answered,   // an instance of this user accepted it (whether or not it answered in time)
    Foreign     // the socket is served by another user's process
};

// Connects to the instance listening at name; when one of this user accepts, sends the request and waits for the
// answer up to replyTimeoutMs, in an event loop of its own (so that the wait also works when both ends live in
// one process). replied tells whether the answer came.
InstanceAnswer askInstance(const QString& name, int replyTimeoutMs, bool* replied);
