#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/EvaluatedRow.h"
#include "engine/LatestDueScan.h"
#include "engine/MinuteLedger.h"
#include "engine/Views.h"
#include "time/Clock.h"

#include <functional>

class LedgerStore;
class ReminderLog;
class ReturningEntries;

// The 500 ms tick of the clock window's Timer1: keeps the windows on the screen, writes the clock labels,
// counts the reminder window down, keeps the navigator caption current, reloads the snapshot when asked and
// runs the minute pass for every wall-clock minute the minute ledger has not processed yet.
//
// The rows are decided at the pass moment (SnapshotEvaluator): a caught-up minute is checked with the date and time
// of that minute.
class TickDriver
{
public:
    // Questions to the rules that one tick asks at most in a catch-up (a row in a minute is one question):
    // enough for a day missed over a thousand rows in one tick, while a day over a hundred thousand rows is
    // spread over many ticks so that the clock's labels go on changing every second.
    static constexpr qint64 CatchUpQuestionsPerTick = 1'500'000;
    // Ticks between the tries of a load that failed (every five seconds).
    static constexpr int LoadRetryTicks = 10;

    // loadSchedules returns false when the load failed; the snapshot then stays as it was (the loader keeps the
    // last good rows and their count) and the load is tried again every LoadRetryTicks ticks until it succeeds.
    TickDriver(const Clock& clock, EngineState& state, ScheduleSnapshot& snapshot, const ScreenInfo& screen,
               ClockView& clockWindow, ReminderView& reminder, EditorView& editor, std::function<bool()> loadSchedules,
               RowEvaluator& rows, PassFinisher& finisher);

    void tick();

    MinuteLedger& ledger() { return m_ledger; }
    // Where the ledger lasts across runs; read at the first tick, written after every pass. Without one, the
    // ledger lives for this run only; a record that cannot be written back counts as none.
    void setLedgerStore(LedgerStore* store) { m_store = store; }
    // Where each entry's outcome goes and the snoozes wait (log), and what writes the snoozed entries into a pass's
    // batch (returning). Without them, nothing is recorded and nothing comes back.
    void setReminderLog(ReminderLog* log, ReturningEntries* returning)
    {
        m_log = log;
        m_returning = returning;
    }
    // Whether a catch-up is spread over ticks and not finished yet.
    bool catchingUp() const { return m_scan.active(); }
    // On (the default), a catch-up of more than a few minutes is answered by the occurrence search in one tick;
    // off, the rules are asked minute by minute, in steps spread over ticks.
    void useOccurrenceSearch(bool on) { m_scan.useSearch(on ? &m_snapshot : nullptr); }

private:
    void countDown();
    void refreshNavigatorCaption();
    void reloadIfAsked();
    void restoreLedger();
    void finishPass();
    void returnSnoozes(const MinuteRange& range, std::optional<qint64> notRunFrom, DateStamp passMoment);
    void noteCutCatchUp(const MinuteRange& range, qint64 notRunFrom);

    const Clock& m_clock;
    EngineState& m_state;
    ScheduleSnapshot& m_snapshot;
    const ScreenInfo& m_screen;
    ClockView& m_clockWindow;
    ReminderView& m_reminder;
    EditorView& m_editor;
    std::function<bool()> m_loadSchedules;
    RowEvaluator& m_rows;
    PassFinisher& m_finisher;
    bool m_loading = false;
    // A load failed: counted down by the ticks until the next try.
    bool m_loadFailed = false;
    int m_ticksUntilRetry = 0;
    // The row count the failed load left; a reload request (the count set to 0) is tried at once.
    qint64 m_countAfterFailure = 0;

    MinuteLedger m_ledger;
    LedgerStore* m_store = nullptr;
    bool m_ledgerRestored = false;
    LatestDueScan m_scan;
    ReminderLog* m_log = nullptr;
    ReturningEntries* m_returning = nullptr;
};
