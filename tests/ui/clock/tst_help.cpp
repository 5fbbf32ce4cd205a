/*
 * Runs HelpViewer on small help files in a temporary directory and reads back what it shows.
 * initTestCase() fixes the path once, and init() writes the sample file anew before every test, so
 * a test may overwrite it freely. What is on view is judged by currentTopic(), shownText(), the
 * caption and popup(). The current topic is a topic's number, 0 for the contents, or empty when
 * the file could not be used.
 */
#include "platform/gui/Twips.h"
#include "ui/clock/HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

// The help window: contents, topics by number, pop-ups, links, and a help file that is missing or damaged.
class TestHelpViewer : public QObject
{
    Q_OBJECT

private:
    // The directory and all files in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;

    // Returns false on failure, so callers wrap it in QVERIFY and don't go on with an old file.
    // The QFile closes on return, which puts the bytes on disk before a viewer reads them.
    bool writeHelp(const QByteArray& bytes)
    {
        QFile file(m_path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // A line starting with @ opens a section: the contents with a title, or a topic with number
    // and title. The lines after it are its text, up to the next marker. [[206]] refers to another
    // topic by number.
    static QByteArray sample()
    {
        return "@contents Sample Help\n"
               "What the program does. See [[206]].\n"
               "@topic 1 The clock window\n"
               "The clock shows the time.\n"
               "@topic 206 1st Reminder\n"
               "When the item fires first.\n"
               "\n"
               "  05-Jan-1997 09:30 AM\n"
               "@topic 207 Repeat every\n"
               "Every hh:mm.\n";
    }

private slots:
    void initTestCase()
    {
        // Fixes the scale at 1440 / 96 = 15 twips a pixel, whatever the screen. It must come
        // before the first viewer is built.
        Twips::setDpiForTesting(96);
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("TWell.hlp"));
    }

    void init() { QVERIFY(writeHelp(sample())); }

    void showsTopicByNumber()
    {
        HelpViewer help(m_path);
        QCOMPARE(help.objectName(), QStringLiteral("HelpViewer"));
        // Closing the help window never ends the program.
        QVERIFY(!help.testAttribute(Qt::WA_QuitOnClose));
        QVERIFY(!help.isVisible());
        help.showTopic(206);
        QVERIFY(help.isVisible());
        QCOMPARE(help.currentTopic(), std::optional<int>(206));
        QVERIFY2(help.shownText().contains(QStringLiteral("1st Reminder")), qPrintable(help.shownText()));
        QVERIFY(help.shownText().contains(QStringLiteral("When the item fires first.")));
        QVERIFY(help.shownText().contains(QStringLiteral("05-Jan-1997 09:30 AM")));
        // The text of the neighbouring topic must not run into this one.
        QVERIFY(!help.shownText().contains(QStringLiteral("The clock shows the time.")));
        QVERIFY(help.windowTitle().contains(QStringLiteral("1st Reminder")));
        // The topic list holds the contents and every topic, with the shown one selected.
        auto* list = help.findChild<QListWidget*>(QStringLiteral("lstTopics"));
        QVERIFY(list);
        // Topics 1, 206 and 207, and the contents as a row of their own.
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("1st Reminder"));
    }

    void showsContents()
    {
        HelpViewer help(m_path);
        // Starting from a topic makes sure that the contents replace something already shown.
        help.showTopic(1);
        help.showContents();
        QCOMPARE(help.currentTopic(), std::optional<int>(0));
        QVERIFY(help.shownText().contains(QStringLiteral("What the program does.")));
        // The reference to topic 206 reads as that topic's title.
        QVERIFY2(help.shownText().contains(QStringLiteral("See 1st Reminder.")), qPrintable(help.shownText()));
    }

    void unknownTopicShowsContentsWithANote()
    {
        HelpViewer help(m_path);
        help.showTopic(999);
        QVERIFY(help.isVisible());
        // The viewer reports the contents it fell back to, not the number 999 it was asked for.
        QCOMPARE(help.currentTopic(), std::optional<int>(0));
        QVERIFY(help.shownText().contains(QStringLiteral("There is no help topic 999")));
        QVERIFY(help.shownText().contains(QStringLiteral("What the program does.")));
    }

    void followsLinksAndTheTopicList()
    {
        HelpViewer help(m_path);
        help.showContents();
        auto* text = help.findChild<QTextBrowser*>(QStringLiteral("txtTopic"));
        QVERIFY(text);
        // Emitting the signal stands for a click on the link, without having to find its place in
        // the laid-out text. The topic number follows the "topic:" scheme.
        emit text->anchorClicked(QUrl(QStringLiteral("topic:206")));
        QCOMPARE(help.currentTopic(), std::optional<int>(206));
        // Links outside the help file lead nowhere.
        emit text->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
        QCOMPARE(help.currentTopic(), std::optional<int>(206));

        auto* list = help.findChild<QListWidget*>(QStringLiteral("lstTopics"));
        QVERIFY(list);
        const auto rows = list->findItems(QStringLiteral("Repeat every"), Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        // A changed current row is enough to show its topic, so moving with the arrow keys works
        // like clicking.
        list->setCurrentItem(rows.first());
        QCOMPARE(help.currentTopic(), std::optional<int>(207));
        QVERIFY(help.shownText().contains(QStringLiteral("Every hh:mm.")));
    }

    void keysCloseTheWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Both controls have key handling of their own, so each is tried with the focus.
        QTest::addColumn<QString>("focus"); // the control that has the focus
        QTest::newRow("Escape in the text") << int(Qt::Key_Escape) << 0 << "txtTopic";
        QTest::newRow("Escape in the list") << int(Qt::Key_Escape) << 0 << "lstTopics";
        QTest::newRow("Ctrl+W in the text") << int(Qt::Key_W) << int(Qt::ControlModifier) << "txtTopic";
        QTest::newRow("Ctrl+W in the list") << int(Qt::Key_W) << int(Qt::ControlModifier) << "lstTopics";
    }
    void keysCloseTheWindow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        HelpViewer help(m_path);
        help.showTopic(206);
        // A widget gets the focus only in the active window; being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&help));
        auto* target = help.findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!help.isVisible());
        // Shown again, it is the same window with its topics.
        help.showContents();
        QVERIFY(help.isVisible());
    }

    // A title longer than the list is wide wraps in the list: no horizontal scroll bar, the whole title readable.
    void longTitlesWrapInTheList()
    {
        QVERIFY(writeHelp(sample() + "@topic 300 What if my computer was off, asleep or hibernating at the time?\n"
                                     "Missed reminders come when Tickwell runs again.\n"));
        HelpViewer help(m_path);
        help.showContents();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        auto* list = help.findChild<QListWidget*>(QStringLiteral("lstTopics"));
        QVERIFY(list);
        // Lets pending layout work finish, as the wrapping depends on the final width of the list.
        QCoreApplication::processEvents();
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        const auto rows = list->findItems(QStringLiteral("What if my computer was off"), Qt::MatchStartsWith);
        QCOMPARE(rows.size(), 1);
        const QRect shown = list->visualItemRect(rows.first());
        QVERIFY2(shown.right() <= list->viewport()->width(), qPrintable(QString::number(shown.width())));
        // More than one and a half lines means that the title wrapped: with a line height of 16
        // the limit is 24, which a single line with a little padding stays under and two lines, at
        // 32, exceed.
        QVERIFY(shown.height() > list->fontMetrics().height() * 3 / 2);
    }

    // Closed and opened again, the window comes back where the user left it, not where the window manager
    // would put a new window.
    void comesBackWhereItWasLeft()
    {
        HelpViewer help(m_path);
        help.showContents();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        help.move(help.pos() + QPoint(37, 23));
        // Read back and not computed, since a window manager may adjust the move.
        const QPoint left = help.pos();
        help.close();
        QVERIFY(!help.isVisible());
        // The window system forgets the place of a window it unmapped.
        help.move(0, 0);
        // The window is hidden already, so this second hide must not store 0,0 over the place
        // remembered at closing.
        help.hide();
        help.showTopic(206);
        QCOMPARE(help.pos(), left);
    }

    void missingFileIsSaidInTheWindow()
    {
        // The directory "nowhere" is never created, so the file can't exist.
        HelpViewer help(m_dir.filePath(QStringLiteral("nowhere/TWell.hlp")));
        help.showTopic(206);
        QVERIFY(help.isVisible());
        QCOMPARE(help.currentTopic(), std::nullopt);
        // The message names the full path, so the user can tell which file is wanted.
        QVERIFY2(help.shownText().contains(m_dir.filePath(QStringLiteral("nowhere/TWell.hlp"))),
                 qPrintable(help.shownText()));
        QVERIFY(help.shownText().contains(QStringLiteral("not found")));
        help.showContents();
        // The contents come from the same file, so they are no way out either.
        QCOMPARE(help.currentTopic(), std::nullopt);
    }

    void damagedFileIsSaidInTheWindow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The length is given because the bytes include zeros, at which a plain string would end;
        // 14 counts the literal's closing zero too. The literal is split since a hex escape would
        // otherwise take the E as one more digit.
        QTest::newRow("binary garbage") << QByteArray("\x7f"
                                                      "ELF\x02\x01\x01\0\0\0\0\xff\xfe",
                                                      14);
        // The contents section is in order here, yet one bad marker makes the whole file count as
        // damaged.
        QTest::newRow("topic marker without a number") << QByteArray("@contents C\nc\n@topic About\nx\n");
    }

    void damagedFileIsSaidInTheWindow()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeHelp(bytes));
        HelpViewer help(m_path);
        help.showTopic(20);
        QVERIFY(help.isVisible());
        QCOMPARE(help.currentTopic(), std::nullopt);
        QVERIFY(help.shownText().contains(m_path));
        QVERIFY(help.shownText().contains(QStringLiteral("damaged")));
    }

    // A help file replaced while the program runs shows at the next request.
    void readsTheFileAfresh()
    {
        HelpViewer help(m_path);
        help.showTopic(207);
        QVERIFY(help.shownText().contains(QStringLiteral("Every hh:mm.")));
        QVERIFY(writeHelp("@contents C\nc\n@topic 207 Repeat\nNew text.\n"));
        // The same viewer and the same number give the new text, so parsed topics must not be kept
        // from one request to the next.
        help.showTopic(207);
        QVERIFY(help.shownText().contains(QStringLiteral("New text.")));
        help.setHelpFilePath(m_dir.filePath(QStringLiteral("gone.hlp")));
        help.showTopic(207);
        // A changed path counts from the next request, and the text read from the earlier file
        // does not stand in for the missing one.
        QCOMPARE(help.currentTopic(), std::nullopt);
    }

    void popupShowsTheTopicNearThePoint()
    {
        HelpViewer help(m_path);
        const QPoint at(200, 150);
        help.showPopup(206, at);
        QFrame* popup = help.popup();
        QVERIFY(popup);
        QVERIFY(popup->isVisible());
        QVERIFY(popup->windowFlags().testFlag(Qt::Popup));
        // A pop-up stands alone and must not bring up the help window.
        QVERIFY(!help.isVisible());
        auto* label = popup->findChild<QLabel*>(QStringLiteral("lblPopupText"));
        QVERIFY(label);
        QVERIFY(label->text().contains(QStringLiteral("When the item fires first.")));
        const QPoint offset = popup->pos() - at;
        // The distance is the sum of both offsets, so 10 right and 20 down make 30. This leaves
        // the viewer some room to place the pop-up beside the point.
        QVERIFY2(offset.manhattanLength() <= 40, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

        // A second pop-up replaces the first.
        QPointer<QFrame> first = popup;
        help.showPopup(207, at);
        QTRY_VERIFY(first.isNull());
        QVERIFY(help.popup());
        QVERIFY(help.popup()->findChild<QLabel*>()->text().contains(QStringLiteral("Every hh:mm.")));
    }

    void popupOfAMissingTopicOrFileSaysSo()
    {
        HelpViewer help(m_path);
        help.showPopup(555, QPoint(10, 10));
        QVERIFY(help.popup());
        // The pop-up names the number asked for, so an unknown topic doesn't just show nothing.
        QVERIFY(help.popup()->findChild<QLabel*>()->text().contains(QStringLiteral("555")));
        help.setHelpFilePath(m_dir.filePath(QStringLiteral("gone.hlp")));
        help.showPopup(206, QPoint(10, 10));
        QVERIFY(help.popup());
        QVERIFY(help.popup()->findChild<QLabel*>()->text().contains(QStringLiteral("gone.hlp")));
    }

    // The caption names the help once, and the topic shown after it when that says something more.
    void captionNamesTheHelpOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("caption");
        // The titles try the edges of the rule: equal but for the case (3), the name followed by
        // more (4), and a longer word that only begins with the name (5).
        const QByteArray named = "@contents Tickwell Help\nc\n@topic 206 1st Reminder\nx\n"
                                 "@topic 3 Tickwell help\ny\n@topic 4 Tickwell Help - Keys\nz\n"
                                 "@topic 5 Tickwell Helpers\nh\n";
        QTest::newRow("contents titled like the help") << named << 0 << QStringLiteral("Tickwell Help");
        QTest::newRow("contents with a title of its own")
            << sample() << 0 << QStringLiteral("Tickwell Help - Sample Help");
        QTest::newRow("topic") << named << 206 << QStringLiteral("Tickwell Help - 1st Reminder");
        // The comparison ignores case, but the caption keeps the topic's own spelling.
        QTest::newRow("topic titled like the help") << named << 3 << QStringLiteral("Tickwell help");
        QTest::newRow("topic title naming the help") << named << 4 << QStringLiteral("Tickwell Help - Keys");
        // "Helpers" runs on past the name, so this title doesn't contain it as a whole and the
        // name is still put in front.
        QTest::newRow("title that only begins like the name")
            << named << 5 << QStringLiteral("Tickwell Help - Tickwell Helpers");
        QTest::newRow("unknown topic shows the contents") << named << 999 << QStringLiteral("Tickwell Help");
    }

    void captionNamesTheHelpOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, topic);
        QFETCH(QString, caption);
        QVERIFY(writeHelp(bytes));
        HelpViewer help(m_path);
        // Before anything is shown, too.
        QCOMPARE(help.windowTitle(), QStringLiteral("Tickwell Help"));
        // In this table 0 asks for the contents, as it does in currentTopic().
        if (topic == 0)
            help.showContents();
        else
            help.showTopic(topic);
        QCOMPARE(help.windowTitle(), caption);
    }

    // The help file that comes with the program: its contents are titled like the help itself.
    void captionOfTheShippedContents()
    {
        // The variable must point at the source tree. Without it the test is skipped and not
        // failed, and QSKIP leaves the function.
        const QString source = qEnvironmentVariable("TICKWELL_SOURCE_DIR");
        if (source.isEmpty())
            QSKIP("TICKWELL_SOURCE_DIR is not set");
        HelpViewer help(QDir(source).filePath(QStringLiteral("resources/TWell.hlp")));
        help.showContents();
        QCOMPARE(help.currentTopic(), std::optional<int>(0));
        QCOMPARE(help.windowTitle(), QStringLiteral("Tickwell Help"));
        help.showTopic(206);
        QCOMPARE(help.currentTopic(), std::optional<int>(206));
        QVERIFY2(help.windowTitle().startsWith(QStringLiteral("Tickwell Help - ")), qPrintable(help.windowTitle()));
        // The check above would accept a caption that names the help twice, so that is ruled out
        // here.
        QVERIFY(!help.windowTitle().contains(QStringLiteral("Tickwell Help - Tickwell Help")));
    }

    // A file problem shown after a topic leaves no caption of a topic that is no longer there.
    void captionOfAFileProblem()
    {
        HelpViewer help(m_path);
        help.showTopic(206);
        QCOMPARE(help.windowTitle(), QStringLiteral("Tickwell Help - 1st Reminder"));
        // The marker without a number makes the file damaged while topic 206 is still on view.
        QVERIFY(writeHelp(QByteArray("@contents C\nc\n@topic About\nx\n")));
        help.showTopic(206);
        QCOMPARE(help.currentTopic(), std::nullopt);
        QCOMPARE(help.windowTitle(), QStringLiteral("Tickwell Help"));
    }

    void quitHelpClosesWindowAndPopup()
    {
        // Declared before the viewer and so destroyed after it, since the viewer keeps a pointer
        // to its owner.
        QWidget owner;
        HelpViewer help(m_path);
        help.InitHelp(&owner);
        QCOMPARE(help.owner(), &owner);
        help.showTopic(1);
        // Window and pop-up are open together, so one call has to close both.
        help.showPopup(206, QPoint(50, 50));
        QVERIFY(help.isVisible());
        QPointer<QFrame> popup = help.popup();
        QVERIFY(popup && popup->isVisible());
        help.QuitHelp();
        QVERIFY(!help.isVisible());
        QTRY_VERIFY(popup.isNull());
        // The viewer must also forget its pop-up and not hand out a pointer to a deleted one.
        QVERIFY(!help.popup());
        // Quitting with nothing shown does no harm, and help can be asked for again afterwards.
        help.QuitHelp();
        help.showContents();
        QVERIFY(help.isVisible());
    }
};

QTEST_MAIN(TestHelpViewer)
#include "tst_help.moc"
