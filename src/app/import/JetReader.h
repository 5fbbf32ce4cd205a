#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One table of an Access (Jet 3 or Jet 4) database file, read through libmdb. The file is opened read-only.
namespace JetReader {

struct Value
{
    enum class Kind
    {
        Null,
        Text,   // Text and Memo cells, whole, as UTF-8
        Number, // the stored number (Yes/No as 1 or 0, Byte, Integer, Long, Single, Double, Currency)
        Date,   // a Date/Time cell: the stored OLE day number itself
    };
    Kind kind = Kind::Null;
    QString text;
    double number = 0;
};

struct Column
{
    QString name;
    int type = 0; // libmdb's column type
    QString typeName;
};

struct Table
{
    bool opened = false;      // false: the file could not be read (reason in error)
    QStringList tables;       // the user tables of the file (linked tables not counted), in catalog order
    QString name;             // the table found, as the file spells it; empty when there is none
    QList<Column> columns;    // its columns
    QList<QList<Value>> rows; // by column, as columns
    QString error;
};

// The plain name of a column type ("Date/Time", "Memo", "OLE Object").
QString typeName(int type);
// Reads the table named `wanted` (case-insensitively) from the file at path, every row and every column.
// A memo longer than the reader can hold fails the read rather than being cut.
Table readTable(const QString& path, const QString& wanted);

} // namespace JetReader
