#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

// The schedule files of the editor's tests, with no window: written through a connection of the fixture's own and
// read back through another, as another program would.
namespace EditorFixtures {

// One row of Schedules as a test writes it: the eight columns in their order (invalid QVariant = NULL).
using RowValues = QVariantList;

// Creates the schedule file with the given rows (through a connection of the fixture's own).
bool writeScheduleFile(const QString& path, const QList<RowValues>& rows, QString* error = nullptr);
// Reads every row of Schedules in rowid order through a separate connection, as another program would.
QList<RowValues> readScheduleFile(const QString& path);
// A message row with the given text and start.
RowValues messageRow(const QString& text, const QString& start);
RowValues programRow(const QString& commandLine, const QString& start);

// Writes bytes that no program takes for a database (the same pseudo-random bytes every time) to path and
// returns them; an empty array when the file cannot be written.
QByteArray writeUnreadableFile(const QString& path);
// The bytes of a file as they stand, or an empty array.
QByteArray fileBytes(const QString& path);

} // namespace EditorFixtures
