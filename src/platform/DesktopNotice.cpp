/*
 * Keeps one desktop notification in step with the reminder batch that is wanted at the moment.
 * Requests to show or close only record the wanted state; reconcile() compares it with what was
 * last sent and takes the next step. Bus replies arrive later through callbacks, which store the
 * result and run reconcile() again, so changes made during a wait are caught up then. Failures are
 * reported once and leave the reminder window as the only display.
 */
#include "platform/DesktopNotice.h"

#include "data/ProgramInfo.h"

#include <QTimer>

namespace {

// Urgency "critical": a reminder stays until it is answered on servers that let others expire.
constexpr int CriticalUrgency = 2;

QString plainLine(const QString& text)
{
    QString line;
    line.reserve(std::min<qsizetype>(text.size(), MaxBodyLineLength + 1));
    for (const QChar c : text) {
        // One character beyond the limit is enough to know that the text is too long, so a huge
        // text is not copied whole.
        if (line.size() > MaxBodyLineLength)
            break;
        // Line breaks, tabs and the other control characters (a NUL of a damaged cell) as blanks.
        line += c.category() == QChar::Other_Control ? QLatin1Char(' ') : c;
    }
    line = line.trimmed();
    if (line.size() > MaxBodyLineLength) {
        // The ellipsis takes the last place: with a limit of 10, a longer text keeps 9 characters
        // plus the ellipsis.
        line.truncate(MaxBodyLineLength - 1);
        line += QChar(0x2026);
    }
    return line;
}

QString escapedMarkup(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

QString notificationBody(const QStringList& lines)
{
    QStringList shown;
    const qsizetype count = std::min<qsizetype>(lines.size(), MaxBodyLines);
    for (qsizetype i = 0; i < count; ++i)
        shown << plainLine(lines.at(i));
    if (lines.size() > MaxBodyLines)
        shown << QStringLiteral("\u2026 and %1 more in the reminder window").arg(lines.size() - MaxBodyLines);
    // Escaping comes last, so the length limit counts visible characters and no entity such as
    // &amp; is cut in half.
    return escapedMarkup(shown.join(QLatin1Char('\n')));
}

NotificationRequest reminderNotification(const QString& summary, const QStringList& lines,
                                         const QStringList& capabilities, quint32 replacesId)
{
    NotificationRequest request;
    request.appName = ProgramInfo::title();
    request.replacesId = replacesId;
    request.appIcon = QStringLiteral("tickwell");
    request.summary = plainLine(summary);
    request.body = notificationBody(lines);
    // The list holds pairs of key and label; the key is what onAction() gets back. A server that
    // does not announce actions gets no buttons.
    if (capabilities.contains(QLatin1String("actions")))
        request.actions = {QLatin1String(SnoozeActionKey), QStringLiteral("Snooze"), QLatin1String(OkActionKey),
                           QStringLiteral("OK")};
    request.urgency = CriticalUrgency;
    request.suppressSound = true;
    request.desktopEntry = QStringLiteral("tickwell");
    return request;
}

DesktopNotice::DesktopNotice(BusLoader loader, std::function<void(const QString&)> tell)
    : m_loader(std::move(loader)), m_tell(std::move(tell))
{
}

DesktopNotice::~DesktopNotice()
{
    *m_alive = false;
}

void DesktopNotice::show(const QString& summary, const QStringList& lines)
{
    // A close asked for by the discard that started this batch is taken back: this batch replaces the notification.
    ++m_closeTicket;
    m_wanted = Content{summary, lines};
    // The number makes each batch distinct, so one with the same text as the last is still sent.
    ++m_wantedShowing;
    reconcile();
}

void DesktopNotice::close()
{
    ++m_closeTicket;
    m_wanted.reset();
    reconcile();
}

void DesktopNotice::closeUnlessShownAgain()
{
    if (!m_wanted)
        return;
    // The close waits for the event loop. If show() or close() runs first, the ticket moves on,
    // say from 5 to 6, and the delayed call finds 5 outdated and does nothing.
    const quint64 ticket = ++m_closeTicket;
    QTimer::singleShot(0, this, [this, ticket] {
        if (ticket == m_closeTicket)
            close();
    });
}

void DesktopNotice::unavailable(const QString& why)
{
    if (m_told)
        return;
    m_told = true;
    if (m_tell)
        m_tell(QStringLiteral("Tickwell: no desktop notification: %1. Reminders show in their window only.").arg(why));
}

void DesktopNotice::reconcile()
{
    // At most one request is under way; its reply calls reconcile() again.
    if (m_waiting)
        return;
    if (!m_wanted) {
        if (m_id != 0 && m_bus)
            m_bus->closeNotification(m_id);
        // Forgotten at once, so a later closed signal for this id is not counted in
        // m_closedByServer.
        m_id = 0;
        return;
    }
    if (m_sentShowing == m_wantedShowing)
        return;
    if (!m_bus) {
        // A failed load is not repeated for later batches, unlike a failed connection. The batch
        // is marked as sent so that it counts as dealt with.
        if (m_moduleMissing) {
            m_sentShowing = m_wantedShowing;
            return;
        }
        QString why;
        m_bus = m_loader ? m_loader(&why) : nullptr;
        if (!m_bus) {
            m_moduleMissing = true;
            m_sentShowing = m_wantedShowing;
            unavailable(why);
            return;
        }
        const QString error = m_bus->connectionError();
        if (!error.isEmpty()) {
            // Tried again with the next batch, on a connection of its own.
            m_bus.reset();
            m_sentShowing = m_wantedShowing;
            unavailable(QStringLiteral("no session bus (%1)").arg(error));
            return;
        }
        // The callbacks hold their own copy of the flag, which the destructor sets to false, so a
        // late call does not touch a destroyed object.
        m_bus->actionInvoked = [this, alive = m_alive](quint32 id, const QString& key) {
            if (*alive)
                onAction(id, key);
        };
        m_bus->notificationClosed = [this, alive = m_alive](quint32 id, quint32) {
            if (*alive)
                onClosed(id);
        };
    }
    const quint64 showing = m_wantedShowing;
    if (m_id == 0 && !m_capabilitiesFresh) {
        // A new notification: the server may have changed since the last one (restarted, replaced, started).
        m_waiting = true;
        m_bus->getCapabilities([this, alive = m_alive, showing](const QStringList& capabilities, const QString& error) {
            if (!*alive)
                return;
            m_waiting = false;
            if (!error.isEmpty()) {
                // Marks the batch as handled; otherwise the reconcile() below would ask again
                // without end. A newer batch has a higher number and is still tried.
                m_sentShowing = std::max(m_sentShowing, showing);
                unavailable(QStringLiteral("no notification service on the session bus (%1)").arg(error));
            } else {
                m_capabilities = capabilities;
                m_capabilitiesFresh = true;
            }
            reconcile();
        });
        return;
    }
    m_waiting = true;
    // The answer serves one notification; once the id is 0 again, the next one asks anew.
    m_capabilitiesFresh = false;
    m_bus->notify(reminderNotification(m_wanted->summary, m_wanted->lines, m_capabilities, m_id),
                  [this, alive = m_alive, showing](quint32 id, const QString& error) {
                      if (!*alive)
                          return;
                      m_waiting = false;
                      // Takes the number captured at sending, not the current one: if batch 2 came
                      // while batch 1 was under way, 1 is stored here and reconcile() sends 2,
                      // replacing the notification by its id.
                      m_sentShowing = showing;
                      if (!error.isEmpty()) {
                          m_id = 0;
                          unavailable(QStringLiteral("the notification service refused it (%1)").arg(error));
                      } else {
                          m_id = id;
                      }
                      // A close or a newer batch that came meanwhile.
                      reconcile();
                  });
}

void DesktopNotice::onAction(quint32 id, const QString& key)
{
    // Signals for other notifications, or for one already closed or replaced under a new id, must
    // not answer the current reminders.
    if (id == 0 || id != m_id || !m_wanted || !m_answer)
        return;
    if (key == QLatin1String(OkActionKey))
        m_answer(Answer::Ok);
    else if (key == QLatin1String(SnoozeActionKey))
        m_answer(Answer::Snooze);
}

void DesktopNotice::onClosed(quint32 id)
{
    // Dismissed on the desktop (or expired there): the window stays, since it is the reminder and counts down on
    // its own; only the id is forgotten, so that nothing is sent for a notification that is gone.
    if (id != 0 && id == m_id) {
        m_id = 0;
        ++m_closedByServer;
    }
}
