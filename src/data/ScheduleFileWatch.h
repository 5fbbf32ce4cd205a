#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells when TWell.mdb has changed since the engine last read it, whoever changed it (the editor, sqlite3, a
// script, a synced copy moved into place). The file and its folder are watched; every burst of events is
// settled for a moment and then confirmed by a cheap look at the file (its size and time, SQLite's change
// counter in the header, the write-ahead log beside it), so that one change asks for one load however many
// writes it took, and a touch that changed nothing asks for none.
class ScheduleFileWatch : public QObject
{
    Q_OBJECT

public:
    // settleMs: how long a burst of events is left to end before the file is looked at.
    explicit ScheduleFileWatch(QString databasePath, int settleMs = 250, QObject* parent = nullptr);

    // The engine is about to read the file: whatever it holds now is what the engine will have.
    void loading();

    const QString& databasePath() const { return m_databasePath; }

signals:
    // The file differs from what the engine last read: it should be read again.
    void changed();

private:
    struct Signature
    {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        quint32 changeCounter = 0;
        qint64 walSize = -1;
        QDateTime walModified;
        bool operator==(const Signature&) const = default;
    };
    static Signature signatureOf(const QString& path);
    void noticed();
    void confirm();
    void watchPaths();

    QString m_databasePath;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    // Where the system offers no watch (no inotify slot left), the file is looked at on a timer instead.
    QTimer m_poll;
    Signature m_loaded;
    int m_journalWaits = 0;
};
