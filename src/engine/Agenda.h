#pragma once

#include "data/ScheduleSnapshot.h"
#include "platform/DateStamp.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

// tickwell-agenda: which rows of a schedule file fire in which minute, worked out by the same rules and the
// same snapshot handling as the running program, one minute pass per minute of a range.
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

// The whole tool: arguments without the program name; defaultDatabase gives the file read without --db.
// Returns the exit code: 0 done, 1 the file cannot be read, 2 a bad command line.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const std::function<QString()>& defaultDatabase);

QString usage();
QString helpText();

} // namespace Agenda
