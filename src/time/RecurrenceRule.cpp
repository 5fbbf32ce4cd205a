/*
 * Turns the text of a recurrence rule into bit masks and ordinals, writes them back as text, and
 * finds the days they give. A search numbers periods (days, Monday weeks, months or years) from
 * the one that holds the anchor, visits those whose number is a multiple of INTERVAL, and tests
 * their days one by one. The yes-or-no question and the searches forward and backward share that
 * numbering and the same day test, so they agree on what a rule gives. The cycle for the older
 * columns is worked out by running the forward search repeatedly. Between calls only the parts of
 * the last anchor are kept, per thread.
 */
#include "time/RecurrenceRule.h"

#include "time/CivilCalendar.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace Recurrence {

namespace {

using CivilCalendar::Civil;
using CivilCalendar::civilFromDays;
using CivilCalendar::daysFromCivil;
using CivilCalendar::daysInMonth;
using CivilCalendar::floorDiv;
using CivilCalendar::floorMod;

// The position of a code is its weekday number and its bit in Rule::weekdays, so reading, writing
// and matching all depend on this order.
constexpr std::array<const char*, 7> WeekdayCodes = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// The largest INTERVAL read: every count of periods below stays far inside 64 bits with it.
constexpr int MaxInterval = 100000;

// Periods of one Gregorian cycle of 400 years: a search that has stepped through that many periods of a rule
// without finding a day has seen every position of the calendar the rule can meet, and gives up.
constexpr std::int64_t CycleYears = 400, CycleMonths = 4800, CycleWeeks = 20871, CycleDays = 146097;

// 0 = Monday ... 6 = Sunday.
int isoWeekday(std::int64_t day)
{
    // weekdayFromDays counts from Sunday; adding 6 modulo 7 turns Sunday 0 into 6 and Monday 1
    // into 0.
    return (CivilCalendar::weekdayFromDays(day) + 6) % 7;
}

// A value for a reason text, cut short so that a huge text is never copied whole into a message.
QString shown(QStringView value)
{
    constexpr qsizetype Shown = 24;
    if (value.size() <= Shown)
        return value.toString();
    return value.left(Shown).toString() + QStringLiteral("…");
}

// Reads a decimal number with an optional sign and accepts it only within low to high. *out is
// written on success alone, so a caller's default survives a refusal.
bool readInt(QStringView text, int low, int high, int* out)
{
    // Seven characters hold at most 9999999, so the sum below cannot overflow an int and needs no
    // check per digit.
    if (text.isEmpty() || text.size() > 7)
        return false;
    bool negative = false;
    qsizetype at = 0;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        at = 1;
    }
    // A sign with no digit after it is no number; without this test it would read as 0.
    if (at == text.size())
        return false;
    int value = 0;
    for (; at < text.size(); ++at) {
        // Only ASCII digits count, since the subtraction below is right for no other script's
        // digits.
        const QChar c = text[at];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    if (negative)
        value = -value;
    if (value < low || value > high)
        return false;
    *out = value;
    return true;
}

// Always returns false, so that a refusal can store its reason and leave the caller in one
// statement. A null reason is allowed and drops the text.
bool fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

// Ignores case and leaves *weekday alone when no code matches.
bool readWeekday(QStringView code, int* weekday)
{
    for (int i = 0; i < 7; ++i) {
        if (code.compare(QLatin1String(WeekdayCodes[static_cast<size_t>(i)]), Qt::CaseInsensitive) == 0) {
            *weekday = i;
            return true;
        }
    }
    return false;
}

// The n-th (n > 0) or n-th last (n < 0) of its weekday within a span of `length` days in which `position` is the
// 1-based place of the day.
bool ordinalMatches(int ordinal, int position, int length)
{
    // Places 1 to 7 hold the first of any weekday, 8 to 14 the second: place 9 gives 8 / 7 + 1 =
    // 2.
    if (ordinal > 0)
        return (position - 1) / 7 + 1 == ordinal;
    // The same count from the end: in a month of 31 days, day 25 gives 6 / 7 + 1 = 1, the last,
    // and day 24 gives 7 / 7 + 1 = 2, the last but one.
    return (length - position) / 7 + 1 == -ordinal;
}

// The date and weekday of one day number, worked out once and then passed to the tests, which
// would otherwise each convert the number again.
struct DayParts
{
    Civil civil;
    int weekday;
};

DayParts partsOf(std::int64_t day)
{
    return {civilFromDays(day), isoWeekday(day)};
}

// The parts of an anchor: a search asks about the days of one row after the other, each with its own anchor.
const DayParts& anchorPartsOf(std::int64_t anchor)
{
    // Remembers a single anchor per thread, so no lock is needed. The returned reference changes
    // its content at the next call with another anchor; Periods therefore keeps a copy.
    thread_local std::int64_t last = std::numeric_limits<std::int64_t>::min();
    thread_local DayParts parts{};
    if (anchor != last) {
        parts = partsOf(anchor);
        last = anchor;
    }
    return parts;
}

// A day passes when either mask names it, so BYMONTHDAY=1,-1 gives both ends of a month. Numbers
// past the end of a month match nothing there.
bool monthDayMatches(const Rule& rule, const Civil& c)
{
    if ((rule.monthDays >> (c.day - 1)) & 1U)
        return true;
    // Counting from the end depends on the month's length: 28 February is 1 in a common year and 2
    // in a leap year, so -1 moves with it.
    const int fromEnd = daysInMonth(c.year, c.month) - c.day + 1; // 1 on the last day
    return ((rule.monthDaysFromEnd >> (fromEnd - 1)) & 1U) != 0;
}

// Entries without an ordinal are tried first and settle the matter alone; BYDAY=MO,2TU gives every
// Monday and the second Tuesday. withinYear chooses whether ordinals count through the year or
// through the month.
bool weekdayMatches(const Rule& rule, const DayParts& p, bool withinYear)
{
    if ((rule.weekdays >> p.weekday) & 1U)
        return true;
    for (const OrdinalDay& o : rule.ordinals) {
        if (o.weekday != p.weekday)
            continue;
        if (withinYear) {
            // Both day numbers are of the same year, so the difference fits an int; the 1 makes 1
            // January place 1, as ordinalMatches expects.
            const int dayOfYear = static_cast<int>(daysFromCivil(p.civil.year, p.civil.month, p.civil.day) -
                                                   daysFromCivil(p.civil.year, 1, 1)) +
                                  1;
            const int yearLength = CivilCalendar::isLeapYear(p.civil.year) ? 366 : 365;
            if (ordinalMatches(o.ordinal, dayOfYear, yearLength))
                return true;
        } else if (ordinalMatches(o.ordinal, p.civil.day, daysInMonth(p.civil.year, p.civil.month))) {
            return true;
        }
    }
    return false;
}

// Whether the rule picks the day within its period, leaving aside which periods INTERVAL lets through.
bool selects(const Rule& rule, const DayParts& anchor, const DayParts& p)
{
    if (rule.months != 0 && ((rule.months >> (p.civil.month - 1)) & 1U) == 0)
        return false;
    const bool byMonthDay = rule.monthDays != 0 || rule.monthDaysFromEnd != 0;
    const bool byDay = rule.weekdays != 0 || !rule.ordinals.empty();
    switch (rule.frequency) {
    case Frequency::Daily:
        return (!byDay || weekdayMatches(rule, p, false)) && (!byMonthDay || monthDayMatches(rule, p.civil));
    case Frequency::Weekly:
        // Month days are not looked at here because parseRule refuses them with FREQ=WEEKLY.
        return byDay ? weekdayMatches(rule, p, false) : p.weekday == anchor.weekday;
    case Frequency::Monthly:
        if (!byDay && !byMonthDay)
            return p.civil.day == anchor.civil.day;
        return (!byDay || weekdayMatches(rule, p, false)) && (!byMonthDay || monthDayMatches(rule, p.civil));
    case Frequency::Yearly:
        if (!byDay && !byMonthDay) {
            // With BYMONTH the anchor lends only its day: BYMONTH=3,9 from 10 January gives 10
            // March and 10 September.
            if (rule.months != 0)
                return p.civil.day == anchor.civil.day;
            // An anchor on 29 February thus meets leap years only.
            return p.civil.month == anchor.civil.month && p.civil.day == anchor.civil.day;
        }
        // An ordinal counts within the month where BYMONTH names months, else within the year.
        return (!byDay || weekdayMatches(rule, p, rule.months == 0)) && (!byMonthDay || monthDayMatches(rule, p.civil));
    }
    return false;
}

// Numbers months without a break at the new year, so a difference is a count of months: December
// 2024 is 24299 and January 2025 is 24300.
std::int64_t monthIndex(const Civil& c)
{
    return c.year * 12 + (c.month - 1);
}

// The periods of a rule, numbered from the anchor's period (0).
struct Periods
{
    // Held by reference, so the rule must outlive this object.
    const Rule& rule;
    std::int64_t anchor;
    DayParts anchorParts;
    // Declared after anchorParts because it is computed from it, and members are initialised in
    // order of declaration.
    std::int64_t anchorMonday;

    Periods(const Rule& r, std::int64_t a)
        : rule(r), anchor(a), anchorParts(anchorPartsOf(a)), anchorMonday(a - anchorParts.weekday)
    {
    }

    // Inverse of first: the period that holds the day. A day before the anchor's period gives a
    // negative number.
    std::int64_t indexOf(std::int64_t day) const
    {
        switch (rule.frequency) {
        case Frequency::Daily:
            return day - anchor;
        case Frequency::Weekly:
            // Weeks turn on Monday, not on the anchor's weekday: from a Wednesday anchor, the
            // Monday five days later is 7 days past anchorMonday and so already in week 1.
            return floorDiv(day - anchorMonday, 7);
        case Frequency::Monthly:
            return monthIndex(civilFromDays(day)) - monthIndex(anchorParts.civil);
        case Frequency::Yearly:
            return civilFromDays(day).year - anchorParts.civil.year;
        }
        return 0;
    }
    // Period 0 of a week, month or year may begin before the anchor, so the searches limit its
    // days themselves.
    std::int64_t first(std::int64_t p) const
    {
        switch (rule.frequency) {
        case Frequency::Daily:
            return anchor + p;
        case Frequency::Weekly:
            return anchorMonday + 7 * p;
        case Frequency::Monthly: {
            // From an anchor in November 2024, p = 3 gives m = 24301, which is year 2025 with
            // remainder 1, hence 1 February 2025.
            const std::int64_t m = monthIndex(anchorParts.civil) + p;
            return daysFromCivil(floorDiv(m, 12), static_cast<int>(floorMod(m, 12)) + 1, 1);
        }
        case Frequency::Yearly:
            return daysFromCivil(anchorParts.civil.year + p, 1, 1);
        }
        return 0;
    }
    // Taken from the start of the next period, which spares any look at the varying lengths of
    // months and years.
    std::int64_t last(std::int64_t p) const { return first(p + 1) - 1; }
    // The number of steps, not of periods passed: with INTERVAL=k, that many steps of k periods
    // cover a multiple of 400 years and end at the same place in the calendar.
    std::int64_t cycle() const
    {
        switch (rule.frequency) {
        case Frequency::Daily:
            return CycleDays;
        case Frequency::Weekly:
            return CycleWeeks;
        case Frequency::Monthly:
            return CycleMonths;
        case Frequency::Yearly:
            return CycleYears;
        }
        return 0;
    }
    // The interval is a divisor here and must not be 0; parseRule lets through nothing below 1.
    bool aligned(std::int64_t p) const { return floorMod(p, rule.interval) == 0; }
};

// The first day of the month after the day's month.
std::int64_t nextMonthStart(const Civil& c)
{
    return c.month == 12 ? daysFromCivil(c.year + 1, 1, 1) : daysFromCivil(c.year, c.month + 1, 1);
}

} // namespace

// A number outside 0 to 6 gives an empty string.
QString weekdayCode(int weekday)
{
    if (weekday < 0 || weekday > 6)
        return {};
    return QLatin1String(WeekdayCodes[static_cast<size_t>(weekday)]);
}

// Collects the parts in a local rule and hands it over only once the whole text has passed, so
// *out is unchanged after a refusal. A null out merely checks the text.
bool parseRule(QStringView text, Rule* out, QString* reason)
{
    // Measured before trimming, so surrounding blanks count towards the limit.
    if (text.size() > MaxRuleLength)
        return fail(reason, QStringLiteral("the rule is %1 characters long; a rule has at most %2")
                                .arg(text.size())
                                .arg(MaxRuleLength));
    text = text.trimmed();
    if (text.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
        text = text.mid(6).trimmed();
    if (text.isEmpty())
        return fail(reason, QStringLiteral("the rule is empty"));

    Rule rule;
    bool haveFrequency = false;
    QStringList seen;
    for (QStringView part : text.split(QLatin1Char(';'))) {
        part = part.trimmed();
        // Empty parts are passed over, which lets a rule end in a semicolon.
        if (part.isEmpty())
            continue;
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        // Catches both a missing sign (-1) and a missing name (0).
        if (equals <= 0)
            return fail(reason, QStringLiteral("\"%1\" is not of the form NAME=value").arg(shown(part)));
        const QString key = part.left(equals).trimmed().toString().toUpper();
        const QStringView value = part.mid(equals + 1).trimmed();
        // Compared in upper case, so "freq=daily;FREQ=weekly" is a repeat and not two different
        // keys.
        if (seen.contains(key))
            return fail(reason, QStringLiteral("%1 is given twice").arg(shown(key)));
        seen << key;
        if (value.isEmpty())
            return fail(reason, QStringLiteral("%1 has no value").arg(shown(key)));

        if (key == QLatin1String("FREQ")) {
            static const std::array<std::pair<const char*, Frequency>, 4> Frequencies = {
                {{"DAILY", Frequency::Daily},
                 {"WEEKLY", Frequency::Weekly},
                 {"MONTHLY", Frequency::Monthly},
                 {"YEARLY", Frequency::Yearly}}};
            haveFrequency = false;
            for (const auto& [name, frequency] : Frequencies) {
                if (value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                    rule.frequency = frequency;
                    haveFrequency = true;
                }
            }
            if (!haveFrequency)
                return fail(reason, QStringLiteral("FREQ=%1 is not a supported frequency (DAILY, WEEKLY, MONTHLY "
                                                   "or YEARLY; a rule gives whole days)")
                                        .arg(shown(value)));
        } else if (key == QLatin1String("INTERVAL")) {
            // The range already refuses a minus, but readInt takes "+2", so the sign is ruled out
            // separately.
            if (!readInt(value, 1, MaxInterval, &rule.interval) || value.startsWith(QLatin1Char('-')) ||
                value.startsWith(QLatin1Char('+')))
                return fail(reason, QStringLiteral("INTERVAL=%1 is not a whole number from 1 to %2")
                                        .arg(shown(value))
                                        .arg(MaxInterval));
        } else if (key == QLatin1String("BYDAY")) {
            for (QStringView entry : value.split(QLatin1Char(','))) {
                entry = entry.trimmed();
                int weekday = 0;
                if (entry.size() < 2 || !readWeekday(entry.right(2), &weekday))
                    return fail(reason, QStringLiteral("BYDAY: \"%1\" is not a day of the week (MO, TU, WE, TH, "
                                                       "FR, SA or SU, optionally after a number such as 2TU)")
                                            .arg(shown(entry)));
                // What stands before the two letters of the day: "-1" in "-1FR", nothing in "FR".
                const QStringView number = entry.left(entry.size() - 2).trimmed();
                if (number.isEmpty()) {
                    rule.weekdays |= static_cast<std::uint8_t>(1U << weekday);
                    continue;
                }
                int ordinal = 0;
                // The range runs through 0, which names no place, so 0 is excluded by hand. 53 is
                // the most a year can hold of one weekday.
                if (!readInt(number, -53, 53, &ordinal) || ordinal == 0)
                    return fail(
                        reason,
                        QStringLiteral("BYDAY: \"%1\" has no ordinal from 1 to 53 or -1 to -53").arg(shown(entry)));
                const OrdinalDay day{ordinal, weekday};
                // Repeats are dropped as the masks do by themselves; the order of first mention is
                // kept, and it counts when two rules are compared.
                if (std::find(rule.ordinals.begin(), rule.ordinals.end(), day) == rule.ordinals.end())
                    rule.ordinals.push_back(day);
            }
        } else if (key == QLatin1String("BYMONTHDAY")) {
            for (QStringView entry : value.split(QLatin1Char(','))) {
                int day = 0;
                if (!readInt(entry.trimmed(), -31, 31, &day) || day == 0)
                    return fail(reason, QStringLiteral("BYMONTHDAY: \"%1\" is not a day from 1 to 31 or -1 to -31")
                                            .arg(shown(entry.trimmed())));
                // Both masks start at bit 0: 1 sets bit 0 of monthDays, and -1 sets bit 0 of
                // monthDaysFromEnd.
                if (day > 0)
                    rule.monthDays |= 1U << (day - 1);
                else
                    rule.monthDaysFromEnd |= 1U << (-day - 1);
            }
        } else if (key == QLatin1String("BYMONTH")) {
            for (QStringView entry : value.split(QLatin1Char(','))) {
                int month = 0;
                if (!readInt(entry.trimmed(), 1, 12, &month))
                    return fail(
                        reason,
                        QStringLiteral("BYMONTH: \"%1\" is not a month from 1 to 12").arg(shown(entry.trimmed())));
                rule.months |= static_cast<std::uint16_t>(1U << (month - 1));
            }
        } else if (key == QLatin1String("UNTIL")) {
            int y = 0, m = 0, d = 0;
            const bool digits = value.size() == 8 && readInt(value.left(4), 1, 9999, &y) &&
                                readInt(value.mid(4, 2), 1, 12, &m) && readInt(value.mid(6, 2), 1, 31, &d);
            // The digits are tested first so that daysInMonth gets only a month from 1 to 12. It
            // then refuses dates such as 20230229.
            if (!digits || d > daysInMonth(y, m))
                return fail(reason, QStringLiteral("UNTIL=%1 is not a date of the form YYYYMMDD").arg(shown(value)));
            rule.until = daysFromCivil(y, m, d);
        } else if (key == QLatin1String("WKST")) {
            // WKST=MO is accepted but not stored, as weeks start on Monday anyway; formatRule
            // therefore leaves it out.
            if (value.compare(QLatin1String("MO"), Qt::CaseInsensitive) != 0)
                return fail(reason, QStringLiteral("WKST=%1: only weeks that start on Monday (WKST=MO) are "
                                                   "supported")
                                        .arg(shown(value)));
        } else if (key == QLatin1String("COUNT") || key == QLatin1String("BYSETPOS") ||
                   key == QLatin1String("BYYEARDAY") || key == QLatin1String("BYWEEKNO") ||
                   key == QLatin1String("BYHOUR") || key == QLatin1String("BYMINUTE") ||
                   key == QLatin1String("BYSECOND")) {
            return fail(reason, QStringLiteral("%1 is not supported").arg(key));
        } else {
            return fail(reason, QStringLiteral("%1 is not a part of a recurrence rule").arg(shown(key)));
        }
    }
    if (!haveFrequency)
        return fail(reason, QStringLiteral("the rule has no FREQ"));

    // These checks wait until all parts are read, because BYDAY may stand before the FREQ or
    // BYMONTH that decides whether it is allowed.
    const bool byMonthDay = rule.monthDays != 0 || rule.monthDaysFromEnd != 0;
    if (!rule.ordinals.empty()) {
        if (rule.frequency == Frequency::Daily || rule.frequency == Frequency::Weekly)
            return fail(reason, QStringLiteral("BYDAY with a number (such as 2TU) needs FREQ=MONTHLY or YEARLY"));
        // Must agree with selects, which counts a yearly ordinal within the month as soon as
        // BYMONTH names one. So 20MO is accepted for a plain yearly rule but refused with
        // BYMONTH=3.
        const bool withinMonth = rule.frequency == Frequency::Monthly || rule.months != 0;
        for (const OrdinalDay& o : rule.ordinals) {
            if (withinMonth && (o.ordinal > 5 || o.ordinal < -5))
                return fail(reason, QStringLiteral("BYDAY: a month has at most 5 of a weekday (%1%2)")
                                        .arg(o.ordinal)
                                        .arg(weekdayCode(o.weekday)));
        }
    }
    if (rule.frequency == Frequency::Weekly && byMonthDay)
        return fail(reason, QStringLiteral("BYMONTHDAY cannot go with FREQ=WEEKLY"));

    if (out)
        *out = std::move(rule);
    return true;
}

QString formatRule(const Rule& rule)
{
    // Indexed by the value of Frequency, so the names must stay in the order of that enum.
    static const std::array<const char*, 4> Names = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    QStringList parts{QStringLiteral("FREQ=") + QLatin1String(Names[static_cast<size_t>(rule.frequency)])};
    if (rule.interval != 1)
        parts << QStringLiteral("INTERVAL=%1").arg(rule.interval);
    QStringList months;
    for (int m = 0; m < 12; ++m)
        if ((rule.months >> m) & 1U)
            months << QString::number(m + 1);
    if (!months.isEmpty())
        parts << QStringLiteral("BYMONTH=") + months.join(QLatin1Char(','));
    QStringList days;
    for (int d = 0; d < 31; ++d)
        if ((rule.monthDays >> d) & 1U)
            days << QString::number(d + 1);
    for (int d = 0; d < 31; ++d)
        if ((rule.monthDaysFromEnd >> d) & 1U)
            days << QString::number(-(d + 1));
    if (!days.isEmpty())
        parts << QStringLiteral("BYMONTHDAY=") + days.join(QLatin1Char(','));
    QStringList weekdays;
    // Ordinals keep their stored order, because sorting them would make the rule read back unequal
    // to this one.
    for (const OrdinalDay& o : rule.ordinals)
        weekdays << QString::number(o.ordinal) + weekdayCode(o.weekday);
    for (int w = 0; w < 7; ++w)
        if ((rule.weekdays >> w) & 1U)
            weekdays << weekdayCode(w);
    if (!weekdays.isEmpty())
        parts << QStringLiteral("BYDAY=") + weekdays.join(QLatin1Char(','));
    if (rule.until) {
        const Civil c = civilFromDays(*rule.until);
        // Padded with zeros because parseRule wants exactly eight digits: 5 March 2024 becomes
        // 20240305.
        parts << QStringLiteral("UNTIL=%1%2%3")
                     .arg(c.year, 4, 10, QLatin1Char('0'))
                     .arg(c.month, 2, 10, QLatin1Char('0'))
                     .arg(c.day, 2, 10, QLatin1Char('0'));
    }
    return parts.join(QLatin1Char(';'));
}

bool occursOn(const Rule& rule, std::int64_t anchor, std::int64_t day)
{
    // The anchor and the UNTIL day are themselves inside the span.
    if (day < anchor || (rule.until && day > *rule.until))
        return false;
    const Periods periods(rule, anchor);
    if (!periods.aligned(periods.indexOf(day)))
        return false;
    return selects(rule, periods.anchorParts, partsOf(day));
}

// Looks first in the period that holds from, or in the next one INTERVAL allows, and moves on one
// interval at a time until a day passes.
std::optional<std::int64_t> nextOnOrAfter(const Rule& rule, std::int64_t anchor, std::int64_t from)
{
    if (from < anchor)
        from = anchor;
    const Periods periods(rule, anchor);
    std::int64_t p = periods.indexOf(from);
    const std::int64_t misaligned = floorMod(p, rule.interval);
    if (misaligned != 0) {
        // With INTERVAL=2 and from in period 3, the remainder is 1, so the search moves to period
        // 4 and starts on its first day.
        p += rule.interval - misaligned;
        from = periods.first(p);
    }
    const std::int64_t steps = periods.cycle();
    // The <= adds one step beyond the cycle: the first period may have been entered midway, and
    // the last step meets the same stretch of calendar from its beginning.
    for (std::int64_t step = 0; step <= steps; ++step, p += rule.interval) {
        const std::int64_t last = periods.last(p);
        for (std::int64_t day = std::max(from, periods.first(p)); day <= last;) {
            // Days are visited in rising order, so the first one past UNTIL ends the whole search
            // and not just this period.
            if (rule.until && day > *rule.until)
                return std::nullopt;
            const DayParts parts = partsOf(day);
            // The jump may land beyond the period, which ends the inner loop. For a yearly rule
            // with BYMONTH=12 it takes eleven jumps instead of testing over 330 days.
            if (rule.months != 0 && ((rule.months >> (parts.civil.month - 1)) & 1U) == 0) {
                day = nextMonthStart(parts.civil); // a month that BYMONTH leaves out gives no day
                continue;
            }
            if (selects(rule, periods.anchorParts, parts))
                return day;
            ++day;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> latestOnOrBefore(const Rule& rule, std::int64_t anchor, std::int64_t day)
{
    // Pulling the day back to UNTIL at the start spares the loop any further test of it.
    if (rule.until && day > *rule.until)
        day = *rule.until;
    if (day < anchor)
        return std::nullopt;
    const Periods periods(rule, anchor);
    std::int64_t p = periods.indexOf(day);
    const std::int64_t misaligned = floorMod(p, rule.interval);
    if (misaligned != 0) {
        // Rounds down where the forward search rounds up: period 3 with INTERVAL=2 becomes period
        // 2, searched from its last day. The number cannot fall below 0, since the remainder is
        // never more than p.
        p -= misaligned;
        day = periods.last(p);
    }
    const std::int64_t steps = periods.cycle();
    for (std::int64_t step = 0; step <= steps && p >= 0; ++step, p -= rule.interval) {
        // Period 0 may begin before the anchor, and those days are not the rule's.
        const std::int64_t first = std::max(anchor, periods.first(p));
        for (std::int64_t d = std::min(day, periods.last(p)); d >= first; --d) {
            if (selects(rule, periods.anchorParts, partsOf(d)))
                return d;
        }
    }
    return std::nullopt;
}

// A cycle with count 0 still answers "days", so only count tells that there is none.
QString Cycle::periodText() const
{
    switch (unit) {
    case Unit::Days:
        return QStringLiteral("days");
    case Unit::Months:
        return QStringLiteral("months");
    case Unit::Years:
        return QStringLiteral("years");
    }
    return {};
}

// Takes the greatest common divisor of the distances from the anchor, in days and, while each day
// found falls on the anchor's day of the month, in months too. A cycle of that length meets all
// the days looked at.
Cycle fallbackCycle(const Rule& rule, std::int64_t anchor)
{
    // The days the rule gives over one whole cycle of the calendar after the anchor (or up to UNTIL) decide the
    // cycle; a day that sets the day count to 1 and rules out months ends the look early.
    const Civil start = civilFromDays(anchor);
    const std::int64_t horizon = anchor + CycleDays;
    std::int64_t dayGcd = 0;
    std::int64_t monthGcd = 0;
    bool monthsMeet = true;
    bool any = false;
    // Starts the day after the anchor, so no distance is 0. The divisors begin at 0 because gcd(0,
    // n) is n, which makes the first distance the first result.
    std::optional<std::int64_t> day = nextOnOrAfter(rule, anchor, anchor + 1);
    // Each day found is later than the one before, so the horizon allows at most 146097 passes and
    // is reached before the limit of 200000.
    for (int seen = 0; day && *day <= horizon && seen < 200000; ++seen) {
        any = true;
        dayGcd = std::gcd(dayGcd, *day - anchor);
        const Civil c = civilFromDays(*day);
        if (c.day != start.day)
            monthsMeet = false;
        else
            monthGcd = std::gcd(monthGcd, monthIndex(c) - monthIndex(start));
        if (dayGcd == 1 && !monthsMeet)
            break;
        day = nextOnOrAfter(rule, anchor, *day + 1);
    }
    if (!any)
        return {};
    // A monthly cycle meets the same day of the month exactly; the old yearly rule drifts by a day after
    // leap years, so twelve months stand in for a year.
    if (monthsMeet && monthGcd > 0 && monthGcd * 31 > dayGcd)
        return {static_cast<int>(monthGcd), Cycle::Unit::Months};
    // The divisor is no larger than the first distance, which lies within 146097 days, so it fits
    // an int.
    return {static_cast<int>(dayGcd), Cycle::Unit::Days};
}

} // namespace Recurrence
