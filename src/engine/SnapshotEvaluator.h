#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/EvaluatedRow.h"
#include "engine/RowDecision.h"

#include <cstdint>
#include <vector>

// The minute pass over the rows of the snapshot: decides a row at the pass moment and carries out a decision that
// fires, with at most one action. The decision itself, and how a row's cells are read (an unreadable time cell
// silences its row; a CycleNo that is no number is read as no cycle), is decideRow and decodeRow in RowDecision.h;
// this class keeps the rows decoded and takes Today and TimeNow from PassMoment, the date and time of the minute
// the pass stands for (a caught-up minute is checked with its own date and time).
//
// The texts of a row are parsed once per load of the snapshot: a new generation, another row count or another
// grid makes every row decode afresh at its next decision. Whoever changes cells of ScheduleRows in place
// (other than this class's own copy into an absent EndTime) must therefore raise ScheduleSnapshot::generation,
// as LoadSchedules does.
class SnapshotEvaluator final : public RowEvaluator
{
public:
    SnapshotEvaluator(ScheduleSnapshot& snapshot, const EngineState& state, RowActions& actions);

    RowDecision decide(qsizetype row) override;
    void carryOut(qsizetype row, const RowDecision& decision) override;

    // One row's part of the minute pass: decodes the row, decides it at PassMoment and, when it falls due, starts
    // its action.
    void EvaluateRow(qsizetype row) { carryOut(row, decide(row)); }

private:
    const DecodedRow* decodedRow(qsizetype row);
    void syncCache();

    ScheduleSnapshot& m_snapshot;
    const EngineState& m_state;
    RowActions& m_actions;

    std::vector<DecodedRow> m_cache;
    std::vector<bool> m_decoded; // apart from m_cache, so that the rows keep their size
    quint64 m_cacheGeneration = 0;
    qint64 m_cacheRowCount = -1;
    qsizetype m_cacheGridRows = -1;
    const Cell* m_cacheStartColumn = nullptr;
    const Cell* m_cacheEndColumn = nullptr;

    // The values of the pass moment, worked out once per pass.
    PassValues m_pass;
    bool m_passValid = false;
};
