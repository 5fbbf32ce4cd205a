#pragma once

#include "time/DateStamp.h"

// Every reading of the current time goes through one of these, passed by reference.
// The program uses SystemClock; tests and the agenda tool drive a ManualClock by hand.
class Clock
{
public:
    virtual ~Clock() = default;
    // The current local date and time, to the whole second.
    virtual DateStamp now() const = 0;
};

class SystemClock final : public Clock
{
public:
    DateStamp now() const override;
};

class ManualClock final : public Clock
{
public:
    explicit ManualClock(DateStamp start = 0.0) : m_now(start) {}
    DateStamp now() const override { return m_now; }
    void set(DateStamp s) { m_now = s; }
    void advanceSeconds(double seconds) { m_now += seconds / 86400.0; }

private:
    DateStamp m_now;
};

// The current date and time, to the whole second.
DateStamp NowStamp(const Clock& clock);
// The current date (fraction 0).
DateStamp Today(const Clock& clock);
// The current time of day (whole part 0).
DateStamp TimeNow(const Clock& clock);
