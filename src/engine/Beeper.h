#pragma once

// The system's default beep, sounded a number of times one after another. It returns at once: the beeps play
// on while the caller goes on. A new call while beeps of an earlier one still play does not overlap them.
class Beeper
{
public:
    virtual ~Beeper() = default;
    virtual void beep(int times) = 0;
};
