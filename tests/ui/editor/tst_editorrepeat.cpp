/*
 * Drives the schedule editor form through its own widgets and checks the repeat rule it writes
 * against the database file itself. Table-driven cases set start, number and period, tick boxes or
 * pick a place, save through Data1(), read the row back over a separate read-only connection, then
 * reload the row into the form. The opposite direction writes a Rule into the file by SQL before
 * the form is shown and checks what the controls display. The member helpers only type and pick;
 * what gets stored is read by readStored, so a form that merely remembers its own state cannot
 * pass.
 */
#include "data/ScheduleTable.h"
#include "support/EditorFixtures.h"
#include "support/ScheduleDataFixtures.h"
#include "ui/editor/EditorControls.h"
#include "ui/editor/RecordNavigator.h"
#include "ui/editor/frmSchedItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace EditorFixtures;

namespace {

// The columns of table Schedules, and the Rule, CycleNo and CyclePeriod of its first row, as the file holds them.
struct Stored
{
    // In table order, since the list is compared whole with ScheduleTable::columnNames(). It stays
    // empty when the database cannot be opened.
    QStringList columns;
    // These stay invalid when there is no row, and rule is null when the table has no Rule column,
    // so toString() gives an empty text and toInt() gives 0.
    QVariant rule, cycleNo, cyclePeriod;
};

Stored readStored(const QString& path)
{
    Stored stored;
    {
        // The inner block makes db and q go out of scope before removeDatabase; Qt warns and
        // leaves queries unusable if a connection is removed while objects still use it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("repeat-reader"));
        db.setDatabaseName(path);
        // Reading must not alter the file whose columns are being checked. The option has to be
        // set before open() to take effect.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT name FROM pragma_table_info('Schedules')"));
            while (q.next())
                stored.columns << q.value(0).toString();
            // Naming a missing column would make the whole SELECT fail, so a table without Rule
            // gets NULL in its place; the cycle values keep positions 1 and 2 either way.
            const bool hasRule = stored.columns.contains(QStringLiteral("Rule"));
            q.exec(hasRule ? QStringLiteral("SELECT Rule, CycleNo, CyclePeriod FROM Schedules ORDER BY rowid")
                           : QStringLiteral("SELECT NULL, CycleNo, CyclePeriod FROM Schedules ORDER BY rowid"));
            if (q.next()) {
                stored.rule = q.value(0);
                stored.cycleNo = q.value(1);
                stored.cyclePeriod = q.value(2);
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("repeat-reader"));
    return stored;
}

} // namespace

// The repeats beside the plain cycles, made with the editor's own controls: weeks with weekday boxes, months and
// years on the n-th or last weekday or on the last day; what they store, the cycle stored beside them for older
// copies, and the Next line.
class TestEditorRepeat : public EditorTestCase
{
    Q_OBJECT

private slots:
    // Qt Test pairs each test with the slot of the same name plus _data and runs the test once for
    // each row that slot adds.
    void choiceIsStoredAsRule_data();
    void choiceIsStoredAsRule();
    void ruleOfARowIsShown_data();
    void ruleOfARowIsShown();
    void ruleOfAnotherProgramIsKept();
    void repeatControlsHaveTheirHelpTopic();

private:
    QList<RowValues> initialRows() const override
    {
        // 6 January 1997 is a Monday. The tests that do not set a start of their own rely on this
        // weekday.
        return {messageRow(QStringLiteral("first"), QStringLiteral("06-Jan-1997 09:00 AM"))};
    }
    void setCycle(const QString& number, const QString& period)
    {
        auto* cycle = child<QLineEdit>("txtCycle");
        cycle->setFocus(Qt::TabFocusReason);
        // Selecting everything first makes the typed digits replace the old number instead of
        // being added to it.
        cycle->selectAll();
        QTest::keyClicks(cycle, number);
        // Moving the focus on ends the edit of the number before the period changes.
        child<QComboBox>("cmbCycle")->setFocus(Qt::TabFocusReason);
        child<QComboBox>("cmbCycle")->setCurrentText(period);
    }
    void setStart(const QString& start)
    {
        auto* field = child<QLineEdit>("txtDate1st");
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClicks(field, start);
        // Tab leaves the field, so the new start is finished before a caller goes on to choose a
        // cycle that depends on its weekday.
        QTest::keyClick(field, Qt::Key_Tab);
    }
};

void TestEditorRepeat::choiceIsStoredAsRule_data()
{
    // The values of each row below must follow the order and types of these columns, and QFETCH
    // must name the same types.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("days"); // weekday boxes to tick (their names), "-" to clear one first
    // As the rows show, 0 is on the day itself, 1 the n-th weekday, 2 the last weekday and 3 the
    // last day of the month.
    QTest::addColumn<int>("place");    // index in cmbCycleOn, -1 to leave it
    QTest::addColumn<QString>("rule"); // the stored Rule; empty: the file keeps its eight columns
    // One weekday in weeks gives the number times 7 days, so 2 weeks give 14. An n-th or last
    // weekday gives 7 days whatever the interval, and several weekdays or a last day give 1 day.
    // The days of the rule then all fall on the plain cycle too, which also hits others.
    QTest::addColumn<int>("cycleNo");  // the cycle stored beside it
    QTest::addColumn<QString>("cyclePeriod");
    QTest::addColumn<QString>("next"); // the Next line, from the clock's 5 January 1997 10:00

    // Monday 6 January 1997: its box is ticked when weeks are first chosen.
    QTest::newRow("weekdays") << "06-Jan-1997 09:00 AM"
                              << "1"
                              << "weeks"
                              << "chkTue,chkWed,chkThu,chkFri" << -1 << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" << 1
                              << "days"
                              << "Next: Mon 06-Jan-1997 09:00";
    // With Monday cleared, the start on the 6th is no longer a day of the rule, so the Next line
    // moves to Tuesday the 7th.
    QTest::newRow("every other week on Tuesday and Thursday")
        << "06-Jan-1997 09:00 AM"
        << "2"
        << "weeks"
        << "-chkMon,chkTue,chkThu" << -1 << "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH" << 1 << "days"
        << "Next: Tue 07-Jan-1997 09:00";
    // No box is ticked by the test: TU comes from the weekday of the start alone.
    QTest::newRow("every other Tuesday from a Tuesday") << "07-Jan-1997 09:00 AM"
                                                        << "2"
                                                        << "weeks"
                                                        << "" << -1 << "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU" << 14 << "days"
                                                        << "Next: Tue 07-Jan-1997 09:00";
    // The start need not fit the rule. The 6th is not a last day, so the first reminder is the
    // 31st.
    QTest::newRow("the last day of the month") << "06-Jan-1997 09:00 AM"
                                               << "1"
                                               << "months"
                                               << "" << 3 << "FREQ=MONTHLY;BYMONTHDAY=-1" << 1 << "days"
                                               << "Next: Fri 31-Jan-1997 09:00";
    QTest::newRow("the 1st Monday") << "06-Jan-1997 09:00 AM"
                                    << "1"
                                    << "months"
                                    << "" << 1 << "FREQ=MONTHLY;BYDAY=1MO" << 7 << "days"
                                    << "Next: Mon 06-Jan-1997 09:00";
    // From the 1st Monday, the last Monday of the month: the 27th.
    QTest::newRow("the last Monday") << "06-Jan-1997 09:00 AM"
                                     << "1"
                                     << "months"
                                     << "" << 2 << "FREQ=MONTHLY;BYDAY=-1MO" << 7 << "days"
                                     << "Next: Mon 27-Jan-1997 09:00";
    // The 14th is the second Tuesday because the 7th is the first; the place number comes from the
    // start date.
    QTest::newRow("the second Tuesday, every third month")
        << "14-Jan-1997 09:00 AM"
        << "3"
        << "months"
        << "" << 1 << "FREQ=MONTHLY;INTERVAL=3;BYDAY=2TU" << 7 << "days"
        << "Next: Tue 14-Jan-1997 09:00";
    // The 27th is both the fourth and the last Thursday of that November, so this row tells place
    // 1 (4TH) from place 2, which would give -1TH.
    QTest::newRow("the fourth Thursday of November") << "27-Nov-1997 09:00 AM"
                                                     << "1"
                                                     << "years"
                                                     << "" << 1 << "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH" << 7 << "days"
                                                     << "Next: Thu 27-Nov-1997 09:00";
    // BYMONTHDAY=-1 rather than 28 keeps the rule on the 29th in a leap year.
    QTest::newRow("the last day of February") << "28-Feb-1997 09:00 AM"
                                              << "1"
                                              << "years"
                                              << "" << 3 << "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1" << 1 << "days"
                                              << "Next: Fri 28-Feb-1997 09:00";
    // On the day: the plain monthly cycle, as before; the file gets no column.
    QTest::newRow("months on the day is the plain cycle") << "06-Jan-1997 09:00 AM"
                                                          << "1"
                                                          << "months"
                                                          << "" << 0 << "" << 1 << "months"
                                                          << "Next: Mon 06-Jan-1997 09:00";
    QTest::newRow("days are the plain cycle") << "06-Jan-1997 09:00 AM"
                                              << "2"
                                              << "days"
                                              << "" << -1 << "" << 2 << "days"
                                              << "Next: Mon 06-Jan-1997 09:00";
}

void TestEditorRepeat::choiceIsStoredAsRule()
{
    QFETCH(QString, start);
    QFETCH(QString, number);
    QFETCH(QString, period);
    QFETCH(QString, days);
    QFETCH(int, place);
    QFETCH(QString, rule);
    QFETCH(int, cycleNo);
    QFETCH(QString, cyclePeriod);
    QFETCH(QString, next);

    frmSchedItem* w = shown();
    // The start goes first, because choosing weeks ticks the box of the start's weekday and the
    // month places are counted from its date.
    setStart(start);
    setCycle(number, period);
    // Skipping empty parts matters for rows without boxes: splitting an empty text would otherwise
    // give one empty name to look up.
    for (const QString& box : days.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const bool clear = box.startsWith(QLatin1Char('-'));
        auto* check = child<QCheckBox>(qPrintable(clear ? box.mid(1) : box));
        QVERIFY(check && check->isVisible());
        check->setCheckState(clear ? Qt::Unchecked : Qt::Checked);
    }
    auto* on = child<QComboBox>("cmbCycleOn");
    QCOMPARE(on->isVisible(), period == QLatin1String("months") || period == QLatin1String("years"));
    QCOMPARE(child<QCheckBox>("chkMon")->isVisible(), period == QLatin1String("weeks"));
    if (place >= 0) {
        on->setCurrentIndex(place);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // the test emits it to stand for the pick.
        emit on->activated(place);
    }
    // Checked before saving, so the line has to follow the controls and not the stored row.
    QCOMPARE(child<QLabel>("lblNextFiring")->text(), next);
    QVERIFY(w->Data1()->Update());

    const Stored stored = readStored(m_bed->databasePath());
    if (rule.isEmpty()) {
        QCOMPARE(stored.columns, ScheduleTable::columnNames());
    } else {
        QCOMPARE(stored.rule.toString(), rule);
    }
    QCOMPARE(stored.cycleNo.toInt(), cycleNo);
    QCOMPARE(stored.cyclePeriod.toString(), cyclePeriod);
    // Shown again as stored: the rule's own interval and unit, not the cycle beside it.
    QVERIFY(w->Data1()->MoveFirst());
    // For every other Tuesday the file holds 14 days, yet the form must show 2 and weeks again.
    QCOMPARE(child<QLineEdit>("txtCycle")->text(), number);
    QCOMPARE(child<QComboBox>("cmbCycle")->currentText(), period);
    QCOMPARE(child<QLabel>("lblNextFiring")->text(), next);
}

void TestEditorRepeat::ruleOfARowIsShown_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("ticked");
    // Here the place is the text shown in cmbCycleOn, not an index; empty means the box is hidden.
    QTest::addColumn<QString>("place");

    QTest::newRow("weekends") << "FREQ=WEEKLY;BYDAY=SA,SU"
                              << "weeks"
                              << "chkSat,chkSun"
                              << "";
    // The rule's own weekday, although the 1st reminder is a Monday.
    QTest::newRow("second Tuesday") << "freq=monthly;byday=2tu"
                                    << "months"
                                    << ""
                                    << "on the 2nd Tuesday";
    QTest::newRow("last day of November") << "FREQ=YEARLY;BYMONTH=11;BYMONTHDAY=-1"
                                          << "years"
                                          << ""
                                          << "on the last day of November";
}

void TestEditorRepeat::ruleOfARowIsShown()
{
    QFETCH(QString, rule);
    QFETCH(QString, period);
    QFETCH(QString, ticked);
    QFETCH(QString, place);
    // The column is added before the form is shown, so the form meets it on loading. The plain
    // cycle of 1 day differs from every expected period, so a form that ignored the rule would
    // show days and fail.
    QVERIFY(ScheduleDataFixtures::execSql(
        m_bed->databasePath(),
        {QStringLiteral("ALTER TABLE Schedules ADD COLUMN Rule TEXT"),
         QStringLiteral("UPDATE Schedules SET Rule = '%1', CycleNo = 1, CyclePeriod = 'days'").arg(rule)}));
    shown();
    QCOMPARE(child<QComboBox>("cmbCycle")->currentText(), period);
    const QStringList boxes{"chkMon", "chkTue", "chkWed", "chkThu", "chkFri", "chkSat", "chkSun"};
    for (const QString& box : boxes) {
        auto* check = child<QCheckBox>(qPrintable(box));
        QCOMPARE(check->isVisible(), period == QLatin1String("weeks"));
        // Splitting an empty text gives a list with one empty entry, which matches no box name, so
        // rows without ticks expect all seven unchecked.
        QCOMPARE(check->isChecked(), ticked.split(QLatin1Char(',')).contains(box));
    }
    auto* on = child<QComboBox>("cmbCycleOn");
    QCOMPARE(on->isVisible(), !place.isEmpty());
    if (!place.isEmpty())
        QCOMPARE(on->currentText(), place);
    // The text label is for rules the controls cannot express; these they can.
    QVERIFY(!child<QLabel>("lblRule")->isVisible());
    // Showing is no change: leaving the row saves nothing.
    QVERIFY(!shown()->Data1()->hasPendingChanges());
}

// A rule of a shape the controls cannot show: shown as text, and a save of the row's other fields keeps it; a cycle
// period the user picks replaces it.
void TestEditorRepeat::ruleOfAnotherProgramIsKept()
{
    // The last working day of the month: BYSETPOS=-1 takes the last of all Mondays to Fridays,
    // such as Friday 31 January 1997. cmbCycleOn offers a single weekday or the last day, so
    // neither fits.
    const QString rule = QStringLiteral("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1");
    QVERIFY(ScheduleDataFixtures::execSql(
        m_bed->databasePath(),
        {QStringLiteral("ALTER TABLE Schedules ADD COLUMN Rule TEXT"),
         QStringLiteral("UPDATE Schedules SET Rule = '%1', CycleNo = 1, CyclePeriod = 'days'").arg(rule)}));
    frmSchedItem* w = shown();
    auto* label = child<QLabel>("lblRule");
    QVERIFY(label->isVisible());
    // The label may hold words around the rule, so only containment is checked, and the whole text
    // is printed on failure.
    QVERIFY2(label->text().contains(rule), qPrintable(label->text()));
    QVERIFY(!child<QComboBox>("cmbCycleOn")->isVisible());
    QVERIFY(!child<QCheckBox>("chkMon")->isVisible());

    auto* message = child<QLineEdit>("txtMsg");
    message->setFocus(Qt::TabFocusReason);
    message->selectAll();
    QTest::keyClicks(message, QStringLiteral("changed"));
    // The number of the cycle beside it is another field as well.
    auto* cycle = child<QLineEdit>("txtCycle");
    // Only the number is edited and cmbCycle is left alone, which is why setCycle is not used:
    // picking a period would replace the rule.
    cycle->setFocus(Qt::TabFocusReason);
    cycle->selectAll();
    QTest::keyClicks(cycle, QStringLiteral("3"));
    QVERIFY(w->Data1()->Update());
    Stored stored = readStored(m_bed->databasePath());
    QCOMPARE(stored.rule.toString(), rule);
    // The number is saved beside the unchanged rule, so the row now holds 3 days.
    QCOMPARE(stored.cycleNo.toInt(), 3);
    QCOMPARE(stored.cyclePeriod.toString(), QStringLiteral("days"));
    QVERIFY(label->isVisible());

    // A period the user picks replaces it: weeks on the 1st reminder's Monday.
    setCycle(QStringLiteral("1"), QStringLiteral("weeks"));
    // The label goes as soon as the period is picked, before any save.
    QVERIFY(!label->isVisible());
    QVERIFY(child<QCheckBox>("chkMon")->isChecked());
    QVERIFY(w->Data1()->Update());
    stored = readStored(m_bed->databasePath());
    QCOMPARE(stored.rule.toString(), QStringLiteral("FREQ=WEEKLY;BYDAY=MO"));
    // One weekday each week gives 1 times 7 days; the 3 saved earlier is overwritten.
    QCOMPARE(stored.cycleNo.toInt(), 7);
    QCOMPARE(stored.cyclePeriod.toString(), QStringLiteral("days"));
}

void TestEditorRepeat::repeatControlsHaveTheirHelpTopic()
{
    // Called for its effect alone: the widgets looked up below belong to the form.
    shown();
    // The first and last weekday boxes stand for the row of seven.
    for (const char* name : {"chkMon", "chkSun", "cmbCycleOn", "lblRule"})
        QCOMPARE(frmSchedItem::helpTopicOf(child<QWidget>(name)), frmSchedItem::RepeatRuleTopic);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestEditorRepeat)
#include "tst_editorrepeat.moc"
