#pragma once

#include "time/CivilCalendar.h"
#include "time/DateStamp.h"

#include <QLatin1StringView>
#include <cstdint>

// Pieces shared by the stamp arithmetic, the formatter and the parser.
namespace StampInternal {

// QDate's Julian day of 30 December 1899, day 0 of DateStamp.
inline constexpr std::int64_t JulianDayOfEpoch = 2415019;

// Whole seconds since the epoch, rounded to the nearest second: stampSeconds.
inline std::int64_t roundedSeconds(DateStamp s)
{
    return stampSeconds(s);
}

// A stamp from a day number and a second of the day. Days before the epoch carry their time of day
// forward from their midnight like every other day, so stamps stay ordered as numbers.
inline DateStamp stampFromParts(std::int64_t days, std::int64_t secondOfDay)
{
    return static_cast<double>(days) + static_cast<double>(secondOfDay) / static_cast<double>(SecondsPerDay);
}

// English names, the language of every stored text (0-based: January, Sunday).
inline constexpr QLatin1StringView EnglishMonths[12] = {
    QLatin1StringView("January"), QLatin1StringView("February"), QLatin1StringView("March"),
    QLatin1StringView("April"),   QLatin1StringView("May"),      QLatin1StringView("June"),
    QLatin1StringView("July"),    QLatin1StringView("August"),   QLatin1StringView("September"),
    QLatin1StringView("October"), QLatin1StringView("November"), QLatin1StringView("December")};
inline constexpr QLatin1StringView EnglishWeekdays[7] = {QLatin1StringView("Sunday"),   QLatin1StringView("Monday"),
                                                         QLatin1StringView("Tuesday"),  QLatin1StringView("Wednesday"),
                                                         QLatin1StringView("Thursday"), QLatin1StringView("Friday"),
                                                         QLatin1StringView("Saturday")};

} // namespace StampInternal
