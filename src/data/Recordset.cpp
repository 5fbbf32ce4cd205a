#include "data/Recordset.h"

#include "data/RecordStore.h"
#include "data/ScheduleSnapshot.h"
#include "data/ScheduleTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <optional>
#include <utility>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// The statements are built from the fixed column names of the table: the eight, then the optional columns
// that the file has. Nothing typed by the user ever becomes part of their text.
QStringList namesOf(const std::vector<int>& optional)
{
    QStringList names = ScheduleTable::columnNames();
    for (const int c : optional)
        names << ScheduleTable::optionalColumnName(c);
    return names;
}

// The optional columns of the file that the editor reads and writes. Enabled is the All Items list's switch:
// the editor neither shows nor saves it, so that a save never undoes a pause made meanwhile.
std::vector<int> editedColumnsOf(const QSqlDatabase& db)
{
    std::vector<int> columns = ScheduleTable::optionalColumnsOf(db);
    columns.erase(std::remove(columns.begin(), columns.end(), int(Col::Enabled)), columns.end());
    return columns;
}

QString selectRowSql(const std::vector<int>& optional)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
        .arg(namesOf(optional).join(QStringLiteral(", ")), ScheduleTable::TableName);
}

QString insertSql(const std::vector<int>& optional)
{
    const QStringList names = namesOf(optional);
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(ScheduleTable::TableName, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QString updateSql(const std::vector<int>& optional)
{
    QStringList sets;
    for (const QString& name : namesOf(optional))
        sets << name + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
        .arg(ScheduleTable::TableName, sets.join(QStringLiteral(", ")));
}

const Cell& emptyCell()
{
    static const Cell empty;
    return empty;
}

Recordset::Row newRow()
{
    Recordset::Row row;
    // A new item is a reminder message until the user switches it to a program: a new row whose flag were
    // neither true nor false would be shown, and saved, as a program row, and its text then run as a
    // command line.
    row[Col::MsgFlag] = Cell::boolean(true);
    return row;
}

// The file a path names now: its device and inode, which another program's replacement (a rename over it)
// or removal changes while an open connection keeps the old file. Nothing where the system has no such numbers.
std::optional<std::pair<quint64, quint64>> fileIdentity(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::pair<quint64, quint64>{0, 0};
    return std::pair<quint64, quint64>{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

// A schedule file that may be read but not changed (a copy brought on read-only media, a program folder the
// user may not write to) refuses every write; SQLite's "attempt to write a readonly database" or "unable to
// open database file" (the journal beside it) would not tell the user why. A rollback journal is made beside
// the file, so the folder must be writable too.
QString writeRefusal(const QString& path, bool replaced, const QString& databaseReason)
{
    // SQLite takes a file that was renamed or deleted under its connection for read-only.
    if (replaced)
        return QFileInfo::exists(path)
                   ? QStringLiteral("another program has replaced the file since the editor opened it")
                   : QStringLiteral("another program has removed the file since the editor opened it");
    const QFileInfo file(path);
    if (file.exists() && !file.isWritable())
        return QStringLiteral("the file is read-only; it can be read, but no change can be saved in it");
    const QFileInfo folder(file.absolutePath());
    if (folder.exists() && !folder.isWritable())
        return QStringLiteral("its folder %1 is read-only; the file can be read, but no change can be saved in it")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    return databaseReason;
}
} // namespace

Recordset::Recordset() = default;

Recordset::~Recordset()
{
    close();
}

bool Recordset::fail(const QString& what, const QString& reason)
{
    m_lastError = reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
    return false;
}

bool Recordset::open(const QString& databasePath)
{
    close();
    m_path = databasePath;
    m_lastError.clear();
    QString error;
    if (!ScheduleTable::ensureDatabase(databasePath, &error))
        return fail(QStringLiteral("The schedule file %1 cannot be created").arg(databasePath), error);
    // Taken before the connection first reads the file: a replacement after this is seen, at worst one too early.
    const std::optional<std::pair<quint64, quint64>> identity = fileIdentity(databasePath);
    if (!m_database.OpenDatabase(databasePath, RecordDatabase::Access::ReadWrite, RecordStore::EditorBusyTimeoutMs,
                                 &error))
        return fail(QStringLiteral("The schedule file %1 cannot be opened").arg(databasePath), error);
    m_open = true;
    m_fileIdentity = identity;
    m_optional = editedColumnsOf(m_database.connection());
    if (!readRowIds()) {
        const QString reason = m_lastError;
        close();
        m_lastError = reason;
        return false;
    }
    m_index = m_rowIds.empty() ? -1 : 0;
    return loadCurrent();
}

void Recordset::close()
{
    m_database.Close();
    m_open = false;
    m_fileIdentity.reset();
    m_rowIds.clear();
    m_index = -1;
    m_indexBeforeAdd = -1;
    m_adding = false;
    m_dirty = false;
    m_row = Row{};
    m_optional.clear();
}

bool Recordset::readRowIds()
{
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(ScheduleTable::TableName)))
        return fail(QStringLiteral("The table %1 of %2 cannot be read").arg(ScheduleTable::TableName, m_path),
                    query.lastError().text());
    std::vector<qint64> ids;
    while (query.next())
        ids.push_back(query.value(0).toLongLong());
    m_rowIds = std::move(ids);
    return true;
}

bool Recordset::loadCurrent()
{
    m_dirty = false;
    m_row = Row{};
    if (m_index < 0 || m_index >= RecordCount()) {
        m_index = -1;
        return true;
    }
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    query.prepare(selectRowSql(m_optional));
    query.addBindValue(m_rowIds[static_cast<size_t>(m_index)]);
    if (!query.exec())
        return fail(QStringLiteral("The table %1 of %2 cannot be read").arg(ScheduleTable::TableName, m_path),
                    query.lastError().text());
    if (!query.next()) {
        // Removed behind our back: forget it and show its neighbour instead.
        m_rowIds.erase(m_rowIds.begin() + m_index);
        if (m_index >= RecordCount())
            m_index = RecordCount() - 1;
        return loadCurrent();
    }
    for (int c = 0; c < Col::Count; ++c)
        m_row[static_cast<size_t>(c)] = RecordStore::cellFromValue(c, query.value(c));
    // An optional column that the file lacks reads as null in every row.
    for (int c = Col::Count; c < ColumnCount; ++c)
        m_row[static_cast<size_t>(c)] = Cell::null();
    for (size_t i = 0; i < m_optional.size(); ++i)
        m_row[static_cast<size_t>(m_optional[i])] =
            RecordStore::cellFromValue(m_optional[i], query.value(Col::Count + static_cast<int>(i)));
    return true;
}

void Recordset::bindRow(QSqlQuery& query) const
{
    for (int c = 0; c < Col::Count; ++c)
        query.addBindValue(RecordStore::valueFromCell(c, m_row[static_cast<size_t>(c)]));
    for (const int c : m_optional)
        query.addBindValue(RecordStore::valueFromCell(c, m_row[static_cast<size_t>(c)]));
}

// A value saved in an optional column that the file lacks adds the column first. Nothing is added for a row
// that leaves the column empty, and nothing at all to a file that cannot be changed: an older file stays exactly
// as it was until the user saves such a value.
bool Recordset::addMissingColumns()
{
    for (int c = Col::Count; c < ColumnCount; ++c) {
        if (m_row[static_cast<size_t>(c)].isAbsent() ||
            std::find(m_optional.begin(), m_optional.end(), c) != m_optional.end())
            continue;
        const QString refusal = writeRefusal(m_path, fileReplaced(), QString());
        if (!refusal.isEmpty())
            return fail(QStringLiteral("The row cannot be saved in %1").arg(m_path), refusal);
        QString reason;
        if (!ScheduleTable::addOptionalColumn(m_database.connection(), c, &reason))
            return fail(
                QStringLiteral("The column %1 cannot be added to %2").arg(ScheduleTable::optionalColumnName(c), m_path),
                writeRefusal(m_path, fileReplaced(), reason));
        m_optional = editedColumnsOf(m_database.connection());
    }
    return true;
}

qint64 Recordset::AbsolutePosition() const
{
    if (m_adding)
        return -1;
    return m_index;
}

qint64 Recordset::currentRowId() const
{
    if (m_adding || m_index < 0)
        return -1;
    return m_rowIds[static_cast<size_t>(m_index)];
}

bool Recordset::MoveFirst()
{
    if (!m_open)
        return true;
    m_adding = false;
    if (!readRowIds())
        return false;
    m_index = m_rowIds.empty() ? -1 : 0;
    return loadCurrent();
}

bool Recordset::MoveLast()
{
    if (!m_open)
        return true;
    m_adding = false;
    if (!readRowIds())
        return false;
    m_index = RecordCount() - 1;
    return loadCurrent();
}

bool Recordset::MoveToRowId(qint64 rowId, qint64 position)
{
    if (!m_open)
        return true;
    m_adding = false;
    if (!readRowIds())
        return false;
    const auto found = std::lower_bound(m_rowIds.begin(), m_rowIds.end(), rowId);
    if (rowId >= 0 && found != m_rowIds.end() && *found == rowId)
        m_index = found - m_rowIds.begin();
    else
        m_index = m_rowIds.empty() ? -1 : qBound<qint64>(0, position, RecordCount() - 1);
    return loadCurrent();
}

bool Recordset::MoveNext()
{
    if (!m_open)
        return true;
    if (m_adding) {
        m_adding = false;
        m_index = m_indexBeforeAdd;
    }
    if (m_index + 1 < RecordCount())
        ++m_index;
    return loadCurrent();
}

bool Recordset::MovePrevious()
{
    if (!m_open)
        return true;
    if (m_adding) {
        m_adding = false;
        m_index = m_indexBeforeAdd;
    }
    if (m_index > 0)
        --m_index;
    return loadCurrent();
}

void Recordset::AddNew()
{
    if (!m_open)
        return;
    if (!m_adding)
        m_indexBeforeAdd = m_index;
    m_adding = true;
    m_dirty = false;
    m_row = newRow();
}

bool Recordset::fileReplaced() const
{
    if (!m_open || !m_fileIdentity)
        return false;
    return fileIdentity(m_path) != m_fileIdentity;
}

bool Recordset::Update()
{
    if (!m_open)
        return fail(QStringLiteral("The schedule file is not open"), QString());
    if (m_adding)
        return insertPending();
    if (!m_dirty || m_index < 0)
        return true;
    if (!addMissingColumns())
        return false;
    QSqlQuery query(m_database.connection());
    query.prepare(updateSql(m_optional));
    bindRow(query);
    query.addBindValue(m_rowIds[static_cast<size_t>(m_index)]);
    if (!query.exec())
        return fail(QStringLiteral("The row cannot be saved in %1").arg(m_path),
                    writeRefusal(m_path, fileReplaced(), query.lastError().text()));
    if (query.numRowsAffected() == 0) {
        // Another program removed the row while it stood here. The user's edit is newer than that: it
        // becomes a row of its own rather than vanishing (or holding the window for ever).
        m_rowIds.erase(m_rowIds.begin() + m_index);
        m_indexBeforeAdd = qMin(m_index, RecordCount() - 1);
        m_adding = true;
        return insertPending();
    }
    // Read back what the file now holds, so that the controls show the stored values.
    return loadCurrent();
}

bool Recordset::insertPending()
{
    if (!addMissingColumns())
        return false;
    QSqlQuery query(m_database.connection());
    query.prepare(insertSql(m_optional));
    bindRow(query);
    if (!query.exec())
        return fail(QStringLiteral("The row cannot be saved in %1").arg(m_path),
                    writeRefusal(m_path, fileReplaced(), query.lastError().text()));
    const qint64 id = query.lastInsertId().toLongLong();
    const auto at = std::lower_bound(m_rowIds.begin(), m_rowIds.end(), id);
    m_index = at - m_rowIds.begin();
    m_rowIds.insert(at, id);
    m_adding = false;
    return loadCurrent();
}

bool Recordset::AddRows(const std::vector<Row>& rows)
{
    if (!m_open)
        return fail(QStringLiteral("The schedule file is not open"), QString());
    m_adding = false;
    m_dirty = false;
    for (const Row& row : rows) {
        m_row = row;
        if (!addMissingColumns())
            return false;
    }
    QSqlDatabase db = m_database.connection();
    const QString what = QStringLiteral("The rows cannot be saved in %1").arg(m_path);
    if (!db.transaction())
        return fail(what, writeRefusal(m_path, fileReplaced(), db.lastError().text()));
    QSqlQuery query(db);
    query.prepare(insertSql(m_optional));
    for (const Row& row : rows) {
        m_row = row;
        bindRow(query);
        if (!query.exec()) {
            const QString reason = query.lastError().text();
            query.finish();
            db.rollback();
            readRowIds();
            m_index = std::min<qint64>(m_index, RecordCount() - 1);
            loadCurrent();
            return fail(what, writeRefusal(m_path, fileReplaced(), reason));
        }
    }
    query.finish();
    if (!db.commit()) {
        const QString reason = db.lastError().text();
        db.rollback();
        return fail(what, writeRefusal(m_path, fileReplaced(), reason));
    }
    if (!readRowIds())
        return false;
    m_index = m_rowIds.empty() ? -1 : RecordCount() - 1;
    return loadCurrent();
}

void Recordset::CancelUpdate()
{
    if (m_adding) {
        m_adding = false;
        m_index = m_indexBeforeAdd;
    }
    if (m_index >= RecordCount())
        m_index = RecordCount() - 1;
    loadCurrent();
}

bool Recordset::Delete(StoredRow* removed)
{
    if (removed)
        *removed = StoredRow{};
    if (!m_open)
        return true;
    if (m_adding) {
        CancelUpdate();
        return true;
    }
    if (m_index < 0)
        return true;
    const qint64 id = m_rowIds[static_cast<size_t>(m_index)];
    QSqlDatabase db = m_database.connection();
    // The values kept are those of the row that goes: read and removed in one transaction.
    if (removed && !db.transaction())
        return fail(QStringLiteral("The row cannot be deleted from %1").arg(m_path),
                    writeRefusal(m_path, fileReplaced(), db.lastError().text()));
    StoredRow kept;
    if (removed) {
        QSqlQuery select(db);
        select.setForwardOnly(true);
        // Every column the file has, also those the editor leaves alone (the list's Enabled switch).
        const std::vector<int> stored = ScheduleTable::optionalColumnsOf(db);
        select.prepare(selectRowSql(stored));
        select.addBindValue(id);
        if (select.exec() && select.next()) {
            kept.rowId = id;
            kept.columns = namesOf(stored);
            for (qsizetype c = 0; c < kept.columns.size(); ++c)
                kept.values << select.value(static_cast<int>(c));
        }
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(ScheduleTable::TableName));
    query.addBindValue(id);
    const bool deleted = query.exec();
    const QString reason = query.lastError().text();
    query.finish();
    if (removed) {
        if (!deleted || !db.commit()) {
            const QString why = deleted ? db.lastError().text() : reason;
            db.rollback();
            return fail(QStringLiteral("The row cannot be deleted from %1").arg(m_path),
                        writeRefusal(m_path, fileReplaced(), why));
        }
        *removed = kept;
    } else if (!deleted) {
        return fail(QStringLiteral("The row cannot be deleted from %1").arg(m_path),
                    writeRefusal(m_path, fileReplaced(), reason));
    }
    m_rowIds.erase(m_rowIds.begin() + m_index);
    if (m_index >= RecordCount())
        m_index = RecordCount() - 1;
    return loadCurrent();
}

bool Recordset::Restore(const StoredRow& row)
{
    if (!m_open)
        return fail(QStringLiteral("The schedule file is not open"), QString());
    if (!row.isValid())
        return true;
    QSqlDatabase db = m_database.connection();
    bool taken = false;
    {
        QSqlQuery exists(db);
        exists.setForwardOnly(true);
        exists.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(ScheduleTable::TableName));
        exists.addBindValue(row.rowId);
        if (!exists.exec())
            return fail(QStringLiteral("The table %1 of %2 cannot be read").arg(ScheduleTable::TableName, m_path),
                        exists.lastError().text());
        taken = exists.next();
    }
    // The column names are those the file had (the fixed names of the table), never anything typed.
    QStringList names = row.columns;
    if (!taken)
        names.prepend(QStringLiteral("rowid"));
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(ScheduleTable::TableName, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    if (!taken)
        query.addBindValue(row.rowId);
    for (const QVariant& value : row.values)
        query.addBindValue(value);
    if (!query.exec())
        return fail(QStringLiteral("The row cannot be saved in %1").arg(m_path),
                    writeRefusal(m_path, fileReplaced(), query.lastError().text()));
    const qint64 id = taken ? query.lastInsertId().toLongLong() : row.rowId;
    m_adding = false;
    if (!readRowIds())
        return false;
    const auto at = std::lower_bound(m_rowIds.begin(), m_rowIds.end(), id);
    m_index = at != m_rowIds.end() && *at == id ? at - m_rowIds.begin() : (m_rowIds.empty() ? -1 : 0);
    return loadCurrent();
}

const Cell& Recordset::value(int column) const
{
    if (column < 0 || column >= ColumnCount || !hasCurrentRow())
        return emptyCell();
    return m_row[static_cast<size_t>(column)];
}

void Recordset::setValue(int column, const Cell& cell)
{
    if (column < 0 || column >= ColumnCount || !hasCurrentRow())
        return;
    auto& slot = m_row[static_cast<size_t>(column)];
    if (slot == cell)
        return;
    slot = cell;
    m_dirty = true;
}
