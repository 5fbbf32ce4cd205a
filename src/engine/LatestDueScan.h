#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/EvaluatedRow.h"
#include "engine/MinuteLedger.h"

#include <QtGlobal>
#include <vector>

// One row's firing in a pass over a range of minutes: the row, the moment it fell due at and the decision made
// for that moment, carried to the action as it was made.
struct DueFiring
{
    qsizetype row = 0;
    DateStamp moment = 0.0;
    bool IsFinal = false;
};

// Each row at most once, for the latest moment it falls due at: the rule of a pass over a range of minutes (a row
// every 7 minutes after an eight-hour sleep gives one firing, not 68). Whoever finds due rows, the scan below
// minute by minute, the occurrence search over a range or the agenda over the hour the clocks skip, notes them
// here, in any order; a later moment of a row replaces an earlier one.
class LatestFirings
{
public:
    // Forgets every row noted; rows from 0 to rowCount - 1 may be noted.
    void reset(qsizetype rowCount);
    void note(qsizetype row, DateStamp moment, bool isFinal);
    bool noted(qsizetype row) const { return m_slot[static_cast<size_t>(row)] >= 0; }
    // The rows noted, in row order, each with its latest moment.
    std::vector<DueFiring> inRowOrder() const;

private:
    std::vector<qsizetype> m_slot; // per row: its place in m_firings, or -1
    std::vector<DueFiring> m_firings;
};

// Which rows a range of minutes fires, and for which minute: each row at most once, for the latest minute of the
// range in which it falls due, for the running program and for the agenda tool alike.
//
// It asks the rules minute by minute, from the last minute of the range back to the first, and stops asking
// about a row once it has found that row's latest due minute. A long range over many rows is more work than one
// tick should do, so the scan goes in steps of a bounded number of questions; with a snapshot, the occurrence
// search takes its place for a longer range, answering it in one step.
class LatestDueScan
{
public:
    LatestDueScan(EngineState& state, RowEvaluator& rows);

    // With a snapshot, a range of more than SearchFromMinutes minutes is answered at once by the occurrence search
    // over the snapshot's rows, in the start that begins it, instead of minute by minute through the rules. Both
    // give the same firings; the search's cost follows the firings, not the minutes.
    static constexpr qint64 SearchFromMinutes = 5;
    void useSearch(ScheduleSnapshot* snapshot) { m_snapshot = snapshot; }

    // Starts on the rows 0 to rowCount - 1 over the range; PassMoment is each minute's second 00 in turn
    // (or the range's exact moment).
    void start(const MinuteRange& range, qsizetype rowCount);
    // Asks up to `budget` row-minute questions (at least the rest of one minute's rows); true when the range is
    // done.
    bool step(qint64 budget);

    bool active() const { return m_active; }
    const MinuteRange& range() const { return m_range; }
    // The firings found, in row order; complete once step has returned true.
    std::vector<DueFiring> firings() const { return m_latest.inRowOrder(); }
    // Forgets the range (a scan that must not go on, for example after the snapshot was replaced).
    void cancel();

private:
    DateStamp momentOf(qint64 minute) const;

    bool searchRange(qsizetype rowCount);

    EngineState& m_state;
    RowEvaluator& m_rows;
    ScheduleSnapshot* m_snapshot = nullptr;
    MinuteRange m_range;
    bool m_active = false;
    qint64 m_minute = 0;                 // the minute being asked about
    std::vector<qsizetype> m_pending;    // rows still to ask about in m_minute
    size_t m_position = 0;               // how far m_pending has been asked
    std::vector<qsizetype> m_unresolved; // rows not due in the minutes asked so far, for the next minute back
    LatestFirings m_latest;
};

// Carries out the firings of one pass, in row order, each with PassMoment at the moment it fell due and
// PassMinute at the pass's own moment (that of the range's last minute), then ends the pass with FinishPass.
// Every exception of a row is caught, so that the rows after it still fire.
void FireDue(const std::vector<DueFiring>& firings, DateStamp passMoment, EngineState& state, RowEvaluator& rows,
             PassFinisher* finisher);
