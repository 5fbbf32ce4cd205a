#pragma once

#include <cstdint>

// Proleptic Gregorian calendar arithmetic on plain integers, in the shape of Howard Hinnant's
// days_from_civil / civil_from_days. Years are astronomical (year 0 is 1 BC). Day numbers count from
// 30 December 1899, the epoch of DateStamp. Every function is total over its argument range: 64-bit
// intermediates leave room for any int year and any day number that a double stamp can carry exactly.
namespace CivilCalendar {

struct Civil
{
    std::int64_t year;
    int month; // 1-12
    int day;   // 1-31
};

// Days from 1970-01-01 (the epoch of the published algorithm) to 1899-12-30.
inline constexpr std::int64_t EpochShift = 25569;

// Division rounding toward minus infinity, for the roll-over of months and of seconds into days.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t floorMod(std::int64_t a, std::int64_t b)
{
    return a - floorDiv(a, b) * b;
}
// Division rounding toward plus infinity.
constexpr std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    return -floorDiv(-a, b);
}

constexpr bool isLeapYear(std::int64_t y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

constexpr int daysInMonth(std::int64_t y, int m) // m in [1, 12]
{
    constexpr int Length[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && isLeapYear(y)) ? 29 : Length[m - 1];
}

// Day number of a valid civil date (m in [1, 12], d in [1, daysInMonth]).
constexpr std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;                                            // the computational year starts on 1 March
    const std::int64_t era = floorDiv(y, 400);                      // 400-year cycles since year 0
    const std::int64_t yoe = y - era * 400;                         // [0, 399]
    const std::int64_t mp = m > 2 ? m - 3 : m + 9;                  // [0, 11], March = 0
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;            // [0, 365]
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy; // [0, 146096]
    return era * 146097 + doe - 719468 + EpochShift;
}

// Civil date of a day number; the exact inverse of daysFromCivil.
constexpr Civil civilFromDays(std::int64_t days)
{
    const std::int64_t z = days - EpochShift + 719468;                              // days since 0000-03-01
    const std::int64_t era = floorDiv(z, 146097);                                   // 400-year cycles
    const std::int64_t doe = z - era * 146097;                                      // [0, 146096]
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // [0, 399]
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // [0, 365]
    const std::int64_t mp = (5 * doy + 2) / 153;                                    // [0, 11]
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);                   // [1, 31]
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);                      // [1, 12]
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {y, m, d};
}

// Day number of any year, month and day, rolling over: the month moves into earlier or later years,
// the day (also 0 and below) into earlier or later months. Arguments of int range never overflow.
constexpr std::int64_t daysFromRolledCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    const std::int64_t months = y * 12 + (m - 1); // months since January of year 0
    const std::int64_t year = floorDiv(months, 12);
    const int month = static_cast<int>(floorMod(months, 12)) + 1; // [1, 12]
    return daysFromCivil(year, month, 1) + (d - 1);
}

// 0 = Sunday ... 6 = Saturday; day 0 (30 December 1899) was a Saturday.
constexpr int weekdayFromDays(std::int64_t days)
{
    return static_cast<int>(floorMod(days + 6, 7));
}

static_assert(daysFromCivil(1899, 12, 30) == 0);
static_assert(daysFromCivil(2000, 1, 1) == 36526);
static_assert(civilFromDays(36526).year == 2000 && civilFromDays(36526).month == 1);
static_assert(weekdayFromDays(daysFromCivil(1997, 1, 5)) == 0);

} // namespace CivilCalendar
