#include "app/import/JetImport.h"

#include "app/agenda/AgendaCommand.h"
#include "data/AccessFile.h"
#include "data/ProgramInfo.h"
#include "data/RecordDatabase.h"
#include "data/RecordStore.h"
#include "data/ScheduleSnapshot.h"
#include "data/ScheduleTable.h"
#include "time/Clock.h"
#include "time/DateParser.h"
#include "time/DateStamp.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mdbtools.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace JetReader {
QDataStream& operator<<(QDataStream& s, const Value& v)
{
    return s << static_cast<int>(v.kind) << v.text << v.number;
}
QDataStream& operator>>(QDataStream& s, Value& v)
{
    int kind = 0;
    s >> kind >> v.text >> v.number;
    v.kind = static_cast<Value::Kind>(kind);
    return s;
}
QDataStream& operator<<(QDataStream& s, const Column& c)
{
    return s << c.name << c.type << c.typeName;
}
QDataStream& operator>>(QDataStream& s, Column& c)
{
    return s >> c.name >> c.type >> c.typeName;
}

} // namespace JetReader

namespace JetImport {

namespace {

constexpr double FirstDay = -657434; // 1 January 100
constexpr double LastDay = 2958465;  // 31 December 9999

QByteArray encode(const JetReader::Table& t)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s << t.opened << t.tables << t.name << t.columns << t.rows << t.error;
    return bytes;
}

bool decode(const QByteArray& bytes, JetReader::Table* t)
{
    QDataStream s(bytes);
    s >> t->opened >> t->tables >> t->name >> t->columns >> t->rows >> t->error;
    return s.status() == QDataStream::Ok;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads the table in a child process, which is ended when it takes longer than the limit. False with the reason.
bool readInChild(const QString& path, std::chrono::seconds limit, JetReader::Table* table, QString* reason)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        *reason = QStringLiteral("the reader cannot be started (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        *reason = QStringLiteral("the reader cannot be started (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        const bool written = writeAll(fds[1], encode(JetReader::readTable(path, QStringLiteral("Schedules"))));
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray bytes;
    bool timedOut = false;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const qint64 elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        const qint64 leftMs = qint64(limit.count()) * 1000 - elapsedMs;
        if (leftMs <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(qMin<qint64>(leftMs, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        *reason = QStringLiteral("the Access reader did not finish within %1 second%2; the file may be damaged")
                      .arg(limit.count())
                      .arg(limit.count() == 1 ? QString() : QStringLiteral("s"));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decode(bytes, table)) {
        *reason = WIFSIGNALED(status)
                      ? QStringLiteral("the Access reader stopped on the file (signal %1); the file may be damaged")
                            .arg(WTERMSIG(status))
                      : QStringLiteral("the Access reader failed on the file");
        return false;
    }
    return true;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool samePlace(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

// The notes of the summary for a text the import keeps as stored: what may read differently than it did.
QStringList textDateNotes(const QString& text, const QString& column)
{
    QStringList notes;
    static const QRegularExpression twoDigitYear(
        QStringLiteral("^\\s*\\d{1,2}\\s*[-/. ]\\s*(?:\\d{1,2}|\\p{L}+)\\.?\\s*[-/. ]\\s*(\\d{2})(?!\\d)"));
    if (const QRegularExpressionMatch m = twoDigitYear.match(text); m.hasMatch()) {
        const int year = m.captured(1).toInt();
        if (year >= 30 && year <= 68)
            notes << QStringLiteral("%1 \"%2\" has a two-digit year: read as 20%3, where the old program read 19%3")
                         .arg(column, text, m.captured(1));
    }
    static const QRegularExpression seconds(QStringLiteral("\\d{1,2}:\\d{2}:(\\d{2})"));
    if (column == QLatin1String("StartTime")) {
        if (const QRegularExpressionMatch m = seconds.match(text); m.hasMatch() && m.captured(1).toInt() != 0)
            notes << QStringLiteral("StartTime \"%1\" has seconds").arg(text);
    }
    // Letters of any script: "Mär" and "déc." are month names too.
    static const QRegularExpression word(QStringLiteral("\\p{L}{3,}"));
    if (!IsStampText(text) && word.match(text).hasMatch())
        notes << QStringLiteral("%1 \"%2\" is not a date in English or in the current language (a month name of "
                                "another language?)")
                     .arg(column, text);
    return notes;
}

int refuseWith(QTextStream& err, const QString& why)
{
    err << "tickwell --import: " << why << '\n';
    err.flush();
    return 2;
}

// Only a missing file or an empty table is filled: the refusal otherwise, with how many items are there.
std::optional<int> refuseTarget(const QString& target, QTextStream& err)
{
    // The target: only a missing file or an empty table is filled.
    const QFileInfo targetInfo(target);
    const bool targetExists = targetInfo.exists() || targetInfo.isSymLink();
    if (targetExists) {
        RecordDatabase database;
        QString reason;
        if (!database.OpenDatabase(target, RecordDatabase::Access::ReadOnly, RecordStore::EditorBusyTimeoutMs, &reason))
            return refuseWith(err, QStringLiteral("%1 cannot be read: %2").arg(shown(target), reason));
        QSqlQuery count(database.connection());
        if (!count.exec(QStringLiteral("SELECT count(*) FROM Schedules")) || !count.next())
            return refuseWith(
                err,
                QStringLiteral("%1 cannot be read: %2").arg(shown(target), RecordStore::reasonOf(count.lastError())));
        if (const qint64 n = count.value(0).toLongLong(); n > 0)
            return refuseWith(err,
                              QStringLiteral("%1 already holds %2 item%3; items are imported only into a missing or "
                                             "empty schedule file (give another one with --db)")
                                  .arg(shown(target))
                                  .arg(n)
                                  .arg(n == 1 ? QString() : QStringLiteral("s")));
    }

    return std::nullopt;
}

struct Mapping
{
    int column; // Col::
    int source; // index in the Access table
};

} // namespace

QString stampText(double oleDays)
{
    if (!std::isfinite(oleDays) || oleDays < FirstDay || oleDays >= LastDay + 1)
        return QString();
    const double day = std::trunc(oleDays);
    qint64 seconds = std::llround(std::fabs(oleDays - day) * 86400.0);
    double whole = day;
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += oleDays < 0 ? -1 : 1;
    }
    const int hour = static_cast<int>(seconds / 3600);
    const int minute = static_cast<int>(seconds / 60 % 60);
    const int second = static_cast<int>(seconds % 60);
    QString time = QStringLiteral("%1:%2").arg(formatNumber00(hour % 12 == 0 ? 12 : hour % 12), formatNumber00(minute));
    if (second != 0)
        time += QLatin1Char(':') + formatNumber00(second);
    time += hour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM");
    if (whole == 0)
        return time;
    return FormatStamp(whole, u"normal date") + QLatin1Char(' ') + time;
}

QString timeText(double oleDays)
{
    if (!std::isfinite(oleDays))
        return QString();
    const double day = std::trunc(oleDays);
    qint64 minutes = std::llround(std::fabs(oleDays - day) * 1440.0) % 1440;
    return formatNumber00(minutes / 60) + QLatin1Char(':') + formatNumber00(minutes % 60);
}

bool usableType(int column, int type)
{
    const bool text = type == MDB_TEXT || type == MDB_MEMO;
    const bool number = type == MDB_BOOL || type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT ||
                        type == MDB_FLOAT || type == MDB_DOUBLE || type == MDB_MONEY;
    switch (column) {
    case Col::MsgFlag:
    case Col::CycleNo:
        return number || text;
    case Col::StartTime:
    case Col::EndTime:
    case Col::RepeatTime:
        return text || type == MDB_DATETIME;
    default:
        return text;
    }
}

QVariant convertCell(int column, int type, const JetReader::Value& value)
{
    using Kind = JetReader::Value::Kind;
    switch (value.kind) {
    case Kind::Null:
        return QVariant();
    case Kind::Text:
        return value.text.isEmpty() ? QVariant() : QVariant(value.text);
    case Kind::Number:
        if (column == Col::MsgFlag)
            return QVariant(qlonglong(value.number != 0 ? 1 : 0));
        if (value.number == std::trunc(value.number) && std::fabs(value.number) < 9e15)
            return QVariant(qlonglong(value.number));
        return QVariant(value.number);
    case Kind::Date: {
        Q_UNUSED(type);
        const QString text = column == Col::RepeatTime ? timeText(value.number) : stampText(value.number);
        // Outside the years 100 to 9999 no text names the stamp: the number itself is kept, which reads the same.
        return text.isEmpty() ? QVariant(value.number) : QVariant(text);
    }
    }
    return QVariant();
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err, std::chrono::seconds readLimit)
{
    auto refuse = [&](const QString& why) {
        err << "tickwell --import: " << why << '\n';
        err.flush();
        return 2;
    };
    QString file;
    QString target;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--import") && file.isEmpty() && i + 1 < arguments.size())
            file = arguments.at(++i);
        else if (a == QLatin1String("--db") && target.isEmpty() && i + 1 < arguments.size())
            target = arguments.at(++i);
        else
            return refuse(QStringLiteral("usage: tickwell --import FILE.mdb [--db TARGET]"));
    }
    if (file.isEmpty())
        return refuse(QStringLiteral("usage: tickwell --import FILE.mdb [--db TARGET]"));
    const QString programs = ProgramInfo::databasePath();
    if (target.isEmpty())
        target = programs;

    const QFileInfo source(file);
    if (!source.exists())
        return refuse(QStringLiteral("%1: no such file").arg(shown(file)));
    if (!source.isFile())
        return refuse(QStringLiteral("%1: not a file").arg(shown(file)));
    QFile head(file);
    if (!head.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("%1 cannot be read (%2)").arg(shown(file), head.errorString()));
    const QByteArray firstPage = head.read(4096);
    head.close();
    switch (AccessFile::kindOfHeader(firstPage)) {
    case AccessFile::Kind::None:
        return refuse(QStringLiteral("%1 is not an Access (Jet) database file").arg(shown(file)));
    case AccessFile::Kind::Ace:
        return refuse(QStringLiteral("%1 is an Access 2007 or later (.accdb) file, which cannot be read; save it "
                                     "from Access as an Access 2000 database (.mdb) and import that")
                          .arg(shown(file)));
    case AccessFile::Kind::Jet3:
    case AccessFile::Kind::Jet4:
        break;
    }
    // Reading a file that has a database password would pass the password by.
    if (AccessFile::passwordSet(firstPage))
        return refuse(QStringLiteral("%1 has a database password; remove it in Access (Database Tools, Decrypt "
                                     "Database or Unset Database Password) and import the file then")
                          .arg(shown(file)));
    // The Access file is never renamed or moved by the program: the user moves it aside and names the copy.
    const QString besideProgram = QDir(ProgramInfo::programFolder()).filePath(QStringLiteral("TWell.mdb"));
    const QString perUser = QDir(ProgramInfo::perUserDataFolder()).filePath(QStringLiteral("TWell.mdb"));
    if (samePlace(file, target) || samePlace(file, programs) || samePlace(file, besideProgram) ||
        samePlace(file, perUser))
        return refuse(QStringLiteral("%1 is the file Tickwell keeps its schedules in; move it aside first (for example "
                                     "to TWell-access.mdb) and import it from there")
                          .arg(shown(file)));

    if (const std::optional<int> refused = refuseTarget(target, err))
        return *refused;
    JetReader::Table table;
    QString reason;
    if (!readInChild(file, readLimit, &table, &reason))
        return refuse(QStringLiteral("%1 cannot be read: %2").arg(shown(file), reason));
    if (!table.opened)
        return refuse(QStringLiteral("%1 cannot be read: %2").arg(shown(file), table.error));
    return importTable(table, file, target, out, err);
}

int importTable(const JetReader::Table& table, const QString& file, const QString& target, QTextStream& out,
                QTextStream& err)
{
    auto refuse = [&](const QString& why) {
        err << "tickwell --import: " << why << '\n';
        err.flush();
        return 2;
    };
    QString reason;
    if (table.name.isEmpty())
        return refuse(QStringLiteral("%1 has no table Schedules; its tables: %2")
                          .arg(shown(file), table.tables.isEmpty() ? QStringLiteral("none")
                                                                   : table.tables.join(QStringLiteral(", "))));

    std::vector<Mapping> mapping;
    QStringList missing, unusable, extra;
    for (int c = 0; c < Col::Count; ++c) {
        int found = -1;
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            if (table.columns.at(i).name.compare(QLatin1String(Col::name(c)), Qt::CaseInsensitive) == 0)
                found = static_cast<int>(i);
        if (found < 0)
            missing << QLatin1String(Col::name(c));
        else if (!usableType(c, table.columns.at(found).type))
            unusable << QStringLiteral("%1 (%2)").arg(table.columns.at(found).name, table.columns.at(found).typeName);
        else
            mapping.push_back({c, found});
    }
    for (const JetReader::Column& column : table.columns) {
        bool known = false;
        for (int c = 0; c < Col::Count; ++c)
            known = known || column.name.compare(QLatin1String(Col::name(c)), Qt::CaseInsensitive) == 0;
        if (!known)
            extra << column.name;
    }
    if (!missing.isEmpty() || !unusable.isEmpty()) {
        QStringList parts;
        if (!missing.isEmpty())
            parts << QStringLiteral("missing columns: %1").arg(missing.join(QStringLiteral(", ")));
        if (!unusable.isEmpty())
            parts << QStringLiteral("columns of a type that cannot hold them: %1")
                         .arg(unusable.join(QStringLiteral(", ")));
        return refuse(QStringLiteral("the table %1 of %2 cannot be imported: %3")
                          .arg(table.name, shown(file), parts.join(QStringLiteral("; "))));
    }

    // The rows, converted, and the notes on what may read differently than before.
    QStringList notes;
    std::vector<std::array<QVariant, Col::Count>> rows;
    rows.reserve(static_cast<size_t>(table.rows.size()));
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        std::array<QVariant, Col::Count> row;
        for (const Mapping& m : mapping) {
            const JetReader::Value& value = table.rows.at(r).at(m.source);
            row[static_cast<size_t>(m.column)] = convertCell(m.column, table.columns.at(m.source).type, value);
            const QString name = QLatin1String(Col::name(m.column));
            if (value.kind == JetReader::Value::Kind::Text && value.text.contains(QChar::ReplacementCharacter))
                notes << QStringLiteral("row %1: %2 has characters that could not be converted").arg(r).arg(name);
            if (value.kind == JetReader::Value::Kind::Text && !value.text.isEmpty() &&
                (m.column == Col::StartTime || m.column == Col::EndTime))
                for (const QString& note : textDateNotes(value.text, name))
                    notes << QStringLiteral("row %1: %2").arg(r).arg(note);
            if (value.kind == JetReader::Value::Kind::Date && m.column == Col::StartTime &&
                row[static_cast<size_t>(m.column)].typeId() == QMetaType::QString &&
                row[static_cast<size_t>(m.column)].toString().count(u':') == 2)
                notes << QStringLiteral("row %1: StartTime %2 has seconds").arg(r).arg(row[Col::StartTime].toString());
            if (value.kind == JetReader::Value::Kind::Date &&
                row[static_cast<size_t>(m.column)].typeId() != QMetaType::QString)
                notes << QStringLiteral("row %1: %2 is a date outside the years 100 to 9999").arg(r).arg(name);
        }
        rows.push_back(std::move(row));
    }

    if (const std::optional<int> refused = refuseTarget(target, err))
        return *refused;
    const QFileInfo targetInfo(target);
    const bool targetExists = targetInfo.exists() || targetInfo.isSymLink();

    // Written in one transaction: into the empty table of an existing file, or into a new file beside the
    // target that takes the target's name only when complete and only if no file has appeared there meanwhile.
    const QDir folder = targetInfo.absoluteDir();
    if (!targetExists && !folder.exists() && !QDir().mkpath(folder.absolutePath())) {
        err << "tickwell --import: the folder " << shown(folder.absolutePath()) << " cannot be created\n";
        return 1;
    }
    QTemporaryFile scratch(folder.filePath(targetInfo.fileName() + QStringLiteral(".import-XXXXXX")));
    QString writePath = target;
    if (!targetExists) {
        if (!scratch.open()) {
            err << "tickwell --import: a file cannot be created in " << shown(folder.absolutePath()) << " ("
                << scratch.errorString() << ")\n";
            return 1;
        }
        writePath = scratch.fileName();
        scratch.close();
    }
    auto fail = [&](const QString& why) {
        err << "tickwell --import: " << shown(target) << " cannot be written: " << why << "; nothing was imported\n";
        err.flush();
        return 1;
    };
    {
        RecordDatabase database;
        if (!database.OpenDatabase(writePath, RecordDatabase::Access::ReadWrite, RecordStore::EditorBusyTimeoutMs,
                                   &reason))
            return fail(reason);
        QSqlDatabase db = database.connection();
        if (!db.transaction())
            return fail(RecordStore::reasonOf(db.lastError()));
        QSqlQuery query(db);
        if (!targetExists && !query.exec(ScheduleTable::createStatement())) {
            const QString why = RecordStore::reasonOf(query.lastError());
            db.rollback();
            return fail(why);
        }
        if (targetExists) {
            // Checked again inside the transaction: an item saved meanwhile is never mixed with the imported ones.
            if (!query.exec(QStringLiteral("SELECT count(*) FROM Schedules")) || !query.next()) {
                const QString why = RecordStore::reasonOf(query.lastError());
                db.rollback();
                return fail(why);
            }
            if (query.value(0).toLongLong() > 0) {
                db.rollback();
                return refuse(QStringLiteral("%1 gained items meanwhile; nothing was imported").arg(shown(target)));
            }
        }
        QStringList names;
        for (int c = 0; c < Col::Count; ++c)
            names << QLatin1String(Col::name(c));
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO Schedules (%1) VALUES (?%2)")
                           .arg(names.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(Col::Count - 1)));
        for (const auto& row : rows) {
            for (int c = 0; c < Col::Count; ++c)
                insert.bindValue(c, row[static_cast<size_t>(c)]);
            if (!insert.exec()) {
                const QString why = RecordStore::reasonOf(insert.lastError());
                db.rollback();
                return fail(why);
            }
        }
        if (!db.commit()) {
            const QString why = RecordStore::reasonOf(db.lastError());
            db.rollback();
            return fail(why);
        }
    }
    if (!targetExists) {
        const QByteArray from = QFile::encodeName(writePath);
        const QByteArray to = QFile::encodeName(target);
        // link() never replaces: a file that appeared under the name meanwhile stays as it is.
        if (::link(from.constData(), to.constData()) != 0) {
            const int e = errno;
            if (e == EEXIST)
                return refuse(QStringLiteral("%1 appeared while the items were read; it was left as it is and "
                                             "nothing was imported")
                                  .arg(shown(target)));
            return fail(QString::fromLocal8Bit(std::strerror(e)));
        }
    }

    out << "Imported " << rows.size() << (rows.size() == 1 ? " item" : " items") << " from " << shown(file) << " into "
        << shown(target) << ".\n";
    if (!extra.isEmpty())
        out << "Columns not imported: " << extra.join(QStringLiteral(", ")) << ".\n";
    if (!notes.isEmpty()) {
        out << "Rows that may fire differently than before (row numbers as tickwell-agenda counts them):\n";
        for (const QString& note : notes)
            out << "  " << note << '\n';
    }
    // The rows that cannot fire at all, by the same reasons tickwell-agenda --check gives.
    QString check;
    QTextStream checkOut(&check);
    QString checkErr;
    QTextStream checkErrOut(&checkErr);
    SystemClock clock;
    Agenda::run(
        {QStringLiteral("--check"), QStringLiteral("--db"), target}, checkOut, checkErrOut, [&] { return target; },
        clock);
    checkOut.flush();
    if (!check.isEmpty()) {
        out << "Rows that will not fire (as tickwell-agenda --check lists them):\n";
        for (const QString& line : check.split(u'\n', Qt::SkipEmptyParts))
            out << "  " << line << '\n';
    }
    out.flush();
    return 0;
}

} // namespace JetImport
