#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// A date-time in the OLE Automation form: days since 30 December 1899 00:00, the time of day as the
// fraction of a day (12:00 is 0.5; a date alone has fraction 0; a time alone has whole part 0).
// Stamps are compared as numbers, but equality always means "the same whole second": use SameSecond,
// never == on the raw doubles.
using DateStamp = double;

// Equality of two stamps: both rounded to the nearest second.
bool SameSecond(DateStamp a, DateStamp b);
// Whole seconds since the epoch of DateStamp, rounded to the nearest second.
qint64 StampSeconds(DateStamp s);

// Lenient reading of a date, a time, or both, in the user's conventions (the default QLocale) and in
// every form that FormatStamp writes. Returns nothing for text that holds no valid date or time.
std::optional<DateStamp> ParseStamp(QStringView text);
bool IsStampText(QStringView text);

// The whole-day part and the time-of-day part of a stamp, and of a parsed text
// (nothing when the text does not parse).
DateStamp DateOf(DateStamp s);
DateStamp TimeOf(DateStamp s);
std::optional<DateStamp> DateOf(QStringView text);
std::optional<DateStamp> TimeOf(QStringView text);

// The stamp of a calendar date, rolling over in both directions: month 0 is December of the year
// before, month 14 February of the next; day 0 is the last day of the month before, day 31 of a
// 30-day month the 1st of the month after.
DateStamp MakeDate(int year, int month, int day);
// A stamp for a time of day (whole part 0); hours, minutes and seconds roll over like MakeDate.
DateStamp MakeTime(int hour, int minute, int second);

int YearOf(DateStamp s);
int MonthOf(DateStamp s);  // 1-12
int DayOf(DateStamp s);    // 1-31
int HourOf(DateStamp s);   // 0-23
int MinuteOf(DateStamp s); // 0-59
int SecondOf(DateStamp s); // 0-59
int DayOfYear(DateStamp s);   // 1 January = 1
int MinuteOfDay(DateStamp s); // HourOf * 60 + MinuteOf

// Named patterns, not case-sensitive: "short date", "medium date", "medium time", "short time",
// "hh:mm:ss", "hh:mm", "ddd, ", "dddd". The text overload parses the text first and returns an empty
// text when it does not parse.
QString FormatStamp(DateStamp s, QStringView pattern);
QString FormatStamp(QStringView text, QStringView pattern);
// The number picture "00": an integer with at least two digits (7 -> "07").
QString FormatNumber00(qint64 n);

// Conversions to and from Qt's local date-time, to the whole second.
DateStamp StampFromDateTime(const QDateTime& dt);
QDateTime DateTimeFromStamp(DateStamp s);
