#include "data/RecordStore.h"

#include "data/AccessFile.h"
#include "data/ScheduleTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <atomic>
#include <cmath>

#ifdef TICKWELL_DIRECT_SQLITE_READ
#include <sqlite3.h>
#endif

namespace {

QString textOfNumber(double n)
{
    return QString::number(n, 'g', 15);
}

QString textOfVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return textOfNumber(value.toDouble());
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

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

bool isNumericVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The boolean texts that other tools store in MsgFlag: Access exports True/False and -1/0, SQLite tools 1/0.
bool booleanOfText(const QString& text, bool* flag)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *flag = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *flag = false;
        return true;
    }
    double n = 0;
    if (RecordStore::parseNumberText(t, &n)) {
        *flag = n != 0;
        return true;
    }
    return false;
}

QVariant numberValue(double n)
{
    // Whole numbers go in as integers, so the file holds 3 and not 3.0 for a cycle of three.
    if (std::abs(n) < 9.0e15 && n == std::trunc(n))
        return QVariant(static_cast<qlonglong>(n));
    return QVariant(n);
}

// The engine's words for a file whose table is not the one the program reads, said as a user would: SQLite
// reports only the first column it misses, which is named; the driver's own words are left out.
QString plainSchemaReason(const QString& detail)
{
    if (detail.startsWith(QLatin1String("no such table")))
        return QStringLiteral("the file holds no table Schedules");
    if (detail.startsWith(QLatin1String("no such column"))) {
        QString column = detail.mid(detail.indexOf(QLatin1Char(':')) + 1).trimmed();
        const QString expected = QStringLiteral("MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, EndTime, "
                                                "CycleNo, CyclePeriod");
        if (column.isEmpty() || detail.indexOf(QLatin1Char(':')) < 0)
            return QStringLiteral("the table Schedules does not have the expected columns (%1)").arg(expected);
        return QStringLiteral("the table Schedules does not have the expected columns (%1): %2 is missing")
            .arg(expected, column);
    }
    return QString();
}

// Why a missing file's folder is missing: where the nearest folder that exists cannot take a new folder, the
// folder cannot be created; otherwise it has gone since. Nothing is created to find this out.
QString missingFolderReason(const QDir& folder)
{
    QFileInfo nearest(folder.absolutePath());
    while (!nearest.exists() && !nearest.isRoot() && nearest.absoluteFilePath() != nearest.absolutePath())
        nearest = QFileInfo(nearest.absolutePath());
    const QString shown = QDir::toNativeSeparators(folder.absolutePath());
    if (!nearest.isDir() || !nearest.isWritable())
        return QStringLiteral("the folder %1 cannot be created").arg(shown);
    return QStringLiteral("the folder %1 does not exist").arg(shown);
}

QString sqlReason(const QSqlError& error)
{
    QString detail = error.databaseText();
    if (detail.isEmpty())
        detail = error.text();
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    QString plain;
    if (ok) {
        switch (code) {
        case 3:  // SQLITE_PERM
        case 23: // SQLITE_AUTH
            plain = QStringLiteral("access to the file is denied");
            break;
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            plain = QStringLiteral("the file is locked by another program");
            break;
        case 10:
            plain = QStringLiteral("the file cannot be read");
            break; // SQLITE_IOERR
        case 11:
            plain = QStringLiteral("the database is damaged");
            break; // SQLITE_CORRUPT
        case 14:
            plain = QStringLiteral("the file cannot be opened");
            break; // SQLITE_CANTOPEN
        case 26:
            plain = QStringLiteral("the file is not a database");
            break; // SQLITE_NOTADB
        default:
            break;
        }
    }
    if (plain.isEmpty()) {
        if (const QString words = plainSchemaReason(detail); !words.isEmpty())
            return words;
    }
    if (plain.isEmpty())
        return detail;
    if (detail.isEmpty() || plain.endsWith(detail))
        return plain;
    return QStringLiteral("%1 (%2)").arg(plain, detail);
}

// An SQLite URI keeps a path's '?', '#' and '%' literal and lets the mode forbid creating a missing file,
// which plain file names in Qt's driver cannot.
QString databaseUri(const QString& path, RecordDatabase::Access access, bool immutable)
{
    QString mode;
    switch (access) {
    case RecordDatabase::Access::ReadOnly:
        mode = QStringLiteral("ro");
        break;
    case RecordDatabase::Access::ReadWrite:
        mode = QStringLiteral("rw");
        break;
    case RecordDatabase::Access::ReadWriteCreate:
        mode = QStringLiteral("rwc");
        break;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    return url.toString(QUrl::FullyEncoded) + QStringLiteral("?mode=") + (immutable ? QStringLiteral("ro") : mode) +
           (immutable ? QStringLiteral("&immutable=1") : QString());
}

// Whether the file's header says it is in write-ahead-log mode (its read and write versions, bytes 18 and 19,
// are 2).
bool isWalModeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3\0")) && header.at(18) == 2 &&
           header.at(19) == 2;
}

// A file in write-ahead-log mode is read through two files beside it, -wal and -shm, that SQLite makes when
// they are missing and that only a connection that may write removes again as it closes. Where they cannot be
// made (a read-only folder) such a file could not be read at all; where a reader that never writes would make
// them, it would leave them behind (a connection to a read-only file cannot take them away). In these cases the file is
// read as it stands on the disk, without locks and without side files: with no -wal beside it, the file holds every
// committed change.
bool readAsImmutable(const QString& path, RecordDatabase::Access access)
{
    if (access == RecordDatabase::Access::ReadWriteCreate || !isWalModeFile(path))
        return false;
    const bool walThere = QFileInfo::exists(path + QStringLiteral("-wal"));
    const bool shmThere = QFileInfo::exists(path + QStringLiteral("-shm"));
    // A connection that may write takes the side files away as it closes, unless the file itself is read-only.
    if (!walThere && !shmThere && (access == RecordDatabase::Access::ReadOnly || !QFileInfo(path).isWritable()))
        return true;
    return !shmThere && !QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

} // namespace

namespace RecordStore {

QString reasonOf(const QSqlError& error)
{
    return sqlReason(error);
}

bool parseNumberText(const QString& text, double* number)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return false;
    *number = n;
    return true;
}

Cell cellFromValue(int column, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return Cell::null();
    switch (column) {
    case Col::MsgFlag:
    case Col::Enabled: {
        if (isNumericVariant(value))
            return Cell::boolean(value.toDouble() != 0);
        const QString text = textOfVariant(value);
        bool flag = false;
        if (booleanOfText(text, &flag))
            return Cell::boolean(flag);
        return Cell::text(text);
    }
    case Col::CycleNo: {
        if (isNumericVariant(value))
            return Cell::number(value.toDouble());
        const QString text = textOfVariant(value);
        double n = 0;
        if (parseNumberText(text, &n))
            return Cell::number(n);
        return Cell::text(text);
    }
    case Col::StartTime:
    case Col::RepeatTime:
    case Col::EndTime:
        // A date column converted from an Access database, or written by another tool, delivers the stamp itself
        // as a number (days since 30 December 1899);
        // its decimal text would be no date text at all.
        if (isNumericVariant(value) && value.typeId() != QMetaType::Bool)
            return Cell::number(value.toDouble());
        if (value.typeId() == QMetaType::QString)
            return Cell::text(value.toString());
        return Cell::text(textOfVariant(value));
    default:
        if (value.typeId() == QMetaType::QString)
            return Cell::text(value.toString());
        return Cell::text(textOfVariant(value));
    }
}

QVariant valueFromCell(int column, const Cell& cell)
{
    if (cell.isEmpty() || cell.isNull())
        return QVariant();
    switch (column) {
    case Col::MsgFlag:
    case Col::Enabled:
        switch (cell.kind()) {
        case Cell::Kind::Boolean:
            return QVariant(qlonglong(cell.booleanValue() ? 1 : 0));
        case Cell::Kind::Number:
            return QVariant(qlonglong(cell.numberValue() != 0 ? 1 : 0));
        default: {
            bool flag = false;
            if (booleanOfText(cell.textValue(), &flag))
                return QVariant(qlonglong(flag ? 1 : 0));
            if (cell.textValue().trimmed().isEmpty())
                return QVariant();
            return QVariant(cell.textValue());
        }
        }
    case Col::CycleNo:
        switch (cell.kind()) {
        case Cell::Kind::Number:
            return numberValue(cell.numberValue());
        case Cell::Kind::Boolean:
            return QVariant(qlonglong(cell.booleanValue() ? 1 : 0));
        default: {
            double n = 0;
            if (parseNumberText(cell.textValue(), &n))
                return numberValue(n);
            if (cell.textValue().trimmed().isEmpty())
                return QVariant();
            return QVariant(cell.textValue());
        }
        }
    case Col::StartTime:
    case Col::RepeatTime:
    case Col::EndTime:
        if (cell.isNumber())
            return QVariant(cell.numberValue());
        return QVariant(cell.toText());
    default:
        return QVariant(cell.toText());
    }
}

} // namespace RecordStore

// ---------------------------------------------------------------------------------------------------------

RecordDatabase::~RecordDatabase()
{
    Close();
}

bool RecordDatabase::OpenDatabase(const QString& path, Access access, int busyTimeoutMs, QString* error)
{
    Close();
    m_immutable = false;
    const QFileInfo info(path);
    if (access != Access::ReadWriteCreate) {
        if (!info.exists()) {
            if (error) {
                const QDir folder = info.absoluteDir();
                const QFileInfo folderInfo(folder.absolutePath());
                if (folderInfo.isDir() && !folderInfo.isExecutable())
                    *error = QStringLiteral("you have no permission to open the folder %1")
                                 .arg(QDir::toNativeSeparators(folder.absolutePath()));
                else
                    *error = folder.exists() ? QStringLiteral("the file does not exist") : missingFolderReason(folder);
            }
            return false;
        }
        if (!info.isFile()) {
            if (error)
                *error = QStringLiteral("it is not a file");
            return false;
        }
        // SQLite would say only that it is "unable to open database file".
        if (!info.isReadable()) {
            if (error)
                *error = QStringLiteral("you have no permission to read the file");
            return false;
        }
        // SQLite would call it "not a database"; an Access file under the name is the old program's own.
        if (AccessFile::kindOfFile(path) != AccessFile::Kind::None) {
            if (error)
                *error = AccessFile::importAdvice(path);
            return false;
        }
    }

    static std::atomic<quint64> serial{0};
    const QString name = QStringLiteral("tickwell-records-%1").arg(++serial);
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            if (error)
                *error = QStringLiteral("the SQLite driver of Qt SQL is not installed");
        } else {
            QStringList options{QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, busyTimeoutMs))};
            // A network share (\\server\share) would become a file URI with the server as its authority, which
            // SQLite refuses; its plain name is opened instead, and the existence check above stands in for the
            // URI's ban on creating the file.
            const QString absolute = QFileInfo(path).absoluteFilePath();
            if (absolute.startsWith(QLatin1String("//"))) {
                db.setDatabaseName(absolute);
            } else {
                m_immutable = readAsImmutable(absolute, access);
                db.setDatabaseName(databaseUri(absolute, access, m_immutable));
                options << QStringLiteral("QSQLITE_OPEN_URI");
            }
            if (access == Access::ReadOnly || m_immutable)
                options << QStringLiteral("QSQLITE_OPEN_READONLY");
            db.setConnectOptions(options.join(QLatin1Char(';')));
            opened = db.open();
            if (!opened && error)
                *error = sqlReason(db.lastError());
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(name);
        return false;
    }
    m_path = path;
    m_connectionName = name;
    return true;
}

void RecordDatabase::Close()
{
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_path.clear();
}

bool RecordDatabase::isOpen() const
{
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase RecordDatabase::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

// ---------------------------------------------------------------------------------------------------------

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
            *error = sqlReason(sqlError);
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
            const QString words = plainSchemaReason(directError);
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
            *error = sqlReason(query.lastError());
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
