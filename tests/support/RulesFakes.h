#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EvaluatedRow.h"
#include "support/RowActionsFakes.h"
#include "time/DateStamp.h"

#include <QList>
#include <QString>

// The cells of one schedule row, written as a test reads best: an empty QString is an absent (null) cell.
struct RowCells
{
    Cell MsgFlag = Cell::boolean(true);
    QString MessageTxt = QStringLiteral("reminder");
    QString StartTime;
    QString RepeatTime;
    QString EndTime;
    Cell CycleNo;
    Cell CyclePeriod;
};

// A snapshot holding rows, as a load would leave it (generation raised, count set).
void fillSnapshot(ScheduleSnapshot& snapshot, const QList<RowCells>& rows);
// A cell for a time column: null for an empty text, else the text.
Cell timeCell(const QString& text);
// The stamp of a local minute written YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS; fails the test when unreadable.
DateStamp stampOf(const QString& text);
