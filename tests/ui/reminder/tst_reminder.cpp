#include "platform/gui/OuterFrame.h"
#include "platform/gui/Twips.h"
#include "support/FixedScreen.h"
#include "support/TestEnvironment.h"
#include "ui/reminder/ReminderOwner.h"
#include "ui/reminder/frmMsgOut.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <memory>

using OwnerUse = std::function<void(ReminderOwner&)>;
Q_DECLARE_METATYPE(OwnerUse)

namespace {
const QRgb Background = qRgb(192, 192, 192);

// Bounding box of the pixels in area that differ from the window's background.
QRect inkBounds(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& isInk = {})
{
    QRect bounds;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            if (isInk ? isInk(pixel) : pixel != (Background | 0xff000000u))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

bool allBackground(const QImage& image)
{
    return inkBounds(image, image.rect()).isNull();
}

// How much darker than the background the pixels of area are, summed: a measure of the ink laid down.
double coverage(const QImage& image, const QRect& area)
{
    double sum = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            sum += 192 - qGray(image.pixel(x, y));
    return sum;
}

// The whole pixel rows that lie inside line (0-based) of the canvas; a fractional line height leaves the rows
// shared by two lines out, so that a descender is not taken for ink of the next line.
QRect lineBand(const frmMsgOut* window, int line)
{
    const qreal height = window->lineHeight();
    const int top = static_cast<int>(std::ceil(line * height));
    const int bottom = static_cast<int>(std::floor((line + 1) * height));
    return QRect(0, top, window->canvas().width(), bottom - top);
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class ReminderWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void creationValues();
    void controlsOfFrame1_data();
    void controlsOfFrame1();
    void appNameFitsOnOneLine();
    void countdownIsReadWhole_data();
    void countdownIsReadWhole();
    void anyUseCreatesTheWindowHidden_data();
    void anyUseCreatesTheWindowHidden();
    void discardOfAnAbsentWindowCreatesNothing();
    void engineDiscardDestroysAtOnce();
    void okDiscardsAndNextUseStartsFresh();
    void closeFromWindowManagerDiscards();

    void positionKeepsHalves_data();
    void positionKeepsHalves();
    void outerHeightSetsClientHeightAndKeepsWidth();
    void frameSeenOnScreenIsUsedByTheNextWindow();
    void frameIsToldBeforeTheWindowIsShown();
    void batchOfTwoEntriesIsSizedAndFramed();

    void writeAtColumns_data();
    void writeAtColumns();
    void longTextIsCutOffNotWrapped();
    void textBeyondTheRightEdge();
    void textColours_data();
    void textColours();
    void boldAppliesToTheCanvasOnly();
    void entryLinesFitTheirHeight_data();
    void entryLinesFitTheirHeight();
    void messageLineIsAsLargeAsOk_data();
    void messageLineIsAsLargeAsOk();
    void cutOffLineHasItsTextInATooltip_data();
    void cutOffLineHasItsTextInATooltip();
    void canvasKeepsTextWhenCoveredMovedAndShownAgain();
    void canvasGrowsWithoutLosingText();
    void frameHidesTheCanvasUnderIt();

    void keysAndWheelScrollTheEntries_data();
    void keysAndWheelScrollTheEntries();
    void keysPressOkOnceActive_data();
    void keysPressOkOnceActive();
    void showDoesNotTakeTheKeyboard();
    void snoozeFromKeyboardAndMouse_data();
    void snoozeFromKeyboardAndMouse();

private:
    std::unique_ptr<FixedScreen> m_screen;
    std::unique_ptr<ReminderOwner> m_owner;
};

void ReminderWindowTest::initTestCase()
{
    TestEnvironment::pinLocale(QStringLiteral("en_GB"));
    Twips::setDpiForTesting(96);
}

void ReminderWindowTest::init()
{
    m_screen = std::make_unique<FixedScreen>(12000, 9000);
    m_owner = std::make_unique<ReminderOwner>(*m_screen);
}

void ReminderWindowTest::cleanup()
{
    m_owner.reset();
    m_screen.reset();
    flushDeletes();
}

void ReminderWindowTest::creationValues()
{
    frmMsgOut* w = m_owner->window();
    QCOMPARE(w->objectName(), QStringLiteral("frmMsgOut"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Messages"));
    QVERIFY(!w->isVisible());
    QCOMPARE(w->pos(), QPoint(0, 0));
    QCOMPARE(m_owner->left(), 0.0);
    QCOMPARE(m_owner->top(), 0.0);

    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));

    // 5160 x 2925 twips at 15 twips a pixel, and not resizable.
    QCOMPARE(w->size(), QSize(344, 195));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(m_owner->clientWidth(), 5160.0);
    QCOMPARE(m_owner->clientHeight(), 2925.0);

    QCOMPARE(w->palette().color(QPalette::Window), QColor(192, 192, 192));
    QVERIFY(w->autoFillBackground());
    QCOMPARE(w->textColour(), QColor(0, 0, 0));
    QVERIFY(!w->canvasFont().bold());
    QCOMPARE(w->writePosition(), QPointF(0, 0));
    QVERIFY(w->canvas().width() >= w->width());
    QVERIFY(allBackground(w->canvas()));

    auto* frame = w->findChild<QFrame*>(QStringLiteral("Frame1"));
    QVERIFY(frame);
    QCOMPARE(frame->parentWidget(), w);
    QCOMPARE(frame->geometry(), QRect(6, 26, 334, 77));
    QCOMPARE(m_owner->frameWidth(), 5004.0);
    QCOMPARE(m_owner->frameHeight(), 1152.0);
    QCOMPARE(frame->palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(frame->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    QVERIFY(frame->autoFillBackground());
}

void ReminderWindowTest::controlsOfFrame1_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("textColour");

    // Twips positions relative to Frame1, rounded to whole pixels at 15 twips a pixel.
    QTest::newRow("butOK") << "butOK" << QRect(211, 13, 52, 26) << "OK" << QColor();
    QTest::newRow("lblAppName") << "lblAppName" << QRect(13, 13, 186, 26) << "TICKWELL v1.1.0" << QColor(0, 0, 192);
    QTest::newRow("lblTimeout") << "lblTimeout" << QRect(288, 19, 33, 20) << "" << QColor(255, 0, 0);
    // Under OK, in a row of its own: 3168, 660, 1644 x 396 twips.
    QTest::newRow("butSnooze") << "butSnooze" << QRect(211, 44, 110, 26) << QStringLiteral("&Snooze  \u25BE")
                               << QColor();
}

void ReminderWindowTest::controlsOfFrame1()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QColor, textColour);

    frmMsgOut* w = m_owner->window();
    auto* control = w->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), QStringLiteral("Frame1"));
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QCOMPARE(button->text(), text);
        // Nothing of Frame1 overlaps another control, and every control lies inside the frame.
        for (QWidget* other : control->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY(control->parentWidget()->rect().contains(other->geometry()));
            if (other != control)
                QVERIFY2(!other->geometry().intersects(control->geometry()), qPrintable(other->objectName()));
        }
        return;
    }
    auto* label = qobject_cast<QLabel*>(control);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->palette().color(QPalette::WindowText), textColour);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QCOMPARE(label->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(label->font().pointSizeF(), 8.25);
    QVERIFY(label->font().bold());
    if (name == QLatin1String("lblAppName")) {
        QVERIFY(label->wordWrap());
    } else {
        QCOMPARE(label->palette().color(QPalette::Window), QColor(0, 0, 0));
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->frameShape(), QFrame::Box);
        QCOMPARE(label->frameShadow(), QFrame::Plain);
        QCOMPARE(label->lineWidth(), 1);
    }
}

void ReminderWindowTest::appNameFitsOnOneLine()
{
    auto* label = m_owner->window()->findChild<QLabel*>(QStringLiteral("lblAppName"));
    QVERIFY(label);
    const QFontMetrics metrics(label->font());
    QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), "the name and version wrap");
    QVERIFY(label->heightForWidth(label->width()) < 2 * metrics.lineSpacing());
}

void ReminderWindowTest::countdownIsReadWhole_data()
{
    QTest::addColumn<QString>("caption");
    // The default display time, and longer ones that the user may set: ten minutes and an hour.
    QTest::newRow("0:50") << "0:50";
    QTest::newRow("10:00") << "10:00";
    QTest::newRow("60:00") << "60:00";
}

void ReminderWindowTest::countdownIsReadWhole()
{
    QFETCH(QString, caption);
    m_owner->setTimeoutCaption(caption);
    auto* label = m_owner->window()->findChild<QLabel*>(QStringLiteral("lblTimeout"));
    QVERIFY(label);
    QCOMPARE(label->text(), caption);
    const int needed = label->fontMetrics().horizontalAdvance(caption);
    QVERIFY2(needed <= label->contentsRect().width(),
             qPrintable(
                 QStringLiteral("%1 needs %2 px, has %3").arg(caption).arg(needed).arg(label->contentsRect().width())));
    // The label keeps its design size.
    QCOMPARE(label->size(), Twips::size(492, 300));
}

void ReminderWindowTest::anyUseCreatesTheWindowHidden_data()
{
    QTest::addColumn<OwnerUse>("use");
    // The tick reads position and visibility every 500 ms; the engine writes its first entry into a window it
    // has just discarded. Each must find a fresh hidden window.
    QTest::newRow("left") << OwnerUse([](ReminderOwner& o) { o.left(); });
    QTest::newRow("top") << OwnerUse([](ReminderOwner& o) { o.top(); });
    QTest::newRow("width") << OwnerUse([](ReminderOwner& o) { o.width(); });
    QTest::newRow("height") << OwnerUse([](ReminderOwner& o) { o.height(); });
    QTest::newRow("visibility") << OwnerUse([](ReminderOwner& o) { o.isVisible(); });
    QTest::newRow("outer height") << OwnerUse([](ReminderOwner& o) { o.setOuterHeight(9000); });
    QTest::newRow("client height") << OwnerUse([](ReminderOwner& o) { o.clientHeight(); });
    QTest::newRow("frame width") << OwnerUse([](ReminderOwner& o) { o.frameWidth(); });
    QTest::newRow("countdown") << OwnerUse([](ReminderOwner& o) { o.setTimeoutCaption(QStringLiteral("0:50")); });
    QTest::newRow("text colour") << OwnerUse([](ReminderOwner& o) { o.setTextColour(255, 0, 0); });
    QTest::newRow("write") << OwnerUse([](ReminderOwner& o) { o.writeAt(2, QStringLiteral("1st: "), false); });
}

void ReminderWindowTest::anyUseCreatesTheWindowHidden()
{
    QFETCH(OwnerUse, use);
    QVERIFY(!m_owner->exists());
    use(*m_owner);
    QVERIFY(m_owner->exists());
    frmMsgOut* w = m_owner->window();
    QVERIFY(!w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Messages"));
    QCOMPARE(w->pos(), QPoint(0, 0));
}

void ReminderWindowTest::discardOfAnAbsentWindowCreatesNothing()
{
    m_owner->discard();
    QVERIFY(!m_owner->exists());
}

void ReminderWindowTest::engineDiscardDestroysAtOnce()
{
    QPointer<frmMsgOut> first = m_owner->window();
    m_owner->writeAt(1, QStringLiteral("entry"), true);
    m_owner->discard();
    QVERIFY(first.isNull());
    QVERIFY(!m_owner->exists());
    QPointer<frmMsgOut> second = m_owner->window();
    QVERIFY(second);
    QVERIFY(allBackground(second->canvas()));
}

void ReminderWindowTest::okDiscardsAndNextUseStartsFresh()
{
    QPointer<frmMsgOut> first = m_owner->window();
    m_owner->setOuterHeight(9000);
    m_owner->writeAt(2, QStringLiteral("1st: 05/01/1997 09:30"), true);
    m_owner->setOuterHeight(1684);
    m_owner->setCaption(QStringLiteral("Current Reminders:  1"));
    m_owner->setFramePosition(78, m_owner->clientHeight() - 784);
    m_owner->setTimeoutCaption(QStringLiteral("0:42"));
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(first.data()));
    // The user drags the window elsewhere before pressing OK.
    first->move(150, 120);
    QCOMPARE(first->pos(), QPoint(150, 120));

    auto* ok = first->findChild<QPushButton*>(QStringLiteral("butOK"));
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!m_owner->exists());
    QVERIFY(first.isNull() || !first->isVisible());
    flushDeletes();
    QVERIFY(first.isNull());

    // The next tick reads the visibility: a new window, hidden, with its creation values.
    QVERIFY(!m_owner->isVisible());
    frmMsgOut* next = m_owner->window();
    QCOMPARE(next->windowTitle(), QStringLiteral("Messages"));
    QCOMPARE(next->pos(), QPoint(0, 0));
    QCOMPARE(m_owner->left(), 0.0);
    QCOMPARE(m_owner->top(), 0.0);
    QCOMPARE(next->size(), QSize(344, 195));
    QVERIFY(allBackground(next->canvas()));
    QCOMPARE(next->writePosition(), QPointF(0, 0));
    QCOMPARE(next->findChild<QLabel*>(QStringLiteral("lblTimeout"))->text(), QString());
    QCOMPARE(next->findChild<QFrame*>(QStringLiteral("Frame1"))->pos(), QPoint(6, 26));
    QCOMPARE(m_owner->frameWidth(), 5004.0);
}

void ReminderWindowTest::closeFromWindowManagerDiscards()
{
    QPointer<frmMsgOut> first = m_owner->window();
    m_owner->writeAt(1, QStringLiteral("entry"), true);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(first.data()));
    QVERIFY(first->close());
    QVERIFY(!m_owner->exists());
    flushDeletes();
    QVERIFY(first.isNull());
    QVERIFY(!m_owner->isVisible());
    QVERIFY(allBackground(m_owner->window()->canvas()));
}

void ReminderWindowTest::positionKeepsHalves_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<QPoint>("pixels");

    QTest::newRow("whole pixels") << 1500.0 << 3000.0 << QPoint(100, 200);
    QTest::newRow("half twips") << 1234.5 << 7.5 << QPoint(82, 1);
    // The tick's right-edge rule puts a window wider than the screen at a negative left.
    QTest::newRow("negative") << -607.5 << -15.0 << QPoint(-41, -1);
}

void ReminderWindowTest::positionKeepsHalves()
{
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(QPoint, pixels);

    m_owner->setLeft(left);
    m_owner->setTop(top);
    QCOMPARE(m_owner->window()->pos(), pixels);
    QCOMPARE(m_owner->left(), left);
    QCOMPARE(m_owner->top(), top);

    // Moved by the user: the window's own pixels count again.
    m_owner->window()->move(pixels + QPoint(3, 4));
    QCOMPARE(m_owner->left(), Twips::fromPixels(pixels.x() + 3));
    QCOMPARE(m_owner->top(), Twips::fromPixels(pixels.y() + 4));
}

void ReminderWindowTest::outerHeightSetsClientHeightAndKeepsWidth()
{
    frmMsgOut* w = m_owner->window();
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Nothing tells the frame of a window that has never been shown: the style's title bar and border.
        QVERIFY(!w->frameKnown());
        QCOMPARE(w->frameMargins(), OuterFrame::styleEstimate(w));
    } else {
        // A window manager may answer the request for the frame meanwhile; let it settle.
        QTest::qWait(300);
        m_owner->knownFrame();
    }
    const QMargins frame = w->frameMargins();
    const int vertical = frame.top() + frame.bottom();
    QVERIFY(vertical > 0);

    m_owner->setOuterHeight(2284);
    QCOMPARE(m_owner->height(), 2284.0);
    QCOMPARE(m_owner->clientHeight(), 2284.0 - Twips::fromPixels(vertical));
    QCOMPARE(w->height(), Twips::toPixels(2284) - vertical);
    QCOMPARE(w->width(), 344);
    QCOMPARE(m_owner->clientWidth(), 5160.0);
    QCOMPARE(m_owner->width(), 5160.0 + Twips::fromPixels(frame.left() + frame.right()));
    QCOMPARE(w->minimumSize(), w->maximumSize());

    // The whole screen, as the first entry of a batch asks.
    m_owner->setOuterHeight(9000);
    QCOMPARE(m_owner->height(), 9000.0);
    QCOMPARE(w->height(), 600 - vertical);
    QVERIFY(w->canvas().height() >= w->height());
}

void ReminderWindowTest::frameSeenOnScreenIsUsedByTheNextWindow()
{
    frmMsgOut* w = m_owner->window();
    m_owner->writeAt(1, QStringLiteral("entry"), true);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    if (!w->frameKnown())
        QSKIP("this platform reports no window frame");
    const QMargins seen = w->frameMargins();
    const QRect outer = w->frameGeometry();
    QCOMPARE(m_owner->height(), Twips::fromPixels(outer.height()));
    QCOMPARE(m_owner->width(), Twips::fromPixels(outer.width()));
    QVERIFY(seen != OuterFrame::styleEstimate(w));

    // A fresh window has not been shown yet; its outer size comes from the frame seen before.
    m_owner->discard();
    frmMsgOut* next = m_owner->window();
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QVERIFY(!next->frameKnown());
    QCOMPARE(next->frameMargins(), seen);
    m_owner->setOuterHeight(2284);
    QCOMPARE(next->height(), Twips::toPixels(2284) - seen.top() - seen.bottom());
    QCOMPARE(m_owner->clientHeight(), 2284.0 - Twips::fromPixels(seen.top() + seen.bottom()));
}

// Under a window manager (X11) the frame is asked for at creation, so that even the first reminder window of a
// run has the outer size the engine set when it comes up.
void ReminderWindowTest::frameIsToldBeforeTheWindowIsShown()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X11 window manager");
    frmMsgOut* w = m_owner->window();
    QTRY_VERIFY_WITH_TIMEOUT(m_owner->knownFrame().has_value(), 2000);
    QVERIFY(!w->isVisible());
    const QMargins told = *m_owner->knownFrame();
    QCOMPARE(w->frameMargins(), told);
    m_owner->setOuterHeight(2284);
    QCOMPARE(w->height(), Twips::toPixels(2284) - told.top() - told.bottom());
    m_owner->setLeft(1500);
    m_owner->writeAt(1, QStringLiteral("entry"), true);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTRY_COMPARE(w->frameGeometry().size(), w->size() + QSize(told.left() + told.right(), told.top() + told.bottom()));
    QCOMPARE(m_owner->height(), 2284.0);
    // The frame, not the client area, stands at the position set.
    QTRY_COMPARE(w->frameGeometry().topLeft(), QPoint(100, 0));
    QCOMPARE(m_owner->left(), 1500.0);
    QCOMPARE(m_owner->top(), 0.0);
}

// The engine's end of a pass with two entries: whole-screen height, six lines, then the height rule, the caption
// and Frame1 centred at the bottom.
void ReminderWindowTest::batchOfTwoEntriesIsSizedAndFramed()
{
    m_owner->discard();
    m_owner->setOuterHeight(m_screen->heightTwips());
    for (int entry = 0; entry < 2; ++entry) {
        m_owner->setTextColour(127, 0, 127);
        m_owner->setBold(false);
        m_owner->writeAt(2, QStringLiteral("1st: 05/01/1997 09:30"), false);
        m_owner->writeAt(24, QStringLiteral("[01:00/0]"), false);
        m_owner->writeAt(44, QStringLiteral("Last: 05/01/1997 17:30"), true);
        m_owner->setTextColour(0, 0, 255);
        m_owner->setBold(true);
        m_owner->writeAt(5, QStringLiteral("Dentist"), true);
        m_owner->setBold(false);
        m_owner->setTextColour(255, 0, 0);
        m_owner->writeAt(2, QString(104, QLatin1Char('-')), true);
    }
    m_owner->setOuterHeight(600 * 2 + m_owner->frameHeight() + 400);
    m_owner->setCaption(QStringLiteral("Current Reminders:  2"));
    m_owner->setFramePosition((m_owner->clientWidth() - m_owner->frameWidth()) / 2,
                              m_owner->clientHeight() - (m_owner->frameHeight() + 100));
    m_owner->show();

    frmMsgOut* w = m_owner->window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("Current Reminders:  2"));
    QCOMPARE(w->frameLeft(), 78.0);
    QCOMPARE(w->frameTop(), m_owner->clientHeight() - 1252);
    auto* frame = w->findChild<QFrame*>(QStringLiteral("Frame1"));
    QCOMPARE(frame->x(), 5);
    QVERIFY(frame->geometry().bottom() < w->height());
    QVERIFY(w->height() - (frame->geometry().bottom() + 1) <= Twips::toPixels(100) + 1);

    // Six lines were written; the visible ones above the frame carry ink, nothing lies between them and it.
    const QImage shown = w->grab().toImage();
    const int lines = static_cast<int>(frame->y() / w->lineHeight());
    QVERIFY(lines >= 1);
    for (int line = 0; line < std::min(lines, 6); ++line)
        QVERIFY2(!inkBounds(shown, lineBand(w, line)).isNull(), qPrintable(QStringLiteral("line %1").arg(line)));
    QVERIFY(!inkBounds(w->canvas(), lineBand(w, 5)).isNull());
    QVERIFY(inkBounds(w->canvas(), lineBand(w, 6)).isNull());
}

void ReminderWindowTest::writeAtColumns_data()
{
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<bool>("firstEndsLine");
    QTest::addColumn<int>("secondColumn");
    QTest::addColumn<bool>("nextLine");

    QTest::newRow("later column stays on the line") << 2 << "1st: 05/01/97" << false << 30 << false;
    QTest::newRow("passed column goes to the next line") << 10 << "a rather long piece" << false << 3 << true;
    QTest::newRow("column 1 after an ended line") << 1 << "ends here" << true << 1 << false;
    // The first text ends inside column 3; the second goes on after it, on the same line.
    QTest::newRow("inside the column") << 3 << "i" << false << 3 << false;
    QTest::newRow("column 0 counts as column 1") << 1 << "" << false << 0 << false;
}

void ReminderWindowTest::writeAtColumns()
{
    QFETCH(int, firstColumn);
    QFETCH(QString, firstText);
    QFETCH(bool, firstEndsLine);
    QFETCH(int, secondColumn);
    QFETCH(bool, nextLine);

    frmMsgOut* w = m_owner->window();
    const qreal column = w->columnWidth();
    const qreal line = w->lineHeight();
    QVERIFY(column > 1);
    QVERIFY(line > 1);
    const QFontMetricsF metrics(w->canvasFont(), &w->canvas());

    m_owner->setTextColour(0, 0, 0);
    m_owner->writeAt(firstColumn, firstText, firstEndsLine);
    const qreal firstEnd = (firstColumn - 1) * column + metrics.horizontalAdvance(firstText);
    if (firstEndsLine)
        QCOMPARE(w->writePosition(), QPointF(0, line));
    else
        QCOMPARE(w->writePosition(), QPointF(firstEnd, 0));
    const QPointF before = w->writePosition();

    const QString second = QStringLiteral("XX");
    m_owner->setTextColour(255, 0, 0);
    m_owner->writeAt(secondColumn, second, false);

    const qreal columnLeft = (std::max(secondColumn, 1) - 1) * column;
    const QPointF start =
        nextLine ? QPointF(columnLeft, before.y() + line) : QPointF(std::max(before.x(), columnLeft), before.y());
    QCOMPARE(w->writePosition(), start + QPointF(metrics.horizontalAdvance(second), 0));
    // The open line reaches one line height below its top; FinishPass keeps Frame1 below this.
    QCOMPARE(w->writtenHeight(), Twips::fromPixels(start.y() + line));

    // The red ink of the second text stands where it was written.
    const QRect red = inkBounds(w->canvas(), w->canvas().rect(),
                                [](QRgb p) { return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60; });
    QVERIFY(!red.isNull());
    QVERIFY(red.top() >= std::floor(start.y()));
    QVERIFY(red.bottom() < std::ceil(start.y() + line));
    QVERIFY(red.left() >= std::floor(start.x()) - 1);
}

void ReminderWindowTest::longTextIsCutOffNotWrapped()
{
    frmMsgOut* w = m_owner->window();
    m_owner->setOuterHeight(9000);
    m_owner->writeAt(1, QString(300, QLatin1Char('W')), false);
    const QImage& canvas = w->canvas();
    QCOMPARE(canvas.width(), w->width());

    const QRect first = inkBounds(canvas, lineBand(w, 0));
    QVERIFY(!first.isNull());
    QVERIFY2(first.right() >= canvas.width() - 1 - w->columnWidth(), "the text stops short of the right edge");
    const int below = lineBand(w, 1).top();
    QVERIFY2(inkBounds(canvas, QRect(0, below, canvas.width(), canvas.height() - below)).isNull(),
             "the text wrapped onto the next line");
    QCOMPARE(w->writePosition().y(), 0.0);
    QVERIFY(w->writePosition().x() > canvas.width());

    // The next text of the entry comes on the next line, from its column.
    m_owner->writeAt(5, QStringLiteral("next"), true);
    QVERIFY(!inkBounds(canvas, lineBand(w, 1)).isNull());
    QVERIFY(inkBounds(canvas, QRect(0, lineBand(w, 1).top(), static_cast<int>(4 * w->columnWidth()) - 1,
                                    lineBand(w, 1).height()))
                .isNull());
}

// A column past the right edge: nothing of the text shows, and the pointer on its line shows it.
void ReminderWindowTest::textBeyondTheRightEdge()
{
    frmMsgOut* w = m_owner->window();
    m_owner->setTextColour(0, 0, 255);
    m_owner->writeAt(200, QStringLiteral("far out"), true);
    m_owner->writeAt(2, QStringLiteral("next line"), true);
    QVERIFY(inkBounds(w->canvas(), lineBand(w, 0)).isNull());
    QVERIFY(!inkBounds(w->canvas(), lineBand(w, 1)).isNull());
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(inkBounds(w->grab().toImage(), lineBand(w, 0)).isNull());
    QCOMPARE(w->cutOffTextAt(QPoint(20, 2)), QStringLiteral("far out"));
    QCOMPARE(w->cutOffTextAt(QPoint(20, lineBand(w, 1).top() + 2)), QString());
}

void ReminderWindowTest::textColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("bold");

    QTest::newRow("purple first line") << QColor(127, 0, 127) << false;
    QTest::newRow("blue message") << QColor(0, 0, 255) << true;
    QTest::newRow("magenta last message") << QColor(255, 0, 255) << true;
    QTest::newRow("red rule") << QColor(255, 0, 0) << false;
}

void ReminderWindowTest::textColours()
{
    QFETCH(QColor, colour);
    QFETCH(bool, bold);

    frmMsgOut* w = m_owner->window();
    m_owner->setTextColour(colour.red(), colour.green(), colour.blue());
    m_owner->setBold(bold);
    QCOMPARE(w->textColour(), colour);
    QCOMPARE(w->canvasFont().bold(), bold);
    m_owner->writeAt(2, QStringLiteral("HHHH MMMM"), true);

    // The most inked pixel carries the colour itself; antialiased edges blend it with the grey.
    const QImage& canvas = w->canvas();
    QRgb strongest = Background;
    int strongestDistance = 0;
    const QRect band = lineBand(w, 0);
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            const QRgb p = canvas.pixel(x, y);
            const int distance = std::abs(qRed(p) - 192) + std::abs(qGreen(p) - 192) + std::abs(qBlue(p) - 192);
            if (distance > strongestDistance) {
                strongestDistance = distance;
                strongest = p;
            }
        }
    }
    QVERIFY(strongestDistance > 0);
    QVERIFY2(std::abs(qRed(strongest) - colour.red()) <= 24 && std::abs(qGreen(strongest) - colour.green()) <= 24 &&
                 std::abs(qBlue(strongest) - colour.blue()) <= 24,
             qPrintable(QColor(strongest).name()));
}

void ReminderWindowTest::boldAppliesToTheCanvasOnly()
{
    frmMsgOut* w = m_owner->window();
    const QString text = QStringLiteral("HHHHHHHH");
    m_owner->writeAt(1, text, true);
    const qreal plainAdvance = w->writePosition().x();
    m_owner->setBold(true);
    m_owner->writeAt(1, text, false);
    const qreal boldAdvance = w->writePosition().x();

    QVERIFY(w->canvasFont().bold());
    QVERIFY(boldAdvance >= plainAdvance);
    const double plainInk = coverage(w->canvas(), lineBand(w, 0));
    const double boldInk = coverage(w->canvas(), lineBand(w, 1));
    QVERIFY(plainInk > 0);
    QVERIFY2(boldInk > plainInk * 1.15, qPrintable(QStringLiteral("%1 vs %2").arg(boldInk).arg(plainInk)));

    // OK and the window's own font are not the canvas's.
    QVERIFY(!w->font().bold());
    QVERIFY(!w->findChild<QPushButton*>(QStringLiteral("butOK"))->font().bold());
}

void ReminderWindowTest::entryLinesFitTheirHeight_data()
{
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("keptAsIs");

    // Small enough for the line height; its size is kept or, for the width of an entry's first line, made smaller.
    QTest::newRow("small desktop font is not made larger") << 7.0 << 0 << true;
    QTest::newRow("large desktop font") << 16.0 << 0 << false;
    QTest::newRow("font sized in pixels") << 0.0 << 30 << false;
}

// Each entry gets 600 twips for its three lines: with the desktop's font too tall for that, the lines of one entry
// would run into the next entry and under Frame1. The dates and the rule keep to a third of it each; the message
// line takes what it needs (see messageLineIsAsLargeAsOk), and FinishPass grows the window for it.
void ReminderWindowTest::entryLinesFitTheirHeight()
{
    QFETCH(double, pointSize);
    QFETCH(int, pixelSize);
    QFETCH(bool, keptAsIs);

    const QFont desktop = QApplication::font();
    QFont chosen = desktop;
    if (pixelSize > 0)
        chosen.setPixelSize(pixelSize);
    else
        chosen.setPointSizeF(pointSize);
    QApplication::setFont(chosen);
    frmMsgOut* w = m_owner->window();
    QApplication::setFont(desktop);

    const qreal budget = Twips::toPixels(600) / 3.0;
    QVERIFY(w->lineHeight() <= budget);
    if (keptAsIs) {
        QVERIFY(QFontInfo(w->canvasFont()).pointSizeF() <= pointSize);
    } else {
        QVERIFY(w->canvasFont() != chosen);
        // Made smaller only as far as needed.
        QVERIFY(w->lineHeight() > budget * 0.75);
    }
}

void ReminderWindowTest::messageLineIsAsLargeAsOk_data()
{
    QTest::addColumn<double>("pointSize");
    QTest::newRow("small desktop font") << 7.0;
    QTest::newRow("usual desktop font") << 9.0;
    QTest::newRow("large desktop font") << 16.0;
}

// The message is what the user must read: it is drawn bold at the size of OK's caption at least, not in the small
// face that the dates are fitted to, and the dates keep their fitted size beside it.
void ReminderWindowTest::messageLineIsAsLargeAsOk()
{
    QFETCH(double, pointSize);
    const QFont desktop = QApplication::font();
    QFont chosen = desktop;
    chosen.setPointSizeF(pointSize);
    QApplication::setFont(chosen);
    frmMsgOut* w = m_owner->window();
    QApplication::setFont(desktop);
    auto* ok = w->findChild<QPushButton*>(QStringLiteral("butOK"));

    const QFont dates = w->canvasFont();
    m_owner->setBold(true);
    const QFont message = w->canvasFont();
    QVERIFY(message.bold());
    QVERIFY2(QFontInfo(message).pointSizeF() >= QFontInfo(ok->font()).pointSizeF() - 0.01,
             qPrintable(QStringLiteral("%1 pt message, %2 pt OK")
                            .arg(QFontInfo(message).pointSizeF())
                            .arg(QFontInfo(ok->font()).pointSizeF())));
    m_owner->setBold(false);
    QCOMPARE(w->canvasFont(), dates);

    // Drawn so: the ink of a bold message stands at least as tall as that of the same letters on OK.
    m_owner->setBold(true);
    m_owner->setTextColour(0, 0, 255);
    m_owner->writeAt(5, QStringLiteral("HHHH"), true);
    const QRect messageInk = inkBounds(w->canvas(), w->canvas().rect());
    const qreal okCapHeight = QFontMetricsF(ok->font(), ok).capHeight();
    QVERIFY(!messageInk.isNull());
    QVERIFY2(messageInk.height() >= okCapHeight - 1,
             qPrintable(QStringLiteral("%1 px against %2 px").arg(messageInk.height()).arg(okCapHeight)));
}

void ReminderWindowTest::cutOffLineHasItsTextInATooltip_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("tooltip");
    QTest::newRow("long message") << QStringLiteral(
                                         "Call the insurance about the claim for the kitchen window, number 4711, "
                                         "and ask for the assessor's report")
                                  << true;
    QTest::newRow("short message") << QStringLiteral("Dentist") << false;
    // Shown as the text it is, not as markup.
    QTest::newRow("markup") << QStringLiteral("<b>bold</b> <img src=x> ") + QString(60, QLatin1Char('w')) << true;
}

// A message longer than the window is wide is cut off at the right edge; the pointer over it shows it whole.
void ReminderWindowTest::cutOffLineHasItsTextInATooltip()
{
    QFETCH(QString, message);
    QFETCH(bool, tooltip);
    frmMsgOut* w = m_owner->window();
    m_owner->setTextColour(127, 0, 127);
    m_owner->writeAt(2, QStringLiteral("1st: 05/01/1997 09:30"), true);
    const int messageTop = static_cast<int>(std::ceil(w->lineHeight()));
    m_owner->setBold(true);
    m_owner->setTextColour(0, 0, 255);
    m_owner->writeAt(5, message, true);
    m_owner->setOuterHeight(2925);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const auto hideTip = [] {
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    };
    hideTip();

    const auto hover = [w](const QPoint& at) {
        QHelpEvent event(QEvent::ToolTip, at, w->mapToGlobal(at));
        QCoreApplication::sendEvent(w, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString shown = hover(QPoint(w->width() / 2, messageTop + 3));
    if (tooltip) {
        QVERIFY2(!shown.isEmpty(), "no tooltip over the cut-off message");
        QTextDocument document;
        document.setHtml(shown);
        // The table that sets the tooltip's width adds the breaks around its cell.
        QCOMPARE(document.toPlainText().trimmed(), message);
    } else {
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }
    // The dates' line above it shows whole: no tooltip there.
    hideTip();
    QVERIFY(hover(QPoint(w->width() / 2, 2)).isEmpty());
    hideTip();
}

void ReminderWindowTest::canvasKeepsTextWhenCoveredMovedAndShownAgain()
{
    frmMsgOut* w = m_owner->window();
    m_owner->setTextColour(0, 0, 255);
    m_owner->setBold(true);
    m_owner->writeAt(5, QStringLiteral("Call the garage about the car"), true);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect text = lineBand(w, 0);
    const QImage before = w->grab(text).toImage();
    QVERIFY(!inkBounds(before, before.rect()).isNull());

    // Another window over it, then away again.
    QWidget cover;
    cover.setWindowFlag(Qt::WindowStaysOnTopHint);
    cover.setGeometry(w->geometry());
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.hide();
    w->repaint();
    QCOMPARE(w->grab(text).toImage(), before);

    m_owner->setLeft(3000);
    m_owner->setTop(1500);
    QCOMPARE(w->grab(text).toImage(), before);

    w->hide();
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->grab(text).toImage(), before);
}

void ReminderWindowTest::canvasGrowsWithoutLosingText()
{
    frmMsgOut* w = m_owner->window();
    // Short first: whatever is written below the visible bottom is kept for a taller window.
    m_owner->setOuterHeight(1684);
    const int visible = w->height();
    const int lines = static_cast<int>(std::ceil((m_screen->heightTwips() / 15.0) / w->lineHeight())) / 2;
    for (int i = 0; i < lines; ++i)
        m_owner->writeAt(2, QStringLiteral("entry %1").arg(i), true);
    QVERIFY(lineBand(w, lines - 1).top() > visible);
    QVERIFY(w->canvas().height() > lineBand(w, lines - 1).bottom());

    m_owner->setOuterHeight(Twips::fromPixels(lineBand(w, lines).bottom() + 60));
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QImage shown = w->grab().toImage();
    QVERIFY(!inkBounds(shown, lineBand(w, 0)).isNull());
    QVERIFY(!inkBounds(shown, lineBand(w, lines - 1)).isNull());
    QVERIFY(inkBounds(shown, lineBand(w, lines)).isNull());
    // The window took the height it was given: nothing scrolls.
    QVERIFY(!w->scrollBar()->isVisible());
}

void ReminderWindowTest::frameHidesTheCanvasUnderIt()
{
    frmMsgOut* w = m_owner->window();
    m_owner->setTextColour(0, 160, 0);
    for (int i = 0; i < 8; ++i)
        m_owner->writeAt(1, QString(80, QLatin1Char('W')), true);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    auto* frame = w->findChild<QFrame*>(QStringLiteral("Frame1"));
    const auto green = [](QRgb p) { return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40; };
    QVERIFY2(!inkBounds(w->canvas(), frame->geometry(), green).isNull(), "nothing was written under the frame");
    const QImage shown = w->grab().toImage();
    QVERIFY(!inkBounds(shown, QRect(0, 0, w->width(), frame->y()), green).isNull());
    QVERIFY2(inkBounds(shown, frame->geometry(), green).isNull(), "the canvas shows through Frame1");
}

void ReminderWindowTest::keysAndWheelScrollTheEntries_data()
{
    QTest::addColumn<int>("key"); // 0: the mouse wheel, one step down
    QTest::addColumn<bool>("toTheEnd");
    QTest::newRow("wheel") << 0 << false;
    QTest::newRow("Down") << int(Qt::Key_Down) << false;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << false;
    QTest::newRow("End") << int(Qt::Key_End) << true;
}

// More lines than a screen-tall window shows: the user scrolls them with the wheel, or with the keys once the window
// is active; Home goes back to the first line.
void ReminderWindowTest::keysAndWheelScrollTheEntries()
{
    QFETCH(int, key);
    QFETCH(bool, toTheEnd);
    frmMsgOut* w = m_owner->window();
    for (int i = 0; i < 120; ++i)
        m_owner->writeAt(2, QStringLiteral("line %1").arg(i), true);
    m_owner->setOuterHeight(120 * 200 + 2000);
    // As tall as the screen, less what the window manager's frame turns out to differ from the one expected.
    QVERIFY(m_owner->height() <= m_screen->heightTwips());
    QVERIFY(m_owner->height() > m_screen->heightTwips() - 600);
    m_owner->setFramePosition(78, m_owner->clientHeight() - m_owner->frameHeight() - 100);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QScrollBar* bar = w->scrollBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(w->scrollOffset(), 0);
    const QImage top = w->grab().toImage();

    if (key == 0) {
        const QPoint at(40, 40);
        QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &wheel);
    } else {
        QTest::keyClick(w, Qt::Key(key));
    }
    QVERIFY(w->scrollOffset() > 0);
    if (toTheEnd)
        QCOMPARE(w->scrollOffset(), bar->maximum());
    else
        QVERIFY(w->scrollOffset() < bar->maximum());
    QVERIFY2(w->grab().toImage() != top, "the canvas did not move");
    QVERIFY(m_owner->exists());

    QTest::keyClick(w, Qt::Key_Home);
    QCOMPARE(w->scrollOffset(), 0);
}

void ReminderWindowTest::keysPressOkOnceActive_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("pressesOk");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << true;
    // A key held down in another program when the reminder came up repeats into it once it is active.
    QTest::newRow("held Enter repeating") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << false;
    QTest::newRow("a letter") << int(Qt::Key_O) << int(Qt::NoModifier) << false << false;
}

// The window manager makes the reminder the active window (Alt+Tab, a click on its title): Enter, Escape and
// Space then press OK, without a click into the window first. While another window is active they press nothing.
void ReminderWindowTest::keysPressOkOnceActive()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, pressesOk);
    QPointer<frmMsgOut> w = m_owner->window();
    m_owner->setOuterHeight(1684);
    m_owner->writeAt(2, QStringLiteral("1st: 05/01/1997 09:30"), true);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    const auto press = [&] {
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        QCoreApplication::sendEvent(w.data(), &event);
    };

    QWidget other;
    other.setGeometry(400, 300, 200, 80);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    press();
    QVERIFY(m_owner->exists());

    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.data()));
    QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget() == w.data());
    press();
    QCOMPARE(!m_owner->exists(), pressesOk);
    if (pressesOk)
        QVERIFY(w.isNull() || !w->isVisible());
}

void ReminderWindowTest::snoozeFromKeyboardAndMouse_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("minutes");
    QTest::newRow("Alt+S") << QStringLiteral("alt+s") << 25;
    QTest::newRow("a click on Snooze") << QStringLiteral("click") << 25;
    QTest::newRow("Tab to Snooze, then Space") << QStringLiteral("tab space") << 25;
    QTest::newRow("Tab to Snooze, then Enter") << QStringLiteral("tab enter") << 25;
    QTest::newRow("the arrow's 5 minutes") << QStringLiteral("menu 5") << 5;
    QTest::newRow("the arrow's 1 hour") << QStringLiteral("menu 60") << 60;
    QTest::newRow("a click on the arrow, then 15 minutes") << QStringLiteral("arrow 15") << 15;
    QTest::newRow("Alt+Down on Snooze, then 30 minutes") << QStringLiteral("alt+down 30") << 30;
    // The window has just become active: the keyboard is the window's, not Snooze's, so Space is OK as before.
    QTest::newRow("Space in the window is OK, not Snooze") << QStringLiteral("space") << -1;
    // A Space held down from before the window came up presses nothing, on Snooze either.
    QTest::newRow("a held-down Space on Snooze") << QStringLiteral("repeat") << 0;
    QTest::newRow("OK is still OK") << QStringLiteral("ok") << -1;
}

void ReminderWindowTest::snoozeFromKeyboardAndMouse()
{
    QFETCH(QString, how);
    QFETCH(int, minutes);
    QList<std::pair<ReminderOwner::UserAction, int>> told;
    m_owner->setUserActionListener([&told](ReminderOwner::UserAction action, int interval) {
        told.append({action, interval});
    });
    m_owner->setSnoozeMinutes(25);
    QPointer<frmMsgOut> w = m_owner->window();
    m_owner->setOuterHeight(2400);
    m_owner->writeAt(2, QStringLiteral("1st: 05/01/1997 09:30"), true);
    m_owner->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.data()));
    auto* snooze = w->findChild<QToolButton*>(QStringLiteral("butSnooze"));
    QVERIFY(snooze);
    QVERIFY(snooze->toolTip().contains(QStringLiteral("25 minutes")));
    // Becoming active does not put the focus on Snooze.
    QVERIFY(!snooze->hasFocus());

    if (how == QLatin1String("alt+s")) {
        QTest::keyClick(w.data(), Qt::Key_S, Qt::AltModifier);
    } else if (how == QLatin1String("click")) {
        QTest::mouseClick(snooze, Qt::LeftButton, {}, QPoint(10, snooze->height() / 2));
    } else if (how.startsWith(QLatin1String("tab"))) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(snooze->hasFocus());
        QTest::keyClick(snooze, how.endsWith(QLatin1String("space")) ? Qt::Key_Space : Qt::Key_Return);
    } else if (how.startsWith(QLatin1String("menu"))) {
        auto* choice = w->snoozeMenu()->findChild<QAction*>(QStringLiteral("mnuSnooze") + how.mid(5));
        QVERIFY(choice);
        choice->trigger();
    } else if (how.startsWith(QLatin1String("arrow")) || how.startsWith(QLatin1String("alt+down"))) {
        if (how.startsWith(QLatin1String("arrow"))) {
            QTest::mouseClick(snooze, Qt::LeftButton, {}, QPoint(snooze->width() - 6, snooze->height() / 2));
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(snooze, Qt::Key_Down, Qt::AltModifier);
        }
        // The menu opens; nothing is snoozed until a time is chosen.
        QTRY_VERIFY(w->snoozeMenu()->isVisible());
        QVERIFY(m_owner->exists());
        QVERIFY(told.isEmpty());
        auto* choice = w->snoozeMenu()->findChild<QAction*>(QStringLiteral("mnuSnooze") + how.section(u' ', 1));
        QVERIFY(choice);
        choice->trigger();
    } else if (how == QLatin1String("space")) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.data(), Qt::Key_Space);
    } else if (how == QLatin1String("repeat")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(snooze, &held);
        QKeyEvent heldEnter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(snooze, &heldEnter);
    } else {
        w->findChild<QPushButton*>(QStringLiteral("butOK"))->click();
    }
    QTRY_VERIFY(minutes == 0 || !m_owner->exists());
    if (minutes == 0) {
        QVERIFY(m_owner->exists());
        QVERIFY(told.isEmpty());
        return;
    }
    QCOMPARE(told.size(), 1);
    if (minutes < 0) {
        QCOMPARE(told.first().first, ReminderOwner::UserAction::Ok);
    } else {
        QCOMPARE(told.first().first, ReminderOwner::UserAction::Snooze);
        QCOMPARE(told.first().second, minutes);
    }
    QVERIFY(w.isNull() || !w->isVisible());
}

void ReminderWindowTest::showDoesNotTakeTheKeyboard()
{
    QWidget other;
    auto* edit = new QLineEdit(&other);
    (new QVBoxLayout(&other))->addWidget(edit);
    other.setGeometry(400, 300, 200, 80);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    edit->setFocus();

    frmMsgOut* w = m_owner->window();
    QVERIFY(w->testAttribute(Qt::WA_ShowWithoutActivating));
    m_owner->writeAt(2, QStringLiteral("entry"), true);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The offscreen platform activates every window it shows; a real window system honours the attribute.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QTest::qWait(200);
        QCOMPARE(QApplication::activeWindow(), &other);
    }
    // Nothing in it takes the keyboard focus on its own: not OK, not the canvas's scroll bar.
    auto* ok = w->findChild<QPushButton*>(QStringLiteral("butOK"));
    QVERIFY(!ok->hasFocus());
    QCOMPARE(ok->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(w->scrollBar()->focusPolicy(), Qt::NoFocus);

    // The mouse presses OK.
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!m_owner->exists());
}

QTEST_MAIN(ReminderWindowTest)
#include "tst_reminder.moc"
