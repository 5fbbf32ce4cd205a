#pragma once

// The reader of date and time texts (DateParser.cpp, with its names in LocaleNames). DateStamp.h includes this
// header, so that every user of stamps reads texts too; it includes DateStamp.h in turn to stand alone.
#include "time/DateStamp.h"

#include <QStringView>
#include <optional>

class Clock;

// Lenient reading of a date, a time, or both, in the user's conventions (the default QLocale) and in
// every form that FormatStamp writes. Returns nothing for text that holds no valid date or time.
// A date is day, month and year (numbers in the order of the user's short date form, falling back
// to the other orders when that reading is no valid date; or a month name in English or in the
// user's language); two-digit years are 1969-1999 for 69-99 and 2000-2068 for 00-68. A time is
// h:mm or h:mm:ss, 24-hour or with AM/PM, or h with AM/PM. Weekday names are read and ignored.
// A bare number and a day with a month but no year are not stamps here (see the Clock overload).
std::optional<DateStamp> ParseStamp(QStringView text);
// As ParseStamp, and besides a day with a month but no year (5/1, 5 Jan 9:30) falls in the
// clock's current year: for text the user has just typed, never for stored text.
std::optional<DateStamp> ParseStamp(QStringView text, const Clock& clock);
bool IsStampText(QStringView text);
bool IsStampText(QStringView text, const Clock& clock);

// While one of these lives on a thread, ParseStamp on that thread reads with the user's conventions as they were
// when it was made, without looking at the default locale again for every text: for reading many stored texts
// at once (a load, a decode of all rows). The default locale must not change meanwhile.
class PinnedReadingLocale
{
public:
    PinnedReadingLocale();
    ~PinnedReadingLocale();
    PinnedReadingLocale(const PinnedReadingLocale&) = delete;
    PinnedReadingLocale& operator=(const PinnedReadingLocale&) = delete;
};
