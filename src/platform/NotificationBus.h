#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The desktop's notification service (org.freedesktop.Notifications on the session bus) as the program uses it.
// The service is reached through a module of its own (libtickwell-notify.so, built beside the program and
// installed with it), which links Qt D-Bus; the program loads it only when it first sends a notification, so a
// clock that never notifies never connects to the bus nor starts Qt D-Bus's thread.

// One Notify call: what the reminder says and how the server is asked to show it.
struct NotificationRequest
{
    QString appName;
    quint32 replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    // Pairs of action key and label, as the call takes them.
    QStringList actions;
    // The hints this program sets: "urgency" (a byte), "suppress-sound", "desktop-entry".
    int urgency = 1;
    bool suppressSound = false;
    QString desktopEntry;
    // Milliseconds; -1: the server's own choice.
    int expireTimeout = -1;
};

// The calls and signals of the service. Replies arrive later, on the thread that made the call, through the
// callbacks; an empty error means success.
class NotificationBus
{
public:
    virtual ~NotificationBus() = default;

    // Why the session bus cannot be reached; empty when it can.
    virtual QString connectionError() const = 0;
    virtual void getCapabilities(std::function<void(const QStringList& capabilities, const QString& error)> reply) = 0;
    virtual void notify(const NotificationRequest& request,
                        std::function<void(quint32 id, const QString& error)> reply) = 0;
    virtual void closeNotification(quint32 id) = 0;

    // The server's signals.
    std::function<void(quint32 id, const QString& actionKey)> actionInvoked;
    std::function<void(quint32 id, quint32 reason)> notificationClosed;
};

// The module's one entry point, by this name: given the interface version below, it returns a new bus (the caller
// owns it), or null when it was built for another version of this interface.
inline constexpr char NotificationBusEntry[] = "tickwell_create_notification_bus";
inline constexpr int NotificationBusVersion = 1;
using NotificationBusFactory = NotificationBus* (*)(int version);

// The places the module is looked for, first found wins: beside the program (a build tree), the library folder
// of an installation relative to the program, then the library folder it was built for.
QStringList notificationModuleCandidates();
// Loads the module from the first candidate that loads, and makes a bus. Null with a plain reason in *why when no
// candidate loads or none is a module of this version.
std::unique_ptr<NotificationBus> loadNotificationBus(const QStringList& candidates, QString* why);
