#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// True when the process at the other end of a connected local socket runs as the same user as this one.
// One implementation per platform.
bool peerIsSameUser(qintptr socketDescriptor);

// The single-instance rule over a per-user local socket (user-only access). The first start listens on it;
// a later start of the same user connects, asks the running instance to restore and raise its clock window,
// waits for the answer and ends. A socket left behind by an instance that was killed does not stop the next
// start: nobody answers on it, so it is removed and listened on afresh.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    enum class Claim
    {
        First,          // this process is now the running instance
        AnotherRunning, // another instance answered; it was asked to come forward
        Failed          // the socket could not be set up; the program runs without the rule
    };

    // "tickwell-<user>-<uid>", in the user's runtime folder where there is one.
    static QString defaultServerName();

    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Asks a running instance to come forward, or becomes the running instance. replyTimeoutMs bounds the
    // wait for the running instance's answer: a busy or hung instance must not keep a second start alive.
    Claim claim(int replyTimeoutMs = 5000);
    bool isListening() const;
    const QString& serverName() const { return m_serverName; }
    // Why the last claim failed, when it did.
    const QString& lastError() const { return m_lastError; }

signals:
    // A second start of the same user asks this instance to restore and raise its window.
    void raiseRequested();

private:
    // Connects to a running instance; when one accepts, sends the request and waits for its answer.
    bool askRunningInstance(int replyTimeoutMs);
    bool listen();
    void onNewConnection();
    void serve(QLocalSocket* socket);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
    QString m_lastError;
};
