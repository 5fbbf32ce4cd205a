/*
 * Carries out the tickwell-add command: adds a schedule row, lists the rows, deletes one, or
 * imports an iCalendar file. run() turns the arguments into Options, picks the database and hands
 * over to one function per mode, each of which returns the exit status. A typed row and an
 * imported event take the same path: newRow builds the cells, whyNeverFires tests them as they
 * will be read back, and only then is the file opened for writing. Results go to out, and a
 * refusal goes to err as a single line with status 2. The Ics part only parses and converts;
 * importFile joins it to the row path.
 */
#include "app/add/AddCommand.h"

#include "app/agenda/AgendaCommand.h"
#include "data/RecordStore.h"
#include "data/Recordset.h"
#include "data/ScheduleSnapshot.h"
#include "engine/Agenda.h"
#include "engine/OccurrenceSearch.h"
#include "time/Clock.h"
#include "time/RecurrenceRule.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <array>
#include <cmath>

namespace Add {

namespace {

// A line feed becomes a blank and a carriage return goes away, so a CRLF leaves one blank:
// "a\r\nb" gives "a b". Messages quote what the user typed, and this keeps each of them on one
// line.
QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.remove(u'\r');
    return text;
}

// Returns the exit status so that a caller can write "return refuse(...)". The prefix is more than
// decoration: importFile lets newRow write its refusal into a string and strips this exact text
// from it, so the two must change together.
int refuse(QTextStream& err, const QString& reason)
{
    err << "tickwell-add: " << oneLine(reason) << '\n';
    err.flush();
    return 2;
}

// For a command line of the wrong shape: the usage follows the reason. A well-formed option with
// an unusable value goes through refuse instead.
int badArguments(QTextStream& err, const QString& reason)
{
    err << "tickwell-add: " << oneLine(reason) << "; " << usage() << '\n';
    err.flush();
    return 2;
}

// What the command line asks for.
enum class Mode
{
    // Also stands for "no mode option seen yet": readOptions refuses a second mode option by
    // testing for anything other than Add.
    Add,
    List,
    Delete,
    Import
};

// Filled by readOptions from the command line, and by importFile for each event it turns into a
// row. The optional members tell an option that was left out from one given with an empty value.
struct Options
{
    Mode mode = Mode::Add;
    QString database;
    // Tells an empty --db, which is refused, from none at all, for which run() asks for the
    // default file.
    bool haveDatabase = false;
    // WHEN at 0 and TEXT at 1 when a row is added. newRow indexes both without a check:
    // readOptions ensures there are two, and importFile puts in two.
    QStringList positional;
    std::optional<QString> every;
    std::optional<QString> until;
    std::optional<QString> cycle;
    std::optional<QString> rule;
    std::optional<QString> window;
    bool program = false;
    bool yes = false;
    bool dryRun = false;
    // Kept as typed; deleteRow() turns it into a number and refuses what is none.
    QString deleteRow;
    QString importFile;
};

// The words that may follow --cycle N as an argument of their own. The caller lower-cases the
// argument before looking it up here.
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
    // Moves i on to the value, so the loop does not read it again as an option. The value is taken
    // as it stands even if it starts with a dash. A failure is reported here, so callers only have
    // to return; the exit code is 2 already.
    const auto valueOf = [&](qsizetype& i, const QString& option) -> std::optional<QString> {
        if (i + 1 >= arguments.size()) {
            badArguments(err, QStringLiteral("%1 needs a value").arg(option));
            return std::nullopt;
        }
        return arguments.at(++i);
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // A reference to the list's element, not to position i: it still names the option in later
        // messages after valueOf has moved i on.
        const QString& argument = arguments.at(i);
        // A WHEN of +25m starts with a sign, not a dash: only "-" starts an option.
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            o.positional << argument;
            continue;
        }
        // Everything after "--" is positional, so a TEXT that begins with a dash can be given.
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Help ends the reading at once: later arguments are not looked at, while a mistake
            // before it has already been refused. The empty result with exit code 0 makes run()
            // return success.
            out << helpText();
            out.flush();
            *exitCode = 0;
            return std::nullopt;
        } else if (argument == QLatin1String("--db")) {
            const std::optional<QString> v = valueOf(i, argument);
            if (!v)
                return std::nullopt;
            // A second --db replaces the first, unlike the options below, which are refused when
            // repeated.
            o.database = *v;
            o.haveDatabase = true;
        } else if (argument == QLatin1String("--every") || argument == QLatin1String("--until") ||
                   argument == QLatin1String("--rule") || argument == QLatin1String("--window")) {
            const std::optional<QString> v = valueOf(i, argument);
            if (!v)
                return std::nullopt;
            // The four options differ only in where the value goes, so one branch reads them all.
            // An option added to the condition above needs its own arm here, or its value lands in
            // window.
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
            // Not const: a unit typed as the next argument is joined on. "--cycle 3 days" arrives
            // as "3" and "days" and is stored as "3 days", the form readCycle takes.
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
        } else if (argument == QLatin1String("--dry-run")) {
            o.dryRun = true;
        } else if (argument == QLatin1String("--import")) {
            // Refuses a repeated --import as well as a mix of modes, since the first one has
            // already moved the mode away from Add.
            if (o.mode != Mode::Add) {
                badArguments(err, QStringLiteral("--import, --list and --delete go apart"));
                return std::nullopt;
            }
            const std::optional<QString> v = valueOf(i, argument);
            if (!v)
                return std::nullopt;
            o.importFile = *v;
            o.mode = Mode::Import;
        } else if (argument == QLatin1String("--list") || argument == QLatin1String("--delete")) {
            const Mode wanted = argument == QLatin1String("--list") ? Mode::List : Mode::Delete;
            if (o.mode != Mode::Add) {
                badArguments(err, QStringLiteral("--import, --list and --delete go apart"));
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
    // An option counts as given even when its value is empty. These checks wait until the whole
    // line is read, so the order in which options are typed does not matter.
    const bool rowOptions = o.every || o.until || o.cycle || o.rule || o.window || o.program;
    if (o.mode != Mode::Add && (rowOptions || !o.positional.isEmpty())) {
        badArguments(err, QStringLiteral("%1 takes no WHEN, TEXT or options of a new row")
                              .arg(o.mode == Mode::List     ? QStringLiteral("--list")
                                   : o.mode == Mode::Import ? QStringLiteral("--import FILE")
                                                            : QStringLiteral("--delete N")));
        return std::nullopt;
    }
    if (o.dryRun && o.mode != Mode::Import) {
        badArguments(err, QStringLiteral("--dry-run goes with --import FILE"));
        return std::nullopt;
    }
    if (o.yes && o.mode != Mode::Delete) {
        badArguments(err, QStringLiteral("--yes goes with --delete N"));
        return std::nullopt;
    }
    // A message typed without quotes ends up here: 16:00 Call the dentist makes four positional
    // arguments, not two.
    if (o.mode == Mode::Add && o.positional.size() != 2) {
        badArguments(err, QStringLiteral("expected WHEN and TEXT, got %1 arguments").arg(o.positional.size()));
        return std::nullopt;
    }
    // Only the presence of the option is tested here; newRow judges the word itself.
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
    // At most six digits, so the number is 999999 or less and toInt cannot overflow. The anchors
    // make trailing text a refusal rather than something ignored.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,6})\\s*(day|days|month|months|year|years)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Recurrence::Cycle cycle;
    cycle.count = m.captured(1).toInt();
    const QString unit = m.captured(2).toLower();
    // The pattern lets through only words that start with d, m or y, so the first letter settles
    // the unit.
    cycle.unit = unit.startsWith(u'd')   ? Recurrence::Cycle::Unit::Days
                 : unit.startsWith(u'm') ? Recurrence::Cycle::Unit::Months
                                         : Recurrence::Cycle::Unit::Years;
    // "0 days" fits the pattern and is turned away here, since a cycle counts from 1.
    if (cycle.count < 1)
        return std::nullopt;
    return cycle;
}

// The run window's text as the editor's list writes it.
std::optional<QString> readWindow(const QString& text)
{
    // Either spelling and any case comes out as one stored text. An unknown word gives nothing:
    // newRow then refuses the row, while importFile leaves the window out and the row gets "Normal
    // window".
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("normal") || word == QLatin1String("normal window"))
        return QStringLiteral("Normal window");
    if (word == QLatin1String("minimized") || word == QLatin1String("minimised"))
        return QStringLiteral("Minimized");
    if (word == QLatin1String("maximized") || word == QLatin1String("maximised"))
        return QStringLiteral("Maximized");
    return std::nullopt;
}

// which brings its own trailing blank ("WHEN ", "--until "). Both texts go into one arg call,
// which fills the places in a single pass, so a %1 typed by the user is not taken for a place
// marker.
QString refusedWhen(const char* which, const QString& text)
{
    return QStringLiteral("%1\"%2\" is no date or time that Tickwell reads (such as 24-Dec-2026 9:30 AM, "
                          "2026-12-24T09:30, \"2026-12-24 09:30\", 16:00, now, +25m, +2h, \"tomorrow 09:00\")")
        .arg(QLatin1String(which), text);
}

// The cells of the new row, in the forms the editor saves: nothing (with the exit code) when it is refused.
std::optional<Recordset::Row> newRow(const Options& o, const Clock& clock, QTextStream& err)
{
    // Cells that are not set below stay absent, and addRow passes over absent cells when it
    // writes.
    Recordset::Row row;
    const std::optional<DateStamp> when = readWhen(o.positional.at(0), clock);
    if (!when) {
        refuse(err, refusedWhen("WHEN ", o.positional.at(0)));
        return std::nullopt;
    }
    // Trimmed only for the test of emptiness; the text is stored with the blanks it was typed
    // with.
    const QString text = o.positional.at(1);
    if (text.trimmed().isEmpty()) {
        refuse(err, o.program ? QStringLiteral("the command line is empty") : QStringLiteral("the message is empty"));
        return std::nullopt;
    }
    // True marks a message, false a command line to run. The run window is filled in for both
    // kinds, as "Normal window" unless --window says otherwise.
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
        // The interval must be a time alone and more than zero: 0:30 passes, 0:00 fails on its
        // time, and a value with a date in it fails on its day part.
        if (!every || DateOf(*every) != 0 || TimeOf(*every) <= 0) {
            refuse(err,
                   QStringLiteral("--every \"%1\" is no time between repeats (hh:mm, such as 0:30)").arg(*o.every));
            return std::nullopt;
        }
        row[Col::RepeatTime] = Cell::text(FormatStamp(*every, u"short time"));
    }
    if (o.until) {
        // Read like WHEN, so a relative form counts from now and not from the first reminder: with
        // WHEN +1h, --until +3h leaves two hours of repeats. The two moments are not compared
        // here; whyNeverFires judges the finished row.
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
        // Number and unit are two cells, and both are written or neither is.
        row[Col::CycleNo] = Cell::number(cycle->count);
        row[Col::CyclePeriod] = Cell::text(cycle->periodText());
    }
    if (o.rule) {
        Recurrence::Rule rule;
        QString reason;
        QString ruleText = o.rule->trimmed();
        if (ruleText.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
            ruleText = ruleText.mid(6);
        // The optional RRULE: prefix, six characters long, is off by now, so a line copied from a
        // calendar file is taken as well as the bare rule.
        if (!Recurrence::parseRule(ruleText, &rule, &reason)) {
            refuse(err, QStringLiteral("--rule \"%1\" cannot be read: %2").arg(o.rule->left(80), reason));
            return std::nullopt;
        }
        // Stored as formatRule writes the parsed rule, not as typed, so the same rule typed in
        // different ways reaches the table in the program's own form.
        row[Col::Rule] = Cell::text(Recurrence::formatRule(rule));
        // As the editor does: beside the rule, the cycle that a copy of the program without the Rule column
        // follows, which gives every day of the rule (and perhaps more).
        const Recurrence::Cycle cycle = Recurrence::fallbackCycle(rule, static_cast<std::int64_t>(DateOf(*when)));
        // A count of 0 means there is no cycle to set beside the rule, and both cells stay absent.
        // Nothing from --cycle can be overwritten, since readOptions refuses the two options
        // together.
        if (cycle.count > 0) {
            row[Col::CycleNo] = Cell::number(cycle.count);
            row[Col::CyclePeriod] = Cell::text(cycle.periodText());
        }
    }
    return row;
}

// The row alone, as the loader will read it back from the file.
ScheduleSnapshot readBack(const Recordset::Row& row)
{
    // Each value goes through the store's two conversions, to a file value and back. Whatever a
    // conversion changes is therefore already in the row that gets judged.
    ScheduleSnapshot snapshot;
    ScheduleGrid& grid = snapshot.ScheduleRows;
    grid.resize(1);
    for (int c = 0; c < Recordset::ColumnCount; ++c) {
        const Cell& cell = row[static_cast<size_t>(c)];
        // A grid that has just been resized lacks the columns from Col::Count on. Such a column is
        // added only when the row has a value for it, and it must be added before at() is used on
        // it.
        if (c >= Col::Count) {
            if (cell.isAbsent())
                continue;
            grid.addColumn(c);
        }
        grid.at(c, 0) = RecordStore::cellFromValue(c, RecordStore::valueFromCell(c, cell));
    }
    // The count is a field apart from the grid's size and has to be set to match it.
    snapshot.ScheduleRowCount = 1;
    return snapshot;
}

// Why the row would never fire from the first minute whose pass has not begun; nothing when it fires. The row is
// judged as the loader will read it back from the file.
std::optional<QString> whyNeverFires(const Recordset::Row& row, const Clock& clock)
{
    // A named local because grid below is a reference into it.
    ScheduleSnapshot snapshot = readBack(row);
    const ScheduleGrid& grid = snapshot.ScheduleRows;
    const OccurrenceSearch search(snapshot);
    const qint64 from = firstMinuteNotBegun(NowStamp(clock));
    // One firing at or after that minute is enough; a first reminder in the past does not matter
    // if a repeat still lies ahead.
    if (search.nextFiring(0, from))
        return std::nullopt;
    // Finds the reason for the message. Where none can be named, the general sentence is given,
    // and the row is refused all the same.
    const std::optional<SilentRow> silent = silentRow(grid, 0, search.decoded(0), from);
    if (!silent)
        return QStringLiteral("the row would never fire");
    return QStringLiteral("the row would never fire: %1")
        .arg(Agenda::silentRowText(grid, 0, search.decoded(0), *silent));
}

// The file must be there as a file that can be read; a missing one is made as the editor makes it.
std::optional<QString> refusedFile(const QString& database)
{
    // Nothing means no objection, and a file that does not exist gets none. Listing and deleting
    // need an existing file, so they test for that themselves. Only reading is checked here;
    // trouble with writing comes out when the recordset is opened or changed.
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
    // Runs the agenda command inside this process with strings for its two outputs, then picks one
    // line out of the listing. The line is therefore the very one tickwell-agenda prints.
    QString listing;
    QString failure;
    QTextStream out(&listing);
    QTextStream err(&failure);
    const int code = Agenda::run(
        {QStringLiteral("--next"), QStringLiteral("--db"), database}, out, err, [database] { return database; }, clock);
    out.flush();
    err.flush();
    // The agenda command's own name is cut from the front of its message, because the caller puts
    // tickwell-add there.
    if (code != 0) {
        *error = failure.trimmed().remove(QRegularExpression(QStringLiteral("^tickwell-agenda: ")));
        return std::nullopt;
    }
    // The tab belongs to the prefix: without it, looking for row 1 would also match the lines of
    // rows 10 to 19.
    const QString prefix = QString::number(row) + QLatin1Char('\t');
    for (const QStringView line : QStringView(listing).split(u'\n'))
        if (line.startsWith(prefix))
            return line.toString();
    *error = QStringLiteral("there is no row %1").arg(row);
    return std::nullopt;
}

// The row is built and judged before the file is touched, so a refused row neither changes a file
// nor creates one. Once Update has succeeded the status is 0, whatever happens to the read-back.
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
        // Confined to this block so that the recordset is gone before nextLineOf opens the file
        // again.
        Recordset recordset;
        if (!recordset.open(database))
            return refuse(err, recordset.lastError());
        recordset.AddNew();
        for (int c = 0; c < Recordset::ColumnCount; ++c)
            if (!(*row)[static_cast<size_t>(c)].isAbsent())
                recordset.setValue(c, (*row)[static_cast<size_t>(c)]);
        if (!recordset.Update())
            return refuse(err, recordset.lastError());
        // Taken after Update, when the recordset stands on the new row. nextLineOf looks for this
        // number at the start of a listing line.
        position = recordset.AbsolutePosition();
    }
    QString error;
    const std::optional<QString> line = nextLineOf(database, position, clock, &error);
    if (!line) {
        // The row is in the file; only its read-back failed (another program changed the file meanwhile).
        out << position << '\n';
        // Status 2 would tell a script that nothing was changed, and a second try would then add
        // the row twice. So the row number goes to out, the trouble to err, and the status stays
        // 0.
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

// Without --yes this is a preview: it prints the row's line, changes nothing and returns 2. With
// --yes the line is printed first too, so the output shows what was removed.
int deleteRow(const Options& o, const QString& database, QTextStream& out, QTextStream& err, const Clock& clock)
{
    bool ok = false;
    const qint64 row = o.deleteRow.toLongLong(&ok);
    // Text that is no number leaves ok false; "-1" is read as a number and falls to the second
    // test.
    if (!ok || row < 0)
        return badArguments(err, QStringLiteral("--delete takes a row number (0, 1, ... as --list shows them)"));
    // Tested first because refusedFile lets a file that does not exist pass, and a delete must not
    // go on to open one.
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
    // The listing above came from an earlier opening of the file, and another program may have
    // removed rows since. The count is therefore checked again on the recordset that does the
    // deleting.
    if (row >= recordset.RecordCount())
        return refuse(err, QStringLiteral("there is no row %1").arg(row));
    // The move alone is not relied on: the position must equal the row asked for before Delete
    // acts on the current row.
    if (!recordset.MoveToRowId(-1, row) || recordset.AbsolutePosition() != row)
        return refuse(err, recordset.lastError());
    if (!recordset.Delete())
        return refuse(err, recordset.lastError());
    out << "deleted row " << row << '\n';
    out.flush();
    return 0;
}

// --import: the events of an iCalendar file (RFC 5545) that map exactly onto Tickwell's rows.
namespace Ics {

// Files larger than this are not read: no calendar of reminders comes near it.
constexpr qint64 MaxFileBytes = 64LL * 1024 * 1024;
// A longer SUMMARY is no reminder message.
constexpr qsizetype MaxSummary = 10000;

// One unfolded content line. The name is upper-cased so that find can compare exactly, while the
// value stays raw: its escapes are undone by unescape only where the value is text.
struct Property
{
    QString name;
    QStringList params; // KEY=VALUE, keys upper-cased
    QString value;
    // key must be given in upper case. The first match counts and its quotes are removed:
    // TZID="Europe/London" gives Europe/London. A parameter that is not there and one that is
    // empty both give an empty string.
    QString param(const char* key) const
    {
        const QString prefix = QLatin1String(key) + QLatin1Char('=');
        for (const QString& p : params)
            if (p.startsWith(prefix))
                return p.mid(prefix.size()).remove(u'"');
        return QString();
    }
};

struct Event
{
    QString kind; // VEVENT or VTODO
    // Counted from 1 over the events and to-dos in file order. The "skipped" lines show it, so
    // that the user can find the entry.
    qsizetype number = 0;
    // Only the entry's own lines, in file order; those of components nested in it are left out.
    std::vector<Property> properties;
    QString broken; // a line of it that cannot be read
    // The first property of that name, or null. The pointer leads into properties, so it holds
    // only while the event exists and its list is not changed.
    const Property* find(const char* name) const
    {
        for (const Property& p : properties)
            if (p.name == QLatin1String(name))
                return &p;
        return nullptr;
    }
};

// Undoes the escapes of iCalendar text: Milk\, eggs\nBread becomes "Milk, eggs", a line break and
// "Bread". A backslash at the very end has nothing to escape and stays.
QString unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        QChar c = value.at(i);
        if (c == u'\\' && i + 1 < value.size()) {
            // The backslash and the character after it are used up together. An escaped backslash
            // followed by n thus gives a backslash and an n, not a line break.
            const QChar n = value.at(++i);
            out += (n == u'n' || n == u'N') ? QChar(u'\n') : n;
            continue;
        }
        // NUL and the other control characters are no text of a message.
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f)
            c = u' ';
        out += c;
    }
    return out;
}

// Splits a content line into its name, parameters and value; false for a line without a colon after its name.
bool splitLine(const QString& line, Property* p)
{
    // A colon between double quotes belongs to a parameter: in DTSTART;TZID="A:B":20261224T093000
    // the value starts after the second colon.
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (c == u':' && !quoted) {
            colon = i;
            break;
        }
    }
    // Covers both a line with no colon (-1) and one with nothing before it (0).
    if (colon <= 0)
        return false;
    const QStringList head = line.left(colon).split(u';');
    p->name = head.at(0).trimmed().toUpper();
    if (p->name.isEmpty())
        return false;
    p->params.clear();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const qsizetype eq = head.at(i).indexOf(u'=');
        // Only the key is upper-cased, since the value may depend on its case: tzid=Europe/London
        // becomes TZID=Europe/London.
        p->params << (eq < 0 ? head.at(i).toUpper() : head.at(i).left(eq).toUpper() + head.at(i).mid(eq));
    }
    p->value = line.mid(colon + 1);
    return true;
}

// Joins folded lines first, then walks them with two pieces of state: current, set while inside an
// event or to-do, and nested, the depth of components within it. An entry that cannot be read
// properly is still returned, marked broken, so that importFile can list it as skipped.
std::vector<Event> readEvents(const QByteArray& bytes)
{
    std::vector<Event> events;
    const QString text = QString::fromUtf8(bytes);
    // Unfolding: a line that starts with a blank or a tab continues the one before.
    QStringList lines;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        // Lines may end in CRLF or in a bare line feed; the carriage return must not end up in a
        // value.
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        // Exactly one character is dropped, the fold mark itself. "SUMMARY:Call" followed by a
        // line of two blanks and "home" gives "Call home", with the second blank kept as text.
        if (!lines.isEmpty() && (raw.startsWith(u' ') || raw.startsWith(u'\t')))
            lines.last() += raw.mid(1);
        else
            lines << raw.toString();
    }
    std::optional<Event> current;
    int nested = 0; // components inside the event (its alarms)
    qsizetype count = 0;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        Property p;
        const bool read = splitLine(line, &p);
        if (read && p.name == QLatin1String("BEGIN")) {
            const QString component = p.value.trimmed().toUpper();
            // Any BEGIN inside an entry only adds to the depth. A BEGIN outside one, such as that
            // of the calendar itself, is passed over unless it opens an event or a to-do.
            if (current) {
                ++nested;
            } else if (component == QLatin1String("VEVENT") || component == QLatin1String("VTODO")) {
                current = Event{component, ++count, {}, {}};
                nested = 0;
            }
            continue;
        }
        if (read && p.name == QLatin1String("END")) {
            // Ends are matched by depth and not by name: the END that comes at depth 0 closes the
            // entry.
            if (current && nested > 0) {
                --nested;
            } else if (current) {
                events.push_back(std::move(*current));
                current.reset();
            }
            continue;
        }
        // Comes before the test for unreadable lines, so a bad line in an alarm or outside the
        // entries does not spoil an event.
        if (!current || nested > 0)
            continue;
        if (!read) {
            // The first bad line is the one reported, cut to 40 characters. Reading goes on, so
            // that the entries after this one are still found.
            if (current->broken.isEmpty())
                current->broken = line.left(40);
            continue;
        }
        current->properties.push_back(std::move(p));
    }
    // The text ended inside an entry. It is kept but marked broken, so a file that was cut short
    // yields a skipped line and not half an event.
    if (current) {
        current->broken = QStringLiteral("END:%1 is missing").arg(current->kind);
        events.push_back(std::move(*current));
    }
    return events;
}

// A DATE-TIME value as the local wall-clock time of this computer: floating as it stands, UTC (Z) and TZID
// converted. Nothing, with the reason, for a date without a time or a zone that is not known.
std::optional<QDateTime> localTime(const Property& p, QString* reason)
{
    const QString value = p.value.trimmed();
    static const QRegularExpression form(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})T(\\d{2})(\\d{2})(\\d{2})(Z?)$"));
    const QRegularExpressionMatch m = form.match(value);
    if (!m.hasMatch()) {
        *reason = QRegularExpression(QStringLiteral("^\\d{8}$")).match(value).hasMatch() ||
                          p.param("VALUE").compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0
                      ? QStringLiteral("it lasts all day and has no time to remind at")
                      : QStringLiteral("its %1 \"%2\" is no date and time").arg(p.name, value.left(40));
        return std::nullopt;
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A leap second, written as 60, would make the QTime invalid, so it is taken as 59: 235960
    // becomes 23:59:59. Rows go by the minute, so nothing is lost.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), std::min(m.captured(6).toInt(), 59));
    if (!date.isValid() || !time.isValid() || date.year() < 1900 || date.year() > 9999) {
        *reason = QStringLiteral("its %1 \"%2\" is no date and time").arg(p.name, value.left(40));
        return std::nullopt;
    }
    // A trailing Z means UTC, and any TZID beside it is not looked at.
    if (!m.captured(7).isEmpty())
        return QDateTime(date, time, Qt::UTC).toLocalTime();
    const QString zone = p.param("TZID");
    if (zone.isEmpty())
        return QDateTime(date, time);
    // The name is tried as written, then as a Windows name, then with leading parts cut off one at
    // a time: /a/b/Europe/London tries b/Europe/London and then Europe/London. Each attempt runs
    // only if those before it found no zone.
    QTimeZone tz(zone.toUtf8());
    // A Windows name (W. Europe Standard Time), as Outlook writes it.
    if (!tz.isValid() && !QTimeZone::windowsIdToIanaIds(zone.toUtf8()).isEmpty())
        tz = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(zone.toUtf8()));
    // Evolution and other libical programs write their own prefix before the zone's name
    // (/freeassociation.sourceforge.net/Europe/London): the name is what follows it.
    for (qsizetype slash = zone.indexOf(u'/', 1); !tz.isValid() && slash > 0; slash = zone.indexOf(u'/', slash + 1))
        tz = QTimeZone(zone.mid(slash + 1).toUtf8());
    // An unknown zone is refused and not read as local time, which would set the reminder for a
    // wrong hour without a word.
    if (!tz.isValid()) {
        *reason = QStringLiteral("its time zone \"%1\" is not known here").arg(zone.left(60));
        return std::nullopt;
    }
    return QDateTime(date, time, tz).toLocalTime();
}

// The RRULE as a rule of the Rule column that gives exactly the days iCalendar gives from this start: the parts
// RFC 5545 takes from DTSTART when they are missing are written out, and UNTIL becomes the last day with a
// firing. Nothing, with the reason, for a rule that the column cannot hold.
std::optional<QString> ruleOf(const QString& rrule, const QDateTime& start, QString* reason)
{
    QStringList parts;
    QString freq;
    // Remember which day parts the rule names itself, so that only what is absent is filled in
    // from the start after the loop.
    bool byDay = false, byMonthDay = false, byMonth = false;
    for (const QString& part : rrule.trimmed().split(u';', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0).trimmed().toUpper();
        const QString value = part.section(u'=', 1).trimmed();
        // The Rule column has no place for a number of repeats, and dropping the part would turn a
        // series that ends into an endless one.
        if (key == QLatin1String("COUNT")) {
            *reason = QStringLiteral("its RRULE ends after a COUNT, which Tickwell's repeats cannot");
            return std::nullopt;
        }
        if (key == QLatin1String("UNTIL")) {
            QString why;
            Property p;
            p.name = QStringLiteral("UNTIL");
            p.value = value;
            std::optional<QDateTime> until;
            // A date alone includes that whole day, so it becomes 23:59:59 and the comparison
            // below cannot take a day off. Other forms go through localTime, which turns a UTC
            // value into local time first.
            if (value.size() == 8)
                until = QDateTime(QDate::fromString(value, QStringLiteral("yyyyMMdd")), QTime(23, 59, 59));
            else
                until = localTime(p, &why);
            if (!until || !until->isValid()) {
                *reason = QStringLiteral("its RRULE's UNTIL \"%1\" cannot be read").arg(value.left(40));
                return std::nullopt;
            }
            // The last day of the rule is the last on which the start's time of day is not past UNTIL.
            QDate last = until->date();
            // With a start at 09:30, an UNTIL of 24 December 08:00 makes the 23rd the last day,
            // while one of 09:30 keeps the 24th. The start's seconds are left out, so a start at
            // 09:30:45 still counts on a day whose UNTIL is 09:30:00.
            if (until->time() < QTime(start.time().hour(), start.time().minute()))
                last = last.addDays(-1);
            // Written back as a date only; the continue then keeps the original UNTIL part from
            // being added as well.
            parts << QStringLiteral("UNTIL=") + last.toString(QStringLiteral("yyyyMMdd"));
            continue;
        }
        if (key == QLatin1String("FREQ"))
            freq = value.toUpper();
        byDay = byDay || key == QLatin1String("BYDAY");
        byMonthDay = byMonthDay || key == QLatin1String("BYMONTHDAY");
        byMonth = byMonth || key == QLatin1String("BYMONTH");
        parts << part;
    }
    const QDate d = start.date();
    // Qt numbers Monday to Sunday 1 to 7, while weekdayCode counts from 0. A start on Thursday 24
    // December 2026 gives 4 and so passes 3.
    if (freq == QLatin1String("WEEKLY") && !byDay)
        parts << QStringLiteral("BYDAY=") + Recurrence::weekdayCode(d.dayOfWeek() - 1);
    if (freq == QLatin1String("MONTHLY") && !byDay && !byMonthDay)
        parts << QStringLiteral("BYMONTHDAY=%1").arg(d.day());
    // From a start on 24 December, a bare FREQ=YEARLY gains BYMONTH=12 and BYMONTHDAY=24. A rule
    // with its own BYMONTH gains only the day, and one with BYDAY or BYMONTHDAY is left as it is.
    if (freq == QLatin1String("YEARLY") && !byDay && !byMonthDay) {
        if (!byMonth)
            parts << QStringLiteral("BYMONTH=%1").arg(d.month());
        parts << QStringLiteral("BYMONTHDAY=%1").arg(d.day());
    }
    const QString text = parts.join(u';');
    Recurrence::Rule rule;
    QString why;
    // The parser has the last word on what the column can hold; its reason is passed on to the
    // skipped line.
    if (!Recurrence::parseRule(text, &rule, &why)) {
        *reason = QStringLiteral("its RRULE cannot be kept: %1").arg(why);
        return std::nullopt;
    }
    // iCalendar counts DTSTART as the first instance whatever the rule says; Tickwell only where the rule gives it.
    const std::int64_t anchor = static_cast<std::int64_t>(std::floor(stampFromDateTime(start)));
    // FREQ=WEEKLY;BYDAY=MO with a start on Thursday 24 December 2026 is refused here: a calendar
    // would show that Thursday, and the row would not fire on it.
    if (!Recurrence::occursOn(rule, anchor, anchor)) {
        *reason = QStringLiteral("its start is not one of the days its RRULE gives");
        return std::nullopt;
    }
    return Recurrence::formatRule(rule);
}

// The time cells of a row that tickwell-agenda --export ics wrote beside the event (X-TICKWELL-STARTTIME and
// the others): the row itself, where RRULE, RDATE and EXDATE only list its firings of five years. They are taken
// only where they still start at the event's DTSTART and their rule can be read, so that an event another program
// has changed is read by its RRULE as any other. Nothing when the event carries no such cells.
constexpr std::array<int, 6> OwnTimeColumns = {Col::StartTime, Col::RepeatTime,  Col::EndTime,
                                               Col::CycleNo,   Col::CyclePeriod, Col::Rule};

// The cells come back in the order of OwnTimeColumns, and the code relies on it: index 0 is the
// start and index 5 the rule. An empty result sends the caller to RRULE instead.
std::optional<std::array<Cell, 6>> ownTimeCells(const Event& event, const QDateTime& start)
{
    const std::array<int, 6>& columns = OwnTimeColumns;
    std::array<Cell, 6> cells;
    bool any = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        const QByteArray name = "X-TICKWELL-" + QByteArray(Col::name(columns[i])).toUpper();
        const Property* p = event.find(name.constData());
        // A cell that the event does not carry stays absent, and importFile copies that absence
        // into the row.
        if (!p)
            continue;
        const QString value = unescape(p->value);
        bool number = false;
        const double n = value.toDouble(&number);
        // The cycle's number becomes a number cell when it reads as one; everything else is kept
        // as text.
        cells[i] = columns[i] == Col::CycleNo && number ? Cell::number(n) : Cell::text(value);
        any = true;
    }
    // Without a stored start there is nothing to compare with DTSTART, so the other cells are not
    // used either.
    if (!any || cells[0].isAbsent())
        return std::nullopt;
    if (!cells[5].isAbsent()) {
        Recurrence::Rule rule;
        QString reason;
        if (!Recurrence::parseRule(cells[5].textValue(), &rule, &reason))
            return std::nullopt;
    }
    Recordset::Row row;
    for (size_t i = 0; i < cells.size(); ++i)
        row[static_cast<size_t>(columns[i])] = cells[i];
    ScheduleSnapshot snapshot = readBack(row);
    const OccurrenceSearch search(snapshot);
    const DecodedRow& decoded = search.decoded(0);
    // Compared by minute number, because a row has no finer grain than the minute. If the stored
    // start differs, or the time cells could not be read, the event is treated like one from any
    // other program.
    if (!decoded.timeCellsRead || minuteNumber(decoded.StartAt) != minuteNumber(stampFromDateTime(start)))
        return std::nullopt;
    return cells;
}

} // namespace Ics

// Works in two stages: every event is judged and either kept as a row or listed with a reason,
// then the kept rows are written in one call. The lists are printed only after the write has
// succeeded, so "added" is never shown for rows that were not saved. Skipped events do not change
// the status, which is 0 even if all were skipped.
int importFile(const Options& o, const QString& database, QTextStream& out, QTextStream& err, const Clock& clock)
{
    QFile file(o.importFile);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(err, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(o.importFile), file.errorString()));
    if (file.size() > Ics::MaxFileBytes)
        return refuse(err,
                      QStringLiteral("%1: larger than 64 MB, not read").arg(QDir::toNativeSeparators(o.importFile)));
    // The read has a limit of its own, so the amount held in memory stays bounded even if the file
    // yields more than size() told.
    const std::vector<Ics::Event> events = Ics::readEvents(file.read(Ics::MaxFileBytes + 1));
    std::vector<Recordset::Row> rows;
    QStringList added;
    QStringList skipped;
    for (const Ics::Event& event : events) {
        const Ics::Property* summary = event.find("SUMMARY");
        const QString text = summary ? Ics::unescape(summary->value) : QString();
        const QString shown = QString(text.left(40)).replace(u'\n', u' ');
        const auto skip = [&](const QString& reason) {
            // The number is filled in first and brings no percent sign; the two free texts then go
            // in together, so a %3 inside a SUMMARY stays as it is.
            skipped << QStringLiteral("skipped\t%1\t%2\t%3").arg(event.number).arg(shown, reason);
        };
        // Tested before the properties are looked at, since one that seems to be absent may be the
        // very line that could not be read.
        if (!event.broken.isEmpty()) {
            skip(QStringLiteral("a line of it cannot be read: \"%1\"").arg(event.broken));
            continue;
        }
        if (const Ics::Property* status = event.find("STATUS");
            status && status->value.trimmed().compare(QLatin1String("CANCELLED"), Qt::CaseInsensitive) == 0) {
            skip(QStringLiteral("it is cancelled"));
            continue;
        }
        // For a to-do the due time takes the place of the start in everything that follows.
        const Ics::Property* start = event.find(event.kind == QLatin1String("VTODO") ? "DUE" : "DTSTART");
        if (!start) {
            skip(event.kind == QLatin1String("VTODO") ? QStringLiteral("a to-do without a due time")
                                                      : QStringLiteral("it has no DTSTART"));
            continue;
        }
        // Required of an entry with a command too: the SUMMARY is what the added and skipped lines
        // show for it.
        if (text.trimmed().isEmpty()) {
            skip(QStringLiteral("it has no SUMMARY to show"));
            continue;
        }
        if (text.size() > Ics::MaxSummary) {
            skip(QStringLiteral("its SUMMARY is longer than 10,000 characters"));
            continue;
        }
        // Tickwell's own export: the row's time cells as they were stored.
        std::optional<std::array<Cell, 6>> own;
        // The reason of this first attempt is dropped on purpose. The same conversion below
        // reports it, after the test for single dates has had its turn.
        QString ignored;
        if (const std::optional<QDateTime> local = Ics::localTime(*start, &ignored))
            own = Ics::ownTimeCells(event, *local);
        // Where the row's own cells were accepted, the date lists merely repeat its firings and
        // can be passed over. Otherwise they change the series, and leaving them out would give
        // wrong days.
        if (!own && (event.find("RDATE") || event.find("EXDATE") || event.find("EXRULE"))) {
            skip(QStringLiteral("it has single dates added or taken out (RDATE, EXDATE), which Tickwell's repeats "
                                "cannot hold"));
            continue;
        }
        QString reason;
        const std::optional<QDateTime> local = Ics::localTime(*start, &reason);
        if (!local) {
            skip(reason);
            continue;
        }
        // The event is put into the same Options a command line fills, so newRow applies the same
        // rules to both.
        Options row;
        // The trip through the minute number brings the start to a whole minute.
        row.positional << normalStampText(minuteStamp(minuteNumber(stampFromDateTime(*local)))) << text;
        if (const Ics::Property* rrule = event.find("RRULE"); rrule && !own) {
            const std::optional<QString> rule = Ics::ruleOf(rrule->value, *local, &reason);
            if (!rule) {
                skip(reason);
                continue;
            }
            row.rule = *rule;
        }
        // The command takes the place of the SUMMARY as the row's text. A window word that
        // readWindow does not know is left out, so that it does not cost the user the whole event.
        if (const Ics::Property* command = event.find("X-TICKWELL-COMMAND")) {
            row.program = true;
            row.positional[1] = Ics::unescape(command->value);
            if (const Ics::Property* window = event.find("X-TICKWELL-WINDOW"))
                if (readWindow(Ics::unescape(window->value)))
                    row.window = Ics::unescape(window->value);
        }
        QString refusal;
        QTextStream refusalStream(&refusal);
        std::optional<Recordset::Row> cells = newRow(row, clock, refusalStream);
        refusalStream.flush();
        if (!cells) {
            // The refusal was written for err; without its prefix and line end it serves as the
            // reason in the skipped line.
            skip(refusal.trimmed().remove(QRegularExpression(QStringLiteral("^tickwell-add: "))));
            continue;
        }
        if (own) {
            // All six cells are replaced, the absent ones too, so nothing that newRow put there
            // from DTSTART remains beside the stored values.
            for (size_t i = 0; i < own->size(); ++i)
                (*cells)[static_cast<size_t>(Ics::OwnTimeColumns[i])] = (*own)[i];
        }
        // The test a typed row has to pass as well; events that lie wholly in the past drop out
        // here.
        if (const std::optional<QString> never = whyNeverFires(*cells, clock)) {
            skip(*never);
            continue;
        }
        rows.push_back(*cells);
        // Tabs separate the fields of the listing and line breaks its entries, so both become
        // blanks in the text shown. The stored text keeps them.
        added << QStringLiteral("%1\t%2").arg(row.program ? "program" : "message",
                                              QString(text).replace(u'\n', u' ').replace(u'\t', u' '));
    }
    // A dry run does not look at the database at all, and an import that kept no row does not open
    // it either.
    if (!o.dryRun && !rows.empty()) {
        if (const std::optional<QString> refusal = refusedFile(database))
            return refuse(err, *refusal);
        Recordset recordset;
        if (!recordset.open(database))
            return refuse(err, recordset.lastError());
        // All rows go in with one call, and a failure returns before any line is printed.
        if (!recordset.AddRows(rows))
            return refuse(err, recordset.lastError());
    }
    for (const QString& line : added)
        out << (o.dryRun ? "would add\t" : "added\t") << line << '\n';
    for (const QString& line : skipped)
        out << line << '\n';
    out.flush();
    // The totals go to err, which leaves out with nothing but one line per event for a script to
    // read.
    err << "tickwell-add: " << (o.dryRun ? "would add " : "added ") << rows.size() << " of " << events.size()
        << (events.size() == 1 ? " event" : " events") << ", skipped " << skipped.size() << '\n';
    err.flush();
    return 0;
}

} // namespace

// Tries the forms in turn: a distance from now, a day word with a time, then whatever
// Agenda::readRangeEnd accepts. An empty result means that the text was not understood or lies too
// far ahead; the caller words the refusal.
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
        // The count is a 64-bit number for a reason: seven digits of days, 9,999,999 times 1440,
        // come to about 14.4 billion minutes, more than 32 bits hold. For +2h the result is 120.
        const qint64 minutes = unit == u'm' ? count : unit == u'h' ? count * 60 : count * MinutesPerDay;
        const qint64 minute = minuteNumber(NowStamp(clock)) + minutes;
        // A moment past the last minute that the search covers is refused at once.
        if (minute > lastSearchMinute())
            return std::nullopt;
        return minuteStamp(minute);
    }
    // "today 16:00", "tomorrow 09:00": the day's word and a time of day.
    for (const auto& [word, days] : {std::pair{QStringLiteral("today"), 0}, std::pair{QStringLiteral("tomorrow"), 1}}) {
        // The blank after the word is part of the match, so "today" on its own goes on to the
        // general reading below.
        if (!text.startsWith(word + QLatin1Char(' '), Qt::CaseInsensitive))
            continue;
        const std::optional<DateStamp> time = ParseStamp(text.mid(word.size()).trimmed(), clock);
        // After a day word only a time of day will do: "tomorrow 24-Dec-2026" is refused here and
        // not tried in any other form.
        if (!time || DateOf(*time) != 0)
            return std::nullopt;
        // On 20 December, "tomorrow 09:00" adds one day and nine hours to today's midnight and
        // gives 21 December 09:00.
        return minuteStamp(minuteNumber(Today(clock) + days + TimeOf(*time)));
    }
    if (const std::optional<Agenda::RangeEnd> read = Agenda::readRangeEnd(text, clock))
        return read->moment;
    return std::nullopt;
}

// Must contain no line break: badArguments appends it to its message without passing it through
// oneLine.
QString usage()
{
    return QStringLiteral(
        "usage: tickwell-add [--db FILE] WHEN TEXT [--every hh:mm] [--until WHEN] [--cycle N "
        "days|months|years] [--rule RRULE] [--program] [--window Normal|Minimized|Maximized]; "
        "tickwell-add --list [--db FILE]; tickwell-add --delete N [--yes] [--db FILE]; tickwell-add --import FILE.ics "
        "[--dry-run] [--db FILE]");
}

// Has to be kept in step with usage() and with what readOptions accepts; nothing in the code ties
// the three together.
QString helpText()
{
    return QStringLiteral(
        "usage: tickwell-add [--db FILE] WHEN TEXT [--every hh:mm] [--until WHEN]\n"
        "                    [--cycle N days|months|years] [--rule RRULE]\n"
        "                    [--program [--window Normal|Minimized|Maximized]]\n"
        "       tickwell-add --list [--db FILE]\n"
        "       tickwell-add --delete N [--yes] [--db FILE]\n"
        "       tickwell-add --import FILE.ics [--dry-run] [--db FILE]\n"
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
        "  --import FILE.ics\n"
        "                 add a row for every event (or to-do with a due time) of an iCalendar file whose start\n"
        "                 and repeat Tickwell's rows hold exactly, all in one transaction, and list every event\n"
        "                 skipped with the reason (all-day events, COUNT, RDATE and EXDATE, rules the Rule column\n"
        "                 cannot hold, events already past ...); times in a zone become local wall-clock times;\n"
        "                 an event that tickwell-agenda --export ics wrote comes back as the same row\n"
        "  --dry-run      with --import: show what would be added and skipped, change nothing\n"
        "  --help         show this text\n"
        "\n"
        "Exit status: 0 done; 2 nothing changed: a bad command line, a WHEN that cannot be read, a row that\n"
        "would never fire (it is past, or its repeat meets no minute), or a file that cannot be read or written\n"
        "(read-only, not a schedule file, locked by another program); the reason is given in one line.\n");
}

// defaultDatabase is called only when no --db was given, so a named file never depends on the
// default being found.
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
        // Without this test a listing would go on to the agenda command for a file that does not
        // exist.
        if (!QFileInfo::exists(database))
            return refuse(err, QStringLiteral("%1: no such file").arg(QDir::toNativeSeparators(database)));
        QString failure;
        QTextStream agendaErr(&failure);
        // The listing goes straight to out, while errors are caught in a string. They can then be
        // given under this program's name, and any failure status becomes 2.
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
    case Mode::Import:
        return importFile(*options, database, out, err, clock);
    case Mode::Add:
        break;
    }
    return addRow(*options, database, out, err, clock);
}

} // namespace Add
