#pragma once

#include <QSqlDatabase>
#include <QString>

// A database file of the record store (SQLite through Qt SQL). Every opener owns its own uniquely named
// connection, so the loader, the editor's navigator and tests never share or close each other's handle.

// One open database file on a connection of its own. Closing (or destroying) it removes the connection.
class RecordDatabase
{
public:
    enum class Access
    {
        // Never creates, writes or journals: safe on a file that may not be a database at all.
        ReadOnly,
        // Reads and writes an existing file; never creates one.
        ReadWrite,
        // Creates the file when it is missing (only for a new, empty file).
        ReadWriteCreate,
    };

    RecordDatabase() = default;
    ~RecordDatabase();
    RecordDatabase(const RecordDatabase&) = delete;
    RecordDatabase& operator=(const RecordDatabase&) = delete;

    // Opens path. A missing file fails (unless ReadWriteCreate) and is not created. The file's content is
    // not checked here (only an Access file is named as such); the first statement finds out whether it is a
    // database. Returns false with a reason.
    bool OpenDatabase(const QString& path, Access access, int busyTimeoutMs, QString* error);
    void Close();

    bool isOpen() const;
    const QString& path() const { return m_path; }
    const QString& connectionName() const { return m_connectionName; }
    // The connection itself, for callers that run their own fixed statements (the editor's navigator).
    QSqlDatabase connection() const;
    // The file is in write-ahead-log mode and read as it stands on the disk, without locks and without the side
    // files (-wal, -shm) that SQLite would make: a reader with no -wal beside the file, or a read-only folder.
    // Nothing can be written through such a connection.
    bool isImmutable() const { return m_immutable; }

private:
    QString m_path;
    QString m_connectionName;
    bool m_immutable = false;
};
