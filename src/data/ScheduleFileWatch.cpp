#include "data/ScheduleFileWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <utility>

namespace {
// SQLite's file change counter: bytes 24-27 of the database header, big-endian, raised by every commit in
// rollback-journal mode. It tells a commit that kept the size and fell within the time's resolution.
constexpr qint64 ChangeCounterOffset = 24;
constexpr int PollMs = 1000;
constexpr int MaxJournalWaits = 3;
} // namespace

ScheduleFileWatch::ScheduleFileWatch(QString databasePath, int settleMs, QObject* parent)
    : QObject(parent), m_databasePath(std::move(databasePath))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &ScheduleFileWatch::confirm);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ScheduleFileWatch::noticed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ScheduleFileWatch::noticed);
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &ScheduleFileWatch::confirm);
    m_loaded = signatureOf(m_databasePath);
    watchPaths();
}

ScheduleFileWatch::Signature ScheduleFileWatch::signatureOf(const QString& path)
{
    Signature s;
    const QFileInfo info(path);
    s.exists = info.exists();
    if (!s.exists)
        return s;
    s.size = info.size();
    s.modified = info.lastModified();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.seek(ChangeCounterOffset)) {
        uchar counter[4] = {};
        if (file.read(reinterpret_cast<char*>(counter), sizeof counter) == sizeof counter)
            s.changeCounter = qFromBigEndian<quint32>(counter);
    }
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (wal.exists()) {
        s.walSize = wal.size();
        s.walModified = wal.lastModified();
    }
    return s;
}

void ScheduleFileWatch::watchPaths()
{
    const QFileInfo info(m_databasePath);
    const QString folder = info.absolutePath();
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
    // A file replaced by a rename (a synced copy, a save by write-and-rename) is a new file: the watch on the
    // old one ended with it, so the file is watched again whenever it is there and not watched.
    if (info.exists() && !m_watcher.files().contains(m_databasePath))
        m_watcher.addPath(m_databasePath);
    // A file in write-ahead-log mode takes its commits in the log beside it, not in the file itself.
    const QString wal = m_databasePath + QStringLiteral("-wal");
    if (QFileInfo::exists(wal) && !m_watcher.files().contains(wal))
        m_watcher.addPath(wal);
    const bool watched = m_watcher.directories().contains(folder) || m_watcher.files().contains(m_databasePath);
    if (watched)
        m_poll.stop();
    else if (!m_poll.isActive())
        m_poll.start();
}

void ScheduleFileWatch::noticed()
{
    // The first event of a burst starts the wait; later ones do not push it back, so that a file written
    // without a pause still reaches the engine within a settle time or two.
    if (!m_settle.isActive())
        m_settle.start();
}

void ScheduleFileWatch::confirm()
{
    watchPaths();
    // A commit under way keeps its journal beside the file; its end removes the journal, which is seen
    // again in the folder. A journal left by a crash stays, so the wait for it is bounded.
    if (QFileInfo::exists(m_databasePath + QStringLiteral("-journal")) && m_journalWaits < MaxJournalWaits) {
        ++m_journalWaits;
        m_settle.start();
        return;
    }
    m_journalWaits = 0;
    const Signature now = signatureOf(m_databasePath);
    if (now == m_loaded)
        return;
    m_loaded = now;
    emit changed();
}

void ScheduleFileWatch::loading()
{
    m_loaded = signatureOf(m_databasePath);
}
