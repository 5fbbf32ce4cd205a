/*
 * Builds real frmClock windows and checks them from outside: tooltips, pop-up menu, F1 help,
 * position and size in twips, and the half-second timer. Every test makes its own clock on the
 * stack, so no window state passes from one test or data row to the next. Table-driven tests come
 * in pairs: a _data slot fills the rows, and the slot of the same name fetches the columns by name
 * and runs once per row. Where a test needs real mouse, key or frame behaviour, it shows the clock
 * and waits until it is exposed before going on.
 */
#include "platform/gui/Twips.h"
#include "support/ClockTestFixtures.h"
#include "support/RecordingHelp.h"
#include "support/TestEnvironment.h"
#include "ui/clock/frmClock.h"

#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

// Qt Test finds the tests through the meta-object and runs the private slots in order of
// declaration. A slot ending in _data is not a test itself; it is called before its namesake to
// fill the table.
class TestClockWindow : public ClockTestFixtures::PinnedTestCase
{
    Q_OBJECT

private slots:
    void designValues()
    {
        frmClock clock;
        QCOMPARE(clock.objectName(), QStringLiteral("frmClock"));
        QCOMPARE(clock.windowTitle(), QStringLiteral("Tickwell"));
        // 1680 x 525 twips at 15 twips a pixel.
        QCOMPARE(clock.size(), QSize(112, 35));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(clock.minimumSize(), clock.maximumSize());
        QCOMPARE(clock.property("helpTopic").toInt(), 1);
        QVERIFY(!clock.windowIcon().isNull());

        const Qt::WindowFlags flags = clock.windowFlags();
        // The window type is a number in the low bits, not a single flag: Qt::Tool shares bits
        // with Qt::Window and Qt::Dialog. So the type is masked out and compared whole instead of
        // being tested with a plain &.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::WindowTitleHint);
        // This hint switches off the title bar defaults, so the buttons denied below stay away
        // instead of being added by Qt.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    }

    // Hovering either label tells a new user how to use a window without buttons, and how many schedules there
    // are: the window manager's buttons may cut the caption to "...".
    void labelsTellHowToUseTheClock_data()
    {
        // The type given here must match the type in QFETCH exactly, or the fetch fails at run
        // time. Plain string literals are fine for a QString column, as Qt Test converts them.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption"); // written by the loader; empty: no load yet
        QTest::addColumn<QString>("tip");
        const QString usage = QStringLiteral("Right-click for the menu, F1 for help");
        QTest::newRow("lblDate, before a load") << "lblDate"
                                                << "" << usage;
        QTest::newRow("lblTime, before a load") << "lblTime"
                                                << "" << usage;
        QTest::newRow("lblDate, after a load") << "lblDate"
                                               << "Schedules: 3"
                                               << "Schedules: 3\n" + usage;
        QTest::newRow("lblTime, after a load") << "lblTime"
                                               << "Schedules: 12"
                                               << "Schedules: 12\n" + usage;
        // An empty name stands for the clock window itself, hovered beside the labels.
        QTest::newRow("the free strip") << ""
                                        << "Schedules: 0"
                                        << "Schedules: 0\n" + usage;
    }
    void labelsTellHowToUseTheClock()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, tip);
        frmClock clock;
        clock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clock));
        // The rows without a caption never touch the caption sink, so their tip is the usage line
        // alone, although the window already has a title.
        if (!caption.isEmpty()) {
            // An earlier count is replaced, not added to.
            clock.captionSink().setCaption(QStringLiteral("Schedules: 99"));
            clock.captionSink().setCaption(caption);
        }
        // The cast gives both branches a common pointer type; frmClock* and QLabel* have none of
        // their own.
        QWidget* target = name.isEmpty() ? static_cast<QWidget*>(&clock) : clock.findChild<QLabel*>(name);
        QVERIFY(target);
        // The window's text and the tip set on the hovered widget are checked apart, since each
        // label carries its own copy of the tip.
        QCOMPARE(clock.toolTipText(), tip);
        QCOMPARE(target->toolTip(), tip);
        // The labels begin at pixel 6, so x = 2 lies in the window's own strip at the left.
        const QPoint at =
            name.isEmpty() ? QPoint(2, clock.height() / 2) : QPoint(target->width() / 2, target->height() / 2);
        // Sending the help event directly skips the hover delay. It needs the point twice: in the
        // widget's coordinates and in those of the screen.
        QHelpEvent hover(QEvent::ToolTip, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
        // The tooltip belongs to the application and not to this clock, so it is dismissed before
        // the next row hovers.
        QToolTip::hideText();
    }

    // Reminders that closed while no one looked: the tooltip counts them and says where they are, until the
    // count is 0 again.
    void tooltipCountsUnseenReminders_data()
    {
        // The count decides between no line at all (0), the singular (1) and the plural (3).
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("tip");
        const QString usage = QStringLiteral("Right-click for the menu, F1 for help");
        QTest::newRow("none") << 0 << usage;
        QTest::newRow("one") << 1
                             << QStringLiteral("1 reminder closed unseen: right-click and choose Recent Reminders\n") +
                                    usage;
        QTest::newRow("three") << 3
                               << QStringLiteral("3 reminders closed unseen: right-click and choose Recent "
                                                 "Reminders\n") +
                                      usage;
    }
    void tooltipCountsUnseenReminders()
    {
        QFETCH(int, count);
        QFETCH(QString, tip);
        frmClock clock;
        clock.setUnseenReminders(count);
        // The clock is not shown here: the tips must be set as soon as the count changes, not when
        // a hover asks for them.
        QCOMPARE(clock.lblDate()->toolTip(), tip);
        QCOMPARE(clock.lblTime()->toolTip(), tip);
        // Seen again: back to the plain text.
        clock.setUnseenReminders(0);
        QCOMPARE(clock.lblTime()->toolTip(), QStringLiteral("Right-click for the menu, F1 for help"));
        // With the schedule count, the unseen line comes first.
        clock.setUnseenReminders(count);
        clock.captionSink().setCaption(QStringLiteral("Schedules: 4"));
        // section(..., 0, 0) takes the first line of the tip, the one with the count, and the
        // schedule line is then expected between it and the usage line. With a count of 0 the
        // first line is the usage line itself, so the expected text would hold it twice; that row
        // is left out.
        if (count > 0)
            QCOMPARE(clock.lblDate()->toolTip(),
                     tip.section(QLatin1Char('\n'), 0, 0) +
                         QStringLiteral("\nSchedules: 4\nRight-click for the menu, F1 for help"));
    }

    // Some window managers put a minimise button on the clock although it asks for none; minimised, it would be
    // gone (it has no task bar entry). It comes back at once, however it was minimised.
    void minimisedClockComesBack_data()
    {
        // Two ways lead to the minimised state: the convenience call, and setting the state bit
        // while keeping the other bits.
        QTest::addColumn<bool>("byState");
        QTest::newRow("showMinimized") << false;
        QTest::newRow("the window state") << true;
    }
    void minimisedClockComesBack()
    {
        QFETCH(bool, byState);
        frmClock clock;
        clock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clock));
        if (byState)
            clock.setWindowState(clock.windowState() | Qt::WindowMinimized);
        else
            clock.showMinimized();
        // The clock may undo the minimising only once events are handled, so the state is polled
        // instead of read once.
        QTRY_VERIFY(!clock.isMinimized());
        // Being restored is not enough: a clock that was hidden instead could also report that it
        // is not minimised.
        QVERIFY(clock.isVisible());
        // And again: every minimising is undone.
        clock.showMinimized();
        QTRY_VERIFY(!clock.isMinimized());
    }

    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // At 15 twips a pixel, 96 / 15 = 6.4 gives x = 6, 1452 / 15 = 96.8 gives a width of 97,
        // and the heights 13.6 and 24.8 become 14 and 25. The second label starts at 192 / 15 =
        // 12.8, so 13, while the first covers rows 0 to 13: the two share one pixel row.
        QTest::addColumn<QRect>("pixels");
        QTest::addColumn<QString>("family");
        // Point sizes are doubles because of 13.5. The other row must say 9.0, as a plain 9 would
        // be an int and not fit the column.
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("blueText");
        // 96,0 1452x204 and 96,192 1452x372 twips, rounded to whole pixels.
        QTest::newRow("lblDate") << "lblDate"
                                 << "Date" << QRect(6, 0, 97, 14) << "Arial" << 9.0 << true;
        QTest::newRow("lblTime") << "lblTime"
                                 << "Time" << QRect(6, 13, 97, 25) << "MS Sans Serif" << 13.5 << false;
    }
    void labels()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, pixels);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(bool, blueText);

        frmClock clock;
        auto* label = clock.findChild<QLabel*>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->geometry(), pixels);
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        // Without this a label does not paint the Window colour of its palette, and the grey
        // checked next would never be seen.
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->palette().color(QPalette::Window), QColor(192, 192, 192));
        // The time label has no colour of its own to check, so it is compared with the clock's
        // text colour, which depends on the desktop.
        const QColor text = label->palette().color(QPalette::WindowText);
        if (blueText)
            QCOMPARE(text, QColor(0, 0, 255));
        else
            QCOMPARE(text, clock.palette().color(QPalette::WindowText));
        // QFont::family() gives the family asked for and not the one the system found, so this
        // holds on machines without these fonts.
        QCOMPARE(label->font().family(), family);
        QCOMPARE(label->font().pointSizeF(), points);
        QVERIFY(label->font().bold());
    }

    void menuEntries()
    {
        frmClock clock;
        QMenu* menu = clock.findChild<QMenu*>(QStringLiteral("mnuFile"));
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("Pop Up Menu"));
        QCOMPARE(menu->property("helpTopic").toInt(), 100);

        struct Entry
        {
            const char* name;
            const char* caption; // null for a separator
        };
        // The order is that of the menu from top to bottom, since entries are matched by index
        // below. Names are compared with their case, so "spacer4" differs from "Spacer4".
        const Entry expected[] = {{"mnuHelp", "&Help"},
                                  {"Spacer1", nullptr},
                                  {"mnuSchedules", "&Schedules"},
                                  {"mnuAllItems", "All &Items"},
                                  {"mnuRecent", "&Recent Reminders"},
                                  {"mnuTime", "Set &Time/Date"},
                                  {"Spacer2", nullptr},
                                  {"mnuClose", "&Close"},
                                  {"spacer4", nullptr},
                                  {"mnuLogin", "Start at &Login"},
                                  {"mnuAbout", "&About"}};
        const QList<QAction*> actions = menu->actions();
        // A failed comparison leaves the test here, so the loop can't read past the end of
        // expected.
        QCOMPARE(actions.size(), qsizetype(std::size(expected)));
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const Entry& e = expected[i];
            QCOMPARE(actions[i]->objectName(), QString::fromLatin1(e.name));
            QCOMPARE(actions[i]->isSeparator(), e.caption == nullptr);
            if (e.caption)
                QCOMPARE(actions[i]->text(), QString::fromLatin1(e.caption));
        }
        QCOMPARE(clock.mnuSchedules()->property("helpTopic").toInt(), 200);
        QCOMPARE(clock.mnuAllItems()->property("helpTopic").toInt(), 220);
        // An invalid property means that none was set, which is not the same as topic 0. F1 on
        // this entry then falls back to the menu's topic 100, as f1InTheMenu checks.
        QVERIFY(!clock.mnuHelp()->property("helpTopic").isValid());
    }

    void popUpRule_data()
    {
        // For the labels this is also the object name used to find the widget; the strip names
        // only describe the row.
        QTest::addColumn<QString>("place");
        QTest::addColumn<QPoint>("at"); // in the coordinates of the place
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("opens");

        // The labels end at pixel 6 + 97 = 103 and the window is 112 wide, so x = 108 is in the
        // right strip.
        const QList<std::pair<const char*, QPoint>> places = {
            {"lblDate", QPoint(40, 6)},
            {"lblTime", QPoint(40, 12)},
            // The 96-twip strip at the left and the 132-twip strip at the right are the window's own.
            {"left strip", QPoint(2, 20)},
            {"right strip", QPoint(108, 20)}};
        // Each place gets one row per button, and only the right button may open the menu.
        for (const auto& [place, at] : places) {
            QTest::addRow("%s, right", place) << place << at << Qt::RightButton << true;
            QTest::addRow("%s, left", place) << place << at << Qt::LeftButton << false;
            QTest::addRow("%s, middle", place) << place << at << Qt::MiddleButton << false;
        }
    }
    void popUpRule()
    {
        QFETCH(QString, place);
        QFETCH(QPoint, at);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, opens);

        frmClock clock;
        clock.move(300, 200);
        clock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clock));
        QWidget* target = &clock;
        // Points in the strips go to the clock itself, which is why the target starts out as the
        // clock.
        if (place.startsWith(QLatin1String("lbl")))
            target = clock.findChild<QLabel*>(place);
        QVERIFY(target);
        // The free strips really are free: nothing else lies under the point.
        if (target == &clock)
            QCOMPARE(clock.childAt(at), nullptr);

        QSignalSpy opened(&clock, &frmClock::popUpMenuOpened);
        // Only the press is sent, so the menu has to open without waiting for the release. The
        // opening must not block either, or this call would not return while the menu is up.
        QTest::mousePress(target, button, Qt::NoModifier, at);
        QCOMPARE(clock.mnuFile()->isVisible(), opens);
        QCOMPARE(opened.size(), opens ? 1 : 0);
        // The first emission's first argument is the global position. With no emission the list is
        // empty and first() would be invalid, hence the condition.
        if (opens) // at the mouse pointer
            QCOMPARE(opened.first().first().toPoint(), target->mapToGlobal(at));
        // An open menu holds on to mouse and keyboard, so it is closed before the clock goes away.
        // For rows that opened none this does nothing.
        clock.mnuFile()->hide();
    }

    void rightDoubleClickOpensTheMenuToo()
    {
        frmClock clock;
        clock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clock));
        QSignalSpy opened(&clock, &frmClock::popUpMenuOpened);
        QTest::mouseDClick(clock.lblTime(), Qt::RightButton, Qt::NoModifier, QPoint(30, 10));
        // Qt Test sends ordinary presses as well as the double-click event, so the menu may be
        // reported more than once; at least one is what counts.
        QVERIFY(opened.size() >= 1);
        clock.mnuFile()->hide();
    }

    void f1OnTheWindowShowsTopic1()
    {
        // Declared before the clock and so destroyed after it: the clock is handed its address.
        RecordingHelp help;
        frmClock clock;
        clock.setHelpSystem(&help);
        clock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clock));
        QTest::keyClick(&clock, Qt::Key_F1);
        // Comparing the whole list also rules out a second request for the same key press. The 1
        // is the window's helpTopic property.
        QCOMPARE(help.m_topics, QList<int>{1});
    }

    void f1InTheMenu_data()
    {
        QTest::addColumn<QString>("highlighted");
        QTest::addColumn<int>("topic");
        // An entry's own topic wins over the menu's 100.
        QTest::newRow("Schedules has its own topic") << "mnuSchedules" << 200;
        QTest::newRow("Help has none: the menu's") << "mnuHelp" << 100;
        QTest::newRow("About has none: the menu's") << "mnuAbout" << 100;
        QTest::newRow("Start at Login has its own") << "mnuLogin" << 110;
        QTest::newRow("nothing highlighted") << "" << 100;
    }
    void f1InTheMenu()
    {
        QFETCH(QString, highlighted);
        QFETCH(int, topic);
        RecordingHelp help;
        frmClock clock;
        clock.setHelpSystem(&help);
        clock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clock));
        // Calling this directly needs no mouse; it takes screen coordinates.
        clock.popUpMenu(clock.mapToGlobal(QPoint(10, 10)));
        QVERIFY(clock.mnuFile()->isVisible());
        // Setting the active action stands for the user moving the highlight. With an empty name
        // nothing is highlighted, and F1 has only the menu to go by.
        if (!highlighted.isEmpty())
            clock.mnuFile()->setActiveAction(clock.mnuFile()->findChild<QAction*>(highlighted));
        QTest::keyClick(clock.mnuFile(), Qt::Key_F1);
        QCOMPARE(help.m_topics, QList<int>{topic});
        // F1 also closes the menu, so it doesn't stay open over the help.
        QVERIFY(!clock.mnuFile()->isVisible());
    }

    void activationIsReported()
    {
        frmClock clock;
        QSignalSpy activated(&clock, &frmClock::activated);
        // The events are sent by hand, so the test needs neither a shown window nor a window
        // manager that grants activation.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&clock, &activate);
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&clock, &deactivate);
        // One and not two: losing the activation must not be reported.
        QCOMPARE(activated.size(), 1);
    }

    void systemCloseIsAnUnload()
    {
        frmClock clock;
        clock.show();
        QSignalSpy unload(&clock, &frmClock::unloadRequested);
        // close() returns true only if the close event was accepted, so the clock must both let
        // itself be closed and ask for the unload, once.
        QVERIFY(clock.close());
        QCOMPARE(unload.size(), 1);
    }

    void geometryInTwips()
    {
        frmClock clock;
        ClockView& view = clock.view();
        // Not yet framed: the client size stands for the outer size.
        QCOMPARE(view.width(), 1680.0);
        QCOMPARE(view.height(), 525.0);
        // 1500 / 15 = 100 and -30 / 15 = -2: positions above or left of the screen's origin are
        // allowed and must come back unchanged.
        view.setLeft(1500);
        view.setTop(-30);
        QCOMPARE(clock.pos(), QPoint(100, -2));
        QCOMPARE(view.left(), 1500.0);
        QCOMPARE(view.top(), -30.0);

        // Framed: the outer rectangle, whose corner is what the position moves.
        clock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clock));
        // The frame's thickness is up to the window manager, so the expected size is measured and
        // not written down as a number.
        const QRect outer = clock.frameGeometry();
        QCOMPARE(view.width(), Twips::fromPixels(outer.width()));
        QCOMPARE(view.height(), Twips::fromPixels(outer.height()));
        // 3000 / 15 = 200 is where the frame's left edge must land, not that of the client area
        // inside it.
        view.setLeft(3000);
        QCOMPARE(clock.frameGeometry().x(), 200);
        QCOMPARE(view.left(), 3000.0);

        view.setDateCaption(QStringLiteral("Sun, 05-Jan-97"));
        view.setTimeCaption(QStringLiteral("21:07:09"));
        QCOMPARE(clock.lblDate()->text(), QStringLiteral("Sun, 05-Jan-97"));
        QCOMPARE(clock.lblTime()->text(), QStringLiteral("21:07:09"));
        clock.captionSink().setCaption(QStringLiteral("Schedules: 3"));
        QCOMPARE(clock.windowTitle(), QStringLiteral("Schedules: 3"));
    }

    void halfSecondBoundaries_data()
    {
        // Milliseconds since the epoch don't fit in 32 bits, so the values are qint64 throughout.
        QTest::addColumn<qint64>("wallClockMs");
        QTest::addColumn<int>("wait");
        // Exactly on a boundary the wait is a full half second; a wait of 0 would fire the same
        // tick again.
        QTest::newRow("on a boundary") << qint64(1'700'000'000'000) << 500;
        QTest::newRow("just after one") << qint64(1'700'000'000'003) << 497;
        QTest::newRow("between two") << qint64(1'700'000'000'250) << 250;
        // 399 ms past a boundary leaves 101 to the next one, and that is still waited for, where
        // the rows below skip theirs.
        QTest::newRow("late but not by much") << qint64(1'700'000'000'399) << 101;
        // Woken a millisecond early: that was the tick of the coming boundary; the next is the one after.
        QTest::newRow("a little early") << qint64(1'700'000'000'499) << 501;
        // 950 leaves only 50 ms to the boundary at 1000, so it counts as an early wake for that
        // one: 50 + 500 = 550.
        QTest::newRow("early, second half") << qint64(1'700'000'000'950) << 550;
    }
    void halfSecondBoundaries()
    {
        QFETCH(qint64, wallClockMs);
        QFETCH(int, wait);
        QCOMPARE(frmClock::msUntilNextTick(wallClockMs), wait);
        // Whatever the wait, it must end on a half second: 250 + 250 = 500, and 950 + 550 = 1500.
        QCOMPARE((wallClockMs + wait) % 500, 0);
    }

    void timer1KeepsTicking()
    {
        frmClock clock;
        QCOMPARE(clock.Timer1()->objectName(), QStringLiteral("Timer1"));
        // A coarse timer may be off by some 5 percent, about 25 ms in half a second, which would
        // show in the seconds.
        QCOMPARE(clock.Timer1()->timerType(), Qt::PreciseTimer);
        QVERIFY(!clock.Timer1()->isActive());
        QSignalSpy ticks(&clock, &frmClock::timer1Fired);
        clock.startTimer1();
        QVERIFY(clock.Timer1()->isActive());
        // An early start skips the coming boundary, so the first wait can be longer than 500; see
        // halfSecondBoundaries.
        QVERIFY(clock.Timer1()->remainingTime() <= 600);
        // Single-shot, re-armed at every tick: it goes on.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 5000);
        QVERIFY(clock.Timer1()->isActive());
        // Stopping must hold although a tick re-arms the timer.
        clock.stopTimer1();
        QVERIFY(!clock.Timer1()->isActive());
    }
};

QTEST_MAIN(TestClockWindow)
#include "tst_clockwindow.moc"
