#include "support/JetWriter.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

// The layout follows mdbtools' notes on the format (HACKING.md): 4 KB pages; page 0 the database definition, its
// bytes 0x18 to 0x98 scrambled with RC4 under the key 0x6b39dac7; page 2 the table definition of MSysObjects, the
// catalog. This writer puts every table's two page usage maps on page 1, the table definitions on the pages after
// the catalog's, then the data pages, then the long-value pages of the memos.
namespace JetWriter {

namespace {

constexpr int PageSize = 4096;
constexpr int RowCountOffset = 0x0c; // data pages: the number of rows, then their offsets
constexpr int InlineMemoLimit = 200; // memo bytes kept in the row; longer ones go to long-value pages
constexpr int LongValueRowMax = PageSize - RowCountOffset - 2 - 2; // one row on a long-value page
constexpr int MsysObjectsPage = 2;

void put16(QByteArray& b, int at, quint16 v)
{
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8);
}
void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void append16(QByteArray& b, quint16 v)
{
    b.append(2, '\0');
    put16(b, static_cast<int>(b.size()) - 2, v);
}
void append32(QByteArray& b, quint32 v)
{
    b.append(4, '\0');
    put32(b, static_cast<int>(b.size()) - 4, v);
}
void putDouble(QByteArray& b, int at, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    put32(b, at, static_cast<quint32>(bits));
    put32(b, at + 4, static_cast<quint32>(bits >> 32));
}

QByteArray ucs2(const QString& s)
{
    QByteArray b;
    b.reserve(s.size() * 2);
    for (const QChar c : s)
        append16(b, c.unicode());
    return b;
}

// Jet 4's compressed text: 0xff 0xfe, then one byte per character while the characters fit in one byte.
QByteArray textBytes(const QString& s, bool compressed)
{
    if (compressed && !s.isEmpty()) {
        bool oneByte = true;
        for (const QChar c : s)
            oneByte = oneByte && c.unicode() >= 1 && c.unicode() <= 0xff;
        if (oneByte) {
            QByteArray b("\xff\xfe", 2);
            for (const QChar c : s)
                b.append(static_cast<char>(c.unicode()));
            return b;
        }
    }
    return ucs2(s);
}

void rc4(const unsigned char* key, int keyLength, char* data, int length)
{
    unsigned char state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + key[i % keyLength]) & 0xff;
        std::swap(state[i], state[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + state[i]) & 0xff;
        std::swap(state[i], state[j]);
        data[n] = static_cast<char>(data[n] ^ state[(state[i] + state[j]) & 0xff]);
    }
}

bool isFixed(Type t)
{
    return t != Type::Text && t != Type::Memo && t != Type::Ole;
}
int fixedSize(Type t)
{
    switch (t) {
    case Type::YesNo:
        return 0; // the value lives in the null mask
    case Type::Integer:
        return 2;
    case Type::Long:
        return 4;
    default:
        return 8;
    }
}

// A data page (or a long-value page) being filled: rows from the end of the page towards its header.
class PageBuilder
{
public:
    PageBuilder(quint32 owner, bool longValue) : m_page(PageSize, '\0')
    {
        m_page[0] = 0x01;
        m_page[1] = 0x01;
        if (longValue)
            m_page.replace(4, 4, "LVAL");
        else
            put32(m_page, 4, owner);
    }
    bool fits(qsizetype length) const { return m_end - (RowCountOffset + 2 + 2 * (m_rows + 1)) >= length; }
    int add(const QByteArray& row)
    {
        m_end -= static_cast<int>(row.size());
        m_page.replace(m_end, row.size(), row);
        put16(m_page, RowCountOffset + 2 + 2 * m_rows, static_cast<quint16>(m_end));
        ++m_rows;
        put16(m_page, RowCountOffset, static_cast<quint16>(m_rows));
        put16(m_page, 2, static_cast<quint16>(m_end - (RowCountOffset + 2 + 2 * m_rows)));
        return m_rows - 1;
    }
    int rows() const { return m_rows; }
    const QByteArray& bytes() const { return m_page; }

private:
    QByteArray m_page;
    int m_end = PageSize;
    int m_rows = 0;
};

struct Layout
{
    QList<int> fixedOffset; // by column
    QList<int> varNumber;   // by column, -1 for a fixed one
    int fixedBytes = 0;
    int varCount = 0;
};

Layout layoutOf(const Table& t)
{
    Layout l;
    for (const Column& c : t.columns) {
        if (isFixed(c.type)) {
            l.fixedOffset << l.fixedBytes;
            l.varNumber << -1;
            l.fixedBytes += fixedSize(c.type);
        } else {
            l.fixedOffset << 0;
            l.varNumber << l.varCount++;
        }
    }
    return l;
}

// The file being put together: pages by number.
struct File
{
    QList<QByteArray> pages;
    Damage damage = Damage::None;
    bool sizing = false; // the first pass, which only learns how many data pages the rows take

    quint32 addPage(const QByteArray& page)
    {
        pages << page;
        return static_cast<quint32>(pages.size() - 1);
    }
};

// A memo or OLE value: its 12 bytes in the row, and the value itself inline or on long-value pages.
QByteArray longValue(File& file, const QByteArray& data)
{
    QByteArray field(12, '\0');
    const auto length = static_cast<quint32>(data.size());
    Q_ASSERT(length < 0x00ffffff);
    if (data.size() <= InlineMemoLimit) {
        put32(field, 0, length | 0x80000000u);
        return field + data;
    }
    if (file.sizing)
        return field;
    if (data.size() <= LongValueRowMax) {
        PageBuilder page(0, true);
        page.add(data);
        const quint32 at = file.addPage(page.bytes());
        put32(field, 0, length | 0x40000000u);
        put32(field, 4, at << 8);
        return field;
    }
    // Across pages: each row starts with the page and row of the next piece (0 after the last).
    constexpr int Piece = LongValueRowMax - 4;
    const qsizetype pieces = (data.size() + Piece - 1) / Piece;
    const quint32 first = static_cast<quint32>(file.pages.size());
    const bool loops = file.damage == Damage::MemoChainLoops;
    for (qsizetype i = 0; i < pieces; ++i) {
        QByteArray row(4, '\0');
        const bool last = i + 1 == pieces;
        if (!last || loops)
            put32(row, 0, (first + static_cast<quint32>(i) + 1) << 8);
        row += data.mid(i * Piece, Piece);
        PageBuilder page(0, true);
        page.add(row);
        file.addPage(page.bytes());
    }
    if (loops) {
        const quint32 self = first + static_cast<quint32>(pieces);
        QByteArray row(4, '\0');
        put32(row, 0, self << 8);
        PageBuilder page(0, true);
        page.add(row);
        file.addPage(page.bytes());
    }
    put32(field, 0, length);
    put32(field, 4, first << 8);
    return field;
}

QByteArray encodeRow(File& file, const Table& t, const Layout& l, const QVariantList& cells)
{
    const auto count = static_cast<int>(t.columns.size());
    QByteArray row;
    append16(row, static_cast<quint16>(count));
    row.append(l.fixedBytes, '\0');
    QByteArray mask((count + 7) / 8, '\0');
    QList<int> varOffsets;
    for (int c = 0; c < count; ++c) {
        const Column& column = t.columns.at(c);
        const QVariant cell = c < cells.size() ? cells.at(c) : QVariant();
        const bool present = cell.isValid();
        bool set = present;
        const int at = 2 + l.fixedOffset.at(c);
        switch (column.type) {
        case Type::YesNo:
            set = present && cell.toBool();
            break;
        case Type::Integer:
            if (present)
                put16(row, at, static_cast<quint16>(static_cast<qint16>(cell.toInt())));
            break;
        case Type::Long:
            if (present)
                put32(row, at, static_cast<quint32>(cell.toInt()));
            break;
        case Type::Double:
        case Type::DateTime:
            if (present)
                putDouble(row, at, cell.toDouble());
            break;
        case Type::Text:
        case Type::Memo:
        case Type::Ole:
            break;
        }
        if (set)
            mask[c / 8] = static_cast<char>(mask.at(c / 8) | (1 << (c % 8)));
    }
    for (int c = 0; c < count; ++c) {
        const Column& column = t.columns.at(c);
        if (isFixed(column.type))
            continue;
        varOffsets << static_cast<int>(row.size());
        const QVariant cell = c < cells.size() ? cells.at(c) : QVariant();
        if (!cell.isValid())
            continue;
        if (column.type == Type::Text) {
            Q_ASSERT(cell.toString().size() <= 255);
            row += textBytes(cell.toString(), column.compressed);
        } else if (column.type == Type::Memo) {
            row += longValue(file, ucs2(cell.toString()));
        } else {
            row += longValue(file, cell.toByteArray());
        }
    }
    if (l.varCount > 0) {
        const int eod = static_cast<int>(row.size());
        append16(row, static_cast<quint16>(eod));
        for (qsizetype i = varOffsets.size() - 1; i >= 0; --i)
            append16(row, static_cast<quint16>(varOffsets.at(i)));
        append16(row, static_cast<quint16>(l.varCount));
    }
    return row + mask;
}

QByteArray tableDefinition(const Table& t, const Layout& l, bool system, quint32 usedMap, quint32 freeMap)
{
    QByteArray page(PageSize, '\0');
    page[0] = 0x02;
    page[1] = 0x01;
    const auto count = static_cast<quint16>(t.columns.size());
    put32(page, 16, static_cast<quint32>(t.rows.size()));
    page[40] = system ? 0x53 : 0x4e;
    put16(page, 41, count); // the most columns a row has
    put16(page, 43, static_cast<quint16>(l.varCount));
    put16(page, 45, count);
    put32(page, 47, 0); // no indexes
    put32(page, 51, 0);
    put32(page, 55, usedMap);
    put32(page, 59, freeMap);
    int at = 63;
    for (int c = 0; c < count; ++c) {
        const Column& column = t.columns.at(c);
        const bool fixed = isFixed(column.type);
        page[at] = static_cast<char>(column.type);
        put16(page, at + 5, static_cast<quint16>(c));
        put16(page, at + 7, static_cast<quint16>(fixed ? 0 : l.varNumber.at(c)));
        put16(page, at + 9, static_cast<quint16>(c));
        if (column.type == Type::Text || column.type == Type::Memo)
            put16(page, at + 11, 0x409); // the General sort order
        page[at + 15] = static_cast<char>(fixed ? 0x03 : 0x02);
        page[at + 16] = column.compressed ? 0x01 : 0x00;
        put16(page, at + 21, static_cast<quint16>(l.fixedOffset.at(c)));
        const int length = column.type == Type::Text ? 510 : column.type == Type::YesNo ? 1 : fixedSize(column.type);
        put16(page, at + 23, static_cast<quint16>(fixed || column.type == Type::Text ? length : 0));
        at += 25;
    }
    for (const Column& column : t.columns) {
        const QByteArray name = ucs2(column.name);
        put16(page, at, static_cast<quint16>(name.size()));
        page.replace(at + 2, name.size(), name);
        at += 2 + static_cast<int>(name.size());
    }
    put16(page, at, 0xffff); // no usage maps of variable columns follow
    at += 2;
    Q_ASSERT(at < PageSize);
    put32(page, 8, static_cast<quint32>(at - 8));
    put16(page, 2, static_cast<quint16>(PageSize - at - 8));
    return page;
}

// A type 0 page usage map: the first page it covers, then one bit a page.
QByteArray usageMap(const QList<quint32>& pages)
{
    QByteArray map(1, '\0');
    const quint32 start = pages.isEmpty() ? 0 : pages.first();
    append32(map, start);
    const quint32 last = pages.isEmpty() ? start : pages.last();
    QByteArray bits(static_cast<qsizetype>((last - start) / 8 + 1), '\0');
    for (const quint32 p : pages)
        bits[(p - start) / 8] = static_cast<char>(bits.at((p - start) / 8) | (1 << ((p - start) % 8)));
    return map + bits;
}

QByteArray headerPage(const Database& d)
{
    QByteArray page(PageSize, '\0');
    page[1] = 0x01;
    page.replace(4, 16, QByteArray(d.aceName ? "Standard ACE DB" : "Standard Jet DB", 16));
    page[0x14] = static_cast<char>(d.version);
    put16(page, 0x3c, 1252); // code page
    put32(page, 0x3e, 0);    // database key: 0, the pages are not encoded
    Q_ASSERT(d.password.size() <= 20);
    QByteArray password = ucs2(d.password).leftJustified(40, '\0');
    const QByteArray mask = passwordMask(d.created);
    for (int i = 0; i < 40; ++i)
        password[i] = static_cast<char>(password.at(i) ^ mask.at(i % 4));
    page.replace(0x42, 40, password);
    put32(page, 0x6e, 0x409); // sort order
    putDouble(page, 0x72, d.created);
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    rc4(key, 4, page.data() + 0x18, 128);
    return page;
}

} // namespace

QByteArray passwordMask(double created)
{
    // As a cast to a 32-bit integer in Java: truncated, saturated, NaN as 0.
    qint32 days = 0;
    if (std::isnan(created))
        days = 0;
    else if (created >= 2147483647.0)
        days = std::numeric_limits<qint32>::max();
    else if (created <= -2147483648.0)
        days = std::numeric_limits<qint32>::min();
    else
        days = static_cast<qint32>(created);
    QByteArray mask(4, '\0');
    put32(mask, 0, static_cast<quint32>(days));
    return mask;
}

QByteArray build(const Database& d)
{
    // The catalog first, then the user tables; each table's definition at page 2 + its index.
    QList<Table> tables;
    Table catalog;
    catalog.name = QStringLiteral("MSysObjects");
    catalog.columns = {{QStringLiteral("Id"), Type::Long},          {QStringLiteral("ParentId"), Type::Long},
                       {QStringLiteral("Name"), Type::Text},        {QStringLiteral("Type"), Type::Integer},
                       {QStringLiteral("Flags"), Type::Long},       {QStringLiteral("Database"), Type::Memo},
                       {QStringLiteral("ForeignName"), Type::Text}, {QStringLiteral("LvProp"), Type::Ole}};
    const qint32 systemFlags = std::numeric_limits<qint32>::min(); // 0x80000000
    catalog.rows << QVariantList{MsysObjectsPage, 0, catalog.name, 1, systemFlags, QVariant(), QVariant(), QVariant()};
    for (qsizetype i = 0; i < d.tables.size(); ++i)
        catalog.rows << QVariantList{
            int(MsysObjectsPage + 1 + i), 0, d.tables.at(i).name, 1, 0, QVariant(), QVariant(), QVariant()};
    for (qsizetype i = 0; i < d.links.size(); ++i)
        catalog.rows << QVariantList{
            int(0x100 + i), 0, d.links.at(i).name, 6, 0, d.links.at(i).database, d.links.at(i).foreignName, QVariant()};
    tables << catalog << d.tables;
    const quint32 firstData = static_cast<quint32>(MsysObjectsPage + tables.size());

    QList<Layout> layouts;
    for (const Table& t : tables)
        layouts << layoutOf(t);

    // Pass one: how the rows fall on data pages (a row's length does not depend on where its memos go).
    File sizing;
    sizing.sizing = true;
    QList<QList<int>> pageOfRow; // by table, by row: the index of its data page among the table's
    QList<int> dataPageCount;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        QList<int> of;
        int pages = 0;
        std::optional<PageBuilder> page;
        for (const QVariantList& cells : tables.at(t).rows) {
            const QByteArray row = encodeRow(sizing, tables.at(t), layouts.at(t), cells);
            Q_ASSERT(row.size() < PageSize - 32);
            if (!page || !page->fits(row.size())) {
                page.emplace(0, false);
                ++pages;
            }
            page->add(row);
            of << pages - 1;
        }
        pageOfRow << of;
        dataPageCount << pages;
    }
    quint32 pagesBeforeLongValues = firstData;
    for (const int n : dataPageCount)
        pagesBeforeLongValues += static_cast<quint32>(n);

    // Pass two: the data pages in their places, the long values after them.
    File file;
    file.damage = d.damage;
    file.pages = QList<QByteArray>(static_cast<qsizetype>(pagesBeforeLongValues));
    QList<QList<quint32>> dataPages;
    quint32 next = firstData;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const quint32 owner = static_cast<quint32>(MsysObjectsPage + t);
        QList<PageBuilder> pages;
        for (int p = 0; p < dataPageCount.at(t); ++p)
            pages.append(PageBuilder(owner, false));
        for (qsizetype r = 0; r < tables.at(t).rows.size(); ++r)
            pages[pageOfRow.at(t).at(r)].add(encodeRow(file, tables.at(t), layouts.at(t), tables.at(t).rows.at(r)));
        QList<quint32> numbers;
        for (const PageBuilder& p : pages) {
            file.pages[next] = p.bytes();
            numbers << next++;
        }
        dataPages << numbers;
    }

    // Page 1: the usage maps, two rows for each table (its pages, and its pages with room).
    PageBuilder maps(0, false);
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const int used = maps.add(usageMap(dataPages.at(t)));
        const int free = maps.add(usageMap(dataPages.at(t)));
        file.pages[MsysObjectsPage + t] =
            tableDefinition(tables.at(t), layouts.at(t), t == 0, (1u << 8) | static_cast<quint32>(used),
                            (1u << 8) | static_cast<quint32>(free));
    }
    file.pages[1] = maps.bytes();
    file.pages[0] = headerPage(d);

    QByteArray bytes;
    bytes.reserve(file.pages.size() * PageSize);
    for (const QByteArray& p : std::as_const(file.pages))
        bytes += p;
    return bytes;
}

bool write(const QString& path, const Database& database)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = build(database);
    return f.write(bytes) == bytes.size() && f.flush();
}

} // namespace JetWriter
