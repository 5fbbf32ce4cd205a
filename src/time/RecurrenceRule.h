#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

// A recurrence rule of the Rule column: the part of an iCalendar RRULE (without its "RRULE:" prefix) that
// names days. Keys and values are read without regard to case, parts in any order:
//   FREQ=DAILY|WEEKLY|MONTHLY|YEARLY   INTERVAL=n (1 when absent)
//   BYDAY=MO,TU,...   with MONTHLY or YEARLY also with an ordinal: 2TU (the second Tuesday), -1FR (the last Friday)
//   BYMONTHDAY=d,...  1 to 31 and -1 to -31 (-1: the last day of the month)
//   BYMONTH=m,...     UNTIL=YYYYMMDD (the last day on which the rule may give a day)   WKST=MO
// Weeks start on Monday. A day number past the end of a month gives no day in that month.
//
// The days a rule gives are counted from an anchor day, the date of the row's first reminder: the rule gives
// days on or after it, and the anchor itself only where the rule gives it (a rule from a Friday that asks for
// the last Friday of each month does not count that Friday unless it is the month's last).
//
// Day numbers are those of CivilCalendar (the whole part of a DateStamp).
namespace Recurrence {

enum class Frequency : std::uint8_t
{
    Daily,
    Weekly,
    Monthly,
    Yearly
};

// A weekday with an ordinal: ordinal 0 is every such weekday of the period; 2 the second, -1 the last.
// weekday: 0 = Monday ... 6 = Sunday.
struct OrdinalDay
{
    int ordinal = 0;
    int weekday = 0;
    friend bool operator==(const OrdinalDay&, const OrdinalDay&) = default;
};

struct Rule
{
    Frequency frequency = Frequency::Daily;
    int interval = 1;
    std::uint8_t weekdays = 0;          // the BYDAY entries without an ordinal, bit 0 = Monday
    std::vector<OrdinalDay> ordinals;   // the BYDAY entries with an ordinal, in the order given
    std::uint32_t monthDays = 0;        // BYMONTHDAY 1-31: bit d-1
    std::uint32_t monthDaysFromEnd = 0; // BYMONTHDAY -1 to -31: bit -d-1
    std::uint16_t months = 0;           // BYMONTH: bit m-1
    std::optional<std::int64_t> until;  // the day of UNTIL

    bool hasDaySelection() const { return weekdays != 0 || !ordinals.empty() || monthDays || monthDaysFromEnd; }
    friend bool operator==(const Rule&, const Rule&) = default;
};

// Longest rule text read. Anything longer is refused unread.
inline constexpr qsizetype MaxRuleLength = 1000;

// Reads a rule. False, with the reason in plain words in *reason, for a text that is not a rule of the
// subset above (an unknown frequency or key, a day name that is none, INTERVAL=0, BYSETPOS, COUNT, a part
// given twice, a text over MaxRuleLength characters ...). A text of blanks is no rule either; callers treat
// an absent cell as "no rule" before they get here.
bool parseRule(QStringView text, Rule* rule, QString* reason);

// The rule in its normal text: FREQ first, then INTERVAL (only when not 1), BYMONTH, BYMONTHDAY, BYDAY, UNTIL,
// in upper case; parseRule(formatRule(r)) gives r back.
QString formatRule(const Rule& rule);

// Whether the rule gives day `day`, counted from anchor day `anchor`.
bool occursOn(const Rule& rule, std::int64_t anchor, std::int64_t day);

// The first day on or after `from` (and on or after the anchor) that the rule gives; none when the rule gives
// no such day (past UNTIL, or a rule that never meets a day, such as the 30th of February).
std::optional<std::int64_t> nextOnOrAfter(const Rule& rule, std::int64_t anchor, std::int64_t from);

// The last day on or before `day` (and on or after the anchor) that the rule gives, or none.
std::optional<std::int64_t> latestOnOrBefore(const Rule& rule, std::int64_t anchor, std::int64_t day);

// A cycle of the CycleNo/CyclePeriod columns: count units of "days", "months" or "years"; count 0 is none.
struct Cycle
{
    int count = 0;
    enum class Unit : std::uint8_t
    {
        Days,
        Months,
        Years
    } unit = Unit::Days;
    QString periodText() const;
    friend bool operator==(const Cycle&, const Cycle&) = default;
};

// The longest cycle from the anchor that still meets every day the rule gives, for a copy of the program that
// reads only the cycle columns: it then gives extra reminders rather than miss one (weekdays: every 1 day;
// every other Tuesday from a Tuesday: every 14 days; the last day of each month: every 1 day). A rule that
// gives no day after the anchor has no cycle (count 0).
Cycle fallbackCycle(const Rule& rule, std::int64_t anchor);

// Two-letter names of the weekdays, Monday first, as BYDAY spells them.
QString weekdayCode(int weekday);

} // namespace Recurrence
