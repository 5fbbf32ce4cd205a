#pragma once

#include "data/Settings.h"
#include "engine/EngineState.h"
#include "time/DateStamp.h"

#include <QtGlobal>
#include <optional>

// The minutes that one pass over the rows stands for: first to last, each row firing at most once, for the
// latest of these minutes it falls due in. exactMoment: the ledger knew of no earlier pass, so the single minute
// is checked at the moment the tick saw, not at its second 00 (a program closed and started again within a
// minute must not fire that minute's rows twice when it cannot tell whether they fired).
struct MinuteRange
{
    qint64 first = 0;
    qint64 last = 0;
    std::optional<DateStamp> exactMoment;

    qint64 minutes() const { return last - first + 1; }
};

// The record of which wall-clock minutes have been processed: the last one whose pass finished. Every minute is
// processed at most once, ever; the minutes missed since (a late tick, a box, a suspend, Tickwell closed) are
// caught up as far back as the catch-up limit reaches.
class MinuteLedger
{
public:
    // How far the clock may step back (the night the clocks go back, a correction of the clock) with the
    // minutes already processed left alone; a larger step back starts the ledger again at the current minute.
    static constexpr qint64 StepBackKeptMinutes = 180;
    static constexpr int DefaultCatchUpMinutes = ::DefaultCatchUpMinutes;

    explicit MinuteLedger(int catchUpMinutes = DefaultCatchUpMinutes) { setCatchUpMinutes(catchUpMinutes); }

    // 0 turns catch-up off: after a gap only the current minute is processed.
    void setCatchUpMinutes(int minutes) { m_catchUpMinutes = minutes < 0 ? 0 : minutes; }
    int catchUpMinutes() const { return m_catchUpMinutes; }

    const std::optional<qint64>& lastPassMinute() const { return m_lastPassMinute; }
    void setLastPassMinute(std::optional<qint64> minute) { m_lastPassMinute = minute; }

    // The minutes to process when the clock reads `now`; nothing when they are all processed already.
    std::optional<MinuteRange> dueRange(DateStamp now) const;

private:
    std::optional<qint64> m_lastPassMinute;
    int m_catchUpMinutes = DefaultCatchUpMinutes;
};
