/*
 * Works out what a shortened catch-up left out: the latest firing of each row in the minutes
 * given, and the line of text that reports the gap. The search runs backwards a day at a time and
 * stops early once every row has been found.
 */
#include "engine/CatchUpCut.h"

#include "data/Settings.h"
#include "engine/OccurrenceSearch.h"

#include <algorithm>
#include <vector>

namespace {

QString minuteMark(qint64 minute, qint64 passMinute)
{
    const DateStamp stamp = minuteStamp(minute);
    // Whole days are compared, so minutes 1439 and 1440 count as different days though they are
    // adjacent.
    if (minute / MinutesPerDay == passMinute / MinutesPerDay)
        return FormatStamp(stamp, u"hh:mm");
    return FormatStamp(stamp, u"short date") + QStringLiteral(" ") + FormatStamp(stamp, u"hh:mm");
}

} // namespace

std::vector<DueFiring> latestFiringsBetween(ScheduleSnapshot& snapshot, qint64 first, qint64 last)
{
    first = std::max(first, last - static_cast<qint64>(MaxCatchUpMinutes));
    if (last < first)
        return {};
    OccurrenceSearch search(snapshot);
    const qsizetype rows = search.rowCount();
    LatestFirings latest;
    latest.reset(rows);
    qsizetype left = rows;
    // Windows join without overlap: for first 0 and last 2000, where the limit above does not cut
    // in, they are 561 to 2000 and then 0 to 560.
    for (qint64 end = last; end >= first && left > 0; end -= MinutesPerDay) {
        const qint64 begin = std::max(first, end - MinutesPerDay + 1);
        // A row found on a later day keeps that day's minute; within a day, the later firing replaces the earlier.
        std::vector<DueFiring> day;
        for (const Firing& firing : search.firingsBetween(begin, end)) {
            if (firing.row < rows && !latest.noted(firing.row))
                day.push_back({firing.row, minuteStamp(firing.minute), firing.IsFinal});
        }
        for (const DueFiring& firing : day) {
            // Only a row's first note lowers the count; a second firing on the same day just
            // replaces the minute.
            if (!latest.noted(firing.row))
                --left;
            latest.note(firing.row, firing.moment, firing.IsFinal);
        }
    }
    return latest.inRowOrder();
}

QString catchUpCutNote(qint64 notRunFrom, qint64 passMinute, qint64 firstCaughtUp)
{
    return QStringLiteral("Tickwell was not running from %1 to %2; items due before %3 were not shown")
        .arg(minuteMark(notRunFrom, passMinute), minuteMark(passMinute, passMinute),
             minuteMark(firstCaughtUp, passMinute));
}
