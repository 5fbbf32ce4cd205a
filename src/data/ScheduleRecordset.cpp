#include "data/ScheduleRecordset.h"

#include "data/RecordStore.h"
#include "data/ScheduleTable.h"
#include "data/TextBlocks.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSysInfo>
#include <algorithm>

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
    // The file stores its texts in UTF-16 of this machine's byte order (as the program's own files do): SQLite
    // then hands them over as they stand. Otherwise (a file the sqlite3 shell or another tool made, in UTF-8)
    // they are read as UTF-8, which SQLite also hands over as it stands, and widened here.
    bool nativeUtf16 = false;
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
    sqlite3_stmt* encoding = nullptr;
    if (sqlite3_prepare_v2(connection, "PRAGMA encoding", -1, &encoding, nullptr) == SQLITE_OK &&
        sqlite3_step(encoding) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(encoding, 0));
        const char* native = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16le" : "UTF-16be";
        rows->nativeUtf16 = name && qstricmp(name, native) == 0;
    }
    sqlite3_finalize(encoding);
    if (error)
        error->clear();
    m_direct = std::move(rows);
    return true;
}

namespace {

// One cell of a column that holds dates, times or a number (the time columns, CycleNo, MsgFlag, Enabled) or text,
// from the integer or the real number SQLite holds: what RecordStore::cellFromValue makes of it, without a QVariant.
Cell numberCell(int column, sqlite3_value* value, bool integer)
{
    const double n = integer ? double(sqlite3_value_int64(value)) : sqlite3_value_double(value);
    switch (column) {
    case Col::MsgFlag:
    case Col::Enabled:
        return Cell::boolean(n != 0);
    case Col::CycleNo:
    case Col::StartTime:
    case Col::RepeatTime:
    case Col::EndTime:
        return Cell::number(n);
    default:
        return RecordStore::cellFromValue(column, integer ? QVariant(qlonglong(sqlite3_value_int64(value)))
                                                          : QVariant(sqlite3_value_double(value)));
    }
}

} // namespace

qint64 ScheduleRecordset::readDirect(qint64 n, ScheduleGrid& grid, QString* error)
{
    const auto columns = emptiedColumns(grid, qBound<qint64>(0, n, m_recordCount), m_optional);
    const int columnCount = Col::Count + static_cast<int>(m_optional.size());
    // The texts go straight from SQLite's row into blocks shared by many cells; a text that repeats the one
    // above it in its column (window states, periods, times) is that same string.
    TextBlocks blocks;
    std::array<QString, Col::AllCount> previous;
    sqlite3_stmt* statement = m_direct->statement;
    const bool nativeUtf16 = m_direct->nativeUtf16;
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
            // The cell's value read through one call that takes the connection's lock rather than three: the
            // connection is this thread's alone while the rows are read.
            sqlite3_value* value = sqlite3_column_value(statement, at);
            switch (sqlite3_value_type(value)) {
            case SQLITE_NULL:
                column.push_back(Cell::null());
                break;
            case SQLITE_INTEGER:
                column.push_back(numberCell(c, value, true));
                break;
            case SQLITE_FLOAT:
                column.push_back(numberCell(c, value, false));
                break;
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
                column.push_back(
                    RecordStore::cellFromValue(c, QVariant(QByteArray(bytes, sqlite3_value_bytes(value)))));
                break;
            }
            default: {
                // Written into the block first and made a string only when it differs from the text above it; a
                // long text, or UTF-8 beyond ASCII, becomes a string of its own.
                QString text;
                qsizetype length = 0;
                char16_t* chars = nullptr;
                if (nativeUtf16) {
                    const void* wide = sqlite3_value_text16(value);
                    length = sqlite3_value_bytes16(value) / 2;
                    chars = blocks.room(length);
                    if (chars)
                        std::copy_n(static_cast<const char16_t*>(wide), length, chars);
                    else
                        text = QString(static_cast<const QChar*>(wide), length);
                } else {
                    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
                    length = sqlite3_value_bytes(value);
                    chars = blocks.room(length);
                    if (!chars || !widenAscii(bytes, length, chars)) {
                        // SQLite's own conversion, as every reader of the file before this one had it (a damaged
                        // byte sequence reads the same).
                        chars = nullptr;
                        const void* wide = sqlite3_value_text16(value);
                        text = QString(static_cast<const QChar*>(wide), sqlite3_value_bytes16(value) / 2);
                    }
                }
                if (c == Col::MsgFlag || c == Col::CycleNo || c == Col::Enabled) {
                    column.push_back(RecordStore::cellFromValue(
                        c, QVariant(chars ? QString(reinterpret_cast<const QChar*>(chars), length) : text)));
                    break;
                }
                QString& last = previous[static_cast<size_t>(c)];
                if (chars) {
                    if (length != last.size() || QStringView(chars, length) != QStringView(last))
                        last = blocks.keep(length);
                } else if (text.size() != last.size() || text != last) {
                    last = std::move(text);
                }
                column.emplace_back(Cell::text(last));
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
