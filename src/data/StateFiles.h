#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// The files of the user's state folder that the program keeps across runs besides the minute ledger: the pending
// snoozes and the history of what fired. They share the folder, the way a file is read (never through a link,
// never one that another user owns) and the way a line carries a text.
namespace StateFiles {

// $XDG_STATE_HOME/tickwell (by default ~/.local/state/tickwell), the minute ledger's folder too.
QString folder();

// What reading a state file gave.
struct ReadResult
{
    // The file's bytes; empty for a missing file.
    QByteArray bytes;
    // Why a file that is there was not read (a link, another user's file, no regular file, too large, unreadable);
    // empty when it was read or is missing.
    QString refusal;
};
// Reads the whole file at path, up to maxBytes. A symbolic link, a file that is not a regular file and a file
// owned by another user are not read: something else put them there, and what they hold is not ours to show.
ReadResult read(const QString& path, qint64 maxBytes);

// Each line of a file's bytes as read above, decoded from UTF-8, given to parse (std::optional<Entry>(QStringView))
// and kept in entries when it reads; a carriage return before the line feed is dropped and empty lines are passed
// over. Returns how many lines parse could not read.
template <typename Entry, typename Parse>
int readLines(const QByteArray& bytes, Parse parse, std::vector<Entry>& entries)
{
    int damagedLines = 0;
    const QString text = QString::fromUtf8(bytes);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (std::optional<Entry> entry = parse(line))
            entries.push_back(std::move(*entry));
        else
            ++damagedLines;
    }
    return damagedLines;
}

// A row number field: 1 to 12 decimal digits, no sign. False for anything else.
bool readRowField(QStringView field, qint64& row);

// Whether path may be written: no link, no other user's file (a missing file may). The reason when not.
QString refusalToWrite(const QString& path);

// Replaces the file at path with bytes: written beside it and renamed over it, so that a crash or a full disk
// never leaves half a file. The folder is made (private to the user) when it is missing. Empty when done, else
// the reason.
QString replace(const QString& path, const QByteArray& bytes);

// Appends bytes to the file at path (made, with its folder, when missing). Empty when done, else the reason.
QString append(const QString& path, const QByteArray& bytes);

// A text as one field of a tab-separated line: backslash, tab, line feed and carriage return written as \\, \t,
// \n and \r, so that any message or command line stays on its line and comes back whole.
QString escapeField(QStringView text);
// The text of such a field; nothing when the field holds a backslash that starts no known escape.
std::optional<QString> unescapeField(QStringView field);

} // namespace StateFiles
