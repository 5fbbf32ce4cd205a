#include "time/Clock.h"

#include "time/StampInternal.h"

#include <QDateTime>

using namespace StampInternal;

DateStamp SystemClock::now() const
{
    return stampFromUtcMSecs(QDateTime::currentMSecsSinceEpoch());
}

// A ManualClock may stand between two seconds (advanceSeconds(0.5)); readings round to the nearest
// second like every other use of a stamp, so a clock set to 09:30:00 never reads 09:29:59.
DateStamp NowStamp(const Clock& clock)
{
    const std::int64_t secs = roundedSeconds(clock.now());
    return stampFromParts(CivilCalendar::floorDiv(secs, SecondsPerDay), CivilCalendar::floorMod(secs, SecondsPerDay));
}

DateStamp Today(const Clock& clock)
{
    return DateOf(NowStamp(clock));
}

DateStamp TimeNow(const Clock& clock)
{
    return TimeOf(NowStamp(clock));
}
