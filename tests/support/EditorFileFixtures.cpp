/*
 * Writes and reads schedule files directly through SQLite, and makes plain files for the cases
 * where the content is no database. Writer and reader each open a connection of their own under a
 * fresh name and remove it before returning, so no handle outlives a call. Both use the same order
 * of eight columns, so rows written by one can be compared with rows read by the other.
 */
#include "support/EditorFileFixtures.h"

#include "data/ScheduleTable.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace EditorFixtures {

namespace {
// Shared by writer and reader; the rising number keeps connection names unique, since
// addDatabase() replaces a connection whose name is already in use.
std::atomic<int> g_serial{0};
}

bool writeScheduleFile(const QString& path, const QList<RowValues>& rows, QString* error)
{
    if (!ScheduleTable::ensureDatabase(path, error))
        return false;
    const QString name = QStringLiteral("editor-fixture-%1").arg(++g_serial);
    bool ok = true;
    {
        // The handle and the queries live in this inner block because removeDatabase() must not
        // run while they still refer to the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const RowValues& row : rows) {
            // The first failure, in opening or in an insert, ends the loop; rows already inserted
            // stay in the file.
            if (!ok)
                break;
            QSqlQuery insert(db);
            insert.prepare(
                QStringLiteral("INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, "
                               "EndTime, CycleNo, CyclePeriod) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
            // A row shorter than eight values is filled up with NULL, and values after the eighth
            // are ignored.
            for (int c = 0; c < 8; ++c)
                insert.addBindValue(c < row.size() ? row[c] : QVariant());
            ok = insert.exec();
            if (!ok && error)
                *error = insert.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QList<RowValues> readScheduleFile(const QString& path)
{
    QList<RowValues> rows;
    const QString name = QStringLiteral("editor-reader-%1").arg(++g_serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only, so that looking at a file neither changes it nor creates a missing one. A
        // file that cannot be opened gives an empty list.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, EndTime, CycleNo, "
                                      "CyclePeriod FROM Schedules ORDER BY rowid"));
            while (query.next()) {
                RowValues row;
                for (int c = 0; c < 8; ++c)
                    row << query.value(c);
                rows << row;
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

RowValues messageRow(const QString& text, const QString& start)
{
    return {1, QVariant(), text, start, QVariant(), QVariant(), QVariant(), QVariant()};
}

RowValues programRow(const QString& commandLine, const QString& start)
{
    return {0, QStringLiteral("Normal window"), commandLine, start, QVariant(), QVariant(), QVariant(), QVariant()};
}

QByteArray writeUnreadableFile(const QString& path)
{
    // The fixed seed makes the 8192 bytes the same in each run.
    QRandomGenerator random(20261220);
    QByteArray bytes(8192, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(random.bounded(256));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return bytes;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace EditorFixtures
