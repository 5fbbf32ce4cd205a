/*
 * Runs the reminder engine against a hand-driven clock and compares the batches shown and the
 * history written with expected text. Rows builds the schedule, StateFolder holds what survives a
 * restart, and Run wires the real driver, rules, actions and log to recording fakes. Each test
 * fills Rows, creates a Run, and lets tickUntil move the clock while tickOnce collects what was
 * shown; outcomes then reads the history back from disk. A restart is a second Run on the same
 * clock, schedule and StateFolder, so the folder must outlive each Run and the old Run must be
 * gone before the next begins.
 */
#include "data/HistoryFile.h"
#include "data/LedgerStateFile.h"
#include "data/SnoozeFile.h"
#include "engine/FiringActions.h"
#include "engine/MinuteLedger.h"
#include "engine/ReminderLog.h"
#include "engine/SnapshotEvaluator.h"
#include "engine/TickDriver.h"
#include "support/EngineFakes.h"
#include "support/FixedScreen.h"
#include "support/RecordingMessageBox.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

// Snooze and the history with the real tick, rules and firing actions on a manual clock: when a snoozed batch
// comes back, when it is dropped, how it lasts across a restart and a machine that was off, and which outcome each
// entry leaves in the history.

namespace {

// Every moment lies on one fixed day, so cases differ only in time of day. A DateStamp counts in
// days: date and time are simply added, and a second is 1/86400.
DateStamp At(int hour, int minute, int second = 0)
{
    return MakeDate(2026, 12, 21) + MakeTime(hour, minute, second);
}

// Stands in for the ledger file. It sits in StateFolder rather than in Run, so a second Run finds
// the last pass minute of the first and can work out how long the program was off.
class MemoryLedger final : public LedgerStore
{
public:
    std::optional<DateStamp> readLastPassMinute() override { return stored; }
    bool writeLastPassMinute(DateStamp minute) override
    {
        stored = minute;
        return true;
    }
    // Empty until the first write, which reads as "no pass so far". Public so that a test can set
    // an earlier last pass without running one.
    std::optional<DateStamp> stored;
};

// The files a run keeps in the state folder, which outlast the run.
struct StateFolder
{
    QTemporaryDir dir;
    MemoryLedger ledger;
    // Only the temporary folder itself exists at first. The tickwell subfolder in both paths does
    // not, which lets a test decide whether it can be created.
    QString history() const { return dir.filePath(QStringLiteral("tickwell/history")); }
    QString snoozed() const { return dir.filePath(QStringLiteral("tickwell/snoozed")); }
};

// One run of the program's engine, with the reminder log on the state folder.
struct Run
{
    // Clock and schedule are references because they belong to the test and carry on across a
    // restart; the engine state, the windows and the log are members and start afresh with each
    // Run.
    ManualClock& clock;
    ScheduleSnapshot& snapshot;
    EngineState state;
    FixedScreen screen{12000, 9000};
    RecordingClockView clockWindow;
    RecordingReminderView reminder;
    RecordingEditorView editor;
    RecordingBeeper beeper;
    RecordingMessageBox messages;
    RecordingProgramStarter starter;
    // Members are built in the order of declaration and destroyed in reverse. The log takes
    // messages, and actions, rules and driver take references to members above them, so moving a
    // line can hand out an object that is not built yet.
    ReminderLog log;
    FiringActions actions{state, snapshot, screen, reminder, editor, beeper, messages, starter};
    SnapshotEvaluator rules{snapshot, state, actions};
    TickDriver driver{clock,
                      state,
                      snapshot,
                      screen,
                      clockWindow,
                      reminder,
                      editor,
                      [this] {
                          // The schedule is already in memory, so this callback reads nothing: it
                          // brings the row count in line with the grid and reports success.
                          snapshot.ScheduleRowCount = snapshot.ScheduleRows.rows();
                          return true;
                      },
                      rules,
                      actions};
    // The entries' message lines of every batch shown, each batch as "hh:mm: line | line".
    QStringList batches;

    // The default of 1440 minutes is a whole day, more than any gap in these tests, so the
    // catch-up limit matters only where a test passes a smaller number.
    Run(ManualClock& c, ScheduleSnapshot& s, StateFolder& folder, int catchUpMinutes = 1440)
        : clock(c), snapshot(s), log(messages, folder.history(), folder.snoozed())
    {
        driver.setLedgerStore(&folder.ledger);
        driver.ledger().setCatchUpMinutes(catchUpMinutes);
        // Driver and actions get the same log, so what either of them reports ends up in one
        // history and one list of snoozes.
        driver.setReminderLog(&log, &actions);
        actions.setReminderLog(&log);
    }
    void tickOnce()
    {
        // A batch is recognised by the show counter going up during the tick, not by the window
        // being visible, so a batch that replaces an open window is recorded too.
        const int shows = reminder.shows;
        driver.tick();
        if (reminder.shows != shows) {
            QStringList lines;
            // Keeps the text of column 5, and of column 2 except where it begins with "1st" or a
            // dash. What remains is joined, for example to "09:00: Tea | Water".
            for (const CanvasWrite& w : reminder.writes) {
                if (w.column == 5 ||
                    (w.column == 2 && !w.text.startsWith(QLatin1String("1st")) && !w.text.startsWith(QLatin1Char('-'))))
                    lines << w.text;
            }
            batches << FormatStamp(clock.now(), u"hh:mm") + QStringLiteral(": ") + lines.join(QStringLiteral(" | "));
            // The batch as plain text (the desktop notification's body) has the canvas's entries and notes.
            QCOMPARE(reminder.plainLines, lines);
        }
    }
    // Ticks every half second until the clock reaches `until` (not included).
    void tickUntil(DateStamp until)
    {
        // The quarter second is half a step. Half seconds added up as fractions of a day can land
        // a hair below the target, and without the margin that would give one tick too many. Until
        // 09:12:00 the last tick is at 09:11:59.5, and the clock is left at 09:12:00 with that
        // moment not yet ticked. A clock already at or past the target gives no tick.
        while (clock.now() < until - 0.25 / 86400.0) {
            tickOnce();
            clock.advanceSeconds(0.5);
        }
    }
};

struct Rows
{
    ScheduleSnapshot snapshot;
    // Start and end go in as text made by normalStampText. A repeat or end that is not given
    // leaves its cell as it was created.
    qsizetype add(bool message, const QString& text, DateStamp start, const QString& repeat = QString(),
                  std::optional<DateStamp> end = std::nullopt)
    {
        ScheduleGrid& grid = snapshot.ScheduleRows;
        const qsizetype row = grid.rows();
        // Every column gets a new cell before any is filled, because the grid is stored by column
        // and a row exists only when all columns have the same length.
        for (int c = 0; c < Col::Count; ++c)
            grid.column(c).emplace_back();
        grid.at(Col::MsgFlag, row) = Cell::boolean(message);
        grid.at(Col::MessageTxt, row) = Cell::text(text);
        grid.at(Col::StartTime, row) = Cell::text(normalStampText(start));
        if (!repeat.isEmpty())
            grid.at(Col::RepeatTime, row) = Cell::text(repeat);
        if (end)
            grid.at(Col::EndTime, row) = Cell::text(normalStampText(*end));
        snapshot.ScheduleRowCount = row + 1;
        // Goes up with each change to the rows, here, in remove and in the edits the tests make
        // directly, so that a changed schedule can be told from the one before.
        ++snapshot.generation;
        return row;
    }
    void remove(qsizetype row)
    {
        ScheduleGrid& grid = snapshot.ScheduleRows;
        // The same index leaves every column, so the cells of later rows move up together: with
        // Tea in row 0 deleted, Water goes from row 1 to row 0.
        for (int c = 0; c < Col::Count; ++c)
            grid.column(c).erase(grid.column(c).begin() + row);
        snapshot.ScheduleRowCount = grid.rows();
        ++snapshot.generation;
    }
};

// Reads the file anew instead of asking the log, so it proves what reached the disk. An entry
// becomes, for example, "09:00 snoozed until 09:10 Tea"; the "until" part appears only where the
// entry has a time to come back.
QStringList outcomes(const StateFolder& folder)
{
    QStringList words;
    for (const HistoryEntry& entry : HistoryFile(folder.history()).read().entries)
        words << FormatStamp(entry.shown, u"hh:mm") + QLatin1Char(' ') + outcomeWord(entry.outcome) +
                     (entry.back ? QStringLiteral(" until ") + FormatStamp(*entry.back, u"hh:mm") : QString()) +
                     QLatin1Char(' ') + entry.text;
    return words;
}

} // namespace

// Qt Test runs the private slots in order and calls a test once per row of the function with the
// same name plus _data. Every test makes its own schedule, folder and clock, so none depends on
// what another left behind.
class SnoozeTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, so that texts compared word for word do not depend on the locale
    // of the machine.
    void initTestCase() { TestEnvironment::pinLocale(QStringLiteral("en_GB")); }

    void snoozedBatch_data();
    void snoozedBatch();
    void outcomesOfTheWindowAndPrograms_data();
    void outcomesOfTheWindowAndPrograms();
    void catchUpCutSaysSoAndRecordsTheMissed();
    void unwritableStateFolderKeepsSnoozingInMemory();
    void damagedSnoozeFileIsToldOnceAndTheRestFires();
};

void SnoozeTest::snoozedBatch_data()
{
    // Every case: "Tea" (and, where the case has it, "Water" as a second entry of the same batch) fires at 09:00
    // and is snoozed at pressedAt; then `then` happens; the run goes on to 09:12 (or as far as the case says).
    QTest::addColumn<DateStamp>("pressedAt");
    // QFETCH finds a column by the name of the variable it fills, so a column renamed here must be
    // renamed in the test as well.
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QStringList>("batches");
    QTest::addColumn<QStringList>("history");

    // 09:00:00 plus 10 minutes is exactly 09:10:00, and a pass at that very moment counts, so the
    // batch does not slip to 09:11. The last two history lines belong to the second showing, which
    // nobody answers.
    QTest::newRow("snooze 10 at 09:00: one batch at 09:10")
        << At(9, 0, 0) << 10 << QString()
        << QStringList{QStringLiteral("09:00: Tea | Water"),
                       QStringLiteral("09:10: Tea  (snoozed from 09:00) | Water  (snoozed from 09:00)")}
        << QStringList{QStringLiteral("09:00 snoozed until 09:10 Tea"),
                       QStringLiteral("09:00 snoozed until 09:10 Water"), QStringLiteral("09:10 timeout Tea"),
                       QStringLiteral("09:10 timeout Water")};
    // The first minute pass at or after the moment plus the interval.
    QTest::newRow("pressed at 09:00:30 with 5 minutes: back at 09:06")
        << At(9, 0, 30) << 5 << QString()
        << QStringList{QStringLiteral("09:00: Tea | Water"),
                       QStringLiteral("09:06: Tea  (snoozed from 09:00) | Water  (snoozed from 09:00)")}
        << QStringList{QStringLiteral("09:00 snoozed until 09:06 Tea"),
                       QStringLiteral("09:00 snoozed until 09:06 Water"), QStringLiteral("09:06 timeout Tea"),
                       QStringLiteral("09:06 timeout Water")};
    // Tea repeats every 5 minutes: its 09:05 firing comes before the snooze and shows it instead.
    QTest::newRow("the row's next firing comes first: dropped")
        << At(9, 0, 0) << 10 << QStringLiteral("repeat")
        << QStringList{QStringLiteral("09:00: Tea"), QStringLiteral("09:05: Tea"), QStringLiteral("09:10: Tea")}
        << QStringList{QStringLiteral("09:00 snoozed until 09:10 Tea"), QStringLiteral("09:05 timeout Tea"),
                       QStringLiteral("09:10 timeout Tea")};
    // Tea becomes Coffee after 09:05. The row no longer matches what was snoozed, so neither text
    // is shown at 09:10, while Water from the same batch still is: entries are dropped one by one,
    // not as a batch.
    QTest::newRow("row edited meanwhile: dropped")
        << At(9, 0, 0) << 10 << QStringLiteral("edit")
        << QStringList{QStringLiteral("09:00: Tea | Water"), QStringLiteral("09:10: Water  (snoozed from 09:00)")}
        << QStringList{QStringLiteral("09:00 snoozed until 09:10 Tea"),
                       QStringLiteral("09:00 snoozed until 09:10 Water"), QStringLiteral("09:10 timeout Water")};
    // The user paused Tea (its Enabled column, added to the file for that, set to 0): a paused row shows nothing.
    QTest::newRow("row paused meanwhile: dropped")
        << At(9, 0, 0) << 10 << QStringLiteral("pause")
        << QStringList{QStringLiteral("09:00: Tea | Water"), QStringLiteral("09:10: Water  (snoozed from 09:00)")}
        << QStringList{QStringLiteral("09:00 snoozed until 09:10 Tea"),
                       QStringLiteral("09:00 snoozed until 09:10 Water"), QStringLiteral("09:10 timeout Water")};
    // Water now stands in row 0, though it was snoozed from row 1. A row number alone would no
    // longer find it.
    QTest::newRow("row deleted meanwhile: dropped, the row after it still comes back")
        << At(9, 0, 0) << 10 << QStringLiteral("delete")
        << QStringList{QStringLiteral("09:00: Tea | Water"), QStringLiteral("09:10: Water  (snoozed from 09:00)")}
        << QStringList{QStringLiteral("09:00 snoozed until 09:10 Tea"),
                       QStringLiteral("09:00 snoozed until 09:10 Water"), QStringLiteral("09:10 timeout Water")};
    // The expected lists equal those of the first case: a restart between snooze and return must
    // leave no trace in what the user sees or in the history.
    QTest::newRow("restart before it is due: fires once")
        << At(9, 0, 0) << 10 << QStringLiteral("restart")
        << QStringList{QStringLiteral("09:00: Tea | Water"),
                       QStringLiteral("09:10: Tea  (snoozed from 09:00) | Water  (snoozed from 09:00)")}
        << QStringList{QStringLiteral("09:00 snoozed until 09:10 Tea"),
                       QStringLiteral("09:00 snoozed until 09:10 Water"), QStringLiteral("09:10 timeout Tea"),
                       QStringLiteral("09:10 timeout Water")};
    // Off from 09:05 to 09:30: the catch-up shows it once, saying when it was due.
    QTest::newRow("machine off over it: caught up once with its mark")
        << At(9, 0, 0) << 10 << QStringLiteral("off")
        << QStringList{QStringLiteral("09:00: Tea | Water"),
                       QStringLiteral("09:30: Tea  (due 09:10)  (snoozed from 09:00) | Water  (due 09:10)  (snoozed "
                                      "from 09:00)")}
        << QStringList{QStringLiteral("09:00 snoozed until 09:10 Tea"),
                       QStringLiteral("09:00 snoozed until 09:10 Water"), QStringLiteral("09:30 timeout Tea"),
                       QStringLiteral("09:30 timeout Water")};
    // CatchUpMinutes 15, off from 09:05 to 09:40: 09:10 lies further back than the catch-up reaches.
    QTest::newRow("beyond CatchUpMinutes: missed")
        << At(9, 0, 0) << 10 << QStringLiteral("off beyond the limit")
        << QStringList{QStringLiteral("09:00: Tea | Water")}
        << QStringList{QStringLiteral("09:00 snoozed until 09:10 Tea"),
                       QStringLiteral("09:00 snoozed until 09:10 Water"), QStringLiteral("09:40 missed Tea"),
                       QStringLiteral("09:40 missed Water")};
}

void SnoozeTest::snoozedBatch()
{
    QFETCH(DateStamp, pressedAt);
    QFETCH(int, minutes);
    QFETCH(QString, then);
    QFETCH(QStringList, batches);
    QFETCH(QStringList, history);

    Rows rows;
    // Tea stands alone here, so each expected batch is a single line. With a repeat of 00:05 it
    // fires at 09:00, 09:05 and 09:10, and the run ends before 09:15.
    if (then == QLatin1String("repeat")) {
        rows.add(true, QStringLiteral("Tea"), At(9, 0), QStringLiteral("00:05"), At(12, 0));
    } else {
        rows.add(true, QStringLiteral("Tea"), At(9, 0));
        rows.add(true, QStringLiteral("Water"), At(9, 0));
    }
    StateFolder folder;
    QVERIFY(folder.dir.isValid());
    // Starting ten seconds early means 09:00 is crossed by a running engine and the first batch is
    // an ordinary one, not a catch-up.
    ManualClock clock(At(8, 59, 50));
    const int catchUp = then == QLatin1String("off beyond the limit") ? 15 : 1440;
    auto run = std::make_unique<Run>(clock, rows.snapshot, folder, catchUp);
    run->tickUntil(pressedAt + MakeTime(0, 0, 1) / 4);
    QVERIFY(run->reminder.visible);
    // The test plays the window's part: it first tells the log that the batch is snoozed, then
    // takes the window away.
    QVERIFY(run->log.snoozeBatch(minutes, pressedAt));
    run->reminder.discard();
    // Stops just before the 09:05 tick, so whatever `then` asks for takes effect ahead of that
    // pass. In the repeat case the 09:05 batch therefore falls into the second half of the run.
    run->tickUntil(At(9, 5, 0));
    QStringList shown = run->batches;

    if (then == QLatin1String("edit")) {
        rows.snapshot.ScheduleRows.at(Col::MessageTxt, 0) = Cell::text(QStringLiteral("Coffee"));
        ++rows.snapshot.generation;
    } else if (then == QLatin1String("pause")) {
        // The column is added only now, so the 09:00 firing and the snooze both took place on a
        // schedule without it.
        rows.snapshot.ScheduleRows.addColumn(Col::Enabled);
        rows.snapshot.ScheduleRows.at(Col::Enabled, 0) = Cell::boolean(false);
        ++rows.snapshot.generation;
    } else if (then == QLatin1String("delete")) {
        rows.remove(0);
    } else if (then == QLatin1String("restart")) {
        // The old run must end before the new one is built. Assigning alone would construct the
        // new Run first, and for a moment two logs would share the same files.
        run.reset();
        run = std::make_unique<Run>(clock, rows.snapshot, folder, catchUp);
    } else if (then.startsWith(QLatin1String("off"))) {
        run.reset();
        // The clock jumps while no Run exists, so the skipped minutes are seen only as a gap after
        // the last pass kept in the ledger.
        clock.set(then == QLatin1String("off") ? At(9, 30, 0) : At(9, 40, 0));
        run = std::make_unique<Run>(clock, rows.snapshot, folder, catchUp);
        shown.clear();
        // Puts the expected 09:00 line in front, since `shown` was just cleared. For the off cases
        // the comparison thus tests only what the second run shows.
        run->batches = QStringList{batches.first()};
        // One minute of ticks covers the catch-up and lets the countdown of its window run out,
        // which gives the "09:30 timeout" entries.
        run->tickUntil(clock.now() + MakeTime(0, 1, 0));
    }
    // The batches before 09:05 are already in `shown` and would otherwise be counted twice. The
    // off cases keep theirs, because their second run has just collected them.
    if (!then.startsWith(QLatin1String("off")))
        run->batches.clear();
    // In the off cases the clock is already past 09:12. The maximum is then the current time, and
    // nothing more is ticked.
    run->tickUntil(std::max(clock.now(), At(9, 12, 0)));
    shown += run->batches;
    QCOMPARE(shown, batches);
    QCOMPARE(outcomes(folder), history);
    // Nothing is left waiting once the snooze came back or was dropped.
    QVERIFY(SnoozeFile(folder.snoozed()).read().snoozes.empty());
    // Each Run has its own message box, so after a restart this speaks for the second run only.
    QCOMPARE(run->messages.texts(), QStringList());
}

void SnoozeTest::outcomesOfTheWindowAndPrograms_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("history");
    // The programs come before Tea in each expected list: their outcome is known at the start
    // attempt, Tea's only once its window closes.
    QTest::newRow("OK") << QStringLiteral("ok")
                        << QStringList{QStringLiteral("09:00 started backup"),
                                       QStringLiteral("09:00 failed nosuchtool"), QStringLiteral("09:00 ok Tea")};
    QTest::newRow("the countdown") << QStringLiteral("countdown")
                                   << QStringList{QStringLiteral("09:00 started backup"),
                                                  QStringLiteral("09:00 failed nosuchtool"),
                                                  QStringLiteral("09:00 timeout Tea")};
    // A later batch replaces the window unanswered: the earlier entry closed unseen.
    QTest::newRow("replaced by the next batch")
        << QStringLiteral("next batch")
        << QStringList{QStringLiteral("09:00 started backup"), QStringLiteral("09:00 failed nosuchtool"),
                       QStringLiteral("09:00 timeout Tea")};
}

void SnoozeTest::outcomesOfTheWindowAndPrograms()
{
    QFETCH(QString, action);
    QFETCH(QStringList, history);
    Rows rows;
    rows.add(false, QStringLiteral("backup"), At(9, 0));
    rows.add(false, QStringLiteral("nosuchtool"), At(9, 0));
    rows.add(true, QStringLiteral("Tea"), At(9, 0));
    if (action == QLatin1String("next batch"))
        rows.add(true, QStringLiteral("Later"), At(9, 1));
    StateFolder folder;
    ManualClock clock(At(8, 59, 50));
    Run run(clock, rows.snapshot, folder);
    // Must be set before the first tick, as both programs are started in the 09:00 pass. Only
    // nosuchtool is refused; backup counts as started.
    run.starter.fails = [](const QString& line) { return line == QLatin1String("nosuchtool"); };
    // Five minutes on the window: only OK, or the next batch, ends it before 09:01.
    if (action != QLatin1String("countdown"))
        run.editor.displayTime = QStringLiteral("300");
    run.tickUntil(At(9, 0, 10));
    if (action == QLatin1String("ok")) {
        // Same order as with a snooze: the log learns the outcome first, then the window goes.
        run.log.batchClosed(FiringOutcome::Ok, clock.now());
        run.reminder.discard();
    }
    // Goes past 09:01 so that the "Later" batch can replace Tea. Its own window has 300 seconds
    // and is still open at 09:01:10, so "Later" has no outcome yet and is absent from the expected
    // history.
    run.tickUntil(At(9, 1, 10));
    QCOMPARE(outcomes(folder), history);
    // The failed start is told, with the reason the starter gave on a line of its own.
    QCOMPARE(run.messages.texts(),
             QStringList{QStringLiteral("nosuchtool\r\nProgram could not be executed.\r\nrefused by the test")});
}

// Off from 09:00 to 10:00 with CatchUpMinutes 20: the 09:10 reminder and the 09:20 program lay beyond the limit,
// the 09:50 reminder within it.
void SnoozeTest::catchUpCutSaysSoAndRecordsTheMissed()
{
    Rows rows;
    rows.add(true, QStringLiteral("at 09:10"), At(9, 10));
    rows.add(false, QStringLiteral("backup"), At(9, 20));
    rows.add(true, QStringLiteral("at 09:50"), At(9, 50));
    StateFolder folder;
    ManualClock clock(At(8, 59, 50));
    {
        // The block ends the first run before the clock jumps. Its last pass was 09:00, which is
        // why the note below counts the gap from 09:01.
        Run first(clock, rows.snapshot, folder, 20);
        first.tickUntil(At(9, 0, 10));
    }
    clock.set(At(10, 0, 5));
    Run second(clock, rows.snapshot, folder, 20);
    // A single tick does the whole catch-up. The limit is 10:00 minus 20 minutes, so 09:40: 09:10
    // and 09:20 fall before it, 09:50 after. The window is still open afterwards, so the 09:50
    // reminder has no history entry yet.
    second.tickOnce();
    QCOMPARE(second.batches,
             QStringList{QStringLiteral("10:00: at 09:50  (due 09:50) | Tickwell was not running from 09:01 to 10:00; "
                                        "items due before 09:40 were not shown")});
    QCOMPARE(outcomes(folder),
             (QStringList{QStringLiteral("10:00 missed at 09:10"), QStringLiteral("10:00 missed backup")}));
    // The comparison above leaves the test if there are not exactly two entries, so both indexes
    // exist here. A missed entry carries the time it was noted, 10:00, as shown, and keeps its own
    // minute as due.
    const std::vector<HistoryEntry> entries = HistoryFile(folder.history()).read().entries;
    QVERIFY(sameSecond(entries[0].due, At(9, 10)));
    QVERIFY(entries[0].message);
    QVERIFY(sameSecond(entries[1].due, At(9, 20)));
    QVERIFY(!entries[1].message);
    // A program beyond the limit is only recorded as missed; it is not started late.
    QCOMPARE(second.starter.attempts.size(), 0);
    // The window has room for the extra line: Frame1 sits below the last line written.
    QVERIFY(second.reminder.frameTop >= second.reminder.writtenHeight());
}

// The state folder cannot be made: the snooze still comes back within the run, and the user hears of it once.
void SnoozeTest::unwritableStateFolderKeepsSnoozingInMemory()
{
    Rows rows;
    rows.add(true, QStringLiteral("Tea"), At(9, 0));
    StateFolder folder;
    // A plain file takes the name the folder needs, so neither the history nor the snooze file can
    // be created.
    QFile blocker(folder.dir.filePath(QStringLiteral("tickwell")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ManualClock clock(At(8, 59, 50));
    Run run(clock, rows.snapshot, folder);
    run.tickUntil(At(9, 0, 10));
    // Success here means the snooze was accepted, not that it was written. Pressed at 09:00:10,
    // five minutes lead to 09:05:10, so it returns with the 09:06 pass.
    QVERIFY(run.log.snoozeBatch(5, clock.now()));
    run.reminder.discard();
    run.tickUntil(At(9, 7, 0));
    QCOMPARE(run.batches,
             (QStringList{QStringLiteral("09:00: Tea"), QStringLiteral("09:06: Tea  (snoozed from 09:00)")}));
    // Both the snooze and the later timeout have something to write, yet one message is all the
    // user gets.
    QCOMPARE(run.messages.texts().size(), 1);
    QVERIFY2(run.messages.texts().first().contains(QStringLiteral("kept only until Tickwell ends")),
             qPrintable(run.messages.texts().first()));
    // What the file did not take is still in the history the window shows.
    QStringList words;
    for (const HistoryEntry& entry : run.log.history())
        words << outcomeWord(entry.outcome);
    QCOMPARE(words, (QStringList{QStringLiteral("snoozed"), QStringLiteral("timeout")}));
}

void SnoozeTest::damagedSnoozeFileIsToldOnceAndTheRestFires()
{
    Rows rows;
    rows.add(true, QStringLiteral("Tea"), At(9, 0));
    StateFolder folder;
    // Opening a QFile for writing does not create missing folders.
    QDir().mkpath(folder.dir.filePath(QStringLiteral("tickwell")));
    PendingSnooze snooze;
    snooze.back = At(9, 10);
    snooze.due = At(9, 0);
    snooze.row = 0;
    // Taken from the row as it stands in the schedule. With any other value the snooze would count
    // as one for an edited row and be dropped.
    snooze.fingerprint = rowFingerprint(rows.snapshot.ScheduleRows, 0);
    snooze.text = QStringLiteral("Tea");
    QFile file(folder.snoozed());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The good line stands between two bad ones, so reading must go on after a damaged line and
    // not stop at the first. The last line is bad through its month 13.
    file.write("garbage\n" + SnoozeFile::lineOf(snooze).toUtf8() + "\n2026-13-01T00:00\tbroken\n");
    file.close();
    // Puts the last pass after Tea's own 09:00 firing, so that only the snooze can bring Tea up in
    // this run.
    folder.ledger.stored = At(9, 5);
    ManualClock clock(At(9, 5, 50));
    Run run(clock, rows.snapshot, folder);
    run.tickUntil(At(9, 11, 0));
    QCOMPARE(run.batches, QStringList{QStringLiteral("09:10: Tea  (snoozed from 09:00)")});
    QCOMPARE(run.messages.texts().size(), 1);
    QVERIFY2(run.messages.texts().first().contains(QStringLiteral("2 damaged lines")),
             qPrintable(run.messages.texts().first()));
}

// The windows are fakes, so the tests need an event loop but no display.
QTEST_GUILESS_MAIN(SnoozeTest)
#include "tst_snooze.moc"
