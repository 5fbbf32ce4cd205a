#pragma once

#include "data/Cell.h"
#include "data/RecordDatabase.h"
#include "data/ScheduleSnapshot.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

// The editor's recordset over table Schedules: one current row at a time, rows in rowid order (the order
// in which the loader reads them), with a pending new row or pending edits of the current row until
// Update. It holds its own named connection for as long as it is open; every saved row is committed at
// once (autocommit), so another connection sees it immediately. All statements are fixed text with bound
// parameters.
//
// Nothing here talks to the user: an operation that the store refuses returns false, leaves the pending
// row exactly as it was and gives the reason in lastError(); the navigator shows it.
class Recordset
{
public:
    // The eight columns of every file and the optional ones (Col::AllCount). An optional column that the file
    // lacks reads as null; saving a value in it adds the column to the file.
    static constexpr int ColumnCount = Col::AllCount;
    using Row = std::array<Cell, ColumnCount>;

    // A row as the file held it: its rowid and its eight values exactly as stored (a number stays a number,
    // a text a text), so that a deleted row can be put back unchanged.
    struct StoredRow
    {
        qint64 rowId = -1;
        QStringList columns; // the columns the file had: the eight, then its optional ones
        QVariantList values;
        bool isValid() const { return rowId >= 0 && !columns.isEmpty() && values.size() == columns.size(); }
    };

    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Creates a missing file with an empty table (an existing file is never touched), opens it and makes
    // the first row current. False with lastError() when the file or the table cannot be read.
    bool open(const QString& databasePath);
    void close();
    bool isOpen() const { return m_open; }
    const QString& databasePath() const { return m_path; }
    const QString& lastError() const { return m_lastError; }
    // Another program has replaced the file (moved another one into its place) or removed it since it was
    // opened: the connection still holds the old file, which no longer stands under the name.
    bool fileReplaced() const;

    // 0-based position of the current row; -1 while a new row is being added and when there is no
    // current row (an empty table).
    qint64 AbsolutePosition() const;
    // Exact number of saved rows.
    qint64 RecordCount() const { return static_cast<qint64>(m_rowIds.size()); }
    bool hasCurrentRow() const { return m_adding || m_index >= 0; }
    bool isAdding() const { return m_adding; }
    // True when the current or new row holds values not yet saved.
    bool isDirty() const { return m_dirty; }
    // rowid of the current saved row, -1 while adding or without a current row.
    qint64 currentRowId() const;

    // Moves drop pending edits (the navigator saves them first). MoveFirst and MoveLast read the list of
    // rows afresh, so the count is exact afterwards. False only when the store cannot be read.
    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrevious();
    // Reads the list of rows afresh and makes the row with this rowid current; when it is no longer in the
    // table, the row at `position` (0-based, kept within the rows) instead. False only when the store cannot
    // be read.
    bool MoveToRowId(qint64 rowId, qint64 position);

    // Starts a new, empty row and makes it current (the row current before is remembered for CancelUpdate).
    void AddNew();
    // Saves the new row or the edits of the current row. Afterwards a saved new row is the current row.
    // With nothing pending it does nothing and succeeds. Edits of a row that another program has removed
    // meanwhile are saved as a new row.
    bool Update();
    // Adds rows at the end of the table in one transaction: all of them, or none when one of them cannot be saved
    // (an optional column that one of them uses is added to the file first, and stays). Afterwards the last added
    // row is current; pending edits and a pending new row are dropped. False with lastError().
    bool AddRows(const std::vector<Row>& rows);
    // Drops the pending new row (the row current before AddNew is current again) or the pending edits.
    void CancelUpdate();
    // Removes the current saved row; the row after it (or, for the last row, the one before) becomes
    // current. Without a current saved row it does nothing and returns true. A pending new row is dropped.
    // removed, when given, receives the row as the file held it (invalid when no stored row was removed).
    bool Delete(StoredRow* removed = nullptr);
    // Puts a deleted row back with its stored values: under its old rowid, so that it takes its old place in
    // the order, unless another row has taken that rowid meanwhile (then it goes last). The row becomes current;
    // a pending new row or pending edits are dropped (the navigator saves them first).
    bool Restore(const StoredRow& row);

    // Cells of the current row, pending edits included. Empty cells without a current row.
    const Cell& value(int column) const;
    const Row& values() const { return m_row; }
    // A pending edit of the current or new row; ignored without a current row.
    void setValue(int column, const Cell& cell);

private:
    bool readRowIds();
    bool insertPending();
    bool loadCurrent();
    bool fail(const QString& what, const QString& reason);
    bool addMissingColumns();
    void bindRow(QSqlQuery& query) const;

    RecordDatabase m_database;
    QString m_path;
    QString m_lastError;
    bool m_open = false;
    std::optional<std::pair<quint64, quint64>> m_fileIdentity;
    std::vector<int> m_optional;  // the optional columns the file has
    std::vector<qint64> m_rowIds; // rowid order
    qint64 m_index = -1;          // into m_rowIds; -1 without a current saved row
    qint64 m_indexBeforeAdd = -1;
    bool m_adding = false;
    bool m_dirty = false;
    Row m_row;
};
