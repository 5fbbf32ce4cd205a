#pragma once

#include "engine/RowDecision.h"

#include <QtGlobal>
#include <array>
#include <limits>
#include <vector>

// The pass values of many minutes, each as PassValues::atMoment gives it for the minute's second 00, with the parts
// that belong to the day (the date, the month index, the year position) worked out once per day. A search over a
// range keeps the days of the range, since every row goes through them again; other days, the ones asked about
// lately.
class PassTable
{
public:
    PassTable() = default;
    PassTable(qint64 firstMinute, qint64 lastMinute);

    PassValues at(qint64 minute);

private:
    static constexpr qint64 MaxKeptDays = 40000;
    static constexpr qint64 RecentDays = 64;

    const PassValues& dayValues(qint64 day);

    struct Recent
    {
        qint64 day = std::numeric_limits<qint64>::min();
        PassValues values;
    };

    qint64 m_firstDay = 0;
    std::vector<PassValues> m_days;
    std::vector<bool> m_known;
    std::array<Recent, RecentDays> m_recent;
};
