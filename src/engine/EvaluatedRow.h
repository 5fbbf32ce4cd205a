#pragma once

#include "data/Cell.h"
#include "time/DateStamp.h"

// The values decoded from one row for one minute pass, handed to the row's action.
struct EvaluatedRow
{
    DateStamp StartAt = 0.0;
    DateStamp EndAt = 0.0;
    DateStamp RepeatSpan = 0.0;
    double CycleNo = 0.0;
    Cell CyclePeriod;
    bool IsFinal = false;
};

// What the rules decide for one row in one pass.
struct RowDecision
{
    bool fires = false;
    bool IsFinal = false; // where fires: the pass moment is the row's last moment (EndAt)
};

// What a due row does: a reminder entry (MsgFlag true) or a program start (anything else).
class RowActions
{
public:
    virtual ~RowActions() = default;
    virtual void ShowReminder(qsizetype row, const EvaluatedRow& evaluated) = 0;
    virtual void LaunchProgram(qsizetype row, const EvaluatedRow& evaluated) = 0;
};

// The minute pass's two steps for a row, as the tick sees them: the decision at the current PassMoment, and the
// action of a decision that fires. A catch-up decides over many minutes first and then carries out each row once,
// with the decision of the latest minute it fell due in; no row is decided twice for one firing.
class RowEvaluator
{
public:
    virtual ~RowEvaluator() = default;
    // Whether the row falls due at PassMoment, and as its last moment; starts nothing.
    virtual RowDecision decide(qsizetype row) = 0;
    // Starts the row's one action for a decision that fires, PassMoment standing at the moment it was made for.
    virtual void carryOut(qsizetype row, const RowDecision& decision) = 0;
};

class PassFinisher
{
public:
    virtual ~PassFinisher() = default;
    virtual void FinishPass() = 0;
};
