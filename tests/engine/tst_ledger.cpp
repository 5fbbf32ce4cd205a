#include "data/LedgerStateFile.h"
#include "engine/FiringActions.h"
#include "engine/MinuteLedger.h"
#include "engine/SnapshotEvaluator.h"
#include "engine/TickDriver.h"
#include "platform/gui/Twips.h"
#include "support/EngineFakes.h"
#include "support/FixedScreen.h"
#include "support/TestEnvironment.h"

#include <QTest>
#include <memory>
#include <optional>

// The minute ledger with the real rules and firing actions behind the tick: which rows fire, for which minute,
// across boxes, failed reloads, clock jumps, restarts and the daylight-saving nights.

namespace {

DateStamp At(int hour, int minute, int second = 0, int day = 20)
{
    return MakeDate(2026, 12, day) + MakeTime(hour, minute, second);
}

// "20-Dec-2026 09:30 AM": the normal form of a StartTime cell.
QString StampText(DateStamp s)
{
    return normalStampText(s);
}

// One firing as the actions saw it: the row's message, the moment it fell due at, the pass it fired in.
struct Fired
{
    QString message;
    DateStamp dueAt = 0;
    DateStamp passMinute = 0;
};

// Records every firing, then hands it on to the real actions.
class FiringLog final : public RowActions
{
public:
    FiringLog(const ScheduleSnapshot& snapshot, const EngineState& state, RowActions& next)
        : m_snapshot(snapshot), m_state(state), m_next(next)
    {
    }
    void ShowReminder(qsizetype row, const EvaluatedRow& evaluated) override
    {
        record(row);
        m_next.ShowReminder(row, evaluated);
    }
    void LaunchProgram(qsizetype row, const EvaluatedRow& evaluated) override
    {
        record(row);
        m_next.LaunchProgram(row, evaluated);
    }
    QList<Fired> fired;
    QStringList messages() const
    {
        QStringList out;
        for (const Fired& f : fired)
            out << f.message;
        return out;
    }

private:
    void record(qsizetype row)
    {
        fired.append(
            {m_snapshot.ScheduleRows.at(Col::MessageTxt, row).toText(), m_state.PassMoment, m_state.PassMinute});
    }
    const ScheduleSnapshot& m_snapshot;
    const EngineState& m_state;
    RowActions& m_next;
};

// A ledger store in memory, as a state file that lasts across the runs of one test.
class MemoryLedger final : public LedgerStore
{
public:
    std::optional<DateStamp> readLastPassMinute() override { return stored; }
    bool writeLastPassMinute(DateStamp minute) override
    {
        ++writes;
        if (!writable)
            return false;
        stored = minute;
        return true;
    }
    std::optional<DateStamp> stored;
    bool writable = true;
    int writes = 0;
};

// One run of the program's engine: the tick, the rules reading the pass moment, the firing actions.
struct Run
{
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
    FiringActions actions{state, snapshot, screen, reminder, editor, beeper, messages, starter};
    FiringLog log{snapshot, state, actions};
    SnapshotEvaluator rules{snapshot, state, log};
    // FinishPass of the real actions, counted.
    struct CountingFinisher final : PassFinisher
    {
        FiringActions& actions;
        int finishes = 0;
        explicit CountingFinisher(FiringActions& a) : actions(a) {}
        void FinishPass() override
        {
            ++finishes;
            actions.FinishPass();
        }
    } passes{actions};
    // A load that fails leaves the rows of the last good one, as the loader does.
    bool loadFails = false;
    int loads = 0;
    qint64 goodCount = 0;
    TickDriver driver{clock,
                      state,
                      snapshot,
                      screen,
                      clockWindow,
                      reminder,
                      editor,
                      [this] {
                          ++loads;
                          if (loadFails)
                              snapshot.ScheduleRowCount = goodCount;
                          else
                              snapshot.ScheduleRowCount = goodCount = snapshot.ScheduleRows.rows();
                          return !loadFails;
                      },
                      rules,
                      passes};

    Run(ManualClock& c, ScheduleSnapshot& s, LedgerStore* store = nullptr)
        : clock(c), snapshot(s), goodCount(s.ScheduleRowCount)
    {
        driver.setLedgerStore(store);
    }

    // Ticks every half second until the clock reaches `until` (not included).
    void tickUntil(DateStamp until)
    {
        while (clock.now() < until - 0.25 / 86400.0) {
            driver.tick();
            clock.advanceSeconds(0.5);
        }
    }
    void tickAt(DateStamp moment)
    {
        clock.set(moment);
        driver.tick();
    }
    // The message line of each entry in the reminder window now.
    QStringList entryMessages() const
    {
        QStringList out;
        for (const CanvasWrite& w : reminder.writes) {
            if (w.column == 5)
                out << w.text;
        }
        return out;
    }
};

struct Rows
{
    ScheduleSnapshot snapshot;

    qsizetype add(bool message, const QString& text, DateStamp start, const QString& repeat = QString(),
                  std::optional<DateStamp> end = std::nullopt)
    {
        ScheduleGrid& grid = snapshot.ScheduleRows;
        const qsizetype row = grid.rows();
        for (int c = 0; c < Col::Count; ++c)
            grid.column(c).emplace_back();
        grid.at(Col::MsgFlag, row) = Cell::boolean(message);
        grid.at(Col::MessageTxt, row) = Cell::text(text);
        grid.at(Col::StartTime, row) = Cell::text(StampText(start));
        if (!repeat.isEmpty())
            grid.at(Col::RepeatTime, row) = Cell::text(repeat);
        if (end)
            grid.at(Col::EndTime, row) = Cell::text(StampText(*end));
        snapshot.ScheduleRowCount = row + 1;
        ++snapshot.generation;
        return row;
    }
    qsizetype reminder(const QString& text, DateStamp at) { return add(true, text, at); }
    qsizetype every(const QString& text, DateStamp from, const QString& repeat, DateStamp until)
    {
        return add(true, text, from, repeat, until);
    }
};

} // namespace

Q_DECLARE_METATYPE(std::optional<qint64>)

class LedgerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::pinLocale(QStringLiteral("en_GB")); }

    void dueRange_data();
    void dueRange();

    void boxOpenPastAMinuteStopsNothing();
    void heldUpPassIsCaughtUpAfterIt();
    void failedReloadKeepsFiring();
    void thirtyMinuteJumpCatchesUpEachRowOnce();
    void hourStepAtTwentySeconds_data();
    void hourStepAtTwentySeconds();
    void jumpBeyondTheLimit_data();
    void jumpBeyondTheLimit();
    void restart_data();
    void restart();
    void stepBack_data();
    void stepBack();
    void skippedHourFiresAtTheNextMinute();
    void repeatedHourIsNotRunTwice();
    void frequentRowAfterASleepFiresOnce();
    void caughtUpProgramStartsOnce();
    void longCatchUpIsSpreadOverTicks();
    void longCatchUpBySearchInOneTick();
    void unreadableOrUnwritableLedgerRunsAsWithout();
    void unwritableRecordIsNotCaughtUpFrom();
};

void LedgerTest::dueRange_data()
{
    QTest::addColumn<std::optional<qint64>>("last");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<int>("limit");
    QTest::addColumn<std::optional<qint64>>("first");
    QTest::addColumn<std::optional<qint64>>("lastOfRange");
    QTest::addColumn<bool>("exact");
    const qint64 n = 1'000'000;
    QTest::newRow("no ledger: the current minute as it is")
        << std::optional<qint64>() << n << 1440 << std::optional<qint64>(n) << std::optional<qint64>(n) << true;
    QTest::newRow("the minute after") << std::optional<qint64>(n - 1) << n << 1440 << std::optional<qint64>(n)
                                      << std::optional<qint64>(n) << false;
    QTest::newRow("the same minute") << std::optional<qint64>(n) << n << 1440 << std::optional<qint64>()
                                     << std::optional<qint64>() << false;
    QTest::newRow("thirty minutes missed") << std::optional<qint64>(n - 31) << n << 1440
                                           << std::optional<qint64>(n - 30) << std::optional<qint64>(n) << false;
    QTest::newRow("beyond the limit") << std::optional<qint64>(n - 500) << n << 60 << std::optional<qint64>(n - 60)
                                      << std::optional<qint64>(n) << false;
    QTest::newRow("catch-up off") << std::optional<qint64>(n - 5) << n << 0 << std::optional<qint64>(n)
                                  << std::optional<qint64>(n) << false;
    QTest::newRow("back three hours exactly")
        << std::optional<qint64>(n + 180) << n << 1440 << std::optional<qint64>() << std::optional<qint64>() << false;
    QTest::newRow("back three hours and a minute")
        << std::optional<qint64>(n + 181) << n << 1440 << std::optional<qint64>(n) << std::optional<qint64>(n) << false;
}

void LedgerTest::dueRange()
{
    QFETCH(std::optional<qint64>, last);
    QFETCH(qint64, now);
    QFETCH(int, limit);
    QFETCH(std::optional<qint64>, first);
    QFETCH(std::optional<qint64>, lastOfRange);
    QFETCH(bool, exact);
    MinuteLedger ledger(limit);
    ledger.setLastPassMinute(last);
    // Twenty seconds into the minute.
    const DateStamp moment = minuteStamp(now) + MakeTime(0, 0, 20);
    const std::optional<MinuteRange> range = ledger.dueRange(moment);
    QCOMPARE(range.has_value(), first.has_value());
    if (!range)
        return;
    QCOMPARE(range->first, *first);
    QCOMPARE(range->last, *lastOfRange);
    QCOMPARE(range->exactMoment.has_value(), exact);
}

void LedgerTest::boxOpenPastAMinuteStopsNothing()
{
    Rows rows;
    rows.add(false, QStringLiteral("/no/such/program"), At(9, 29));
    rows.reminder(QStringLiteral("at 09:30"), At(9, 30));
    rows.reminder(QStringLiteral("at 09:31"), At(9, 31));
    rows.reminder(QStringLiteral("at 09:32"), At(9, 32));
    ManualClock clock(At(9, 28, 50));
    Run run(clock, rows.snapshot);
    run.starter.fails = [](const QString&) { return true; };
    // The user leaves the box of the program that cannot start open until 09:33:30.
    run.tickUntil(At(9, 33, 30));
    QCOMPARE(run.messages.m_posted, 1);
    QCOMPARE(run.messages.m_shown.first().text,
             QStringLiteral("/no/such/program\r\nProgram could not be executed.\r\nrefused by the test"));
    QCOMPARE(run.log.messages(), (QStringList{QStringLiteral("/no/such/program"), QStringLiteral("at 09:30"),
                                              QStringLiteral("at 09:31"), QStringLiteral("at 09:32")}));
    // Each on time, in its own minute.
    for (const Fired& f : run.log.fired)
        QVERIFY(sameSecond(f.dueAt, f.passMinute));
}

void LedgerTest::heldUpPassIsCaughtUpAfterIt()
{
    Rows rows;
    rows.add(false, QStringLiteral("slow-program"), At(9, 29));
    rows.reminder(QStringLiteral("at 09:30"), At(9, 30));
    rows.reminder(QStringLiteral("at 09:31"), At(9, 31));
    ManualClock clock(At(9, 29, 0));
    Run run(clock, rows.snapshot);
    int nested = 0;
    // The start takes two and a half minutes (a busy machine); the event loop delivers ticks meanwhile.
    run.starter.fails = [&](const QString&) {
        for (int i = 0; i < 300; ++i) {
            clock.advanceSeconds(0.5);
            ++nested;
            run.driver.tick();
        }
        return false;
    };
    run.driver.tick();
    QCOMPARE(nested, 300);
    QCOMPARE(run.log.messages(), QStringList{QStringLiteral("slow-program")});
    QCOMPARE(run.clockWindow.timeCaption, QStringLiteral("09:31:30"));
    // The next tick catches 09:30 and 09:31 up, in one batch, 09:30's entry saying when it was due.
    run.driver.tick();
    QCOMPARE(run.log.messages(),
             (QStringList{QStringLiteral("slow-program"), QStringLiteral("at 09:30"), QStringLiteral("at 09:31")}));
    QCOMPARE(run.entryMessages(), (QStringList{QStringLiteral("at 09:30  (due 09:30)"), QStringLiteral("at 09:31")}));
    QCOMPARE(run.reminder.caption, QStringLiteral("Current Reminders:  2"));
    QCOMPARE(run.beeper.beeps, 5);
}

void LedgerTest::failedReloadKeepsFiring()
{
    Rows rows;
    rows.reminder(QStringLiteral("at 09:31"), At(9, 31));
    rows.reminder(QStringLiteral("at 09:33"), At(9, 33));
    ManualClock clock(At(9, 29, 50));
    Run run(clock, rows.snapshot);
    run.tickUntil(At(9, 30, 10));
    const int loadsBefore = run.loads;
    // The clock gets the focus; the file is locked by another program. The loader keeps the rows (its own
    // tests show that); the tick keeps firing them and tries again every five seconds, not every tick.
    run.loadFails = true;
    rows.snapshot.requestReload();
    run.driver.tick();
    QCOMPARE(run.loads, loadsBefore + 1);
    QCOMPARE(rows.snapshot.ScheduleRowCount, 2);
    run.tickUntil(At(9, 31, 30));
    QCOMPARE(run.log.messages(), QStringList{QStringLiteral("at 09:31")});
    // 80 seconds of ticks: a try every ten ticks.
    QCOMPARE(run.loads, loadsBefore + 1 + 16);
    run.loadFails = false;
    run.tickUntil(At(9, 33, 30));
    QCOMPARE(run.loads, loadsBefore + 1 + 17);
    QCOMPARE(run.log.messages(), (QStringList{QStringLiteral("at 09:31"), QStringLiteral("at 09:33")}));
}

void LedgerTest::thirtyMinuteJumpCatchesUpEachRowOnce()
{
    Rows rows;
    rows.reminder(QStringLiteral("at 09:10"), At(9, 10));
    rows.every(QStringLiteral("every 10 minutes"), At(9, 0), QStringLiteral("00:10"), At(12, 0));
    rows.reminder(QStringLiteral("at 09:30"), At(9, 30));
    rows.reminder(QStringLiteral("at 09:31"), At(9, 31));
    ManualClock clock(At(8, 59, 50));
    Run run(clock, rows.snapshot);
    run.tickUntil(At(9, 0, 1));
    QCOMPARE(run.log.messages(), QStringList{QStringLiteral("every 10 minutes")});
    const int passesBefore = run.passes.finishes;
    run.log.fired.clear();
    // Resume from suspend: 09:00:01 to 09:30:05.
    run.tickAt(At(9, 30, 5));
    QCOMPARE(run.passes.finishes, passesBefore + 1);
    QCOMPARE(run.log.messages(),
             (QStringList{QStringLiteral("at 09:10"), QStringLiteral("every 10 minutes"), QStringLiteral("at 09:30")}));
    QCOMPARE(run.entryMessages(), (QStringList{QStringLiteral("at 09:10  (due 09:10)"),
                                               QStringLiteral("every 10 minutes"), QStringLiteral("at 09:30")}));
    QCOMPARE(run.reminder.caption, QStringLiteral("Current Reminders:  3"));
    run.tickUntil(At(9, 31, 1));
    QCOMPARE(run.log.messages().size(), 4);
    QCOMPARE(run.log.messages().last(), QStringLiteral("at 09:31"));
}

void LedgerTest::hourStepAtTwentySeconds_data()
{
    QTest::addColumn<int>("stepMinutes");
    QTest::addColumn<QStringList>("firedAfterStep");
    QTest::addColumn<QStringList>("firedAtTheNextMinute");
    // Forward: the landing minute fires on time; the hour between is caught up, once per row.
    QTest::newRow("forward") << 60
                             << QStringList{QStringLiteral("at 10:00"), QStringLiteral("every 20 minutes"),
                                            QStringLiteral("at 10:30"), QStringLiteral("at 09:31")}
                             << QStringList{QStringLiteral("at 10:31")};
    // Back: 09:31 to 10:30 are done already; nothing fires until the wall clock passes 10:30 again.
    QTest::newRow("back") << -60 << QStringList() << QStringList();
}

void LedgerTest::hourStepAtTwentySeconds()
{
    QFETCH(int, stepMinutes);
    QFETCH(QStringList, firedAfterStep);
    QFETCH(QStringList, firedAtTheNextMinute);
    Rows rows;
    rows.reminder(QStringLiteral("at 09:30"), At(9, 30));
    rows.reminder(QStringLiteral("at 10:00"), At(10, 0));
    rows.every(QStringLiteral("every 20 minutes"), At(9, 30), QStringLiteral("00:20"), At(11, 30));
    rows.reminder(QStringLiteral("at 10:30"), At(10, 30));
    rows.reminder(QStringLiteral("at 10:31"), At(10, 31));
    rows.reminder(QStringLiteral("at 09:31"), At(9, 31));
    const DateStamp from = stepMinutes > 0 ? At(9, 30, 20) : At(10, 30, 20);
    ManualClock clock(from - 30.0 / 86400.0);
    Run run(clock, rows.snapshot);
    run.tickUntil(from);
    run.log.fired.clear();
    const DateStamp landing = from + stepMinutes / 1440.0;
    run.tickAt(landing);
    QCOMPARE(run.log.messages(), firedAfterStep);
    run.log.fired.clear();
    run.tickUntil(landing + 50.0 / 86400.0);
    QCOMPARE(run.log.messages(), firedAtTheNextMinute);
    if (stepMinutes < 0) {
        // Once the clock passes 10:30 again, the passes go on as before.
        clock.set(At(10, 30, 50));
        run.tickUntil(At(10, 31, 1));
        QCOMPARE(run.log.messages(), QStringList{QStringLiteral("at 10:31")});
        QVERIFY(sameSecond(run.log.fired.first().passMinute, At(10, 31)));
    }
}

void LedgerTest::jumpBeyondTheLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("fired");
    // Three hours missed, an hour's catch-up: 11:00 to 12:00 are processed, 10:00 is skipped unfired.
    QTest::newRow("an hour") << 60
                             << QStringList{QStringLiteral("at 11:00"), QStringLiteral("at 11:30"),
                                            QStringLiteral("at 12:00")};
    // Off: only the current minute.
    QTest::newRow("off") << 0 << QStringList{QStringLiteral("at 12:00")};
    QTest::newRow("a day") << 1440
                           << QStringList{QStringLiteral("at 10:00"), QStringLiteral("at 10:59"),
                                          QStringLiteral("at 11:00"), QStringLiteral("at 11:30"),
                                          QStringLiteral("at 12:00")};
}

void LedgerTest::jumpBeyondTheLimit()
{
    QFETCH(int, limit);
    QFETCH(QStringList, fired);
    Rows rows;
    rows.reminder(QStringLiteral("at 10:00"), At(10, 0));
    rows.reminder(QStringLiteral("at 10:59"), At(10, 59));
    rows.reminder(QStringLiteral("at 11:00"), At(11, 0));
    rows.reminder(QStringLiteral("at 11:30"), At(11, 30));
    rows.reminder(QStringLiteral("at 12:00"), At(12, 0));
    ManualClock clock(At(9, 0, 0));
    Run run(clock, rows.snapshot);
    run.driver.ledger().setCatchUpMinutes(limit);
    run.driver.tick();
    run.tickAt(At(12, 0, 0));
    QCOMPARE(run.log.messages(), fired);
}

void LedgerTest::restart_data()
{
    QTest::addColumn<DateStamp>("restartAt");
    QTest::addColumn<QStringList>("fired");
    QTest::addColumn<QStringList>("entries");
    // Closed at 09:30:30 after the 09:30 pass, started again within the minute: the ledger says it is done.
    QTest::newRow("within the minute") << At(9, 30, 40) << QStringList() << QStringList();
    // Off for two hours: what fell due meanwhile comes once, saying when it was due.
    QTest::newRow("after two hours off") << At(11, 30, 10)
                                         << QStringList{QStringLiteral("at 10:00"), QStringLiteral("every 15 minutes"),
                                                        QStringLiteral("at 11:30")}
                                         << QStringList{QStringLiteral("at 10:00  (due 10:00)"),
                                                        QStringLiteral("every 15 minutes  (due 11:15)"),
                                                        QStringLiteral("at 11:30")};
}

void LedgerTest::restart()
{
    QFETCH(DateStamp, restartAt);
    QFETCH(QStringList, fired);
    QFETCH(QStringList, entries);
    Rows rows;
    rows.reminder(QStringLiteral("at 09:30"), At(9, 30));
    rows.reminder(QStringLiteral("at 10:00"), At(10, 0));
    rows.every(QStringLiteral("every 15 minutes"), At(9, 15), QStringLiteral("00:15"), At(11, 15));
    rows.reminder(QStringLiteral("at 11:30"), At(11, 30));
    MemoryLedger store;
    ManualClock clock(At(9, 29, 50));
    {
        Run first(clock, rows.snapshot, &store);
        first.tickUntil(At(9, 30, 30));
        QCOMPARE(first.log.messages(), (QStringList{QStringLiteral("at 09:30"), QStringLiteral("every 15 minutes")}));
        QVERIFY(store.stored && sameSecond(*store.stored, At(9, 30)));
    }
    clock.set(restartAt);
    Run second(clock, rows.snapshot, &store);
    second.driver.tick();
    QCOMPARE(second.log.messages(), fired);
    QCOMPARE(second.entryMessages(), entries);
    QVERIFY(sameSecond(*store.stored, DateOf(restartAt) + MakeTime(HourOf(restartAt), MinuteOf(restartAt), 0)));
}

void LedgerTest::stepBack_data()
{
    QTest::addColumn<int>("hoursBack");
    QTest::addColumn<QStringList>("firedAfterTheStep");
    // A small correction, or the hour the clocks go back: what was done is not done again.
    QTest::newRow("one hour") << 1 << QStringList();
    // Too far to be either: the ledger starts again at the current minute, whose rows fire.
    QTest::newRow("five hours") << 5 << QStringList{QStringLiteral("at 09:30")};
}

void LedgerTest::stepBack()
{
    QFETCH(int, hoursBack);
    QFETCH(QStringList, firedAfterTheStep);
    Rows rows;
    rows.reminder(QStringLiteral("at 09:30"), At(9, 30));
    rows.reminder(QStringLiteral("at 09:31"), At(9, 31));
    ManualClock clock(At(9, 29, 50));
    Run run(clock, rows.snapshot);
    run.tickUntil(At(9, 31, 10));
    // The clock is set forward by mistake, then put right.
    clock.set(At(9 + hoursBack, 30, 0));
    run.tickUntil(At(9 + hoursBack, 30, 10));
    run.log.fired.clear();
    clock.set(At(9, 30, 0));
    run.tickUntil(At(9, 30, 10));
    QCOMPARE(run.log.messages(), firedAfterTheStep);
    run.log.fired.clear();
    run.tickUntil(At(9, 31, 10));
    QCOMPARE(run.log.messages(), hoursBack <= 3 ? QStringList() : QStringList{QStringLiteral("at 09:31")});
}

void LedgerTest::skippedHourFiresAtTheNextMinute()
{
    // Europe/London, 29 March 2026: at 01:00 the clocks go forward to 02:00; the wall clock skips 01:00 to 01:59.
    Rows rows;
    const DateStamp day = MakeDate(2026, 3, 29);
    rows.reminder(QStringLiteral("at 01:30"), day + MakeTime(1, 30, 0));
    rows.reminder(QStringLiteral("at 02:00"), day + MakeTime(2, 0, 0));
    rows.every(QStringLiteral("every 10 minutes"), day + MakeTime(0, 0, 0), QStringLiteral("00:10"),
               day + MakeTime(3, 0, 0));
    ManualClock clock(day + MakeTime(0, 58, 0));
    Run run(clock, rows.snapshot);
    run.tickUntil(day + MakeTime(0, 59, 59));
    run.log.fired.clear();
    clock.set(day + MakeTime(2, 0, 0));
    run.driver.tick();
    QCOMPARE(run.log.messages(),
             (QStringList{QStringLiteral("at 01:30"), QStringLiteral("at 02:00"), QStringLiteral("every 10 minutes")}));
    QCOMPARE(run.entryMessages(), (QStringList{QStringLiteral("at 01:30  (due 01:30)"), QStringLiteral("at 02:00"),
                                               QStringLiteral("every 10 minutes")}));
}

void LedgerTest::repeatedHourIsNotRunTwice()
{
    // Europe/London, 25 October 2026: at 02:00 the clocks go back to 01:00; the wall clock runs 01:00 to 01:59
    // twice. A row every 10 minutes pauses for the repeated hour rather than firing twice at 01:30.
    Rows rows;
    const DateStamp day = MakeDate(2026, 10, 25);
    rows.every(QStringLiteral("every 10 minutes"), day + MakeTime(0, 0, 0), QStringLiteral("00:10"),
               day + MakeTime(4, 0, 0));
    ManualClock clock(day + MakeTime(0, 59, 50));
    Run run(clock, rows.snapshot);
    run.tickUntil(day + MakeTime(2, 0, 0)); // the first 01:00 to 01:59
    QCOMPARE(run.log.fired.size(), 6);
    clock.set(day + MakeTime(1, 0, 0)); // the clocks go back
    run.tickUntil(day + MakeTime(2, 10, 1));
    QList<int> minutes;
    for (const Fired& f : run.log.fired)
        minutes << MinuteOfDay(f.dueAt);
    QCOMPARE(minutes, (QList<int>{60, 70, 80, 90, 100, 110, 120, 130}));
}

void LedgerTest::frequentRowAfterASleepFiresOnce()
{
    Rows rows;
    rows.every(QStringLiteral("every 7 minutes"), At(0, 0), QStringLiteral("00:07"), At(23, 59));
    ManualClock clock(At(0, 59, 58));
    Run run(clock, rows.snapshot);
    run.tickUntil(At(1, 0, 1));
    run.log.fired.clear();
    run.tickAt(At(9, 0, 3)); // eight hours' sleep
    QCOMPARE(run.log.fired.size(), 1);
    // 08:59 (539 minutes) is the last multiple of seven minutes since midnight up to 09:00.
    QVERIFY(sameSecond(run.log.fired.first().dueAt, At(8, 59)));
    QCOMPARE(run.entryMessages(), QStringList{QStringLiteral("every 7 minutes  (due 08:59)")});
}

void LedgerTest::caughtUpProgramStartsOnce()
{
    Rows rows;
    rows.add(false, QStringLiteral("/usr/bin/backup --daily"), At(2, 0), QStringLiteral("00:30"), At(6, 0));
    rows.reminder(QStringLiteral("yesterday 23:00"), At(23, 0, 0, 19));
    ManualClock clock(At(22, 59, 50, 19));
    MemoryLedger store;
    {
        Run evening(clock, rows.snapshot, &store);
        evening.tickUntil(At(22, 59, 59, 19));
        QVERIFY(evening.log.fired.isEmpty());
    }
    // Off from 22:59 till the morning.
    clock.set(At(7, 0, 5));
    Run morning(clock, rows.snapshot, &store);
    morning.driver.tick();
    // A reminder due on another day says the date too.
    QCOMPARE(morning.entryMessages(),
             QStringList{QStringLiteral("yesterday 23:00  (due ") + FormatStamp(At(23, 0, 0, 19), u"short date") +
                         QStringLiteral(" 23:00)")});
    morning.tickUntil(At(7, 2, 0));
    QCOMPARE(morning.starter.attempts.size(), 1);
    QCOMPARE(morning.starter.attempts.first().commandLine, QStringLiteral("/usr/bin/backup --daily"));
    QCOMPARE(morning.log.messages(),
             (QStringList{QStringLiteral("/usr/bin/backup --daily"), QStringLiteral("yesterday 23:00")}));
    // The program's latest due minute, its last (06:00).
    QVERIFY(sameSecond(morning.log.fired.first().dueAt, At(6, 0)));
}

void LedgerTest::longCatchUpIsSpreadOverTicks()
{
    Rows rows;
    // 3,000 rows none of which is due in the day missed, and one that is: 4.3 million questions.
    for (int i = 0; i < 3000; ++i)
        rows.reminder(QStringLiteral("never"), At(12, 0, 0, 25));
    rows.reminder(QStringLiteral("at 10:00"), At(10, 0));
    ManualClock clock(At(11, 59, 50, 19));
    Run run(clock, rows.snapshot);
    // The rules minute by minute, as when no search answers the range.
    run.driver.useOccurrenceSearch(false);
    run.tickUntil(At(12, 0, 1, 19));
    const int passes = run.passes.finishes;
    clock.set(At(12, 0, 10));
    QStringList labels;
    int ticks = 0;
    while (run.log.fired.isEmpty() && ticks < 20) {
        run.driver.tick();
        labels << run.clockWindow.timeCaption;
        clock.advanceSeconds(0.5);
        ++ticks;
    }
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QCOMPARE(run.log.messages(), QStringList{QStringLiteral("at 10:00")});
    QCOMPARE(run.passes.finishes, passes + 1);
    // The clock went on every tick.
    QCOMPARE(labels.first(), QStringLiteral("12:00:10"));
    QCOMPARE(labels.at(2), QStringLiteral("12:00:11"));
    QVERIFY(!run.driver.catchingUp());
    // The minutes that passed during the catch-up come next, on time.
    QVERIFY(sameSecond(minuteStamp(*run.driver.ledger().lastPassMinute()), At(12, 0)));
}

// The same day missed, answered by the occurrence search: one tick, the same firing.
void LedgerTest::longCatchUpBySearchInOneTick()
{
    Rows rows;
    for (int i = 0; i < 3000; ++i)
        rows.reminder(QStringLiteral("never"), At(12, 0, 0, 25));
    rows.reminder(QStringLiteral("at 10:00"), At(10, 0));
    rows.reminder(QStringLiteral("at 11:00"), At(11, 0));
    ManualClock clock(At(11, 59, 50, 19));
    Run run(clock, rows.snapshot);
    run.tickUntil(At(12, 0, 1, 19));
    const int passes = run.passes.finishes;
    clock.set(At(12, 0, 10));
    run.driver.tick();
    QVERIFY(!run.driver.catchingUp());
    QCOMPARE(run.log.messages(), (QStringList{QStringLiteral("at 10:00"), QStringLiteral("at 11:00")}));
    QVERIFY(sameSecond(run.log.fired.first().dueAt, At(10, 0)));
    QCOMPARE(run.passes.finishes, passes + 1);
    QVERIFY(sameSecond(minuteStamp(*run.driver.ledger().lastPassMinute()), At(12, 0)));
}

void LedgerTest::unreadableOrUnwritableLedgerRunsAsWithout()
{
    Rows rows;
    rows.reminder(QStringLiteral("at 09:30"), At(9, 30));
    rows.reminder(QStringLiteral("at 09:31"), At(9, 31));
    MemoryLedger store;
    store.writable = false;
    ManualClock clock(At(9, 30, 20));
    Run run(clock, rows.snapshot, &store);
    // No record: the first pass takes the moment as it is, as without a ledger, and 09:30:00 does not match.
    run.tickUntil(At(9, 31, 10));
    QCOMPARE(run.log.messages(), QStringList{QStringLiteral("at 09:31")});
    // A write is tried after every pass, and the minutes go on in this run all the same.
    QCOMPARE(store.writes, 2);
    QVERIFY(!store.stored);
    store.writable = true;
    run.tickUntil(At(9, 32, 10));
    QVERIFY(store.stored && sameSecond(*store.stored, At(9, 32)));
}

// A ledger left read-only (owned by root after a run with sudo) keeps an old minute that no pass can move on:
// starts that caught up from it would fire the same rows again at every start.
void LedgerTest::unwritableRecordIsNotCaughtUpFrom()
{
    Rows rows;
    rows.reminder(QStringLiteral("at 09:00"), At(9, 0));
    rows.reminder(QStringLiteral("at 09:30"), At(9, 30));
    rows.reminder(QStringLiteral("at 09:41"), At(9, 41));
    MemoryLedger store;
    store.stored = At(8, 50);
    store.writable = false;
    QStringList fired;
    for (const DateStamp start : {At(9, 40, 20), At(9, 42, 20)}) {
        ManualClock clock(start);
        Run run(clock, rows.snapshot, &store);
        run.tickUntil(start + 1.0 / 1440);
        fired << run.log.messages();
    }
    QCOMPARE(fired, QStringList{QStringLiteral("at 09:41")});
    QVERIFY(sameSecond(*store.stored, At(8, 50)));

    // Once it can be written, the record is caught up from as before.
    store.writable = true;
    ManualClock clock(At(9, 45, 20));
    Run run(clock, rows.snapshot, &store);
    run.tickUntil(At(9, 45, 30));
    QCOMPARE(run.log.messages(),
             (QStringList{QStringLiteral("at 09:00"), QStringLiteral("at 09:30"), QStringLiteral("at 09:41")}));
}

QTEST_GUILESS_MAIN(LedgerTest)
#include "tst_ledger.moc"
