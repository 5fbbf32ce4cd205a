#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/EvaluatedRow.h"
#include "platform/Clock.h"

// EvaluateRow: decodes one row of the snapshot, decides whether it falls due at the pass moment and starts
// at most one action for it. The texts of a row are parsed once per load of the snapshot.
class OccurrenceRules final : public RowEvaluator
{
public:
    OccurrenceRules(ScheduleSnapshot& snapshot, const EngineState& state, const Clock& clock, RowActions& actions);

    void EvaluateRow(qsizetype row) override;

private:
    ScheduleSnapshot& m_snapshot;
    const EngineState& m_state;
    const Clock& m_clock;
    RowActions& m_actions;
};
