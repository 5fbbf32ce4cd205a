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
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace EditorFixtures;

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
    void click(const char* name)
    {
        auto* b = child<QWidget>(name);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
        QCoreApplication::processEvents();
    }
    void typeInto(const char* name, const QString& text)
    {
        auto* e = child<QLineEdit>(name);
        QVERIFY(e);
        e->setFocus(Qt::TabFocusReason);
        e->clear();
        QTest::keyClicks(e, text);
    }
    void closeAndFlush()
    {
        m_bed->owner().window()->close();
        flushDeletes();
    }
    QString tickCaption()
    {
        EditorView& view = m_bed->owner();
        return QStringLiteral("%1/%2").arg(view.navigatorAbsolutePosition() + 1).arg(view.navigatorRecordCount());
    }
    QStringList storedTexts()
    {
        QStringList texts;
        for (const RowValues& row : readScheduleFile(m_bed->databasePath()))
            texts << row[2].toString();
        return texts;
    }
};

QList<RowValues> TestEditorCommands::initialRows() const
{
    return {messageRow(QStringLiteral("one"), QStringLiteral("05-Jan-1997 09:30 AM")),
            messageRow(QStringLiteral("two"), QStringLiteral("06-Jan-1997 09:30 AM")),
            programRow(QStringLiteral("\"/usr/bin/xclock\""), QStringLiteral("07-Jan-1997 08:00 AM"))};
}

void TestEditorCommands::addFillSaveStoresAFourthRow()
{
    frmSchedItem* w = shown();
    click("butAdd");
    QVERIFY(w->NewFlag());
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Save"));
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Cancel"));
    QCOMPARE(w->Data1()->Caption(), QStringLiteral("New"));
    QCOMPARE(w->Data1()->AbsolutePosition(), -1);
    // A new row is an empty message row.
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QString());
    QCOMPARE(child<QLineEdit>("txtDate1st")->text(), QString());
    QCOMPARE(child<QCheckBox>("chkMessage")->checkState(), Qt::Checked);

    typeInto("txtMsg", QStringLiteral("Dentist"));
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
    QVERIFY(rows[3][4].isNull());
    QVERIFY(rows[3][5].isNull());
    QCOMPARE(rows[3][6].toInt(), 2);
    QCOMPARE(rows[3][7].toString(), QStringLiteral("days"));
    // The saved row is the current one.
    QCOMPARE(tickCaption(), QStringLiteral("4/4"));
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("Dentist"));
}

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
    QCOMPARE(w->Data1()->AbsolutePosition(), 0);
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("one"));
    QCOMPARE(tickCaption(), QStringLiteral("1/2"));
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
}

void TestEditorCommands::deleteWithOneRowEmptiesIt()
{
    m_bed.reset();
    m_bed = std::make_unique<EditorBed>();
    RowValues row = messageRow(QStringLiteral("only"), QStringLiteral("05-Jan-1997 09:30 AM"));
    row[4] = QStringLiteral("01:00");
    row[5] = QStringLiteral("05-Jan-1997 05:00 PM");
    QVERIFY(writeScheduleFile(m_bed->databasePath(), {row}));
    frmSchedItem* w = shown();
    click("butDelete");
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QString());
    QCOMPARE(child<QLineEdit>("txtDate1st")->text(), QString());
    QCOMPARE(child<QLineEdit>("txtDateLast")->text(), QString());
    QCOMPARE(child<QLineEdit>("txtFreq")->text(), QStringLiteral("01:00"));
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
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(w->NewFlag());
    QCOMPARE(w->Data1()->Caption(), QStringLiteral("New"));
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Save"));
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Cancel"));
    QCOMPARE(owner.navigatorAbsolutePosition(), -1);
    QCOMPARE(owner.navigatorRecordCount(), 0);
    QVERIFY(child<QLineEdit>("txtMsg")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("txtMsg"));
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
    m_bed->m_files.m_answers = {QStringLiteral("/tmp/x/app"), std::nullopt};
    child<QLineEdit>("txtMsg")->setText(QStringLiteral("\"/old/prog\" --flag"));
    click("butBrowse");
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("\"/tmp/x/app\""));
    click("butBrowse");
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("\"/tmp/x/app\""));
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
    QCOMPARE(m_bed->m_files.m_calls.size(), 2);
}

void TestEditorCommands::browseOffersTheProgramTypes()
{
    shown()->Data1()->MoveLast();
    click("butBrowse");
    QCOMPARE(m_bed->m_files.m_calls.size(), 1);
    const auto& call = m_bed->m_files.m_calls.first();
    QCOMPARE(call.title, QStringLiteral("Select Application to run"));
    QCOMPARE(call.folder, QDir::currentPath());
    QCOMPARE(call.filters.size(), 2);
#ifdef Q_OS_WIN
    QCOMPARE(call.filters[0], QStringLiteral("Applications (*.exe *.com *.bat *.pif)"));
#else
    // Programs here have no extension: the entry that the dialog turns into the executable files.
    QCOMPARE(call.filters[0], FileDialog::programsFilter());
#endif
    QCOMPARE(call.filters[1], QStringLiteral("All files (*)"));
    // Cancelled: nothing changed.
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("\"/usr/bin/xclock\""));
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
    QCOMPARE(readScheduleFile(m_bed->databasePath())[0][3].toString(), QStringLiteral("05-Jan-1997 02:00 PM"));
}

void TestEditorCommands::closeWithARefusedFieldStaysOpen()
{
    frmSchedItem* w = shown();
    typeInto("txtDateLast", QStringLiteral("soon"));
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
    click("MoveNext");
    QCOMPARE(w->Data1()->AbsolutePosition(), 1);
    QCOMPARE(storedTexts(), (QStringList{"one, edited", "two", "\"/usr/bin/xclock\""}));
    // Moving on without a change writes nothing.
    const auto before = readScheduleFile(m_bed->databasePath());
    click("MoveLast");
    click("MoveFirst");
    QCOMPARE(readScheduleFile(m_bed->databasePath()), before);
    click("MovePrevious");
    QCOMPARE(w->Data1()->AbsolutePosition(), 0);
}

void TestEditorCommands::schedulesWhileAddingEndsAddMode()
{
    frmSchedItem* w = shown();
    click("butAdd");
    typeInto("txtMsg", QStringLiteral("added"));
    child<QWidget>("butClose")->setFocus();
    m_bed->owner().openSchedules();
    QVERIFY(!w->NewFlag());
    QCOMPARE(child<QPushButton>("butDelete")->text(), QStringLiteral("Delete"));
    QCOMPARE(child<QPushButton>("butAdd")->text(), QStringLiteral("Add"));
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
    QCOMPARE(w->Data1()->Caption(), QStringLiteral("1/4"));
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("one"));
}

void TestEditorCommands::mouseOnTheNavigatorPutsAddBack()
{
    frmSchedItem* w = shown();
    click("butAdd");
    auto* caption = w->Data1()->findChild<QLabel*>(QStringLiteral("Caption"));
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
    connect(data, &RecordNavigator::Validate, this, [&](int action, int&) { actions << action; });
    QSignalSpy mouse(data, &RecordNavigator::MouseDown);
    click("MoveNext");
    QCOMPARE(mouse.size(), 1);
    QCOMPARE(mouse[0][0].toInt(), 1);
    QCOMPARE(mouse[0][1].toInt(), 0);
    auto* next = data->findChild<QWidget*>(QStringLiteral("MoveNext"));
    const QPoint inNavigator = next->mapTo(data, QPoint(next->width() / 2, next->height() / 2));
    QCOMPARE(mouse[0][2].toDouble(), Twips::fromPixels(inNavigator.x()));
    QCOMPARE(mouse[0][3].toDouble(), Twips::fromPixels(inNavigator.y()));
    click("butAdd"); // AddNew leaves row 2
    typeInto("txtMsg", QStringLiteral("x"));
    click("butAdd");    // Save
    click("butDelete"); // Delete, then the command's MoveFirst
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
    QCOMPARE(rows[3][3].toString(), QStringLiteral("06-Jan-1997 08:15 AM"));
}

void TestEditorCommands::refusedSaveKeepsTheRowAndAddMode()
{
    frmSchedItem* w = shown();
    click("butAdd");
    typeInto("txtMsg", QStringLiteral("must not be lost"));
    child<QWidget>("butClose")->setFocus();

    // Another program holds the file's write lock.
    const QString lockName = QStringLiteral("editor-test-lock");
    {
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        lock.setDatabaseName(m_bed->databasePath());
        QVERIFY(lock.open());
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
        QSqlDatabase lock = QSqlDatabase::database(lockName, false);
        QSqlQuery rollback(lock);
        QVERIFY(rollback.exec(QStringLiteral("ROLLBACK")));
        lock.close();
    }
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
    QCOMPARE(rows[3][6].typeId(), QMetaType::LongLong);
    QCOMPARE(rows[3][6].toInt(), 3);
}

void TestEditorCommands::cycleStoredByAnotherToolDoesNotHoldTheRow()
{
    // A word that another tool stored in CycleNo: the user can still change the rest of the row.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cycle-writer"));
    db.setDatabaseName(m_bed->databasePath());
    QVERIFY(db.open());
    {
        QSqlQuery update(db);
        QVERIFY(update.exec(QStringLiteral("UPDATE Schedules SET CycleNo = 'weekly' WHERE rowid = 1")));
    }
    db.close();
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
    QCOMPARE(child<QLabel>("lbl1stRem")->text(), QStringLiteral("1st Reminder Monday"));

    // Only what the user changed is written: the numbers stay numbers.
    typeInto("txtMsg", QStringLiteral("stand-up, changed"));
    child<QWidget>("butClose")->setFocus();
    click("MoveNext");
    QVERIFY2(m_bed->m_messages.m_shown.isEmpty(), qPrintable(m_bed->m_messages.texts().join('|')));
    const auto rows = readScheduleFile(m_bed->databasePath());
    QCOMPARE(rows[0][2].toString(), QStringLiteral("stand-up, changed"));
    QCOMPARE(rows[0][3].typeId(), QMetaType::Double);
    QCOMPARE(rows[0][3].toDouble(), 45719.375);
    QCOMPARE(rows[0][4].toDouble(), 0.0625);
}

void TestEditorCommands::editorViewCreatesTheWindowHidden()
{
    EditorOwner& owner = m_bed->owner();
    QVERIFY(!owner.exists());
    EditorView& view = owner;
    QVERIFY(!view.isVisible());
    QVERIFY(owner.exists());
    QCOMPARE(view.navigatorAbsolutePosition(), 0);
    QCOMPARE(view.navigatorRecordCount(), 3);
    view.setNavigatorCaption(QStringLiteral("3/10"));
    QCOMPARE(owner.window()->Data1()->Caption(), QStringLiteral("3/10"));
    QCOMPARE(view.displayTimeText(), QStringLiteral("50"));
    QSignalSpy discarded(&owner, &EditorOwner::windowDiscarded);
    owner.window()->close();
    QCOMPARE(discarded.size(), 1);
    QVERIFY(!owner.exists());
    flushDeletes();
    QVERIFY(!view.isVisible());
    QCOMPARE(owner.window()->Data1()->Caption(), QStringLiteral("Schedule Item"));
}

QTEST_MAIN(TestEditorCommands)
#include "tst_editorcommands.moc"
