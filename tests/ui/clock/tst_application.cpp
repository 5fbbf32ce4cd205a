/*
 * Drives the whole clock program from the outside and checks that its ticks, menu commands,
 * schedule database, settings and history work together. A test typically fills a ProgramBed,
 * calls create() and start(), then stops the clock's own timer, so that program time moves where
 * the test advances f.clock and calls f.tick(). Rows go in through the database file, a tick loads
 * them and acts on what is due, and the results are read back from the windows, from files on
 * disk, or from the bed's recording beeper, starter and messages. Each test builds its own bed, so
 * no rows or settings pass from one to the next.
 */
#include "data/HistoryFile.h"
#include "data/ScheduleTable.h"
#include "platform/AutostartEntry.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Twips.h"
#include "support/ClockTestFixtures.h"
#include "support/EngineFakes.h"
#include "support/ScheduleDataFixtures.h"
#include "support/TestEnvironment.h"
#include "time/Clock.h"
#include "time/DateStamp.h"
#include "ui/clock/Application.h"
#include "ui/editor/frmSchedItem.h"
#include "ui/reminder/frmMsgOut.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

namespace {
// Counts the pixels of an image that differ from a colour.
qsizetype pixelsOtherThan(const QImage& image, const QColor& colour)
{
    qsizetype n = 0;
    const QRgb background = colour.rgb();
    // Both sides are masked with 0xFFFFFF, so two pixels that differ just in alpha count as equal.
    // Each comparison yields 0 or 1, which is added to the total; an empty image gives 0.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
    return n;
}
} // namespace

using namespace ClockTestFixtures;

// Qt Test runs the private slots in the order they are declared and calls a slot named with _data
// first to get the rows for its partner. A new test therefore belongs above the closing one, which
// has to stay last.
class TestApplication : public PinnedTestCase
{
    Q_OBJECT

private slots:
    // Walks one reminder up to its due minute in half-second steps, to show that it appears on the
    // first tick of 09:30 and not on an earlier one.
    void aReminderDueAtTheNextMinuteShows()
    {
        ProgramBed f;
        QVERIFY(f.addMessageRow(QStringLiteral("Call the dentist"), QStringLiteral("20-Dec-2026 09:30 AM")));
        f.create();
        // start() has to report Running before the windows are used; a failed QCOMPARE returns
        // from the test at once.
        QCOMPARE(f.application->start(), ClockShell::Outcome::Running);
        // The test drives the ticks itself, on its own clock.
        f.application->clockWindow().stopTimer1();
        frmClock& clock = f.application->clockWindow();

        f.tick(); // 09:29:40: loads the snapshot; the pass of minute 29 finds nothing due
        QCOMPARE(clock.windowTitle(), QStringLiteral("Schedules: 1"));
        QCOMPARE(clock.lblDate()->text(), QStringLiteral("Sun, 20-Dec-26"));
        QCOMPARE(clock.lblTime()->text(), QStringLiteral("09:29:40"));
        QVERIFY(!f.application->reminder().isVisible());

        // 39 steps of 0.5 s add 19.5 s to 09:29:40, which stops one step short of the due minute.
        // The fortieth step, below, crosses it.
        for (int i = 0; i < 39; ++i) { // up to 09:29:59.5
            f.clock.advanceSeconds(0.5);
            f.tick();
        }
        QVERIFY(!f.application->reminder().isVisible());
        QCOMPARE(f.beeper.beeps, 0);

        f.clock.advanceSeconds(0.5); // 09:30:00
        f.tick();
        QCOMPARE(clock.lblTime()->text(), QStringLiteral("09:30:00"));
        QVERIFY(f.application->reminder().isVisible());
        frmMsgOut* reminder = f.application->reminder().window();
        QCOMPARE(reminder->windowTitle(), QStringLiteral("Current Reminders:  1"));
        // One reminder gives five beeps, all recorded within the tick that opened the window.
        QCOMPARE(f.beeper.beeps, 5);
        // Proves just that something was painted over the background; the wording of the reminder
        // is not compared here.
        QVERIFY(pixelsOtherThan(reminder->canvas(), frmMsgOut::background()) > 0);
        QVERIFY(f.messages.m_shown.isEmpty());

        // The countdown label is read one tick after the window opened, at 09:30:00.5, where it
        // must show 0:50.
        f.clock.advanceSeconds(0.5);
        f.tick();
        QCOMPARE(reminder->findChild<QLabel*>(QStringLiteral("lblTimeout"))->text(), QStringLiteral("0:50"));
    }

    // How the user ends the batch on the real window is what the history records, and the clock's tooltip counts
    // only what closed unseen.
    void theWindowsOutcomeReachesTheHistory_data()
    {
        // "how" picks the branch that ends the batch, "outcome" is the word expected in the
        // history. Four different inputs share the word ok, so a key that did something else would
        // show up under its own row name.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("OK") << QStringLiteral("ok") << QStringLiteral("ok");
        QTest::newRow("Enter") << QStringLiteral("enter") << QStringLiteral("ok");
        QTest::newRow("Escape") << QStringLiteral("escape") << QStringLiteral("ok");
        QTest::newRow("Space") << QStringLiteral("space") << QStringLiteral("ok");
        QTest::newRow("Alt+S") << QStringLiteral("alt+s") << QStringLiteral("snoozed");
        QTest::newRow("the countdown") << QStringLiteral("countdown") << QStringLiteral("timeout");
    }
    void theWindowsOutcomeReachesTheHistory()
    {
        QFETCH(QString, how);
        QFETCH(QString, outcome);
        ProgramBed f;
        QVERIFY(f.addMessageRow(QStringLiteral("Call the dentist"), QStringLiteral("20-Dec-2026 09:30 AM")));
        f.create();
        QCOMPARE(f.application->start(), ClockShell::Outcome::Running);
        f.application->clockWindow().stopTimer1();
        f.tick();
        // One jump of 20 s from 09:29:40 lands exactly on the due minute; the ticks in between are
        // not needed for the reminder to show.
        f.clock.advanceSeconds(20); // 09:30:00
        f.tick();
        // A QPointer becomes null if the window is deleted, so it cannot dangle once the batch has
        // ended.
        QPointer<frmMsgOut> reminder = f.application->reminder().window();
        QVERIFY(reminder->isVisible());
        reminder->activateWindow();
        // Key presses depend on focus, and QApplication::focusWidget() has nothing to return until
        // a window of the program is active.
        QVERIFY(QTest::qWaitForWindowActive(reminder.data()));
        // "ok", "alt+s" and "countdown" are left out of this map on purpose of the branches below:
        // each needs something other than a plain key press.
        const QMap<QString, Qt::Key> keys{{QStringLiteral("enter"), Qt::Key_Return},
                                          {QStringLiteral("escape"), Qt::Key_Escape},
                                          {QStringLiteral("space"), Qt::Key_Space}};
        if (how == QLatin1String("ok")) {
            reminder->findChild<QPushButton*>(QStringLiteral("butOK"))->click();
        } else if (keys.contains(how)) {
            // The key goes to the widget that holds the focus, as a real key press would, and to
            // the window itself if no widget has it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : reminder.data(), keys[how]);
        } else if (how == QLatin1String("alt+s")) {
            QTest::keyClick(reminder.data(), Qt::Key_S, Qt::AltModifier);
        } else {
            // 110 ticks of 0.5 s make 55 s, a little more than the countdown needs from 0:50. The
            // bound keeps a countdown that never ends from hanging the test, and 09:30:55 still
            // lies within the due minute.
            for (int i = 0; i < 110 && f.application->reminder().isVisible(); ++i) {
                f.clock.advanceSeconds(0.5);
                f.tick();
            }
        }
        // QTRY_VERIFY keeps the event loop running while it polls, so a close that is finished by
        // a queued event passes too.
        QTRY_VERIFY(!f.application->reminder().isVisible());
        // A new HistoryFile reads the file from disk, so this checks what was really written and
        // not what the program holds in memory.
        const std::vector<HistoryEntry> history =
            HistoryFile(f.dir.filePath(QStringLiteral("state/history"))).read().entries;
        // The size is checked first because the lines below index history[0], which would be
        // undefined on an empty vector.
        QCOMPARE(history.size(), size_t(1));
        QCOMPARE(outcomeWord(history[0].outcome), outcome);
        QCOMPARE(history[0].text, QStringLiteral("Call the dentist"));
        QVERIFY(sameSecond(history[0].due, MakeDate(2026, 12, 20) + MakeTime(9, 30, 0)));
        const bool unseen = outcome == QLatin1String("timeout");
        QCOMPARE(f.application->clockWindow().unseenReminders(), unseen ? 1 : 0);
        // Comparing the two booleans tests both directions: after a timeout the tooltip must begin
        // with this text, and after ok or snoozed it must not.
        QCOMPARE(
            f.application->clockWindow().lblTime()->toolTip().startsWith(QStringLiteral("1 reminder closed unseen")),
            unseen);
        if (outcome == QLatin1String("snoozed")) {
            // Back ten minutes later, on a window of its own.
            QVERIFY(history[0].back && sameSecond(*history[0].back, MakeDate(2026, 12, 20) + MakeTime(9, 40, 0)));
            // The snooze was pressed at 09:30:00, so ten minutes later is exactly 09:40:00, the
            // time the history entry holds in "back".
            f.clock.set(MakeDate(2026, 12, 20) + MakeTime(9, 40, 0));
            f.tick();
            QVERIFY(f.application->reminder().isVisible());
        }
        // Opening Recent Reminders from the menu shows it and clears the count.
        f.application->clockWindow().mnuRecent()->trigger();
        QVERIFY(f.application->recent().window());
        // In the snoozed case the reminder is on screen again at this point, yet the list still
        // has one item: showing it a second time adds no entry by itself.
        QCOMPARE(f.application->recent().window()->list()->topLevelItemCount(), 1);
        QCOMPARE(f.application->clockWindow().unseenReminders(), 0);
    }

    // A row with MsgFlag 0 runs its text as a command when due and opens no reminder window. The
    // starter records the attempt, so the assertions can look at it.
    void aProgramRowStartsItsProgram()
    {
        ProgramBed f;
        // The table has to exist before the plain INSERT below can succeed, because the program
        // has not been created yet.
        ScheduleTable::ensureDatabase(f.databasePath, nullptr);
        QVERIFY(ScheduleDataFixtures::execSql(
            f.databasePath, {QStringLiteral("INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime) VALUES "
                                            "(0, 'Minimized', '/usr/bin/xclock -digital', '20-Dec-2026 09:30 AM')")}));
        f.create();
        f.application->start();
        f.application->clockWindow().stopTimer1();
        f.tick();
        // At 09:29:40 the row is loaded but not due, so nothing may have been started.
        QVERIFY(f.starter.attempts.isEmpty());
        f.clock.advanceSeconds(20);
        f.tick();
        QCOMPARE(f.starter.attempts.size(), 1);
        QCOMPARE(f.starter.attempts[0].commandLine, QStringLiteral("/usr/bin/xclock -digital"));
        // The working folder is the program's own directory with its trailing slash; the argument
        // -digital plays no part in it.
        QCOMPARE(f.starter.attempts[0].workingFolder, QStringLiteral("/usr/bin/"));
        // The text Minimized in RunWindow arrives at the starter as show code 6.
        QCOMPARE(f.starter.attempts[0].showCode, 6);
        QVERIFY(!f.application->reminder().isVisible());
    }

    void clickingTheClockReloadsTheRows()
    {
        ProgramBed f;
        // The rows are dated a day after the bed's clock, so the ticks load them without any
        // reminder coming up.
        QVERIFY(f.addMessageRow(QStringLiteral("First"), QStringLiteral("21-Dec-2026 09:30 AM")));
        f.create();
        f.application->start();
        f.application->clockWindow().stopTimer1();
        // Shown, the clock receives the focus, which asks for a load as well.
        QVERIFY(QTest::qWaitForWindowActive(&f.application->clockWindow()));
        // This tick uses up the load that the focus asked for, so the second row cannot be picked
        // up by a request left over from start-up.
        f.tick();
        QCOMPARE(f.application->clockWindow().windowTitle(), QStringLiteral("Schedules: 1"));

        // The clock's focus reloads at once, before the file watch has settled on the change.
        QVERIFY(f.addMessageRow(QStringLiteral("Second"), QStringLiteral("21-Dec-2026 10:30 AM")));
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers the activation before it returns. No event loop runs between storing
        // the row and the tick, so the reload has to come from this event.
        QApplication::sendEvent(&f.application->clockWindow(), &activate);
        f.clock.advanceSeconds(0.5);
        f.tick();
        QCOMPARE(f.application->clockWindow().windowTitle(), QStringLiteral("Schedules: 2"));
    }

    // Save and Delete in the editor ask for a reload: the next tick has the rows, with no click on the clock.
    void rowsStoredByTheEditorReachTheNextTick_data()
    {
        // Both cases start from two rows: saving a new one must give 3 and deleting one must give
        // 1 in the clock's caption.
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("caption");
        QTest::newRow("save of a new row") << false << "Schedules: 3";
        QTest::newRow("delete") << true << "Schedules: 1";
    }
    void rowsStoredByTheEditorReachTheNextTick()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, caption);
        ProgramBed f;
        QVERIFY(f.addMessageRow(QStringLiteral("First"), QStringLiteral("21-Dec-2026 09:30 AM")));
        QVERIFY(f.addMessageRow(QStringLiteral("Second"), QStringLiteral("21-Dec-2026 10:30 AM")));
        f.create();
        f.application->start();
        f.application->clockWindow().stopTimer1();
        // The clock's own activation, which reloads too, is over before the test begins.
        QVERIFY(QTest::qWaitForWindowActive(&f.application->clockWindow()));
        f.tick();
        QCOMPARE(f.application->clockWindow().windowTitle(), QStringLiteral("Schedules: 2"));

        f.application->editor().openSchedules();
        frmSchedItem* editor = f.application->editor().window();
        // Once the editor is active the clock no longer is, so the clock's own focus cannot be
        // what causes the reload. The check of isActiveWindow() further down confirms it.
        QVERIFY(QTest::qWaitForWindowActive(editor));
        if (deleting) {
            editor->butDelete_Click();
        } else {
            // The same button is clicked twice: the first click begins a new row, the fields are
            // filled in, and the second click stores it.
            editor->butAdd_Click();
            editor->findChild<QLineEdit*>(QStringLiteral("txtMsg"))->setText(QStringLiteral("Third"));
            editor->findChild<QLineEdit*>(QStringLiteral("txtDate1st"))->setText(QStringLiteral("21-Dec-2026 11:30"));
            editor->butAdd_Click();
        }
        // A message here would mean that the editor objected to the save or the delete, which
        // would explain a wrong caption below.
        QVERIFY(f.messages.m_shown.isEmpty());
        QVERIFY(!f.application->clockWindow().isActiveWindow());
        f.clock.advanceSeconds(0.5);
        f.tick();
        QCOMPARE(f.application->clockWindow().windowTitle(), caption);
    }

    // sqlite3, a script or a synced copy changes the file: the engine has the change within two seconds.
    void aChangeByAnotherProgramReachesTheEngine_data()
    {
        QTest::addColumn<int>("rowsBefore");
        QTest::newRow("a table with a row") << 1;
        // An empty table is not read at every tick: the change must still bring its first row in.
        QTest::newRow("an empty table") << 0;
    }
    void aChangeByAnotherProgramReachesTheEngine()
    {
        QFETCH(int, rowsBefore);
        ProgramBed f;
        if (rowsBefore > 0)
            QVERIFY(f.addMessageRow(QStringLiteral("First"), QStringLiteral("21-Dec-2026 09:30 AM")));
        f.create();
        f.application->start();
        f.application->clockWindow().stopTimer1();
        QVERIFY(QTest::qWaitForWindowActive(&f.application->clockWindow()));
        f.tick();
        QCOMPARE(f.application->clockWindow().windowTitle(), QStringLiteral("Schedules: %1").arg(rowsBefore));
        // These four ticks follow the load, so the change made afterwards is tested against an
        // engine that has settled and has no request waiting.
        for (int i = 0; i < 4; ++i) { // ticks that nothing asked to reload
            f.clock.advanceSeconds(0.5);
            f.tick();
        }

        // The spy is connected before the row is written, so the signal cannot slip by unseen.
        QSignalSpy changed(&f.application->fileWatch(), &ScheduleFileWatch::changed);
        QVERIFY(f.addMessageRow(QStringLiteral("Second"), QStringLiteral("21-Dec-2026 10:30 AM")));
        // The wait is in real time, unlike the ticks. At most 1.5 s for the signal plus one
        // half-second tick make up the two seconds promised above.
        QVERIFY(changed.wait(1500));
        f.clock.advanceSeconds(0.5);
        f.tick();
        QCOMPARE(f.application->clockWindow().windowTitle(), QStringLiteral("Schedules: %1").arg(rowsBefore + 1));
        // The load took the change in: nothing more is asked for it.
        QTest::qWait(800);
        // A second signal would mean that the program's own load had been taken for another change
        // to the file.
        QCOMPARE(changed.count(), 1);
    }

    void theSettingReachesTheEditorAndTheClock_data()
    {
        // "<absent>" has two uses: as input it means that nothing is written, and as the default
        // of read() it shows that the key is missing.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("topmost");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("no setting") << "<absent>" << true << "<absent>";
        QTest::newRow("0") << "0" << false << "0";
        // True and False give the same result: the windows are on top and the stored value is gone
        // after the start. The word False does not switch the setting off; 0 does.
        QTest::newRow("True") << "True" << true << "<absent>";
        QTest::newRow("False") << "False" << true << "<absent>";
    }
    void theSettingReachesTheEditorAndTheClock()
    {
        QFETCH(QString, stored);
        QFETCH(bool, topmost);
        QFETCH(QString, storedAfter);
        ProgramBed f;
        f.create();
        // The value is written after create() and before start(), because it is start() that
        // applies it to the editor and the clock.
        SettingsStore& settings = f.application->settings();
        if (stored != QLatin1String("<absent>"))
            settings.write(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), stored);
        QVERIFY(!f.application->editor().exists());

        QCOMPARE(f.application->start(), ClockShell::Outcome::Running);
        // Start-up created the editor, hidden, and put the value into its box.
        QVERIFY(f.application->editor().exists());
        QVERIFY(!f.application->editor().isVisible());
        QCOMPARE(f.application->editor().alwaysOnTopValue(), topmost ? 1 : 0);
        // The setting is checked twice, in the editor's box and in the clock's window flag, since
        // either could be right without the other.
        QCOMPARE(bool(f.application->clockWindow().windowFlags() & Qt::WindowStaysOnTopHint), topmost);
        QCOMPARE(settings.read(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), QStringLiteral("<absent>")),
                 storedAfter);
        // A first start created the schedule file.
        QVERIFY(QFile::exists(f.databasePath));
        QVERIFY(f.messages.m_shown.isEmpty());
    }

    void theMenuReachesTheWindows()
    {
        ProgramBed f;
        for (int i = 1; i <= 5; ++i)
            QVERIFY(f.addMessageRow(QStringLiteral("Row %1").arg(i), QStringLiteral("21-Dec-2026 09:30 AM")));
        f.create();
        f.application->start();
        f.application->clockWindow().stopTimer1();

        f.application->clockWindow().mnuSchedules()->trigger();
        QVERIFY(f.application->editor().isVisible());
        // The position counts from zero, so the editor opens on the first of the five rows.
        QCOMPARE(f.application->editor().navigatorAbsolutePosition(), qint64(0));
        QCOMPARE(f.application->editor().navigatorRecordCount(), qint64(5));

        f.application->clockWindow().mnuAbout()->trigger();
        QVERIFY(f.application->about().exists());
        QVERIFY(f.application->about().window()->isVisible());

        f.application->clockWindow().mnuHelp()->trigger();
        QVERIFY(f.application->help().isVisible());
        QCOMPARE(f.application->help().currentTopic(), std::optional<int>(0));
        // Opening these windows must not end the program.
        QVERIFY(!f.application->shell().hasEnded());
    }

    // Schedules or About chosen while its window is minimised restores it, as Help and a second start do.
    void aMinimisedWindowComesBackWhenChosenAgain_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Schedules") << "Schedules";
        QTest::newRow("About") << "About";
        QTest::newRow("Help") << "Help";
    }
    void aMinimisedWindowComesBackWhenChosenAgain()
    {
        QFETCH(QString, command);
        ProgramBed f;
        QVERIFY(f.addMessageRow(QStringLiteral("Row"), QStringLiteral("21-Dec-2026 09:30 AM")));
        f.create();
        f.application->start();
        f.application->clockWindow().stopTimer1();
        frmClock& clock = f.application->clockWindow();
        QAction* action = command == QLatin1String("Schedules") ? clock.mnuSchedules()
                          : command == QLatin1String("About")   ? clock.mnuAbout()
                                                                : clock.mnuHelp();
        // The window is looked up again at each call, so the comparison after the second trigger
        // can tell a restored window from a newly made one.
        const auto window = [&]() -> QWidget* {
            if (command == QLatin1String("Schedules"))
                return f.application->editor().window();
            if (command == QLatin1String("About"))
                return f.application->about().window();
            return &f.application->help();
        };
        // The first trigger has to come before window() is called, since choosing the command is
        // what opens the window.
        action->trigger();
        QWidget* shown = window();
        QVERIFY(shown->isVisible());
        shown->showMinimized();
        QVERIFY(shown->isMinimized());

        action->trigger();
        QCOMPARE(window(), shown);
        QVERIFY(!shown->isMinimized());
        QVERIFY(shown->isVisible());
    }

    // Start at Login through the menu: the check mark follows the file at every opening, a click writes or
    // removes it, and a folder that cannot be written says so once and stays unchecked.
    void startAtLoginFromTheMenu_data()
    {
        QTest::addColumn<bool>("folderWritable");
        QTest::newRow("writable") << true;
        QTest::newRow("a file where the folder should be") << false;
    }
    void startAtLoginFromTheMenu()
    {
        QFETCH(bool, folderWritable);
        ProgramBed f;
        f.create();
        f.application->start();
        frmClock& clock = f.application->clockWindow();
        clock.stopTimer1();
        const QString path = f.autostartPath();
        const QString folder = QFileInfo(path).absolutePath();
        if (!folderWritable) {
            // Just the parent is created, and a plain file then takes the folder's name. The
            // folder cannot be made that way whatever rights the user running the test has, which
            // removing write permission would not ensure.
            QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // Opens the menu, reads the check mark while it is up, and hides it again so that the next
        // call is a new opening. The mark is refreshed on opening, so isChecked() alone would not
        // show a change made to the file outside the program.
        const auto openMenu = [&] {
            clock.popUpMenu(clock.mapToGlobal(QPoint(5, 5)));
            const bool checked = clock.mnuLogin()->isChecked();
            clock.mnuFile()->hide();
            return checked;
        };
        QVERIFY(!openMenu());

        clock.mnuLogin()->trigger();
        if (!folderWritable) {
            QCOMPARE(f.messages.m_shown.size(), qsizetype(1));
            QCOMPARE(f.messages.m_shown.first().text,
                     QStringLiteral("Tickwell cannot start at login: the folder %1 cannot be written.").arg(folder));
            QCOMPARE(f.messages.m_shown.first().caption, QStringLiteral("Tickwell"));
            QVERIFY(!clock.mnuLogin()->isChecked());
            // Opening the menu again confirms that the mark stays off when it is read from the
            // file, not just after the failed click.
            QVERIFY(!openMenu());
            // The rest of the test needs an entry that was really written.
            return;
        }
        QVERIFY(f.messages.m_shown.isEmpty());
        QVERIFY(clock.mnuLogin()->isChecked());
        QVERIFY(QFileInfo(path).isFile());
        // The entry starts the program that wrote it.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QString exec;
        // Picks out the value of the Exec line; mid(5) skips the five characters of "Exec=".
        // Without such a line exec stays empty and the comparison below fails.
        for (const QByteArray& line : written.readAll().split('\n'))
            if (line.startsWith("Exec="))
                exec = QString::fromUtf8(line.mid(5));
        // The value is parsed back into arguments and must be exactly one, the program's own path,
        // so quoting mistakes and extra arguments both fail.
        QCOMPARE(AutostartEntry::execArguments(exec), QStringList{QCoreApplication::applicationFilePath()});
        QVERIFY(openMenu());

        // The user removed the file meanwhile: the next opening shows it.
        QVERIFY(QFile::remove(path));
        QVERIFY(!openMenu());
        // Two clicks in a row test both directions: with the file gone the first writes it again,
        // and the second removes it.
        clock.mnuLogin()->trigger();
        QVERIFY(openMenu());
        clock.mnuLogin()->trigger();
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!openMenu());
        QVERIFY(f.messages.m_shown.isEmpty());
    }

    // Last: Close leaves every event loop, which marks the thread as quitting for any loop started later.
    void closeEndsAtOnceAndSavesNothing()
    {
        ProgramBed f;
        QVERIFY(f.addMessageRow(QStringLiteral("Kept as it was"), QStringLiteral("21-Dec-2026 09:30 AM")));
        // The hash is taken after the row is stored and before the program first opens the file,
        // so a write at start-up would be noticed as well.
        const QByteArray before = ScheduleDataFixtures::fileHash(f.databasePath);
        f.create();
        f.application->start();
        f.application->clockWindow().mnuSchedules()->trigger();
        auto* txtMsg = f.application->editor().window()->findChild<QLineEdit*>(QStringLiteral("txtMsg"));
        QVERIFY(txtMsg);
        QCOMPARE(txtMsg->text(), QStringLiteral("Kept as it was"));
        txtMsg->setFocus();
        // Leaves the editor with an unsaved change, the state in which closing might save or ask.
        QTest::keyClicks(txtMsg, QStringLiteral(" - typed, never saved"));

        // The trigger is queued so that it fires inside loop.exec(). Called directly, Close would
        // run before there was a loop to leave.
        QTimer::singleShot(0, f.application->clockWindow().mnuClose(), &QAction::trigger);
        QEventLoop loop;
        // A fallback for when Close does not end the loop: after 5 s it exits with 99, which the
        // comparison with 0 reports as a failure instead of a hang.
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0);
        QVERIFY(f.application->shell().hasEnded());
        // The program is destroyed before the file is hashed again, so anything written during its
        // teardown counts too. The shell is asked beforehand because it goes away with the
        // application.
        f.application.reset();
        QCOMPARE(ScheduleDataFixtures::fileHash(f.databasePath), before);
    }
};

// Supplies main(). The moc file is included after it because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(TestApplication)
#include "tst_application.moc"
