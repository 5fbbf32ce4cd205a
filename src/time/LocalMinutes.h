#pragma once

#include <QtGlobal>
#include <optional>

// Whether a local wall-clock minute (numbered as minuteNumber does) exists in the time zone: not in the hour that
// the clocks skip when they go forward. Answered from the zone's table of changes (LocalZone).
class LocalMinutes
{
public:
    bool exists(qint64 minute);
    // The first minute from `minute` on that exists: `minute` itself on every ordinary day, the end of the gap on
    // the night the clocks go forward (where the running program catches up what fell due in the gap).
    qint64 existingFrom(qint64 minute);
    // The first minute from `minute` up to `last` that exists, or nothing when none does: the minute in which the
    // running program runs the pass for `minute` (a minute the clocks skip is caught up at the end of the gap).
    std::optional<qint64> existingFrom(qint64 minute, qint64 last);
};
