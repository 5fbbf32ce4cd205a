/*
 * Drives a ClockShell from its start to its end against recording fakes and checks what they were
 * told, where the clock window ends up and what is left in the settings and the schedule file. A
 * case builds a StartFixture, prepares its settings or files, calls start() and then reads the
 * collaborators. Preparation has to come before start(), because that call reads the settings,
 * places and shows the window and starts the timer. Fixtures share no files, but the title and
 * help path in ProgramInfo are static and outlast a case.
 */
#include "data/ProgramInfo.h"
#include "data/ScheduleSnapshot.h"
#include "data/Settings.h"
#include "platform/gui/SingleInstance.h"
#include "platform/gui/Twips.h"
#include "support/ClockShellFakes.h"
#include "support/ClockTestFixtures.h"
#include "support/FixedScreen.h"
#include "support/ScheduleDataFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/clock/ClockShell.h"
#include "ui/clock/frmClock.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace ClockShellFakes;

// One start-up with its collaborators, in a temporary folder of its own.
struct StartFixture
{
    // Sizes are in twips, 15 to the pixel, so the default screen is 800 by 600 pixels. Members are
    // initialised in the order of their declaration below: dir exists before the paths built from
    // it, and journal before the fakes that receive it.
    explicit StartFixture(double screenWidth = 12000)
        : screen(screenWidth, 9000), settings(dir.filePath(QStringLiteral("TWell.ini"))), help(journal.m_entries),
          option(journal, settings, clock), commands(journal), instance(dir.filePath(QStringLiteral("instance"))),
          databasePath(dir.filePath(QStringLiteral("TWell.mdb")))
    {
        shell = std::make_unique<ClockShell>(clock, screen, settings, help, option, commands, instance, snapshot,
                                             databasePath);
    }
    // The default text marks a missing key, so a deleted setting can be told from a stored one.
    QString storedAlwaysOnTop() const
    {
        return settings.read(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), QStringLiteral("<absent>"));
    }

    // Declared first and so destroyed last: the folder outlives the objects whose files lie in it.
    QTemporaryDir dir;
    FixedScreen screen;
    SettingsStore settings;
    Journal journal;
    frmClock clock;
    RecordingHelp help;
    OptionBox option;
    RecordingCommands commands;
    SingleInstance instance;
    ScheduleSnapshot snapshot;
    QString databasePath;
    // Declared last and so destroyed first, while the collaborators given to its constructor still
    // exist.
    std::unique_ptr<ClockShell> shell;
};

class TestStartup : public ClockTestFixtures::PinnedTestCase
{
    Q_OBJECT

private slots:
    void topRightCorner_data()
    {
        QTest::addColumn<double>("screenWidth");
        QTest::newRow("640 pixels") << 9600.0;
        QTest::newRow("1024 pixels") << 15360.0;
        QTest::newRow("1920 pixels") << 28800.0;
        QTest::newRow("3840 pixels") << 57600.0;
    }
    void topRightCorner()
    {
        QFETCH(double, screenWidth);
        StartFixture f(screenWidth);
        QCOMPARE(f.shell->start(), ClockShell::Outcome::Running);
        // Placed before it was shown, by the outer width known then.
        QVERIFY(!f.option.m_clockVisibleWhenSet);
        // The 1680 twips are the clock's width of 112 pixels. On a screen of 9600 twips the left
        // edge is at 7920 twips, which is pixel 528, and 528 + 112 = 640.
        QCOMPARE(f.option.m_clockLeftWhenSet, Twips::toPixels(screenWidth - 1680));
        // Shown: its right edge is the screen's right edge, its top the screen's top.
        QVERIFY(f.clock.isVisible());
        const QRect outer = f.clock.frameGeometry();
        QCOMPARE(outer.top(), 0);
        QCOMPARE(outer.x() + outer.width(), Twips::toPixels(screenWidth));
        // The view is measured in twips, so the same edge is compared with the screen width before
        // any conversion to pixels.
        QCOMPARE(f.clock.view().left() + f.clock.view().width(), screenWidth);
    }

    // The start removes only the texts True and False; "yes" stays stored as it is although it
    // counts as 1.
    void alwaysOnTopSetting_data()
    {
        QTest::addColumn<QString>("stored"); // "<absent>" for no value
        QTest::addColumn<bool>("topmost");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("no setting: on top, box ticked") << "<absent>" << true << "<absent>";
        QTest::newRow("0: explicitly not on top, 0 written back") << "0" << false << "0";
        QTest::newRow("1: on top") << "1" << true << "1";
        // The earlier form of the key is deleted, then the default applies.
        QTest::newRow("True: deleted, on top") << "True" << true << "<absent>";
        QTest::newRow("False: deleted, on top") << "False" << true << "<absent>";
        QTest::newRow("other text reads as 1") << "yes" << true << "yes";
    }
    void alwaysOnTopSetting()
    {
        QFETCH(QString, stored);
        QFETCH(bool, topmost);
        QFETCH(QString, storedAfter);
        StartFixture f;
        // The marker is never written, so in its row the key is really missing.
        if (stored != QLatin1String("<absent>"))
            f.settings.write(QStringLiteral("General"), QStringLiteral("AlwaysOnTop"), stored);
        // Topmost before, so that "not topmost" is seen to be set explicitly.
        f.clock.setWindowFlag(Qt::WindowStaysOnTopHint, true);

        QCOMPARE(f.shell->start(), ClockShell::Outcome::Running);
        QCOMPARE(bool(f.clock.windowFlags() & Qt::WindowStaysOnTopHint), topmost);
        // The option box and the window flag have to agree, whether a stored value or the default
        // decided.
        QCOMPARE(f.option.alwaysOnTopValue(), topmost ? 1 : 0);
        QCOMPARE(f.storedAlwaysOnTop(), storedAfter);
        // Neither moved nor resized by the change of the flag.
        QCOMPARE(f.clock.size(), QSize(112, 35));
        QCOMPARE(f.clock.frameGeometry().y(), 0);
        QVERIFY(f.clock.isVisible());
    }

    void sequenceOrder()
    {
        StartFixture f;
        QVERIFY(!f.clock.Timer1()->isActive());
        // The path is static, so one left by an earlier start could otherwise pass for the result
        // of this one.
        ProgramInfo::setHelpFilePath(QString());
        QCOMPARE(f.shell->start(), ClockShell::Outcome::Running);
        // The whole list is compared, so a swapped order or an extra entry fails as well.
        QCOMPARE(f.journal.m_entries, (QStringList{"InitHelp", "option 1"}));
        QCOMPARE(f.help.m_owner.data(), &f.clock);
        QCOMPARE(ProgramInfo::helpFilePath(), ProgramInfo::findHelpFile());
        QVERIFY(f.clock.Timer1()->isActive());
        QVERIFY(f.instance.isListening());
    }

    void firstStartCreatesTheScheduleFile()
    {
        StartFixture f;
        QVERIFY(!QFile::exists(f.databasePath));
        f.shell->start();
        QVERIFY(QFile::exists(f.databasePath));
        // An empty table, ready for the editor and the loader.
        QString error;
        // The statement can only run if the new file is a readable database with a Schedules
        // table.
        QVERIFY2(
            ScheduleDataFixtures::execSql(f.databasePath, {QStringLiteral("SELECT COUNT(*) FROM Schedules")}, &error),
            qPrintable(error));
    }

    void anUnreadableScheduleFileIsLeftAlone()
    {
        StartFixture f;
        const QByteArray junk("this is not a database\n");
        // Written before the start, which therefore finds a file in place and must not replace it
        // with a new one.
        QVERIFY(ScheduleDataFixtures::writeFile(f.databasePath, junk));
        f.shell->start();
        QFile file(f.databasePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), junk);
    }

    void activationAsksForAReload()
    {
        StartFixture f;
        f.shell->start();
        // Any count other than zero would do; it makes the reset to 0 visible.
        f.snapshot.ScheduleRowCount = 7;
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers before it returns, so the result can be checked at once, without real
        // window activation.
        QApplication::sendEvent(&f.clock, &activate);
        QCOMPARE(f.snapshot.ScheduleRowCount, qint64(0));
    }

    void menuCommands_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("command");
        QTest::newRow("Help") << "mnuHelp"
                              << "help contents";
        QTest::newRow("Schedules") << "mnuSchedules"
                                   << "schedules";
        QTest::newRow("All Items") << "mnuAllItems"
                                   << "all items";
        QTest::newRow("Set Time/Date") << "mnuTime"
                                       << "time/date";
        QTest::newRow("About") << "mnuAbout"
                               << "about";
    }
    void menuCommands()
    {
        QFETCH(QString, entry);
        QFETCH(QString, command);
        StartFixture f;
        f.shell->start();
        // Drops the entries made by the start, so that only the command's own entry is left to
        // compare.
        f.journal.m_entries.clear();
        // The entry is the action's object name, which has to match a child of the File menu.
        f.clock.mnuFile()->findChild<QAction*>(entry)->trigger();
        QCOMPARE(f.journal.m_entries, QStringList{command});
        QVERIFY(!f.shell->hasEnded());
    }

    void systemCloseUnloadsOnce()
    {
        StartFixture f;
        f.shell->start();
        QSignalSpy ending(f.shell.get(), &ClockShell::ending);
        QVERIFY(f.clock.close());
        QCOMPARE(f.help.m_quitCalls, 1);
        QCOMPARE(ending.size(), 1);
        QVERIFY(f.shell->hasEnded());
        QVERIFY(!f.clock.Timer1()->isActive());
        // An unload after the end must do nothing: the count of QuitHelp calls stays at 1.
        f.shell->unload();
        QCOMPARE(f.help.m_quitCalls, 1);
    }

    void aSecondStartEndsAndBringsTheFirstForward()
    {
        StartFixture first;
        QCOMPARE(first.shell->start(), ClockShell::Outcome::Running);
        first.clock.showMinimized();
        QVERIFY(first.clock.isMinimized());

        // A second start of the same user, on the same socket.
        StartFixture second;
        SingleInstance sameSocket(first.instance.serverName());
        // A shell of its own, since the one in the second fixture was built with that fixture's
        // separate instance. It uses the second fixture's other collaborators, so the socket name
        // is all that the two starts share.
        ClockShell shell(second.clock, second.screen, second.settings, second.help, second.option, second.commands,
                         sameSocket, second.snapshot, second.databasePath);
        QSignalSpy raised(&first.instance, &SingleInstance::raiseRequested);
        QCOMPARE(shell.start(), ClockShell::Outcome::DuplicateInstance);
        // Checked straight after start() returns, so the first instance must have received the
        // request during that call.
        QCOMPARE(raised.size(), 1);
        QVERIFY(!first.clock.isMinimized());
        QVERIFY(first.clock.isVisible());

        // The second ran the steps before the rule, never showed its window and has no unload.
        QCOMPARE(second.journal.m_entries, (QStringList{"InitHelp", "option 1"}));
        QVERIFY(!second.clock.isVisible());
        QVERIFY(!second.clock.Timer1()->isActive());
        QCOMPARE(second.clock.windowTitle(), QStringLiteral("... duplicate instance."));
        QCOMPARE(ProgramInfo::title(), QStringLiteral("... duplicate instance."));
        QCOMPARE(second.help.m_quitCalls, 0);
        QVERIFY(shell.hasEnded());
        // The duplicate start changed the static title; it is put back for the cases that follow
        // in the same process.
        ProgramInfo::setTitle(QStringLiteral("Tickwell"));
    }

    void closeEndsAtOnceWithoutQuitHelp()
    {
        StartFixture f;
        f.shell->start();
        QSignalSpy ending(f.shell.get(), &ClockShell::ending);
        // Unlike a close from the window system, the menu's Close ends the shell without QuitHelp,
        // yet still announces the end once and stops the timer.
        f.clock.mnuClose()->trigger();
        QCOMPARE(ending.size(), 1);
        QVERIFY(f.shell->hasEnded());
        QCOMPARE(f.help.m_quitCalls, 0);
        QVERIFY(!f.clock.Timer1()->isActive());
        // A late close from the window system runs no unload either.
        f.clock.close();
        QCOMPARE(f.help.m_quitCalls, 0);
        QCOMPARE(ending.size(), 1);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
