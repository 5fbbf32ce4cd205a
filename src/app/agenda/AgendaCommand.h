#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/OccurrenceSearch.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

class Clock;

// The command line of tickwell-agenda: its options and ranges, its usage and help texts, and the exit codes.
namespace Agenda {

// The whole tool: arguments without the program name; defaultDatabase gives the file read without --db; the
// clock says when "now", "today" and "tomorrow" are.
// Returns the exit code: 0 done, 1 the file cannot be read, 2 a bad command line.
// endsWithTheProcess: the process ends as soon as this returns (the tool's own main), so the snapshot of the
// table is left for the end of the process to take back rather than taken apart cell by cell.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const std::function<QString()>& defaultDatabase, const Clock& clock, bool endsWithTheProcess = false);

// What one end of a range says: a minute, or a whole day.
struct RangeEnd
{
    DateStamp moment = 0; // the minute, or the day's midnight
    bool isDay = false;
};

// The one reader of the dates and times typed on a command line: YYYY-MM-DDTHH:MM (or with a blank for the T),
// YYYY-MM-DD, today, tomorrow, now, and whatever the editor's date fields take (24-Dec-2026, 24/12/2026 where the
// user's dates are written so, 24-Dec-2026 9:30 AM; a time alone is a time of today). A date without a time is a
// day. Nothing for a text that holds none of these, or a year outside 1900 to 9999.
std::optional<RangeEnd> readRangeEnd(const QString& typed, const Clock& clock);

QString usage();
QString helpText();

} // namespace Agenda
