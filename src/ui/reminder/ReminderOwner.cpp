#include "ui/reminder/ReminderOwner.h"

#include "platform/gui/FrameExtents.h"

#include <QPixmapCache>
#include <QWindow>

ReminderOwner::ReminderOwner(const ScreenInfo& screen) : m_screen(screen) {}

ReminderOwner::~ReminderOwner()
{
    setNotice(nullptr);
    if (m_window)
        release(false);
}

frmMsgOut* ReminderOwner::window()
{
    if (!m_window) {
        auto* created = new frmMsgOut(m_screen.heightTwips(), m_knownFrame.value_or(QMargins()));
        created->setSnoozeMinutes(m_snoozeMinutes);
        QObject::connect(created, &frmMsgOut::discardRequested, created, [this, created] {
            if (m_window == created)
                answered(UserAction::Ok, 0);
        });
        QObject::connect(created, &frmMsgOut::snoozeRequested, created, [this, created](int minutes) {
            if (m_window == created)
                answered(UserAction::Snooze, minutes);
        });
        m_window = created;
        if (!m_frameProbe) {
            m_frameProbe = std::make_unique<QWindow>();
            m_frameProbe->setFlags(created->windowFlags());
            // Fixed size like the window itself: a window manager may give resizable windows a grip as well.
            m_frameProbe->setMinimumSize(created->size());
            m_frameProbe->setMaximumSize(created->size());
            m_frameProbe->resize(created->size());
            m_frameProbe->create();
            FrameExtents::request(m_frameProbe.get());
        }
    }
    return m_window;
}

void ReminderOwner::setSnoozeMinutes(int minutes)
{
    m_snoozeMinutes = minutes;
    if (m_window)
        m_window->setSnoozeMinutes(minutes);
}

void ReminderOwner::setNotice(DesktopNotice* notice)
{
    if (m_notice)
        m_notice->setAnswerListener(nullptr);
    m_notice = notice;
    if (m_notice)
        m_notice->setAnswerListener([this](DesktopNotice::Answer answer) {
            this->answer(answer == DesktopNotice::Answer::Snooze ? UserAction::Snooze : UserAction::Ok);
        });
}

void ReminderOwner::answer(UserAction action)
{
    if (!m_window || !m_window->isVisible())
        return;
    answered(action, action == UserAction::Snooze ? m_snoozeMinutes : 0);
}

void ReminderOwner::answered(UserAction action, int minutes)
{
    if (m_listener)
        m_listener(action, minutes);
    // Answered on the window, the notification goes; answered on the notification, the window goes.
    if (m_notice)
        m_notice->close();
    release(true);
}

std::optional<QMargins> ReminderOwner::knownFrame()
{
    noteFrame();
    return m_knownFrame;
}

bool ReminderOwner::exists() const
{
    return !m_window.isNull();
}

void ReminderOwner::noteFrame()
{
    if (m_window && m_window->frameKnown()) {
        m_knownFrame = m_window->frameMargins();
        return;
    }
    if (!m_knownFrame && m_frameProbe)
        m_knownFrame = FrameExtents::reported(m_frameProbe.get());
    if (m_knownFrame && m_window)
        m_window->setFrameEstimate(*m_knownFrame);
}

void ReminderOwner::release(bool deferred)
{
    frmMsgOut* gone = m_window;
    if (!gone)
        return;
    noteFrame();
    m_window = nullptr;
    m_plainLines.clear();
    QObject::disconnect(gone, &frmMsgOut::discardRequested, nullptr, nullptr);
    QObject::disconnect(gone, &frmMsgOut::snoozeRequested, nullptr, nullptr);
    gone->hide();
    if (deferred)
        gone->deleteLater();
    else
        delete gone;
    // The style keeps what it drew for the window (the OK button's bevel, the frames) in the pixmap cache, under
    // keys made from the palettes of the window's own widgets. A window made afresh has new palettes, so none of
    // those entries is ever used again; kept, they would grow the program by about 6 KB for every reminder
    // window until the cache is full (10 MB). The cache has no removal by window, so it is emptied: the other
    // windows draw their few entries again at their next paint.
    QPixmapCache::clear();
}

double ReminderOwner::left()
{
    return window()->outerLeft();
}

double ReminderOwner::top()
{
    return window()->outerTop();
}

double ReminderOwner::width()
{
    frmMsgOut* w = window();
    noteFrame();
    return w->outerWidth();
}

double ReminderOwner::height()
{
    frmMsgOut* w = window();
    noteFrame();
    return w->outerHeight();
}

void ReminderOwner::setLeft(double twips)
{
    window()->setOuterLeft(twips);
}

void ReminderOwner::setTop(double twips)
{
    window()->setOuterTop(twips);
}

bool ReminderOwner::isVisible()
{
    return window()->isVisible();
}

void ReminderOwner::discard()
{
    // The countdown's end, or the start of the next batch, which shows itself in the same notification when it
    // follows at once.
    if (m_notice && m_window)
        m_notice->closeUnlessShownAgain();
    // Discarding an absent window does not create one first.
    release(false);
}

void ReminderOwner::show()
{
    frmMsgOut* w = window();
    if (w->isVisible())
        w->raise();
    else
        w->show();
    if (m_notice)
        m_notice->show(w->windowTitle(), m_plainLines);
}

void ReminderOwner::setCaption(const QString& caption)
{
    window()->setWindowTitle(caption);
}

void ReminderOwner::setOuterHeight(double twips)
{
    frmMsgOut* w = window();
    noteFrame();
    // Never taller than the screen as it is now: a batch that does not fit scrolls inside the window.
    w->setTallestOuterHeight(m_screen.heightTwips());
    w->setOuterHeight(twips);
}

double ReminderOwner::clientWidth()
{
    return window()->clientWidth();
}

double ReminderOwner::clientHeight()
{
    return window()->clientHeight();
}

double ReminderOwner::frameWidth()
{
    return window()->frameWidth();
}

double ReminderOwner::frameHeight()
{
    return window()->frameHeight();
}

void ReminderOwner::setFramePosition(double left, double top)
{
    window()->setFramePosition(left, top);
}

void ReminderOwner::setTimeoutCaption(const QString& text)
{
    window()->setTimeoutCaption(text);
}

void ReminderOwner::setTextColour(int red, int green, int blue)
{
    window()->setTextColour(QColor(red, green, blue));
}

void ReminderOwner::setBold(bool bold)
{
    window()->setBold(bold);
}

void ReminderOwner::writeAt(int column, const QString& text, bool endsLine)
{
    window()->writeAt(column, text, endsLine);
}

void ReminderOwner::addPlainLine(const QString& text)
{
    window();
    m_plainLines.append(text);
}

double ReminderOwner::writtenHeight()
{
    return window()->writtenHeight();
}
