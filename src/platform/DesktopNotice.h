#pragma once

#include "platform/NotificationBus.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The action keys of a reminder's notification, and their labels.
inline constexpr char SnoozeActionKey[] = "snooze";
inline constexpr char OkActionKey[] = "ok";

// The body of a reminder's notification: one line an entry, as plain text. Line breaks and other control
// characters inside an entry become blanks, so that each entry stays one line; a very long entry is cut with an
// ellipsis, and a batch of more entries than a notification can usefully show ends with a line that counts the
// rest. "&", "<" and ">" are written as entities, so that they show as typed: the servers that list
// "body-markup" read markup, and so does dunst, which does not list it (an entry "Ask <Tom>" lost "<Tom>" there).
QString notificationBody(const QStringList& lines);
inline constexpr int MaxBodyLines = 20;
inline constexpr int MaxBodyLineLength = 300;

// The Notify call for a batch of reminders: the window's caption as the summary (plain text: servers do not read
// markup there), the entries as the body (above), urgency critical, no sound of the server's own (the window beeps),
// and the actions Snooze and OK only where the server lists "actions" among its capabilities.
NotificationRequest reminderNotification(const QString& summary, const QStringList& lines,
                                         const QStringList& capabilities, quint32 replacesId);

// The one desktop notification that goes with the reminder window: shown with each batch the window shows,
// updated in place (replaces_id) while it is open, closed when the window closes. The bus is loaded at the first
// notification. Without a bus, a server or the module, the window goes on alone, and the reason is told once
// for the run; each later batch tries again, since a notification service may start after the program.
//
// Calls are never waited for: the replies come through the event loop, and what was asked for meanwhile (a newer
// batch, a close) is sent once the reply is in.
class DesktopNotice final : public QObject
{
public:
    using BusLoader = std::function<std::unique_ptr<NotificationBus>(QString* why)>;
    enum class Answer
    {
        Ok,
        Snooze
    };

    DesktopNotice(BusLoader loader, std::function<void(const QString&)> tell);
    ~DesktopNotice() override;

    // The window shows a batch: the notification shows the same (a new one, or the open one updated).
    void show(const QString& summary, const QStringList& lines);
    // The window was closed by the user (OK, Snooze) or the program: the notification closes.
    void close();
    // The window was discarded by the engine, either for good (its countdown) or to start the next batch at
    // once: the notification closes after the engine's current step unless a batch is shown again meanwhile, in
    // which case that batch replaces it.
    void closeUnlessShownAgain();

    // The user chose an action of the open notification.
    void setAnswerListener(std::function<void(Answer)> listener) { m_answer = std::move(listener); }

    // The open notification's id, 0 when none; whether the bus has been loaded.
    quint32 notificationId() const { return m_id; }
    bool busLoaded() const { return m_bus != nullptr; }
    // How many of its notifications the server has closed on its own (dismissed by the user, expired).
    int closedByServer() const { return m_closedByServer; }

private:
    struct Content
    {
        QString summary;
        QStringList lines;
        bool operator==(const Content&) const = default;
    };
    void reconcile();
    void unavailable(const QString& why);
    void onAction(quint32 id, const QString& key);
    void onClosed(quint32 id);

    BusLoader m_loader;
    std::function<void(const QString&)> m_tell;
    std::function<void(Answer)> m_answer;
    std::unique_ptr<NotificationBus> m_bus;
    bool m_moduleMissing = false;
    bool m_told = false;
    QStringList m_capabilities;
    bool m_capabilitiesFresh = false;
    // What the window shows (nothing: the notification must be closed), and which showing of it that is.
    std::optional<Content> m_wanted;
    quint64 m_wantedShowing = 0;
    // The showing the server has been sent (or that failed, and is not tried again).
    quint64 m_sentShowing = 0;
    quint32 m_id = 0;
    int m_closedByServer = 0;
    // A call whose reply must come in before the next one.
    bool m_waiting = false;
    quint64 m_closeTicket = 0;
    // Shared with the bus's callbacks, so that a reply after this object is gone does nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
