#pragma once

#include <QObject>
#include <QString>
#include <memory>

class InstanceListener;
class QLockFile;

// True when the process at the other end of a connected local socket runs as the same user as this one.
// One implementation per platform.
bool peerIsSameUser(qintptr socketDescriptor);

// Why folder may not hold the instance's lock and socket, in plain words; empty when it belongs to this user
// alone (not a link, owned by this user, no access for anyone else). One implementation per platform.
QString privateFolderProblem(const QString& folder);
// Why the file at path may not be taken as the instance's own lock or socket; empty when it does not exist or
// belongs to this user. One implementation per platform.
QString ownFileProblem(const QString& path);

// The single-instance rule over a per-user local socket (user-only access), kept with its lock file in a folder
// that only the user can enter: nobody else can then create, take or replace either. The first start takes the
// lock file beside the socket and listens on it; a later start of the same user finds the lock held, connects, asks the
// running instance to restore and raise its clock window, waits for the answer and ends. The lock decides, so
// two starts at the same moment never both run. An instance that was killed leaves its lock and socket behind;
// the lock then names a process that no longer runs, so the next start takes it over and listens afresh.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    enum class Claim
    {
        First,          // this process is now the running instance
        AnotherRunning, // another instance answered; it was asked to come forward
        Failed          // it cannot be told (see lastError()); the program runs without the rule
    };

    // "tickwell-<user>-<uid>" in the user's runtime folder (QStandardPaths' runtime location, which is the
    // XDG runtime folder or a private folder that Qt makes for the user); empty when there is no such folder.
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
    enum class Asked
    {
        NoInstance, // nothing accepted the connection
        Answered,   // an instance of this user accepted it (whether or not it answered in time)
        Foreign     // the socket is served by another user's process
    };
    // Connects to a running instance; when one accepts, sends the request and waits for its answer.
    Asked askRunningInstance(int replyTimeoutMs);
    // Why the lock and the socket cannot be trusted where they are; empty when they can.
    QString placeProblem() const;
    bool listen();

    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<InstanceListener> m_listener;
    QString m_lastError;
};
