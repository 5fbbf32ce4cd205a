#include "platform/DesktopNotice.h"

#include <QtTest>
#include <deque>

// A notification service in the test's hand: it records each call, and its replies come only when the test
// gives them, so that the order of events between a call and its reply can be set up.
class HeldBus final : public NotificationBus
{
public:
    QString connectionError() const override { return error; }
    void getCapabilities(std::function<void(const QStringList&, const QString&)> reply) override
    {
        calls << QStringLiteral("GetCapabilities");
        capabilityReplies.push_back(std::move(reply));
    }
    void notify(const NotificationRequest& request, std::function<void(quint32, const QString&)> reply) override
    {
        calls << QStringLiteral("Notify %1").arg(request.replacesId);
        requests << request;
        notifyReplies.push_back(std::move(reply));
    }
    void closeNotification(quint32 id) override { calls << QStringLiteral("Close %1").arg(id); }

    void answerCapabilities(const QStringList& capabilities, const QString& failure = QString())
    {
        auto reply = std::move(capabilityReplies.front());
        capabilityReplies.pop_front();
        reply(capabilities, failure);
    }
    void answerNotify(quint32 id, const QString& failure = QString())
    {
        auto reply = std::move(notifyReplies.front());
        notifyReplies.pop_front();
        reply(id, failure);
    }

    QString error;
    QStringList calls;
    QList<NotificationRequest> requests;
    std::deque<std::function<void(const QStringList&, const QString&)>> capabilityReplies;
    std::deque<std::function<void(quint32, const QString&)>> notifyReplies;
};

// The notice over held buses: each load hands out the next one of `buses` (or fails when none is left).
struct NoticeBed
{
    explicit NoticeBed(int busCount = 1)
    {
        for (int i = 0; i < busCount; ++i)
            prepared.push_back(std::make_unique<HeldBus>());
        notice = std::make_unique<DesktopNotice>(
            [this](QString* why) -> std::unique_ptr<NotificationBus> {
                ++loads;
                if (prepared.empty()) {
                    *why = QStringLiteral("its module is missing");
                    return nullptr;
                }
                current = prepared.front().get();
                auto bus = std::move(prepared.front());
                prepared.pop_front();
                return bus;
            },
            [this](const QString& text) { told << text; });
        notice->setAnswerListener([this](DesktopNotice::Answer answer) { answers << answer; });
    }
    // Shows a batch and lets the held bus answer up to the notification's id.
    void showAndAnswer(const QString& summary, const QStringList& lines, quint32 id, bool asksCapabilities = true)
    {
        notice->show(summary, lines);
        if (asksCapabilities)
            current->answerCapabilities({QStringLiteral("body"), QStringLiteral("actions")});
        current->answerNotify(id);
    }

    std::deque<std::unique_ptr<HeldBus>> prepared;
    HeldBus* current = nullptr;
    std::unique_ptr<DesktopNotice> notice;
    int loads = 0;
    QStringList told;
    QList<DesktopNotice::Answer> answers;
};

class TestDesktopNotice : public QObject
{
    Q_OBJECT

private slots:
    void body_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("body");
        QTest::newRow("one entry a line")
            << QStringList{QStringLiteral("Call the dentist"), QStringLiteral("Pay rent  (due 09:15)")}
            << QStringLiteral("Call the dentist\nPay rent  (due 09:15)");
        // Entities, so that a server that reads markup shows the same characters: never bold text, never nothing.
        QTest::newRow("markup characters") << QStringList{QStringLiteral("Tom & Jerry <b>now</b> &amp;")}
                                           << QStringLiteral("Tom &amp; Jerry &lt;b&gt;now&lt;/b&gt; &amp;amp;");
        QTest::newRow("line breaks and tabs inside an entry")
            << QStringList{QStringLiteral("Buy:\r\nmilk\tbread")} << QStringLiteral("Buy:  milk bread");
        QTest::newRow("a NUL of a damaged cell")
            << QStringList{QStringLiteral("Pay") + QChar(0) + QStringLiteral("rent")} << QStringLiteral("Pay rent");
        QTest::newRow("non-ASCII kept") << QStringList{QStringLiteral("Café über Ω 🕒")}
                                        << QStringLiteral("Café über Ω 🕒");
        QTest::newRow("an empty message") << QStringList{QString()} << QString();
        QTest::newRow("long entry cut") << QStringList{QString(MaxBodyLineLength + 50, QLatin1Char('x'))}
                                        << QString(MaxBodyLineLength - 1, QLatin1Char('x')) + QChar(0x2026);
        QTest::newRow("entry of exactly the longest length")
            << QStringList{QString(MaxBodyLineLength, QLatin1Char('y'))}
            << QString(MaxBodyLineLength, QLatin1Char('y'));
        QStringList many;
        for (int i = 1; i <= MaxBodyLines + 5; ++i)
            many << QStringLiteral("Entry %1").arg(i);
        QStringList shown = many.mid(0, MaxBodyLines);
        shown << QStringLiteral("\u2026 and 5 more in the reminder window");
        QTest::newRow("a catch-up batch of more than a notification shows") << many << shown.join(u'\n');
        QTest::newRow("exactly as many as it shows")
            << many.mid(0, MaxBodyLines) << many.mid(0, MaxBodyLines).join(u'\n');
    }
    void body()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, body);
        QCOMPARE(notificationBody(lines), body);
    }

    // What the call asks of the server follows its capabilities: actions only where it has them; the rest is the same
    // for every server.
    void request_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<bool>("actions");
        QTest::newRow("nothing listed") << QStringList{} << false;
        QTest::newRow("body only") << QStringList{QStringLiteral("body")} << false;
        QTest::newRow("actions") << QStringList{QStringLiteral("body"), QStringLiteral("actions")} << true;
        QTest::newRow("actions and markup")
            << QStringList{QStringLiteral("actions"), QStringLiteral("body-markup"), QStringLiteral("persistence")}
            << true;
        QTest::newRow("markup, no actions") << QStringList{QStringLiteral("body-markup")} << false;
        // Capabilities are names, not prefixes.
        QTest::newRow("a look-alike name") << QStringList{QStringLiteral("action-icons")} << false;
    }
    void request()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(bool, actions);
        const NotificationRequest r =
            reminderNotification(QStringLiteral("Current Reminders:  2"),
                                 {QStringLiteral("Fish & chips"), QStringLiteral("Pay rent")}, capabilities, 42);
        QCOMPARE(r.appName, QStringLiteral("Tickwell"));
        QCOMPARE(r.summary, QStringLiteral("Current Reminders:  2"));
        QCOMPARE(r.replacesId, 42u);
        QCOMPARE(r.body, QStringLiteral("Fish &amp; chips\nPay rent"));
        QCOMPARE(r.actions, actions ? QStringList({QStringLiteral("snooze"), QStringLiteral("Snooze"),
                                                   QStringLiteral("ok"), QStringLiteral("OK")})
                                    : QStringList());
        QCOMPARE(r.urgency, 2);
        QVERIFY(r.suppressSound);
        QCOMPARE(r.desktopEntry, QStringLiteral("tickwell"));
    }

    void nothingIsLoadedBeforeTheFirstBatch()
    {
        NoticeBed f;
        f.notice->close();
        f.notice->closeUnlessShownAgain();
        QCoreApplication::processEvents();
        QCOMPARE(f.loads, 0);
        QVERIFY(!f.notice->busLoaded());
        f.notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")});
        QCOMPARE(f.loads, 1);
        QVERIFY(f.notice->busLoaded());
        // The capabilities first, then the notification with the actions they allow.
        QCOMPARE(f.current->calls, QStringList{QStringLiteral("GetCapabilities")});
        f.current->answerCapabilities({QStringLiteral("actions")});
        QCOMPARE(f.current->calls, QStringList({QStringLiteral("GetCapabilities"), QStringLiteral("Notify 0")}));
        QCOMPARE(f.current->requests[0].actions.size(), 4);
        f.current->answerNotify(9);
        QCOMPARE(f.notice->notificationId(), 9u);
        QVERIFY(f.told.isEmpty());
    }

    // An entry that joins the open window updates the same notification rather than adding a second one.
    void aLaterBatchReplacesTheOpenNotification()
    {
        NoticeBed f;
        f.showAndAnswer(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")}, 7);
        f.notice->show(QStringLiteral("Current Reminders:  2"), {QStringLiteral("Tea"), QStringLiteral("Cake")});
        QCOMPARE(f.current->calls.last(), QStringLiteral("Notify 7"));
        QCOMPARE(f.current->calls.count(QStringLiteral("GetCapabilities")), 1);
        QCOMPARE(f.current->requests.last().body, QStringLiteral("Tea\nCake"));
        QCOMPARE(f.current->requests.last().summary, QStringLiteral("Current Reminders:  2"));
        f.current->answerNotify(7);
        QCOMPARE(f.notice->notificationId(), 7u);
    }

    // The engine discards the window to start the next batch and shows it in the same step: one notification,
    // replaced. Discarded for good (the countdown): closed once the step is over.
    void aDiscardClosesUnlessTheNextBatchFollows()
    {
        NoticeBed f;
        f.showAndAnswer(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")}, 3);
        f.notice->closeUnlessShownAgain();
        f.notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Cake")});
        QCoreApplication::processEvents();
        QVERIFY(!f.current->calls.contains(QStringLiteral("Close 3")));
        QCOMPARE(f.current->calls.last(), QStringLiteral("Notify 3"));
        f.current->answerNotify(3);

        f.notice->closeUnlessShownAgain();
        QVERIFY(!f.current->calls.contains(QStringLiteral("Close 3")));
        QCoreApplication::processEvents();
        QCOMPARE(f.current->calls.last(), QStringLiteral("Close 3"));
        QCOMPARE(f.notice->notificationId(), 0u);
    }

    // The window closed while the server had not yet answered: the notification it then names is closed at once.
    void aCloseBeforeTheReplyClosesWhatTheReplyNames()
    {
        NoticeBed f;
        f.notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")});
        f.current->answerCapabilities({QStringLiteral("actions")});
        f.notice->close();
        QCOMPARE(f.current->calls.last(), QStringLiteral("Notify 0"));
        f.current->answerNotify(5);
        QCOMPARE(f.current->calls.last(), QStringLiteral("Close 5"));
        QCOMPARE(f.notice->notificationId(), 0u);
        // Closed before the capabilities came: nothing is shown at all.
        f.notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Cake")});
        f.notice->close();
        f.current->answerCapabilities({QStringLiteral("actions")});
        QCOMPARE(f.current->calls.count(QStringLiteral("Notify 0")), 1);
    }

    void actionsAnswerTheWindow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<int>("answer"); // -1: none
        QTest::newRow("Snooze") << QStringLiteral("snooze") << 4u << int(DesktopNotice::Answer::Snooze);
        QTest::newRow("OK") << QStringLiteral("ok") << 4u << int(DesktopNotice::Answer::Ok);
        // A click on the notification itself, where a server sends it, is no answer.
        QTest::newRow("the default action") << QStringLiteral("default") << 4u << -1;
        QTest::newRow("another program's notification") << QStringLiteral("ok") << 5u << -1;
        QTest::newRow("id 0") << QStringLiteral("ok") << 0u << -1;
    }
    void actionsAnswerTheWindow()
    {
        QFETCH(QString, key);
        QFETCH(quint32, id);
        QFETCH(int, answer);
        NoticeBed f;
        f.showAndAnswer(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")}, 4);
        f.current->actionInvoked(id, key);
        if (answer < 0)
            QVERIFY(f.answers.isEmpty());
        else
            QCOMPARE(f.answers, QList<DesktopNotice::Answer>{DesktopNotice::Answer(answer)});
        // Once the window has gone, an action of its notification answers nothing.
        f.notice->close();
        f.current->actionInvoked(4, QStringLiteral("ok"));
        QCOMPARE(f.answers.size(), answer < 0 ? 0 : 1);
    }

    // Dismissed on the desktop: the id is forgotten, nothing is closed, and the next batch is a new notification.
    void aNotificationClosedByTheServerIsForgotten()
    {
        NoticeBed f;
        f.showAndAnswer(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")}, 6);
        f.current->notificationClosed(5, 2);
        QCOMPARE(f.notice->notificationId(), 6u);
        QCOMPARE(f.notice->closedByServer(), 0);
        f.current->notificationClosed(6, 2);
        QCOMPARE(f.notice->notificationId(), 0u);
        QCOMPARE(f.notice->closedByServer(), 1);
        f.notice->close();
        QVERIFY(!f.current->calls.contains(QStringLiteral("Close 6")));
        f.notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Cake")});
        QCOMPARE(f.current->calls.last(), QStringLiteral("GetCapabilities"));
        f.current->answerCapabilities({});
        QCOMPARE(f.current->calls.last(), QStringLiteral("Notify 0"));
        QVERIFY(f.current->requests.last().actions.isEmpty());
    }

    // Without the module the window goes on alone; this is said once, and the module is not looked for again.
    void noModuleIsToldOnce()
    {
        NoticeBed f(0);
        for (int i = 0; i < 3; ++i) {
            f.notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")});
            f.notice->close();
        }
        QCOMPARE(f.loads, 1);
        QCOMPARE(f.told.size(), 1);
        QVERIFY2(f.told[0].contains(QStringLiteral("its module is missing")), qPrintable(f.told[0]));
        QVERIFY(f.told[0].contains(QStringLiteral("in their window only")));
    }

    // No bus, then no server, then a server: said once, tried again with each batch, and the notification goes out
    // once a server is there (one that starts after the clock, as at a login).
    void noBusOrServerIsToldOnceAndTriedAgain()
    {
        NoticeBed f(2);
        f.prepared.front()->error = QStringLiteral("Unable to autolaunch a dbus-daemon");
        f.notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")});
        QCOMPARE(f.told.size(), 1);
        QVERIFY2(f.told[0].contains(QStringLiteral("no session bus")), qPrintable(f.told[0]));
        QVERIFY(!f.notice->busLoaded());
        f.notice->close();

        f.notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Cake")});
        QCOMPARE(f.loads, 2);
        f.current->answerCapabilities({}, QStringLiteral("The name org.freedesktop.Notifications was not provided"));
        QVERIFY(!f.current->calls.contains(QStringLiteral("Notify 0")));
        f.notice->close();

        f.notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Pie")});
        QCOMPARE(f.loads, 2);
        f.current->answerCapabilities({QStringLiteral("actions")});
        f.current->answerNotify(1);
        QCOMPARE(f.notice->notificationId(), 1u);
        QCOMPARE(f.current->requests.last().body, QStringLiteral("Pie"));
        QCOMPARE(f.told.size(), 1);
    }

    // A reply that comes after the notice is gone (the program ends) touches nothing of it: the sanitized run of
    // this test sees a use after free otherwise.
    void aLateReplyAfterTheEnd()
    {
        auto f = std::make_unique<NoticeBed>();
        f->notice->show(QStringLiteral("Current Reminders:  1"), {QStringLiteral("Tea")});
        auto reply = std::move(f->current->capabilityReplies.front());
        f->current->capabilityReplies.pop_front();
        f->notice.reset();
        reply({QStringLiteral("actions")}, QString());
        QVERIFY(!f->notice);
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotice)
#include "tst_desktopnotice.moc"
