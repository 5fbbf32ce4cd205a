#pragma once

#include "time/Clock.h"

#include <QtGlobal>
#include <functional>

// A clock that reads another (the system's wall clock) at most once per second of the system time.
// The minute pass reads Today for every row; reading the local wall clock costs a time-zone conversion
// each time, which over a large table makes the pass stall the window for a noticeable moment. A local
// stamp to the whole second only changes when the system's UTC second changes, so between two such
// changes the cached reading is the reading. Only a change of the time zone or of the clock setting
// within one second is seen up to a second late.
class CachedClock final : public Clock
{
public:
    // utcSecond tells the current second of the system time cheaply; by default the system's UTC clock.
    explicit CachedClock(const Clock& source, std::function<qint64()> utcSecond = {});
    DateStamp now() const override;

private:
    const Clock& m_source;
    std::function<qint64()> m_utcSecond;
    mutable qint64 m_second = 0;
    mutable bool m_valid = false;
    mutable DateStamp m_reading = 0.0;
};
