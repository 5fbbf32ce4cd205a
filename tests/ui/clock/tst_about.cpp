/*
 * Drives a real About box through its owner and checks what appears on the screen. Each test makes
 * an AboutOwner on the stack from a fixed screen and a help recorder; the owner creates the box,
 * fills in its text, lays it out and forgets it once it closes. Sizes are worked out in twips and
 * compared with the widget's pixels at a pinned 96 DPI. A closed box is destroyed only when its
 * posted delete event is handled, so the tests of its life deliver that event themselves.
 */
#include "data/ProgramInfo.h"
#include "platform/gui/OuterFrame.h"
#include "platform/gui/Twips.h"
#include "support/FixedScreen.h"
#include "support/RecordingHelp.h"
#include "ui/clock/frmAbout.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
// Searches the application's top-level widgets instead of asking an owner, so it also finds a
// closed box that its owner has already let go.
QList<frmAbout*> aboutBoxes()
{
    QList<frmAbout*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<frmAbout*>(w); box && w->objectName() == QLatin1String("frmAbout"))
            boxes.append(box);
    }
    return boxes;
}

// A delete posted with deleteLater waits for an event loop, and a test function does not return to
// one while it runs. This delivers just those events, at a moment the test chooses.
void deletePending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// The About box: its text, its layout in twips, and its life from one About command to the next.
class TestAbout : public QObject
{
    Q_OBJECT

private:
    // In twips. At 96 DPI a pixel is 1440 / 96 = 15 twips, so this screen is 800 x 600 pixels. The
    // owners refer to this object, so a later setSize counts at their next layout.
    FixedScreen m_screen{12000, 9000};
    RecordingHelp m_help;

private slots:
    // Without a fixed DPI the pixel sizes would depend on the machine that runs the tests.
    void initTestCase() { Twips::setDpiForTesting(96); }

    // Qt Test calls this after each test function and each data row, failed ones included. Screen
    // and help recorder are shared by all tests, so both go back to their starting state here.
    void cleanup()
    {
        // The list is a copy, so deleting a box does not disturb the loop.
        for (frmAbout* box : aboutBoxes())
            delete box;
        m_screen.setSize(12000, 9000);
        m_help.m_calls.clear();
    }

    void textHasTenLinesEachEndingWithCrLf()
    {
        const QString expected = QStringLiteral("TICKWELL\r\n"
                                                "Version 1.1.0\r\n"
                                                "\r\n") +
                                 ProgramInfo::copyright() +
                                 QStringLiteral("\r\n"
                                                "\r\n"
                                                "Enquiries and Support:\r\n") +
                                 ProgramInfo::supportEmail() +
                                 QStringLiteral("\r\n"
                                                "\r\n"
                                                "Tickwell Home Page:\r\n") +
                                 ProgramInfo::homePage() + QStringLiteral("\r\n");
        QCOMPARE(AboutOwner::aboutText(), expected);
        // The expected text is built from the same functions, so an empty value would match on
        // both sides; these checks rule that out.
        QVERIFY(!ProgramInfo::copyright().isEmpty());
        QVERIFY(ProgramInfo::supportEmail().contains(QLatin1Char('@')));
        QVERIFY(!ProgramInfo::homePage().isEmpty());

        AboutOwner owner(m_screen, m_help);
        owner.showAbout();
        QCOMPARE(owner.window()->lblApp()->text(), expected);
    }

    void windowProperties()
    {
        AboutOwner owner(m_screen, m_help);
        owner.showAbout();
        frmAbout* box = owner.window();
        QCOMPARE(box->objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(box->windowTitle(), QStringLiteral("About"));
        // The number that F1 passes to the help, as f1ShowsTheAboutTopic checks.
        QCOMPARE(box->property("helpTopic").toInt(), 20);
        const Qt::WindowFlags flags = box->windowFlags();
        // The window type is a value within a mask, not a single bit, so it is compared after
        // masking; testFlag suits only the hints below.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool); // no task bar button
        // With this flag the title bar shows only what the other hints ask for, which is why each
        // of them is checked.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Fixed border: the size cannot be changed.
        QCOMPARE(box->minimumSize(), box->maximumSize());
        QVERIFY(!box->isModal());
        // An open About box does not count when Qt decides whether the last window has closed, so
        // it cannot keep the program running.
        QVERIFY(!box->testAttribute(Qt::WA_QuitOnClose));

        QLabel* label = box->lblApp();
        QCOMPARE(label->objectName(), QStringLiteral("lblApp"));
        QCOMPARE(label->font().family(), QStringLiteral("System"));
        QCOMPARE(label->font().pointSizeF(), 9.75);
        QVERIFY(label->font().bold());
        QVERIFY(label->alignment().testFlag(Qt::AlignHCenter));

        QPushButton* button = box->butClose();
        QCOMPARE(button->objectName(), QStringLiteral("butClose"));
        QCOMPARE(button->text(), QStringLiteral("Close"));
        // 960 x 540 twips are 64 x 36 pixels here.
        QCOMPARE(button->size(), Twips::size(960, 540));
    }

    void labelSizesItselfToItsText()
    {
        AboutOwner owner(m_screen, m_help);
        owner.showAbout();
        frmAbout* box = owner.window();
        // Measured with the label's own font, so the figures hold whichever font the system puts
        // in place of the one asked for.
        const QFontMetrics metrics(box->lblApp()->font());
        int widest = 0;
        // The text ends with a line break, so the split gives an empty last part; its width of 0
        // does not affect the widest.
        for (const QString& line : AboutOwner::aboutText().split(QStringLiteral("\r\n")))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        QCOMPARE(box->labelWidthTwips(), Twips::fromPixels(widest));
        // Ten lines and the empty line after the last line break.
        QCOMPARE(box->labelHeightTwips(), Twips::fromPixels(11 * metrics.lineSpacing()));
        QCOMPARE(box->lblApp()->size(), QSize(widest, 11 * metrics.lineSpacing()));

        // A longer line widens the label; one line more makes it one line taller.
        box->setAboutText(AboutOwner::aboutText() + QStringLiteral("A much much longer line than any other one\r\n"));
        QVERIFY(box->labelWidthTwips() > Twips::fromPixels(widest));
        QCOMPARE(box->labelHeightTwips(), Twips::fromPixels(12 * metrics.lineSpacing()));
    }

    void layoutFollowsTheLabel_data()
    {
        QTest::addColumn<double>("screenWidth");
        QTest::addColumn<double>("screenHeight");
        QTest::newRow("12000 x 9000") << 12000.0 << 9000.0;
        // Positions are kept in twips as doubles, without rounding: a box 4700 wide on this screen
        // has its left edge at (19201 - 4700) / 2 = 7250.5.
        QTest::newRow("odd sizes keep halves") << 19201.0 << 10801.0;
    }

    void layoutFollowsTheLabel()
    {
        QFETCH(double, screenWidth);
        QFETCH(double, screenHeight);
        m_screen.setSize(screenWidth, screenHeight);
        AboutOwner owner(m_screen, m_help);
        owner.showAbout();
        frmAbout* box = owner.window();
        QVERIFY(box->isVisible());
        const double labelWidth = box->labelWidthTwips();
        const double labelHeight = box->labelHeightTwips();
        QVERIFY(labelWidth > 0 && labelHeight > 0);

        // Outer size: 500 wider than the label, 600 plus the button taller.
        QCOMPARE(box->outerWidthTwips(), labelWidth + 500);
        // 540 is the height of the button.
        QCOMPARE(box->outerHeightTwips(), 600 + labelHeight + 540);
        // Centred on the screen.
        QCOMPARE(box->outerLeftTwips(), (screenWidth - box->outerWidthTwips()) / 2);
        QCOMPARE(box->outerTopTwips(), (screenHeight - box->outerHeightTwips()) / 2);

        // In the client area: the label at 250, 100, the button centred right under it.
        QCOMPARE(box->lblApp()->geometry(), Twips::rect(250, 100, labelWidth, labelHeight));
        // The outer width is used although the position is in the client area, and this puts the
        // button right under the label's middle. With a label 4200 wide the box is 4700, the
        // button starts at 1870 and its middle is at 2350, the same as the label's, 250 + 2100.
        QCOMPARE(box->butClose()->pos(), Twips::point((box->outerWidthTwips() - 960) / 2, 100 + labelHeight));
        // QRect::bottom() is the last row inside the rectangle, so the row after it is where the
        // button starts, with no gap.
        QCOMPARE(box->butClose()->y(), box->lblApp()->geometry().bottom() + 1);

        // The window's outer frame has the outer size and position; the client area is that less the border
        // and title bar.
        const QMargins frame = OuterFrame::marginsFor(box);
        const QSize outer = Twips::size(box->outerWidthTwips(), box->outerHeightTwips());
        // A widget's size() leaves out the frame, while frameGeometry() below includes it.
        QCOMPARE(box->size(),
                 QSize(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom()));
        QCOMPARE(box->frameGeometry().topLeft(), Twips::point(box->outerLeftTwips(), box->outerTopTwips()));
        // Everything lies inside the client area.
        QVERIFY(box->rect().contains(box->lblApp()->geometry()));
        QVERIFY(box->rect().contains(box->butClose()->geometry()));
    }

    // Before the window manager has framed the box its border and title bar are estimated; the box still
    // comes out at its outer size.
    void estimatedFrameBeforeTheFirstShow()
    {
        AboutOwner owner(m_screen, m_help);
        // Asking a new owner for its window creates the box without showing it.
        frmAbout* box = owner.window();
        QVERIFY(!box->isVisible());
        // The text comes before the layout, because the outer size is derived from the label's
        // size.
        box->setAboutText(AboutOwner::aboutText());
        box->layOut(m_screen);
        const QMargins estimate = OuterFrame::marginsFor(box);
        QVERIFY(estimate.top() > estimate.bottom()); // a title bar
        const QSize outer = Twips::size(box->outerWidthTwips(), box->outerHeightTwips());
        QCOMPARE(box->size().width(), outer.width() - estimate.left() - estimate.right());
        QCOMPARE(box->size().height(), outer.height() - estimate.top() - estimate.bottom());
    }

    void secondAboutReusesTheOpenBox()
    {
        AboutOwner owner(m_screen, m_help);
        QVERIFY(!owner.exists());
        owner.showAbout();
        QVERIFY(owner.exists());
        frmAbout* first = owner.window();
        // Position, text and screen are all changed so that a second About which merely raised the
        // box would be noticed. The wider screen alone moves the left edge by 1500 twips, 100
        // pixels.
        first->move(0, 0);
        first->lblApp()->setText(QStringLiteral("changed"));
        m_screen.setSize(15000, 9000);

        owner.showAbout();
        QCOMPARE(owner.window(), first);
        QCOMPARE(aboutBoxes().size(), 1);
        QVERIFY(first->isVisible());
        // Laid out again: the text is rebuilt and the box centred on the screen as it is now.
        QCOMPARE(first->lblApp()->text(), AboutOwner::aboutText());
        QCOMPARE(first->outerLeftTwips(), (15000 - first->outerWidthTwips()) / 2);
        QCOMPARE(first->frameGeometry().topLeft(), Twips::point(first->outerLeftTwips(), first->outerTopTwips()));
    }

    void closeButtonDiscardsTheBox()
    {
        AboutOwner owner(m_screen, m_help);
        owner.showAbout();
        // A QPointer turns null when its object is destroyed, so it can be asked about a box that
        // may be gone.
        QPointer<frmAbout> first = owner.window();
        QTest::mouseClick(first->butClose(), Qt::LeftButton);
        // The owner has let go before the delete event is handled; that is what allows a new About
        // at once.
        QVERIFY(!owner.exists());
        deletePending();
        QVERIFY(first.isNull());
        QVERIFY(aboutBoxes().isEmpty());

        owner.showAbout();
        QVERIFY(owner.exists());
        QVERIFY(owner.window()->isVisible());
        QCOMPARE(aboutBoxes().size(), 1);
        QCOMPARE(owner.window()->lblApp()->text(), AboutOwner::aboutText());
    }

    void titleBarCloseDiscardsTheBox()
    {
        AboutOwner owner(m_screen, m_help);
        owner.showAbout();
        QPointer<frmAbout> first = owner.window();
        // close() returns true only if the box accepted the close event.
        QVERIFY(first->close());
        QVERIFY(!owner.exists());
        deletePending();
        QVERIFY(first.isNull());
    }

    // About chosen again before the closed box is gone: a fresh box, and the old one never comes back.
    void aboutRightAfterCloseGivesAFreshBox()
    {
        AboutOwner owner(m_screen, m_help);
        owner.showAbout();
        QPointer<frmAbout> first = owner.window();
        first->close();
        owner.showAbout();
        QPointer<frmAbout> second = owner.window();
        QVERIFY(second != first);
        // The pending delete must reach the first box alone; the second, made while it was
        // waiting, has to survive.
        deletePending();
        QVERIFY(first.isNull());
        QVERIFY(!second.isNull());
        QVERIFY(second->isVisible());
        QCOMPARE(aboutBoxes().size(), 1);
    }

    void ownerDeletesItsBox()
    {
        QPointer<frmAbout> box;
        {
            AboutOwner owner(m_screen, m_help);
            owner.showAbout();
            box = owner.window();
        }
        // No deletePending() here: the owner's destructor must destroy the box itself and not
        // leave it to an event that may not be handled any more.
        QVERIFY(box.isNull());
    }

    void f1ShowsTheAboutTopic()
    {
        AboutOwner owner(m_screen, m_help);
        owner.showAbout();
        // The key goes to the box, not to its button or label. Comparing the whole list also shows
        // that help was asked for exactly once.
        QTest::keyClick(owner.window(), Qt::Key_F1);
        QCOMPARE(m_help.m_calls, QStringList{QStringLiteral("topic 20")});
    }
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
