#include "data/ScheduleLoader.h"

#include "data/MessageBox.h"
#include "data/ProgramInfo.h"
#include "data/RecordDatabase.h"
#include "data/RecordStore.h"
#include "data/ScheduleRecordset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <exception>
#include <utility>

ScheduleLoader::ScheduleLoader(QString databasePath, ScheduleSnapshot& snapshot, CaptionSink& caption,
                               MessageBox& messages)
    : m_databasePath(std::move(databasePath)), m_snapshot(snapshot), m_caption(caption), m_messages(messages)
{
}

namespace {

// One pass over the table on a connection of its own: open, count, read all rows, close.
bool readTable(const QString& path, RecordDatabase::Access access, ScheduleGrid& grid, qint64& count, QString& reason,
               bool& needsJournalRollback)
{
    RecordDatabase database;
    if (!database.OpenDatabase(path, access, RecordStore::LoaderBusyTimeoutMs, &reason))
        return false;
    ScheduleRecordset recordset;
    if (!recordset.OpenRecordset(database, &reason)) {
        needsJournalRollback = recordset.needsJournalRollback();
        return false;
    }
    count = recordset.RecordCount();
    bool read = true;
    if (count > 0) {
        const qint64 rows = recordset.GetRows(count, grid, &reason);
        if (rows < 0)
            read = false;
        else
            count = rows;
    }
    recordset.Close();
    const bool readWithoutLocks = database.isImmutable();
    database.Close();
    // A file read without locks is read again the ordinary way when another program began writing to it
    // meanwhile (its -wal came up): the rows may be half of its change.
    if (read && readWithoutLocks && QFileInfo::exists(path + QStringLiteral("-wal")))
        return readTable(path, access, grid, count, reason, needsJournalRollback);
    return read;
}

} // namespace

bool ScheduleLoader::LoadSchedules()
{
    QString reason;
    qint64 count = 0;
    // Read into the grid of the load before last, whose storage stays: a reload then fills memory that is already
    // there rather than new pages, and the last good rows stand untouched until the new ones are all read.
    ScheduleGrid& grid = m_spare;
    bool read = false;
    try {
        // Read-only: the loader must never create, journal or otherwise touch a file it cannot read.
        bool needsJournalRollback = false;
        read = readTable(m_databasePath, RecordDatabase::Access::ReadOnly, grid, count, reason, needsJournalRollback);
        // A save cut short by a crash leaves a journal behind that must be rolled back before anyone can read
        // the table. That takes write access; it restores the last saved rows, as the editor's connection would.
        m_readFromACopy = false;
        if (!read && needsJournalRollback && m_leaveFileAlone) {
            reason.clear();
            const QTemporaryDir copy;
            const QString copyPath = copy.filePath(QStringLiteral("TWell.mdb"));
            if (!copy.isValid() || !QFile::copy(m_databasePath, copyPath) ||
                !QFile::copy(m_databasePath + QStringLiteral("-journal"), copyPath + QStringLiteral("-journal"))) {
                reason = QStringLiteral("a save to the file was cut short, and the file and its journal cannot be "
                                        "copied to be read without changing the file");
            } else {
                read =
                    readTable(copyPath, RecordDatabase::Access::ReadWrite, grid, count, reason, needsJournalRollback);
                m_readFromACopy = read;
            }
        } else if (!read && needsJournalRollback) {
            reason.clear();
            read =
                readTable(m_databasePath, RecordDatabase::Access::ReadWrite, grid, count, reason, needsJournalRollback);
        }
    } catch (const std::exception& e) {
        read = false;
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        read = false;
        reason = QStringLiteral("an unexpected error");
    }

    if (!read) {
        grid.resize(0);
        // The last good rows go on firing under their caption while the tick tries again (a file locked for a
        // moment by another program, or being replaced): the grid was never touched, and a reload request that
        // set the count to 0 is undone. The message box says what is wrong.
        m_snapshot.ScheduleRowCount = m_loadedCount;
        if (reason.isEmpty())
            reason = QStringLiteral("an unknown error");
        // The folder held the file at the last load: it has been removed since, whatever its parent allows.
        const QString folder = QFileInfo(m_databasePath).absolutePath();
        if (m_everLoaded && !QFileInfo::exists(folder))
            reason = QStringLiteral("the folder %1 has been removed since the schedules were last read from it")
                         .arg(QDir::toNativeSeparators(folder));
        m_lastError = reason;
        const QString text = QStringLiteral("The schedules cannot be loaded from %1:\n%2.")
                                 .arg(QDir::toNativeSeparators(m_databasePath), reason);
        // Told once per distinct failure: the tick retries every 500 ms while the count is 0. Recorded before
        // the box is shown, because ticks go on while it is open and would otherwise stack up more boxes.
        if (text != m_lastReported) {
            // The box of an earlier failure no longer tells the truth.
            if (!m_lastReported.isEmpty())
                m_messages.withdraw(m_lastReported);
            m_lastReported = text;
            // Without waiting: the passes go on while the box is open.
            m_messages.postFor(text, text, ProgramInfo::title());
        }
        return false;
    }

    m_lastError.clear();
    // The file is read again (unlocked, repaired, back in its place): a box that says it cannot be goes.
    if (!m_lastReported.isEmpty())
        m_messages.withdraw(m_lastReported);
    m_lastReported.clear();
    if (count > 0) {
        std::swap(m_snapshot.ScheduleRows, grid);
        ++m_snapshot.generation;
    }
    // The rows of the load before (or of a read of an empty table) go; their storage stays for the next load.
    grid.resize(0);
    m_snapshot.ScheduleRowCount = count;
    m_loadedCount = count;
    m_everLoaded = true;
    m_snapshot.reloadWanted = false;
    m_caption.setCaption(QStringLiteral("Schedules: ") + QString::number(count));
    return true;
}
