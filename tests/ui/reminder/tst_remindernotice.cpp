#include "data/HistoryFile.h"
#include "data/SnoozeFile.h"
#include "support/ClockTestFixtures.h"
#include "support/NotificationServerFixture.h"
#include "time/DateStamp.h"
#include "ui/clock/Application.h"

#include <QJsonArray>
#include <QtTest>

// The whole program with "Notify" = "Both", its notification module as built, on a session bus of the test's own
// with the fake notification server: what the window shows and what the notification says, and how each answers
// the other. The program is driven by its manual clock, from 09:29:40 on 20 December 2026.
using namespace ClockTestFixtures;

namespace {

constexpr int ReplyLimitMs = 60000;

// The entries of the window as its canvas shows them: the message lines, read off the window line by line, without
// the dates above each message and the rule below it.
QStringList windowMessages(frmMsgOut* window)
{
    QStringList messages;
    QString previous;
    for (int y = 0; y < window->height(); ++y) {
        const QString line = window->lineTextAt(QPoint(8, y));
        if (line.isEmpty() || line == previous)
            continue;
        previous = line;
        if (!line.startsWith(QLatin1String("1st:")) && !line.startsWith(QLatin1String("---")))
            messages << line;
    }
    return messages;
}

// A notification's body as a server that reads markup shows it: one entry a line.
QStringList shownLines(const QJsonObject& call)
{
    QString body = call[QLatin1String("body")].toString();
    body.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    body.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return body.split(u'\n');
}

struct NoticeBed
{
    explicit NoticeBed(const QString& notify = QStringLiteral("Both"), const QString& moreSettings = QString())
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        QFile ini(program.dir.filePath(QStringLiteral("TWell.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[General]\nNotify=%1\n%2").arg(notify, moreSettings).toUtf8());
        program.notificationModules = {
            QDir(qEnvironmentVariable("TICKWELL_BINARY_DIR")).filePath(QStringLiteral("src/libtickwell-notify.so"))};
        program.notificationTrouble = [this](const QString& text) { told << text; };
    }
    ~NoticeBed() { qunsetenv("DBUS_SESSION_BUS_ADDRESS"); }

    // Starts the program and runs it to 09:30:00, when the rows of 09:30 fire.
    void startAndFire()
    {
        program.create();
        QCOMPARE(program.application->start(), ClockShell::Outcome::Running);
        program.application->clockWindow().stopTimer1();
        program.tick();
        program.clock.advanceSeconds(20);
        program.tick();
        QVERIFY(reminder().isVisible());
    }
    ReminderOwner& reminder() { return program.application->reminder(); }
    QList<QJsonObject> notifies() const { return server->calls(QStringLiteral("Notify")); }
    quint32 openId() { return program.application->notice()->notificationId(); }

    PrivateSessionBus bus;
    std::unique_ptr<FakeNotificationServer> server;
    ProgramBed program;
    QStringList told;
};

} // namespace

class TestReminderNotice : public PinnedTestCase
{
    Q_OBJECT

private slots:
    // Each batch reaches the server as one notification with the window's caption and entries; an entry of a later
    // minute, while the window is still up, updates the same notification, and the window and it agree again.
    void theWindowAndTheNotificationAgree()
    {
        // The window stays up for two minutes, so that the next minute's batch finds it open.
        NoticeBed f(QStringLiteral("Both"), QStringLiteral("DisplaySeconds=120\n"));
        QVERIFY2(!f.bus.address().isEmpty(), qPrintable(f.bus.error()));
        f.server = std::make_unique<FakeNotificationServer>(f.bus, FakeNotificationServer::Options{});
        QVERIFY2(f.server->waitReady(), qPrintable(f.server->error()));
        QVERIFY(f.program.addMessageRow(QStringLiteral("Call the dentist"), QStringLiteral("20-Dec-2026 09:30 AM")));
        QVERIFY(
            f.program.addMessageRow(QStringLiteral("Fish & chips <for two>"), QStringLiteral("20-Dec-2026 09:30 AM")));
        QVERIFY(f.program.addMessageRow(QStringLiteral("Pay the rent"), QStringLiteral("20-Dec-2026 09:31 AM")));
        f.startAndFire();
        frmMsgOut* window = f.reminder().window();
        QTRY_COMPARE_WITH_TIMEOUT(f.notifies().size(), 1, ReplyLimitMs);
        QList<QJsonObject> calls = f.notifies();
        QCOMPARE(calls[0][QLatin1String("summary")].toString(), window->windowTitle());
        QCOMPARE(window->windowTitle(), QStringLiteral("Current Reminders:  2"));
        QCOMPARE(windowMessages(window),
                 QStringList({QStringLiteral("Call the dentist"), QStringLiteral("Fish & chips <for two>")}));
        QCOMPARE(shownLines(calls[0]), windowMessages(window));
        QTRY_VERIFY_WITH_TIMEOUT(f.openId() != 0, ReplyLimitMs);
        const quint32 id = f.openId();

        // 09:31: the next minute's batch takes the window over while it is still up.
        for (int i = 0; i < 120 && f.program.clock.now() < MakeDate(2026, 12, 20) + MakeTime(9, 31, 0); ++i) {
            f.program.clock.advanceSeconds(0.5);
            f.program.tick();
        }
        window = f.reminder().window();
        QVERIFY(window->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(f.notifies().size(), 2, ReplyLimitMs);
        calls = f.notifies();
        QCOMPARE(calls[1][QLatin1String("replaces_id")].toInt(), int(id));
        QCOMPARE(calls[1][QLatin1String("summary")].toString(), window->windowTitle());
        QCOMPARE(windowMessages(window), QStringList{QStringLiteral("Pay the rent")});
        QCOMPARE(shownLines(calls[1]), windowMessages(window));
        // Replaced, not closed and opened again.
        QVERIFY(f.server->calls(QStringLiteral("CloseNotification")).isEmpty());
        QVERIFY(f.told.isEmpty());
    }

    // An answer on the notification does what the window's button does, and the window goes; an answer on the
    // window closes the notification. Both are recorded alike in the history and the snoozes.
    void eachAnswersTheOther_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("how");
        QTest::newRow("Snooze on the notification") << QStringLiteral("notification") << QStringLiteral("snooze");
        QTest::newRow("Snooze on the window") << QStringLiteral("window") << QStringLiteral("snooze");
        QTest::newRow("OK on the notification") << QStringLiteral("notification") << QStringLiteral("ok");
        QTest::newRow("OK on the window") << QStringLiteral("window") << QStringLiteral("ok");
        QTest::newRow("the window's countdown") << QStringLiteral("window") << QStringLiteral("countdown");
    }
    void eachAnswersTheOther()
    {
        QFETCH(QString, where);
        QFETCH(QString, how);
        NoticeBed f;
        QVERIFY2(!f.bus.address().isEmpty(), qPrintable(f.bus.error()));
        f.server = std::make_unique<FakeNotificationServer>(f.bus, FakeNotificationServer::Options{});
        QVERIFY2(f.server->waitReady(), qPrintable(f.server->error()));
        QVERIFY(f.program.addMessageRow(QStringLiteral("Call the dentist"), QStringLiteral("20-Dec-2026 09:30 AM")));
        f.startAndFire();
        QPointer<frmMsgOut> window = f.reminder().window();
        QTRY_VERIFY_WITH_TIMEOUT(f.openId() != 0, ReplyLimitMs);
        const quint32 id = f.openId();
        if (where == QLatin1String("notification")) {
            QVERIFY(f.server->invokeAction(id, how));
        } else if (how == QLatin1String("snooze")) {
            window->findChild<QToolButton*>(QStringLiteral("butSnooze"))->click();
        } else if (how == QLatin1String("ok")) {
            window->findChild<QPushButton*>(QStringLiteral("butOK"))->click();
        } else {
            for (int i = 0; i < 130 && f.reminder().isVisible(); ++i) {
                f.program.clock.advanceSeconds(0.5);
                f.program.tick();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!f.reminder().isVisible(), ReplyLimitMs);
        QTRY_VERIFY(!window);
        QTRY_COMPARE_WITH_TIMEOUT(f.server->calls(QStringLiteral("CloseNotification")).size(), 1, ReplyLimitMs);
        QCOMPARE(f.server->calls(QStringLiteral("CloseNotification"))[0][QLatin1String("id")].toInt(), int(id));

        const std::vector<HistoryEntry> history =
            HistoryFile(f.program.dir.filePath(QStringLiteral("state/history"))).read().entries;
        QCOMPARE(history.size(), size_t(1));
        const QString expected = how == QLatin1String("snooze") ? QStringLiteral("snoozed")
                                 : how == QLatin1String("ok")   ? QStringLiteral("ok")
                                                                : QStringLiteral("timeout");
        QCOMPARE(outcomeWord(history[0].outcome), expected);
        const SnoozeFile::Contents snoozes = SnoozeFile(f.program.dir.filePath(QStringLiteral("state/snoozed"))).read();
        if (how == QLatin1String("snooze")) {
            // The button's own interval, ten minutes: back at 09:40, on a window and a notification of its own.
            QCOMPARE(snoozes.snoozes.size(), size_t(1));
            QVERIFY(sameSecond(snoozes.snoozes[0].back, MakeDate(2026, 12, 20) + MakeTime(9, 40, 0)));
            f.program.clock.set(MakeDate(2026, 12, 20) + MakeTime(9, 40, 0));
            f.program.tick();
            QVERIFY(f.reminder().isVisible());
            QTRY_COMPARE_WITH_TIMEOUT(f.notifies().size(), 2, ReplyLimitMs);
            const QList<QJsonObject> calls = f.notifies();
            QCOMPARE(calls[1][QLatin1String("replaces_id")].toInt(), 0);
            QCOMPARE(shownLines(calls[1]), windowMessages(f.reminder().window()));
        } else {
            QVERIFY(snoozes.snoozes.empty());
        }
    }

    // Dismissed on the desktop: the window stays up and counts down; its OK later sends nothing for the
    // notification that is gone.
    void aDismissedNotificationLeavesTheWindow()
    {
        NoticeBed f;
        QVERIFY2(!f.bus.address().isEmpty(), qPrintable(f.bus.error()));
        f.server = std::make_unique<FakeNotificationServer>(f.bus, FakeNotificationServer::Options{});
        QVERIFY2(f.server->waitReady(), qPrintable(f.server->error()));
        QVERIFY(f.program.addMessageRow(QStringLiteral("Call the dentist"), QStringLiteral("20-Dec-2026 09:30 AM")));
        f.startAndFire();
        QTRY_VERIFY_WITH_TIMEOUT(f.openId() != 0, ReplyLimitMs);
        const quint32 id = f.openId();
        QVERIFY(f.server->closeFromServer(id, 2));
        QTRY_COMPARE_WITH_TIMEOUT(f.program.application->notice()->closedByServer(), 1, ReplyLimitMs);
        f.program.clock.advanceSeconds(0.5);
        f.program.tick();
        QVERIFY(f.reminder().isVisible());
        f.reminder().window()->findChild<QPushButton*>(QStringLiteral("butOK"))->click();
        QTRY_VERIFY(!f.reminder().isVisible());
        // A later batch is a new notification, and nothing was closed on the way.
        QVERIFY(f.program.addMessageRow(QStringLiteral("Pay the rent"), QStringLiteral("20-Dec-2026 09:31 AM")));
        f.program.clock.set(MakeDate(2026, 12, 20) + MakeTime(9, 31, 0));
        f.program.application->snapshot().requestReload();
        f.program.tick();
        QVERIFY(f.reminder().isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(f.notifies().size(), 2, ReplyLimitMs);
        QCOMPARE(f.notifies()[1][QLatin1String("replaces_id")].toInt(), 0);
        QVERIFY(f.server->calls(QStringLiteral("CloseNotification")).isEmpty());
    }

    // Without a server the window works as before, and the reason is told once, not at each batch.
    void noServerLeavesTheWindowAlone()
    {
        NoticeBed f;
        QVERIFY2(!f.bus.address().isEmpty(), qPrintable(f.bus.error()));
        QVERIFY(f.program.addMessageRow(QStringLiteral("Call the dentist"), QStringLiteral("20-Dec-2026 09:30 AM")));
        QVERIFY(f.program.addMessageRow(QStringLiteral("Pay the rent"), QStringLiteral("20-Dec-2026 09:31 AM")));
        f.startAndFire();
        QTRY_COMPARE_WITH_TIMEOUT(f.told.size(), 1, ReplyLimitMs);
        f.program.clock.set(MakeDate(2026, 12, 20) + MakeTime(9, 31, 0));
        f.program.tick();
        QVERIFY(f.reminder().isVisible());
        QCOMPARE(f.reminder().window()->windowTitle(), QStringLiteral("Current Reminders:  1"));
        f.reminder().window()->findChild<QPushButton*>(QStringLiteral("butOK"))->click();
        QTRY_VERIFY(!f.reminder().isVisible());
        QCOMPARE(f.told.size(), 1);
        QVERIFY(f.program.messages.m_shown.isEmpty());
    }

    // "Window", the default and an unknown value: the module is never loaded, and the server hears nothing.
    void theWindowAloneLoadsNothing_data()
    {
        QTest::addColumn<QString>("notify");
        QTest::newRow("Window") << QStringLiteral("Window");
        QTest::newRow("absent") << QString();
        QTest::newRow("unknown") << QStringLiteral("Popup");
    }
    void theWindowAloneLoadsNothing()
    {
        QFETCH(QString, notify);
        NoticeBed f(notify);
        QVERIFY2(!f.bus.address().isEmpty(), qPrintable(f.bus.error()));
        f.server = std::make_unique<FakeNotificationServer>(f.bus, FakeNotificationServer::Options{});
        QVERIFY2(f.server->waitReady(), qPrintable(f.server->error()));
        QVERIFY(f.program.addMessageRow(QStringLiteral("Call the dentist"), QStringLiteral("20-Dec-2026 09:30 AM")));
        f.startAndFire();
        QVERIFY(!f.program.application->notice());
        f.reminder().window()->findChild<QPushButton*>(QStringLiteral("butOK"))->click();
        QTRY_VERIFY(!f.reminder().isVisible());
        QVERIFY(f.server->calls().isEmpty());
    }
};

QTEST_MAIN(TestReminderNotice)
#include "tst_remindernotice.moc"
