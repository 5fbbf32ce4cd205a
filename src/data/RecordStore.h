#pragma once

#include "data/Cell.h"
#include "data/ScheduleSnapshot.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// The record store under TWell.mdb: SQLite through Qt SQL. Every opener owns its own uniquely named
// connection, so the loader, the editor's navigator and tests never share or close each other's handle.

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

} // namespace RecordStore

// One open database file on a connection of its own. Closing (or destroying) it removes the connection.
class RecordDatabase
{
public:
    enum class Access
    {
        // Never creates, writes or journals: safe on a file that may not be a database at all.
        ReadOnly,
        // Reads and writes an existing file; never creates one.
        ReadWrite,
        // Creates the file when it is missing (only for a new, empty file).
        ReadWriteCreate,
    };

    RecordDatabase() = default;
    ~RecordDatabase();
    RecordDatabase(const RecordDatabase&) = delete;
    RecordDatabase& operator=(const RecordDatabase&) = delete;

    // Opens path. A missing file fails (unless ReadWriteCreate) and is not created. The file's content is
    // not checked here (only an Access file is named as such); the first statement finds out whether it is a
    // database. Returns false with a reason.
    bool OpenDatabase(const QString& path, Access access, int busyTimeoutMs, QString* error);
    void Close();

    bool isOpen() const;
    const QString& path() const { return m_path; }
    const QString& connectionName() const { return m_connectionName; }
    // The connection itself, for callers that run their own fixed statements (the editor's navigator).
    QSqlDatabase connection() const;
    // The file is in write-ahead-log mode and read as it stands on the disk, without locks and without the side
    // files (-wal, -shm) that SQLite would make: a reader with no -wal beside the file, or a read-only folder.
    // Nothing can be written through such a connection.
    bool isImmutable() const { return m_immutable; }

private:
    QString m_path;
    QString m_connectionName;
    bool m_immutable = false;
};

// Table Schedules of an open RecordDatabase, read from its first row in table order (rowid order).
// The count and the rows come from one read transaction, so a writer elsewhere cannot slip a row in between.
class ScheduleRecordset
{
public:
    ScheduleRecordset();
    ~ScheduleRecordset();
    ScheduleRecordset(const ScheduleRecordset&) = delete;
    ScheduleRecordset& operator=(const ScheduleRecordset&) = delete;

    // Opens table Schedules positioned on its first row. Fails with a reason when the file is not a
    // database, is locked beyond the busy timeout, or has no table Schedules with the eight columns.
    bool OpenRecordset(RecordDatabase& database, QString* error);
    // The exact number of rows, counted when the recordset was opened.
    qint64 RecordCount() const { return m_recordCount; }
    // Up to n rows from the current position into grid (resized to the rows read), columns in table order.
    // Returns the number of rows read, or -1 with a reason.
    qint64 GetRows(qint64 n, ScheduleGrid& grid, QString* error);
    void Close();

    bool isOpen() const { return m_database != nullptr; }
    // The last open failed because the file holds the journal of a write that never finished (a crash or a
    // power cut mid-save), which only a connection with write access can roll back.
    bool needsJournalRollback() const { return m_needsJournalRollback; }

private:
    struct DirectRows;
    bool openDirect(QSqlDatabase& db, const QString& select, QString* error, bool* noRowid);
    qint64 readDirect(qint64 n, ScheduleGrid& grid, QString* error);

    // The Col:: position of the statement's column `at`: the eight, then the optional columns of m_optional.
    int columnAt(int at) const { return at < Col::Count ? at : m_optional[static_cast<size_t>(at - Col::Count)]; }

    RecordDatabase* m_database = nullptr;
    std::vector<int> m_optional; // the optional columns the file has, in Col order
    std::unique_ptr<QSqlQuery> m_query;
    // The rowid is read after the optional columns (not for a table without rowids).
    bool m_withRowid = true;
    // The rows read straight from SQLite on the same connection and transaction, where the build has the
    // SQLite library that the Qt driver itself uses: the Qt driver turns every cell into a QVariant first,
    // which is most of the time of a large load.
    std::unique_ptr<DirectRows> m_direct;
    qint64 m_recordCount = 0;
    bool m_atEnd = false;
    bool m_needsJournalRollback = false;
};
