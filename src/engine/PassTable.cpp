#include "engine/PassTable.h"

#include "time/CivilCalendar.h"
#include "time/DateStamp.h"

namespace {

using CivilCalendar::floorDiv;
using CivilCalendar::floorMod;

PassValues passAt(qint64 minute)
{
    return PassValues::atMoment(minuteStamp(minute));
}

// TimeOf the second 00 of every minute of the day, as MakeTime gives it.
const std::array<double, MinutesPerDay>& timesOfDay()
{
    static const std::array<double, MinutesPerDay> times = [] {
        std::array<double, MinutesPerDay> t{};
        for (int m = 0; m < MinutesPerDay; ++m)
            t[static_cast<size_t>(m)] = MakeTime(m / 60, m % 60, 0);
        return t;
    }();
    return times;
}

} // namespace

PassTable::PassTable(qint64 firstMinute, qint64 lastMinute)
{
    const qint64 firstDay = floorDiv(firstMinute, MinutesPerDay);
    const qint64 days = floorDiv(lastMinute, MinutesPerDay) - firstDay + 1;
    if (days > 0 && days <= MaxKeptDays) {
        m_firstDay = firstDay;
        m_days.resize(static_cast<size_t>(days));
        m_known.assign(static_cast<size_t>(days), false);
    }
}

PassValues PassTable::at(qint64 minute)
{
    const qint64 day = floorDiv(minute, MinutesPerDay);
    PassValues pass = dayValues(day);
    // The minute's own parts, as minuteStamp, stampSeconds and TimeOf give them for second 00 of the minute.
    const int minuteOfDay = static_cast<int>(minute - day * MinutesPerDay);
    pass.TimeNow = timesOfDay()[static_cast<size_t>(minuteOfDay)];
    pass.PassMoment = static_cast<double>(day) + pass.TimeNow;
    pass.seconds = minute * 60;
    pass.nowMinute = minuteOfDay;
    return pass;
}

const PassValues& PassTable::dayValues(qint64 day)
{
    const qint64 index = day - m_firstDay;
    if (index >= 0 && index < static_cast<qint64>(m_days.size())) {
        const auto i = static_cast<size_t>(index);
        if (!m_known[i]) {
            m_days[i] = passAt(day * MinutesPerDay);
            m_known[i] = true;
        }
        return m_days[i];
    }
    // Outside the range (or with none), the days asked about lately: searches of many rows meet the same days.
    Recent& recent = m_recent[static_cast<size_t>(floorMod(day, RecentDays))];
    if (recent.day != day) {
        recent.day = day;
        recent.values = passAt(day * MinutesPerDay);
    }
    return recent.values;
}
