/*
 * Runs one small schedule of on, paused and unreadable rows through minute passes, the catch-up
 * scan, the agenda and the two row listings, and checks which rows show up. Before each test
 * init() builds a new database in a temporary directory, switches some rows off in the file and
 * loads it into m_snapshot, which the tests read. Database ids count from 1 and snapshot rows from
 * 0, so ids 1, 3 and 5 are rows 0, 2 and 4. A test that changes the file has to call load() again
 * before the snapshot shows it.
 */
#include "data/ScheduleLoader.h"
#include "data/ScheduleTable.h"
#include "engine/Agenda.h"
#include "engine/EngineState.h"
#include "engine/LatestDueScan.h"
#include "engine/MinuteLedger.h"
#include "engine/OccurrenceSearch.h"
#include "engine/SnapshotEvaluator.h"
#include "support/RowActionsFakes.h"
#include "support/ScheduleDataFixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <memory>

using namespace ScheduleDataFixtures;

// A paused row fires nowhere: not in a minute pass, not in a catch-up (minute by minute or by the search), not in
// the agenda's list; --next says "paused" for it and --check does not count it. The rows are paused as the list's
// switch pauses them, in the file, and read back by the loader.
namespace {

// A stamp is the sum of a date and a time of day, with the second at 0: at(5, 9, 0) is 5 March
// 2025, 09:00:00.
DateStamp at(int day, int hour, int minute)
{
    return MakeDate(2025, 3, day) + MakeTime(hour, minute, 0);
}

} // namespace

class TestPause : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void passFiresOnlyTheRowsThatAreOn_data();
    void passFiresOnlyTheRowsThatAreOn();
    void catchUpFiresOnlyTheRowsThatAreOn_data();
    void catchUpFiresOnlyTheRowsThatAreOn();
    void agendaListsOnlyTheRowsThatAreOn();
    void nextSaysPausedAndCheckDoesNotCountIt();
    void resumedRowFiresAgain();

private:
    QString dbPath() const { return m_dir->filePath(QStringLiteral("TWell.mdb")); }
    void load()
    {
        // Starts from an empty snapshot, so that a second load in the same test keeps nothing of
        // the first.
        m_snapshot = ScheduleSnapshot();
        RecordingCaption caption;
        RecordingMessageBox messages;
        ScheduleLoader loader(dbPath(), m_snapshot, caption, messages);
        QVERIFY2(loader.LoadSchedules(), qPrintable(loader.lastError()));
    }
    // Lists 5 March from 00:00 to 23:59 in one of two ways. The tests compare the two texts whole,
    // so both ways must agree on order and format as well as on the firings.
    QString agenda(bool walk)
    {
        QString lines;
        QTextStream out(&lines);
        if (walk)
            Agenda::runPasses(m_snapshot, at(5, 0, 0), at(5, 23, 59), out);
        else
            Agenda::searchFirings(m_snapshot, at(5, 0, 0), at(5, 23, 59), out);
        return lines;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    ScheduleSnapshot m_snapshot;
};

void TestPause::init()
{
    // Replacing the pointer also removes the directory of the previous test, so no switch set
    // there carries over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(ScheduleTable::ensureDatabase(dbPath(), nullptr));
    // Both daily rows begin on 1 March, so they are due on 5 March too. One unreadable row stays
    // on and one is paused, which lets the listings tell the two states apart.
    QVERIFY(execSql(dbPath(), {QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime, RepeatTime, "
                                              "EndTime, CycleNo, CyclePeriod) VALUES "
                                              "(1, 'paused daily', '01-Mar-2025 09:00 AM', NULL, NULL, 1, 'days'), "
                                              "(1, 'on daily', '01-Mar-2025 10:00 AM', NULL, NULL, 1, 'days'), "
                                              "(0, 'paused every 10 minutes', '05-Mar-2025 08:00 AM', '00:10', "
                                              "'05-Mar-2025 12:00 PM', NULL, NULL), "
                                              "(1, 'unreadable', 'not a date', NULL, NULL, NULL, NULL), "
                                              "(1, 'paused unreadable', 'no date either', NULL, NULL, NULL, NULL)")}));
    QString error;
    // The ids follow the order of the INSERT into a new table; a row added or moved there changes
    // which ones are paused here.
    for (const qint64 rowId : {1, 3, 5})
        QVERIFY2(ScheduleTable::setRowEnabled(dbPath(), rowId, false, &error), qPrintable(error));
    load();
    QCOMPARE(m_snapshot.ScheduleRowCount, qint64(5));
}

void TestPause::passFiresOnlyTheRowsThatAreOn_data()
{
    QTest::addColumn<DateStamp>("moment");
    QTest::addColumn<QList<int>>("fired");
    // Each moment with an empty list is one at which a paused row would otherwise be due: 08:10 is
    // one 10-minute step after 08:00, and 12:00 is the row's EndTime.
    QTest::newRow("the paused daily row's minute") << at(5, 9, 0) << QList<int>{};
    QTest::newRow("the row that is on") << at(5, 10, 0) << QList<int>{1};
    QTest::newRow("inside the paused repeat window") << at(5, 8, 10) << QList<int>{};
    QTest::newRow("the paused window's last moment") << at(5, 12, 0) << QList<int>{};
}

void TestPause::passFiresOnlyTheRowsThatAreOn()
{
    QFETCH(DateStamp, moment);
    QFETCH(QList<int>, fired);
    EngineState state;
    RecordingRowActions actions;
    SnapshotEvaluator rules(m_snapshot, state, actions);
    // The evaluator takes the time from the shared state, so the moment has to be set before the
    // first EvaluateRow().
    state.PassMoment = moment;
    for (qsizetype row = 0; row < m_snapshot.ScheduleRowCount; ++row)
        rules.EvaluateRow(row);
    QCOMPARE(actions.rows(), fired);
}

void TestPause::catchUpFiresOnlyTheRowsThatAreOn_data()
{
    QTest::addColumn<bool>("search");
    QTest::newRow("minute by minute") << false;
    QTest::newRow("by the occurrence search") << true;
}

// The computer slept from 07:55 to 10:30: the catch-up fires the row that is on, and none of the paused ones that
// fell due meanwhile.
void TestPause::catchUpFiresOnlyTheRowsThatAreOn()
{
    QFETCH(bool, search);
    EngineState state;
    RecordingRowActions actions;
    SnapshotEvaluator rules(m_snapshot, state, actions);
    LatestDueScan scan(state, rules);
    if (search)
        scan.useSearch(&m_snapshot);
    // The range holds 09:00 for row 0, 10:00 for row 1 and sixteen steps of row 2, from 08:00 to
    // 10:30.
    scan.start(MinuteRange{minuteNumber(at(5, 7, 55)), minuteNumber(at(5, 10, 30)), std::nullopt},
               static_cast<qsizetype>(m_snapshot.ScheduleRowCount));
    // With the largest possible limit, a single step() has to report true before the firings are
    // used.
    QVERIFY(scan.step(std::numeric_limits<qint64>::max()));
    FireDue(scan.firings(), at(5, 10, 30), state, rules, nullptr);
    QCOMPARE(actions.rows(), QList<int>{1});
}

void TestPause::agendaListsOnlyTheRowsThatAreOn()
{
    const QString lines = agenda(false);
    QCOMPARE(lines, QStringLiteral("2025-03-05T10:00\t1\tmessage\t-\ton daily\n"));
    QCOMPARE(agenda(true), lines);
    // This range is wider than the agenda's day and would also take in eight 09:00 firings of row
    // 0 and the 25 moments of row 2. It ends at 00:00 on 9 March, ten hours before row 1 is due
    // again.
    const std::vector<Firing> firings =
        firingsBetween(m_snapshot, minuteNumber(at(1, 0, 0)), minuteNumber(at(9, 0, 0)));
    for (const Firing& f : firings)
        QCOMPARE(f.row, 1);
    QCOMPARE(firings.size(), size_t(8)); // 10:00 on each of 1 to 8 March
}

void TestPause::nextSaysPausedAndCheckDoesNotCountIt()
{
    QString next;
    QTextStream nextOut(&next);
    Agenda::listNextFirings(m_snapshot, at(5, 7, 0), nextOut);
    // Paused takes precedence over unreadable: rows 3 and 4 both have a StartTime that cannot be
    // read, but only row 3, which is on, says "never".
    QCOMPARE(next, QStringLiteral("0\tpaused\tmessage\tpaused daily\n"
                                  "1\t2025-03-05T10:00\tmessage\ton daily\n"
                                  "2\tpaused\tprogram\tpaused every 10 minutes\n"
                                  "3\tnever\tmessage\tunreadable\n"
                                  "4\tpaused\tmessage\tpaused unreadable\n"));
    QString check;
    QTextStream checkOut(&check);
    Agenda::listSilentRows(m_snapshot, at(5, 7, 0), checkOut);
    // Row 1 still has firings ahead and rows 0, 2 and 4 are paused, which leaves row 3 alone.
    QCOMPARE(check, QStringLiteral("3\tStartTime\tStartTime \"not a date\" cannot be read as a date or a time, so the "
                                   "row never fires\n"));
}

void TestPause::resumedRowFiresAgain()
{
    QString error;
    QVERIFY2(ScheduleTable::setRowEnabled(dbPath(), 1, true, &error), qPrintable(error));
    QVERIFY2(ScheduleTable::setRowEnabled(dbPath(), 3, true, &error), qPrintable(error));
    load();
    const QString lines = agenda(false);
    // Row 2 opens the day at 08:00, so its line must come first.
    QVERIFY2(lines.startsWith(QStringLiteral("2025-03-05T08:00\t2\tprogram\t-\tpaused every 10 minutes\n")),
             qPrintable(lines));
    // Row 2 is also due at 09:00, on its sixth step, so the line is looked for anywhere in the
    // text and not at a fixed place.
    QVERIFY2(lines.contains(QStringLiteral("2025-03-05T09:00\t0\tmessage\t-\tpaused daily\n")), qPrintable(lines));
    QCOMPARE(agenda(true), lines);
}

// Runs without a GUI application; captions and message boxes are recorded by the fakes.
QTEST_GUILESS_MAIN(TestPause)
#include "tst_pause.moc"
