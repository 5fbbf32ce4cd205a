/*
 * Translates both ways between recurrence rule texts and the small set of repeats the editor's
 * controls can show, and words the choices for its list. choiceOfRule parses a text and refuses
 * whatever a Choice could not hold in full, so that writing the choice back loses nothing it
 * checked; ruleTextOf builds the rule from a Choice. For the captions, placesOfDay works out where
 * a day number falls in its month and placeCaptions turns that into text. The functions keep no
 * state between calls, and weekdays count from 0 for Monday throughout.
 */
#include "ui/editor/RepeatChoice.h"

#include "time/CivilCalendar.h"

#include <array>

namespace RepeatChoice {

namespace {

const std::array<const char*, 7> WeekdayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                 "Friday", "Saturday", "Sunday"};
const std::array<const char*, 12> MonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                "July",    "August",   "September", "October", "November", "December"};

QString ordinalText(int n)
{
    static const std::array<const char*, 5> Ordinals = {"1st", "2nd", "3rd", "4th", "5th"};
    return n >= 1 && n <= 5 ? QLatin1String(Ordinals[static_cast<size_t>(n - 1)]) : QString::number(n);
}

// Compares the whole mask, so no month or several months give 0, which choiceOfRule takes as a
// refusal. Bit 0 is January: 1U << 10 gives 11, November.
int singleMonth(std::uint16_t months)
{
    for (int m = 0; m < 12; ++m)
        if (months == (1U << m))
            return m + 1;
    return 0;
}

} // namespace

std::optional<Choice> choiceOfRule(const QString& ruleText)
{
    Recurrence::Rule rule;
    if (!Recurrence::parseRule(ruleText, &rule, nullptr) || rule.until)
        return std::nullopt;
    Choice choice;
    choice.interval = rule.interval;
    switch (rule.frequency) {
    case Recurrence::Frequency::Daily:
        return std::nullopt;
    case Recurrence::Frequency::Weekly:
        if (rule.months != 0 || rule.weekdays == 0)
            return std::nullopt;
        choice.unit = Choice::Unit::Weeks;
        choice.weekdays = rule.weekdays;
        return choice;
    case Recurrence::Frequency::Monthly:
        if (rule.months != 0)
            return std::nullopt;
        choice.unit = Choice::Unit::Months;
        break;
    case Recurrence::Frequency::Yearly:
        choice.month = singleMonth(rule.months);
        if (choice.month == 0)
            return std::nullopt;
        choice.unit = Choice::Unit::Years;
        break;
    }
    // One place in the month: the last day, or one weekday with its ordinal.
    if (rule.weekdays != 0)
        return std::nullopt;
    // Must come before the test for exactly one ordinal, which would refuse this rule because its
    // ordinals are empty.
    if (rule.ordinals.empty() && rule.monthDays == 0 && rule.monthDaysFromEnd == 1) {
        choice.place = Place::LastDay;
        return choice;
    }
    if (rule.ordinals.size() != 1 || rule.monthDays != 0 || rule.monthDaysFromEnd != 0)
        return std::nullopt;
    const Recurrence::OrdinalDay& o = rule.ordinals.front();
    choice.weekday = o.weekday;
    // -1 counts from the end of the month; ruleTextOf writes the same value for LastWeekday.
    if (o.ordinal == -1) {
        choice.place = Place::LastWeekday;
    } else if (o.ordinal >= 1 && o.ordinal <= 5) {
        choice.place = Place::NthWeekday;
        choice.ordinal = o.ordinal;
    } else {
        return std::nullopt;
    }
    return choice;
}

QString ruleTextOf(const Choice& choice)
{
    Recurrence::Rule rule;
    // An interval of zero or less is written as 1.
    rule.interval = std::max(1, choice.interval);
    switch (choice.unit) {
    case Choice::Unit::Weeks:
        rule.frequency = Recurrence::Frequency::Weekly;
        rule.weekdays = choice.weekdays;
        return Recurrence::formatRule(rule);
    case Choice::Unit::Months:
        rule.frequency = Recurrence::Frequency::Monthly;
        break;
    case Choice::Unit::Years:
        rule.frequency = Recurrence::Frequency::Yearly;
        // The inverse of singleMonth: month 11 sets bit 10. The month must be 1 to 12, or the
        // shift leaves the mask's range.
        rule.months = static_cast<std::uint16_t>(1U << (choice.month - 1));
        break;
    }
    switch (choice.place) {
    case Place::Day:
        // The interval and month set above are dropped here; the editor's cycle number and period
        // carry this repeat instead.
        return {};
    case Place::NthWeekday:
        rule.ordinals = {{choice.ordinal, choice.weekday}};
        break;
    case Place::LastWeekday:
        rule.ordinals = {{-1, choice.weekday}};
        break;
    case Place::LastDay:
        rule.monthDaysFromEnd = 1;
        break;
    }
    return Recurrence::formatRule(rule);
}

Places placesOfDay(std::int64_t day)
{
    const CivilCalendar::Civil c = CivilCalendar::civilFromDays(day);
    Places p;
    p.day = c.day;
    // Days 1 to 7 give 1 and days 29 to 31 give 5; day 15 gives 14 / 7 + 1 = 3.
    p.ordinal = (c.day - 1) / 7 + 1;
    // Turns a week counted from Sunday as 0 into one from Monday as 0: Sunday becomes (0 + 6) % 7
    // = 6, Monday (1 + 6) % 7 = 0.
    p.weekday = (CivilCalendar::weekdayFromDays(day) + 6) % 7;
    p.month = c.month;
    return p;
}

QStringList placeCaptions(const Places& p, Choice::Unit unit)
{
    const QString weekday = QLatin1String(WeekdayNames[static_cast<size_t>(p.weekday)]);
    const bool years = unit == Choice::Unit::Years;
    const QString ofMonth =
        years ? QStringLiteral(" of ") + QLatin1String(MonthNames[static_cast<size_t>(p.month - 1)]) : QString();
    // The order must match the Place values, since the editor casts the index of the list entry
    // straight to a Place.
    return {years
                ? QStringLiteral("on %1 %2").arg(p.day).arg(QLatin1String(MonthNames[static_cast<size_t>(p.month - 1)]))
                : QStringLiteral("on day %1").arg(p.day),
            QStringLiteral("on the %1 %2").arg(ordinalText(p.ordinal), weekday) + ofMonth,
            QStringLiteral("on the last %1").arg(weekday) + ofMonth, QStringLiteral("on the last day") + ofMonth};
}

QString weekdayShortName(int weekday)
{
    // A weekday outside 0 to 6 gives an empty text instead of reading past the array.
    if (weekday < 0 || weekday > 6)
        return {};
    return QLatin1String(WeekdayNames[static_cast<size_t>(weekday)]).left(3);
}

} // namespace RepeatChoice
