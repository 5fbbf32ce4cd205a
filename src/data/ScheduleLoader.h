#pragma once

#include "data/ScheduleSnapshot.h"

#include <QString>

class MessageBox;

// Where the loader writes "Schedules: " and the row count: the clock window's caption.
class CaptionSink
{
public:
    virtual ~CaptionSink() = default;
    virtual void setCaption(const QString& caption) = 0;
};

// Fills a ScheduleSnapshot from table Schedules of TWell.mdb, on its own connection opened and closed
// for every load. A failure leaves the file untouched and the snapshot as the last good load left it (its rows
// and their count, also after a reload request set the count to 0), tells the user once per distinct failure,
// in a box that nothing waits for, and is retried by the tick.
class ScheduleLoader
{
public:
    ScheduleLoader(QString databasePath, ScheduleSnapshot& snapshot, CaptionSink& caption, MessageBox& messages);

    // Returns true when the table was read (whatever its row count).
    bool LoadSchedules();

    const QString& databasePath() const { return m_databasePath; }
    // The reason of the last failed load, empty after a successful one.
    const QString& lastError() const { return m_lastError; }

    // A save cut short by a crash leaves a journal beside the file, and the file cannot be read before the journal
    // is rolled back, which changes the file. By default the loader rolls it back, as the editor's connection
    // would. Left alone (setLeaveFileAlone), it copies the file and its journal to a temporary folder, rolls the
    // copy back and reads that, and readFromACopy() says so after the load.
    void setLeaveFileAlone(bool alone) { m_leaveFileAlone = alone; }
    bool readFromACopy() const { return m_readFromACopy; }

private:
    QString m_databasePath;
    ScheduleSnapshot& m_snapshot;
    CaptionSink& m_caption;
    MessageBox& m_messages;
    QString m_lastError;
    QString m_lastReported;
    bool m_leaveFileAlone = false;
    bool m_readFromACopy = false;
    // The row count of the last load that succeeded: what the snapshot holds.
    qint64 m_loadedCount = 0;
    // A load has succeeded in this run.
    bool m_everLoaded = false;
    // The storage of the snapshot's grid before the last load, emptied of its cells: the next load reads into it.
    ScheduleGrid m_spare;
};
