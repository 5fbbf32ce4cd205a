#pragma once

#include "data/Cell.h"

#include <QSqlError>
#include <QString>
#include <QVariant>

// The record store under TWell.mdb: SQLite through Qt SQL. What a stored value of table Schedules reads as and
// what is written for a cell, and the words for a failed statement, shared by RecordDatabase, ScheduleRecordset
// and the Recordset.

namespace RecordStore {

// How long a statement waits for another connection's lock before it gives up. The loader runs inside the
// 500 ms tick and is retried at the next reload request, so it must not hold the clock still for long.
inline constexpr int LoaderBusyTimeoutMs = 250;
// The editor saves on a user's click; waiting a little longer for a writer elsewhere is fine there.
inline constexpr int EditorBusyTimeoutMs = 2000;

// A stored value of table Schedules as the program reads it, by column position (Col::):
// - MsgFlag: null stays null; a number is true unless it is 0; the texts "1", "-1", "True" and "0", "False"
//   (any case, blanks around them ignored) that other tools write are read as those booleans; any other text
//   stays text, which is neither true nor false.
// - CycleNo: null stays null; a number, or a text that is a plain decimal number, is a number; any other text
//   stays text.
// - StartTime, RepeatTime, EndTime: null stays null; text is text; a number (the form in which Access
//   and other tools store a date) stays a number, which the rules take as the DateStamp itself.
// - Enabled (an optional column): read as MsgFlag is; only a false value (0) pauses the row.
// - every other column: null stays null; text is text; a number that another tool stored there reads as its
//   decimal text.
// A blob (which only another tool can store) is read as UTF-8 text.
Cell cellFromValue(int column, const QVariant& value);

// What the program writes for a cell of table Schedules, by column position: empty and null as NULL;
// MsgFlag's booleans (and numbers, and the boolean texts above) as 1 or 0; CycleNo's numbers as numbers
// (integers without a fraction), a blank CycleNo text as NULL; a number in a time column as that number;
// everything else as its text.
QVariant valueFromCell(int column, const Cell& cell);

// The plain decimal reading of a number text ("3", " 2.5 ", "-1"), in the C locale; false for anything else.
bool parseNumberText(const QString& text, double* number);

// A failed statement's reason in the words the user is told ("the file is locked by another program").
QString reasonOf(const QSqlError& error);

// The engine's words for a file whose table is not the one the program reads, said as a user would: SQLite
// reports only the first column it misses, which is named; the driver's own words are left out. Empty when the
// failure is not about the table.
QString plainSchemaReason(const QString& detail);

} // namespace RecordStore
