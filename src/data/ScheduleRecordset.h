#pragma once

#include "data/RecordDatabase.h"
#include "data/ScheduleSnapshot.h"

#include <QSqlQuery>
#include <QString>
#include <memory>
#include <vector>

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
