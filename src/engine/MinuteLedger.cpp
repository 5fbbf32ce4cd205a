#include "engine/MinuteLedger.h"

#include <algorithm>

namespace {
constexpr qint64 MinutesPerDay = 1440;
} // namespace

qint64 MinuteNumber(DateStamp moment)
{
    const qint64 seconds = StampSeconds(moment);
    return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
}

DateStamp MinuteStamp(qint64 minute)
{
    const qint64 day = minute >= 0 ? minute / MinutesPerDay : -((-minute + MinutesPerDay - 1) / MinutesPerDay);
    const int minuteOfDay = static_cast<int>(minute - day * MinutesPerDay);
    return static_cast<double>(day) + MakeTime(minuteOfDay / 60, minuteOfDay % 60, 0);
}

std::optional<MinuteRange> MinuteLedger::dueRange(DateStamp now) const
{
    const qint64 current = MinuteNumber(now);
    if (!m_lastPassMinute)
        return MinuteRange{current, current, now};
    const qint64 last = *m_lastPassMinute;
    if (current <= last) {
        // Within the step back that the ledger rides out, the wall clock first has to pass the last minute
        // processed again (the repeated hour of the night the clocks go back is not run a second time).
        if (last - current <= StepBackKeptMinutes)
            return std::nullopt;
        return MinuteRange{current, current, std::nullopt};
    }
    return MinuteRange{std::max(last + 1, current - m_catchUpMinutes), current, std::nullopt};
}
