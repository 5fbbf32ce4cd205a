#pragma once

// The schedule the benchmarks work on: a mix of every kind of row a real table holds.
#include "data/ScheduleSnapshot.h"

#include <QString>

namespace BenchRows {

inline Cell text(const char* t)
{
    return Cell::text(QString::fromLatin1(t));
}

// A mix of every kind of row a real table holds: one-offs, repeat windows, daily, monthly and yearly
// cycles, rows without a start and rows with unreadable texts.
inline ScheduleGrid mixedRows(qsizetype count)
{
    ScheduleGrid grid;
    grid.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        const int day = 1 + static_cast<int>(i % 28);
        const int hour = static_cast<int>(i % 24);
        const QString start = QStringLiteral("%1-Mar-2025 %2:%3 %4")
                                  .arg(day, 2, 10, QChar('0'))
                                  .arg(hour % 12 == 0 ? 12 : hour % 12, 2, 10, QChar('0'))
                                  .arg(static_cast<int>(i % 60), 2, 10, QChar('0'))
                                  .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
        grid.at(Col::MsgFlag, i) = Cell::boolean(i % 3 != 0);
        grid.at(Col::RunWindow, i) = text("Normal window");
        grid.at(Col::MessageTxt, i) = Cell::text(QStringLiteral("item %1").arg(i));
        grid.at(Col::StartTime, i) = Cell::text(start);
        switch (i % 10) {
        case 0: // one-off
            break;
        case 1: // every 90 minutes within a day
            grid.at(Col::RepeatTime, i) = text("01:30");
            grid.at(Col::EndTime, i) = Cell::text(QStringLiteral("%1-Mar-2025 11:59 PM").arg(day, 2, 10, QChar('0')));
            break;
        case 2: // daily, every 2 days
            grid.at(Col::CycleNo, i) = Cell::number(2);
            grid.at(Col::CyclePeriod, i) = text("days");
            break;
        case 3: // nightly window with a repeat
            grid.at(Col::RepeatTime, i) = text("00:15");
            grid.at(Col::EndTime, i) = text("02-Jan-2025 02:00 AM");
            grid.at(Col::StartTime, i) = text("01-Jan-2025 10:00 PM");
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text("days");
            break;
        case 4: // monthly
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text("months");
            grid.at(Col::StartTime, i) = text("31-Jan-2024 09:00 AM");
            break;
        case 5: // monthly window over a month end
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text("months");
            grid.at(Col::StartTime, i) = text("28-Jan-2024 09:00 AM");
            grid.at(Col::EndTime, i) = text("03-Feb-2024 09:00 AM");
            break;
        case 6: // yearly, two-digit year
            grid.at(Col::CycleNo, i) = Cell::number(1);
            grid.at(Col::CyclePeriod, i) = text("years");
            grid.at(Col::StartTime, i) = text("15-Mar-97 09:00 AM");
            break;
        case 7: // a cycle in weeks, which only the moment rule serves
            grid.at(Col::CycleNo, i) = Cell::number(3);
            grid.at(Col::CyclePeriod, i) = text("weeks");
            break;
        case 8: // no start
            grid.at(Col::StartTime, i) = Cell::null();
            break;
        case 9: // unreadable
            grid.at(Col::EndTime, i) = text("whenever");
            break;
        }
    }
    return grid;
}

} // namespace BenchRows
