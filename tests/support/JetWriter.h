#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// A small writer of Access (Jet 4) database files, for the tests of the import: the first page, the catalog
// (MSysObjects) with user and linked tables, one table definition page per table, data pages, and long-value
// pages for memos. No indexes and no properties. Text is written as UCS-2 (optionally in the compressed form Jet 4
// uses for text of one-byte characters). Every file it writes is meant to be read back by mdbtools' programs.
namespace JetWriter {

// Jet's column type codes.
enum class Type : quint8
{
    YesNo = 0x01,
    Integer = 0x03, // 16 bits
    Long = 0x04,    // 32 bits
    Double = 0x07,
    DateTime = 0x08, // the OLE day number, as a double
    Text = 0x0a,     // up to 255 characters
    Ole = 0x0b,
    Memo = 0x0c,
};

struct Column
{
    QString name;
    Type type = Type::Text;
    bool compressed = false; // Text: write a value of one-byte characters in Jet 4's compressed form
};

// A row's cells by column: an invalid QVariant is NULL; otherwise a bool (Yes/No), a number (Integer, Long,
// Double, Date/Time as OLE days), a QString (Text, Memo) or a QByteArray (OLE). A NULL Yes/No is written as No.
struct Table
{
    QString name;
    QList<Column> columns;
    QList<QVariantList> rows;
};

// A catalog entry for a table of another file, as Access writes a linked table.
struct Link
{
    QString name;
    QString database;
    QString foreignName;
};

enum class Damage
{
    None,
    // The chain of long-value pages of every memo stored across pages ends in a page that names itself as the
    // next one, with no data: libmdb's memo reader follows it for ever.
    MemoChainLoops,
};

struct Database
{
    QList<Table> tables;
    QList<Link> links;
    quint8 version = 1;         // the version byte at 0x14: 1 for Jet 4, 2 and above for the ACE versions
    bool aceName = false;       // "Standard ACE DB" in place of "Standard Jet DB"
    QString password;           // the database password, up to 20 characters; empty for none
    double created = 38881.518; // the creation date (OLE days), whose whole part masks the password bytes
    Damage damage = Damage::None;
};

// The 4 bytes that mask each 4 bytes of a Jet 4 password: the creation date's whole days as a little-endian int32.
QByteArray passwordMask(double created);
// The bytes of the file.
QByteArray build(const Database& database);
// Writes the file (replacing it); false when it cannot be written.
bool write(const QString& path, const Database& database);

} // namespace JetWriter
