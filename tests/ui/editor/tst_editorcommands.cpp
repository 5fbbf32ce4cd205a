/*
 * Drives the schedule editor's window with simulated clicks and keys, and checks the widgets, the
 * navigator's position and the rows in the database file against each other. The tests reach the
 * window through the owner in m_bed, which also gives the file's path and keeps a record of the
 * messages shown and the file choices asked for. Reads of the file go past the window, so they
 * prove what was stored and not what is displayed. A closed window is deleted later, so tests that
 * close one flush the pending deletions before they go on.
 */
#include "support/EditorFixtures.h"
#include "support/ScheduleDataFixtures.h"
#include "ui/editor/EditorOwner.h"
#include "ui/editor/RecordNavigator.h"
#include "ui/editor/frmSchedItem.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace EditorFixtures;

// Qt Test runs the private slots in the order declared, and calls a slot once per row of the slot
// with the same name plus _data. A QVERIFY or QCOMPARE that fails inside a helper such as click()
// returns from the helper alone; the test goes on, already marked as failed.
class TestEditorCommands : public EditorTestCase
{
    Q_OBJECT

private slots:
    void addFillSaveStoresAFourthRow();
    void addThenCancelAddsNothing();
    void deleteTheSecondOfThree();
    void deleteWithOneRowEmptiesIt();
    void emptyTable();
    void emptyTableCancelled();
    void browseChosenAndCancelled();
    void browseOffersTheProgramTypes();
    void browseOpensInTheProgramsFolder_data();
    void browseOpensInTheProgramsFolder();

    void focusGoesToTheMessageAfterACommand_data();
    void focusGoesToTheMessageAfterACommand();
    void undoDeletePutsTheRowBackUnchanged_data();
    void undoDeletePutsTheRowBackUnchanged();
    void undoDeleteGoesBackOneDeleteAtATime();
    void undoDeleteGivesAnEmptiedRowItsTexts();
    void undoInATextBoxUndoesTheTypingFirst();
    void undoDeleteEndsWithTheWindow();
    void cancellingANewRowChecksNoField_data();
    void cancellingANewRowChecksNoField();
    void fieldSkippedForCancelIsCheckedWhenTheFocusMovesOn();
    void displayTimeIsKeptAcrossRuns();

    void closeSavesAPendingEdit_data();
    void closeSavesAPendingEdit();
    void closeSavesAFilledNewRow();
    void closeDropsAnUntouchedNewRow();
    void closeNormalisesTheFocusedField();
    void closeWithARefusedFieldStaysOpen();

    void leavingARowByTheNavigatorSavesIt();
    void schedulesWhileAddingEndsAddMode();
    void schedulesReturnsToTheFirstRow();
    void mouseOnTheNavigatorPutsAddBack();
    void notificationsOfTheNavigator();
    void saveWithAWrongFieldSavesNothing();
    void refusedSaveKeepsTheRowAndAddMode();
    void cycleThatIsNoNumberIsNotSaved_data();
    void cycleThatIsNoNumberIsNotSaved();
    void cycleStoredByAnotherToolDoesNotHoldTheRow();
    void datesStoredAsNumbersShowAsDates();
    void editorViewCreatesTheWindowHidden();

private:
    QList<RowValues> initialRows() const override;
    // Presses the middle of the widget, as a user does, so a button that takes the focus also
    // makes the field that loses it run its check. Events posted by the click are handled before
    // this returns.
    void click(const char* name)
    {
        auto* b = child<QWidget>(name);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
        QCoreApplication::processEvents();
    }
    // Replaces the text key by key, so the field sees real typing. The focus stays in the field
    // afterwards: its check on leaving does not run until a later step takes the focus away. An
    // empty text just clears the field.
    void typeInto(const char* name, const QString& text)
    {
        auto* e = child<QLineEdit>(name);
        QVERIFY(e);
        e->setFocus(Qt::TabFocusReason);
        e->clear();
        QTest::keyClicks(e, text);
    }
    // Deletes the closed window at once instead of at some later turn of the event loop, so what
    // follows starts without it.
    void closeAndFlush()
    {
        m_bed->owner().window()->close();
        flushDeletes();
    }
    // The navigator counts from 0 and the caption from 1: position 3 of 4 rows gives "4/4".
    // Without a current row the position is -1, which gives a 0 before the slash.
    QString tickCaption()
    {
        EditorView& view = m_bed->owner();
        return QStringLiteral("%1/%2").arg(view.navigatorAbsolutePosition() + 1).arg(view.navigatorRecordCount());
    }
    // Reads the messages from the file, in row order, and not from the window. A NULL text comes
    // out as an empty string, so tests that care about NULL look at the row values themselves.
    QStringList storedTexts()
    {
        QStringList texts;
        // A row's values stand in the table's column order: 0 MsgFlag, 1 RunWindow, 2 MessageTxt,
        // 3 StartTime, 4 RepeatTime, 5 EndTime, 6 CycleNo, 7 CyclePeriod.
        for (const RowValues& row : readScheduleFile(m_bed->databasePath()))
            texts << row[2].toString();
        return texts;
    }
};

// The order matters to the tests: two message rows first, then the program row, so MoveNext() from
// the start reaches "two" and MoveLast() reaches the row that has Browse. Captions such as "2/3"
// rest on there being three rows.
QList<RowValues> TestEditorCommands::initialRows() const
{
    return {messageRow(QStringLiteral("one"), QStringLiteral("05-Jan-1997 09:30 AM")),
            messageRow(QStringLiteral("two"), QStringLiteral("06-Jan-1997 09:30 AM")),
            programRow(QStringLiteral("\"/usr/bin/xclock\""), QStringLiteral("07-Jan-1997 08:00 AM"))};
}

// Add just empties the fields and changes the two buttons; the row reaches the file with the
// second press of the same button, which by then reads Save.
void TestEditorCommands::addFillSaveStoresAFourthRow()
{
    frmSchedItem* w = shown();
    click("butAdd");
    QVERIFY(w->NewFlag());
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Save"));
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Cancel"));
    QCOMPARE(w->Data1()->Caption(), QStringLiteral("New"));
    // -1 stands for no current row: the new one has no place in the table until it is saved.
    QCOMPARE(w->Data1()->AbsolutePosition(), -1);
    // A new row is an empty message row.
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QString());
    QCOMPARE(child<QLineEdit>("txtDate1st")->text(), QString());
    QCOMPARE(child<QCheckBox>("chkMessage")->checkState(), Qt::Checked);

    typeInto("txtMsg", QStringLiteral("Dentist"));
    // A time without a date is completed when the field is left. Here it becomes 05-Jan-1997 09:30
    // AM, the text expected in the file below.
    typeInto("txtDate1st", QStringLiteral("9:30"));
    typeInto("txtFreq", QString());
    typeInto("txtCycle", QStringLiteral("2"));
    child<QComboBox>("cmbCycle")->setEditText(QStringLiteral("days"));
    click("butAdd");

    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
    QVERIFY(!w->NewFlag());
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Add"));
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Delete"));
    // Another connection sees the row at once.
    const auto rows = readScheduleFile(m_bed->databasePath());
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[3][0].toInt(), 1);
    QCOMPARE(rows[3][2].toString(), QStringLiteral("Dentist"));
    QCOMPARE(rows[3][3].toString(), QStringLiteral("05-Jan-1997 09:30 AM"));
    // Emptied or untouched fields are stored as NULL, not as empty texts.
    QVERIFY(rows[3][4].isNull());
    QVERIFY(rows[3][5].isNull());
    QCOMPARE(rows[3][6].toInt(), 2);
    QCOMPARE(rows[3][7].toString(), QStringLiteral("days"));
    // The saved row is the current one.
    QCOMPARE(tickCaption(), QStringLiteral("4/4"));
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("Dentist"));
}

// Cancel must go back to row 2, where Add was pressed, and not to the first row; the test moves
// there first so that the two can be told apart.
void TestEditorCommands::addThenCancelAddsNothing()
{
    frmSchedItem* w = shown();
    w->Data1()->MoveNext();
    click("butAdd");
    typeInto("txtMsg", QStringLiteral("never mind"));
    click("butDelete");
    QVERIFY(!w->NewFlag());
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Add"));
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Delete"));
    QCOMPARE(storedTexts(), (QStringList{"one", "two", "\"/usr/bin/xclock\""}));
    // Back on the row that was current before Add.
    QCOMPARE(tickCaption(), QStringLiteral("2/3"));
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("two"));
}

void TestEditorCommands::deleteTheSecondOfThree()
{
    frmSchedItem* w = shown();
    w->Data1()->MoveNext();
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("two"));
    click("butDelete");
    QCOMPARE(storedTexts(), (QStringList{"one", "\"/usr/bin/xclock\""}));
    // After a delete the editor goes to the first row, not to the row after the deleted one: from
    // position 1 to position 0.
    QCOMPARE(w->Data1()->AbsolutePosition(), 0);
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("one"));
    QCOMPARE(tickCaption(), QStringLiteral("1/2"));
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
}

void TestEditorCommands::deleteWithOneRowEmptiesIt()
{
    // The old bed is destroyed before the new one is built; assigning alone would build the second
    // while the first is still alive.
    m_bed.reset();
    m_bed = std::make_unique<EditorBed>();
    RowValues row = messageRow(QStringLiteral("only"), QStringLiteral("05-Jan-1997 09:30 AM"));
    // A repeat time and an end date are added to tell the fields that Delete empties from the one
    // it keeps: the message and both dates go, 01:00 stays.
    row[4] = QStringLiteral("01:00");
    row[5] = QStringLiteral("05-Jan-1997 05:00 PM");
    QVERIFY(writeScheduleFile(m_bed->databasePath(), {row}));
    frmSchedItem* w = shown();
    click("butDelete");
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QString());
    QCOMPARE(child<QLineEdit>("txtDate1st")->text(), QString());
    QCOMPARE(child<QLineEdit>("txtDateLast")->text(), QString());
    QCOMPARE(child<QLineEdit>("txtFreq")->text(), QStringLiteral("01:00"));
    // The count stays 1: a sole row is emptied rather than removed, so the window keeps a current
    // row.
    QCOMPARE(w->Data1()->RecordCount(), 1);
    QCOMPARE(w->Data1()->AbsolutePosition(), 0);
    // The row stays; the emptied fields go into it when it is left, here by closing the window.
    QCOMPARE(readScheduleFile(m_bed->databasePath()).size(), 1);
    closeAndFlush();
    const auto rows = readScheduleFile(m_bed->databasePath());
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows[0][2].isNull());
    QVERIFY(rows[0][3].isNull());
    QVERIFY(rows[0][5].isNull());
    QCOMPARE(rows[0][4].toString(), QStringLiteral("01:00"));
    QCOMPARE(rows[0][0].toInt(), 1);
}

// A new user's first Schedules: the table has no rows, so the window opens ready for the first one, as Add
// would leave it, with the focus where the text goes (a Space typed first must not press a focused Close).
void TestEditorCommands::emptyTable()
{
    m_bed.reset();
    m_bed = std::make_unique<EditorBed>();
    QVERIFY(writeScheduleFile(m_bed->databasePath(), {}));
    EditorOwner& owner = m_bed->owner();
    owner.openSchedules();
    frmSchedItem* w = owner.window();
    QVERIFY(w->isVisible());
    // The focus checks below need an active window; before that, focusWidget() could give a
    // different answer from run to run.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(w->NewFlag());
    QCOMPARE(w->Data1()->Caption(), QStringLiteral("New"));
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Save"));
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Cancel"));
    QCOMPARE(owner.navigatorAbsolutePosition(), -1);
    QCOMPARE(owner.navigatorRecordCount(), 0);
    QVERIFY(child<QLineEdit>("txtMsg")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("txtMsg"));
    // The keys go to whatever has the focus, not to txtMsg by name, so the text arrives in the row
    // only if the window opened with the focus there.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("first ever"));
    QVERIFY(w->isVisible());
    click("butAdd");
    QCOMPARE(storedTexts(), QStringList{"first ever"});
    QCOMPARE(tickCaption(), QStringLiteral("1/1"));
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
}

// Cancel on that first new row leaves the empty table as it was; Delete then does nothing and fails nothing.
void TestEditorCommands::emptyTableCancelled()
{
    m_bed.reset();
    m_bed = std::make_unique<EditorBed>();
    QVERIFY(writeScheduleFile(m_bed->databasePath(), {}));
    m_bed->owner().openSchedules();
    frmSchedItem* w = m_bed->owner().window();
    QVERIFY(w->NewFlag());
    click("butDelete");
    QVERIFY(!w->NewFlag());
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Delete"));
    click("butDelete");
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
    QCOMPARE(m_bed->owner().navigatorRecordCount(), 0);
    QCOMPARE(storedTexts(), QStringList{});
}

void TestEditorCommands::browseChosenAndCancelled()
{
    frmSchedItem* w = shown();
    w->Data1()->MoveLast(); // the program row shows Browse
    QVERIFY(!child<QPushButton>("butBrowse")->isHidden());
    // One answer per click: a chosen path first, then std::nullopt for a cancelled dialog.
    m_bed->m_files.m_answers = {QStringLiteral("/tmp/x/app"), std::nullopt};
    child<QLineEdit>("txtMsg")->setText(QStringLiteral("\"/old/prog\" --flag"));
    click("butBrowse");
    // The choice replaces the whole command line: it is put in quotes and the old --flag is gone.
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("\"/tmp/x/app\""));
    click("butBrowse");
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("\"/tmp/x/app\""));
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
    // Both clicks asked for a file, so the unchanged text after the second comes from the cancel
    // and not from a click that did nothing.
    QCOMPARE(m_bed->m_files.m_calls.size(), 2);
}

void TestEditorCommands::browseOffersTheProgramTypes()
{
    shown()->Data1()->MoveLast();
    click("butBrowse");
    QCOMPARE(m_bed->m_files.m_calls.size(), 1);
    const auto& call = m_bed->m_files.m_calls.first();
    QCOMPARE(call.title, QStringLiteral("Select Application to run"));
    QCOMPARE(call.filters.size(), 2);
    // Programs here have no extension: the entry that the dialog turns into the executable files.
    QCOMPARE(call.filters[0], FileDialog::programsFilter());
    QCOMPARE(call.filters[1], QStringLiteral("All files (*)"));
    // Cancelled: nothing changed.
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("\"/usr/bin/xclock\""));
}

void TestEditorCommands::browseOpensInTheProgramsFolder_data()
{
    // <dir> stands for the bed's folder, whose path is known only when the test runs; the test
    // puts it in.
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("folder"); // under the test's folder; "~" for the user's home

    QTest::newRow("a quoted program with arguments") << "\"<dir>/tools/run me\" --now"
                                                     << "<dir>/tools";
    QTest::newRow("a program without quotes") << "<dir>/tools/app -x"
                                              << "<dir>/tools";
    // The file need not exist yet, its folder does.
    QTest::newRow("a program still to be made") << "\"<dir>/tools/later\""
                                                << "<dir>/tools";
    QTest::newRow("a folder that is gone") << "\"<dir>/gone/app\""
                                           << "~";
    QTest::newRow("a name found on the PATH") << "xterm -e top"
                                              << "~";
    QTest::newRow("nothing typed") << ""
                                   << "~";
}

// Browse opens where the program is, or in the user's home: never in whatever folder Tickwell was started from.
void TestEditorCommands::browseOpensInTheProgramsFolder()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, folder);
    const QString dir = m_bed->m_dir.path();
    QVERIFY(QDir(dir).mkpath(QStringLiteral("tools")));
    // Of the files named under tools, this is the only one that exists; app and later do not, yet
    // tools is still expected, since the folder is what has to be there.
    QFile program(dir + QStringLiteral("/tools/run me"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    shown()->Data1()->MoveLast();
    child<QLineEdit>("txtMsg")->setText(commandLine.replace(QStringLiteral("<dir>"), dir));
    click("butBrowse");
    QCOMPARE(m_bed->m_files.m_calls.size(), 1);
    const QString expected =
        folder == QLatin1String("~") ? QDir::homePath() : folder.replace(QStringLiteral("<dir>"), dir);
    QCOMPARE(m_bed->m_files.m_calls.first().folder, expected);
    // Needs a working folder other than the user's home when the tests are started, because the
    // "~" rows expect the home folder itself.
    QVERIFY(m_bed->m_files.m_calls.first().folder != QDir::currentPath());
}

void TestEditorCommands::focusGoesToTheMessageAfterACommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Add") << "add";
    QTest::newRow("Save") << "save";
    QTest::newRow("Cancel") << "cancel";
}

// After Cancel the button under the focus reads Delete: a Space typed next must not delete the row on screen.
void TestEditorCommands::focusGoesToTheMessageAfterACommand()
{
    QFETCH(QString, command);
    frmSchedItem* w = shown();
    w->Data1()->MoveNext();
    click("butAdd");
    // For Save and Cancel the new row gets a text first; for Add the test stops right after the
    // press, with the row still empty.
    if (command != QLatin1String("add")) {
        typeInto("txtMsg", QStringLiteral("new one"));
        click(command == QLatin1String("save") ? "butAdd" : "butDelete");
    }
    auto* message = child<QLineEdit>("txtMsg");
    QCOMPARE(QApplication::focusWidget(), message);
    // Nothing selected that a key would replace; after Add the row is empty and its captions keep their colons.
    QVERIFY(!message->hasSelectedText());
    if (command == QLatin1String("add")) {
        QCOMPARE(child<QLabel>("lbl1stRem")->text(), QStringLiteral("1st Reminder:"));
        QCOMPARE(child<QLabel>("lblLastRem")->text(), QStringLiteral("Last Reminder:"));
    }
    // Read after the command, since Save has added a row: 4 texts then, 3 after Add or Cancel.
    const QStringList before = storedTexts();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(storedTexts(), before);
    QCOMPARE(w->Data1()->RecordCount(), before.size());
    // The Space lands at the end of the text, for example "two " after Cancel, which shows that
    // the cursor stands there and that the key pressed no button.
    QVERIFY(message->text().endsWith(QLatin1Char(' ')));
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
}

void TestEditorCommands::undoDeletePutsTheRowBackUnchanged_data()
{
    QTest::addColumn<int>("row");    // 0-based place of the row deleted
    QTest::addColumn<QString>("by"); // "button", "keys" (Ctrl+Z on the focused Delete) or "keys in the message"
    QTest::newRow("the middle row, by the button") << 1 << "button";
    QTest::newRow("the middle row, by Ctrl+Z") << 1 << "keys";
    QTest::newRow("the first row, by Ctrl+Z in the message") << 0 << "keys in the message";
    // The last rowid is free again after the delete; the row takes it back.
    QTest::newRow("the last row, by the button") << 3 << "button";
}

// The rows hold what other tools store too: dates as numbers, a flag of -1, a word as the cycle. Undo puts the
// deleted row back exactly, in its place.
void TestEditorCommands::undoDeletePutsTheRowBackUnchanged()
{
    QFETCH(int, row);
    QFETCH(QString, by);
    // The file made by the bed is removed so that the table can be created anew, with columns that
    // have no declared type.
    QVERIFY(QFile::remove(m_bed->databasePath()));
    // SQLite converts nothing in a column without a type: 45719.375 stays a real, 'weekly' a text,
    // and '' stays apart from NULL. An undo that went through the texts on screen would lose these
    // differences.
    QVERIFY(ScheduleDataFixtures::execSql(
        m_bed->databasePath(),
        {QStringLiteral("CREATE TABLE Schedules (MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, EndTime, "
                        "CycleNo, CyclePeriod)"),
         QStringLiteral("INSERT INTO Schedules VALUES (1, NULL, 'first', '05-Jan-1997 09:30 AM', NULL, NULL, 1, "
                        "'days')"),
         QStringLiteral("INSERT INTO Schedules VALUES (-1, NULL, 'stand-up', 45719.375, 0.0625, 45719.5, 'weekly', "
                        "NULL)"),
         QStringLiteral("INSERT INTO Schedules VALUES (0, 'Maximized', '\"/usr/bin/xclock\" -x', '07-Jan-1997 "
                        "08:00 AM', '', NULL, 2.5, 'months')"),
         QStringLiteral("INSERT INTO Schedules VALUES (1, NULL, 'last', '08-Jan-1997 08:00 AM', NULL, NULL, NULL, "
                        "NULL)")}));
    const auto before = readScheduleFile(m_bed->databasePath());
    frmSchedItem* w = shown();
    for (int i = 0; i < row; ++i)
        w->Data1()->MoveNext();
    const QString deletedText = child<QLineEdit>("txtMsg")->text();
    auto* undo = child<QPushButton>("butUndoDelete");
    QVERIFY(undo->isHidden());
    click("butDelete");
    QCOMPARE(readScheduleFile(m_bed->databasePath()).size(), 3);
    QVERIFY(!undo->isHidden());
    QCOMPARE(undo->text(), QStringLiteral("Undo Delete"));

    if (by == QLatin1String("button")) {
        click("butUndoDelete");
    } else {
        // Ctrl+Z has to work from a button and from a text box that has no typing of its own to
        // undo.
        QWidget* target = by == QLatin1String("keys") ? child<QWidget>("butDelete") : child<QWidget>("txtMsg");
        target->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    }
    const auto after = readScheduleFile(m_bed->databasePath());
    QCOMPARE(after, before);
    // Equal values do not settle it: a QVariant with the integer 1 equals one with the double 1.0,
    // so the types are compared as well.
    for (int r = 0; r < before.size(); ++r)
        for (int c = 0; c < before[r].size(); ++c)
            QCOMPARE(after[r][c].typeId(), before[r][c].typeId());
    // The row put back is the one on screen, and nothing more is to be undone.
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), deletedText);
    // Back in its old place and not at the end: a row deleted from position 1 is at position 1
    // again.
    QCOMPARE(w->Data1()->AbsolutePosition(), row);
    QVERIFY(undo->isHidden());
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
    // The engine hears of it as of any delete.
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Delete"));
}

// The deletes are undone in reverse order. "one" goes, the editor moves to "two", and that goes
// too; the first undo then brings back "two" and the second "one".
void TestEditorCommands::undoDeleteGoesBackOneDeleteAtATime()
{
    frmSchedItem* w = shown();
    // Space on a focused Delete, twice: two rows gone.
    auto* del = child<QPushButton>("butDelete");
    del->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(del, Qt::Key_Space);
    QTest::keyClick(del, Qt::Key_Space);
    QCOMPARE(storedTexts(), QStringList{"\"/usr/bin/xclock\""});
    QTest::keyClick(del, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(storedTexts(), (QStringList{"two", "\"/usr/bin/xclock\""}));
    QVERIFY(!child<QPushButton>("butUndoDelete")->isHidden());
    // Sent to the widget that has the focus now, so the test does not depend on where the first
    // undo leaves it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(storedTexts(), (QStringList{"one", "two", "\"/usr/bin/xclock\""}));
    QVERIFY(child<QPushButton>("butUndoDelete")->isHidden());
    // Nothing left to undo: another Ctrl+Z changes nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(storedTexts(), (QStringList{"one", "two", "\"/usr/bin/xclock\""}));
    QCOMPARE(w->Data1()->RecordCount(), 3);
}

// The sole row was emptied, not removed, so undo has to fill its fields again instead of inserting
// a row. The file must hold one row at the end, not two.
void TestEditorCommands::undoDeleteGivesAnEmptiedRowItsTexts()
{
    m_bed.reset();
    m_bed = std::make_unique<EditorBed>();
    RowValues row = messageRow(QStringLiteral("only"), QStringLiteral("05-Jan-1997 09:30 AM"));
    row[5] = QStringLiteral("05-Jan-1997 05:00 PM");
    QVERIFY(writeScheduleFile(m_bed->databasePath(), {row}));
    shown();
    click("butDelete");
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QString());
    click("butUndoDelete");
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("only"));
    QCOMPARE(child<QLineEdit>("txtDate1st")->text(), QStringLiteral("05-Jan-1997 09:30 AM"));
    QCOMPARE(child<QLineEdit>("txtDateLast")->text(), QStringLiteral("05-Jan-1997 05:00 PM"));
    QVERIFY(child<QPushButton>("butUndoDelete")->isHidden());
    // Closing stores what the window shows, so the check below covers the file as well as the
    // fields.
    closeAndFlush();
    const auto rows = readScheduleFile(m_bed->databasePath());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][2].toString(), QStringLiteral("only"));
    QCOMPARE(rows[0][5].toString(), QStringLiteral("05-Jan-1997 05:00 PM"));
}

// Ctrl+Z in a text box with typing of its own undoes that typing; the deleted row waits for the next one.
void TestEditorCommands::undoInATextBoxUndoesTheTypingFirst()
{
    shown();
    click("butDelete");
    auto* message = child<QLineEdit>("txtMsg");
    QCOMPARE(message->text(), QStringLiteral("two"));
    message->setFocus(Qt::OtherFocusReason);
    // Drops any selection and puts the cursor at the end, so the typed character is added and does
    // not replace the text: "two" becomes "two!".
    message->end(false);
    QTest::keyClicks(message, QStringLiteral("!"));
    QTest::keyClick(message, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(message->text(), QStringLiteral("two"));
    QCOMPARE(storedTexts(), (QStringList{"two", "\"/usr/bin/xclock\""}));
    // The box's own typing is undone by now, so this press goes to the deleted row.
    QTest::keyClick(message, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(storedTexts(), (QStringList{"one", "two", "\"/usr/bin/xclock\""}));
}

void TestEditorCommands::undoDeleteEndsWithTheWindow()
{
    shown();
    click("butDelete");
    closeAndFlush();
    // A new window over the same file: the deletes that could be undone belonged to the old window
    // and went with it, so "one" stays deleted.
    frmSchedItem* again = shown();
    QVERIFY(child<QPushButton>("butUndoDelete")->isHidden());
    QVERIFY(!again->canUndoDelete());
    QTest::keyClick(child<QWidget>("butDelete"), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(storedTexts(), (QStringList{"two", "\"/usr/bin/xclock\""}));
}

void TestEditorCommands::cancellingANewRowChecksNoField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leaveBy");
    QTest::newRow("no date, Cancel") << "txtDate1st"
                                     << "next tuesday"
                                     << "cancel";
    QTest::newRow("no date in the end, Cancel") << "txtDateLast"
                                                << "later"
                                                << "cancel";
    QTest::newRow("no time, Cancel") << "txtFreq"
                                     << "hourly"
                                     << "cancel";
    QTest::newRow("no date, Close") << "txtDate1st"
                                    << "next tuesday"
                                    << "close";
    QTest::newRow("no time, the title bar's close") << "txtFreq"
                                                    << "hourly"
                                                    << "title bar";
}

// Cancel and Close of a new row drop it: a text that its field would refuse goes with the row, without a word.
void TestEditorCommands::cancellingANewRowChecksNoField()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, leaveBy);
    frmSchedItem* w = shown();
    click("butAdd");
    // The message makes the row a filled one, so it is not dropped merely for being untouched.
    typeInto("txtMsg", QStringLiteral("half typed"));
    typeInto(field.toLatin1().constData(), typed);
    if (leaveBy == QLatin1String("cancel"))
        click("butDelete");
    else if (leaveBy == QLatin1String("close"))
        click("butClose");
    else
        w->close();
    flushDeletes();
    QCoreApplication::processEvents();
    QVERIFY2(m_bed->m_messages.m_shown.isEmpty(), qPrintable(m_bed->m_messages.texts().join('|')));
    // On close a filled new row is otherwise saved, as closeSavesAFilledNewRow() shows; here the
    // text that its field refuses makes Close drop the row too.
    QCOMPARE(storedTexts(), (QStringList{"one", "two", "\"/usr/bin/xclock\""}));
    // w may be used in the Cancel case alone: after a close the window has been deleted, so the
    // owner is asked instead.
    if (leaveBy == QLatin1String("cancel")) {
        QVERIFY(w->isVisible());
        QVERIFY(!w->NewFlag());
        QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Delete"));
        QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("one"));
    } else {
        QVERIFY(!m_bed->owner().exists());
    }
}

// Tab onto Cancel skips the check; when the user goes on elsewhere instead of cancelling, the field is checked.
void TestEditorCommands::fieldSkippedForCancelIsCheckedWhenTheFocusMovesOn()
{
    frmSchedItem* w = shown();
    click("butAdd");
    typeInto("txtMsg", QStringLiteral("kept"));
    typeInto("txtDate1st", QStringLiteral("soonish"));
    // txtDate1st loses the focus to the button that now reads Cancel, and its check is put off
    // because the user may be about to drop the row.
    child<QWidget>("butDelete")->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
    child<QWidget>("txtCycle")->setFocus(Qt::TabFocusReason);
    // Polled, because the refusal and the return of the focus may come in a later turn of the
    // event loop.
    QTRY_COMPARE(m_bed->m_messages.texts(), QStringList{"Incorrect Date/Time function"});
    QTRY_VERIFY(child<QLineEdit>("txtDate1st")->hasFocus());
    QCOMPARE(child<QLineEdit>("txtDate1st")->selectedText(), QStringLiteral("soonish"));
    QVERIFY(w->NewFlag());
    // Saved without a word about it, it would have stored the text: it does not.
    click("butAdd");
    QCOMPARE(readScheduleFile(m_bed->databasePath()).size(), 3);
}

// The display time is kept in TWell.ini [General] as "DisplaySeconds": typed once, it is what the next window,
// and the next start, show and use.
void TestEditorCommands::displayTimeIsKeptAcrossRuns()
{
    // 50 is what shows while the settings file holds no value yet.
    QCOMPARE(m_bed->owner().displayTimeText(), QStringLiteral("50"));
    shown();
    typeInto("txtDisplayTime", QStringLiteral("10"));
    {
        // QSettings objects on one file within a process see each other's changes at once, so this
        // proves the key and its value; the raw text read next shows the file itself.
        QSettings ini(m_bed->settingsPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("DisplaySeconds")).toString(), QStringLiteral("10"));
    }
    QFile file(m_bed->settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // QSettings writes keys without a group under [General] and reads them back without naming it,
    // so the section can be seen only in the raw text.
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("[General]") && text.contains("DisplaySeconds=10"), text.constData());
    closeAndFlush();
    QCOMPARE(m_bed->owner().displayTimeText(), QStringLiteral("10"));
    // The next start: a new store over the same file.
    m_bed->m_owner.reset();
    m_bed->m_settings = std::make_unique<SettingsStore>(m_bed->settingsPath());
    // The old owner was reset, so owner() has to supply a new one here, working with the new
    // store.
    QCOMPARE(m_bed->owner().displayTimeText(), QStringLiteral("10"));
    QCOMPARE(child<QLineEdit>("txtDisplayTime")->text(), QStringLiteral("10"));
}

void TestEditorCommands::closeSavesAPendingEdit_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Close button") << true;
    QTest::newRow("title bar") << false;
}

void TestEditorCommands::closeSavesAPendingEdit()
{
    QFETCH(bool, byButton);
    shown();
    // Nothing is saved yet: leaving the row, here by closing, is what writes it. In the title bar
    // case the focus is even still in this field.
    typeInto("txtMsg", QStringLiteral("one, changed"));
    child<QComboBox>("cmbRunWindow")->setEditText(QStringLiteral("Minimized"));
    if (byButton)
        click("butClose");
    else
        m_bed->owner().window()->close();
    flushDeletes();
    QVERIFY(!m_bed->owner().exists());
    const auto rows = readScheduleFile(m_bed->databasePath());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][2].toString(), QStringLiteral("one, changed"));
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Minimized"));
    QCOMPARE(rows[1][2].toString(), QStringLiteral("two"));
    // The next use creates a fresh window, hidden, on the first row.
    frmSchedItem* again = m_bed->owner().window();
    QVERIFY(!again->isVisible());
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("one, changed"));
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Add"));
}

// Close saves a new row that has been filled in and drops one that has not, which
// closeDropsAnUntouchedNewRow() checks.
void TestEditorCommands::closeSavesAFilledNewRow()
{
    shown();
    click("butAdd");
    typeInto("txtMsg", QStringLiteral("added, then closed"));
    m_bed->owner().window()->close();
    flushDeletes();
    QCOMPARE(storedTexts(), (QStringList{"one", "two", "\"/usr/bin/xclock\"", "added, then closed"}));
}

void TestEditorCommands::closeDropsAnUntouchedNewRow()
{
    shown();
    click("butAdd");
    click("butClose");
    flushDeletes();
    QVERIFY(!m_bed->owner().exists());
    QCOMPARE(readScheduleFile(m_bed->databasePath()).size(), 3);
}

void TestEditorCommands::closeNormalisesTheFocusedField()
{
    shown();
    typeInto("txtDate1st", QStringLiteral("14:00"));
    // Closed from the title bar with the focus still in the field: the field is settled first.
    m_bed->owner().window()->close();
    flushDeletes();
    // 14:00 is completed with a date and written with a 12-hour clock before the row is saved, not
    // stored as typed.
    QCOMPARE(readScheduleFile(m_bed->databasePath())[0][3].toString(), QStringLiteral("05-Jan-1997 02:00 PM"));
}

void TestEditorCommands::closeWithARefusedFieldStaysOpen()
{
    frmSchedItem* w = shown();
    typeInto("txtDateLast", QStringLiteral("soon"));
    // close() runs the field's check and the refusal cancels the closing, so w can still be used
    // in the lines after it.
    w->close();
    flushDeletes();
    QVERIFY(m_bed->owner().exists());
    QVERIFY(w->isVisible());
    QCOMPARE(m_bed->m_messages.texts(), QStringList{"Incorrect Date/Time function"});
    QCOMPARE(child<QLineEdit>("txtDateLast")->selectedText(), QStringLiteral("soon"));
    QVERIFY(readScheduleFile(m_bed->databasePath())[0][5].isNull());
    // Emptied, it lets the window go.
    child<QLineEdit>("txtDateLast")->clear();
    w->close();
    flushDeletes();
    QVERIFY(!m_bed->owner().exists());
}

void TestEditorCommands::leavingARowByTheNavigatorSavesIt()
{
    frmSchedItem* w = shown();
    typeInto("txtMsg", QStringLiteral("one, edited"));
    // MoveNext is here the name of the button inside the navigator, so this goes the user's way
    // and not through the MoveNext() method.
    click("MoveNext");
    QCOMPARE(w->Data1()->AbsolutePosition(), 1);
    QCOMPARE(storedTexts(), (QStringList{"one, edited", "two", "\"/usr/bin/xclock\""}));
    // Moving on without a change writes nothing.
    const auto before = readScheduleFile(m_bed->databasePath());
    click("MoveLast");
    click("MoveFirst");
    QCOMPARE(readScheduleFile(m_bed->databasePath()), before);
    // On the first row there is nothing to go back to: the press leaves the position at 0.
    click("MovePrevious");
    QCOMPARE(w->Data1()->AbsolutePosition(), 0);
}

void TestEditorCommands::schedulesWhileAddingEndsAddMode()
{
    frmSchedItem* w = shown();
    click("butAdd");
    typeInto("txtMsg", QStringLiteral("added"));
    // Takes the focus from the message field, so the typed text is settled before Schedules is
    // opened again.
    child<QWidget>("butClose")->setFocus();
    m_bed->owner().openSchedules();
    QVERIFY(!w->NewFlag());
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Delete"));
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Add"));
    // The pending row was saved and not dropped, hence 4, and the editor then went to the first
    // row, hence 1.
    QCOMPARE(w->Data1()->Caption(), QStringLiteral("1/4"));
    QCOMPARE(storedTexts().last(), QStringLiteral("added"));
}

void TestEditorCommands::schedulesReturnsToTheFirstRow()
{
    EditorOwner& owner = m_bed->owner();
    owner.openSchedules();
    frmSchedItem* w = owner.window();
    QVERIFY(w->isVisible());
    QCOMPARE(w->Data1()->Caption(), QStringLiteral("1/3"));
    w->Data1()->MoveLast();
    // A row added behind the editor's back counts after Schedules.
    QVERIFY(writeScheduleFile(m_bed->databasePath(), {messageRow(QStringLiteral("four"), QString())}));
    owner.openSchedules();
    // The file got a fourth row beside the three: the 4 shows that it was read again, the 1 that
    // the editor left the last row.
    QCOMPARE(w->Data1()->Caption(), QStringLiteral("1/4"));
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("one"));
}

void TestEditorCommands::mouseOnTheNavigatorPutsAddBack()
{
    frmSchedItem* w = shown();
    click("butAdd");
    auto* caption = w->Data1()->findChild<QLabel*>(QStringLiteral("Caption"));
    // The caption moves to no record, so what changes below comes from the press on the navigator
    // and not from leaving the row.
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Add"));
    // Only the button: the new row is still being added.
    QVERIFY(w->NewFlag());
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Cancel"));
    QVERIFY(w->Data1()->isAdding());
}

void TestEditorCommands::notificationsOfTheNavigator()
{
    frmSchedItem* w = shown();
    RecordNavigator* data = w->Data1();
    QList<int> actions;
    // Records the actions in order. The second argument is a reference that a handler could
    // change; it is left alone, so the actions run as they would without this listener.
    connect(data, &RecordNavigator::Validate, this, [&](int action, int&) { actions << action; });
    QSignalSpy mouse(data, &RecordNavigator::MouseDown);
    click("MoveNext");
    QCOMPARE(mouse.size(), 1);
    // The arguments are button, shift state, x and y: 1 for the left button, 0 for no modifier
    // key.
    QCOMPARE(mouse[0][0].toInt(), 1);
    QCOMPARE(mouse[0][1].toInt(), 0);
    auto* next = data->findChild<QWidget*>(QStringLiteral("MoveNext"));
    // click() pressed the middle of the button; MouseDown reports that point relative to the whole
    // navigator and in twips, so the test converts it the same way.
    const QPoint inNavigator = next->mapTo(data, QPoint(next->width() / 2, next->height() / 2));
    QCOMPARE(mouse[0][2].toDouble(), Twips::fromPixels(inNavigator.x()));
    QCOMPARE(mouse[0][3].toDouble(), Twips::fromPixels(inNavigator.y()));
    click("butAdd"); // AddNew leaves row 2
    typeInto("txtMsg", QStringLiteral("x"));
    click("butAdd");    // Save
    click("butDelete"); // Delete, then the command's MoveFirst
    // The order is part of the check. The move to the saved row after Save announces no action of
    // its own; otherwise another entry would stand after ActionUpdate.
    QCOMPARE(actions,
             (QList<int>{RecordNavigator::ActionMoveNext, RecordNavigator::ActionAddNew, RecordNavigator::ActionUpdate,
                         RecordNavigator::ActionDelete, RecordNavigator::ActionMoveFirst}));
}

void TestEditorCommands::saveWithAWrongFieldSavesNothing()
{
    frmSchedItem* w = shown();
    click("butAdd");
    typeInto("txtMsg", QStringLiteral("half done"));
    typeInto("txtDate1st", QStringLiteral("tomorrowish"));
    // The click on Save takes the focus from the field: its check refuses, and the click does nothing.
    click("butAdd");
    QCOMPARE(m_bed->m_messages.texts(), QStringList{"Incorrect Date/Time function"});
    QVERIFY(child<QLineEdit>("txtDate1st")->hasFocus());
    QVERIFY(w->NewFlag());
    QCOMPARE(readScheduleFile(m_bed->databasePath()).size(), 3);
    // Put right, the next click saves.
    typeInto("txtDate1st", QStringLiteral("6/1/1997 8:15"));
    click("butAdd");
    QCOMPARE(m_bed->m_messages.m_shown.size(), 1);
    const auto rows = readScheduleFile(m_bed->databasePath());
    QCOMPARE(rows.size(), 4);
    // The date is read day first: 6/1/1997 is 6 January, not 1 June.
    QCOMPARE(rows[3][3].toString(), QStringLiteral("06-Jan-1997 08:15 AM"));
}

void TestEditorCommands::refusedSaveKeepsTheRowAndAddMode()
{
    frmSchedItem* w = shown();
    click("butAdd");
    typeInto("txtMsg", QStringLiteral("must not be lost"));
    // The focus leaves the field first, so that the refusal below comes from the file and not from
    // a field's check.
    child<QWidget>("butClose")->setFocus();

    // Another program holds the file's write lock.
    const QString lockName = QStringLiteral("editor-test-lock");
    {
        // The connection stays in Qt's list under lockName after this block ends, and with it the
        // open transaction; just the local handles go.
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        lock.setDatabaseName(m_bed->databasePath());
        QVERIFY(lock.open());
        // BEGIN EXCLUSIVE keeps other connections from writing until the ROLLBACK further down, so
        // both attempts to save in between must fail.
        QSqlQuery begin(lock);
        QVERIFY(begin.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    click("butAdd");
    QCOMPARE(m_bed->m_messages.m_shown.size(), 1);
    QVERIFY2(m_bed->m_messages.m_shown[0].text.contains(QStringLiteral("locked")),
             qPrintable(m_bed->m_messages.m_shown[0].text));
    QCOMPARE(m_bed->m_messages.m_shown[0].caption, QStringLiteral("Tickwell"));
    // The reason in words, without the driver's own.
    QVERIFY2(!m_bed->m_messages.m_shown[0].text.contains(QStringLiteral("Unable to")),
             qPrintable(m_bed->m_messages.m_shown[0].text));
    QVERIFY(w->NewFlag());
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Save"));
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Cancel"));
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("must not be lost"));
    // Closing cannot save either: the window stays with the typed row.
    w->close();
    flushDeletes();
    QVERIFY(m_bed->owner().exists());
    QCOMPARE(m_bed->m_messages.m_shown.size(), 2);
    QVERIFY(w->NewFlag());
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Save"));

    {
        // Fetches the same connection by its name; false keeps Qt from trying to open it again.
        QSqlDatabase lock = QSqlDatabase::database(lockName, false);
        QSqlQuery rollback(lock);
        QVERIFY(rollback.exec(QStringLiteral("ROLLBACK")));
        lock.close();
    }
    // The handles in the block above must be gone by now: Qt warns when a connection is removed
    // while it is still in use.
    QSqlDatabase::removeDatabase(lockName);
    click("butAdd");
    QCOMPARE(m_bed->m_messages.m_shown.size(), 2);
    QVERIFY(!w->NewFlag());
    QCOMPARE(storedTexts().last(), QStringLiteral("must not be lost"));
}

void TestEditorCommands::cycleThatIsNoNumberIsNotSaved_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leaveBy");
    QTest::newRow("a word, Save") << QStringLiteral("two") << QStringLiteral("save");
    QTest::newRow("a number and a word, Save") << QStringLiteral("2 weeks") << QStringLiteral("save");
    QTest::newRow("a word, the navigator") << QStringLiteral("two") << QStringLiteral("navigator");
    QTest::newRow("a word, Close") << QStringLiteral("every other day of the week, on and on")
                                   << QStringLiteral("close");
}

void TestEditorCommands::cycleThatIsNoNumberIsNotSaved()
{
    QFETCH(QString, typed);
    QFETCH(QString, leaveBy);
    const QString refused = QStringLiteral("The repeat cycle must be a number, for example 2.");
    frmSchedItem* w = shown();
    click("butAdd");
    typeInto("txtMsg", QStringLiteral("Water the plants"));
    typeInto("txtDate1st", QStringLiteral("6/1/1997 8:15"));
    typeInto("txtCycle", typed);
    // The focus is moved off txtCycle, so that finding it there afterwards shows that the refusal
    // put it back.
    child<QWidget>("txtMsg")->setFocus();

    if (leaveBy == QLatin1String("save"))
        click("butAdd");
    else if (leaveBy == QLatin1String("navigator"))
        click("MoveFirst");
    else
        w->close();
    flushDeletes();

    QVERIFY(m_bed->owner().exists());
    QCOMPARE(m_bed->m_messages.texts(), QStringList{refused});
    QCOMPARE(m_bed->m_messages.m_shown.first().caption, QStringLiteral("Tickwell"));
    QCOMPARE(readScheduleFile(m_bed->databasePath()).size(), 3);
    // As every refused field: the text as typed, the focus back in it and its first 30 characters selected.
    auto* cycle = child<QLineEdit>("txtCycle");
    QCOMPARE(cycle->text(), typed);
    QVERIFY(cycle->hasFocus());
    QCOMPARE(cycle->selectionStart(), 0);
    // A short text such as "two" is selected whole; the long one, of 38 characters, is selected up
    // to "every other day of the week, o".
    QCOMPARE(cycle->selectedText(), typed.left(30));
    QVERIFY(w->NewFlag());
    // (A press on the navigator puts "Add" on the button, as any press there does.)
    if (leaveBy != QLatin1String("navigator"))
        QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Save"));

    // Put right, the row saves, its cycle as a number.
    typeInto("txtCycle", QStringLiteral("3"));
    click("butAdd");
    QCOMPARE(m_bed->m_messages.m_shown.size(), 1);
    const auto rows = readScheduleFile(m_bed->databasePath());
    QCOMPARE(rows.size(), 4);
    // A whole number from SQLite arrives as a 64-bit integer; a cycle stored as the text "3" would
    // come back as a string and fail here.
    QCOMPARE(rows[3][6].typeId(), QMetaType::LongLong);
    QCOMPARE(rows[3][6].toInt(), 3);
}

// The counterpart of cycleThatIsNoNumberIsNotSaved(): a word is refused when the user types it,
// but passes when it was in the row already and the user did not touch it.
void TestEditorCommands::cycleStoredByAnotherToolDoesNotHoldTheRow()
{
    // A word that another tool stored in CycleNo: the user can still change the rest of the row.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cycle-writer"));
    db.setDatabaseName(m_bed->databasePath());
    QVERIFY(db.open());
    {
        // In a block of its own, so the query is destroyed before the connection is closed and
        // removed.
        QSqlQuery update(db);
        QVERIFY(update.exec(QStringLiteral("UPDATE Schedules SET CycleNo = 'weekly' WHERE rowid = 1")));
    }
    db.close();
    // Drops the last handle to the connection, which Qt wants gone before removeDatabase().
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("cycle-writer"));

    shown();
    QCOMPARE(child<QLineEdit>("txtCycle")->text(), QStringLiteral("weekly"));
    typeInto("txtMsg", QStringLiteral("one, changed"));
    child<QWidget>("butClose")->setFocus();
    click("MoveNext");
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
    QCOMPARE(storedTexts().first(), QStringLiteral("one, changed"));
}

void TestEditorCommands::datesStoredAsNumbersShowAsDates()
{
    // A file of another tool whose date columns hold numbers: 45719.375 is 3 March 2025 09:00.
    QVERIFY(QFile::remove(m_bed->databasePath()));
    // The columns have no type, so the dates stay numbers. The fraction is the part of a day:
    // 0.375 is 9 hours, 0.5 is noon, and the repeat time 0.0625 is one and a half hours, shown as
    // 01:30.
    QVERIFY(ScheduleDataFixtures::execSql(
        m_bed->databasePath(),
        {QStringLiteral("CREATE TABLE Schedules (MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, EndTime, "
                        "CycleNo, CyclePeriod)"),
         QStringLiteral("INSERT INTO Schedules VALUES (1, NULL, 'stand-up', 45719.375, 0.0625, 45719.5, NULL, NULL)"),
         QStringLiteral("INSERT INTO Schedules VALUES (1, NULL, 'second', NULL, NULL, NULL, NULL, NULL)")}));
    shown();
    QCOMPARE(child<QLineEdit>("txtDate1st")->text(), QStringLiteral("03-Mar-2025 09:00 AM"));
    QCOMPARE(child<QLineEdit>("txtFreq")->text(), QStringLiteral("01:30"));
    QCOMPARE(child<QLineEdit>("txtDateLast")->text(), QStringLiteral("03-Mar-2025 12:00 PM"));
    QCOMPARE(child<QLabel>("lbl1stRem")->text(), QStringLiteral("1st Reminder: Monday"));

    // Only what the user changed is written: the numbers stay numbers.
    typeInto("txtMsg", QStringLiteral("stand-up, changed"));
    child<QWidget>("butClose")->setFocus();
    click("MoveNext");
    QVERIFY2(m_bed->m_messages.m_shown.isEmpty(), qPrintable(m_bed->m_messages.texts().join('|')));
    const auto rows = readScheduleFile(m_bed->databasePath());
    QCOMPARE(rows[0][2].toString(), QStringLiteral("stand-up, changed"));
    // Writing back the text on screen, 03-Mar-2025 09:00 AM, would turn this value into a text;
    // its type shows that this did not happen.
    QCOMPARE(rows[0][3].typeId(), QMetaType::Double);
    QCOMPARE(rows[0][3].toDouble(), 45719.375);
    QCOMPARE(rows[0][4].toDouble(), 0.0625);
}

void TestEditorCommands::editorViewCreatesTheWindowHidden()
{
    EditorOwner& owner = m_bed->owner();
    QVERIFY(!owner.exists());
    EditorView& view = owner;
    // Asking a question through the view already creates the window, on the first row, and leaves
    // it hidden; hence exists() is false before this line and true after it.
    QVERIFY(!view.isVisible());
    QVERIFY(owner.exists());
    QCOMPARE(view.navigatorAbsolutePosition(), 0);
    QCOMPARE(view.navigatorRecordCount(), 3);
    view.setNavigatorCaption(QStringLiteral("3/10"));
    QCOMPARE(owner.window()->Data1()->Caption(), QStringLiteral("3/10"));
    QCOMPARE(view.displayTimeText(), QStringLiteral("50"));
    QSignalSpy discarded(&owner, &EditorOwner::windowDiscarded);
    owner.window()->close();
    // The owner lets go of the window during close(), before the pending deletions are flushed, so
    // exists() is false at once.
    QCOMPARE(discarded.size(), 1);
    QVERIFY(!owner.exists());
    flushDeletes();
    // This creates a window once more. Its navigator starts with a caption of its own, so the
    // "3/10" set on the old one was not carried over.
    QVERIFY(!view.isVisible());
    QCOMPARE(owner.window()->Data1()->Caption(), QStringLiteral("Schedule Item"));
}

QTEST_MAIN(TestEditorCommands)
#include "tst_editorcommands.moc"
