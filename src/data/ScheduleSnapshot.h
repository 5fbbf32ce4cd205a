#pragma once

#include "data/Cell.h"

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
    CyclePeriod = 7,
    // Optional columns follow the eight of every file. A file may lack them (an older file is never changed
    // until a value is saved in one), and a copy of the program that knows only the eight never reads them.
    Rule = 8,
    Enabled = 9 // NULL or 1: the row is on; 0: the user has paused it and it never fires
};
// The columns every file has.
inline constexpr int Count = 8;
// With the optional ones.
inline constexpr int AllCount = 10;
// The column's name in the Schedules table.
inline const char* name(int column)
{
    static constexpr const char* names[AllCount] = {"MsgFlag", "RunWindow", "MessageTxt",  "StartTime", "RepeatTime",
                                                    "EndTime", "CycleNo",   "CyclePeriod", "Rule",      "Enabled"};
    return names[column];
}
} // namespace Col

// The grid that GetRows delivers: [column][row], column-major. The eight columns of every file always hold a
// cell for each row; an optional column holds one for each row only where the file has that column, and none
// at all otherwise (cell() then reads every row of it as null).
class ScheduleGrid
{
public:
    // The eight columns get `rows` empty cells; the optional columns are dropped. The storage stays (also for
    // resize(0)), so that a grid filled again reuses it.
    void resize(qsizetype rows)
    {
        for (int c = 0; c < Col::AllCount; ++c)
            m_columns[static_cast<size_t>(c)].assign(c < Col::Count ? static_cast<size_t>(rows) : 0, Cell());
        m_rowIds.clear();
    }
    // Gives an optional column a cell for each row.
    void addColumn(int column) { m_columns[static_cast<size_t>(column)].assign(static_cast<size_t>(rows()), Cell()); }
    bool hasColumn(int column) const { return column < Col::Count || !m_columns[static_cast<size_t>(column)].empty(); }
    // Any cell, optional columns included: null where the column is absent.
    const Cell& cell(int column, qsizetype row) const
    {
        static const Cell absent = Cell::null();
        const std::vector<Cell>& c = m_columns[static_cast<size_t>(column)];
        return static_cast<size_t>(row) < c.size() ? c[static_cast<size_t>(row)] : absent;
    }
    qsizetype rows() const { return static_cast<qsizetype>(m_columns[0].size()); }
    Cell& at(int column, qsizetype row) { return m_columns[static_cast<size_t>(column)][static_cast<size_t>(row)]; }
    const Cell& at(int column, qsizetype row) const
    {
        return m_columns[static_cast<size_t>(column)][static_cast<size_t>(row)];
    }
    std::vector<Cell>& column(int column) { return m_columns[static_cast<size_t>(column)]; }
    const std::vector<Cell>& column(int column) const { return m_columns[static_cast<size_t>(column)]; }

    // The rowid of every row in the file, in row order, so that a change made from the snapshot (a pause) reaches
    // the row it was made on even when other rows have come or gone since. Empty for a table without rowids
    // (one that another tool made WITHOUT ROWID) and for a grid built by hand.
    std::vector<qint64>& rowIds() { return m_rowIds; }
    const std::vector<qint64>& rowIds() const { return m_rowIds; }
    qint64 rowIdOf(qsizetype row) const
    {
        return row >= 0 && row < static_cast<qsizetype>(m_rowIds.size()) ? m_rowIds[static_cast<size_t>(row)] : -1;
    }

private:
    std::array<std::vector<Cell>, Col::AllCount> m_columns;
    std::vector<qint64> m_rowIds;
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
