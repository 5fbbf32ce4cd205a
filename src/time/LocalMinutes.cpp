#include "time/LocalMinutes.h"

#include "time/DateStamp.h"

#include <QDateTime>
#include <QTime>

bool LocalMinutes::exists(qint64 minute)
{
    const DateStamp moment = minuteStamp(minute);
    const QDate date(YearOf(moment), MonthOf(moment), DayOf(moment));
    if (date != m_day) {
        m_day = date;
        const QDateTime start(date, QTime(0, 0), Qt::LocalTime);
        const QDateTime next(date.addDays(1), QTime(0, 0), Qt::LocalTime);
        m_changes = !start.isValid() || !next.isValid() || start.offsetFromUtc() != next.offsetFromUtc();
    }
    if (!m_changes)
        return true;
    const QTime time(HourOf(moment), MinuteOf(moment));
    const QDateTime local(date, time, Qt::LocalTime);
    // Qt moves a time in the gap to an existing one (or calls it invalid); either way it is not this minute.
    return local.isValid() && local.date() == date && local.time() == time;
}

qint64 LocalMinutes::existingFrom(qint64 minute)
{
    // No zone skips more than a day.
    return existingFrom(minute, minute + MinutesPerDay - 1).value_or(minute);
}

std::optional<qint64> LocalMinutes::existingFrom(qint64 minute, qint64 last)
{
    for (qint64 m = minute; m <= last; ++m) {
        if (exists(m))
            return m;
    }
    return std::nullopt;
}
