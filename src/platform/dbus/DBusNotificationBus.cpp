// The notification module: NotificationBus over Qt D-Bus, loaded by the program at its first notification.

#include "platform/NotificationBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantMap>
#include <atomic>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
// A server that does not answer within this time counts as none; the clock never waits for it meanwhile.
constexpr int CallTimeoutMs = 10000;

QString errorText(const QDBusError& error)
{
    return error.message().isEmpty() ? error.name() : error.message();
}

class DBusNotificationBus final : public QObject, public NotificationBus
{
    Q_OBJECT

public:
    DBusNotificationBus() : m_connection(openConnection())
    {
        if (!m_connection.isConnected())
            return;
        // The signals of whichever client owns the service's name, now or later.
        m_connection.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                             SLOT(onActionInvoked(uint, QString)));
        m_connection.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                             SLOT(onNotificationClosed(uint, uint)));
    }

    ~DBusNotificationBus() override { QDBusConnection::disconnectFromBus(m_connection.name()); }

    QString connectionError() const override
    {
        if (m_connection.isConnected())
            return QString();
        const QString why = errorText(m_connection.lastError());
        return why.isEmpty() ? QStringLiteral("not connected") : why;
    }

    void getCapabilities(std::function<void(const QStringList&, const QString&)> reply) override
    {
        const QDBusMessage call =
            QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetCapabilities"));
        watch(call, [reply = std::move(reply)](QDBusPendingCallWatcher* done) {
            const QDBusPendingReply<QStringList> answer = *done;
            if (answer.isError())
                reply({}, errorText(answer.error()));
            else
                reply(answer.value(), QString());
        });
    }

    void notify(const NotificationRequest& request, std::function<void(quint32, const QString&)> reply) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(request.urgency)));
        if (request.suppressSound)
            hints.insert(QStringLiteral("suppress-sound"), true);
        if (!request.desktopEntry.isEmpty())
            hints.insert(QStringLiteral("desktop-entry"), request.desktopEntry);
        call << request.appName << static_cast<uint>(request.replacesId) << request.appIcon << request.summary
             << request.body << request.actions << hints << static_cast<int>(request.expireTimeout);
        watch(call, [reply = std::move(reply)](QDBusPendingCallWatcher* done) {
            const QDBusPendingReply<uint> answer = *done;
            if (answer.isError())
                reply(0, errorText(answer.error()));
            else
                reply(answer.value(), QString());
        });
    }

    void closeNotification(quint32 id) override
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CloseNotification"));
        call << static_cast<uint>(id);
        // Nothing depends on the answer: a notification the server has closed already is no failure.
        m_connection.asyncCall(call, CallTimeoutMs);
    }

private slots:
    void onActionInvoked(uint id, const QString& key)
    {
        if (actionInvoked)
            actionInvoked(id, key);
    }
    void onNotificationClosed(uint id, uint reason)
    {
        if (notificationClosed)
            notificationClosed(id, reason);
    }

private:
    // A connection of its own to the session bus, under a name no other bus of this run uses, so that a bus made
    // after a failed one connects afresh. The address is read here at each connection: libdbus reads
    // $DBUS_SESSION_BUS_ADDRESS only once a process, and keeps trying that address after its bus has gone.
    static QDBusConnection openConnection()
    {
        static std::atomic<int> made{0};
        const QString name = QStringLiteral("tickwell-notifications-%1").arg(++made);
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                 : QDBusConnection::connectToBus(address, name);
    }

    void watch(const QDBusMessage& call, std::function<void(QDBusPendingCallWatcher*)> done)
    {
        auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, CallTimeoutMs), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                         [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                             done(finished);
                             finished->deleteLater();
                         });
    }

    QDBusConnection m_connection;
};

} // namespace

extern "C" Q_DECL_EXPORT NotificationBus* tickwell_create_notification_bus(int version)
{
    if (version != NotificationBusVersion)
        return nullptr;
    return new DBusNotificationBus;
}

#include "DBusNotificationBus.moc"
