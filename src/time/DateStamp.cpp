#include "time/DateStamp.h"

#include "time/DateParser.h"
#include "time/LocalZone.h"
#include "time/StampInternal.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

using namespace CivilCalendar;
using namespace StampInternal;

// About stamps before 30 December 1899: OLE Automation writes them as minus the day number, with the time
// of day added as a positive fraction toward zero (-1.25 is 29 December 1899 06:00). That reading breaks
// what the rest of the program relies on: stamps ordered as numbers and DateOf + TimeOf giving the stamp
// back. Here every day runs forward from its midnight, also before the epoch (-0.75 is 29 December 1899
// 06:00). Whole days, and every stamp from the epoch on, are the same as in OLE Automation.

namespace {

struct Parts
{
    std::int64_t days;
    std::int64_t secondOfDay; // [0, 86399]
};

Parts splitStamp(DateStamp s)
{
    const std::int64_t secs = roundedSeconds(s);
    return {floorDiv(secs, SecondsPerDay), floorMod(secs, SecondsPerDay)};
}

void appendTwoDigits(QString& out, std::int64_t n)
{
    out += QLatin1Char(static_cast<char>('0' + (n / 10) % 10));
    out += QLatin1Char(static_cast<char>('0' + n % 10));
}

QString mediumTime(std::int64_t secondOfDay)
{
    const std::int64_t hour = secondOfDay / 3600;
    const std::int64_t hour12 = hour % 12 == 0 ? 12 : hour % 12;
    QString out;
    out.reserve(8);
    appendTwoDigits(out, hour12);
    out += QLatin1Char(':');
    appendTwoDigits(out, secondOfDay / 60 % 60);
    out += hour < 12 ? QLatin1StringView(" AM") : QLatin1StringView(" PM");
    return out;
}

QString clockTime(std::int64_t secondOfDay, bool withSeconds)
{
    QString out;
    out.reserve(8);
    appendTwoDigits(out, secondOfDay / 3600);
    out += QLatin1Char(':');
    appendTwoDigits(out, secondOfDay / 60 % 60);
    if (withSeconds) {
        out += QLatin1Char(':');
        appendTwoDigits(out, secondOfDay % 60);
    }
    return out;
}

// dd-MMM-yy or dd-MMM-yyyy with the English month. The four-digit year is the astronomical one, padded
// to four digits (a minus sign before years 0 and below, which no text of the program ever holds).
QString dayMonthYear(std::int64_t days, bool fourDigitYear)
{
    const Civil c = civilFromDays(days);
    QString out;
    out.reserve(12);
    appendTwoDigits(out, c.day);
    out += QLatin1Char('-');
    out += EnglishMonths[c.month - 1].first(3);
    out += QLatin1Char('-');
    if (fourDigitYear) {
        if (c.year < 0)
            out += QLatin1Char('-');
        const std::int64_t year = c.year < 0 ? -c.year : c.year;
        QString digits = QString::number(year);
        if (digits.size() < 4)
            out += QString(4 - digits.size(), QLatin1Char('0'));
        out += digits;
    } else {
        appendTwoDigits(out, floorMod(c.year, 100));
    }
    return out;
}

bool isPattern(QStringView pattern, QLatin1StringView name)
{
    return pattern.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

DateStamp DateOf(DateStamp s)
{
    return static_cast<double>(splitStamp(s).days);
}

DateStamp TimeOf(DateStamp s)
{
    return stampFromParts(0, splitStamp(s).secondOfDay);
}

std::optional<DateStamp> DateOf(QStringView text)
{
    const std::optional<DateStamp> s = ParseStamp(text);
    if (!s)
        return std::nullopt;
    return DateOf(*s);
}

std::optional<DateStamp> TimeOf(QStringView text)
{
    const std::optional<DateStamp> s = ParseStamp(text);
    if (!s)
        return std::nullopt;
    return TimeOf(*s);
}

DateStamp MakeTime(int hour, int minute, int second)
{
    // Like MakeDate, out-of-range parts carry into the next or the previous unit, also into whole days.
    const std::int64_t total = std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
    return static_cast<double>(total) / static_cast<double>(SecondsPerDay);
}

int YearOf(DateStamp s)
{
    return static_cast<int>(civilFromDays(splitStamp(s).days).year);
}

int MonthOf(DateStamp s)
{
    return civilFromDays(splitStamp(s).days).month;
}

int DayOf(DateStamp s)
{
    return civilFromDays(splitStamp(s).days).day;
}

int HourOf(DateStamp s)
{
    return static_cast<int>(splitStamp(s).secondOfDay / 3600);
}

int MinuteOf(DateStamp s)
{
    return static_cast<int>(splitStamp(s).secondOfDay / 60 % 60);
}

int SecondOf(DateStamp s)
{
    return static_cast<int>(splitStamp(s).secondOfDay % 60);
}

int DayOfYear(DateStamp s)
{
    const std::int64_t days = splitStamp(s).days;
    return static_cast<int>(days - daysFromCivil(civilFromDays(days).year, 1, 1) + 1);
}

int MinuteOfDay(DateStamp s)
{
    return static_cast<int>(splitStamp(s).secondOfDay / 60);
}

int WeekdayOf(DateStamp s)
{
    return weekdayFromDays(splitStamp(s).days) + 1;
}

QString FormatStamp(DateStamp s, QStringView pattern)
{
    const Parts p = splitStamp(s);
    if (isPattern(pattern, QLatin1StringView("medium date")))
        return dayMonthYear(p.days, false);
    if (isPattern(pattern, QLatin1StringView("normal date")))
        return dayMonthYear(p.days, true);
    if (isPattern(pattern, QLatin1StringView("medium time")))
        return mediumTime(p.secondOfDay);
    if (isPattern(pattern, QLatin1StringView("short time")) || isPattern(pattern, QLatin1StringView("hh:mm")))
        return clockTime(p.secondOfDay, false);
    if (isPattern(pattern, QLatin1StringView("hh:mm:ss")))
        return clockTime(p.secondOfDay, true);
    if (isPattern(pattern, QLatin1StringView("ddd, ")))
        return EnglishWeekdays[weekdayFromDays(p.days)].first(3) + QLatin1StringView(", ");
    if (isPattern(pattern, QLatin1StringView("ddd")))
        return EnglishWeekdays[weekdayFromDays(p.days)].first(3);
    if (isPattern(pattern, QLatin1StringView("dddd")))
        return EnglishWeekdays[weekdayFromDays(p.days)];
    if (isPattern(pattern, QLatin1StringView("short date"))) {
        const QLocale locale;
        return locale.toString(QDate::fromJulianDay(p.days + JulianDayOfEpoch), QLocale::ShortFormat);
    }
    return QString();
}

QString FormatStamp(QStringView text, QStringView pattern)
{
    const std::optional<DateStamp> s = ParseStamp(text);
    if (!s)
        return QString();
    return FormatStamp(*s, pattern);
}

QString normalStampText(DateStamp s)
{
    const Parts p = splitStamp(s);
    return dayMonthYear(p.days, true) + QLatin1Char(' ') + mediumTime(p.secondOfDay);
}

QString formatNumber00(qint64 n)
{
    QString digits = QString::number(n < 0 ? -static_cast<quint64>(n) : static_cast<quint64>(n));
    if (digits.size() < 2)
        digits.prepend(QLatin1Char('0'));
    if (n < 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

DateStamp stampFromDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0.0;
    // The second the clock is in, as a wall clock shows it: milliseconds are dropped, not rounded.
    const qint64 local = LocalZone::current().localFromUtc(floorDiv(dt.toMSecsSinceEpoch(), 1000));
    return stampFromParts(floorDiv(local, SecondsPerDay), floorMod(local, SecondsPerDay));
}

DateStamp stampFromUtcMSecs(qint64 msecsSinceEpoch)
{
    const qint64 local = LocalZone::current().localFromUtc(floorDiv(msecsSinceEpoch, 1000));
    return stampFromParts(floorDiv(local, SecondsPerDay), floorMod(local, SecondsPerDay));
}

QDateTime dateTimeFromStamp(DateStamp s)
{
    const Parts p = splitStamp(s);
    // A wall-clock time skipped by a change to summer time counts on from the day's midnight, so that 01:30 on
    // the morning the clocks go forward at 01:00 is 02:30, the moment an alarm clock set to 01:30 would ring.
    const qint64 utc = LocalZone::current().utcFromLocal(p.days * SecondsPerDay + p.secondOfDay);
    return QDateTime::fromSecsSinceEpoch(utc, Qt::LocalTime);
}

DateStamp minuteStamp(qint64 minute)
{
    const qint64 day = CivilCalendar::floorDiv(minute, MinutesPerDay);
    const int minuteOfDay = static_cast<int>(minute - day * MinutesPerDay);
    return static_cast<double>(day) + MakeTime(minuteOfDay / 60, minuteOfDay % 60, 0);
}

std::optional<DateStamp> parseMinuteText(QStringView text)
{
    // YYYY-MM-DDTHH:MM, digits 0 to 9 only.
    static constexpr char16_t form[] = u"0000-00-00T00:00";
    if (text.size() != 16)
        return std::nullopt;
    for (qsizetype i = 0; i < 16; ++i) {
        const char16_t c = text[i].unicode();
        if (form[i] == u'0' ? (c < u'0' || c > u'9') : c != form[i])
            return std::nullopt;
    }
    const auto number = [&](qsizetype from, qsizetype length) {
        int n = 0;
        for (qsizetype i = from; i < from + length; ++i)
            n = n * 10 + (text[i].unicode() - u'0');
        return n;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    if (year < 1900 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59)
        return std::nullopt;
    // Day 0 of the next month is the last day of this one.
    if (day > DayOf(MakeDate(year, month + 1, 0)))
        return std::nullopt;
    return MakeDate(year, month, day) + MakeTime(hour, minute, 0);
}

QString minuteText(DateStamp moment)
{
    // Written by hand: the tool writes one of these per line, and a printf-style format costs more than the
    // search of the line.
    const int year = YearOf(moment);
    if (year < 0 || year > 9999)
        return QString::asprintf("%04d-%02d-%02dT%02d:%02d", year, MonthOf(moment), DayOf(moment), HourOf(moment),
                                 MinuteOf(moment));
    char text[16];
    const auto two = [&](int at, int value) {
        text[at] = static_cast<char>('0' + value / 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(0, year / 100);
    two(2, year % 100);
    text[4] = '-';
    two(5, MonthOf(moment));
    text[7] = '-';
    two(8, DayOf(moment));
    text[10] = 'T';
    two(11, HourOf(moment));
    text[13] = ':';
    two(14, MinuteOf(moment));
    return QString::fromLatin1(text, 16);
}
