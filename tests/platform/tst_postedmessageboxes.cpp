#include "platform/gui/PostedMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

// Boxes that nothing waits for: post returns at once, the boxes come up one at a time in the order they were
// posted, each with an OK button only, no icon, and its text as plain text.
class TestPostedMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void postReturnsAtOnceAndShowsInOrder();
    void textIsNeverMarkup();
    void boxLeavesTheKeyboardWhereItWas();
    void aConditionHasOneBoxThatGoesWhenItEnds();
};

void TestPostedMessageBoxes::postReturnsAtOnceAndShowsInOrder()
{
    PostedMessageBoxes boxes;
    // A modal box would stay in its own event loop here until closed; post must come back with the box open.
    boxes.post(QStringLiteral("/opt/a\r\nProgram could not be executed."), QStringLiteral("Tickwell"));
    boxes.post(QStringLiteral("/opt/b\r\nProgram could not be executed."), QStringLiteral("Tickwell"));
    QMessageBox* first = boxes.current();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(first->text(), QStringLiteral("/opt/a\r\nProgram could not be executed."));
    QCOMPARE(first->windowTitle(), QStringLiteral("Tickwell"));
    QCOMPARE(first->icon(), QMessageBox::NoIcon);
    QCOMPARE(first->buttons().size(), 1);
    QCOMPARE(first->standardButton(first->buttons().first()), QMessageBox::Ok);
    QCOMPARE(boxes.waiting(), 1);

    // OK on the first brings up the second.
    first->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(boxes.current() && boxes.current() != first);
    QCOMPARE(boxes.current()->text(), QStringLiteral("/opt/b\r\nProgram could not be executed."));
    QCOMPARE(boxes.waiting(), 0);
    boxes.current()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!boxes.current());

    // A box posted after all were closed comes up at once.
    boxes.post(QStringLiteral("later"), QStringLiteral("Tickwell"));
    QVERIFY(boxes.current());
    QCOMPARE(boxes.current()->text(), QStringLiteral("later"));
}

void TestPostedMessageBoxes::textIsNeverMarkup()
{
    PostedMessageBoxes boxes;
    // A command line is outside input: shown as written, never as rich text.
    boxes.post(QStringLiteral("<b>/opt/x</b> <a href='file:///etc'>y</a>"), QStringLiteral("Tickwell"));
    QVERIFY(boxes.current());
    QCOMPARE(boxes.current()->textFormat(), Qt::PlainText);
}

// The user is typing into a window when a program row fails to start: the box comes up beside it, and the next
// keys still go into that window, not onto the box's OK.
void TestPostedMessageBoxes::boxLeavesTheKeyboardWhereItWas()
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QCOMPARE(QApplication::focusWidget(), edit);

    PostedMessageBoxes boxes;
    boxes.post(QStringLiteral("xterm\r\nProgram could not be executed.\r\nxterm: no such program on the PATH"),
               QStringLiteral("Tickwell"));
    QMessageBox* box = boxes.current();
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QVERIFY(box->testAttribute(Qt::WA_ShowWithoutActivating));
    // The offscreen platform activates every window it shows; a real window system honours the attribute.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QTest::qWait(200);
        QCOMPARE(QApplication::activeWindow(), &window);
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ok "));
        QCOMPARE(edit->text(), QStringLiteral("ok "));
    }
    QVERIFY(box->isVisible());
}

// A box that stands for a condition: posted again while it is up, it changes its text instead of piling up a
// second box; when the condition ends, it goes, whether open or still waiting its turn.
void TestPostedMessageBoxes::aConditionHasOneBoxThatGoesWhenItEnds()
{
    PostedMessageBoxes boxes;
    boxes.postFor(QStringLiteral("locked"), QStringLiteral("the file is locked"), QStringLiteral("Tickwell"));
    boxes.postFor(QStringLiteral("program"), QStringLiteral("/opt/x\r\nProgram could not be executed."),
                  QStringLiteral("Tickwell"));
    QMessageBox* first = boxes.current();
    QVERIFY(first);
    QCOMPARE(boxes.waiting(), 1);
    // Again while open, and again while waiting: one box each, with the newest text.
    boxes.postFor(QStringLiteral("locked"), QStringLiteral("the file is still locked"), QStringLiteral("Tickwell"));
    boxes.postFor(QStringLiteral("program"), QStringLiteral("/opt/x\r\nProgram could not be executed. (2 times)"),
                  QStringLiteral("Tickwell"));
    QCOMPARE(boxes.current(), first);
    QCOMPARE(first->text(), QStringLiteral("the file is still locked"));
    QCOMPARE(boxes.waiting(), 1);
    QVERIFY(boxes.isPosted(QStringLiteral("locked")));
    QVERIFY(boxes.isPosted(QStringLiteral("program")));

    // The file is read again: its box goes, and the next one comes up.
    boxes.withdraw(QStringLiteral("locked"));
    QTRY_VERIFY(boxes.current() && boxes.current() != first);
    QCOMPARE(boxes.current()->text(), QStringLiteral("/opt/x\r\nProgram could not be executed. (2 times)"));
    QVERIFY(!boxes.isPosted(QStringLiteral("locked")));

    // Withdrawn while waiting: it never comes up.
    boxes.postFor(QStringLiteral("locked"), QStringLiteral("locked again"), QStringLiteral("Tickwell"));
    QCOMPARE(boxes.waiting(), 1);
    boxes.withdraw(QStringLiteral("locked"));
    QCOMPARE(boxes.waiting(), 0);
    boxes.current()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!boxes.current());
    QVERIFY(!boxes.isPosted(QStringLiteral("program")));
}

QTEST_MAIN(TestPostedMessageBoxes)
#include "tst_postedmessageboxes.moc"
