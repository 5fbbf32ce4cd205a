#include "engine/TickDriver.h"
#include "platform/gui/Twips.h"
#include "support/EngineFakes.h"
#include "support/FixedScreen.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

namespace {

DateStamp At(int hour, int minute, int second)
{
    return MakeDate(2026, 12, 20) + MakeTime(hour, minute, second);
}

// The tick with recording windows on a 12000 x 9000 twips screen.
struct Rig
{
    ManualClock clock{At(10, 30, 0)};
    EngineState state;
    ScheduleSnapshot snapshot;
    FixedScreen screen{12000, 9000};
    RecordingClockView clockWindow;
    RecordingReminderView reminder;
    RecordingEditorView editor;
    ScriptedRowEvaluator rows;
    RecordingPassFinisher finisher;
    int loads = 0;
    // What a load puts into the snapshot; none: the table is empty.
    qint64 rowsToLoad = 0;
    std::function<void()> onLoad;
    bool loadFails = false;
    TickDriver driver{clock, state,   snapshot, screen, clockWindow, reminder, editor, [this] { return load(); },
                      rows,  finisher};

    bool load()
    {
        ++loads;
        if (onLoad)
            onLoad();
        if (loadFails)
            return false;
        snapshot.ScheduleRows.resize(rowsToLoad);
        snapshot.ScheduleRowCount = rowsToLoad;
        snapshot.reloadWanted = false;
        ++snapshot.generation;
        return true;
    }
    // Ticks with the clock moving half a second each time.
    void tickHalfSeconds(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            driver.tick();
            clock.advanceSeconds(0.5);
        }
    }
    // A reminder window that a pass has just shown with this countdown.
    void showReminder(double countdown)
    {
        reminder.show();
        state.DisplayCountdown = countdown;
    }
};

} // namespace

class TickTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::pinLocale(QStringLiteral("en_GB")); }

    void windowsKeptOnScreen_data();
    void windowsKeptOnScreen();
    void hiddenReminderWindowIsCreatedAndKeptOnScreen();

    void clockLabels();

    void countdownFromFifty();
    void countdownLabel_data();
    void countdownLabel();
    void countdownThatIsNoMultipleOfTheStepEnds();
    void countdownOnlyWhileVisible();

    void firstPass_data();
    void firstPass();
    void onePassPerMinute();
    void passMomentStandsForItsMinute();
    void rowsEvaluatedInOrderWithTheBoundTakenOnce();
    void emptyTableLoadsOnlyWhenAsked();
    void firstTickLoadsBeforeItsPass();

    void navigatorCaption();
    void navigatorCaptionLeftAloneWhileEditorHidden();

    void tickDuringAPassStartsNothing();
    void tickDuringALoadStartsNothing();
    void failuresDoNotStopThePass();
};

void TickTest::windowsKeptOnScreen_data()
{
    QTest::addColumn<bool>("reminderWindow");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("expectedLeft");
    QTest::addColumn<double>("expectedTop");
    QTest::addColumn<bool>("moved");

    for (const bool reminder : {true, false}) {
        const char* w = reminder ? "reminder" : "clock";
        auto row = [&](const char* name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(w), QLatin1String(name))));
        };
        *row("left of the screen") << reminder << -15.0 << 100.0 << 5250.0 << 3330.0 << 0.0 << 100.0 << true;
        *row("on the left edge stays") << reminder << 0.0 << 100.0 << 5250.0 << 3330.0 << 0.0 << 100.0 << false;
        *row("exactly on the right edge stays")
            << reminder << 6750.0 << 100.0 << 5250.0 << 3330.0 << 6750.0 << 100.0 << false;
        *row("half a twip past the right edge")
            << reminder << 6750.5 << 100.0 << 5250.0 << 3330.0 << 6750.0 << 100.0 << true;
        // The right-edge test comes after the left-edge test, so the left part ends off the screen.
        *row("wider than the screen") << reminder << -50.0 << 0.0 << 13000.0 << 3330.0 << -1000.0 << 0.0 << true;
        *row("above the screen") << reminder << 10.0 << -1.0 << 5250.0 << 3330.0 << 10.0 << 0.0 << true;
        *row("exactly on the bottom edge stays")
            << reminder << 10.0 << 5670.0 << 5250.0 << 3330.0 << 10.0 << 5670.0 << false;
        *row("below the bottom edge") << reminder << 10.0 << 8000.0 << 5250.0 << 3330.0 << 10.0 << 5670.0 << true;
        // Many entries: the window ends above the screen's top, its bottom on the screen's bottom.
        *row("taller than the screen") << reminder << 10.0 << 0.0 << 5250.0 << 9600.0 << 10.0 << -600.0 << true;
        *row("off both corners") << reminder << 20000.0 << -300.0 << 5250.0 << 3330.0 << 6750.0 << 0.0 << true;
    }
}

void TickTest::windowsKeptOnScreen()
{
    QFETCH(bool, reminderWindow);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, expectedLeft);
    QFETCH(double, expectedTop);
    QFETCH(bool, moved);

    Rig rig;
    rig.reminder.place(0, 0, 5250, 3330);
    rig.clockWindow.place(0, 0, 1830, 525);
    auto& window = reminderWindow ? static_cast<WindowGeometry&>(rig.reminder) : rig.clockWindow;
    if (reminderWindow)
        rig.reminder.place(left, top, width, height);
    else
        rig.clockWindow.place(left, top, width, height);

    rig.driver.tick();

    QCOMPARE(window.left(), expectedLeft);
    QCOMPARE(window.top(), expectedTop);
    const int writes = reminderWindow ? rig.reminder.leftWrites + rig.reminder.topWrites
                                      : rig.clockWindow.leftWrites + rig.clockWindow.topWrites;
    QCOMPARE(writes > 0, moved);
    // The other window, on the screen at the top-left corner, is left alone.
    const int otherWrites = reminderWindow ? rig.clockWindow.leftWrites + rig.clockWindow.topWrites
                                           : rig.reminder.leftWrites + rig.reminder.topWrites;
    QCOMPARE(otherWrites, 0);

    // A second tick finds nothing left to correct.
    rig.driver.tick();
    QCOMPARE(window.left(), expectedLeft);
    QCOMPARE(window.top(), expectedTop);
}

void TickTest::hiddenReminderWindowIsCreatedAndKeptOnScreen()
{
    Rig rig;
    QVERIFY(!rig.reminder.exists);
    rig.driver.tick();
    // Reading its geometry created it, hidden and fresh.
    QVERIFY(rig.reminder.exists);
    QCOMPARE(rig.reminder.creations, 1);
    QVERIFY(!rig.reminder.visible);

    rig.reminder.place(-200, 8500, 5250, 3330);
    rig.driver.tick();
    QVERIFY(!rig.reminder.visible);
    QCOMPARE(rig.reminder.left(), 0.0);
    QCOMPARE(rig.reminder.top(), 5670.0);

    // A window discarded by OK is created again by the next tick.
    rig.reminder.discard();
    rig.driver.tick();
    QCOMPARE(rig.reminder.creations, 2);
    QCOMPARE(rig.reminder.caption, QStringLiteral("Messages"));
}

void TickTest::clockLabels()
{
    Rig rig;
    rig.clock.set(MakeDate(1997, 1, 5) + MakeTime(21, 7, 9));
    rig.driver.tick();
    QCOMPARE(rig.clockWindow.dateCaption, QStringLiteral("Sun, 05-Jan-97"));
    QCOMPARE(rig.clockWindow.timeCaption, QStringLiteral("21:07:09"));

    rig.clock.set(MakeDate(2026, 12, 21) + MakeTime(0, 0, 0));
    rig.driver.tick();
    QCOMPARE(rig.clockWindow.dateCaption, QStringLiteral("Mon, 21-Dec-26"));
    QCOMPARE(rig.clockWindow.timeCaption, QStringLiteral("00:00:00"));
}

void TickTest::countdownFromFifty()
{
    Rig rig;
    rig.driver.tick(); // the pass that shows the window
    rig.showReminder(50);

    for (int tick = 1; tick <= 100; ++tick) {
        rig.driver.tick();
        QVERIFY2(rig.reminder.visible, qPrintable(QStringLiteral("closed early, at tick %1").arg(tick)));
    }
    rig.driver.tick(); // the 101st
    QVERIFY(!rig.reminder.visible);
    QCOMPARE(rig.reminder.discards, 1);
    QCOMPARE(rig.state.DisplayCountdown, -0.5);

    const QStringList& labels = rig.reminder.timeoutCaptions;
    QCOMPARE(labels.size(), 101);
    QCOMPARE(labels.first(), QStringLiteral("0:50"));
    QCOMPARE(labels.mid(1, 4), (QStringList{"0:49", "0:49", "0:48", "0:48"}));
    QCOMPARE(labels.count(QStringLiteral("0:50")), 1);
    for (int s = 0; s < 50; ++s)
        QCOMPARE(labels.count(QStringLiteral("0:%1").arg(s, 2, 10, QLatin1Char('0'))), 2);
    QCOMPARE(labels.mid(99), (QStringList{"0:00", "0:00"}));

    // Once closed it counts no further; the next tick only creates it again, hidden.
    rig.tickHalfSeconds(4);
    QCOMPARE(rig.reminder.timeoutCaptions.size(), 101);
    QCOMPARE(rig.state.DisplayCountdown, -0.5);
    QVERIFY(rig.reminder.exists);
    QVERIFY(!rig.reminder.visible);
}

void TickTest::countdownLabel_data()
{
    QTest::addColumn<double>("countdown");
    QTest::addColumn<QString>("label");
    QTest::newRow("50") << 50.0 << "0:50";
    QTest::newRow("49.5") << 49.5 << "0:49";
    QTest::newRow("119.5") << 119.5 << "1:59";
    QTest::newRow("120") << 120.0 << "2:00";
    QTest::newRow("7.3") << 7.3 << "0:07";
    QTest::newRow("an hour") << 3600.0 << "60:00";
    QTest::newRow("0.5") << 0.5 << "0:00";
    QTest::newRow("below 0 reads 0:00") << -0.2 << "0:00";
}

void TickTest::countdownLabel()
{
    QFETCH(double, countdown);
    QFETCH(QString, label);
    Rig rig;
    rig.showReminder(countdown);
    rig.driver.tick();
    QCOMPARE(rig.reminder.timeoutCaption, label);
    QCOMPARE(rig.state.DisplayCountdown, countdown - 0.5);
}

void TickTest::countdownThatIsNoMultipleOfTheStepEnds()
{
    Rig rig;
    rig.showReminder(7.3);
    int ticks = 0;
    while (rig.reminder.visible && ticks < 1000) {
        rig.driver.tick();
        ++ticks;
    }
    // 7.3, 6.8 ... 0.3 count down in 15 ticks; the 16th sees -0.2 and closes.
    QCOMPARE(ticks, 16);
    QCOMPARE(rig.reminder.discards, 1);
    static const QRegularExpression shape(QStringLiteral("^\\d+:\\d\\d$"));
    for (const auto& label : rig.reminder.timeoutCaptions)
        QVERIFY2(shape.match(label).hasMatch(), qPrintable(label));
    QCOMPARE(rig.reminder.timeoutCaptions.last(), QStringLiteral("0:00"));
}

void TickTest::countdownOnlyWhileVisible()
{
    Rig rig;
    rig.state.DisplayCountdown = 50;
    rig.tickHalfSeconds(6);
    QCOMPARE(rig.state.DisplayCountdown, 50.0);
    QVERIFY(rig.reminder.timeoutCaptions.isEmpty());
    QCOMPARE(rig.reminder.discards, 0);
}

void TickTest::firstPass_data()
{
    QTest::addColumn<DateStamp>("start");
    QTest::addColumn<DateStamp>("firstPassAt");
    QTest::addColumn<DateStamp>("firstPassMoment");
    // Without a ledger of earlier runs, the first pass after a start within a minute takes its moment as it is:
    // a program started again at 10:17:40 does not fire the rows of 10:17:00 twice. The first minute of an
    // hour is no exception.
    QTest::newRow("started at 10:00:40") << At(10, 0, 40) << At(10, 0, 40) << At(10, 0, 40);
    QTest::newRow("started at 10:17:40") << At(10, 17, 40) << At(10, 17, 40) << At(10, 17, 40);
    QTest::newRow("started at 23:59:59") << At(23, 59, 59) << At(23, 59, 59) << At(23, 59, 59);
    // Started within second 00: the first pass is that minute's own.
    QTest::newRow("started at 09:30:00") << At(9, 30, 0) << At(9, 30, 0) << At(9, 30, 0);
}

void TickTest::firstPass()
{
    QFETCH(DateStamp, start);
    QFETCH(DateStamp, firstPassAt);
    QFETCH(DateStamp, firstPassMoment);
    Rig rig;
    rig.clock.set(start);
    QList<DateStamp> passTimes;
    QList<DateStamp> moments;
    rig.finisher.onFinish = [&] {
        passTimes.append(rig.clock.now());
        moments.append(rig.state.PassMoment);
    };
    rig.tickHalfSeconds(2 * 90);
    QVERIFY(!passTimes.isEmpty());
    QVERIFY2(sameSecond(passTimes.first(), firstPassAt), qPrintable(FormatStamp(passTimes.first(), u"hh:mm:ss")));
    QVERIFY2(sameSecond(moments.first(), firstPassMoment), qPrintable(FormatStamp(moments.first(), u"hh:mm:ss")));
}

void TickTest::onePassPerMinute()
{
    Rig rig;
    rig.clock.set(At(10, 58, 0));
    QList<int> passMinutes;
    rig.finisher.onFinish = [&] { passMinutes.append(MinuteOf(rig.state.PassMoment)); };
    // Three minutes across the hour, two ticks a second.
    rig.tickHalfSeconds(2 * 180);
    QCOMPARE(passMinutes, (QList<int>{58, 59, 0}));
    QCOMPARE(rig.state.LastMinute, 0);

    // Two ticks within one second at 11:01:00, then a clock set back within the minute: one pass for 11:01.
    rig.driver.tick();
    rig.driver.tick();
    rig.clock.set(At(11, 1, 30));
    rig.driver.tick();
    rig.clock.set(At(11, 1, 10));
    rig.driver.tick();
    QCOMPARE(passMinutes, (QList<int>{58, 59, 0, 1}));
}

void TickTest::passMomentStandsForItsMinute()
{
    Rig rig;
    rig.rowsToLoad = 2;
    rig.driver.ledger().setLastPassMinute(minuteNumber(At(10, 4, 0)));
    QList<DateStamp> seen;
    rig.rows.onRow = [&](qsizetype) { seen.append(rig.state.PassMoment); };
    rig.clock.set(At(10, 4, 59));
    rig.driver.tick();
    QVERIFY(seen.isEmpty());
    rig.clock.set(At(10, 5, 3)); // the next tick, three seconds late
    rig.driver.tick();
    QCOMPARE(seen.size(), 2);
    for (const auto moment : seen) {
        QCOMPARE(SecondOf(moment), 0);
        QVERIFY(sameSecond(moment, At(10, 5, 0)));
    }
    QCOMPARE(rig.state.LastMinute, 5);
    QCOMPARE(rig.driver.ledger().lastPassMinute(), minuteNumber(At(10, 5, 0)));
}

void TickTest::rowsEvaluatedInOrderWithTheBoundTakenOnce()
{
    Rig rig;
    rig.rowsToLoad = 4;
    // A reload request in the middle of the pass (the clock window got the focus) does not cut it short.
    rig.rows.onRow = [&](qsizetype row) {
        if (row == 1)
            rig.snapshot.requestReload();
        QCOMPARE(rig.state.LastMinute, 30); // stored before any row
    };
    rig.driver.tick();
    QCOMPARE(rig.rows.rows, (QList<qsizetype>{0, 1, 2, 3}));
    QCOMPARE(rig.finisher.finishes, 1);
    QCOMPARE(rig.loads, 1);
    // The next tick honours the request.
    rig.driver.tick();
    QCOMPARE(rig.loads, 2);
    QCOMPARE(rig.rows.rows.size(), 4);
}

void TickTest::emptyTableLoadsOnlyWhenAsked()
{
    Rig rig;
    rig.clock.set(At(9, 0, 58));
    rig.tickHalfSeconds(8); // 09:00:58 to 09:01:01.5
    // The first tick loads; the count stays 0, but nothing has asked again since.
    QCOMPARE(rig.loads, 1);
    QVERIFY(rig.rows.rows.isEmpty());
    // The pass of the starting minute and that of 09:01.
    QCOMPARE(rig.finisher.finishes, 2);

    // A change of the file or the clock's focus asks: the next tick loads, once.
    rig.snapshot.requestReload();
    rig.tickHalfSeconds(4);
    QCOMPARE(rig.loads, 2);
    // Rows added meanwhile reach the engine with that load.
    rig.rowsToLoad = 2;
    rig.snapshot.requestReload();
    rig.tickHalfSeconds(2);
    QCOMPARE(rig.loads, 3);
    QCOMPARE(rig.snapshot.ScheduleRowCount, 2);
}

void TickTest::firstTickLoadsBeforeItsPass()
{
    Rig rig;
    rig.rowsToLoad = 3;
    rig.state.PassMessageCount = 7; // left from an earlier tick
    rig.rows.onRow = [&](qsizetype) { QCOMPARE(rig.state.PassMessageCount, 0); };
    rig.driver.tick();
    QCOMPARE(rig.loads, 1);
    QCOMPARE(rig.rows.rows, (QList<qsizetype>{0, 1, 2}));
    rig.tickHalfSeconds(4);
    QCOMPARE(rig.loads, 1);
}

void TickTest::navigatorCaption()
{
    Rig rig;
    rig.editor.visible = true;
    rig.editor.absolutePosition = 2;
    rig.editor.recordCount = 10;
    rig.state.LastNavigatorCaption = QStringLiteral("7/10");
    rig.driver.tick();
    QCOMPARE(rig.editor.caption, QStringLiteral("3/10"));
    QCOMPARE(rig.editor.captionWrites, 1);
    QCOMPARE(rig.state.LastNavigatorCaption, QStringLiteral("3/10"));

    // The editor's own text stays until the tick's text changes.
    rig.editor.caption = QStringLiteral("New");
    rig.tickHalfSeconds(6);
    QCOMPARE(rig.editor.caption, QStringLiteral("New"));
    QCOMPARE(rig.editor.captionWrites, 1);

    // Adding a row: the position is -1.
    rig.editor.absolutePosition = -1;
    rig.editor.recordCount = 11;
    rig.driver.tick();
    QCOMPARE(rig.editor.caption, QStringLiteral("0/11"));
    QCOMPARE(rig.editor.captionWrites, 2);
}

void TickTest::navigatorCaptionLeftAloneWhileEditorHidden()
{
    Rig rig;
    rig.editor.absolutePosition = 0;
    rig.editor.recordCount = 1;
    rig.tickHalfSeconds(3);
    QCOMPARE(rig.editor.captionWrites, 0);
    QVERIFY(rig.state.LastNavigatorCaption.isEmpty());

    rig.editor.visible = true;
    rig.driver.tick();
    QCOMPARE(rig.editor.caption, QStringLiteral("1/1"));
    // Hidden and shown again on the same record: the stored caption still matches, nothing is written.
    rig.editor.visible = false;
    rig.driver.tick();
    rig.editor.visible = true;
    rig.editor.caption = QStringLiteral("New");
    rig.driver.tick();
    QCOMPARE(rig.editor.captionWrites, 1);
    QCOMPARE(rig.editor.caption, QStringLiteral("New"));
}

void TickTest::tickDuringAPassStartsNothing()
{
    Rig rig;
    rig.rowsToLoad = 3;
    rig.clock.set(At(10, 5, 0));
    int nestedTicks = 0;
    // Row 1 waits in a modal box for two minutes; the box's event loop keeps delivering ticks.
    rig.rows.onRow = [&](qsizetype row) {
        if (row != 1 || nestedTicks > 0)
            return;
        rig.state.PassMessageCount = 1; // row 0 wrote an entry
        rig.snapshot.requestReload();   // and the user clicked the clock
        for (int i = 0; i < 240; ++i) {
            rig.clock.advanceSeconds(0.5);
            ++nestedTicks;
            rig.driver.tick();
        }
        QCOMPARE(rig.clockWindow.timeCaption, QStringLiteral("10:07:00"));
        QCOMPARE(rig.state.PassMessageCount, 1);
        QCOMPARE(rig.loads, 1);
    };
    rig.driver.tick();
    QCOMPARE(nestedTicks, 240);
    QCOMPARE(rig.rows.rows, (QList<qsizetype>{0, 1, 2}));
    QCOMPARE(rig.finisher.finishes, 1);
    QCOMPARE(rig.loads, 1);
    QVERIFY(!rig.state.passRunning);
    QCOMPARE(rig.state.LastMinute, 5);

    // After the pass: the reload that was asked for, and the pass of the minute it is now.
    rig.driver.tick();
    QCOMPARE(rig.loads, 2);
    QCOMPARE(rig.finisher.finishes, 2);
    QCOMPARE(rig.state.LastMinute, 7);
    QCOMPARE(rig.rows.rows.size(), 6);
}

void TickTest::tickDuringALoadStartsNothing()
{
    Rig rig;
    rig.rowsToLoad = 2;
    int nestedTicks = 0;
    // The load reports an unreadable file in a modal box; the box's event loop delivers ticks meanwhile.
    rig.onLoad = [&] {
        if (nestedTicks > 0)
            return;
        for (int i = 0; i < 6; ++i) {
            ++nestedTicks;
            rig.clock.advanceSeconds(0.5);
            rig.driver.tick();
        }
        QCOMPARE(rig.finisher.finishes, 0);
    };
    rig.driver.tick();
    QCOMPARE(nestedTicks, 6);
    QCOMPARE(rig.loads, 1);
    // The outer tick's pass runs on what the load delivered.
    QCOMPARE(rig.finisher.finishes, 1);
    QCOMPARE(rig.rows.rows, (QList<qsizetype>{0, 1}));
    QCOMPARE(rig.clockWindow.timeCaption, QStringLiteral("10:30:03"));
}

void TickTest::failuresDoNotStopThePass()
{
    Rig rig;
    rig.rowsToLoad = 3;
    rig.onLoad = [&] {
        if (rig.loads == 1)
            throw std::runtime_error("database locked");
    };
    rig.rows.onRow = [](qsizetype row) {
        if (row == 1)
            throw std::runtime_error("bad row");
    };
    rig.driver.tick(); // the load fails: an empty pass
    QCOMPARE(rig.finisher.finishes, 1);
    QVERIFY(!rig.state.passRunning);

    // A failed load is tried again five seconds later, and the next minute's pass works on what it read.
    rig.clock.set(At(10, 30, 55));
    rig.tickHalfSeconds(TickDriver::LoadRetryTicks - 1);
    QCOMPARE(rig.loads, 1);
    rig.driver.tick(); // loads now
    QCOMPARE(rig.loads, 2);
    QVERIFY(rig.rows.rows.isEmpty());
    rig.clock.set(At(10, 31, 0));
    rig.driver.tick();
    QCOMPARE(rig.rows.rows, (QList<qsizetype>{0, 1, 2}));
    QCOMPARE(rig.finisher.finishes, 2);
    QVERIFY(!rig.state.passRunning);

    // The windows are still looked after at the next tick.
    rig.reminder.place(-15, 0, 5250, 3330);
    rig.driver.tick();
    QCOMPARE(rig.reminder.left(), 0.0);
}

QTEST_GUILESS_MAIN(TickTest)
#include "tst_tick.moc"
