#pragma once

#include "data/ScheduleSnapshot.h"
#include "data/Settings.h"
#include "engine/OccurrenceSearch.h"
#include "time/DateStamp.h"

#include <QString>
#include <QTextStream>

// tickwell-agenda: which rows of a schedule file fire in which minute, worked out by the same rules and the
// same snapshot handling as the running program: by the occurrence search, or one minute pass per minute of a
// range (--walk), which give the same lines.
namespace Agenda {

// The longest range one call runs: TO at most a hundred years after FROM (some 52.6 million minute passes).
// Longer ranges are nearly always a typing slip in a year and would keep the machine busy for hours.
inline constexpr int MaxYears = 100;

// Runs one minute pass per minute from `from` to `to` inclusive over the snapshot (whose EndTime copies stay
// from pass to pass) and writes one line per firing to out: the minute, the row index, "message" or "program",
// "final" or "-", and the row's MessageTxt with tabs and line breaks written as blanks, separated by tabs.
// Returns the number of firings. The minutes the clocks skip are caught up at the end of the gap as far back as
// catchUpMinutes reaches ("CatchUpMinutes" of TWell.ini), as the running program catches them up.
qint64 runPasses(ScheduleSnapshot& snapshot, DateStamp from, DateStamp to, QTextStream& out,
                 int catchUpMinutes = DefaultCatchUpMinutes);
// The same lines as runPasses, found by the occurrence search.
qint64 searchFirings(ScheduleSnapshot& snapshot, DateStamp from, DateStamp to, QTextStream& out,
                     int catchUpMinutes = DefaultCatchUpMinutes);
// --next: for every row in row order its index, its next firing at or after `from`, "never" or "paused" (the
// user has paused it), "message" or "program", and its text, separated by tabs.
void listNextFirings(ScheduleSnapshot& snapshot, DateStamp from, QTextStream& out,
                     int catchUpMinutes = DefaultCatchUpMinutes);

// --check: for every row that cannot fire at or after `from`, its index, the column at fault and the reason.
// A paused row is no fault and is not listed.
void listSilentRows(ScheduleSnapshot& snapshot, DateStamp from, QTextStream& out);
// The reason of --check in plain words, for a row that silentRow found silent; the All Items list shows the same.
QString silentRowText(const ScheduleGrid& grid, qsizetype row, const DecodedRow& decoded, const SilentRow& silent);

// The word of a row's kind in the lines: "message" for a reminder entry, "program" for a program start.
const char* kindWord(bool message);

} // namespace Agenda
