#include "ui/reminder/frmMsgOut.h"

#include "data/ProgramInfo.h"
#include "platform/gui/Twips.h"
#include "platform/gui/WindowFlags.h"
#include "time/DateStamp.h"

#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace {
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

frmMsgOut::frmMsgOut(double canvasHeightHint, const QMargins& frameEstimate)
    : QWidget(nullptr, WindowFlags::noButtonsTool() | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmMsgOut"));
    setWindowTitle(QStringLiteral("Messages"));
    // A reminder must not take the keyboard from the program the user is typing into.
    setAttribute(Qt::WA_ShowWithoutActivating);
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

    m_frame1->setGeometry(Twips::rect(96, 384, 5004, 684));
    m_frameLeft.keep(96, m_frame1->x());
    m_frameTop.keep(384, m_frame1->y());
    m_frameWidth.keep(5004, m_frame1->width());
    m_frameHeight.keep(684, m_frame1->height());

    // Fixed border: the client area takes no size from the user, only from setOuterHeight.
    setFixedSize(Twips::size(ClientWidth, DesignHeight));
    m_clientWidth.keep(ClientWidth, width());
    m_clientHeight.keep(DesignHeight, height());
    m_frameEstimate = frameEstimate.isNull() ? styleFrameEstimate(this) : frameEstimate;

    m_textColour = QColor(0, 0, 0);
    m_canvasHintPixels = Twips::toPixels(canvasHeightHint);

    // Creation steps: the top-left corner of the screen; topmost is in the flags above, from the first map on;
    // the program's name and version.
    setOuterLeft(0);
    setOuterTop(0);
    m_lblAppName->setText(appNameCaption());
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
    const int client = std::clamp(Twips::toPixels(twips) - vertical, 1, MaxCanvasPixels);
    setFixedSize(width(), client);
    // A hidden window gets its resize event only when shown; the engine writes before that.
    prepareCanvas();
    ensureCanvasHeight(height());
    m_outerHeight.keep(twips, height() + vertical);
    m_clientHeight.keep(twips - Twips::fromPixels(vertical), height());
}

double frmMsgOut::clientWidth() const
{
    return m_clientWidth.read(width());
}

double frmMsgOut::clientHeight() const
{
    return m_clientHeight.read(height());
}

std::optional<QMargins> frmMsgOut::shownFrame() const
{
    if (!testAttribute(Qt::WA_WState_Created) || !windowHandle())
        return std::nullopt;
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (outer.size() == inner.size())
        return std::nullopt;
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

bool frmMsgOut::frameKnown() const
{
    return shownFrame().has_value();
}

QMargins frmMsgOut::frameMargins() const
{
    return shownFrame().value_or(m_frameEstimate);
}

void frmMsgOut::setFrameEstimate(const QMargins& margins)
{
    m_frameEstimate = margins;
}

QMargins frmMsgOut::styleFrameEstimate(const QWidget* window)
{
    const QStyle* style = window->style();
    const int titleBar = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    return QMargins(border, titleBar + border, border, border);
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

void frmMsgOut::setTextColour(const QColor& colour)
{
    m_textColour = colour;
}

void frmMsgOut::mousePressEvent(QMouseEvent* event)
{
    m_clickedInto = true;
    QWidget::mousePressEvent(event);
}

void frmMsgOut::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
        if (m_clickedInto && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            m_butOK->click();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// The canvas has a font of its own: the window's font at creation (fitted to the line height above), with the bold
// flag that the engine sets.
// Setting the widget's font instead would turn OK bold as well.
void frmMsgOut::setBold(bool bold)
{
    prepareCanvas();
    m_font->setBold(bold);
}

qreal frmMsgOut::columnWidth() const
{
    prepareCanvas();
    return std::max<qreal>(1.0, QFontMetricsF(*m_font, &m_canvas).averageCharWidth());
}

qreal frmMsgOut::lineHeight() const
{
    prepareCanvas();
    return QFontMetricsF(*m_font, &m_canvas).lineSpacing();
}

void frmMsgOut::writeAt(int column, const QString& text, bool endsLine)
{
    prepareCanvas();
    const QFontMetricsF metrics(*m_font, &m_canvas);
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
        ensureCanvasHeight(static_cast<int>(std::ceil(m_writePosition.y() + metrics.lineSpacing())));
        QPainter painter(&m_canvas);
        painter.setFont(*m_font);
        painter.setPen(m_textColour);
        // No wrapping: the image ends at the right edge of the client area and cuts the rest off.
        painter.drawText(QPointF(m_writePosition.x(), m_writePosition.y() + metrics.ascent()), text);
        const QRectF line(0, m_writePosition.y(), width(), metrics.lineSpacing());
        update(line.toAlignedRect());
    }
    m_writePosition.rx() += metrics.horizontalAdvance(text);
    if (endsLine)
        m_writePosition = QPointF(0, m_writePosition.y() + metrics.lineSpacing());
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
    if (m_font)
        return;
    ensureCanvasHeight(std::max(height(), m_canvasHintPixels));
    m_font = fittedCanvasFont(font(), &m_canvas, Twips::toPixels(ClientWidth));
}

void frmMsgOut::ensureCanvasHeight(int pixels) const
{
    pixels = std::min(pixels, MaxCanvasPixels);
    if (!m_canvas.isNull() && m_canvas.deviceIndependentSize().height() >= pixels)
        return;
    const int current = m_canvas.isNull() ? 0 : static_cast<int>(m_canvas.deviceIndependentSize().height());
    // Grow by half again at least, so that a long batch written line by line does not copy the image per line.
    const int height = std::min(MaxCanvasPixels, std::max(pixels, current + current / 2));
    const qreal ratio = m_canvas.isNull() ? devicePixelRatioF() : m_canvas.devicePixelRatio();
    QImage grown(QSize(Twips::toPixels(ClientWidth), height) * ratio, QImage::Format_RGB32);
    grown.setDevicePixelRatio(ratio);
    // Point sizes on the canvas resolve at the screen's logical DPI, as they would for the window's own text.
    grown.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    grown.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    grown.fill(background());
    if (!m_canvas.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(QPointF(0, 0), m_canvas);
    }
    m_canvas = std::move(grown);
}

void frmMsgOut::paintEvent(QPaintEvent* event)
{
    prepareCanvas();
    QPainter painter(this);
    const QRectF kept(QPointF(0, 0), m_canvas.deviceIndependentSize());
    const QRectF target = QRectF(event->rect()).intersected(kept);
    if (target.isEmpty())
        return;
    const qreal ratio = m_canvas.devicePixelRatio();
    painter.drawImage(target, m_canvas,
                      QRectF(target.x() * ratio, target.y() * ratio, target.width() * ratio, target.height() * ratio));
}

void frmMsgOut::resizeEvent(QResizeEvent* event)
{
    prepareCanvas();
    ensureCanvasHeight(height());
    QWidget::resizeEvent(event);
}

void frmMsgOut::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit discardRequested();
}
