#pragma once

#include "platform/Cell.h"
#include "platform/DateStamp.h"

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

// What a due row does: a reminder entry (MsgFlag true) or a program start (anything else).
class RowActions
{
public:
    virtual ~RowActions() = default;
    virtual void ShowReminder(qsizetype row, const EvaluatedRow& evaluated) = 0;
    virtual void LaunchProgram(qsizetype row, const EvaluatedRow& evaluated) = 0;
};

// The two calls of the minute pass, as the tick sees them.
class RowEvaluator
{
public:
    virtual ~RowEvaluator() = default;
    virtual void EvaluateRow(qsizetype row) = 0;
    // Whether EvaluateRow would fire the row at the current PassMoment, without starting anything: a catch-up
    // looks over many minutes first and fires each row once, for the latest minute it fell due in.
    virtual bool isDue(qsizetype row) = 0;
};

class PassFinisher
{
public:
    virtual ~PassFinisher() = default;
    virtual void FinishPass() = 0;
};
