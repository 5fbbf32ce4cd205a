#include "ui/reminder/frmMsgOut.h"

#include "data/MessageBox.h"
#include "data/ProgramInfo.h"
#include "platform/gui/OuterFrame.h"
#include "platform/gui/Twips.h"
#include "platform/gui/WindowFlags.h"
#include "time/DateStamp.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {
// How much of a cut-off line its tooltip shows.
constexpr qsizetype TooltipTextLimit = 2000;

// The labels' font. Where "MS Sans Serif" is missing (any Linux desktop) the font matcher picks a sans face.
QFont labelFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

void setColours(QWidget* widget, const QColor& background, const QColor& text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The widest first line of an entry in the user's date form: a two-digit day and month, the month name that
// takes most room where the form spells it, an evening time, and a repeat with a cycle.
struct LineOneSample
{
    QString first;
    QString repeat;
    QString last;
};

LineOneSample widestLineOne(const QFontMetricsF& metrics)
{
    QString widestDate;
    for (int month = 1; month <= 12; ++month) {
        const QString date = FormatStamp(MakeDate(2026, month, 28), u"short date");
        if (metrics.horizontalAdvance(date) > metrics.horizontalAdvance(widestDate))
            widestDate = date;
    }
    const QString when = widestDate + QStringLiteral(" ") + FormatStamp(MakeTime(23, 58, 0), u"short time");
    return {QStringLiteral("1st: ") + when, QStringLiteral("[00:00/12months]"), QStringLiteral("Last: ") + when};
}

// The engine gives each entry 600 twips for its three lines, and writes line 1 in three pieces at columns 2, 24
// and 44 of the font's average character width. A font fits when both weights keep to the line height, each
// piece ends a blank before the next column, and the last piece ends inside the canvas.
bool fitsTheEntry(const QFont& font, const QPaintDevice* canvas, qreal canvasWidth)
{
    const qreal budget = frmMsgOut::LineTwips * Twips::dpi() / 1440.0;
    QFont bold = font;
    bold.setBold(!font.bold());
    const QFontMetricsF metrics(font, canvas);
    if (metrics.lineSpacing() > budget || QFontMetricsF(bold, canvas).lineSpacing() > budget)
        return false;
    const LineOneSample line = widestLineOne(metrics);
    const qreal column = std::max<qreal>(1.0, metrics.averageCharWidth());
    const qreal gap = metrics.horizontalAdvance(QLatin1Char(' '));
    return column * 1 + metrics.horizontalAdvance(line.first) + gap <= column * 23 &&
           column * 23 + metrics.horizontalAdvance(line.repeat) + gap <= column * 43 &&
           column * 43 + metrics.horizontalAdvance(line.last) < canvasWidth - 1;
}

// The canvas font: the largest size, from the window's font down, at which an entry fits (see above), in the
// window's own face where that fits, else in the first narrower face that does. The desktop's usual faces have
// digits wider than their average character, so their first piece runs into the second at any size; a narrow
// or a monospaced face keeps the pieces apart. Below the smallest readable size the window's face is kept.
QFont searchCanvasFont(const QFont& windowFont, const QPaintDevice* canvas, qreal canvasWidth)
{
    static const QStringList narrowerFaces = {
        QStringLiteral("Liberation Sans Narrow"),
        QStringLiteral("Nimbus Sans Narrow"),
        QStringLiteral("Arial Narrow"),
        QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("Liberation Sans"),
        QStringLiteral("Nimbus Sans"),
        QStringLiteral("Arial"),
        QStringLiteral("DejaVu Sans Mono"),
        QStringLiteral("Liberation Mono"),
    };
    constexpr qreal SmallestPoints = 6.0;
    QFont font = windowFont;
    const qreal startPoints = std::max(SmallestPoints, QFontInfo(windowFont).pointSizeF());
    for (qreal points = startPoints; points >= SmallestPoints; points -= 0.25) {
        font = windowFont;
        font.setPointSizeF(points);
        if (fitsTheEntry(font, canvas, canvasWidth))
            return font;
        for (const QString& face : narrowerFaces) {
            QFont narrower(face, -1, font.weight(), font.italic());
            narrower.setPointSizeF(points);
            if (fitsTheEntry(narrower, canvas, canvasWidth))
                return narrower;
        }
    }
    return font;
}

// Every reminder window of a run asks the same question; the search measures many faces and sizes, so the
// answer is kept for the window font, the date form and the screen it was found for.
QFont fittedCanvasFont(const QFont& windowFont, const QPaintDevice* canvas, qreal canvasWidth)
{
    static QHash<QString, QFont> found;
    const QString key = windowFont.toString() + QLatin1Char('|') + QLocale().name() + QLatin1Char('|') +
                        QString::number(Twips::dpi()) + QLatin1Char('|') + QString::number(canvasWidth);
    const auto known = found.constFind(key);
    if (known != found.constEnd())
        return *known;
    const QFont font = searchCanvasFont(windowFont, canvas, canvasWidth);
    found.insert(key, font);
    return font;
}

// The room the canvas's scroll bar takes at the right edge when a batch reaches below Frame1.
int scrollBarExtent(const QWidget* window)
{
    return window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
}

// The message line's font: OK's, bold, and not smaller than the fitted font of the dates.
QFont messageFont(const QFont& buttonFont, const QFont& fitted)
{
    // Family and size set explicitly: a font that inherits them would take them from whatever it is drawn on.
    QFont font = buttonFont;
    font.setFamilies(QFontInfo(buttonFont).family().isEmpty() ? buttonFont.families()
                                                              : QStringList{QFontInfo(buttonFont).family()});
    if (buttonFont.pixelSize() > 0)
        font.setPixelSize(buttonFont.pixelSize());
    else
        font.setPointSizeF(QFontInfo(buttonFont).pointSizeF());
    font.setBold(true);
    const qreal fittedPoints = QFontInfo(fitted).pointSizeF();
    if (QFontInfo(font).pointSizeF() < fittedPoints)
        font.setPointSizeF(fittedPoints);
    return font;
}

QString intervalText(int minutes)
{
    if (minutes % 60 == 0)
        return minutes == 60 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(minutes / 60);
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

QString appNameCaption()
{
    return ProgramInfo::productName() + QStringLiteral(" v") + QString::number(ProgramInfo::versionMajor()) +
           QLatin1Char('.') + QString::number(ProgramInfo::versionMinor()) + QLatin1Char('.') +
           QString::number(ProgramInfo::versionRevision());
}
} // namespace

double frmMsgOut::KeptTwips::read(int actualPixels) const
{
    return actualPixels == pixels ? twips : Twips::fromPixels(actualPixels);
}

void frmMsgOut::KeptTwips::keep(double value, int actualPixels)
{
    // A value that the widget could not take (clamped, or moved by the window manager) is not kept.
    twips = Twips::toPixels(value) == actualPixels ? value : Twips::fromPixels(actualPixels);
    pixels = actualPixels;
}

frmMsgOut::frmMsgOut(double tallestOuterHeight, const QMargins& frameEstimate)
    : QWidget(nullptr, WindowFlags::noButtonsTool() | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmMsgOut"));
    setWindowTitle(QStringLiteral("Messages"));
    // A reminder must not take the keyboard from the program the user is typing into.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // It is seldom the active window, and the tooltip over a cut-off line is for reading it all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Closing a reminder never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setColours(this, background(), QColor(0, 0, 0));

    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    setColours(m_frame1, QColor(192, 192, 192), QColor(255, 255, 255));

    m_butOK = new QPushButton(QStringLiteral("OK"), m_frame1);
    m_butOK->setObjectName(QStringLiteral("butOK"));
    // Only a click gives OK the focus: if a window manager activates the window anyway, a key typed for
    // another program finds no focused button to press.
    m_butOK->setFocusPolicy(Qt::ClickFocus);
    m_butOK->setAutoDefault(false);
    m_butOK->setGeometry(Twips::rect(3168, 192, 780, 396));
    connect(m_butOK, &QPushButton::clicked, this, &QWidget::close);

    m_lblAppName = new QLabel(m_frame1);
    m_lblAppName->setObjectName(QStringLiteral("lblAppName"));
    m_lblAppName->setTextFormat(Qt::PlainText);
    m_lblAppName->setGeometry(Twips::rect(192, 192, 2796, 396));
    m_lblAppName->setAlignment(Qt::AlignCenter);
    m_lblAppName->setWordWrap(true);
    m_lblAppName->setFont(labelFont());
    QPalette appNamePalette = m_lblAppName->palette();
    appNamePalette.setColor(QPalette::WindowText, QColor(0, 0, 192));
    m_lblAppName->setPalette(appNamePalette);

    m_lblTimeout = new QLabel(m_frame1);
    m_lblTimeout->setObjectName(QStringLiteral("lblTimeout"));
    m_lblTimeout->setTextFormat(Qt::PlainText);
    m_lblTimeout->setGeometry(Twips::rect(4320, 288, 492, 300));
    setColours(m_lblTimeout, QColor(0, 0, 0), QColor(255, 0, 0));
    m_lblTimeout->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_lblTimeout->setLineWidth(1);
    m_lblTimeout->setAlignment(Qt::AlignCenter);
    m_lblTimeout->setFont(labelFont());

    // Over the canvas's right edge, from its top down to Frame1, and only while the entries reach below Frame1.
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("canvasScroll"));
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] { update(); });

    // Snooze, under OK: the whole batch comes back after the default interval, or after one chosen from its arrow.
    // The arrow is a glyph of the caption, and its menu is made when first asked for: a button that the style draws
    // with a menu arrow holds on to memory with every reminder window, and a window is made every minute.
    m_butSnooze = new QToolButton(m_frame1);
    m_butSnooze->setObjectName(QStringLiteral("butSnooze"));
    m_butSnooze->setText(QStringLiteral("&Snooze  \u25BE"));
    m_butSnooze->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Reached by Tab once the window is active; a click gives it the focus too.
    m_butSnooze->setFocusPolicy(Qt::StrongFocus);
    m_butSnooze->setGeometry(Twips::rect(3168, 660, 1644, 396));
    connect(m_butSnooze, &QToolButton::clicked, this, [this] {
        m_snoozed = true;
        emit snoozeRequested(m_snoozeMinutes);
    });
    m_butSnooze->installEventFilter(this);
    setSnoozeMinutes(m_snoozeMinutes);

    m_frame1->setGeometry(Twips::rect(96, 384, 5004, FrameHeightTwips));
    m_frameLeft.keep(96, m_frame1->x());
    m_frameTop.keep(384, m_frame1->y());
    m_frameWidth.keep(5004, m_frame1->width());
    m_frameHeight.keep(FrameHeightTwips, m_frame1->height());

    // Fixed border: the client area takes no size from the user, only from setOuterHeight.
    setFixedSize(Twips::size(ClientWidth, DesignHeight));
    m_clientWidth.keep(ClientWidth, width());
    m_clientHeight.keep(DesignHeight, height());
    m_frameEstimate = frameEstimate.isNull() ? OuterFrame::styleEstimate(this) : frameEstimate;

    m_textColour = QColor(0, 0, 0);
    m_tallestOuter = tallestOuterHeight;

    // Creation steps: the top-left corner of the screen; topmost is in the flags above, from the first map on;
    // the program's name and version.
    setOuterLeft(0);
    setOuterTop(0);
    m_lblAppName->setText(appNameCaption());

    // The window itself holds the keyboard focus when it becomes active, not Snooze: the keys then go where they
    // went before there was a Snooze button (OK's keys once the window is active), and Tab moves
    // on to Snooze.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);
}

frmMsgOut::~frmMsgOut() = default;

double frmMsgOut::outerLeft() const
{
    return m_left.read(x());
}

double frmMsgOut::outerTop() const
{
    return m_top.read(y());
}

double frmMsgOut::outerWidth() const
{
    const QMargins margins = frameMargins();
    return m_clientWidth.read(width()) + Twips::fromPixels(margins.left() + margins.right());
}

double frmMsgOut::outerHeight() const
{
    const QMargins margins = frameMargins();
    return m_outerHeight.read(height() + margins.top() + margins.bottom());
}

void frmMsgOut::setOuterLeft(double twips)
{
    move(Twips::toPixels(twips), y());
    m_left.keep(twips, x());
}

void frmMsgOut::setOuterTop(double twips)
{
    move(x(), Twips::toPixels(twips));
    m_top.keep(twips, y());
}

void frmMsgOut::setOuterHeight(double twips)
{
    const QMargins margins = frameMargins();
    const int vertical = margins.top() + margins.bottom();
    m_heightCut = m_tallestOuter > 0.0 && twips > m_tallestOuter;
    if (m_heightCut)
        twips = m_tallestOuter;
    const int client = std::clamp(Twips::toPixels(twips) - vertical, 1, MaxClientPixels);
    setFixedSize(width(), client);
    m_renderedValid = false;
    m_outerHeight.keep(twips, height() + vertical);
    updateScrolling();
    m_clientHeight.keep(twips - Twips::fromPixels(vertical), height());
}

void frmMsgOut::setTallestOuterHeight(double twips)
{
    m_tallestOuter = twips;
}

double frmMsgOut::clientWidth() const
{
    return m_clientWidth.read(width());
}

double frmMsgOut::clientHeight() const
{
    return m_clientHeight.read(height());
}

bool frmMsgOut::frameKnown() const
{
    return OuterFrame::drawn(this).has_value();
}

QMargins frmMsgOut::frameMargins() const
{
    return OuterFrame::drawn(this).value_or(m_frameEstimate);
}

void frmMsgOut::setFrameEstimate(const QMargins& margins)
{
    m_frameEstimate = margins;
}

double frmMsgOut::frameWidth() const
{
    return m_frameWidth.read(m_frame1->width());
}

double frmMsgOut::frameHeight() const
{
    return m_frameHeight.read(m_frame1->height());
}

double frmMsgOut::frameLeft() const
{
    return m_frameLeft.read(m_frame1->x());
}

double frmMsgOut::frameTop() const
{
    return m_frameTop.read(m_frame1->y());
}

void frmMsgOut::setFramePosition(double left, double top)
{
    m_frame1->move(Twips::point(left, top));
    m_frameLeft.keep(left, m_frame1->x());
    m_frameTop.keep(top, m_frame1->y());
    updateScrolling();
}

void frmMsgOut::setTimeoutCaption(const QString& text)
{
    // A display time of ten minutes or more counts down in five characters and more, wider than the label at
    // its design font: the font then gets smaller, so that 10:00 is never read as 0:00.
    QFont font = labelFont();
    const int room = m_lblTimeout->contentsRect().width();
    while (font.pointSizeF() > 5.0 && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    if (font != m_lblTimeout->font())
        m_lblTimeout->setFont(font);
    m_lblTimeout->setText(text);
}

void frmMsgOut::setSnoozeMinutes(int minutes)
{
    m_snoozeMinutes = minutes;
    m_butSnooze->setToolTip(QStringLiteral("Snooze (Alt+S): all these reminders come back in %1; the arrow (Alt+Down) "
                                           "offers other times")
                                .arg(intervalText(minutes)));
}

QMenu* frmMsgOut::snoozeMenu()
{
    if (!m_mnuSnooze) {
        m_mnuSnooze = new QMenu(this);
        m_mnuSnooze->setObjectName(QStringLiteral("mnuSnooze"));
        for (const int minutes : SnoozeChoices) {
            QAction* choice = m_mnuSnooze->addAction(intervalText(minutes));
            choice->setObjectName(QStringLiteral("mnuSnooze%1").arg(minutes));
            connect(choice, &QAction::triggered, this, [this, minutes] {
                m_snoozed = true;
                emit snoozeRequested(minutes);
            });
        }
    }
    return m_mnuSnooze;
}

void frmMsgOut::showSnoozeMenu()
{
    // Not modal: the ticks go on, and the countdown may still close the window with the menu open.
    snoozeMenu()->popup(m_butSnooze->mapToGlobal(QPoint(0, m_butSnooze->height())));
}

bool frmMsgOut::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_butSnooze) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The arrow at the button's right end, or a right click anywhere on it: the other intervals.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton ||
                (mouse->button() == Qt::LeftButton &&
                 mouse->position().x() >= m_butSnooze->width() - ArrowZonePixels)) {
                showSnoozeMenu();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            // Keys reach Snooze only in the active window, and only after Tab has put the focus on it.
            const auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && modifiers == Qt::AltModifier)) {
                showSnoozeMenu();
                return true;
            }
            const bool presses =
                key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // A key held down from before (its repeats) presses nothing, as for OK.
            if (presses && key->isAutoRepeat())
                return true;
            if (presses && modifiers == Qt::NoModifier && key->key() != Qt::Key_Space) {
                m_butSnooze->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMsgOut::setTextColour(const QColor& colour)
{
    m_textColour = colour;
}

bool frmMsgOut::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = cutOffTextAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // A message may hold anything, markup too: it is shown as the text it is, wrapped at the window's
            // width, and shortened like a box's text, since a tooltip lays out every character it is given.
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<table width=%1><tr><td style='white-space:pre-wrap'>").arg(width()) +
                                   shortenedForBox(text, TooltipTextLimit).toHtmlEscaped() +
                                   QStringLiteral("</td></tr></table>"),
                               this);
        }
        return true;
    }
    return QWidget::event(event);
}

// Enter, Escape and Space press OK once the window manager has made the reminder the active window (Alt+Tab, a
// click on its title or into it): keys reach it only then. It never asks for the keyboard itself, so keys typed
// into another program when it appears stay there. A key held down from before (its repeats) presses nothing.
void frmMsgOut::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
        if (plain && !event->isAutoRepeat() && isActiveWindow()) {
            m_butOK->click();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (plain && m_scroll->isVisible()) {
            const int key = event->key();
            const QAbstractSlider::SliderAction action = key == Qt::Key_Up       ? QAbstractSlider::SliderSingleStepSub
                                                         : key == Qt::Key_Down   ? QAbstractSlider::SliderSingleStepAdd
                                                         : key == Qt::Key_PageUp ? QAbstractSlider::SliderPageStepSub
                                                         : key == Qt::Key_PageDown ? QAbstractSlider::SliderPageStepAdd
                                                         : key == Qt::Key_Home     ? QAbstractSlider::SliderToMinimum
                                                                                   : QAbstractSlider::SliderToMaximum;
            m_scroll->triggerAction(action);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void frmMsgOut::wheelEvent(QWheelEvent* event)
{
    if (m_scroll->isVisible())
        QCoreApplication::sendEvent(m_scroll, event);
    else
        QWidget::wheelEvent(event);
}

// The canvas has fonts of its own, with the bold flag that the engine sets: setting the widget's font instead
// would turn OK bold as well.
void frmMsgOut::setBold(bool bold)
{
    m_bold = bold;
}

QFont frmMsgOut::canvasFont() const
{
    prepareCanvas();
    return fontOf(m_bold);
}

const QFontMetricsF& frmMsgOut::metricsOf(bool bold) const
{
    prepareCanvas();
    return bold ? *m_messageMetrics : *m_metrics;
}

qreal frmMsgOut::widthOf(const Piece& piece) const
{
    if (piece.width < 0)
        piece.width = metricsOf(piece.bold).horizontalAdvance(piece.text);
    return piece.width;
}

qreal frmMsgOut::columnWidth() const
{
    return std::max<qreal>(1.0, metricsOf(false).averageCharWidth());
}

qreal frmMsgOut::lineHeight() const
{
    return metricsOf(m_bold).lineSpacing();
}

void frmMsgOut::writeAt(int column, const QString& text, bool endsLine)
{
    const QFontMetricsF& metrics = metricsOf(m_bold);
    const qreal columnWidth = this->columnWidth();
    const qreal columnLeft = (std::max(column, 1) - 1) * columnWidth;
    if (m_writePosition.x() >= columnLeft + columnWidth) {
        m_writePosition = QPointF(columnLeft, m_writePosition.y() + metrics.lineSpacing());
    } else {
        // On column n already (the previous text ended inside it): go on from there rather than move back
        // over the end of that text.
        m_writePosition.setX(std::max(m_writePosition.x(), columnLeft));
    }

    if (!text.isEmpty()) {
        m_pieces.push_back(Piece{m_writePosition, text, m_textColour.rgb(), m_bold});
        m_writtenBottom = std::max(m_writtenBottom, m_writePosition.y() + metrics.lineSpacing());
        m_renderedValid = false;
        if (isVisible()) {
            updateScrolling();
            update(QRectF(0, m_writePosition.y() - scrollOffset(), width(), metrics.lineSpacing()).toAlignedRect());
        }
    }
    if (endsLine) {
        // Where a text that ends its line ends is never needed: its width is measured only if it is shown.
        m_writePosition = QPointF(0, m_writePosition.y() + metrics.lineSpacing());
    } else {
        m_writePosition.rx() += text.isEmpty() ? 0.0 : widthOf(m_pieces.back());
    }
}

double frmMsgOut::writtenHeight() const
{
    // A line that has been ended leaves the write position at the start of the next one, which is the
    // bottom of the line above; a line still open reaches one line height further down.
    const qreal bottom = m_writePosition.x() > 0 ? m_writePosition.y() + lineHeight() : m_writePosition.y();
    return Twips::fromPixels(bottom);
}

void frmMsgOut::prepareCanvas() const
{
    if (m_prepared)
        return;
    m_prepared = true;
    m_font = fittedCanvasFont(font(), this, Twips::toPixels(ClientWidth) - scrollBarExtent(this));
    m_messageFont = messageFont(m_butOK->font(), m_font);
    m_metrics.emplace(m_font, this);
    m_messageMetrics.emplace(m_messageFont, this);
    m_tallestLine = std::max(m_metrics->lineSpacing(), m_messageMetrics->lineSpacing());
}

std::pair<std::size_t, std::size_t> frmMsgOut::piecesBetween(qreal top, qreal bottom) const
{
    // The pieces stand in the order written, which is from the top down.
    const auto first = std::lower_bound(m_pieces.begin(), m_pieces.end(), top - m_tallestLine,
                                        [](const Piece& piece, qreal y) { return piece.at.y() < y; });
    const auto last =
        std::upper_bound(first, m_pieces.end(), bottom, [](qreal y, const Piece& piece) { return y < piece.at.y(); });
    return {std::size_t(first - m_pieces.begin()), std::size_t(last - m_pieces.begin())};
}

namespace {
// What of a text can be seen in width pixels: no glyph is drawn narrower than half a pixel, so the rest lies
// beyond the right edge, and a megabyte of message is not laid out at every paint.
QString visiblePart(const QString& text, qreal width)
{
    if (width <= 0)
        return QString();
    qsizetype keep = static_cast<qsizetype>(std::ceil(width)) * 2 + 8;
    if (text.size() <= keep)
        return text;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep);
}

void drawPieces(QPainter& painter, const auto& pieces, std::size_t first, std::size_t last, qreal offset, qreal width,
                const QFont& regular, const QFont& bold, const QFontMetricsF& regularMetrics,
                const QFontMetricsF& boldMetrics)
{
    std::optional<bool> fontBold;
    for (std::size_t i = first; i < last; ++i) {
        const auto& piece = pieces[i];
        if (fontBold != piece.bold) {
            painter.setFont(piece.bold ? bold : regular);
            fontBold = piece.bold;
        }
        painter.setPen(QColor(piece.colour));
        const qreal ascent = piece.bold ? boldMetrics.ascent() : regularMetrics.ascent();
        // No wrapping: what passes the right edge of the canvas is cut off.
        painter.drawText(QPointF(piece.at.x(), piece.at.y() - offset + ascent),
                         visiblePart(piece.text, width - piece.at.x()));
    }
}
} // namespace

const QImage& frmMsgOut::canvas() const
{
    prepareCanvas();
    if (m_renderedValid)
        return m_rendered;
    const int height = std::min(MaxClientPixels, std::max(this->height(), int(std::ceil(m_writtenBottom))));
    const qreal ratio = devicePixelRatioF();
    m_rendered = QImage(QSize(Twips::toPixels(ClientWidth), height) * ratio, QImage::Format_RGB32);
    m_rendered.setDevicePixelRatio(ratio);
    // Point sizes resolve at the screen's logical DPI, as they do for the window's own text.
    m_rendered.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    m_rendered.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    m_rendered.fill(background());
    QPainter painter(&m_rendered);
    const auto [first, last] = piecesBetween(0, height);
    drawPieces(painter, m_pieces, first, last, 0, Twips::toPixels(ClientWidth), m_font, m_messageFont, *m_metrics,
               *m_messageMetrics);
    m_renderedValid = true;
    return m_rendered;
}

int frmMsgOut::canvasBottom() const
{
    // While the entries reach below Frame1 in a window as tall as the screen, the canvas ends at Frame1's top;
    // else it takes the whole client area, and Frame1 lies above whatever is written under it.
    return m_scroll->isVisible() ? m_frame1->y() : height();
}

int frmMsgOut::visibleRight() const
{
    return m_scroll->isVisible() ? m_scroll->x() : width();
}

int frmMsgOut::scrollOffset() const
{
    return m_scroll->isVisible() ? m_scroll->value() : 0;
}

void frmMsgOut::updateScrolling()
{
    const int shown = m_frame1->y();
    const int below = static_cast<int>(std::ceil(m_writtenBottom)) - shown;
    const bool scrolls = m_heightCut && below > 0 && shown > 0;
    if (scrolls) {
        const int extent = scrollBarExtent(this);
        m_scroll->setGeometry(width() - extent, 0, extent, shown);
        m_scroll->setRange(0, below);
        m_scroll->setPageStep(shown);
        // One wheel step or arrow key moves by one line of dates, a page by what the canvas shows.
        m_scroll->setSingleStep(std::max(1, static_cast<int>(m_metrics->lineSpacing())));
    }
    if (scrolls != m_scroll->isVisible()) {
        m_scroll->setVisible(scrolls);
        update();
    }
}

QString frmMsgOut::cutOffTextAt(const QPoint& pos) const
{
    bool cut = false;
    const QString text = lineTextAt(pos, &cut);
    return cut ? text : QString();
}

QString frmMsgOut::lineTextAt(const QPoint& pos, bool* cutOff) const
{
    if (cutOff)
        *cutOff = false;
    if (m_pieces.empty() || pos.x() < 0 || pos.x() >= visibleRight() || pos.y() < 0 || pos.y() >= canvasBottom() ||
        m_frame1->geometry().contains(pos))
        return QString();
    const qreal y = pos.y() + scrollOffset();
    const auto [first, last] = piecesBetween(y, y);
    // The line under the pointer: the pieces written at one height whose line reaches down past y.
    std::optional<qreal> lineTop;
    for (std::size_t i = last; i-- > first;) {
        const Piece& piece = m_pieces[i];
        if (piece.at.y() <= y && y < piece.at.y() + metricsOf(piece.bold).lineSpacing()) {
            lineTop = piece.at.y();
            break;
        }
    }
    if (!lineTop)
        return QString();
    QString whole;
    bool cut = false;
    const qreal right = visibleRight();
    for (std::size_t i = first; i < last; ++i) {
        const Piece& piece = m_pieces[i];
        if (piece.at.y() != *lineTop)
            continue;
        if (!whole.isEmpty())
            whole += QStringLiteral("  ");
        whole += piece.text;
        if (!cut) {
            const QString shown = visiblePart(piece.text, right - piece.at.x());
            cut = shown.size() < piece.text.size() ||
                  piece.at.x() + metricsOf(piece.bold).horizontalAdvance(piece.text) > right;
        }
    }
    if (cutOff)
        *cutOff = cut;
    return whole;
}

void frmMsgOut::paintEvent(QPaintEvent* event)
{
    prepareCanvas();
    QPainter painter(this);
    const QRect area = event->rect().intersected(QRect(0, 0, visibleRight(), canvasBottom()));
    if (area.isEmpty())
        return;
    painter.setClipRect(area);
    const int offset = scrollOffset();
    const auto [first, last] = piecesBetween(area.top() + offset, area.bottom() + 1 + offset);
    drawPieces(painter, m_pieces, first, last, offset, visibleRight(), m_font, m_messageFont, *m_metrics,
               *m_messageMetrics);
}

void frmMsgOut::resizeEvent(QResizeEvent* event)
{
    updateScrolling();
    QWidget::resizeEvent(event);
}

void frmMsgOut::showEvent(QShowEvent* event)
{
    updateScrolling();
    QWidget::showEvent(event);
}

void frmMsgOut::closeEvent(QCloseEvent* event)
{
    event->accept();
    // A snooze has been told already; the close that follows it is no OK.
    if (!m_snoozed)
        emit discardRequested();
}
