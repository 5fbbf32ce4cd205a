#pragma once

#include "data/ScheduleSnapshot.h"

#include <QString>

// Adds one row at the end of a snapshot, the way the firing actions read it: its MsgFlag, MessageTxt and
// RunWindow, every other cell empty. Returns the new row's index.
inline qsizetype AppendRow(ScheduleSnapshot& snapshot, bool message, const QString& messageTxt, const Cell& runWindow)
{
    ScheduleGrid& grid = snapshot.ScheduleRows;
    const qsizetype row = grid.rows();
    for (int c = 0; c < Col::Count; ++c)
        grid.column(c).emplace_back();
    grid.at(Col::MsgFlag, row) = Cell::boolean(message);
    grid.at(Col::MessageTxt, row) = Cell::text(messageTxt);
    grid.at(Col::RunWindow, row) = runWindow;
    snapshot.ScheduleRowCount = row + 1;
    return row;
}
