#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A session bus of the test's own: a dbus-daemon on a socket in a temporary folder, with a configuration that
// activates no service, so that no notification server of the machine's own can answer on it. The tests point
// DBUS_SESSION_BUS_ADDRESS at it and never reach the user's session bus.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the daemon did not start; error() says why.
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    const QTemporaryDir& folder() const { return m_folder; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

// tests/support/fake_notification_server.py on a private bus: records the calls it gets and emits the signals the
// test asks for.
class FakeNotificationServer
{
public:
    struct Options
    {
        QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
        // The server closes each notification itself right after showing it.
        bool closeAtOnce = false;
    };
    FakeNotificationServer(const PrivateSessionBus& bus, const Options& options);
    ~FakeNotificationServer();
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    // True once the server owns org.freedesktop.Notifications on the bus (within a generous limit).
    bool waitReady();
    QString error() const { return m_error; }
    // The calls recorded so far, oldest first; only those of one kind with a name.
    QList<QJsonObject> calls(const QString& name = QString()) const;
    // Emits ActionInvoked(id, key) / NotificationClosed(id, reason) from the server; false when that failed.
    bool invokeAction(quint32 id, const QString& key);
    bool closeFromServer(quint32 id, quint32 reason);
    void stop();

private:
    bool control(const QString& method, const QStringList& arguments);

    QString m_address;
    QString m_record;
    QProcess m_server;
    QString m_error;
};
