/*
 * Drives the running program against a database filled with MixedRows and checks what the list of
 * items shows, sorts, filters and switches. Before each test init() builds a program bed with its
 * own database, starts the application and runs one tick; the tests then open the list through the
 * clock window's menu and read it through its model. Time moves when a test advances the bed's
 * clock, and the program reacts when a test calls tick(), so the order of those two calls matters.
 * Line numbers in the list follow its sort order, while row numbers follow the loaded table, and
 * the tests convert between them with SnapshotRowRole. The expected firing times come from the
 * tickwell-agenda program or are written out for the bed's clock.
 */
#include "data/ScheduleTable.h"
#include "engine/ItemList.h"
#include "engine/RowDecision.h"
#include "support/ClockTestFixtures.h"
#include "support/ScheduleDataFixtures.h"
#include "time/DateStamp.h"
#include "ui/clock/Application.h"
#include "ui/editor/RecordNavigator.h"
#include "ui/editor/frmSchedItem.h"
#include "ui/list/AllItemsModel.h"
#include "ui/list/AllItemsOwner.h"
#include "ui/list/frmAllItems.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace ClockTestFixtures;
using namespace ScheduleDataFixtures;

// The All Items window in the whole program, on the test bed's clock (20 December 2026 09:29:40).
namespace {

// A mix of rows: one-offs ahead and past, a repeat window, daily, monthly and yearly cycles, a program, a row
// whose start cannot be read, one without a start, a paused one, a text with markup and one of a million
// characters.
const QStringList MixedRows = {
    "(1, NULL, 'Stand-up', '01-Mar-2025 09:15 AM', NULL, NULL, 1, 'days')",
    "(1, NULL, 'Drink water', '01-Mar-2025 09:00 AM', '02:00', '01-Mar-2025 05:00 PM', 1, 'days')",
    "(1, NULL, 'Pay the rent', '01-Jan-2025 08:00 AM', NULL, NULL, 1, 'months')",
    "(1, NULL, 'Birthday', '14-Jul-1990 08:00 AM', NULL, NULL, 1, 'years')",
    "(0, 'Minimized', '/usr/bin/backup --home', '01-Mar-2025 11:30 PM', NULL, NULL, 1, 'days')",
    "(1, NULL, 'Dentist', '06-Jan-2027 02:00 PM', NULL, NULL, NULL, NULL)",
    "(1, NULL, 'Passed long ago', '05-Jan-2020 09:30 AM', NULL, NULL, NULL, NULL)",
    "(1, NULL, 'Stretch', '20-Dec-2026 08:10 AM', '00:45', '31-Dec-2026 06:00 PM', NULL, NULL)",
    "(1, NULL, 'Quarterly', '31-Jan-2025 10:00 AM', NULL, NULL, 3, 'months')",
    "(1, NULL, 'Broken start', 'next tuesday-ish', NULL, NULL, NULL, NULL)",
    "(1, NULL, 'No start at all', NULL, NULL, NULL, NULL, NULL)",
    "(1, NULL, '<b>Not bold</b> &amp; <a href=\"x\">no link</a>', '01-Mar-2025 06:45 PM', NULL, NULL, 1, 'days')",
    "(1, NULL, 'Weekly review', '06-Mar-2025 04:00 PM', NULL, NULL, 7, 'days')",
    "(1, NULL, 'Clocks change', '29-Mar-2026 01:30 AM', NULL, NULL, 1, 'years')",
    "(1, NULL, 'Due this minute', '20-Dec-2026 09:30 AM', NULL, NULL, 1, 'days')",
    "(1, NULL, printf('%.*c', 1000000, 'x'), '01-Mar-2025 07:00 AM', NULL, NULL, 1, 'days')",
};

// Runs tickwell-agenda to its end and returns what it printed. A program that does not start,
// takes longer than 60 seconds or exits with another code than 0 gives "failed: " and its error
// output instead, so the caller's comparison fails with the reason in the text.
QString runAgenda(const QStringList& arguments)
{
    QProcess agenda;
    // The path comes from the environment, so TICKWELL_BINARY_DIR must name the build directory
    // when the test is run by hand.
    agenda.start(qEnvironmentVariable("TICKWELL_BINARY_DIR") + QStringLiteral("/src/tickwell-agenda"), arguments);
    if (!agenda.waitForFinished(60000) || agenda.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(agenda.readAllStandardError());
    return QString::fromUtf8(agenda.readAllStandardOutput());
}

} // namespace

// QtTest runs the private slots in the order of their declaration, with init() and cleanup()
// around each one and around each data row. No test may therefore count on a change that another
// test made to the items.
class TestAllItems : public PinnedTestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nextFiringColumnIsWhatTheAgendaSays();
    void sortedByNextFiringTheSeventhLineOpensItsRow();
    void editorButtonOpensTheListAndSavesReachIt();
    // A slot named like a test with _data added is not a test itself: QtTest calls it first to
    // fill the table, then runs the test once for each row.
    void searchFiltersAsYouTypeInAnyCase_data();
    void searchFiltersAsYouTypeInAnyCase();
    void keyboardFromSearchToListAndAway();
    void anotherProgramsChangeReachesTheList();
    void theSwitchPausesTheRowForTheEngine();
    void theSwitchSaysWhyItCannot();
    void nextFiringMovesOnAsTheRowFires();
    void badTextsAreShownAsText();
    void sortsByEveryColumn_data();
    void sortsByEveryColumn();

private:
    // Opens the list as the user does, from the clock window's menu, and lets one tick pass before
    // the caller reads it. Returns null when no window came up, so callers check the result before
    // they use model().
    frmAllItems* openList()
    {
        m_bed->application->clockWindow().mnuAllItems()->trigger();
        frmAllItems* w = m_bed->application->allItems().window();
        if (w)
            m_bed->tick();
        return w;
    }
    // Asks for the window anew at each call and does not check it for null, so the list must be
    // open. After the window has closed, as at the end of keyboardFromSearchToListAndAway, it must
    // not be called.
    AllItemsModel* model() { return m_bed->application->allItems().window()->model(); }
    // The text of a cell at a line as currently sorted and filtered. The parameter has the
    // method's own name, which does no harm here because the body does not call the method.
    QString column(int line, int column, int role = Qt::DisplayRole)
    {
        return model()->data(model()->index(line, column), role).toString();
    }
    // Finds the line whose shown text equals the given one exactly, or -1. A line found earlier
    // may be out of date after a pause, a firing or a load, since the list is sorted by next
    // firing; the tests look it up again then. The text of a million characters is shown cut off
    // and cannot be found by its full length.
    int lineOfText(const QString& text)
    {
        for (int line = 0; line < model()->rowCount(); ++line) {
            if (column(line, ItemList::Text) == text)
                return line;
        }
        return -1;
    }

    // Owns the program, its clock, its database path and the messages it showed; replaced by
    // init() and destroyed by cleanup().
    std::unique_ptr<ProgramBed> m_bed;
};

void TestAllItems::init()
{
    m_bed = std::make_unique<ProgramBed>();
    QVERIFY(ScheduleTable::ensureDatabase(m_bed->databasePath, nullptr));
    // The statements depend on their order. The rows go in before the Enabled column exists, so it
    // is NULL in them, and the tests expect such rows to be on. The UPDATE needs the column and
    // then pauses a single row, 'Weekly review'.
    QVERIFY(execSql(m_bed->databasePath,
                    {QStringLiteral("INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, "
                                    "EndTime, CycleNo, CyclePeriod) VALUES ") +
                         MixedRows.join(QStringLiteral(", ")),
                     QStringLiteral("ALTER TABLE Schedules ADD COLUMN Enabled INTEGER"),
                     QStringLiteral("UPDATE Schedules SET Enabled = 0 WHERE MessageTxt = 'Weekly review'")}));
    // The program is created only now, when the file already holds all the rows, so that it starts
    // with the complete table.
    m_bed->create();
    QCOMPARE(m_bed->application->start(), ClockShell::Outcome::Running);
    // The tests step the program themselves with m_bed->tick(), so a tick comes only after the
    // clock has been set as the test wants it.
    m_bed->application->clockWindow().stopTimer1();
    m_bed->tick();
}

void TestAllItems::cleanup()
{
    m_bed.reset();
}

// The list's next firing of every row is the line of tickwell-agenda --next for the same file and minute, and an
// unreadable row shows the reason as --check words it.
void TestAllItems::nextFiringColumnIsWhatTheAgendaSays()
{
    QVERIFY(openList());
    // The agenda must count from the same minute as the list. At 09:29:40 that is 09:30, which is
    // why the row due at 09:30 still counts as ahead.
    const QString from = minuteText(minuteStamp(firstMinuteNotBegun(NowStamp(m_bed->clock))));
    const QStringList next =
        runAgenda({QStringLiteral("--next"), QStringLiteral("--db"), m_bed->databasePath, from}).split(u'\n');
    QCOMPARE(model()->rowCount(), MixedRows.size());
    QCOMPARE(next.size(), MixedRows.size() + 1); // and the empty text after the last line break
    int compared = 0;
    for (int line = 0; line < model()->rowCount(); ++line) {
        // The agenda prints its lines in table order and the list is sorted, so each line is first
        // traced back to its row. Rows count from 0 and the Number column from 1: row 5 is item 6.
        const int row = model()->data(model()->index(line, 0), AllItemsModel::SnapshotRowRole).toInt();
        const QStringList fields = next.at(row).split(u'\t');
        QCOMPARE(fields.at(0), QString::number(row));
        QCOMPARE(column(line, ItemList::Number), QString::number(row + 1));
        QCOMPARE(column(line, 0, AllItemsModel::NextAsListedRole), fields.at(1));
        QCOMPARE(column(line, ItemList::Kind), fields.at(2));
        // Sixteen characters is the length of a time such as "2026-12-21T09:15"; a row without a
        // firing ahead has a word there instead. The comparison below drops the four characters of
        // "Mon " and puts a space for the T.
        if (fields.at(1).size() == 16) {
            // Shown with its weekday: "Mon 2026-12-21 09:15".
            QCOMPARE(column(line, ItemList::NextFiring).mid(4), QString(fields.at(1)).replace(u'T', u' '));
            ++compared;
        }
    }
    // Keeps the loop from passing without having compared times. Of the sixteen rows twelve have a
    // firing ahead: the past one, the two without a readable start and the paused one have none.
    QVERIFY(compared >= 10);
    const QStringList check =
        runAgenda({QStringLiteral("--check"), QStringLiteral("--db"), m_bed->databasePath, from}).split(u'\n');
    for (const QString& line : check) {
        if (line.isEmpty())
            continue;
        // A line of --check has the row number first and the reason third. The number picks the
        // line of --next, whose fourth field is the text by which the row is found in the sorted
        // list.
        const QStringList fields = line.split(u'\t');
        const QString text = next.at(fields.at(0).toInt()).split(u'\t').at(3);
        // Past rows say "never"; only rows whose cells cannot be read show the reason.
        const int shown = lineOfText(text);
        QVERIFY2(shown >= 0, qPrintable(text));
        if (fields.at(2).contains(QStringLiteral("cannot be read")) || fields.at(2).contains(QStringLiteral("empty")))
            QCOMPARE(column(shown, ItemList::NextFiring), fields.at(2));
        else
            QCOMPARE(column(shown, ItemList::NextFiring), QStringLiteral("never"));
    }
    QCOMPARE(column(lineOfText(QStringLiteral("Weekly review")), ItemList::NextFiring), QStringLiteral("paused"));
}

void TestAllItems::sortedByNextFiringTheSeventhLineOpensItsRow()
{
    frmAllItems* w = openList();
    QVERIFY(w);
    QTableView* view = w->lstItems();
    // Sorted by next firing, soonest first, by default.
    for (int line = 1; line < model()->rowCount(); ++line) {
        // The times are written year first, so comparing them as text compares them in time. A
        // dated line also requires a dated line above it, which puts all rows without a time after
        // the last dated one.
        const QString a = column(line - 1, 0, AllItemsModel::NextAsListedRole);
        const QString b = column(line, 0, AllItemsModel::NextAsListedRole);
        if (b.size() == 16)
            QVERIFY2(a.size() == 16 && a <= b, qPrintable(a + QStringLiteral(" before ") + b));
    }
    QCOMPARE(column(model()->rowCount() - 1, 0, AllItemsModel::NextAsListedRole), QStringLiteral("never"));
    const int row = model()->data(model()->index(6, 0), AllItemsModel::SnapshotRowRole).toInt();
    const QString text = column(6, ItemList::Text);
    view->setFocus();
    view->setCurrentIndex(model()->index(6, ItemList::Text));
    QTest::keyClick(view, Qt::Key_Return);
    frmSchedItem* editor = m_bed->application->editor().window();
    QVERIFY(editor->isVisible());
    // The position counts from 0 and the caption from 1: row 5 of the sixteen is position 5 and
    // reads "6/16".
    QCOMPARE(editor->Data1()->AbsolutePosition(), qint64(row));
    QCOMPARE(editor->findChild<QLineEdit*>(QStringLiteral("txtMsg"))->text(), text);
    QCOMPARE(editor->Data1()->Caption(), QStringLiteral("%1/%2").arg(row + 1).arg(MixedRows.size()));

    // A double-click on another line moves the editor on to that row.
    const int other = model()->data(model()->index(2, 0), AllItemsModel::SnapshotRowRole).toInt();
    // The cell's rectangle is in the coordinates of the viewport, which is also the widget that
    // receives a view's mouse events; the clicks below are therefore sent there and not to the
    // view.
    const QRect cell = view->visualRect(model()->index(2, ItemList::Text));
    // The press of a double-click comes first, as the window system delivers it.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(editor->Data1()->AbsolutePosition(), qint64(other));
}

// From the editor to the list, and the editor's save reaches the list without reopening it.
void TestAllItems::editorButtonOpensTheListAndSavesReachIt()
{
    m_bed->application->editor().openSchedules();
    frmSchedItem* editor = m_bed->application->editor().window();
    editor->findChild<QPushButton*>(QStringLiteral("butAllItems"))->click();
    frmAllItems* w = m_bed->application->allItems().window();
    QVERIFY(w && w->isVisible());
    m_bed->tick();
    QVERIFY(lineOfText(QStringLiteral("Stand-up")) >= 0);
    auto* txtMsg = editor->findChild<QLineEdit*>(QStringLiteral("txtMsg"));
    // The editor opens on the first row, so the change below is made to 'Stand-up'.
    QCOMPARE(txtMsg->text(), QStringLiteral("Stand-up"));
    txtMsg->setText(QStringLiteral("Stand-up in room 4"));
    QVERIFY(editor->Data1()->Update());
    m_bed->tick(); // the save asked for a load; this tick loads, and the list follows it
    // lineOfText compares whole texts, so the new text does not count as a match although it
    // begins with the old one.
    QCOMPARE(lineOfText(QStringLiteral("Stand-up")), -1);
    QVERIFY(lineOfText(QStringLiteral("Stand-up in room 4")) >= 0);
}

void TestAllItems::searchFiltersAsYouTypeInAnyCase_data()
{
    // The expected texts depend on all of MixedRows: a new row there that contains "q" or "ent"
    // must be added here too. Their order does not matter, as the test sorts both sides.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("one letter") << "q" << QStringList{"Quarterly"};
    QTest::newRow("upper case finds lower") << "STRETCH" << QStringList{"Stretch"};
    QTest::newRow("inside a word") << "ent" << QStringList{"Pay the rent", "Dentist"};
    QTest::newRow("markup is searched as text")
        << "<b>" << QStringList{"<b>Not bold</b> &amp; <a href=\"x\">no link</a>"};
    QTest::newRow("nothing matches") << "zzz" << QStringList{};
}

void TestAllItems::searchFiltersAsYouTypeInAnyCase()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    frmAllItems* w = openList();
    QVERIFY(w);
    // Where the window has not become active no widget has the focus, and that is accepted. The
    // typing below works either way, because keyClicks sends the keys to the widget it is given.
    QVERIFY(w->txtSearch()->hasFocus() || QApplication::focusWidget() == nullptr);
    QTest::keyClicks(w->txtSearch(), typed);
    QStringList texts;
    for (int line = 0; line < model()->rowCount(); ++line)
        texts << column(line, ItemList::Text);
    // The list is in order of next firing and not of text. For "ent" both sides become "Dentist",
    // "Pay the rent".
    texts.sort();
    shown.sort();
    QCOMPARE(texts, shown);
    // Cleared, every row is back.
    w->txtSearch()->clear();
    QCOMPARE(model()->rowCount(), MixedRows.size());
}

void TestAllItems::keyboardFromSearchToListAndAway()
{
    frmAllItems* w = openList();
    // The focus can be asked for only once the window is active, so the test waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), w->txtSearch());
    QTest::keyClicks(w->txtSearch(), QStringLiteral("rent"));
    QTest::keyClick(w->txtSearch(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), w->lstItems());
    QCOMPARE(column(w->lstItems()->currentIndex().row(), ItemList::Text), QStringLiteral("Pay the rent"));
    // Space pauses the current row and resumes it again.
    QTest::keyClick(w->lstItems(), Qt::Key_Space);
    QCOMPARE(column(0, ItemList::NextFiring), QStringLiteral("paused"));
    QCOMPARE(column(0, ItemList::On), QStringLiteral("off"));
    QTest::keyClick(w->lstItems(), Qt::Key_Space);
    // A monthly item on the 1st at 08:00, seen from 20 December 2026, is next due on 1 January
    // 2027, a Friday. Resuming brings back the time it would have had without the pause.
    QCOMPARE(column(0, ItemList::NextFiring), QStringLiteral("Fri 2027-01-01 08:00"));
    QTest::keyClick(w->lstItems(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    // The window is hidden at once but its owner may let go of it only later, so the event loop
    // has to run until window() is null.
    QVERIFY(QTest::qWaitFor([&] { return m_bed->application->allItems().window() == nullptr; }));
}

void TestAllItems::theSwitchPausesTheRowForTheEngine()
{
    QVERIFY(openList());
    const int line = lineOfText(QStringLiteral("Due this minute"));
    const int row = model()->data(model()->index(line, 0), AllItemsModel::SnapshotRowRole).toInt();
    // setData answers false although the pause takes effect, as the next check shows. The result
    // does not tell whether the switch worked; that has to be read from the list.
    QVERIFY(model()->setData(model()->index(line, ItemList::On), Qt::Unchecked, Qt::CheckStateRole) == false);
    // The list shows the pause before any tick. The line is looked up again because a paused row
    // has another place in the order of next firing.
    QCOMPARE(column(lineOfText(QStringLiteral("Due this minute")), ItemList::NextFiring), QStringLiteral("paused"));
    m_bed->tick(); // loads the file the switch wrote
    const ScheduleSnapshot& snapshot = m_bed->application->snapshot();
    QVERIFY(decodeRow(snapshot.ScheduleRows, row).paused);
    // 09:30:00: the row would have fired now.
    m_bed->clock.advanceSeconds(20);
    m_bed->tick();
    // Neither sign of a firing may appear: no reminder window for a message and no message box.
    QVERIFY(!m_bed->application->reminder().isVisible());
    QVERIFY(m_bed->messages.m_shown.isEmpty());
}

// A row that another program adds reaches the open list through the file watch and the load it asks for.
void TestAllItems::anotherProgramsChangeReachesTheList()
{
    QVERIFY(openList());
    QVERIFY(execSql(m_bed->databasePath, {QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) "
                                                         "VALUES (1, 'From elsewhere', '20-Dec-2026 11:00 AM')")}));
    // The notice of the changed file arrives through the event loop and the load happens in a
    // tick, so both are repeated until the row appears or 20 seconds have passed.
    QVERIFY(QTest::qWaitFor(
        [&] {
            m_bed->tick();
            return lineOfText(QStringLiteral("From elsewhere")) >= 0;
        },
        20000));
    QCOMPARE(column(lineOfText(QStringLiteral("From elsewhere")), ItemList::NextFiring),
             QStringLiteral("Sun 2026-12-20 11:00"));
    QCOMPARE(model()->rowCount(), MixedRows.size() + 1);
}

// Another program removed the row after the list was built: the switch says so, names the item, and changes nothing.
void TestAllItems::theSwitchSaysWhyItCannot()
{
    QVERIFY(openList());
    // Deleted after the list was opened and with no tick in between, so the list still holds the
    // row that the file has lost. A tick here could load the file and take the line away before
    // the switch is used.
    QVERIFY(execSql(m_bed->databasePath, {QStringLiteral("DELETE FROM Schedules WHERE MessageTxt = 'Dentist'")}));
    const int line = lineOfText(QStringLiteral("Dentist"));
    QVERIFY(line >= 0);
    model()->setData(model()->index(line, ItemList::On), Qt::Unchecked, Qt::CheckStateRole);
    // 'Dentist' is the sixth row of MixedRows, and the message uses that number, not the line in
    // the sorted list.
    QCOMPARE(m_bed->messages.texts(),
             QStringList{QStringLiteral("Item 6 cannot be paused: the item is no longer in the file.")});
    QCOMPARE(column(lineOfText(QStringLiteral("Dentist")), ItemList::NextFiring),
             QStringLiteral("Wed 2027-01-06 14:00"));
    QCOMPARE(column(lineOfText(QStringLiteral("Dentist")), ItemList::On), QStringLiteral("on"));
}

// At 09:30 the row fires; the list's next firing of it moves on to tomorrow without a reopening.
void TestAllItems::nextFiringMovesOnAsTheRowFires()
{
    QVERIFY(openList());
    // 09:30 is the earliest time ahead. The next is 'Stretch', which repeats every 45 minutes from
    // 08:10 and so comes at 08:55 and then 09:40.
    QCOMPARE(column(0, ItemList::Text), QStringLiteral("Due this minute"));
    QCOMPARE(column(0, ItemList::NextFiring), QStringLiteral("Sun 2026-12-20 09:30"));
    m_bed->clock.advanceSeconds(20);
    // The clock now stands at 09:30:00, twenty seconds after the start, and this tick fires the
    // row.
    m_bed->tick();
    QVERIFY(m_bed->application->reminder().isVisible());
    m_bed->clock.advanceSeconds(0.5);
    m_bed->tick();
    const int line = lineOfText(QStringLiteral("Due this minute"));
    QCOMPARE(column(line, ItemList::NextFiring), QStringLiteral("Mon 2026-12-21 09:30"));
    // With its time moved to tomorrow, the row gives up the first line to those still due today.
    QVERIFY(line > 0);
}

void TestAllItems::badTextsAreShownAsText()
{
    QVERIFY(openList());
    const QString markup = QStringLiteral("<b>Not bold</b> &amp; <a href=\"x\">no link</a>");
    const int line = lineOfText(markup);
    QVERIFY(line >= 0);
    // Qt draws a tooltip as rich text when it looks like markup, so the tooltip must not contain
    // the raw text, while the cell shows it unchanged.
    QVERIFY(!model()->data(model()->index(line, ItemList::Text), Qt::ToolTipRole).toString().contains(markup));
    int longLine = -1;
    // The row is found by its beginning, since its shown text is cut off. What is left is
    // ShownTextLength characters and an ellipsis.
    for (int l = 0; l < model()->rowCount(); ++l) {
        if (column(l, ItemList::Text).startsWith(QStringLiteral("xxxxxxxx")))
            longLine = l;
    }
    QVERIFY(longLine >= 0);
    QCOMPARE(column(longLine, ItemList::Text), QString(ItemList::ShownTextLength, u'x') + QChar(0x2026));
}

void TestAllItems::sortsByEveryColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    // The beginning of the text expected on the first line; a beginning is enough so that the row
    // of a million characters can be named too.
    QTest::addColumn<QString>("first");
    QTest::newRow("number") << int(ItemList::Number) << true << "Stand-up";
    QTest::newRow("number, descending") << int(ItemList::Number) << false << "xxxxxxxx";
    QTest::newRow("kind: messages first") << int(ItemList::Kind) << true << "Stand-up";
    QTest::newRow("kind, descending: programs first") << int(ItemList::Kind) << false << "/usr/bin/backup --home";
    // The path comes first because '/' stands before '<' and before the letters in character
    // order.
    QTest::newRow("text, any case") << int(ItemList::Text) << true << "/usr/bin/backup --home";
    QTest::newRow("next firing") << int(ItemList::NextFiring) << true << "Due this minute";
    QTest::newRow("repeat") << int(ItemList::Repeat) << true << "Broken start";
    QTest::newRow("on, descending: paused first") << int(ItemList::On) << false << "Weekly review";
}

void TestAllItems::sortsByEveryColumn()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QString, first);
    frmAllItems* w = openList();
    QVERIFY(w);
    w->lstItems()->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The fetched value named column hides the method of that name, so the method has to be called
    // through this.
    QVERIFY2(this->column(0, ItemList::Text).startsWith(first), qPrintable(this->column(0, ItemList::Text).left(40)));
}

// Makes the main function with a QApplication, which the windows need. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAllItems)
#include "tst_allitems.moc"
