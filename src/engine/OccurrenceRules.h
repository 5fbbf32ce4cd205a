#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/EvaluatedRow.h"
#include "platform/Clock.h"

#include <cstdint>
#include <vector>

// EvaluateRow: decodes one row of the snapshot, decides whether it falls due at the pass moment and starts
// at most one action for it. The texts of a row are parsed once per load of the snapshot: a new generation,
// another row count or another grid makes every row decode afresh at its next evaluation. Whoever changes
// cells of ScheduleRows in place (other than this class's own copy into an absent EndTime) must therefore
// raise ScheduleSnapshot::generation, as LoadSchedules does.
//
// Readings of the row that are fixed here:
// - A present StartTime, RepeatTime or EndTime cell that cannot be read as a date-time stops the row where
//   it is decoded: the row does not fire in that pass and the pass goes on with the next row.
// - A text cell is read with ParseStamp after trimming its blanks; a number cell in one of those columns is
//   taken as the stamp itself (the form a date column of the old file format delivers); a boolean is unreadable.
// - CycleNo: a number cell is used as it stands; a text cell that reads wholly as a number (" 2 ", "2.0",
//   also in the user's own number form) is that number; any other text, a boolean, or a number that is not
//   finite makes the row unreadable, like an unreadable time cell. A CycleNo that is not a whole number
//   takes part in the rules' arithmetic as it stands. The daily rule then only meets a whole day where the
//   offset comes out whole (1.5 days: every 3 days); the yearly and monthly rules do the same, taking an
//   occurrence only where the year or month handed to MakeDate is whole (1.5 months: every 3 months). A
//   year or month beyond the 16-bit range names no occurrence either.
// - Stamps are compared at whole seconds: "equal" is SameSecond, "not after" compares the whole seconds.
class OccurrenceRules final : public RowEvaluator
{
public:
    OccurrenceRules(ScheduleSnapshot& snapshot, const EngineState& state, const Clock& clock, RowActions& actions);

    void EvaluateRow(qsizetype row) override;

    // On (the default), a row's cells are decoded once per load of the snapshot. Off, every call decodes the
    // row afresh, step by step as the rules are written; both give the same firings, the same EvaluatedRow
    // and the same copy of StartTime into an absent EndTime.
    void setDecodeCache(bool on) { m_useCache = on; }
    bool decodeCache() const { return m_useCache; }

private:
    enum class Period : std::uint8_t
    {
        Other,
        Years,
        Months,
        Days
    };
    enum class Decoded : std::uint8_t
    {
        No,
        Silent,
        Ready
    };

    // What a row's cells say, worked out once per load. Every field is the value that the step-by-step
    // decoding gives, so that the decision reads it instead of parsing again.
    struct RowCache
    {
        Decoded state = Decoded::No;
        Period period = Period::Other;
        bool repeatZero = true; // RepeatSpan = 0 (to the second)
        bool dailyWrap = false; // EndAt lies on a later calendar part than StartAt
        int startMinute = 0;
        int repeatMinutes = 0;
        int endMinute = 0;
        int startYear = 0, startMonth = 0, startDay = 0;
        int endYear = 0, endMonth = 0, endDay = 0;
        int startMonthIndex = 0;
        int endMonthIndex = 0;
        qint64 startSeconds = 0;
        qint64 endSeconds = 0;
        DateStamp StartAt = 0.0;
        DateStamp EndAt = 0.0;
        DateStamp RepeatSpan = 0.0;
        DateStamp startDate = 0.0; // DateOf(StartTime)
        DateStamp startTime = 0.0; // TimeOf(StartTime)
        DateStamp endDate = 0.0;   // DateOf(EndTime)
        DateStamp endTime = 0.0;   // TimeOf(EndTime)
        double CycleNo = 0.0;
        double startYearPosition = 0.0;
    };

    // Values of the pass moment, shared by every row of a pass.
    struct PassValues
    {
        bool valid = false;
        DateStamp moment = 0.0;
        qint64 seconds = 0;
        int nowMinute = 0;
        int day = 0;
        int monthIndex = 0;
        double yearPosition = 0.0;
    };

    void evaluateCached(qsizetype row);
    void evaluateStepByStep(qsizetype row);
    void decode(qsizetype row, RowCache& out);
    const PassValues& passValues();
    void syncCache();
    void fire(qsizetype row, const EvaluatedRow& evaluated);

    ScheduleSnapshot& m_snapshot;
    const EngineState& m_state;
    const Clock& m_clock;
    RowActions& m_actions;

    bool m_useCache = true;
    std::vector<RowCache> m_cache;
    quint64 m_cacheGeneration = 0;
    qint64 m_cacheRowCount = -1;
    qsizetype m_cacheGridRows = -1;
    const Cell* m_cacheStartColumn = nullptr;
    const Cell* m_cacheEndColumn = nullptr;
    PassValues m_pass;
};
