#pragma once

#include "time/CivilCalendar.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// A date-time in the OLE Automation form: days since 30 December 1899 00:00, the time of day as the
// fraction of a day (12:00 is 0.5; a date alone has fraction 0; a time alone has whole part 0).
// Stamps are compared as numbers, but equality always means "the same whole second": use sameSecond,
// never == on the raw doubles. Every part of a stamp (date, hour, minute, second) is read after rounding
// to the nearest second, so 09:30:00 stored as 0.395833333 reads 09:30:00, never 09:29:59.
// Days before 30 December 1899 are negative whole numbers as in OLE Automation; a time on such a day
// is added forward from its midnight (29 December 1899 06:00 is -0.75, where OLE writes -1.25), so that
// stamps stay ordered as numbers and DateOf + TimeOf is the stamp again. The calendar is the proleptic
// Gregorian one; texts are read and written for the years 1 to 9999.
using DateStamp = double;

// Whole seconds since the epoch of DateStamp, rounded to the nearest second (halves away from zero). Defined
// for every double: NaN reads as the epoch, and magnitudes beyond any calendar use (7e11 days, about 1.9e9
// years) are clamped so that years still fit an int and the seconds an int64. Inline, and without a library
// call: the searches over many rows and minutes round several stamps per decision.
inline qint64 stampSeconds(DateStamp s)
{
    constexpr double MaxAbsDays = 7.0e11;
    if (s != s)
        return 0;
    s = s < -MaxAbsDays ? -MaxAbsDays : (s > MaxAbsDays ? MaxAbsDays : s);
    const double x = s * 86400.0;
    // Below 2^52 in magnitude the truncation and the remainder are exact, so this is llround; above, x is
    // whole already.
    auto whole = static_cast<qint64>(x);
    const double rest = x - static_cast<double>(whole);
    if (rest >= 0.5)
        ++whole;
    else if (rest <= -0.5)
        --whole;
    return whole;
}
// Equality of two stamps: both rounded to the nearest second.
inline bool sameSecond(DateStamp a, DateStamp b)
{
    return stampSeconds(a) == stampSeconds(b);
}

// The whole-day part and the time-of-day part of a stamp, and of a parsed text
// (nothing when the text does not parse).
DateStamp DateOf(DateStamp s);
DateStamp TimeOf(DateStamp s);
std::optional<DateStamp> DateOf(QStringView text);
std::optional<DateStamp> TimeOf(QStringView text);

// The stamp of a calendar date, rolling over in both directions: month 0 is December of the year
// before, month 14 February of the next; day 0 is the last day of the month before, day 31 of a
// 30-day month the 1st of the month after.
inline DateStamp MakeDate(int year, int month, int day)
{
    return static_cast<double>(CivilCalendar::daysFromRolledCivil(year, month, day));
}
// A stamp for a time of day (whole part 0); hours, minutes and seconds roll over like MakeDate.
DateStamp MakeTime(int hour, int minute, int second);

int YearOf(DateStamp s);
int MonthOf(DateStamp s);     // 1-12
int DayOf(DateStamp s);       // 1-31
int HourOf(DateStamp s);      // 0-23
int MinuteOf(DateStamp s);    // 0-59
int SecondOf(DateStamp s);    // 0-59
int DayOfYear(DateStamp s);   // 1 January = 1
int MinuteOfDay(DateStamp s); // HourOf * 60 + MinuteOf
int WeekdayOf(DateStamp s);   // 1 = Sunday ... 7 = Saturday

// Named patterns, not case-sensitive:
//   "short date"  the user's short date form (QLocale().dateFormat(QLocale::ShortFormat)): 05/01/1997
//   "medium date" dd-MMM-yy with the English month: 05-Jan-97
//   "normal date" dd-MMM-yyyy with the English month: 05-Jan-1997 (the stored normal form)
//   "medium time" hh:mm and AM/PM, 12-hour: 09:07 PM
//   "short time", "hh:mm"  24-hour: 21:07
//   "hh:mm:ss"    24-hour: 21:07:09
//   "ddd, "       English abbreviated weekday, a comma and a blank: "Sun, "
//   "dddd"        English full weekday: Sunday
// Every text but "short date" is the same in every locale, so that stored texts read back anywhere.
// An unknown pattern gives an empty text. The text overload parses the text first and returns an
// empty text when it does not parse.
QString FormatStamp(DateStamp s, QStringView pattern);
QString FormatStamp(QStringView text, QStringView pattern);
// The editor's normal form of a date-time, with a four-digit year: 05-Jan-1997 09:30 AM
// (FormatStamp "normal date", a blank, FormatStamp "medium time").
QString normalStampText(DateStamp s);
// The number picture "00": an integer with at least two digits (7 -> "07").
QString formatNumber00(qint64 n);

// Conversions to and from Qt's date-times, to the whole second, through the zone's table (LocalZone): in the hour
// the clocks go back a stamp names the first time the wall clock shows it.
DateStamp stampFromDateTime(const QDateTime& dt);
QDateTime dateTimeFromStamp(DateStamp s);
// The wall clock at a moment given as milliseconds since 1970-01-01 00:00 UTC, to the whole second.
DateStamp stampFromUtcMSecs(qint64 msecsSinceEpoch);

// Minutes of the local wall clock, numbered: whole minutes since the epoch of DateStamp. DateStamp is naive local
// time, so the hour that the clocks go back repeats minute numbers and the hour they skip leaves numbers unused.
inline constexpr qint64 MinutesPerDay = 1440;
inline constexpr qint64 SecondsPerDay = 86400;
inline qint64 minuteNumber(DateStamp moment)
{
    return CivilCalendar::floorDiv(stampSeconds(moment), 60);
}
// The first minute whose pass has not begun at `now`: the minute of `now` itself while it stands at its second 00,
// else the next one.
inline qint64 firstMinuteNotBegun(DateStamp now)
{
    return CivilCalendar::ceilDiv(stampSeconds(now), 60);
}
// Second 00 of a numbered minute: the pass moment of that minute.
DateStamp minuteStamp(qint64 minute);
// A minute written YYYY-MM-DDTHH:MM (years 1900 to 9999), as the stamp of its second 00.
std::optional<DateStamp> parseMinuteText(QStringView text);
// The pass moment written back in that form.
QString minuteText(DateStamp moment);

// Reading texts into stamps belongs to the same interface; its declarations live beside the reader.
#include "time/DateParser.h"
