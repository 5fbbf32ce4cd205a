#include "data/ScheduleRecordset.h"

#include "data/RecordStore.h"
#include "data/ScheduleTable.h"

#include <QSqlDriver>
#include <QSqlError>

#ifdef TICKWELL_DIRECT_SQLITE_READ
#include <sqlite3.h>
#endif

namespace {

// The grid's columns, emptied, with room for the rows about to be read, in the order of the statement: the
// eight, then the optional columns the file has. The optional columns it lacks stay empty.
std::array<std::vector<Cell>*, Col::AllCount> emptiedColumns(ScheduleGrid& grid, qint64 expectedRows,
                                                             const std::vector<int>& optional)
{
    grid.resize(0);
    std::array<std::vector<Cell>*, Col::AllCount> columns{};
    auto take = [&](size_t at, int c) {
        columns[at] = &grid.column(c);
        columns[at]->reserve(static_cast<size_t>(expectedRows));
    };
    for (int c = 0; c < Col::Count; ++c)
        take(static_cast<size_t>(c), c);
    for (size_t i = 0; i < optional.size(); ++i)
        take(Col::Count + i, optional[i]);
    grid.rowIds().reserve(static_cast<size_t>(expectedRows));
    return columns;
}

} // namespace

ScheduleRecordset::ScheduleRecordset() = default;

ScheduleRecordset::~ScheduleRecordset()
{
    Close();
}

bool ScheduleRecordset::OpenRecordset(RecordDatabase& database, QString* error)
{
    Close();
    QSqlDatabase db = database.connection();
    if (!db.isOpen()) {
        if (error)
            *error = QStringLiteral("the database is not open");
        return false;
    }
    m_needsJournalRollback = false;
    auto fail = [&](const QSqlError& sqlError) {
        m_needsJournalRollback = sqlError.nativeErrorCode() == QLatin1String("776"); // SQLITE_READONLY_ROLLBACK
        if (error)
            *error = RecordStore::reasonOf(sqlError);
        m_query.reset();
        db.rollback();
        return false;
    };
    // One read transaction for the count and the rows: they then describe the same state of the table.
    if (!db.transaction())
        return fail(db.lastError());

    {
        QSqlQuery count(db);
        count.setForwardOnly(true);
        if (!count.exec(QStringLiteral("SELECT count(*) FROM Schedules")) || !count.next())
            return fail(count.lastError());
        m_recordCount = count.value(0).toLongLong();
    }

    // The optional columns that this file has are read after the eight; a file without them reads as before.
    m_optional = ScheduleTable::optionalColumnsOf(db);
    QString columns =
        QStringLiteral("SELECT MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, EndTime, CycleNo, CyclePeriod");
    for (const int c : m_optional)
        columns += QStringLiteral(", ") + ScheduleTable::optionalColumnName(c);
    // Then every row's rowid, by which a change made from the snapshot finds its row.
    const QString withRowid = columns + QStringLiteral(", rowid FROM Schedules ORDER BY rowid");
    columns += QStringLiteral(" FROM Schedules");
    bool noRowid = false;
    QString directError;
    m_withRowid = true;
    if (openDirect(db, withRowid, &directError, &noRowid) ||
        (noRowid && (m_withRowid = false, openDirect(db, columns, &directError, &noRowid)))) {
        m_database = &database;
        m_atEnd = false;
        return true;
    }
    if (!directError.isEmpty()) {
        if (error) {
            const QString words = RecordStore::plainSchemaReason(directError);
            *error = words.isEmpty() ? directError : words;
        }
        db.rollback();
        return false;
    }

    m_query = std::make_unique<QSqlQuery>(db);
    m_query->setForwardOnly(true);
    m_withRowid = true;
    if (!m_query->exec(withRowid)) {
        // A table that another tool made WITHOUT ROWID has no rowid; its own key order is its table order.
        const QSqlError first = m_query->lastError();
        if (!first.databaseText().contains(QLatin1String("rowid")))
            return fail(first);
        m_withRowid = false;
        m_query = std::make_unique<QSqlQuery>(db);
        m_query->setForwardOnly(true);
        if (!m_query->exec(columns))
            return fail(m_query->lastError());
    }
    m_database = &database;
    m_atEnd = false;
    return true;
}

qint64 ScheduleRecordset::GetRows(qint64 n, ScheduleGrid& grid, QString* error)
{
    if (isOpen() && m_direct)
        return readDirect(n, grid, error);
    if (!isOpen() || !m_query) {
        if (error)
            *error = QStringLiteral("the table is not open");
        return -1;
    }
    const auto columns = emptiedColumns(grid, qBound<qint64>(0, n, m_recordCount), m_optional);
    const int columnCount = Col::Count + static_cast<int>(m_optional.size());
    // Texts that repeat from one row to the next (window states, periods, times) share one string: a large
    // table then takes a fraction of the memory, and replacing it frees far fewer blocks.
    std::array<QString, Col::AllCount> previous;
    qint64 rows = 0;
    QSqlQuery& query = *m_query;
    while (rows < n && !m_atEnd) {
        if (!query.next()) {
            m_atEnd = true;
            break;
        }
        for (int at = 0; at < columnCount; ++at) {
            const QVariant value = query.value(at);
            const int c = columnAt(at);
            std::vector<Cell>& column = *columns[static_cast<size_t>(at)];
            if (c != Col::MsgFlag && c != Col::CycleNo && c != Col::Enabled && value.typeId() == QMetaType::QString &&
                !value.isNull()) {
                const QString& text = *static_cast<const QString*>(value.constData());
                QString& last = previous[static_cast<size_t>(c)];
                if (text.size() != last.size() || text != last)
                    last = text;
                column.push_back(Cell::text(last));
            } else {
                column.push_back(RecordStore::cellFromValue(c, value));
            }
        }
        if (m_withRowid)
            grid.rowIds().push_back(query.value(columnCount).toLongLong());
        ++rows;
    }
    if (query.lastError().isValid()) {
        if (error)
            *error = RecordStore::reasonOf(query.lastError());
        grid.resize(0);
        return -1;
    }
    return rows;
}

#ifdef TICKWELL_DIRECT_SQLITE_READ

struct ScheduleRecordset::DirectRows
{
    sqlite3_stmt* statement = nullptr;
    ~DirectRows() { sqlite3_finalize(statement); }
};

bool ScheduleRecordset::openDirect(QSqlDatabase& db, const QString& select, QString* error, bool* noRowid)
{
    *noRowid = false;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
    if (!connection)
        return false;
    auto rows = std::make_unique<DirectRows>();
    const QByteArray sql = select.toUtf8();
    if (sqlite3_prepare_v2(connection, sql.constData(), static_cast<int>(sql.size()), &rows->statement, nullptr) !=
        SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(connection));
        // A table that another tool made WITHOUT ROWID has no rowid; its own key order is its table order.
        *noRowid = reason.contains(QLatin1String("rowid"));
        if (error)
            *error = reason;
        return false;
    }
    if (error)
        error->clear();
    m_direct = std::move(rows);
    return true;
}

qint64 ScheduleRecordset::readDirect(qint64 n, ScheduleGrid& grid, QString* error)
{
    const auto columns = emptiedColumns(grid, qBound<qint64>(0, n, m_recordCount), m_optional);
    const int columnCount = Col::Count + static_cast<int>(m_optional.size());
    // Texts that repeat from one row to the next share one string, as in the Qt path.
    std::array<QString, Col::AllCount> previous;
    sqlite3_stmt* statement = m_direct->statement;
    qint64 rows = 0;
    while (rows < n && !m_atEnd) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE) {
            m_atEnd = true;
            break;
        }
        if (step != SQLITE_ROW) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)));
            grid.resize(0);
            return -1;
        }
        for (int at = 0; at < columnCount; ++at) {
            std::vector<Cell>& column = *columns[static_cast<size_t>(at)];
            const int c = columnAt(at);
            switch (sqlite3_column_type(statement, at)) {
            case SQLITE_NULL:
                column.push_back(Cell::null());
                break;
            case SQLITE_INTEGER:
                column.push_back(
                    RecordStore::cellFromValue(c, QVariant(qlonglong(sqlite3_column_int64(statement, at)))));
                break;
            case SQLITE_FLOAT:
                column.push_back(RecordStore::cellFromValue(c, QVariant(sqlite3_column_double(statement, at))));
                break;
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, at));
                column.push_back(
                    RecordStore::cellFromValue(c, QVariant(QByteArray(bytes, sqlite3_column_bytes(statement, at)))));
                break;
            }
            default: {
                // Files made by the program store UTF-16, which SQLite then hands over without a conversion.
                const auto* chars = static_cast<const QChar*>(sqlite3_column_text16(statement, at));
                const qsizetype length = sqlite3_column_bytes16(statement, at) / 2;
                QString& last = previous[static_cast<size_t>(c)];
                if (c == Col::MsgFlag || c == Col::CycleNo || c == Col::Enabled) {
                    column.push_back(RecordStore::cellFromValue(c, QVariant(QString(chars, length))));
                } else {
                    if (length != last.size() || QStringView(chars, length) != QStringView(last))
                        last = QString(chars, length);
                    column.push_back(Cell::text(last));
                }
                break;
            }
            }
        }
        if (m_withRowid)
            grid.rowIds().push_back(sqlite3_column_int64(statement, columnCount));
        ++rows;
    }
    return rows;
}

#else

struct ScheduleRecordset::DirectRows
{
};

bool ScheduleRecordset::openDirect(QSqlDatabase&, const QString&, QString* error, bool* noRowid)
{
    *noRowid = false;
    if (error)
        error->clear();
    return false;
}

qint64 ScheduleRecordset::readDirect(qint64, ScheduleGrid&, QString*)
{
    return -1;
}

#endif

void ScheduleRecordset::Close()
{
    m_direct.reset();
    m_query.reset();
    if (m_database) {
        // Reads only: rolling back ends the read transaction without writing anything.
        QSqlDatabase db = m_database->connection();
        if (db.isOpen())
            db.rollback();
    }
    m_database = nullptr;
    m_recordCount = 0;
    m_atEnd = false;
}
