#pragma once

#include "data/Cell.h"
#include "data/ScheduleSnapshot.h"
#include "engine/EvaluatedRow.h"
#include "time/DateStamp.h"
#include "time/RecurrenceRule.h"

#include <QtGlobal>
#include <cmath>
#include <cstdint>
#include <memory>

// The occurrence rules as one pure decision: whether a decoded row fires in the pass of a given moment, from
// the row's decoded cells and the values the pass reads (PassMoment, Today, TimeNow), with no clock, snapshot
// or action involved. The minute pass (SnapshotEvaluator) and every search over minutes call this one decision,
// so they cannot drift apart.
//
// Readings of a row's cells:
// - A present StartTime, RepeatTime or EndTime cell that cannot be read as a date-time makes the row
//   unreadable: it does not fire in any pass.
// - A text cell is read with ParseStamp after trimming its blanks; a number cell in one of those columns is
//   taken as the stamp itself (the form in which Access and other tools store a date); a boolean is unreadable.
// - CycleNo: a number cell is used as it stands; a text cell that reads wholly as a number (" 2 ", "2.0",
//   also in the user's own number form) is that number. Anything else (other text, a boolean, a number that
//   is not finite) is read as no cycle, 0, like an absent cell: the row still fires at its first and last
//   moments and through its repeat window, as a row without a cycle does. A CycleNo that is not a whole number
//   takes part in the rules' arithmetic as it stands. The daily rule then only meets a whole day where the
//   offset comes out whole (1.5 days: every 3 days); the yearly and monthly rules do the same, taking an
//   occurrence only where the year or month handed to MakeDate is whole (1.5 months: every 3 months). A
//   year or month beyond the 16-bit range names no occurrence either.
// - Stamps are compared at whole seconds: "equal" is sameSecond, "not after" compares the whole seconds.
// - Enabled (an optional column): a false value (0) pauses the row, which then fires in no pass, no catch-up
//   and no search; null, absent, true or any other value leaves the row on, as a copy without the column has it.
// - Rule: a recurrence rule (RecurrenceRule.h) that reads gives the days of the row's occurrences in place of
//   CycleNo and CyclePeriod, which are then not used: on each day the rule gives, on or after StartTime's day, the
//   row fires as on a day of a daily cycle (its day window runs from that day to as many days on as EndTime's day
//   lies after StartTime's; the time of StartTime, or the repeat up to EndTime's time, over midnight too).
//   StartTime's own moment and EndTime's fire only when the rule gives StartTime's day. A Rule that cannot be
//   read is no rule: the row repeats by its cycle, as a copy of the program that knows no Rule column does.

enum class CycleUnit : std::uint8_t
{
    None, // absent, or any text other than the three units (compared exactly, lower case)
    Years,
    Months,
    Days
};

// What a row's cells say, decoded once: the values of the rules and the integers their tests compare. The
// fields every decision reads come first, so that a pass over many rows touches one cache line of most of them.
struct DecodedRow
{
    // False when StartTime is absent or a present time cell cannot be read, or when the row is paused: the row
    // never fires.
    bool readable = false;
    // The user has paused the row (its Enabled cell is 0). Its cells are decoded all the same (timeCellsRead
    // says whether they could be), so that what the row would do can be shown; it fires nowhere.
    bool paused = false;
    // StartTime is present and the time cells read: the fields below hold the row's decoding.
    bool timeCellsRead = false;
    // EndTime is absent while StartTime and RepeatTime read: the pass puts the StartTime cell into EndTime
    // (copyStartIntoEnd) at the row's first evaluation, whether the row fires or not. EndAt is then StartAt.
    bool copiesStartIntoEnd = false;
    CycleUnit unit = CycleUnit::None;
    bool repeatZero = true; // RepeatSpan is 0 to the second
    bool dailyWrap = false; // EndAt lies on a later calendar day, month or year than StartAt
    bool message = false;   // MsgFlag is true: the row adds a reminder entry, else it starts a program
    // CycleNo as a whole number of days from 1 to 2^24, with StartTime's and EndTime's days within 2^24 days of
    // the epoch; else cycleDays is 0. The daily rule's window is then worked out in integers.
    std::int32_t cycleDays = 0;
    std::int32_t startDayNumber = 0, endDayNumber = 0;
    std::int8_t startMonth = 0, startDay = 0, endMonth = 0, endDay = 0;
    std::int16_t startMinute = 0;   // MinuteOfDay(StartAt)
    std::int16_t repeatMinutes = 0; // MinuteOfDay(RepeatSpan)
    std::int16_t endMinute = 0;     // MinuteOfDay(EndAt)
    DateStamp startDate = 0.0;      // DateOf(StartTime)
    qint64 startSeconds = 0;        // stampSeconds(StartAt)
    qint64 endSeconds = 0;          // stampSeconds(EndAt)
    double CycleNo = 0.0;

    int startYear = 0, endYear = 0;
    int startMonthIndex = 0; // YearOf * 12 + MonthOf
    int endMonthIndex = 0;
    double startYearPosition = 0.0; // year plus the fraction of the year gone by at StartAt's day
    DateStamp startTimeOfDay = 0.0; // TimeOf(StartTime)
    DateStamp endDate = 0.0;        // DateOf(EndTime)
    DateStamp endTimeOfDay = 0.0;   // TimeOf(EndTime)

    DateStamp StartAt = 0.0;
    DateStamp EndAt = 0.0;
    DateStamp RepeatSpan = 0.0; // TimeOf(RepeatTime), 0 when absent
    Cell CyclePeriod;           // the cell as it stands, handed on in EvaluatedRow

    // The row's Rule where it reads, else null. Rows with the same rule text one after another share one.
    std::shared_ptr<const Recurrence::Rule> rule;
    std::int64_t ruleAnchor = 0;   // StartTime's day number, from which the rule counts
    std::int64_t ruleSpan = 0;     // the days from StartTime's day to EndTime's day (below 0: no window at all)
    std::int64_t ruleFirstDay = 0; // the first day the rule gives, where ruleGivesDay
    bool ruleGivesDay = false;     // the rule gives a day at all, on or after the anchor
    bool ruleGivesStart = false;   // the rule gives StartTime's own day
};

// Decodes row `row` of `grid` without changing it.
DecodedRow decodeRow(const ScheduleGrid& grid, qsizetype row);

// Puts the StartTime cell of `row` into its EndTime cell: the one change the pass makes to the snapshot, due
// where decodeRow gave copiesStartIntoEnd.
void copyStartIntoEnd(ScheduleGrid& grid, qsizetype row);

// The values one pass reads, all from the moment the pass stands for: PassMoment with the parts the rules compare,
// Today (its date) and TimeNow (its time of day), as a clock standing at that moment gives them.
struct PassValues
{
    DateStamp PassMoment = 0.0;
    qint64 seconds = 0; // stampSeconds(PassMoment)
    int nowMinute = 0;  // MinuteOfDay(PassMoment)
    int day = 0;        // DayOf(PassMoment)
    int monthIndex = 0; // YearOf * 12 + MonthOf of PassMoment
    double yearPosition = 0.0;

    DateStamp Today = 0.0;   // DateOf(PassMoment)
    DateStamp TimeNow = 0.0; // TimeOf(PassMoment): the daily rule compares its hours and minutes

    static PassValues atMoment(DateStamp moment);
};

namespace RowDecisionDetail {

// A year or month for MakeDate: a whole number within the 16-bit range that stored rows were written for.
// A fractional one (from a CycleNo such as 1.5) names no occurrence, as a fractional day offset never meets a
// whole day in the daily rule: so 1.5 months fires every 3 months, like 1.5 days every 3 days.
inline bool wholeArgument(double value, int& out)
{
    if (!(value >= -32768.0 && value <= 32767.0) || value != std::floor(value))
        return false;
    out = static_cast<int>(value);
    return true;
}

inline bool minuteTest(bool repeatZero, int nowMinute, int startMinute, int repeatMinutes)
{
    if (repeatZero && nowMinute == startMinute)
        return true;
    return repeatMinutes != 0 && (nowMinute - startMinute) % repeatMinutes == 0;
}

// A whole day number of no more than 2^24 days either side of the epoch (far beyond the calendar's years), where
// the day arithmetic below is exact in doubles as in integers.
inline bool smallWholeDay(double value, qint64& out)
{
    if (!(value >= -16777216.0 && value <= 16777216.0))
        return false;
    out = static_cast<qint64>(value);
    return static_cast<double>(out) == value;
}

// The daily rule's day window: Today between StartTime's day and EndTime's day, both moved on by
// CycleNo * floor(days since the start / CycleNo), compared at whole seconds.
inline bool inDayWindow(const DecodedRow& row, const PassValues& pass, double daysSinceStart)
{
    // A whole CycleNo and whole days, the form nearly every daily row and pass has: in integers. The doubles'
    // quotient of two such day counts lies too far from the next whole number to be rounded up to it, and every
    // product and sum is a whole number well below 2^53, so the result is the same.
    qint64 todayNumber = 0;
    if (row.cycleDays > 0 && smallWholeDay(pass.Today, todayNumber)) {
        const qint64 offset = (todayNumber - row.startDayNumber) / row.cycleDays * row.cycleDays;
        return row.startDayNumber + offset <= todayNumber && todayNumber <= row.endDayNumber + offset;
    }
    const double cycleOffset = row.CycleNo * std::floor(daysSinceStart / row.CycleNo);
    const DateStamp today = pass.Today;
    return stampSeconds(row.startDate + cycleOffset) <= stampSeconds(today) &&
           stampSeconds(today) <= stampSeconds(row.endDate + cycleOffset);
}

// The day window of a row with a rule: a day the rule gives lies on Today or up to ruleSpan days before it.
bool inRuleWindow(const DecodedRow& row, const PassValues& pass);

// MinuteOfDay, inline.
inline int minuteOfDay(DateStamp s)
{
    return static_cast<int>(CivilCalendar::floorMod(stampSeconds(s), SecondsPerDay) / 60);
}

// What the rules decide, as one small number: the callers build their RowDecision from it in registers, where
// a structure of flags filled one by one on the way out would be stored and loaded again.
enum class Outcome : std::uint8_t
{
    None,
    Fires,
    FiresFinal
};

// The rules: the outcome of `row` in the pass that `pass` describes.
inline Outcome outcome(const DecodedRow& row, const PassValues& pass)
{
    if (!row.readable)
        return Outcome::None;

    const double daysSinceStart = pass.Today - row.startDate;
    if (daysSinceStart < 0)
        return Outcome::None;

    // Moment rule: the first or the last moment itself; with a rule, only where the rule gives the first day.
    const bool atEnd = pass.seconds == row.endSeconds;
    if ((pass.seconds == row.startSeconds || atEnd) && (!row.rule || row.ruleGivesStart))
        return atEnd ? Outcome::FiresFinal : Outcome::Fires;

    int nowMinute = pass.nowMinute;

    // The days of a rule, each as a day of a daily cycle.
    if (row.rule) {
        int endMinute = row.endMinute;
        if (row.dailyWrap) {
            if (nowMinute <= endMinute)
                nowMinute += MinutesPerDay;
            endMinute += MinutesPerDay;
        }
        if (!inRuleWindow(row, pass))
            return Outcome::None;
        if (row.repeatMinutes == 0)
            return row.startMinute == minuteOfDay(pass.TimeNow) ? Outcome::Fires : Outcome::None;
        if (row.startMinute <= nowMinute && nowMinute <= endMinute &&
            (nowMinute - row.startMinute) % row.repeatMinutes == 0)
            return Outcome::Fires;
        return Outcome::None;
    }

    // Repeat-window rule: no cycle, a repeat, and the pass moment between the first and the last moment.
    if (row.CycleNo == 0 && row.repeatMinutes > 0 && row.startSeconds <= pass.seconds &&
        pass.seconds <= row.endSeconds) {
        if ((nowMinute - row.startMinute) % row.repeatMinutes == 0)
            return Outcome::Fires;
        return Outcome::None;
    }

    if (!(row.CycleNo > 0))
        return Outcome::None;

    switch (row.unit) {
    case CycleUnit::Years: {
        const double cycleOffset = row.CycleNo * std::floor((pass.yearPosition - row.startYearPosition) / row.CycleNo);
        int startYear = 0;
        int endYear = 0;
        if (!wholeArgument(row.startYear + cycleOffset, startYear) ||
            !wholeArgument(row.endYear + cycleOffset, endYear))
            return Outcome::None;
        const DateStamp occurrenceStart = MakeDate(startYear, row.startMonth, row.startDay) + row.startTimeOfDay;
        const DateStamp occurrenceEnd = MakeDate(endYear, row.endMonth, row.endDay) + row.endTimeOfDay;
        if (stampSeconds(occurrenceStart) <= pass.seconds && pass.seconds <= stampSeconds(occurrenceEnd) &&
            minuteTest(row.repeatZero, nowMinute, row.startMinute, row.repeatMinutes))
            return Outcome::Fires;
        return Outcome::None;
    }
    case CycleUnit::Months: {
        double cycleOffset =
            row.CycleNo * std::floor(static_cast<double>(pass.monthIndex - row.startMonthIndex) / row.CycleNo);
        // A window that runs over a month end belongs to the month it started in: one month back, whatever
        // the cycle length.
        if (row.endDay <= row.startDay && pass.day <= row.endDay &&
            static_cast<double>(pass.monthIndex) == row.endMonthIndex + cycleOffset - row.CycleNo)
            cycleOffset = cycleOffset - 1;
        int startMonth = 0;
        int endMonth = 0;
        if (!wholeArgument(row.startMonth + cycleOffset, startMonth) ||
            !wholeArgument(row.endMonth + cycleOffset, endMonth))
            return Outcome::None;
        const DateStamp occurrenceStart = MakeDate(row.startYear, startMonth, row.startDay) + row.startTimeOfDay;
        const DateStamp occurrenceEnd = MakeDate(row.endYear, endMonth, row.endDay) + row.endTimeOfDay;
        if (stampSeconds(occurrenceStart) <= pass.seconds && pass.seconds <= stampSeconds(occurrenceEnd) &&
            minuteTest(row.repeatZero, nowMinute, row.startMinute, row.repeatMinutes))
            return Outcome::Fires;
        return Outcome::None;
    }
    case CycleUnit::Days: {
        int endMinute = row.endMinute;
        // A window that ends on a later day than it starts runs over midnight: the minutes after midnight
        // count on from 1440.
        if (row.dailyWrap) {
            if (nowMinute <= endMinute)
                nowMinute += MinutesPerDay;
            endMinute += MinutesPerDay;
        }
        if (!inDayWindow(row, pass, daysSinceStart))
            return Outcome::None;
        if (row.repeatMinutes == 0) {
            // The hours and minutes of StartAt against those of TimeNow, as their "hh:mm" texts compare.
            if (row.startMinute == minuteOfDay(pass.TimeNow))
                return Outcome::Fires;
        } else if (row.startMinute <= nowMinute && nowMinute <= endMinute &&
                   (nowMinute - row.startMinute) % row.repeatMinutes == 0) {
            return Outcome::Fires;
        }
        return Outcome::None;
    }
    case CycleUnit::None:
        return Outcome::None;
    }
    return Outcome::None;
}

} // namespace RowDecisionDetail

// The rules: whether `row` fires in the pass that `pass` describes. Defined in the header so that a caller looping
// over many rows may have it inlined.
inline RowDecision decideRow(const DecodedRow& row, const PassValues& pass)
{
    const RowDecisionDetail::Outcome o = RowDecisionDetail::outcome(row, pass);
    return RowDecision{o != RowDecisionDetail::Outcome::None, o == RowDecisionDetail::Outcome::FiresFinal};
}

// The values handed to ShowReminder or LaunchProgram for a row that fires: StartAt, EndAt, RepeatSpan, CycleNo
// and CyclePeriod as decoded, and the decision's IsFinal.
EvaluatedRow evaluatedRow(const DecodedRow& row, const RowDecision& decision);
