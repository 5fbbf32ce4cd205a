/*
 * Writes and reads files on disk for the schedule tests, the SQLite ones through short-lived Qt
 * connections of their own. execSql is the general writer, and buildNumberedTable only hands it
 * two statements; switchToWal works apart from it because execSql runs everything inside a
 * transaction.
 */
#include "support/ScheduleDataFixtures.h"

#include "data/ScheduleTable.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace ScheduleDataFixtures {

bool switchToWal(const QString& path)
{
    bool ok = false;
    {
        // The inner block ends the life of db and query before removeDatabase(), which would
        // otherwise find the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture-wal"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && query.next() &&
                 query.value(0).toString() == QLatin1String("wal");
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture-wal"));
    return ok;
}

bool execSql(const QString& path, const QStringList& statements, QString* error)
{
    // addDatabase() replaces a connection that has the same name, so each call takes a new number;
    // the counter is atomic so that calls from several threads get different ones.
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("fixture-writer-%1").arg(++serial);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Short, so that a test of a writer shut out by a reader does not sit out Qt's five seconds.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=300"));
        if (!db.open()) {
            ok = false;
            if (error)
                *error = db.lastError().text();
        } else {
            db.transaction();
            for (const QString& statement : statements) {
                QSqlQuery query(db);
                if (!query.exec(statement)) {
                    ok = false;
                    if (error)
                        *error = statement + QStringLiteral(": ") + query.lastError().text();
                    break;
                }
            }
            // A failed statement ended the loop, and the rollback takes back those before it: if
            // the third of five fails, the first two leave nothing behind.
            if (ok)
                ok = db.commit();
            else
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // An error (-1) or a short write both count as failure.
    return file.write(bytes) == bytes.size();
}

bool buildNumberedTable(const QString& path, qint64 rows, QString* error)
{
    // The table must exist before the insert. The recursion adds i + 1 while i is below rows: 3
    // gives Row 1 to Row 3. The first SELECT is unconditional, so even 0 gives one row. CycleNo is
    // i % 7, so row 7 has 0.
    return execSql(path,
                   {ScheduleTable::createStatement(),
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, "
                                   "EndTime, CycleNo, CyclePeriod) "
                                   "SELECT 1, 'Normal window', 'Row ' || i, '05-Jan-2027 09:30 AM', '01:00', "
                                   "NULL, i % 7, 'days' FROM n")
                        .arg(rows)},
                   error);
}

} // namespace ScheduleDataFixtures
