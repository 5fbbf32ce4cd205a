#include "engine/MinuteLedger.h"

#include <algorithm>

std::optional<MinuteRange> MinuteLedger::dueRange(DateStamp now) const
{
    const qint64 current = minuteNumber(now);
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
