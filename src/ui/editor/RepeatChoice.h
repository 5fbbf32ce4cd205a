#pragma once

#include "time/RecurrenceRule.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The repeats that the editor offers beside the plain cycles, and the Rule texts they stand for: every n weeks
// on chosen weekdays; every n months or years on the n-th or the last weekday, or on the last day, of the month.
// A rule of another shape is none of these: the editor keeps it as it stands and shows it as text.
namespace RepeatChoice {

// Where in the month a monthly or yearly repeat falls.
enum class Place : std::uint8_t
{
    Day,         // the 1st reminder's day of the month: the plain cycle, no rule
    NthWeekday,  // the n-th of a weekday (n 1 to 5)
    LastWeekday, // the last of a weekday
    LastDay      // the last day of the month
};

struct Choice
{
    enum class Unit : std::uint8_t
    {
        Weeks,
        Months,
        Years
    } unit = Unit::Weeks;
    int interval = 1;
    std::uint8_t weekdays = 0; // weeks: bit 0 = Monday
    Place place = Place::Day;  // months and years
    int ordinal = 1;           // NthWeekday: 1 to 5
    int weekday = 0;           // NthWeekday, LastWeekday: 0 = Monday
    int month = 1;             // years: the month, 1 to 12
    friend bool operator==(const Choice&, const Choice&) = default;
};

// The choice that a rule text stands for, or none when the editor cannot show it (another shape, UNTIL, more
// than one month ...). An unreadable text is none too.
std::optional<Choice> choiceOfRule(const QString& ruleText);

// The rule text of a choice; empty where the choice is the plain cycle (months or years on the day).
QString ruleTextOf(const Choice& choice);

// The places a monthly or yearly repeat can take from a day (the 1st reminder's), in Place order, as the
// editor lists them: "on day 15", "on the 3rd Tuesday", "on the last Tuesday", "on the last day", with
// " of November" after each but the first for years ("on 15 November").
struct Places
{
    int day = 1;
    int ordinal = 1; // the day's place among its weekdays in the month: 1 to 5
    int weekday = 0;
    int month = 1;
};
Places placesOfDay(std::int64_t day);
QStringList placeCaptions(const Places& places, Choice::Unit unit);

// "Mon" ... "Sun".
QString weekdayShortName(int weekday);

} // namespace RepeatChoice
