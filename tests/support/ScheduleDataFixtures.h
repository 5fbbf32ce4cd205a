#pragma once

#include "data/MessageBox.h"
#include "data/ScheduleLoader.h"
#include "support/RecordingMessageBox.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Fixtures for the schedule data tests: schedule files written the way another tool (the sqlite3 shell)
// would write them, and recording stand-ins for the clock's caption and the message box.
namespace ScheduleDataFixtures {

// Runs statements, in order and in one transaction, on the SQLite file at path through a connection of its
// own, creating the file if needed. Returns false (with the failing statement's error) on the first failure.
bool execSql(const QString& path, const QStringList& statements, QString* error = nullptr);
// Switches the file to write-ahead logging, as another SQLite tool may (outside a transaction, as SQLite asks).
bool switchToWal(const QString& path);
// The file's SHA-256, or an empty array when it cannot be read.
QByteArray fileHash(const QString& path);
// Writes bytes to path, replacing it.
bool writeFile(const QString& path, const QByteArray& bytes);
// Our own table with rows 1..rows from a recursive SELECT: MsgFlag 1, MessageTxt "Row <n>", StartTime fixed.
bool buildNumberedTable(const QString& path, qint64 rows, QString* error = nullptr);

class RecordingCaption : public CaptionSink
{
public:
    void setCaption(const QString& caption) override { m_captions << caption; }
    QStringList m_captions;
};

} // namespace ScheduleDataFixtures
