#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

// Table Schedules of TWell.mdb (an SQLite file). Columns in their stored order:
// MsgFlag (integer 1/0 or null), RunWindow, MessageTxt, StartTime, RepeatTime, EndTime (text or null),
// CycleNo (number or null), CyclePeriod (text or null).
namespace ScheduleTable {
inline const QString TableName = QStringLiteral("Schedules");
QStringList columnNames();
// The name and declared type of an optional column (Col::Rule ...): the columns after the eight, which a file
// has only once a value has been saved in one.
QString optionalColumnName(int column);
QString optionalColumnType(int column);
// The optional columns (Col:: positions, in Col order) that table Schedules of an open database has. The names
// are compared as SQLite compares them, without regard to case. Empty where the table cannot be read.
std::vector<int> optionalColumnsOf(const QSqlDatabase& db);
// Adds an optional column to table Schedules (ALTER TABLE ... ADD COLUMN, which rewrites no row). False with a
// reason where the file cannot be changed; it is then left as it was.
bool addOptionalColumn(const QSqlDatabase& db, int column, QString* error);
// Pauses (enabled false: Enabled = 0) or resumes (Enabled = 1) the row whose rowid is rowId in the file at path.
// The column Enabled is added to the table the first time a row is paused, in the same transaction as the
// change; resuming a row of a file without the column changes nothing, as every row of it is on. A read-only
// file is never touched. False with the reason, in the words the user is told, when the change cannot be made
// (the file is read-only or locked, or the row is no longer in it).
bool setRowEnabled(const QString& path, qint64 rowId, bool enabled, QString* error);
// The CREATE TABLE statement (fixed text).
QString createStatement();
// Creates the file with an empty table when the file is missing. An existing file is never touched,
// whatever it holds. Returns false with a reason when the file cannot be created.
bool ensureDatabase(const QString& path, QString* error);
} // namespace ScheduleTable
