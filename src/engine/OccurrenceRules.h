#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/EvaluatedRow.h"
#include "engine/RowDecision.h"
#include "platform/Clock.h"

#include <cstdint>
#include <vector>

// EvaluateRow: decodes one row of the snapshot, decides whether it falls due at the pass moment and starts
// at most one action for it. The decision itself, and how a row's cells are read (an unreadable time cell
// silences its row; a CycleNo that is no number is read as no cycle), is decideRow and decodeRow in
// RowDecision.h; this class supplies the pass moment and the clock's readings and carries out the decision.
//
// The texts of a row are parsed once per load of the snapshot: a new generation, another row count or another
// grid makes every row decode afresh at its next evaluation. Whoever changes cells of ScheduleRows in place
// (other than this class's own copy into an absent EndTime) must therefore raise ScheduleSnapshot::generation,
// as LoadSchedules does.
class OccurrenceRules final : public RowEvaluator
{
public:
    OccurrenceRules(ScheduleSnapshot& snapshot, const EngineState& state, const Clock& clock, RowActions& actions);

    void EvaluateRow(qsizetype row) override;
    bool isDue(qsizetype row) override;

    // On (the default), a row's cells are decoded once per load of the snapshot. Off, every call decodes the
    // row afresh. Both hand the decoding to the same decision, so they give the same firings, the same
    // EvaluatedRow and the same copy of StartTime into an absent EndTime.
    void setDecodeCache(bool on) { m_useCache = on; }
    bool decodeCache() const { return m_useCache; }

    // On: the clock stands at the pass moment (PassMomentClock), so Today and TimeNow are taken from PassMoment
    // once per pass (PassValues::atMoment) rather than read from the clock for every row. Off (the default),
    // the clock is read where the rules read it. Both give the same firings with a clock at the pass moment.
    void setReadingsAtPassMoment(bool on)
    {
        m_readingsAtPassMoment = on;
        m_passValid = false;
    }

private:
    const DecodedRow& decodedRow(qsizetype row);
    const DecodedRow& rowForPass(qsizetype row);
    RowDecision decision(const DecodedRow& decoded);
    void decide(qsizetype row, const DecodedRow& decoded);
    void syncCache();

    ScheduleSnapshot& m_snapshot;
    const EngineState& m_state;
    const Clock& m_clock;
    RowActions& m_actions;

    bool m_useCache = true;
    bool m_readingsAtPassMoment = false;
    DecodedRow m_uncached; // the decoding of the last row evaluated without the cache
    std::vector<DecodedRow> m_cache;
    std::vector<bool> m_decoded; // apart from m_cache, so that the rows keep their size
    quint64 m_cacheGeneration = 0;
    qint64 m_cacheRowCount = -1;
    qsizetype m_cacheGridRows = -1;
    const Cell* m_cacheStartColumn = nullptr;
    const Cell* m_cacheEndColumn = nullptr;

    // The parts of the pass moment, worked out once per pass; the clock's readings are put in per row.
    PassValues m_pass;
    bool m_passValid = false;
};
