#include "engine/Agenda.h"
#include "engine/FiringActions.h"
#include "engine/MinuteLedger.h"
#include "engine/SnapshotEvaluator.h"
#include "engine/TickDriver.h"
#include "platform/gui/Twips.h"
#include "support/EngineFakes.h"
#include "support/FixedScreen.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QTest>

// tickwell-agenda and the running program list the same firings on the days the clocks change: the program is
// driven by a wall clock that follows the time zone (Europe/London, pinned by the test environment) tick by tick
// through the night, the agenda is asked about the same minutes, and the two lists are compared line by line.

namespace {

// Writes each firing as the agenda writes its lines: the minute it fires in, the row, the kind, final or not,
// the text.
class LineRecorder final : public RowActions
{
public:
    LineRecorder(const ScheduleSnapshot& snapshot, const EngineState& state) : m_snapshot(snapshot), m_state(state) {}
    void ShowReminder(qsizetype row, const EvaluatedRow& evaluated) override { record(row, evaluated, "message"); }
    void LaunchProgram(qsizetype row, const EvaluatedRow& evaluated) override { record(row, evaluated, "program"); }
    QString lines;

private:
    void record(qsizetype row, const EvaluatedRow& evaluated, const char* kind)
    {
        lines += minuteText(m_state.PassMinute) + QLatin1Char('\t') + QString::number(row) + QLatin1Char('\t') +
                 QLatin1String(kind) + QLatin1Char('\t') + QLatin1String(evaluated.IsFinal ? "final" : "-") +
                 QLatin1Char('\t') + m_snapshot.ScheduleRows.at(Col::MessageTxt, row).toText() + QLatin1Char('\n');
    }
    const ScheduleSnapshot& m_snapshot;
    const EngineState& m_state;
};

qsizetype AddRow(ScheduleSnapshot& snapshot, bool message, const QString& text, DateStamp start,
                 const QString& repeat = QString(), DateStamp end = 0)
{
    ScheduleGrid& grid = snapshot.ScheduleRows;
    const qsizetype row = grid.rows();
    for (int c = 0; c < Col::Count; ++c)
        grid.column(c).emplace_back();
    grid.at(Col::MsgFlag, row) = Cell::boolean(message);
    grid.at(Col::MessageTxt, row) = Cell::text(text);
    grid.at(Col::StartTime, row) = Cell::text(normalStampText(start));
    if (!repeat.isEmpty())
        grid.at(Col::RepeatTime, row) = Cell::text(repeat);
    if (end > 0)
        grid.at(Col::EndTime, row) = Cell::text(normalStampText(end));
    snapshot.ScheduleRowCount = row + 1;
    return row;
}

ScheduleSnapshot NightRows(DateStamp day)
{
    ScheduleSnapshot snapshot;
    AddRow(snapshot, true, QStringLiteral("every 10 minutes"), day, QStringLiteral("00:10"), day + MakeTime(4, 0, 0));
    AddRow(snapshot, true, QStringLiteral("at 01:30"), day + MakeTime(1, 30, 0));
    AddRow(snapshot, false, QStringLiteral("/usr/bin/true at 01:45"), day + MakeTime(1, 45, 0));
    AddRow(snapshot, true, QStringLiteral("every 25 minutes"), day + MakeTime(0, 5, 0), QStringLiteral("00:25"),
           day + MakeTime(3, 55, 0));
    // The last Sunday of the month (the nights the clocks change in Europe) by a Rule, from four weeks before.
    const qsizetype ruled =
        AddRow(snapshot, true, QStringLiteral("last Sunday at 01:40"), day - 28 + MakeTime(1, 40, 0));
    snapshot.ScheduleRows.addColumn(Col::Rule);
    snapshot.ScheduleRows.at(Col::Rule, ruled) = Cell::text(QStringLiteral("FREQ=MONTHLY;BYDAY=-1SU"));
    return snapshot;
}

// What the running program fires from `firstUtc` for `seconds` seconds of real time, its clock the local wall
// clock of the pinned time zone, its ledger saying the minute before the first was done.
QString ProgramLines(ScheduleSnapshot snapshot, qint64 firstUtc, qint64 seconds)
{
    const auto wall = [](qint64 utcMs) {
        return stampFromDateTime(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime));
    };
    ManualClock clock(wall(firstUtc * 1000));
    EngineState state;
    FixedScreen screen(12000, 9000);
    RecordingClockView clockWindow;
    RecordingReminderView reminder;
    RecordingEditorView editor;
    RecordingPassFinisher finisher;
    LineRecorder recorder(snapshot, state);
    // The clock read row by row, as the rules read it; the agenda takes the readings from the pass moment. The two
    // lists agreeing shows that both ways give the same firings.
    SnapshotEvaluator rules(snapshot, state, recorder);
    TickDriver driver(
        clock, state, snapshot, screen, clockWindow, reminder, editor, [] { return true; }, rules, finisher);
    driver.ledger().setLastPassMinute(minuteNumber(clock.now()) - 1);
    for (qint64 ms = firstUtc * 1000; ms < (firstUtc + seconds) * 1000; ms += 500) {
        clock.set(wall(ms));
        driver.tick();
    }
    return recorder.lines;
}

QString AgendaLines(ScheduleSnapshot snapshot, DateStamp from, DateStamp to)
{
    QString text;
    QTextStream out(&text);
    Agenda::runPasses(snapshot, from, to, out);
    return text;
}

} // namespace

class TestAgendaAgreement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::pinLocale(QStringLiteral("en_GB")); }
    void nightTheClocksChange_data();
    void nightTheClocksChange();
};

void TestAgendaAgreement::nightTheClocksChange_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("realHours");
    QTest::addColumn<QStringList>("expectedAround");
    // 29 March 2026: 01:00 GMT becomes 02:00 BST. What falls due from 01:00 to 01:59 comes at 02:00, each row
    // once; the program row is started once.
    QTest::newRow("clocks go forward")
        << QDate(2026, 3, 29) << 3
        << QStringList{QStringLiteral("2026-03-29T00:50\t0\tmessage\t-\tevery 10 minutes"),
                       QStringLiteral("2026-03-29T02:00\t0\tmessage\t-\tevery 10 minutes"),
                       QStringLiteral("2026-03-29T02:00\t1\tmessage\tfinal\tat 01:30"),
                       QStringLiteral("2026-03-29T02:00\t2\tprogram\tfinal\t/usr/bin/true at 01:45"),
                       QStringLiteral("2026-03-29T02:00\t3\tmessage\t-\tevery 25 minutes"),
                       QStringLiteral("2026-03-29T02:00\t4\tmessage\t-\tlast Sunday at 01:40")};
    // 25 October 2026: 02:00 BST becomes 01:00 GMT. The hour from 01:00 is lived twice and run once.
    QTest::newRow("clocks go back")
        << QDate(2026, 10, 25) << 5
        << QStringList{QStringLiteral("2026-10-25T01:30\t1\tmessage\tfinal\tat 01:30"),
                       QStringLiteral("2026-10-25T01:45\t2\tprogram\tfinal\t/usr/bin/true at 01:45"),
                       QStringLiteral("2026-10-25T01:40\t4\tmessage\t-\tlast Sunday at 01:40")};
}

void TestAgendaAgreement::nightTheClocksChange()
{
    QFETCH(QDate, day);
    QFETCH(int, realHours);
    QFETCH(QStringList, expectedAround);
    const DateStamp midnight = MakeDate(day.year(), day.month(), day.day());
    const qint64 firstUtc = QDateTime(day, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    // Four hours of wall clock, whichever way the clocks change.
    const QString program = ProgramLines(NightRows(midnight), firstUtc, realHours * 3600);
    const QString agenda = AgendaLines(NightRows(midnight), midnight, midnight + MakeTime(3, 59, 0));
    QCOMPARE(program.split(u'\n'), agenda.split(u'\n'));
    const QStringList lines = agenda.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : expectedAround)
        QVERIFY2(lines.count(line) == 1, qPrintable(line + QStringLiteral("\n---\n") + agenda));
    // Each wall-clock minute at most once per row.
    QStringList minuteAndRow;
    for (const QString& line : lines)
        minuteAndRow << line.section(u'\t', 0, 1);
    QCOMPARE(minuteAndRow.removeDuplicates(), 0);
}

QTEST_GUILESS_MAIN(TestAgendaAgreement)
#include "tst_agendaagreement.moc"
