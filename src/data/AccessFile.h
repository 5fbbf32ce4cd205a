#pragma once

#include <QByteArray>
#include <QString>

// Access database files (Microsoft Jet and ACE), recognised from their first page: where the program expects its
// own schedule file, such a file is named for what it is and the way to bring its items over is given, rather than
// the record store's "not a database".
namespace AccessFile {

enum class Kind
{
    None, // not an Access database file
    Jet3, // Access 97 and before
    Jet4, // Access 2000 to 2003
    Ace,  // Access 2007 and later (.accdb), or a later version byte under the Jet signature
};

// The kind that the first bytes of a file (at least the first 21) describe.
Kind kindOfHeader(const QByteArray& head);
// The kind of the file at path, from its first page; None when it cannot be read.
Kind kindOfFile(const QString& path);

// The reason the user is told when the file at path, expected to be the schedule file, is an Access file:
// "the file is an Access database file; import its items with: tickwell --import FILE".
QString importAdvice(const QString& path);

} // namespace AccessFile
