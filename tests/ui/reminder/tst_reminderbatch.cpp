#include "engine/FiringActions.h"
#include "engine/TickDriver.h"
#include "platform/gui/Twips.h"
#include "support/EngineFakes.h"
#include "support/FixedScreen.h"
#include "support/TestEnvironment.h"
#include "ui/reminder/ReminderOwner.h"
#include "ui/reminder/frmMsgOut.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <cmath>

// The real reminder window under the tick and the firing actions: what the user sees of a batch, from the pass
// that writes it to the countdown that closes it.

namespace {
DateStamp At(int hour, int minute, int second)
{
    return MakeDate(2026, 12, 20) + MakeTime(hour, minute, second);
}

bool inked(const QImage& image, const QRect& area)
{
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if ((image.pixel(x, y) & 0xffffffu) != 0xc0c0c0u)
                return true;
    return false;
}

QRect lineBand(const frmMsgOut* window, int line)
{
    const qreal height = window->lineHeight();
    const int top = static_cast<int>(std::ceil(line * height));
    const int bottom = static_cast<int>(std::floor((line + 1) * height));
    return QRect(0, top, window->canvas().width(), bottom - top);
}

// Message rows due in every pass, their texts as given.
struct Rig
{
    ManualClock clock{At(10, 30, 0)};
    EngineState state;
    ScheduleSnapshot snapshot;
    FixedScreen screen{12000, 9000};
    RecordingClockView clockWindow;
    ReminderOwner reminder{screen};
    RecordingEditorView editor;
    RecordingBeeper beeper;
    RecordingMessageBox messages;
    RecordingProgramStarter starter;
    FiringActions actions{state, snapshot, screen, reminder, editor, beeper, messages, starter};
    ScriptedRowEvaluator rows;
    TickDriver driver{clock, state,  snapshot, screen, clockWindow, reminder, editor, [] { return true; },
                      rows,  actions};

    explicit Rig(const QStringList& messageTexts)
    {
        setRows(messageTexts);
        rows.onRow = [this](qsizetype row) {
            EvaluatedRow due;
            due.StartAt = At(10, 30, 0);
            due.EndAt = At(17, 30, 0);
            due.IsFinal = row == 1;
            actions.ShowReminder(row, due);
        };
    }
    void setRows(const QStringList& messageTexts)
    {
        snapshot.ScheduleRows.resize(messageTexts.size());
        for (qsizetype r = 0; r < messageTexts.size(); ++r) {
            snapshot.ScheduleRows.at(Col::MsgFlag, r) = Cell::boolean(true);
            snapshot.ScheduleRows.at(Col::MessageTxt, r) = Cell::text(messageTexts.at(r));
        }
        snapshot.ScheduleRowCount = messageTexts.size();
        ++snapshot.generation;
    }
    void tick()
    {
        driver.tick();
        clock.advanceSeconds(0.5);
    }
    QString countdown() { return reminder.window()->findChild<QLabel*>(QStringLiteral("lblTimeout"))->text(); }
};
} // namespace

class ReminderBatchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestEnvironment::pinLocale(QStringLiteral("en_GB"));
        Twips::setDpiForTesting(96);
    }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void batchIsShownLaidOutAndCountedDown();
    void okEndsTheBatchAndTheNextTickMakesAFreshWindow();
    void laterBatchReplacesTheEarlierOne();
    void movedOffTheScreenComesBack();
    void firstLineFitsInTheUsersDateForm_data();
    void firstLineFitsInTheUsersDateForm();
    void largeBatchStaysOnTheScreen_data();
    void largeBatchStaysOnTheScreen();
};

void ReminderBatchTest::batchIsShownLaidOutAndCountedDown()
{
    Rig rig({QStringLiteral("Dentist at 10"), QStringLiteral("Call the garage")});
    rig.tick();

    frmMsgOut* w = rig.reminder.window();
    QVERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(rig.beeper.beeps, 5);
    QCOMPARE(w->windowTitle(), QStringLiteral("Current Reminders:  2"));
    QCOMPARE(w->pos(), QPoint(0, 0));

    // Frame1 centred at the bottom of the client area, 100 twips above its edge.
    auto* frame = w->findChild<QFrame*>(QStringLiteral("Frame1"));
    QCOMPARE(frame->x(), Twips::toPixels((5160 - 5004) / 2.0));
    QCOMPARE(frame->y(), Twips::toPixels(rig.reminder.clientHeight() - 1252));
    QVERIFY(frame->geometry().bottom() < w->height());

    // Six lines above the frame: the two entries, nothing after them.
    const QImage shown = w->grab().toImage();
    for (int line = 0; line < 6; ++line)
        QVERIFY2(inked(w->canvas(), lineBand(w, line)), qPrintable(QStringLiteral("line %1").arg(line)));
    QVERIFY(!inked(w->canvas(), lineBand(w, 6)));
    QVERIFY(lineBand(w, 4).bottom() < frame->y());
    for (int line = 0; line < 5; ++line)
        QVERIFY(inked(shown, lineBand(w, line)));

    // The countdown: 0:50 once, then each second twice; the window goes at the end.
    rig.tick();
    QCOMPARE(rig.countdown(), QStringLiteral("0:50"));
    rig.tick();
    QCOMPARE(rig.countdown(), QStringLiteral("0:49"));
    QPointer<frmMsgOut> shownWindow = w;
    for (int i = 0; i < 98; ++i)
        rig.tick();
    QVERIFY(shownWindow);
    QCOMPARE(rig.countdown(), QStringLiteral("0:00"));
    rig.tick();
    QVERIFY(shownWindow.isNull());
    QVERIFY(!rig.reminder.exists());

    // The next tick finds a fresh hidden window.
    rig.tick();
    QVERIFY(rig.reminder.exists());
    QVERIFY(!rig.reminder.window()->isVisible());
    QCOMPARE(rig.reminder.window()->windowTitle(), QStringLiteral("Messages"));
}

void ReminderBatchTest::okEndsTheBatchAndTheNextTickMakesAFreshWindow()
{
    Rig rig({QStringLiteral("Dentist at 10")});
    rig.tick();
    rig.tick();
    rig.tick();
    frmMsgOut* w = rig.reminder.window();
    QVERIFY(w->isVisible());
    const double left = rig.state.DisplayCountdown;

    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("butOK")), Qt::LeftButton);
    rig.tick();
    QVERIFY(rig.reminder.exists());
    frmMsgOut* fresh = rig.reminder.window();
    QVERIFY(!fresh->isVisible());
    QCOMPARE(fresh->windowTitle(), QStringLiteral("Messages"));
    QCOMPARE(rig.countdown(), QString());
    // The countdown stops with the window.
    rig.tick();
    QCOMPARE(rig.state.DisplayCountdown, left);
    QVERIFY(!inked(fresh->canvas(), fresh->canvas().rect()));
}

void ReminderBatchTest::laterBatchReplacesTheEarlierOne()
{
    Rig rig({QStringLiteral("Dentist at 10"), QStringLiteral("Call the garage")});
    rig.tick();
    QPointer<frmMsgOut> first = rig.reminder.window();
    QVERIFY(first->isVisible());

    rig.setRows({QStringLiteral("Stand-up meeting")});
    rig.clock.set(At(10, 31, 0));
    rig.tick();
    QVERIFY(first.isNull());
    frmMsgOut* w = rig.reminder.window();
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Current Reminders:  1"));
    for (int line = 0; line < 3; ++line)
        QVERIFY(inked(w->canvas(), lineBand(w, line)));
    QVERIFY(!inked(w->canvas(), lineBand(w, 3)));
    QCOMPARE(rig.beeper.beeps, 10);
}

void ReminderBatchTest::movedOffTheScreenComesBack()
{
    Rig rig({QStringLiteral("Dentist at 10")});
    rig.tick();
    frmMsgOut* w = rig.reminder.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The user drags it half off the right edge of the 12000-twips screen.
    w->move(700, 40);
    rig.tick();
    QCOMPARE(rig.reminder.left(), 12000 - rig.reminder.width());
    QCOMPARE(rig.reminder.top(), Twips::fromPixels(40));
    QCOMPARE(w->x(), Twips::toPixels(12000 - rig.reminder.width()));
}

void ReminderBatchTest::firstLineFitsInTheUsersDateForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("hour");
    // "28 Dec 2026 17:30": the C locale spells the month.
    QTest::newRow("C") << "C" << 12 << 17;
    QTest::newRow("C, September") << "C" << 9 << 23;
    // 28/12/2026: the first piece ran into the repeat piece ("09:30[00:30/0]").
    QTest::newRow("en_GB") << "en_GB" << 12 << 17;
    // 12/28/26: cut after one digit of the time, "17:3" reads as another time.
    QTest::newRow("en_US") << "en_US" << 12 << 17;
    QTest::newRow("de_DE") << "de_DE" << 12 << 23;
}

// An entry's first line, in the user's short date form, stays inside the canvas with its three pieces apart:
// "1st:" ends before the repeat piece at column 24, which ends before "Last:" at column 44, and nothing of the
// line reaches the right edge, where the time would be cut off.
void ReminderBatchTest::firstLineFitsInTheUsersDateForm()
{
    QFETCH(QString, locale);
    QFETCH(int, month);
    QFETCH(int, hour);
    TestEnvironment::pinLocale(locale);
    const auto restore = qScopeGuard([] { TestEnvironment::pinLocale(QStringLiteral("en_GB")); });

    Rig rig({QStringLiteral("Call the dentist")});
    rig.rows.onRow = [&rig, month, hour](qsizetype row) {
        EvaluatedRow due;
        due.StartAt = MakeDate(2026, month, 20) + MakeTime(9, 30, 0);
        due.EndAt = MakeDate(2026, month, 28) + MakeTime(hour, 30, 0);
        due.RepeatSpan = MakeTime(0, 30, 0);
        due.CycleNo = 12;
        due.CyclePeriod = Cell::text(QStringLiteral("months"));
        rig.actions.ShowReminder(row, due);
    };
    rig.driver.tick();
    frmMsgOut* w = rig.reminder.window();
    QVERIFY(w->isVisible());
    const QImage& canvas = w->canvas();
    const QRect line1 = lineBand(w, 0);
    const int width = w->width();
    const qreal column = w->columnWidth();
    const auto columnLeft = [column](int n) { return static_cast<int>(std::floor((n - 1) * column)); };

    // Every piece is on line 1 (a piece that ran past its neighbour's column would have moved to the next line).
    QVERIFY(inked(canvas, QRect(columnLeft(2), line1.top(), columnLeft(24) - columnLeft(2), line1.height())));
    QVERIFY(inked(canvas, QRect(columnLeft(24), line1.top(), columnLeft(44) - columnLeft(24), line1.height())));
    QVERIFY(inked(canvas, QRect(columnLeft(44), line1.top(), width - columnLeft(44), line1.height())));
    // A clear strip before the second and the third piece.
    const int strip = std::max(1, static_cast<int>(column / 2));
    QVERIFY2(!inked(canvas, QRect(columnLeft(24) - strip, line1.top(), strip, line1.height())),
             "the first piece runs into the second");
    QVERIFY2(!inked(canvas, QRect(columnLeft(44) - strip, line1.top(), strip, line1.height())),
             "the second piece runs into the third");
    // Nothing at the right edge.
    QVERIFY2(!inked(canvas, QRect(width - 2, line1.top(), 2, line1.height())), "line 1 is cut off at the right");
}

void ReminderBatchTest::largeBatchStaysOnTheScreen_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("a few entries fit") << 3 << false;
    // Three days off: the window was 2,571 px tall, about 40 entries above the top of the screen.
    QTest::newRow("63 entries") << 63 << true;
    // OK and the countdown were below the bottom of the screen.
    QTest::newRow("1000 entries") << 1000 << true;
}

// On a screen 1000 px tall, a batch that does not fit makes a window as tall as the screen and no taller, inside
// it, with Frame1 (OK, the countdown) at its bottom; the entries scroll above Frame1, the first entry at the top
// and the last one reached by scrolling to the end.
void ReminderBatchTest::largeBatchStaysOnTheScreen()
{
    QFETCH(int, entries);
    QFETCH(bool, scrolls);
    QStringList messages;
    for (int i = 0; i < entries; ++i)
        messages << QStringLiteral("Entry %1").arg(i);
    Rig rig(messages);
    rig.screen.setSize(19200, 15000);
    rig.tick();
    rig.tick();

    frmMsgOut* w = rig.reminder.window();
    QVERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("Current Reminders:  %1").arg(entries));
    QVERIFY2(rig.reminder.height() <= 15000, qPrintable(QString::number(rig.reminder.height())));
    QVERIFY(rig.reminder.top() >= 0);
    QVERIFY(rig.reminder.top() + rig.reminder.height() <= 15000);
    QCOMPARE(rig.reminder.clientWidth(), frmMsgOut::ClientWidth);

    auto* frame = w->findChild<QFrame*>(QStringLiteral("Frame1"));
    QVERIFY(frame->geometry().bottom() < w->height());
    QVERIFY(frame->y() > 0);
    for (const char* name : {"butOK", "lblTimeout"}) {
        auto* control = frame->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY(control->isVisible());
        QVERIFY(frame->rect().contains(control->geometry()));
    }
    QVERIFY(!rig.countdown().isEmpty());
    QCOMPARE(w->scrollBar()->isVisible(), scrolls);

    // The message of the entry shown nearest the top, or nearest Frame1.
    const auto messageFrom = [w, frame](int firstRow, int step) {
        for (int y = firstRow; y >= 0 && y < frame->y(); y += step) {
            const QString text = w->lineTextAt(QPoint(w->columnWidth() * 5, y));
            if (text.startsWith(QLatin1String("Entry ")))
                return text;
        }
        return QString();
    };
    QCOMPARE(messageFrom(0, 1), QStringLiteral("Entry 0"));
    w->scrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(messageFrom(frame->y() - 1, -1), QStringLiteral("Entry %1").arg(entries - 1));
    // What scrolled into view is drawn: ink right above Frame1.
    const QImage shown = w->grab().toImage();
    QVERIFY(inked(shown, QRect(0, frame->y() - 3 * int(w->lineHeight()), w->width() / 2, 2 * int(w->lineHeight()))));
    QVERIFY(!inked(shown, QRect(0, frame->y(), frame->x(), frame->height())));
}

QTEST_MAIN(ReminderBatchTest)
#include "tst_reminderbatch.moc"
