#include "app/add/AddCommand.h"

#include "app/agenda/AgendaCommand.h"
#include "data/RecordStore.h"
#include "data/Recordset.h"
#include "data/ScheduleSnapshot.h"
#include "engine/Agenda.h"
#include "engine/OccurrenceSearch.h"
#include "time/Clock.h"
#include "time/RecurrenceRule.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Add {

namespace {

QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.remove(u'\r');
    return text;
}

int refuse(QTextStream& err, const QString& reason)
{
    err << "tickwell-add: " << oneLine(reason) << '\n';
    err.flush();
    return 2;
}

int badArguments(QTextStream& err, const QString& reason)
{
    err << "tickwell-add: " << oneLine(reason) << "; " << usage() << '\n';
    err.flush();
    return 2;
}

// What the command line asks for.
enum class Mode
{
    Add,
    List,
    Delete
};

struct Options
{
    Mode mode = Mode::Add;
    QString database;
    bool haveDatabase = false;
    QStringList positional;
    std::optional<QString> every;
    std::optional<QString> until;
    std::optional<QString> cycle;
    std::optional<QString> rule;
    std::optional<QString> window;
    bool program = false;
    bool yes = false;
    QString deleteRow;
};

const QStringList& periodWords()
{
    static const QStringList words{QStringLiteral("days"), QStringLiteral("months"), QStringLiteral("years"),
                                   QStringLiteral("day"),  QStringLiteral("month"),  QStringLiteral("year")};
    return words;
}

// Reads the options; nothing (with the exit code) where the command line is done with or refused.
std::optional<Options> readOptions(const QStringList& arguments, QTextStream& out, QTextStream& err, int* exitCode)
{
    Options o;
    bool optionsEnded = false;
    *exitCode = 2;
    const auto valueOf = [&](qsizetype& i, const QString& option) -> std::optional<QString> {
        if (i + 1 >= arguments.size()) {
            badArguments(err, QStringLiteral("%1 needs a value").arg(option));
            return std::nullopt;
        }
        return arguments.at(++i);
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A WHEN of +25m starts with a sign, not a dash: only "-" starts an option.
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            o.positional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            out << helpText();
            out.flush();
            *exitCode = 0;
            return std::nullopt;
        } else if (argument == QLatin1String("--db")) {
            const std::optional<QString> v = valueOf(i, argument);
            if (!v)
                return std::nullopt;
            o.database = *v;
            o.haveDatabase = true;
        } else if (argument == QLatin1String("--every") || argument == QLatin1String("--until") ||
                   argument == QLatin1String("--rule") || argument == QLatin1String("--window")) {
            const std::optional<QString> v = valueOf(i, argument);
            if (!v)
                return std::nullopt;
            std::optional<QString>& slot = argument == QLatin1String("--every")   ? o.every
                                           : argument == QLatin1String("--until") ? o.until
                                           : argument == QLatin1String("--rule")  ? o.rule
                                                                                  : o.window;
            if (slot) {
                badArguments(err, QStringLiteral("%1 is given twice").arg(argument));
                return std::nullopt;
            }
            slot = *v;
        } else if (argument == QLatin1String("--cycle")) {
            std::optional<QString> v = valueOf(i, argument);
            if (!v)
                return std::nullopt;
            // "--cycle 3 days" as two words, or "--cycle '3 days'" and "--cycle 3days" as one.
            if (i + 1 < arguments.size() && periodWords().contains(arguments.at(i + 1).toLower()))
                *v += QLatin1Char(' ') + arguments.at(++i);
            if (o.cycle) {
                badArguments(err, QStringLiteral("--cycle is given twice"));
                return std::nullopt;
            }
            o.cycle = *v;
        } else if (argument == QLatin1String("--program")) {
            o.program = true;
        } else if (argument == QLatin1String("--yes")) {
            o.yes = true;
        } else if (argument == QLatin1String("--list") || argument == QLatin1String("--delete")) {
            const Mode wanted = argument == QLatin1String("--list") ? Mode::List : Mode::Delete;
            if (o.mode != Mode::Add) {
                badArguments(err, QStringLiteral("--list and --delete go apart"));
                return std::nullopt;
            }
            o.mode = wanted;
            if (wanted == Mode::Delete) {
                const std::optional<QString> v = valueOf(i, argument);
                if (!v)
                    return std::nullopt;
                o.deleteRow = *v;
            }
        } else {
            badArguments(err, QStringLiteral("unknown option %1").arg(argument));
            return std::nullopt;
        }
    }
    if (o.haveDatabase && o.database.isEmpty()) {
        badArguments(err, QStringLiteral("--db needs a file"));
        return std::nullopt;
    }
    const bool rowOptions = o.every || o.until || o.cycle || o.rule || o.window || o.program;
    if (o.mode != Mode::Add && (rowOptions || !o.positional.isEmpty())) {
        badArguments(err, QStringLiteral("%1 takes no WHEN, TEXT or options of a new row")
                              .arg(o.mode == Mode::List ? QStringLiteral("--list") : QStringLiteral("--delete N")));
        return std::nullopt;
    }
    if (o.yes && o.mode != Mode::Delete) {
        badArguments(err, QStringLiteral("--yes goes with --delete N"));
        return std::nullopt;
    }
    if (o.mode == Mode::Add && o.positional.size() != 2) {
        badArguments(err, QStringLiteral("expected WHEN and TEXT, got %1 arguments").arg(o.positional.size()));
        return std::nullopt;
    }
    if (o.window && !o.program) {
        badArguments(err, QStringLiteral("--window goes with --program"));
        return std::nullopt;
    }
    if (o.rule && o.cycle) {
        badArguments(err, QStringLiteral("--rule and --cycle go apart: a rule names its own days"));
        return std::nullopt;
    }
    return o;
}

// A cycle typed as "3 days", "3days", "1 month" ...
std::optional<Recurrence::Cycle> readCycle(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,6})\\s*(day|days|month|months|year|years)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Recurrence::Cycle cycle;
    cycle.count = m.captured(1).toInt();
    const QString unit = m.captured(2).toLower();
    cycle.unit = unit.startsWith(u'd')   ? Recurrence::Cycle::Unit::Days
                 : unit.startsWith(u'm') ? Recurrence::Cycle::Unit::Months
                                         : Recurrence::Cycle::Unit::Years;
    if (cycle.count < 1)
        return std::nullopt;
    return cycle;
}

// The run window's text as the editor's list writes it.
std::optional<QString> readWindow(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("normal") || word == QLatin1String("normal window"))
        return QStringLiteral("Normal window");
    if (word == QLatin1String("minimized") || word == QLatin1String("minimised"))
        return QStringLiteral("Minimized");
    if (word == QLatin1String("maximized") || word == QLatin1String("maximised"))
        return QStringLiteral("Maximized");
    return std::nullopt;
}

QString refusedWhen(const char* which, const QString& text)
{
    return QStringLiteral("%1\"%2\" is no date or time that Tickwell reads (such as 24-Dec-2026 9:30 AM, "
                          "2026-12-24T09:30, \"2026-12-24 09:30\", 16:00, now, +25m, +2h, \"tomorrow 09:00\")")
        .arg(QLatin1String(which), text);
}

// The cells of the new row, in the forms the editor saves: nothing (with the exit code) when it is refused.
std::optional<Recordset::Row> newRow(const Options& o, const Clock& clock, QTextStream& err)
{
    Recordset::Row row;
    const std::optional<DateStamp> when = readWhen(o.positional.at(0), clock);
    if (!when) {
        refuse(err, refusedWhen("WHEN ", o.positional.at(0)));
        return std::nullopt;
    }
    const QString text = o.positional.at(1);
    if (text.trimmed().isEmpty()) {
        refuse(err, o.program ? QStringLiteral("the command line is empty") : QStringLiteral("the message is empty"));
        return std::nullopt;
    }
    row[Col::MsgFlag] = Cell::boolean(!o.program);
    QString window = QStringLiteral("Normal window");
    if (o.window) {
        const std::optional<QString> read = readWindow(*o.window);
        if (!read) {
            refuse(err, QStringLiteral("--window \"%1\" is none of Normal, Minimized, Maximized").arg(*o.window));
            return std::nullopt;
        }
        window = *read;
    }
    row[Col::RunWindow] = Cell::text(window);
    row[Col::MessageTxt] = Cell::text(text);
    row[Col::StartTime] = Cell::text(normalStampText(*when));
    if (o.every) {
        const std::optional<DateStamp> every = ParseStamp(*o.every, clock);
        if (!every || DateOf(*every) != 0 || TimeOf(*every) <= 0) {
            refuse(err,
                   QStringLiteral("--every \"%1\" is no time between repeats (hh:mm, such as 0:30)").arg(*o.every));
            return std::nullopt;
        }
        row[Col::RepeatTime] = Cell::text(FormatStamp(*every, u"short time"));
    }
    if (o.until) {
        const std::optional<DateStamp> until = readWhen(*o.until, clock);
        if (!until) {
            refuse(err, refusedWhen("--until ", *o.until));
            return std::nullopt;
        }
        row[Col::EndTime] = Cell::text(normalStampText(*until));
    }
    if (o.cycle) {
        const std::optional<Recurrence::Cycle> cycle = readCycle(*o.cycle);
        if (!cycle) {
            refuse(err,
                   QStringLiteral("--cycle \"%1\" is no cycle (N days, N months or N years, N from 1)").arg(*o.cycle));
            return std::nullopt;
        }
        row[Col::CycleNo] = Cell::number(cycle->count);
        row[Col::CyclePeriod] = Cell::text(cycle->periodText());
    }
    if (o.rule) {
        Recurrence::Rule rule;
        QString reason;
        QString ruleText = o.rule->trimmed();
        if (ruleText.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
            ruleText = ruleText.mid(6);
        if (!Recurrence::parseRule(ruleText, &rule, &reason)) {
            refuse(err, QStringLiteral("--rule \"%1\" cannot be read: %2").arg(o.rule->left(80), reason));
            return std::nullopt;
        }
        row[Col::Rule] = Cell::text(Recurrence::formatRule(rule));
        // As the editor does: beside the rule, the cycle that a copy of the program without the Rule column
        // follows, which gives every day of the rule (and perhaps more).
        const Recurrence::Cycle cycle = Recurrence::fallbackCycle(rule, static_cast<std::int64_t>(DateOf(*when)));
        if (cycle.count > 0) {
            row[Col::CycleNo] = Cell::number(cycle.count);
            row[Col::CyclePeriod] = Cell::text(cycle.periodText());
        }
    }
    return row;
}

// Why the row would never fire from the first minute whose pass has not begun; nothing when it fires. The row is
// judged as the loader will read it back from the file.
std::optional<QString> whyNeverFires(const Recordset::Row& row, const Clock& clock)
{
    ScheduleSnapshot snapshot;
    ScheduleGrid& grid = snapshot.ScheduleRows;
    grid.resize(1);
    for (int c = 0; c < Recordset::ColumnCount; ++c) {
        const Cell& cell = row[static_cast<size_t>(c)];
        if (c >= Col::Count) {
            if (cell.isAbsent())
                continue;
            grid.addColumn(c);
        }
        grid.at(c, 0) = RecordStore::cellFromValue(c, RecordStore::valueFromCell(c, cell));
    }
    snapshot.ScheduleRowCount = 1;
    const OccurrenceSearch search(snapshot);
    const qint64 from = firstMinuteNotBegun(NowStamp(clock));
    if (search.nextFiring(0, from))
        return std::nullopt;
    const std::optional<SilentRow> silent = silentRow(grid, 0, search.decoded(0), from);
    if (!silent)
        return QStringLiteral("the row would never fire");
    return QStringLiteral("the row would never fire: %1")
        .arg(Agenda::silentRowText(grid, 0, search.decoded(0), *silent));
}

// The file must be there as a file that can be read; a missing one is made as the editor makes it.
std::optional<QString> refusedFile(const QString& database)
{
    const QFileInfo file(database);
    const QString shown = QDir::toNativeSeparators(database);
    if (!file.exists())
        return std::nullopt;
    if (!file.isFile())
        return QStringLiteral("%1: not a file").arg(shown);
    if (!file.isReadable())
        return QStringLiteral("%1: the file cannot be read (permission denied)").arg(shown);
    return std::nullopt;
}

// The line of tickwell-agenda --next for one row (0-based), read from the file as it now stands.
std::optional<QString> nextLineOf(const QString& database, qint64 row, const Clock& clock, QString* error)
{
    QString listing;
    QString failure;
    QTextStream out(&listing);
    QTextStream err(&failure);
    const int code = Agenda::run(
        {QStringLiteral("--next"), QStringLiteral("--db"), database}, out, err, [database] { return database; }, clock);
    out.flush();
    err.flush();
    if (code != 0) {
        *error = failure.trimmed().remove(QRegularExpression(QStringLiteral("^tickwell-agenda: ")));
        return std::nullopt;
    }
    const QString prefix = QString::number(row) + QLatin1Char('\t');
    for (const QStringView line : QStringView(listing).split(u'\n'))
        if (line.startsWith(prefix))
            return line.toString();
    *error = QStringLiteral("there is no row %1").arg(row);
    return std::nullopt;
}

int addRow(const Options& o, const QString& database, QTextStream& out, QTextStream& err, const Clock& clock)
{
    const std::optional<Recordset::Row> row = newRow(o, clock, err);
    if (!row)
        return 2;
    if (const std::optional<QString> never = whyNeverFires(*row, clock))
        return refuse(err, *never);
    if (const std::optional<QString> refusal = refusedFile(database))
        return refuse(err, *refusal);
    qint64 position = -1;
    {
        Recordset recordset;
        if (!recordset.open(database))
            return refuse(err, recordset.lastError());
        recordset.AddNew();
        for (int c = 0; c < Recordset::ColumnCount; ++c)
            if (!(*row)[static_cast<size_t>(c)].isAbsent())
                recordset.setValue(c, (*row)[static_cast<size_t>(c)]);
        if (!recordset.Update())
            return refuse(err, recordset.lastError());
        position = recordset.AbsolutePosition();
    }
    QString error;
    const std::optional<QString> line = nextLineOf(database, position, clock, &error);
    if (!line) {
        // The row is in the file; only its read-back failed (another program changed the file meanwhile).
        out << position << '\n';
        out.flush();
        err << "tickwell-add: row " << position << " added, but the file cannot be read back: " << oneLine(error)
            << '\n';
        err.flush();
        return 0;
    }
    out << *line << '\n';
    out.flush();
    return 0;
}

int deleteRow(const Options& o, const QString& database, QTextStream& out, QTextStream& err, const Clock& clock)
{
    bool ok = false;
    const qint64 row = o.deleteRow.toLongLong(&ok);
    if (!ok || row < 0)
        return badArguments(err, QStringLiteral("--delete takes a row number (0, 1, ... as --list shows them)"));
    if (!QFileInfo::exists(database))
        return refuse(err, QStringLiteral("%1: no such file").arg(QDir::toNativeSeparators(database)));
    if (const std::optional<QString> refusal = refusedFile(database))
        return refuse(err, *refusal);
    QString error;
    const std::optional<QString> line = nextLineOf(database, row, clock, &error);
    if (!line)
        return refuse(err, error);
    out << *line << '\n';
    out.flush();
    if (!o.yes)
        return refuse(err, QStringLiteral("row %1 is not deleted: add --yes to delete it").arg(row));
    Recordset recordset;
    if (!recordset.open(database))
        return refuse(err, recordset.lastError());
    if (row >= recordset.RecordCount())
        return refuse(err, QStringLiteral("there is no row %1").arg(row));
    if (!recordset.MoveToRowId(-1, row) || recordset.AbsolutePosition() != row)
        return refuse(err, recordset.lastError());
    if (!recordset.Delete())
        return refuse(err, recordset.lastError());
    out << "deleted row " << row << '\n';
    out.flush();
    return 0;
}

} // namespace

std::optional<DateStamp> readWhen(const QString& typed, const Clock& clock)
{
    const QString text = typed.trimmed();
    // +25m, +2h, +1d: that long from now, to the minute.
    static const QRegularExpression relative(
        QStringLiteral("^\\+\\s*(\\d{1,7})\\s*(m|min|mins|minutes?|h|hours?|d|days?)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = relative.match(text); m.hasMatch()) {
        const qint64 count = m.captured(1).toLongLong();
        const QChar unit = m.captured(2).at(0).toLower();
        const qint64 minutes = unit == u'm' ? count : unit == u'h' ? count * 60 : count * MinutesPerDay;
        const qint64 minute = minuteNumber(NowStamp(clock)) + minutes;
        if (minute > lastSearchMinute())
            return std::nullopt;
        return minuteStamp(minute);
    }
    // "today 16:00", "tomorrow 09:00": the day's word and a time of day.
    for (const auto& [word, days] : {std::pair{QStringLiteral("today"), 0}, std::pair{QStringLiteral("tomorrow"), 1}}) {
        if (!text.startsWith(word + QLatin1Char(' '), Qt::CaseInsensitive))
            continue;
        const std::optional<DateStamp> time = ParseStamp(text.mid(word.size()).trimmed(), clock);
        if (!time || DateOf(*time) != 0)
            return std::nullopt;
        return minuteStamp(minuteNumber(Today(clock) + days + TimeOf(*time)));
    }
    if (const std::optional<Agenda::RangeEnd> read = Agenda::readRangeEnd(text, clock))
        return read->moment;
    return std::nullopt;
}

QString usage()
{
    return QStringLiteral("usage: tickwell-add [--db FILE] WHEN TEXT [--every hh:mm] [--until WHEN] [--cycle N "
                          "days|months|years] [--rule RRULE] [--program] [--window Normal|Minimized|Maximized]; "
                          "tickwell-add --list [--db FILE]; tickwell-add --delete N [--yes] [--db FILE]");
}

QString helpText()
{
    return QStringLiteral(
        "usage: tickwell-add [--db FILE] WHEN TEXT [--every hh:mm] [--until WHEN]\n"
        "                    [--cycle N days|months|years] [--rule RRULE]\n"
        "                    [--program [--window Normal|Minimized|Maximized]]\n"
        "       tickwell-add --list [--db FILE]\n"
        "       tickwell-add --delete N [--yes] [--db FILE]\n"
        "\n"
        "Adds a schedule item to the end of Tickwell's table, as the editor saves one, and prints its line as\n"
        "tickwell-agenda --next prints it: the row number, its next firing, \"message\" or \"program\", the\n"
        "text. A running Tickwell sees the new row by itself within a second or two.\n"
        "\n"
        "WHEN is the 1st reminder: a date and time as the editor's date fields take them (24-Dec-2026 9:30 AM,\n"
        "the user's own short date such as 24/12/2026 16:00, a time alone, which is a time of today), the ISO\n"
        "forms 2026-12-24T09:30 and \"2026-12-24 09:30\", a day alone (its 00:00), now, +25m, +2h, +1d (that\n"
        "long from now, to the minute), \"today 16:00\" or \"tomorrow 09:00\". --until takes the same forms.\n"
        "TEXT is the message, or with --program the command line to run.\n"
        "\n"
        "Options:\n"
        "  --db FILE      the schedule file; by default the TWell.mdb that Tickwell itself uses, found from the\n"
        "                 folder of this program, which is installed beside tickwell (made when missing)\n"
        "  --every hh:mm  repeat the reminder that often (Repeat Every)\n"
        "  --until WHEN   the last reminder (Last Reminder); without it the row repeats on its day only\n"
        "  --cycle N days|months|years\n"
        "                 repeat the whole item every N days, months or years (Repeat cycle every)\n"
        "  --rule RRULE   repeat on the days of a rule, for example FREQ=WEEKLY;BYDAY=MO,WE,FR or\n"
        "                 FREQ=MONTHLY;BYDAY=-1FR (the Rule column, as the editor's repeat band writes it)\n"
        "  --program      TEXT is a command line to run instead of a message\n"
        "  --window W     the program's window: Normal, Minimized or Maximized (with --program)\n"
        "  --list         every row with its next firing, as tickwell-agenda --next lists them\n"
        "  --delete N     show row N (as --list numbers them) and, with --yes, delete it\n"
        "  --help         show this text\n"
        "\n"
        "Exit status: 0 done; 2 nothing changed: a bad command line, a WHEN that cannot be read, a row that\n"
        "would never fire (it is past, or its repeat meets no minute), or a file that cannot be read or written\n"
        "(read-only, not a schedule file, locked by another program); the reason is given in one line.\n");
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const std::function<QString()>& defaultDatabase, const Clock& clock)
{
    int exitCode = 2;
    const std::optional<Options> options = readOptions(arguments, out, err, &exitCode);
    if (!options)
        return exitCode;
    const QString database = options->haveDatabase ? options->database : defaultDatabase();
    switch (options->mode) {
    case Mode::List: {
        if (!QFileInfo::exists(database))
            return refuse(err, QStringLiteral("%1: no such file").arg(QDir::toNativeSeparators(database)));
        QString failure;
        QTextStream agendaErr(&failure);
        const int code = Agenda::run(
            {QStringLiteral("--next"), QStringLiteral("--db"), database}, out, agendaErr,
            [database] { return database; }, clock);
        agendaErr.flush();
        if (code != 0)
            return refuse(err, failure.trimmed().remove(QRegularExpression(QStringLiteral("^tickwell-agenda: "))));
        return 0;
    }
    case Mode::Delete:
        return deleteRow(*options, database, out, err, clock);
    case Mode::Add:
        break;
    }
    return addRow(*options, database, out, err, clock);
}

} // namespace Add
