#include "app/import/JetReader.h"

#include <algorithm>
#include <cstring>
#include <mdbtools.h>
#include <memory>
#include <string>
#include <vector>

namespace JetReader {

namespace {
// Memos are read whole up to this many bytes of UTF-8; a longer one fails the read instead of being cut.
constexpr size_t BindSize = 4 * 1024 * 1024;
// Libmdb is given room for a few bytes more than that: it cuts a longer value at its room less one byte (for the
// NUL), before the character that does not fit whole, so a cut value is always longer than BindSize, and is
// refused, while every value within BindSize comes whole.
constexpr size_t LibmdbBindSize = BindSize + 8;

struct Closer
{
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};

bool isNumberType(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return true;
    default:
        return false;
    }
}

template <typename T> T little(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value); // Jet stores little-endian, as the machines this runs on are
    return value;
}

// Jet 4 text from its stored bytes: UTF-16LE, or Jet's compressed form (0xff 0xfe, then one byte a character
// until a 0 byte switches to two bytes a character, and the next back). Libmdb converts the bytes as UCS-2, so
// that a character outside the BMP (a surrogate pair) comes out as "??"; here it is kept, and an unpaired
// surrogate, which no encoding holds, becomes U+FFFD, which the import's summary names.
QString jet4Text(const unsigned char* at, size_t length)
{
    std::vector<char16_t> units;
    units.reserve(length / 2 + 1);
    if (length >= 2 && at[0] == 0xff && at[1] == 0xfe) {
        bool compressed = true;
        for (size_t i = 2; i < length;) {
            if (at[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                units.push_back(at[i]);
                ++i;
            } else if (i + 1 < length) {
                units.push_back(static_cast<char16_t>(at[i] | at[i + 1] << 8));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        for (size_t i = 0; i + 1 < length; i += 2)
            units.push_back(static_cast<char16_t>(at[i] | at[i + 1] << 8));
    }
    QString text;
    text.reserve(static_cast<qsizetype>(units.size()));
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (QChar::isHighSurrogate(u) && i + 1 < units.size() && QChar::isLowSurrogate(units[i + 1])) {
            text += QChar(u);
            text += QChar(units[++i]);
        } else if (QChar::isSurrogate(u)) {
            text += QChar::ReplacementCharacter;
        } else {
            text += QChar(u);
        }
    }
    return text;
}

// The stored bytes of a memo cell (its 12-byte head in the row): after the head, on one long-value page, or on a
// chain of them (each piece led by the page and row of the next). False when they cannot be found whole.
bool memoBytes(MdbHandle* mdb, const unsigned char* field, size_t fieldLength, std::string* bytes)
{
    if (fieldLength < 12)
        return false;
    const auto head = little<quint32>(field);
    if (head & 0x80000000u) {
        bytes->assign(reinterpret_cast<const char*>(field) + 12, fieldLength - 12);
        return true;
    }
    auto pgRow = little<qint32>(field + 4);
    void* page = nullptr;
    int start = 0;
    size_t length = 0;
    if (head & 0x40000000u) {
        if (mdb_find_pg_row(mdb, pgRow, &page, &start, &length) != 0)
            return false;
        bytes->assign(static_cast<const char*>(page) + start, length);
        return true;
    }
    if ((head & 0xff000000u) != 0)
        return false;
    const size_t total = head;
    bytes->clear();
    bytes->reserve(total);
    // Each piece adds at least one byte, so a chain that loops ends at the stored length.
    while (pgRow != 0 && bytes->size() < total) {
        if (mdb_find_pg_row(mdb, pgRow, &page, &start, &length) != 0 || length <= 4)
            return false;
        const char* row = static_cast<const char*>(page) + start;
        bytes->append(row + 4, std::min(length - 4, total - bytes->size()));
        pgRow = little<qint32>(reinterpret_cast<const unsigned char*>(row));
    }
    return bytes->size() == total;
}

// The stored number of a fixed-size cell, from its bytes in the row.
bool storedNumber(int type, const unsigned char* at, int length, double* number)
{
    switch (type) {
    case MDB_BYTE:
        if (length < 1)
            return false;
        *number = at[0];
        return true;
    case MDB_INT:
        if (length < 2)
            return false;
        *number = little<qint16>(at);
        return true;
    case MDB_LONGINT:
        if (length < 4)
            return false;
        *number = little<qint32>(at);
        return true;
    case MDB_MONEY:
        if (length < 8)
            return false;
        *number = static_cast<double>(little<qint64>(at)) / 10000.0;
        return true;
    case MDB_FLOAT:
        if (length < 4)
            return false;
        *number = little<float>(at);
        return true;
    case MDB_DOUBLE:
    case MDB_DATETIME:
        if (length < 8)
            return false;
        *number = little<double>(at);
        return true;
    default:
        return false;
    }
}
} // namespace

QString typeName(int type)
{
    switch (type) {
    case MDB_BOOL:
        return QStringLiteral("Yes/No");
    case MDB_BYTE:
        return QStringLiteral("Byte");
    case MDB_INT:
        return QStringLiteral("Integer");
    case MDB_LONGINT:
        return QStringLiteral("Long Integer");
    case MDB_MONEY:
        return QStringLiteral("Currency");
    case MDB_FLOAT:
        return QStringLiteral("Single");
    case MDB_DOUBLE:
        return QStringLiteral("Double");
    case MDB_DATETIME:
        return QStringLiteral("Date/Time");
    case MDB_BINARY:
        return QStringLiteral("Binary");
    case MDB_TEXT:
        return QStringLiteral("Text");
    case MDB_OLE:
        return QStringLiteral("OLE Object");
    case MDB_MEMO:
        return QStringLiteral("Memo");
    case MDB_REPID:
        return QStringLiteral("Replication ID");
    case MDB_NUMERIC:
        return QStringLiteral("Decimal");
    case MDB_COMPLEX:
        return QStringLiteral("Attachment");
    default:
        return QStringLiteral("type %1").arg(type);
    }
}

Table readTable(const QString& path, const QString& wanted)
{
    Table result;
    const QByteArray name = path.toLocal8Bit();
    std::unique_ptr<MdbHandle, Closer> mdb(mdb_open(name.constData(), MDB_NOFLAGS));
    if (!mdb) {
        result.error = QStringLiteral("the Access reader cannot open the file");
        return result;
    }
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        result.error = QStringLiteral("the Access reader cannot read the list of tables");
        return result;
    }
    result.opened = true;
    MdbCatalogEntry* found = nullptr;
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        const QString tableName = QString::fromUtf8(entry->object_name);
        result.tables << tableName;
        if (!found && tableName.compare(wanted, Qt::CaseInsensitive) == 0) {
            found = entry;
            result.name = tableName;
        }
    }
    if (!found)
        return result;
    MdbTableDef* table = mdb_read_table(found);
    if (!table || !mdb_read_columns(table)) {
        if (table)
            mdb_free_tabledef(table);
        result.opened = false;
        result.error = QStringLiteral("the Access reader cannot read the table %1").arg(result.name);
        return result;
    }
    mdb_set_bind_size(mdb.get(), LibmdbBindSize);
    const unsigned int count = table->num_cols;
    std::vector<std::vector<char>> buffers(count, std::vector<char>(LibmdbBindSize + 1));
    std::vector<int> lengths(count, 0);
    for (unsigned int c = 0; c < count; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        result.columns.append({QString::fromUtf8(col->name), col->col_type, typeName(col->col_type)});
        mdb_bind_column(table, static_cast<int>(c + 1), buffers[c].data(), &lengths[c]);
    }
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        QList<Value> row;
        row.reserve(static_cast<qsizetype>(count));
        for (unsigned int c = 0; c < count; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            Value value;
            const int length = lengths[c];
            if (col->col_type == MDB_BOOL) {
                // A Yes/No cell lives in the row's null mask, and libmdb binds it as "1" or "0"; it is never null.
                value.kind = Value::Kind::Number;
                value.number = (length > 0 && buffers[c][0] != '0') ? 1 : 0;
            } else if (length <= 0 || col->cur_value_len <= 0) {
                value.kind = Value::Kind::Null;
            } else if (isNumberType(col->col_type) || col->col_type == MDB_DATETIME) {
                const unsigned char* at = mdb->pg_buf + col->cur_value_start;
                if (col->cur_value_start < 0 || col->cur_value_start + col->cur_value_len > int(sizeof mdb->pg_buf) ||
                    !storedNumber(col->col_type, at, col->cur_value_len, &value.number)) {
                    result.opened = false;
                    result.error = QStringLiteral("the Access reader cannot read the column %1").arg(col->name);
                    break;
                }
                value.kind = col->col_type == MDB_DATETIME ? Value::Kind::Date : Value::Kind::Number;
            } else {
                if (static_cast<size_t>(length) > BindSize) {
                    result.opened = false;
                    result.error = QStringLiteral("a value of the column %1 is longer than %2 MB")
                                       .arg(QString::fromUtf8(col->name))
                                       .arg(BindSize / (1024 * 1024));
                    break;
                }
                value.kind = Value::Kind::Text;
                value.text = QString::fromUtf8(buffers[c].data(), length);
                // Jet 4 text is read from its stored bytes where they are found (see jet4Text); Jet 3 text is in
                // the file's code page, which libmdb converts.
                const int at = col->cur_value_start;
                const int stored = col->cur_value_len;
                const bool textual = col->col_type == MDB_TEXT || col->col_type == MDB_MEMO;
                if (textual && !IS_JET3(mdb.get()) && at >= 0 && stored > 0 && at + stored <= int(sizeof mdb->pg_buf)) {
                    const unsigned char* field = mdb->pg_buf + at;
                    if (col->col_type == MDB_TEXT) {
                        value.text = jet4Text(field, static_cast<size_t>(stored));
                    } else {
                        std::string bytes;
                        if (memoBytes(mdb.get(), field, static_cast<size_t>(stored), &bytes))
                            value.text = jet4Text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
                    }
                }
            }
            row.append(value);
        }
        if (!result.opened)
            break;
        result.rows.append(row);
    }
    mdb_free_tabledef(table);
    return result;
}

} // namespace JetReader
