#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/LatestDueScan.h"

#include <QString>
#include <vector>

// A catch-up that the limit "CatchUpMinutes" cut short: the minutes from the one after the last pass up to the
// minute before the first one caught up were never processed.
//
// The rows due in the minutes first to last, each once for its latest due minute, as a catch-up over them would
// fire them. Looked for from the last minute back in steps of a day, asking no more about a row once found, and no
// further back than MaxCatchUpMinutes before last: what lay beyond that is older than anything a catch-up could
// ever have shown.
std::vector<DueFiring> latestFiringsBetween(ScheduleSnapshot& snapshot, qint64 first, qint64 last);

// The line the batch of such a catch-up ends with: "Tickwell was not running from … to …; items due before … were
// not shown", each minute as its time on the day of passMinute, else with its date.
QString catchUpCutNote(qint64 notRunFrom, qint64 passMinute, qint64 firstCaughtUp);
