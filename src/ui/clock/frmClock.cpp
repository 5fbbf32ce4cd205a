#include "ui/clock/frmClock.h"

#include "platform/gui/HelpSystem.h"
#include "platform/gui/Twips.h"
#include "platform/gui/WindowFlags.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

// The resources are compiled into the GUI library, a static library: name them once so the linker keeps them.
static void initTickwellResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {
QIcon programIcon()
{
    QIcon icon;
    // The scalable icon needs Qt's SVG support, which not every system has; the bitmap is always there.
    if (QImageReader::supportedImageFormats().contains("svg"))
        icon.addFile(QStringLiteral(":/tickwell/tickwell.svg"));
    icon.addFile(QStringLiteral(":/tickwell/tickwell.png"));
    return icon;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, double left, double top, double width,
                  double height)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(Twips::rect(left, top, width, height));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    label->setPalette(palette);
    return label;
}
} // namespace

class frmClock::View final : public ClockView
{
public:
    explicit View(frmClock& window) : m_window(window) {}

    // QWidget's position of a top-level window is the position of its frame; its frame geometry is the
    // outer rectangle once the window system has told Qt how thick the frame is.
    double left() override { return Twips::fromPixels(m_window.frameGeometry().x()); }
    double top() override { return Twips::fromPixels(m_window.frameGeometry().y()); }
    double width() override { return Twips::fromPixels(m_window.frameGeometry().width()); }
    double height() override { return Twips::fromPixels(m_window.frameGeometry().height()); }
    void setLeft(double twips) override { m_window.move(Twips::toPixels(twips), m_window.pos().y()); }
    void setTop(double twips) override { m_window.move(m_window.pos().x(), Twips::toPixels(twips)); }
    // Half the ticks show the second of the tick before, and the date changes once a day: a label keeps its
    // text, and is not laid out or repainted, unless the text is new.
    void setDateCaption(const QString& text) override { setIfChanged(m_window.m_lblDate, text); }
    void setTimeCaption(const QString& text) override { setIfChanged(m_window.m_lblTime, text); }

private:
    static void setIfChanged(QLabel* label, const QString& text)
    {
        if (label->text() != text)
            label->setText(text);
    }

    frmClock& m_window;
};

class frmClock::Caption final : public CaptionSink
{
public:
    explicit Caption(frmClock& window) : m_window(window) {}
    void setCaption(const QString& caption) override
    {
        m_window.setWindowTitle(caption);
        m_window.m_schedulesLine = caption;
        m_window.refreshToolTip();
    }

private:
    frmClock& m_window;
};

frmClock::frmClock(QWidget* parent)
    : QWidget(parent, WindowFlags::noButtonsTool()), m_view(std::make_unique<View>(*this)),
      m_caption(std::make_unique<Caption>(*this))
{
    initTickwellResources();
    setObjectName(QStringLiteral("frmClock"));
    setWindowTitle(QStringLiteral("Tickwell"));
    setWindowIcon(programIcon());
    setFixedSize(Twips::size(ClientWidth, ClientHeight));
    setProperty("helpTopic", HelpTopic);

    // The timer, then the labels, then the menu: of two overlapping children the later one is drawn on top, and
    // lblTime overlaps the lower edge of lblDate (it reaches below the client area, which clips it).
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    m_timer1->setTimerType(Qt::PreciseTimer);
    connect(m_timer1, &QTimer::timeout, this, &frmClock::onTimer1);

    m_lblDate = makeLabel(this, "lblDate", QStringLiteral("Date"), 96, 0, 1452, 204);
    QPalette datePalette = m_lblDate->palette();
    datePalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_lblDate->setPalette(datePalette);
    QFont dateFont(QStringLiteral("Arial"));
    dateFont.setPointSizeF(9);
    dateFont.setBold(true);
    m_lblDate->setFont(dateFont);

    // lblTime keeps the palette's window-text colour: the system's.
    m_lblTime = makeLabel(this, "lblTime", QStringLiteral("Time"), 96, 192, 1452, 372);
    QFont timeFont(QStringLiteral("MS Sans Serif"));
    timeFont.setPointSizeF(13.5);
    timeFont.setBold(true);
    m_lblTime->setFont(timeFont);

    // The clock has no buttons and no menu bar: the labels, which fill it, tell how to reach the menu and help.
    refreshToolTip();

    // The labels do not take the press themselves, so that all three places open the same menu.
    m_lblDate->installEventFilter(this);
    m_lblTime->installEventFilter(this);

    buildMenu();
}

frmClock::~frmClock() = default;

void frmClock::setUnseenReminders(int count)
{
    if (count == m_unseenReminders)
        return;
    m_unseenReminders = count;
    refreshToolTip();
}

QString frmClock::toolTipText() const
{
    // What closed while no one was looking, the schedule count (the window manager's buttons may cut the caption
    // short), then how to reach the menu and help.
    QStringList lines;
    if (m_unseenReminders > 0)
        lines << (m_unseenReminders == 1 ? QStringLiteral("1 reminder closed unseen")
                                         : QStringLiteral("%1 reminders closed unseen").arg(m_unseenReminders)) +
                     QStringLiteral(": right-click and choose Recent Reminders");
    if (!m_schedulesLine.isEmpty())
        lines << m_schedulesLine;
    lines << QStringLiteral("Right-click for the menu, F1 for help");
    return lines.join(QLatin1Char('\n'));
}

void frmClock::refreshToolTip()
{
    const QString text = toolTipText();
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_lblDate), static_cast<QWidget*>(m_lblTime)})
        if (w && w->toolTip() != text)
            w->setToolTip(text);
}

ClockView& frmClock::view()
{
    return *m_view;
}

CaptionSink& frmClock::captionSink()
{
    return *m_caption;
}

void frmClock::buildMenu()
{
    m_mnuFile = new QMenu(this);
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    m_mnuFile->setTitle(QStringLiteral("Pop Up Menu"));
    m_mnuFile->setProperty("helpTopic", MenuHelpTopic);
    m_mnuFile->installEventFilter(this);

    const auto entry = [this](const char* name, const QString& caption) {
        QAction* action = m_mnuFile->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    const auto separator = [this](const char* name) { m_mnuFile->addSeparator()->setObjectName(QLatin1String(name)); };

    m_mnuHelp = entry("mnuHelp", QStringLiteral("&Help"));
    separator("Spacer1");
    m_mnuSchedules = entry("mnuSchedules", QStringLiteral("&Schedules"));
    m_mnuSchedules->setProperty("helpTopic", SchedulesHelpTopic);
    m_mnuAllItems = entry("mnuAllItems", QStringLiteral("All &Items"));
    m_mnuAllItems->setProperty("helpTopic", AllItemsHelpTopic);
    m_mnuRecent = entry("mnuRecent", QStringLiteral("&Recent Reminders"));
    m_mnuTime = entry("mnuTime", QStringLiteral("Set &Time/Date"));
    separator("Spacer2");
    m_mnuClose = entry("mnuClose", QStringLiteral("&Close"));
    separator("spacer4");
    // Checked while the desktop's autostart entry is there and starts this program: read again each time the
    // menu opens, since the user may have changed or removed the file meanwhile.
    m_mnuLogin = entry("mnuLogin", QStringLiteral("Start at &Login"));
    m_mnuLogin->setCheckable(true);
    m_mnuLogin->setProperty("helpTopic", LoginHelpTopic);
    m_mnuAbout = entry("mnuAbout", QStringLiteral("&About"));
}

int frmClock::msUntilNextTick(qint64 wallClockMs)
{
    const int intoHalf = static_cast<int>(((wallClockMs % 500) + 500) % 500);
    int wait = 500 - intoHalf;
    // Woken just before a boundary: this tick stands for that boundary, the next one is due at the one after.
    if (wait < 100)
        wait += 500;
    return wait;
}

void frmClock::startTimer1()
{
    m_timer1->start(msUntilNextTick(QDateTime::currentMSecsSinceEpoch()));
}

void frmClock::stopTimer1()
{
    m_timer1->stop();
}

void frmClock::onTimer1()
{
    // Re-armed before the tick runs: a tick that waits in a modal message box must not stop the clock.
    startTimer1();
    emit timer1Fired();
}

void frmClock::popUpMenu(const QPoint& globalPos)
{
    m_mnuFile->popup(globalPos);
    emit popUpMenuOpened(globalPos);
}

bool frmClock::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        emit activated();
    // The clock has no minimise button, but some window managers draw one anyway; minimised, the clock would
    // be gone, with no task bar entry to bring it back. It comes back at once.
    if (e->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                showNormal();
                raise();
            }
        });
    return QWidget::event(e);
}

void frmClock::mousePressEvent(QMouseEvent* e)
{
    if (opensMenu(e->button())) {
        popUpMenu(e->globalPosition().toPoint());
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void frmClock::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        showHelpTopic(HelpTopic);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmClock::closeEvent(QCloseEvent* e)
{
    e->accept();
    emit unloadRequested();
}

bool frmClock::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_lblDate || watched == m_lblTime) {
        // The second press of a double click arrives as a double-click event: it is a press all the same.
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(e);
            if (opensMenu(mouse->button())) {
                popUpMenu(mouse->globalPosition().toPoint());
                return true;
            }
        }
        return false;
    }
    if (watched == m_mnuFile && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // The highlighted entry's topic, or the menu's own for an entry without one.
            int topic = MenuHelpTopic;
            if (QAction* active = m_mnuFile->activeAction()) {
                const QVariant own = active->property("helpTopic");
                if (own.isValid())
                    topic = own.toInt();
            }
            m_mnuFile->hide();
            showHelpTopic(topic);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void frmClock::showHelpTopic(int topic)
{
    if (m_help)
        m_help->showTopic(topic);
}
