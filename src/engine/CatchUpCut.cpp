#include "engine/CatchUpCut.h"

#include "data/Settings.h"
#include "engine/OccurrenceSearch.h"

#include <algorithm>

namespace {

QString minuteMark(qint64 minute, qint64 passMinute)
{
    const DateStamp stamp = minuteStamp(minute);
    if (minute / MinutesPerDay == passMinute / MinutesPerDay)
        return FormatStamp(stamp, u"hh:mm");
    return FormatStamp(stamp, u"short date") + QStringLiteral(" ") + FormatStamp(stamp, u"hh:mm");
}

} // namespace

std::vector<DueFiring> latestFiringsBetween(ScheduleSnapshot& snapshot, qint64 first, qint64 last)
{
    std::vector<DueFiring> result;
    first = std::max(first, last - static_cast<qint64>(MaxCatchUpMinutes));
    if (last < first)
        return result;
    OccurrenceSearch search(snapshot);
    const qsizetype rows = search.rowCount();
    std::vector<char> found(static_cast<size_t>(rows), 0);
    qsizetype left = rows;
    for (qint64 end = last; end >= first && left > 0; end -= MinutesPerDay) {
        const qint64 begin = std::max(first, end - MinutesPerDay + 1);
        // Minute order within the day: a later firing of a row replaces an earlier one.
        std::vector<DueFiring> day(static_cast<size_t>(rows));
        std::vector<char> inDay(static_cast<size_t>(rows), 0);
        for (const Firing& firing : search.firingsBetween(begin, end)) {
            const auto row = static_cast<size_t>(firing.row);
            if (row >= found.size() || found[row])
                continue;
            inDay[row] = 1;
            day[row] = {firing.row, minuteStamp(firing.minute)};
        }
        for (size_t row = 0; row < inDay.size(); ++row) {
            if (inDay[row]) {
                found[row] = 1;
                --left;
                result.push_back(day[row]);
            }
        }
    }
    std::sort(result.begin(), result.end(), [](const DueFiring& a, const DueFiring& b) { return a.row < b.row; });
    return result;
}

QString catchUpCutNote(qint64 notRunFrom, qint64 passMinute, qint64 firstCaughtUp)
{
    return QStringLiteral("Tickwell was not running from %1 to %2; items due before %3 were not shown")
        .arg(minuteMark(notRunFrom, passMinute), minuteMark(passMinute, passMinute),
             minuteMark(firstCaughtUp, passMinute));
}
