#pragma once

#include "data/ScheduleSnapshot.h"
#include "time/DateStamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class RecordDatabase;

// The schedule table written for other programs: as iCalendar (one VEVENT per row) or as CSV (the columns as
// they are stored).
namespace CalendarExport {

// How far ahead of the export day the firings of a row are checked against what its RRULE gives, and the
// difference written as RDATE and EXDATE: five years, so that a calendar that reads the file lists the agenda's
// firings there to the minute (the repeats within a day, a monthly row on the 31st in the short months, a
// yearly 29 February in other years).
inline constexpr int SpanYears = 5;

// Every row of the snapshot as a VEVENT of one VCALENDAR (RFC 5545), with CRLF line ends and lines folded at 75
// octets: a floating DTSTART at the 1st reminder, SUMMARY the message or the command line (program rows carry
// X-TICKWELL-COMMAND and X-TICKWELL-WINDOW), a VALARM with ACTION:DISPLAY, the cycle or the Rule as an RRULE
// (with UNTIL where the row ends), and RDATE and EXDATE for the firings from `today` to SpanYears on that the
// RRULE alone does not give. `now` is the DTSTAMP (local wall clock; written as UTC). A paused row is written
// with STATUS:CANCELLED. skipped receives a line for each row that cannot be written (its start cannot be read).
QByteArray writeIcs(const ScheduleSnapshot& snapshot, DateStamp today, DateStamp now, QStringList* skipped);

// The table's columns as the file stores them (RFC 4180): a header line of the column names, then one line per
// row in table order, NULL as an empty field, numbers as numbers, texts quoted where they hold a comma, a quote
// or a line break. False with a reason when the table cannot be read.
bool writeCsv(RecordDatabase& database, QByteArray* csv, QString* error);

// A text as an iCalendar TEXT value: backslash, semicolon, comma and line breaks escaped; other control
// characters (NUL among them) written as blanks.
QString escapeText(const QString& text);
// A content line folded at 75 octets of UTF-8 (never inside a character), CRLF after each part.
QByteArray foldLine(const QString& line);

} // namespace CalendarExport
