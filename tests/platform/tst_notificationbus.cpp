#include "platform/DesktopNotice.h"
#include "platform/NotificationBus.h"
#include "support/NotificationServerFixture.h"

#include <QJsonArray>
#include <QtTest>

// The notification module as built, over a session bus of the test's own with the fake server on it: what reaches
// a server, and what the server's signals do. Never the user's own session bus: DBUS_SESSION_BUS_ADDRESS points
// at the private one before the module connects.
namespace {

// Generous: the replies pass through two other processes on a machine that may be busy.
constexpr int ReplyLimitMs = 60000;

QStringList builtModule()
{
    return {QDir(qEnvironmentVariable("TICKWELL_BINARY_DIR")).filePath(QStringLiteral("src/libtickwell-notify.so"))};
}

struct Told
{
    QStringList texts;
    std::function<void(const QString&)> sink()
    {
        return [this](const QString& text) { texts << text; };
    }
};

std::unique_ptr<DesktopNotice> noticeOver(Told& told, QList<DesktopNotice::Answer>* answers = nullptr)
{
    auto notice = std::make_unique<DesktopNotice>([](QString* why) { return loadNotificationBus(builtModule(), why); },
                                                  told.sink());
    if (answers)
        notice->setAnswerListener([answers](DesktopNotice::Answer answer) { *answers << answer; });
    return notice;
}

} // namespace

class TestNotificationBus : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_bus = std::make_unique<PrivateSessionBus>();
        QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->error()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
    }
    void cleanup()
    {
        m_bus.reset();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void theModuleIsFoundOnlyWhereItIs()
    {
        QString why;
        QVERIFY(loadNotificationBus(builtModule(), &why));
        const QString missing = m_bus->folder().filePath(QStringLiteral("libtickwell-notify.so"));
        QVERIFY(!loadNotificationBus({missing}, &why));
        QVERIFY2(why.contains(QStringLiteral("neither beside the program")), qPrintable(why));
        // A library that is not the module (no entry point) is refused with its name.
        const QString other = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
        QVERIFY(!loadNotificationBus({other}, &why));
        QVERIFY2(why.contains(QStringLiteral("not a notification module")), qPrintable(why));
    }

    // What a server with actions is sent, what its actions answer, and that the window's close closes it.
    void aServerWithActions_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        // Entities whether the server lists markup or not: dunst reads it without listing it.
        QTest::newRow("markup not listed") << QStringList{QStringLiteral("body"), QStringLiteral("actions")}
                                           << QStringLiteral("Fish &amp; chips &lt;b&gt;now&lt;/b&gt;\nPay rent");
        QTest::newRow("markup listed") << QStringList{QStringLiteral("body"), QStringLiteral("actions"),
                                                      QStringLiteral("body-markup")}
                                       << QStringLiteral("Fish &amp; chips &lt;b&gt;now&lt;/b&gt;\nPay rent");
    }
    void aServerWithActions()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        FakeNotificationServer server(*m_bus, {capabilities, false});
        QVERIFY2(server.waitReady(), qPrintable(server.error()));
        Told told;
        QList<DesktopNotice::Answer> answers;
        auto notice = noticeOver(told, &answers);
        notice->show(QStringLiteral("Current Reminders:  2"),
                     {QStringLiteral("Fish & chips <b>now</b>"), QStringLiteral("Pay rent")});
        QTRY_COMPARE_WITH_TIMEOUT(server.calls(QStringLiteral("Notify")).size(), 1, ReplyLimitMs);
        const QJsonObject call = server.calls(QStringLiteral("Notify"))[0];
        QCOMPARE(call[QLatin1String("app_name")].toString(), QStringLiteral("Tickwell"));
        QCOMPARE(call[QLatin1String("replaces_id")].toInt(), 0);
        QCOMPARE(call[QLatin1String("summary")].toString(), QStringLiteral("Current Reminders:  2"));
        QCOMPARE(call[QLatin1String("body")].toString(), body);
        QCOMPARE(call[QLatin1String("actions")].toArray(),
                 QJsonArray(
                     {QStringLiteral("snooze"), QStringLiteral("Snooze"), QStringLiteral("ok"), QStringLiteral("OK")}));
        const QJsonObject hints = call[QLatin1String("hints")].toObject();
        const QJsonObject types = call[QLatin1String("hint_types")].toObject();
        QCOMPARE(hints[QLatin1String("urgency")].toInt(), 2);
        QCOMPARE(types[QLatin1String("urgency")].toString(), QStringLiteral("Byte"));
        QCOMPARE(hints[QLatin1String("suppress-sound")].toBool(), true);
        QCOMPARE(types[QLatin1String("suppress-sound")].toString(), QStringLiteral("Boolean"));
        QCOMPARE(hints[QLatin1String("desktop-entry")].toString(), QStringLiteral("tickwell"));
        const auto id = quint32(call[QLatin1String("id")].toInt());
        QTRY_COMPARE_WITH_TIMEOUT(notice->notificationId(), id, ReplyLimitMs);

        // An update goes to the same notification.
        notice->show(QStringLiteral("Current Reminders:  3"),
                     {QStringLiteral("Fish & chips <b>now</b>"), QStringLiteral("Pay rent"), QStringLiteral("Tea")});
        QTRY_COMPARE_WITH_TIMEOUT(server.calls(QStringLiteral("Notify")).size(), 2, ReplyLimitMs);
        QCOMPARE(server.calls(QStringLiteral("Notify"))[1][QLatin1String("replaces_id")].toInt(), int(id));
        QCOMPARE(server.calls(QStringLiteral("Notify"))[1][QLatin1String("summary")].toString(),
                 QStringLiteral("Current Reminders:  3"));

        QVERIFY(server.invokeAction(id, QStringLiteral("snooze")));
        QTRY_COMPARE_WITH_TIMEOUT(answers, QList<DesktopNotice::Answer>{DesktopNotice::Answer::Snooze}, ReplyLimitMs);
        notice->close();
        QTRY_COMPARE_WITH_TIMEOUT(server.calls(QStringLiteral("CloseNotification")).size(), 1, ReplyLimitMs);
        QCOMPARE(server.calls(QStringLiteral("CloseNotification"))[0][QLatin1String("id")].toInt(), int(id));
        QVERIFY(told.texts.isEmpty());
    }

    // A server without actions gets none, and its notification still closes with the window.
    void aServerWithoutActions()
    {
        FakeNotificationServer server(*m_bus, {{QStringLiteral("body")}, false});
        QVERIFY2(server.waitReady(), qPrintable(server.error()));
        Told told;
        auto notice = noticeOver(told);
        notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")});
        QTRY_COMPARE_WITH_TIMEOUT(server.calls(QStringLiteral("Notify")).size(), 1, ReplyLimitMs);
        QVERIFY(server.calls(QStringLiteral("Notify"))[0][QLatin1String("actions")].toArray().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(notice->notificationId() != 0, ReplyLimitMs);
        notice->close();
        QTRY_COMPARE_WITH_TIMEOUT(server.calls(QStringLiteral("CloseNotification")).size(), 1, ReplyLimitMs);
        QVERIFY(told.texts.isEmpty());
    }

    // A server that closes each notification itself: its id is forgotten, the window's close sends nothing for it,
    // and the next batch is a new notification.
    void aServerThatClosesTheNotification()
    {
        FakeNotificationServer server(*m_bus, {{QStringLiteral("body"), QStringLiteral("actions")}, true});
        QVERIFY2(server.waitReady(), qPrintable(server.error()));
        Told told;
        auto notice = noticeOver(told);
        notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")});
        QTRY_COMPARE_WITH_TIMEOUT(server.calls(QStringLiteral("Notify")).size(), 1, ReplyLimitMs);
        // The id arrives with the reply, then the server's NotificationClosed takes it back.
        QTRY_COMPARE_WITH_TIMEOUT(notice->closedByServer(), 1, ReplyLimitMs);
        QCOMPARE(notice->notificationId(), 0u);
        notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Cake")});
        QTRY_COMPARE_WITH_TIMEOUT(server.calls(QStringLiteral("Notify")).size(), 2, ReplyLimitMs);
        QCOMPARE(server.calls(QStringLiteral("Notify"))[1][QLatin1String("replaces_id")].toInt(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(notice->closedByServer(), 2, ReplyLimitMs);
        notice->close();
        // A GetCapabilities round trip after the close shows that nothing more was sent meanwhile.
        notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Pie")});
        QTRY_COMPARE_WITH_TIMEOUT(server.calls(QStringLiteral("Notify")).size(), 3, ReplyLimitMs);
        QVERIFY(server.calls(QStringLiteral("CloseNotification")).isEmpty());
        QVERIFY(told.texts.isEmpty());
    }

    // Dismissed by the user on the desktop while the window is up: forgotten, not closed again.
    void aNotificationDismissedOnTheDesktop()
    {
        FakeNotificationServer server(*m_bus, {});
        QVERIFY2(server.waitReady(), qPrintable(server.error()));
        Told told;
        auto notice = noticeOver(told);
        notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")});
        QTRY_VERIFY_WITH_TIMEOUT(notice->notificationId() != 0, ReplyLimitMs);
        QVERIFY(server.closeFromServer(notice->notificationId(), 2));
        QTRY_COMPARE_WITH_TIMEOUT(notice->closedByServer(), 1, ReplyLimitMs);
        QCOMPARE(notice->notificationId(), 0u);
        notice->close();
        notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Pie")});
        QTRY_COMPARE_WITH_TIMEOUT(server.calls(QStringLiteral("Notify")).size(), 2, ReplyLimitMs);
        QVERIFY(server.calls(QStringLiteral("CloseNotification")).isEmpty());
    }

    // No server on the bus: told once; a server that starts later gets the next batch.
    void noServerOnTheBus()
    {
        Told told;
        auto notice = noticeOver(told);
        notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")});
        QTRY_COMPARE_WITH_TIMEOUT(told.texts.size(), 1, ReplyLimitMs);
        QVERIFY2(told.texts[0].contains(QStringLiteral("no notification service on the session bus")),
                 qPrintable(told.texts[0]));
        notice->close();
        notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Cake")});
        notice->close();

        FakeNotificationServer server(*m_bus, {});
        QVERIFY2(server.waitReady(), qPrintable(server.error()));
        notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Pie")});
        QTRY_COMPARE_WITH_TIMEOUT(server.calls(QStringLiteral("Notify")).size(), 1, ReplyLimitMs);
        QCOMPARE(server.calls(QStringLiteral("Notify"))[0][QLatin1String("body")].toString(), QStringLiteral("Pie"));
        QCOMPARE(told.texts.size(), 1);
    }

    void noSessionBus()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_bus->folder().filePath(QStringLiteral("none")).toUtf8());
        Told told;
        auto notice = noticeOver(told);
        for (int i = 0; i < 3; ++i) {
            notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")});
            notice->close();
        }
        QCOMPARE(told.texts.size(), 1);
        QVERIFY2(told.texts[0].contains(QStringLiteral("no session bus")), qPrintable(told.texts[0]));
    }

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
};

QTEST_GUILESS_MAIN(TestNotificationBus)
#include "tst_notificationbus.moc"
