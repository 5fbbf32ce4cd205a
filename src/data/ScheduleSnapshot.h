#pragma once

#include "time/Cell.h"

#include <array>
#include <vector>

// Column positions of table Schedules. The engine addresses columns by position, so the order is
// part of the file format.
namespace Col {
enum : int
{
    MsgFlag = 0,
    RunWindow = 1,
    MessageTxt = 2,
    StartTime = 3,
    RepeatTime = 4,
    EndTime = 5,
    CycleNo = 6,
    CyclePeriod = 7
};
inline constexpr int Count = 8;
} // namespace Col

// The grid that GetRows delivers: [column 0-7][row], column-major.
class ScheduleGrid
{
public:
    void resize(qsizetype rows)
    {
        for (auto& c : m_columns)
            c.assign(static_cast<size_t>(rows), Cell());
    }
    qsizetype rows() const { return static_cast<qsizetype>(m_columns[0].size()); }
    Cell& at(int column, qsizetype row) { return m_columns[static_cast<size_t>(column)][static_cast<size_t>(row)]; }
    const Cell& at(int column, qsizetype row) const
    {
        return m_columns[static_cast<size_t>(column)][static_cast<size_t>(row)];
    }
    std::vector<Cell>& column(int column) { return m_columns[static_cast<size_t>(column)]; }
    const std::vector<Cell>& column(int column) const { return m_columns[static_cast<size_t>(column)]; }

private:
    std::array<std::vector<Cell>, Col::Count> m_columns;
};

// The engine's in-memory copy of table Schedules. Replaced whole by LoadSchedules; the only change made in
// place is the engine's copy of an absent EndTime cell from StartTime during a minute pass.
struct ScheduleSnapshot
{
    ScheduleGrid ScheduleRows;
    // 0 asks for a reload at the next tick. Not limited to 16 bits.
    qint64 ScheduleRowCount = 0;
    // A reload has been asked for (at start-up, by the clock's focus, by a change of the file) and no load
    // has succeeded since. An empty table keeps ScheduleRowCount at 0 after its load; this tells the tick
    // that the file need not be read again until something asks.
    bool reloadWanted = true;
    // Goes up by one with every load that replaces ScheduleRows, so that caches of decoded rows know
    // when they are stale.
    quint64 generation = 0;

    // The rows in the file may no longer be those of the snapshot: the next tick loads them again.
    void requestReload()
    {
        ScheduleRowCount = 0;
        reloadWanted = true;
    }
};
