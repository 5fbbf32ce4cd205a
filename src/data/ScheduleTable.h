#pragma once

#include <QString>
#include <QStringList>

// Table Schedules of TWell.mdb (an SQLite file). Columns in their stored order:
// MsgFlag (integer 1/0 or null), RunWindow, MessageTxt, StartTime, RepeatTime, EndTime (text or null),
// CycleNo (number or null), CyclePeriod (text or null).
namespace ScheduleTable {
inline const QString TableName = QStringLiteral("Schedules");
QStringList columnNames();
// The CREATE TABLE statement (fixed text).
QString createStatement();
// Creates the file with an empty table when the file is missing. An existing file is never touched,
// whatever it holds. Returns false with a reason when the file cannot be created.
bool ensureDatabase(const QString& path, QString* error);
} // namespace ScheduleTable
