#pragma once

#include "time/DateStamp.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

class Clock;

// The command line of tickwell-add: a schedule item added from the shell, stored as the editor stores it; the
// items listed as tickwell-agenda --next lists them; one row deleted.
namespace Add {

// The whole tool: arguments without the program name; defaultDatabase gives the file written without --db; the
// clock says when "now", "today", "tomorrow" and +25m are.
// Returns the exit code: 0 done, 2 nothing was changed (a bad command line, a WHEN that cannot be read, a row
// that would never fire, a file that cannot be read or written), with the reason in one line on err.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const std::function<QString()>& defaultDatabase, const Clock& clock);

// WHEN as it is typed: every form of tickwell-agenda's FROM (the editor's date forms, the ISO forms, now, today,
// tomorrow), and besides +N with m, h or d (minutes, hours or days from now, to the minute) and "today" or
// "tomorrow" followed by a time. Nothing for a text that is none of these.
std::optional<DateStamp> readWhen(const QString& text, const Clock& clock);

QString usage();
QString helpText();

} // namespace Add
