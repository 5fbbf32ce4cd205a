#include "data/RecordDatabase.h"

#include "data/AccessFile.h"
#include "data/RecordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <atomic>

namespace {

// Why a missing file's folder is missing: where the nearest folder that exists cannot take a new folder, the
// folder cannot be created; otherwise it has gone since. Nothing is created to find this out.
QString missingFolderReason(const QDir& folder)
{
    QFileInfo nearest(folder.absolutePath());
    while (!nearest.exists() && !nearest.isRoot() && nearest.absoluteFilePath() != nearest.absolutePath())
        nearest = QFileInfo(nearest.absolutePath());
    const QString shown = QDir::toNativeSeparators(folder.absolutePath());
    if (!nearest.isDir() || !nearest.isWritable())
        return QStringLiteral("the folder %1 cannot be created").arg(shown);
    return QStringLiteral("the folder %1 does not exist").arg(shown);
}

// An SQLite URI keeps a path's '?', '#' and '%' literal and lets the mode forbid creating a missing file,
// which plain file names in Qt's driver cannot.
QString databaseUri(const QString& path, RecordDatabase::Access access, bool immutable)
{
    QString mode;
    switch (access) {
    case RecordDatabase::Access::ReadOnly:
        mode = QStringLiteral("ro");
        break;
    case RecordDatabase::Access::ReadWrite:
        mode = QStringLiteral("rw");
        break;
    case RecordDatabase::Access::ReadWriteCreate:
        mode = QStringLiteral("rwc");
        break;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    return url.toString(QUrl::FullyEncoded) + QStringLiteral("?mode=") + (immutable ? QStringLiteral("ro") : mode) +
           (immutable ? QStringLiteral("&immutable=1") : QString());
}

// Whether the file's header says it is in write-ahead-log mode (its read and write versions, bytes 18 and 19,
// are 2).
bool isWalModeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3\0")) && header.at(18) == 2 &&
           header.at(19) == 2;
}

// A file in write-ahead-log mode is read through two files beside it, -wal and -shm, that SQLite makes when
// they are missing and that only a connection that may write removes again as it closes. Where they cannot be
// made (a read-only folder) such a file could not be read at all; where a reader that never writes would make
// them, it would leave them behind (a connection to a read-only file cannot take them away). In these cases the file is
// read as it stands on the disk, without locks and without side files: with no -wal beside it, the file holds every
// committed change.
bool readAsImmutable(const QString& path, RecordDatabase::Access access)
{
    if (access == RecordDatabase::Access::ReadWriteCreate || !isWalModeFile(path))
        return false;
    const bool walThere = QFileInfo::exists(path + QStringLiteral("-wal"));
    const bool shmThere = QFileInfo::exists(path + QStringLiteral("-shm"));
    // A connection that may write takes the side files away as it closes, unless the file itself is read-only.
    if (!walThere && !shmThere && (access == RecordDatabase::Access::ReadOnly || !QFileInfo(path).isWritable()))
        return true;
    return !shmThere && !QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

} // namespace

RecordDatabase::~RecordDatabase()
{
    Close();
}

bool RecordDatabase::OpenDatabase(const QString& path, Access access, int busyTimeoutMs, QString* error)
{
    Close();
    m_immutable = false;
    const QFileInfo info(path);
    if (access != Access::ReadWriteCreate) {
        if (!info.exists()) {
            if (error) {
                const QDir folder = info.absoluteDir();
                const QFileInfo folderInfo(folder.absolutePath());
                if (folderInfo.isDir() && !folderInfo.isExecutable())
                    *error = QStringLiteral("you have no permission to open the folder %1")
                                 .arg(QDir::toNativeSeparators(folder.absolutePath()));
                else
                    *error = folder.exists() ? QStringLiteral("the file does not exist") : missingFolderReason(folder);
            }
            return false;
        }
        if (!info.isFile()) {
            if (error)
                *error = QStringLiteral("it is not a file");
            return false;
        }
        // SQLite would say only that it is "unable to open database file".
        if (!info.isReadable()) {
            if (error)
                *error = QStringLiteral("you have no permission to read the file");
            return false;
        }
        // SQLite would call it "not a database"; an Access file under the name is the old program's own.
        if (AccessFile::kindOfFile(path) != AccessFile::Kind::None) {
            if (error)
                *error = AccessFile::importAdvice(path);
            return false;
        }
    }

    static std::atomic<quint64> serial{0};
    const QString name = QStringLiteral("tickwell-records-%1").arg(++serial);
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            if (error)
                *error = QStringLiteral("the SQLite driver of Qt SQL is not installed");
        } else {
            QStringList options{QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, busyTimeoutMs))};
            // A network share (\\server\share) would become a file URI with the server as its authority, which
            // SQLite refuses; its plain name is opened instead, and the existence check above stands in for the
            // URI's ban on creating the file.
            const QString absolute = QFileInfo(path).absoluteFilePath();
            if (absolute.startsWith(QLatin1String("//"))) {
                db.setDatabaseName(absolute);
            } else {
                m_immutable = readAsImmutable(absolute, access);
                db.setDatabaseName(databaseUri(absolute, access, m_immutable));
                options << QStringLiteral("QSQLITE_OPEN_URI");
            }
            if (access == Access::ReadOnly || m_immutable)
                options << QStringLiteral("QSQLITE_OPEN_READONLY");
            db.setConnectOptions(options.join(QLatin1Char(';')));
            opened = db.open();
            if (!opened && error)
                *error = RecordStore::reasonOf(db.lastError());
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(name);
        return false;
    }
    m_path = path;
    m_connectionName = name;
    return true;
}

void RecordDatabase::Close()
{
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_path.clear();
}

bool RecordDatabase::isOpen() const
{
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase RecordDatabase::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}
