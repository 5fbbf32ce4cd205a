/*
 * Answers whether wall-clock minutes exist by asking the calling thread's zone about second 00 of
 * each, stepping forward minute by minute through a gap.
 */
#include "time/LocalMinutes.h"

#include "time/DateStamp.h"
#include "time/LocalZone.h"

bool LocalMinutes::exists(qint64 minute)
{
    return LocalZone::current().exists(minute * 60);
}

qint64 LocalMinutes::existingFrom(qint64 minute)
{
    // No zone skips more than a day.
    return existingFrom(minute, minute + MinutesPerDay - 1).value_or(minute);
}

std::optional<qint64> LocalMinutes::existingFrom(qint64 minute, qint64 last)
{
    LocalZone& zone = LocalZone::current();
    // A last before minute gives nothing.
    for (qint64 m = minute; m <= last; ++m) {
        if (zone.exists(m * 60))
            return m;
    }
    return std::nullopt;
}
