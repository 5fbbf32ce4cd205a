#pragma once

#include "app/import/JetReader.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVariant>
#include <chrono>
#include <optional>

// tickwell --import FILE [--db TARGET]: the items of table Schedules of an Access (Jet 3 or Jet 4) database file
// written into Tickwell's schedule file, which must be missing or empty. The Access file is only ever read.
namespace JetImport {

// The time the reader of an Access file is given: libmdb can loop for ever on a damaged file.
inline constexpr int ReadTimeLimitSeconds = 60;

// A Date/Time cell's OLE day number in the editor's normal form, with a four-digit year
// ("05-Jan-1997 09:30 AM"), seconds only when the stamp has them, a stamp of day 0 as the time alone.
// Negative stamps are read the OLE way (-1.25 is 29 December 1899 06:00). Empty outside the years 100 to 9999.
QString stampText(double oleDays);
// The time of day of a Date/Time cell as hh:mm, for RepeatTime.
QString timeText(double oleDays);

// The value written to column `column` (Col::) for one cell read from the Access file.
QVariant convertCell(int column, int type, const JetReader::Value& value);

// Whether a column type can hold column `column` (Col::).
bool usableType(int column, int type);

// Runs the import; the arguments are those after the program name. Returns the exit status: 0 imported, 1 the
// target could not be written, 2 refused (the reason on err). The reader of the Access file is stopped when it has
// not finished within readLimit (whole seconds).
int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        std::chrono::seconds readLimit = std::chrono::seconds(ReadTimeLimitSeconds));

// The import of a table already read (the part of run after the reader): refused when the table is missing or
// lacks usable columns, or when the target holds items; otherwise written and summed up. The same statuses as run.
int importTable(const JetReader::Table& table, const QString& file, const QString& target, QTextStream& out,
                QTextStream& err);

} // namespace JetImport
