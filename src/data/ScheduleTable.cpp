#include "data/ScheduleTable.h"

#include "data/RecordDatabase.h"
#include "data/RecordStore.h"
#include "data/ScheduleSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <algorithm>

namespace ScheduleTable {

QStringList columnNames()
{
    QStringList names;
    for (int column = 0; column < Col::Count; ++column)
        names << QLatin1String(Col::name(column));
    return names;
}

QString optionalColumnName(int column)
{
    return column >= Col::Count && column < Col::AllCount ? QString::fromLatin1(Col::name(column)) : QString();
}

QString optionalColumnType(int column)
{
    switch (column) {
    case Col::Rule:
        return QStringLiteral("TEXT");
    case Col::Enabled:
        return QStringLiteral("INTEGER");
    default:
        return {};
    }
}

std::vector<int> optionalColumnsOf(const QSqlDatabase& db)
{
    QStringList present;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT name FROM pragma_table_info('Schedules')"))) {
        while (query.next())
            present << query.value(0).toString();
    }
    std::vector<int> columns;
    for (int c = Col::Count; c < Col::AllCount; ++c) {
        if (present.contains(optionalColumnName(c), Qt::CaseInsensitive))
            columns.push_back(c);
    }
    return columns;
}

bool addOptionalColumn(const QSqlDatabase& db, int column, QString* error)
{
    const QString name = optionalColumnName(column);
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("there is no such column");
        return false;
    }
    QSqlQuery query(db);
    // Fixed text: the name and type come from the two functions above, never from the user.
    if (!query.exec(QStringLiteral("ALTER TABLE Schedules ADD COLUMN %1 %2").arg(name, optionalColumnType(column)))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    return true;
}

// The declared types give the affinities that make rows written by other tools read back as the program
// expects: MsgFlag keeps 1/0, the time columns keep their texts exactly (a TEXT column never turns "0930"
// into a number), CycleNo turns a typed "3" into the number 3.
QString createStatement()
{
    return QStringLiteral("CREATE TABLE Schedules ("
                          "MsgFlag INTEGER, "
                          "RunWindow TEXT, "
                          "MessageTxt TEXT, "
                          "StartTime TEXT, "
                          "RepeatTime TEXT, "
                          "EndTime TEXT, "
                          "CycleNo NUMERIC, "
                          "CyclePeriod TEXT)");
}

bool ensureDatabase(const QString& path, QString* error)
{
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink())
        return true;

    const QDir folder = target.absoluteDir();
    // A folder the user may not look into hides whether the file is there; nothing is made in it.
    if (const QFileInfo folderInfo(folder.absolutePath()); folderInfo.isDir() && !folderInfo.isExecutable()) {
        if (error)
            *error = QStringLiteral("you have no permission to open the folder %1")
                         .arg(QDir::toNativeSeparators(folder.absolutePath()));
        return false;
    }
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath())) {
        if (error)
            *error = QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(folder.path()));
        return false;
    }

    // Built beside the target under a temporary name and moved into place only when complete, and only if
    // nothing has appeared under the target name meanwhile: a half-made file never stands as TWell.mdb, and
    // a file that another program creates at the same moment is never replaced.
    QTemporaryFile scratch(folder.filePath(target.fileName() + QStringLiteral(".new-XXXXXX")));
    if (!scratch.open()) {
        if (error)
            *error = QStringLiteral("a file cannot be created in %1 (%2)")
                         .arg(QDir::toNativeSeparators(folder.path()), scratch.errorString());
        return false;
    }
    const QString scratchPath = scratch.fileName();
    scratch.close();

    QString reason;
    bool built = false;
    {
        RecordDatabase database;
        if (database.OpenDatabase(scratchPath, RecordDatabase::Access::ReadWrite, RecordStore::EditorBusyTimeoutMs,
                                  &reason)) {
            QSqlQuery create(database.connection());
            // Qt hands text over as UTF-16; stored that way, every load skips a conversion of every text cell.
            // SQLite converts for tools that want UTF-8, and files made elsewhere in UTF-8 read just the same.
            built = create.exec(QStringLiteral("PRAGMA encoding = 'UTF-16'")) && create.exec(createStatement());
            if (!built)
                reason = create.lastError().text();
            create.finish();
        }
    }
    if (built) {
        scratch.setAutoRemove(false);
        if (QFile::rename(scratchPath, path))
            return true;
        QFile::remove(scratchPath);
        if (QFileInfo::exists(path))
            return true; // someone else created it first; theirs stands
        reason = QStringLiteral("the new file cannot be moved into place");
    }
    if (error)
        *error = reason;
    return false;
}

bool setRowEnabled(const QString& path, qint64 rowId, bool enabled, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo file(path);
    if (!file.exists())
        return fail(QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(path)));
    // Checked before anything is opened for writing: a read-only file is never touched, and SQLite's own words
    // for the refusal ("attempt to write a readonly database", or for the journal beside the file "unable to open
    // database file") would not say why.
    if (!file.isWritable())
        return fail(QStringLiteral("the file %1 is read-only").arg(QDir::toNativeSeparators(path)));
    const QFileInfo folder(file.absolutePath());
    if (!folder.isWritable())
        return fail(QStringLiteral("its folder %1 is read-only").arg(QDir::toNativeSeparators(folder.filePath())));
    if (rowId < 0)
        return fail(QStringLiteral("the table gives its rows no number by which one could be changed"));

    RecordDatabase database;
    QString reason;
    if (!database.OpenDatabase(path, RecordDatabase::Access::ReadWrite, RecordStore::EditorBusyTimeoutMs, &reason))
        return fail(reason);
    QSqlDatabase db = database.connection();
    if (!db.transaction())
        return fail(RecordStore::reasonOf(db.lastError()));
    const auto abandon = [&](const QString& why) {
        db.rollback();
        return fail(why);
    };
    const std::vector<int> present = optionalColumnsOf(db);
    const bool hasColumn = std::find(present.begin(), present.end(), int(Col::Enabled)) != present.end();
    QSqlQuery query(db);
    if (!hasColumn) {
        if (enabled) {
            db.rollback();
            return true; // every row of a file without the column is on
        }
        if (!addOptionalColumn(db, Col::Enabled, &reason))
            return abandon(reason);
    }
    query.prepare(QStringLiteral("UPDATE Schedules SET Enabled = ? WHERE rowid = ?"));
    query.addBindValue(enabled ? 1 : 0);
    query.addBindValue(rowId);
    if (!query.exec())
        return abandon(RecordStore::reasonOf(query.lastError()));
    if (query.numRowsAffected() != 1)
        return abandon(QStringLiteral("the item is no longer in the file"));
    query.finish();
    if (!db.commit())
        return abandon(RecordStore::reasonOf(db.lastError()));
    return true;
}

} // namespace ScheduleTable
