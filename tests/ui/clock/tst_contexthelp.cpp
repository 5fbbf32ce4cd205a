/*
 * Checks which help topic F1 and the What's This mode show for a place in a window, and whether it
 * comes as a pop-up or as a full topic. Before each test init() builds a window of controls with
 * and without a topic and installs a new ContextHelp that reports to m_help; cleanup() removes
 * both. The tests send keys or events and compare the recorded calls as text. The rule they pin
 * down: a topic found on a control pops up, while one found only on the window, or in a menu, is
 * shown in full.
 */
#include "platform/gui/HelpSystem.h"
#include "ui/clock/ContextHelp.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QtTest>

namespace {
// Writes down each request as kind and number in order of arrival, so one list comparison checks
// what was shown, how, and how often.
class RecordingHelp final : public HelpSystem
{
public:
    void InitHelp(QWidget*) override {}
    void QuitHelp() override {}
    void showContents() override { calls.append(QStringLiteral("contents")); }
    void showTopic(int topic) override { calls.append(QStringLiteral("topic %1").arg(topic)); }
    void showPopup(int topic, const QPoint& pos) override
    {
        calls.append(QStringLiteral("popup %1").arg(topic));
        lastPos = pos;
    }
    QStringList calls;
    // Set by pop-ups alone; a full topic leaves the earlier value in place.
    QPoint lastPos;
};
} // namespace

// F1 and the help button's mode: which topic each place of a window shows, and how.
class TestContextHelp : public QObject
{
    Q_OBJECT

private:
    // One recorder serves all tests. It outlives each ContextHelp that refers to it and has to be
    // emptied in between.
    RecordingHelp m_help;
    ContextHelp* m_context = nullptr;
    QWidget* m_window = nullptr;
    QLineEdit* m_field = nullptr;
    QLineEdit* m_untopical = nullptr;
    QPushButton* m_button = nullptr;
    QLabel* m_label = nullptr;
    QWidget* m_frame = nullptr;
    QLineEdit* m_inFrame = nullptr;

private slots:
    void init()
    {
        m_context = new ContextHelp(m_help);
        m_context->install();
        m_window = new QWidget;
        m_window->setProperty("helpTopic", 200);
        auto* layout = new QVBoxLayout(m_window);
        m_field = new QLineEdit(m_window);
        m_field->setProperty("helpTopic", 206);
        // Has no topic of its own, so it must fall back to the window's 200.
        m_untopical = new QLineEdit(m_window);
        m_button = new QPushButton(QStringLiteral("Close"), m_window);
        m_label = new QLabel(QStringLiteral("secs"), m_window);
        m_label->setProperty("helpTopic", 210);
        m_frame = new QWidget(m_window);
        m_frame->setProperty("helpTopic", 209);
        // Sits inside the frame without a topic, so the lookup must climb one step to the frame's
        // 209 and stop there, short of the window's 200.
        m_inFrame = new QLineEdit(m_frame);
        for (QWidget* w : {static_cast<QWidget*>(m_field), static_cast<QWidget*>(m_untopical),
                           static_cast<QWidget*>(m_button), static_cast<QWidget*>(m_label), m_frame})
            layout->addWidget(w);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->activateWindow();
        // Drops anything recorded while the window was being shown.
        m_help.calls.clear();
    }

    void cleanup()
    {
        delete m_window;
        // uninstalledItListensNoMore has already deleted this one and set it to null, and deleting
        // null does nothing.
        delete m_context;
        m_help.calls.clear();
    }

    void topicLookup()
    {
        QCOMPARE(ContextHelp::topicFor(m_field)->topic, 206);
        // The carrier is the widget the topic was found on. It decides how the topic is shown and
        // where a pop-up goes.
        QCOMPARE(ContextHelp::topicFor(m_field)->carrier, m_field);
        QCOMPARE(ContextHelp::topicFor(m_untopical)->topic, 200);
        QCOMPARE(ContextHelp::topicFor(m_untopical)->carrier, m_window);
        QCOMPARE(ContextHelp::topicFor(m_inFrame)->topic, 209);
        QWidget loose;
        QVERIFY(!ContextHelp::topicFor(&loose));
        // Topic 0 counts as none, and so does a text that is not a number, as its conversion to
        // int gives 0.
        loose.setProperty("helpTopic", 0);
        QVERIFY(!ContextHelp::topicFor(&loose));
        loose.setProperty("helpTopic", QStringLiteral("abc"));
        QVERIFY(!ContextHelp::topicFor(&loose));
        // A window's topic does not leak into another window it is parented to.
        QWidget child(m_window, Qt::Window);
        // The child has a parent but is a window of its own, so the climb ends at it and does not
        // reach the 200 of m_window.
        QVERIFY(!ContextHelp::topicFor(&child));
    }

    void f1OnAFieldShowsItsTopicAsAPopupBelowIt()
    {
        m_field->setFocus();
        QTest::keyClick(m_field, Qt::Key_F1);
        QCOMPARE(m_help.calls, QStringList{QStringLiteral("popup 206")});
        // The pop-up starts at the field's lower left corner, in screen coordinates, so it leaves
        // the field readable.
        QCOMPARE(m_help.lastPos, m_field->mapToGlobal(QPoint(0, m_field->height())));
    }

    void f1OnAControlWithoutTopicShowsTheWindowsTopic()
    {
        m_untopical->setFocus();
        QTest::keyClick(m_untopical, Qt::Key_F1);
        // "topic" and not "popup": the window is the carrier here, and it offers no control to pop
        // up beside.
        QCOMPARE(m_help.calls, QStringList{QStringLiteral("topic 200")});
    }

    void f1InsideAFrameShowsTheFramesTopic()
    {
        m_inFrame->setFocus();
        QTest::keyClick(m_inFrame, Qt::Key_F1);
        QCOMPARE(m_help.calls, QStringList{QStringLiteral("popup 209")});
    }

    void otherKeysAndShiftF1DoNothing()
    {
        m_field->setFocus();
        QTest::keyClick(m_field, Qt::Key_F2);
        QTest::keyClick(m_field, Qt::Key_A);
        QTest::keyClick(m_field, Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(m_help.calls.isEmpty());
        // The letter arrived in the field, so keys other than F1 are passed on and not swallowed.
        QCOMPARE(m_field->text(), QStringLiteral("a"));
    }

    void windowWithoutAnyTopicDoesNothing()
    {
        // m_window with its topic 200 is open as well, but F1 in another window must not borrow
        // from it.
        QWidget plain;
        auto* edit = new QLineEdit(&plain);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        QVERIFY(m_help.calls.isEmpty());
    }

    void helpButtonModeShowsPopupsForTopicControls()
    {
        QEvent query(QEvent::QueryWhatsThis);
        // A new event starts out accepted, so it is ignored first; only then does acceptance below
        // prove that the control was found to have help.
        query.ignore();
        QApplication::sendEvent(m_label, &query);
        QVERIFY(query.isAccepted());

        const QPoint at = m_label->mapToGlobal(QPoint(3, 4));
        QHelpEvent click(QEvent::WhatsThis, QPoint(3, 4), at);
        QApplication::sendEvent(m_label, &click);
        QCOMPARE(m_help.calls, QStringList{QStringLiteral("popup 210")});
        // In this mode the pop-up appears where the user clicked, not below the control as with
        // F1.
        QCOMPARE(m_help.lastPos, at);
    }

    // The title bar's help button enters this mode; the next click picks the control.
    void helpButtonModeThroughAClick()
    {
        QWhatsThis::enterWhatsThisMode();
        QVERIFY(QWhatsThis::inWhatsThisMode());
        QTest::mouseClick(m_field, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(m_help.calls, QStringList{QStringLiteral("popup 206")});
        // The mode may end only after further events, so this is polled.
        QTRY_VERIFY(!QWhatsThis::inWhatsThisMode());
        // Out of the mode, a click is just a click.
        QTest::mouseClick(m_label, Qt::LeftButton);
        QCOMPARE(m_help.calls.size(), 1);
    }

    void menuF1ShowsTheEntrysTopicOrTheMenus()
    {
        QMenu menu;
        menu.setProperty("helpTopic", 100);
        QAction* schedules = menu.addAction(QStringLiteral("&Schedules"));
        schedules->setProperty("helpTopic", 200);
        QAction* close = menu.addAction(QStringLiteral("&Close"));

        menu.setActiveAction(schedules);
        // Asked directly, the menu answers true when it had a topic to show. A menu gets the full
        // topic even when the entry carries its own.
        QVERIFY(m_context->helpFor(&menu));
        menu.setActiveAction(close);
        QVERIFY(m_context->helpFor(&menu));
        QCOMPARE(m_help.calls, (QStringList{QStringLiteral("topic 200"), QStringLiteral("topic 100")}));

        // F1 while the menu is open.
        m_help.calls.clear();
        menu.popup(QPoint(20, 20));
        QTRY_VERIFY(menu.isVisible());
        // Set again after opening, so that the highlight doesn't depend on where the menu came up.
        menu.setActiveAction(schedules);
        QTest::keyClick(&menu, Qt::Key_F1);
        QCOMPARE(m_help.calls, QStringList{QStringLiteral("topic 200")});
        QTRY_VERIFY(!menu.isVisible());
    }

    void uninstalledItListensNoMore()
    {
        // Deleting the object is all it takes to end the listening; there is no separate call to
        // uninstall.
        delete m_context;
        m_context = nullptr;
        m_field->setFocus();
        QTest::keyClick(m_field, Qt::Key_F1);
        QVERIFY(m_help.calls.isEmpty());
    }
};

QTEST_MAIN(TestContextHelp)
#include "tst_contexthelp.moc"
