#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/OccurrenceSearch.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

class Clock;

// The command line of tickwell-agenda: its options and ranges, its usage and help texts, and the exit codes.
namespace Agenda {

// The whole tool: arguments without the program name; defaultDatabase gives the file read without --db; the
// clock says when "now", "today" and "tomorrow" are.
// Returns the exit code: 0 done, 1 the file cannot be read, 2 a bad command line.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const std::function<QString()>& defaultDatabase, const Clock& clock);

QString usage();
QString helpText();

} // namespace Agenda
