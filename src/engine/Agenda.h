#pragma once

#include "data/ScheduleSnapshot.h"
#include "platform/DateStamp.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

class Clock;

// tickwell-agenda: which rows of a schedule file fire in which minute, worked out by the same rules and the
// same snapshot handling as the running program: by the occurrence search, or one minute pass per minute of a
// range (--walk), which give the same lines.
namespace Agenda {

// The longest range one call runs: TO at most a hundred years after FROM (some 52.6 million minute passes).
// Longer ranges are nearly always a typing slip in a year and would keep the machine busy for hours.
inline constexpr int MaxYears = 100;

// A minute written YYYY-MM-DDTHH:MM (years 1900 to 9999), as the stamp of its second 00.
std::optional<DateStamp> parseMinute(QStringView text);
// The pass moment written back in that form.
QString formatMinute(DateStamp moment);

// Runs one minute pass per minute from `from` to `to` inclusive over the snapshot (whose EndTime copies stay
// from pass to pass) and writes one line per firing to out: the minute, the row index, "message" or "program",
// "final" or "-", and the row's MessageTxt with tabs and line breaks written as blanks, separated by tabs.
// Returns the number of firings.
qint64 runPasses(ScheduleSnapshot& snapshot, DateStamp from, DateStamp to, QTextStream& out);
// The same lines as runPasses, found by the occurrence search.
qint64 searchFirings(ScheduleSnapshot& snapshot, DateStamp from, DateStamp to, QTextStream& out);
// --next: for every row in row order its index, its next firing at or after `from` or "never", "message" or
// "program", and its text, separated by tabs.
void listNextFirings(ScheduleSnapshot& snapshot, DateStamp from, QTextStream& out);
// --check: for every row that cannot fire at or after `from`, its index, the column at fault and the reason.
void listSilentRows(ScheduleSnapshot& snapshot, DateStamp from, QTextStream& out);

// The whole tool: arguments without the program name; defaultDatabase gives the file read without --db; the
// clock says when "now", "today" and "tomorrow" are.
// Returns the exit code: 0 done, 1 the file cannot be read, 2 a bad command line.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const std::function<QString()>& defaultDatabase, const Clock& clock);

QString usage();
QString helpText();

} // namespace Agenda
