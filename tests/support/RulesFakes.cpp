/*
 * Turns what a test writes down into the data the schedule rules read. fillSnapshot builds a whole
 * grid from RowCells, with the time columns passing through timeCell, and stampOf reads a written
 * moment as a DateStamp.
 */
#include "support/RulesFakes.h"

#include <QRegularExpression>
#include <QtTest>

Cell timeCell(const QString& text)
{
    return text.isEmpty() ? Cell::null() : Cell::text(text);
}

void fillSnapshot(ScheduleSnapshot& snapshot, const QList<RowCells>& rows)
{
    ScheduleGrid grid;
    grid.resize(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RowCells& r = rows.at(i);
        grid.at(Col::MsgFlag, i) = r.MsgFlag;
        grid.at(Col::RunWindow, i) = Cell::text(QStringLiteral("Normal window"));
        grid.at(Col::MessageTxt, i) = Cell::text(r.MessageTxt);
        grid.at(Col::StartTime, i) = timeCell(r.StartTime);
        grid.at(Col::RepeatTime, i) = timeCell(r.RepeatTime);
        grid.at(Col::EndTime, i) = timeCell(r.EndTime);
        grid.at(Col::CycleNo, i) = r.CycleNo;
        grid.at(Col::CyclePeriod, i) = r.CyclePeriod;
    }
    // The new grid replaces the old one whole, so no rows of an earlier fill remain.
    snapshot.ScheduleRows = std::move(grid);
    snapshot.ScheduleRowCount = rows.size();
    ++snapshot.generation;
}

DateStamp stampOf(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        qWarning("unreadable test moment %s", qPrintable(text));
        return -1e9;
    }
    // Without seconds captured(6) is empty and toInt() gives 0. The pattern checks digits, not
    // ranges: 2025-02-31 passes, and MakeDate rolls it over to 3 March.
    return MakeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) +
           MakeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
}
