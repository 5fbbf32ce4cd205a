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

// The first page with its RC4-scrambled part (from 0x18, 126 bytes in Jet 3 and 128 in Jet 4) unscrambled; the
// scrambling is its own inverse, so the same call scrambles it again. The page as given when it is too short.
QByteArray unscrambledHeader(const QByteArray& firstPage);
// Whether the first page of a Jet 3 or Jet 4 file records a database password. Jet 3 keeps the password's 20
// bytes at 0x42 of the unscrambled page, all zero without one; Jet 4 keeps 40 bytes there (20 UCS-2 characters),
// each 4 of them masked by the whole days of the file's creation date (the double at 0x72), so that without a
// password they are that mask ten times over.
bool passwordSet(const QByteArray& firstPage);

// The reason the user is told when the file at path, expected to be the schedule file, is an Access file:
// "the file is an Access database file; import its items with: tickwell --import FILE".
QString importAdvice(const QString& path);

} // namespace AccessFile
