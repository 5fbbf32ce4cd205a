/*
 * Turns the words of a command line into one of five jobs on a schedule: listing the firings in a
 * range, the next firings, the rows that stay silent, the past firings, or an export of the table.
 * Arguments first become an Options, then a Range, and only then is the schedule file loaded into
 * a snapshot that the listing functions read; an export leaves this path before the range, and the
 * history takes a path of its own. A step that fails has already written its reason to err, so its
 * caller only passes the exit code on. Results go to out and notes and refusals to err, so the
 * listing can be piped to another program. The current time comes from the Clock passed in.
 */
#include "app/agenda/AgendaCommand.h"

#include "app/agenda/CalendarExport.h"
#include "data/HistoryFile.h"
#include "data/MessageBox.h"
#include "data/RecordDatabase.h"
#include "data/RecordStore.h"
#include "data/ScheduleLoader.h"
#include "data/Settings.h"
#include "engine/Agenda.h"
#include "engine/OccurrenceSearch.h"
#include "time/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <memory>
#include <optional>

namespace Agenda {

namespace {

// The loader asks for a caption sink, and a command-line run has no window to caption, so the text
// is dropped.
class DiscardCaption final : public CaptionSink
{
public:
    void setCaption(const QString&) override {}
};

// Stands in for a dialog while the loader runs: the text is kept for openSchedule to print on err,
// and nothing waits for a key press.
class RecordingMessages final : public MessageBox
{
public:
    // A later message replaces an earlier one, so last() is empty only when nothing, or an empty
    // text, was shown.
    void show(const QString& text, const QString&) override { m_last = text; }
    const QString& last() const { return m_last; }

private:
    QString m_last;
};

// Keeps a message or a row's text on one output line: "a\r\nb" becomes "a b", since the line feed
// turns into the blank and the carriage return is then removed without leaving a second one.
QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.remove(u'\r');
    return text;
}

// Returns the exit code 2 itself, so that a caller can refuse and leave in one statement, or put
// the result straight into the exitCode of a Step.
int badArguments(QTextStream& err, const QString& reason)
{
    err << "tickwell-agenda: " << reason << "; " << usage() << '\n';
    err.flush();
    return 2;
}

} // namespace

// Kept to one line without a line break at its end, because badArguments appends it to the reason
// and ends the line itself.
QString usage()
{
    return QStringLiteral(
        "usage: tickwell-agenda [--db FILE] [--walk] [--catch-up-minutes N] [FROM TO | DAY]; tickwell-agenda --next "
        "[--db FILE] [--catch-up-minutes N] [FROM]; tickwell-agenda --check [--db FILE] [FROM]; tickwell-agenda "
        "--history [FROM [TO]]; tickwell-agenda --export ics|csv [--db FILE] [OUTFILE] (FROM and TO as "
        "YYYY-MM-DDTHH:MM, YYYY-MM-DD, today, tomorrow, now, or a date as the editor takes it)");
}

// Printed on out with exit code 0 when help is asked for. The limits and defaults named in it are
// plain text, so a change to one of the constants or rules has to be made here as well.
QString helpText()
{
    return QStringLiteral(
        "usage: tickwell-agenda [--db FILE] [--walk] [--catch-up-minutes N] [FROM TO | DAY]\n"
        "       tickwell-agenda --next [--db FILE] [--catch-up-minutes N] [FROM]\n"
        "       tickwell-agenda --check [--db FILE] [FROM]\n"
        "       tickwell-agenda --history [FROM [TO]]\n"
        "       tickwell-agenda --export ics|csv [--db FILE] [OUTFILE]\n"
        "\n"
        "Lists the schedule items that Tickwell would fire in every minute from FROM to TO inclusive.\n"
        "FROM and TO are local minutes written YYYY-MM-DDTHH:MM (for example 2025-03-01T08:00, or\n"
        "\"2025-03-01 08:00\" in quotes) or now, or days written YYYY-MM-DD, today or tomorrow; a date and\n"
        "time as the editor's date fields take them works too (24-Dec-2026, \"24-Dec-2026 9:30 AM\", the\n"
        "user's own short date such as 24/12/2026, or a time alone, which is a time of today). A day as\n"
        "FROM starts at its 00:00, as TO ends at its 23:59.\n"
        "One DAY alone lists that whole day; with no range at all the tool lists the next seven days from\n"
        "now. A range may span at most 100 years.\n"
        "\n"
        "The schedule file is read once, as the program reads it, and never changed (a save cut short by a\n"
        "crash is rolled back in a copy, which is read, and a note says so). Each minute is checked\n"
        "as a minute pass at its second 00, with the date and time of that moment, by the same rules and the\n"
        "same pass loop as the running program, so the list is exactly what Tickwell fires, minute by minute,\n"
        "also on the days the clocks change. Each wall-clock minute counts once: the hour that the change\n"
        "back to winter time repeats is listed once. The minutes that the change to summer time skips do\n"
        "not exist; what falls due in them is listed at the first minute after them, each row once for its\n"
        "latest due minute, as Tickwell catches them up (a row due at 02:30 on the night the clocks skip\n"
        "from 02:00 to 03:00 is listed at 03:00), as far back as Tickwell catches up: \"CatchUpMinutes\" of\n"
        "TWell.ini (default 1440, 0 = off), or --catch-up-minutes N; with 30, what fell due from 02:00 to\n"
        "02:29 is never fired and not listed.\n"
        "The tool finds the minutes in which each item can fire from the item itself and asks the rules\n"
        "about those; --walk runs the rules for every row in every minute instead, which gives the same\n"
        "lines, slowly.\n"
        "\n"
        "Each firing is one line of five fields separated by tabs: the minute (YYYY-MM-DDTHH:MM), the row\n"
        "number (0-based, in table order), \"message\" or \"program\", \"final\" when the minute is the row's\n"
        "last date-time (its EndTime, or its StartTime when it has none) or else \"-\", and the row's message\n"
        "text or command line, with tabs and line breaks written as blanks.\n"
        "\n"
        "--next lists every row, in table order, with its next firing at or after FROM (by default now):\n"
        "the row number, the minute or \"never\" (the row cannot fire again: it is past its last date-time,\n"
        "its cycle meets no minute, or a cell cannot be read) or \"paused\" (switched off in the All Items\n"
        "list; it fires nowhere until it is switched on), \"message\" or \"program\", and the text.\n"
        "Firings after the year 9999 are not looked for.\n"
        "\n"
        "--check lists only the rows that cannot fire at or after FROM (by default now): the row number,\n"
        "the column at fault and the reason in plain words. It prints nothing when every row can still fire.\n"
        "A paused row is no fault and is not listed.\n"
        "\n"
        "--history prints what Tickwell fired, from its history file ($XDG_STATE_HOME/tickwell/history), one\n"
        "line per entry shown from FROM to TO (by default the last seven days; FROM alone runs to now): the\n"
        "minute it was shown or run, the row number, \"message\" or \"program\", the outcome and the text.\n"
        "Outcomes: ok (OK pressed), timeout (the window closed itself unseen), snoozed, started (a program),\n"
        "failed (a program that could not start), missed (due before the catch-up limit while Tickwell was\n"
        "not running, so never shown). The history keeps \"HistoryDays\" days (TWell.ini, default 30).\n"
        "\n"
        "--export ics writes every row as an iCalendar event (RFC 5545) that Thunderbird, GNOME Calendar,\n"
        "Evolution or a phone can read: the 1st reminder as a floating local DTSTART, the message (or the\n"
        "command line, also in X-TICKWELL-COMMAND with X-TICKWELL-WINDOW) as SUMMARY, an alarm that\n"
        "displays it, the cycle or the Rule as an RRULE, and from today on for five years the firings that\n"
        "the RRULE alone does not give (the repeats within a day, a monthly row on the 31st in the short\n"
        "months, a yearly 29 February in other years) as RDATE, those it gives and Tickwell does not fire\n"
        "as EXDATE. A paused row is written as a cancelled event. --export csv writes the table's columns\n"
        "as they are stored (RFC 4180, a header line of the column names). Without OUTFILE (or with -)\n"
        "the text goes to the standard output; OUTFILE is replaced whole.\n"
        "\n"
        "Options:\n"
        "  --db FILE   the schedule file to read; by default the TWell.mdb that Tickwell itself uses, found\n"
        "              from the folder of this program, which is installed beside tickwell\n"
        "  --walk      check every minute of the range by the rules, as the running program does\n"
        "  --catch-up-minutes N\n"
        "              how far back the minutes the clocks skip are caught up, in place of the setting\n"
        "  --next      the next firing of every row\n"
        "  --check     the rows that stay silent, and why\n"
        "  --history   what fired, and how each entry ended\n"
        "  --export ics|csv  the table as iCalendar or as CSV\n"
        "  --help      show this text\n"
        "\n"
        "Exit status: 0 done, 1 the schedule file cannot be read, 2 a bad command line.\n");
}

// A text that the reader takes with a time of day: h:mm, or an hour with AM or PM.
static bool holdsTime(const QString& text)
{
    // A colon alone settles it, so "0:00" counts as a time although its value is the same as that
    // of a bare date.
    if (text.contains(u':'))
        return true;
    const QString lower = text.toLower();
    // Both the English halves and those of the user's locale are looked for, in lower case, so "9
    // AM" and "9 am" are taken alike.
    const QString halves[] = {QStringLiteral("am"), QStringLiteral("pm"), QLocale().amText().toLower(),
                              QLocale().pmText().toLower()};
    // A locale may have no text for its day halves; an empty one must be passed over, because
    // every string contains the empty string and each date would then count as holding a time.
    for (const QString& half : halves)
        if (!half.isEmpty() && lower.contains(half))
            return true;
    return false;
}

// The forms of a range end: YYYY-MM-DDTHH:MM (or with a blank for the T), YYYY-MM-DD, today, tomorrow, now, and
// whatever the editor's date fields take (24-Dec-2026, 24/12/2026 where the user's dates are written so,
// 24-Dec-2026 9:30 AM; a time alone is a time of today). A date without a time is a day.
std::optional<RangeEnd> readRangeEnd(const QString& typed, const Clock& clock)
{
    // The fixed words and ISO forms are tried before the editor's forms, so they mean the same
    // whatever the user's date format is. The words are matched exactly, in lower case.
    const QString text = typed.trimmed();
    // "now" is the first minute whose pass has not begun, not simply the current one, so a listing
    // from now leaves out a minute that the running program has already dealt with.
    if (text == QLatin1String("now"))
        return RangeEnd{minuteStamp(firstMinuteNotBegun(NowStamp(clock))), false};
    if (text == QLatin1String("today"))
        return RangeEnd{Today(clock), true};
    if (text == QLatin1String("tomorrow"))
        return RangeEnd{Today(clock) + 1, true};
    if (const std::optional<DateStamp> minute = parseMinuteText(text))
        return RangeEnd{*minute, false};
    // The form with a blank, such as "2025-03-01 08:00", has 16 characters with the blank at index
    // 10; with a T put there the same ISO parser can read it.
    if (text.size() == 16 && text.at(10) == u' ') {
        QString iso = text;
        iso[10] = u'T';
        if (const std::optional<DateStamp> minute = parseMinuteText(iso))
            return RangeEnd{*minute, false};
    }
    // Ten characters may be YYYY-MM-DD: "2025-03-01" is tried as "2025-03-01T00:00" and marked as
    // a day. Another ten-character date that the ISO parser refuses goes on to the editor's forms
    // below.
    if (text.size() == 10)
        if (const std::optional<DateStamp> day = parseMinuteText(text + QStringLiteral("T00:00")))
            return RangeEnd{*day, true};
    const std::optional<DateStamp> stamp = ParseStamp(text, clock);
    if (!stamp)
        return std::nullopt;
    DateStamp moment = *stamp;
    // A time alone is a time of today, as in the editor; a stamp with seconds stands for its minute.
    if (DateOf(moment) == 0)
        moment = Today(clock) + TimeOf(moment);
    // Seconds are cut off by going through the minute number, so that the midnight test below sees
    // whole minutes.
    moment = minuteStamp(minuteNumber(moment));
    // Checked after today's date has been filled in, since a time alone has no year of its own
    // that could pass.
    if (YearOf(moment) < 1900 || YearOf(moment) > 9999)
        return std::nullopt;
    // Midnight is ambiguous in the stamp itself, so the typed text decides: "24-Dec-2026" is the
    // whole day, while "24-Dec-2026 0:00" is the single minute.
    return RangeEnd{moment, TimeOf(moment) == 0 && !holdsTime(text)};
}

namespace {

// Tells parseRangeEnd which minute a day stands for; it makes no difference to a text that names a
// minute.
enum class End
{
    First,
    Last
};

// A minute, or a day standing for its first or its last minute.
std::optional<DateStamp> parseRangeEnd(const QString& text, End end, const Clock& clock)
{
    // For a day the moment is its midnight, so First returns it unchanged and Last adds 23:59:
    // "2025-03-01" gives 2025-03-01T00:00 as FROM and 2025-03-01T23:59 as TO.
    const std::optional<RangeEnd> read = readRangeEnd(text, clock);
    if (!read)
        return std::nullopt;
    if (!read->isDay || end == End::First)
        return read->moment;
    return read->moment + MakeTime(23, 59, 0);
}

// Why a range end is refused, after the text itself.
QString refusedEnd(const char* which, const QString& text)
{
    // The word in front brings its own trailing blank, or is empty when a single DAY was given.
    // Both arguments are filled in by one arg call, so a "%1" inside the typed text is printed as
    // it is and not replaced.
    return QStringLiteral("%1\"%2\" is no date or time that Tickwell reads (YYYY-MM-DDTHH:MM, YYYY-MM-DD, today, now, "
                          "or a date as the editor takes it, such as 24-Dec-2026 9:30 AM)")
        .arg(QLatin1String(which), text);
}

// tickwell-agenda --history [FROM [TO]]: the history file's entries shown in the range, oldest first.
int listHistory(const QStringList& positional, QTextStream& out, QTextStream& err, const Clock& clock)
{
    // The count is checked before any text is read, so a surplus argument is reported as such and
    // not as a bad date.
    if (positional.size() > 2)
        return badArguments(
            err, QStringLiteral("--history takes at most FROM and TO, got %1 arguments").arg(positional.size()));
    const DateStamp now = NowStamp(clock);
    // Seven days back to the minute: at 2025-03-08T10:15 the default FROM is 2025-03-01T10:15.
    DateStamp from = minuteStamp(minuteNumber(now) - 7 * MinutesPerDay);
    // TO keeps its seconds here, which does no harm because the comparisons below are made on
    // minute numbers.
    DateStamp to = now;
    if (!positional.isEmpty()) {
        const std::optional<DateStamp> first = parseRangeEnd(positional.at(0), End::First, clock);
        if (!first)
            return badArguments(err, refusedEnd("FROM ", positional.at(0)));
        from = *first;
    }
    if (positional.size() == 2) {
        const std::optional<DateStamp> last = parseRangeEnd(positional.at(1), End::Last, clock);
        if (!last)
            return badArguments(err, refusedEnd("TO ", positional.at(1)));
        to = *last;
    }
    // Equal minutes pass and give a range of one minute. A FROM in the future without a TO is
    // refused here, because TO is then still now.
    if (minuteNumber(to) < minuteNumber(from))
        return badArguments(err, QStringLiteral("TO lies before FROM"));

    const HistoryFile file;
    const HistoryFile::Contents history = file.read();
    // A history that cannot be read ends with 1, like an unreadable schedule file, and nothing has
    // been written to out by then.
    if (!history.refusal.isEmpty()) {
        err << "tickwell-agenda: " << oneLine(history.refusal) << '\n';
        err.flush();
        return 1;
    }
    const QChar tab = u'\t';
    for (const HistoryEntry& entry : history.entries) {
        const qint64 shown = minuteNumber(entry.shown);
        // Both ends belong to the range, and entries outside it are skipped one by one, so the
        // output keeps the order in which the file's entries were read.
        if (shown < minuteNumber(from) || shown > minuteNumber(to))
            continue;
        QString text = entry.text;
        // A tab inside the text would look like a sixth field to a program that splits the line,
        // so it becomes a blank.
        text.replace(u'\t', u' ');
        out << minuteText(entry.shown) << tab << entry.row << tab << kindWord(entry.message) << tab
            << outcomeWord(entry.outcome) << tab << oneLine(text) << '\n';
    }
    out.flush();
    // Damaged lines are only reported, after the good entries have been flushed, and the exit code
    // stays 0.
    if (history.damagedLines > 0) {
        err << "tickwell-agenda: " << QDir::toNativeSeparators(file.path()) << ": " << history.damagedLines
            << (history.damagedLines == 1 ? " damaged line" : " damaged lines") << " skipped\n";
        err.flush();
    }
    return 0;
}

// tickwell-agenda --history with its own arguments: --help, or at most FROM and TO.
int runHistory(const QStringList& arguments, QTextStream& out, QTextStream& err, const Clock& clock)
{
    // The option itself may stand anywhere among the arguments and is dropped wherever it turns
    // up; what is left must be the range or a request for help.
    QStringList positional;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--history"))
            continue;
        // Arguments are taken from left to right, so help wins only over what follows it: an
        // unknown option in front of it is refused first.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            out << helpText();
            out.flush();
            return 0;
        }
        // This also refuses --db and the other modes, so a schedule option is reported and not
        // silently ignored.
        if (argument.startsWith(u'-') && argument != QLatin1String("-"))
            return badArguments(err, QStringLiteral("--history goes with no other option"));
        positional << argument;
    }
    return listHistory(positional, out, err, clock);
}

// What the command line asks for.
enum class Mode
{
    List,
    Next,
    Check,
    Export
};

// What readOptions has gathered, before any date in it is looked at: positional still holds the
// typed words, whose meaning depends on the mode (dates, or the output file of an export).
struct Options
{
    Mode mode = Mode::List;
    bool walk = false;
    // Kept apart from the name, so that an empty name given with --db is refused and does not fall
    // back to the default file.
    bool haveDatabase = false;
    QString database;
    QStringList positional;
    // Empty means that the program's setting applies; 0 is a value of its own and switches
    // catching up off.
    std::optional<int> catchUpMinutes;
    QString format; // of --export: "ics" or "csv"
};

// The outcome of a step of the command: nothing to go on with (an exit code) or the step's result.
template <typename T> struct Step
{
    // Without a value the caller must stop and return exitCode, which can be 0: help was printed
    // and there is nothing more to do.
    std::optional<T> value;
    int exitCode = 0;
};

// Reads the words once from left to right; an option with a value moves the index past it.
// Conflicts that depend on the order of the options are checked after the loop, when all of them
// are known.
Step<Options> readOptions(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    Options o;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(u'-')) {
            o.positional << argument;
        } else if (argument == QLatin1String("--")) {
            // Everything after "--" is positional, which lets an argument that begins with a dash
            // through.
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            out << helpText();
            out.flush();
            return {std::nullopt, 0};
        } else if (argument == QLatin1String("--db")) {
            if (i + 1 >= arguments.size())
                return {std::nullopt, badArguments(err, QStringLiteral("--db needs a file"))};
            // The next word is taken whatever it looks like, so "--db --walk" names a file called
            // --walk.
            o.database = arguments.at(++i);
            o.haveDatabase = true;
        } else if (argument.startsWith(QLatin1String("--db="))) {
            // "--db=" is five characters long, so "--db=plan.mdb" leaves "plan.mdb"; an empty rest
            // is refused after the loop.
            o.database = argument.mid(5);
            o.haveDatabase = true;
        } else if (argument == QLatin1String("--catch-up-minutes") ||
                   argument.startsWith(QLatin1String("--catch-up-minutes="))) {
            QString value;
            // Both "--catch-up-minutes=30" and "--catch-up-minutes 30" end up as the text "30".
            // With no value at all the text stays empty, fails to convert, and gets the same
            // refusal as a wrong number.
            if (argument.contains(u'='))
                value = argument.mid(argument.indexOf(u'=') + 1);
            else if (i + 1 < arguments.size())
                value = arguments.at(++i);
            bool ok = false;
            const int minutes = value.toInt(&ok);
            if (!ok || minutes < 0 || minutes > MaxCatchUpMinutes)
                return {std::nullopt, badArguments(err, QStringLiteral("--catch-up-minutes needs a whole number from 0 "
                                                                       "to %1")
                                                            .arg(MaxCatchUpMinutes))};
            o.catchUpMinutes = minutes;
        } else if (argument == QLatin1String("--export")) {
            // The format is checked before it is consumed, and only as a separate word;
            // "--export=ics" matches no branch and ends as an unknown option.
            if (i + 1 >= arguments.size() ||
                (arguments.at(i + 1) != QLatin1String("ics") && arguments.at(i + 1) != QLatin1String("csv")))
                return {std::nullopt, badArguments(err, QStringLiteral("--export needs ics or csv"))};
            // A mode once chosen is not replaced, so a second --export is refused here too.
            if (o.mode != Mode::List)
                return {std::nullopt,
                        badArguments(err, QStringLiteral("--export goes with neither --next nor --check"))};
            o.format = arguments.at(++i);
            o.mode = Mode::Export;
        } else if (argument == QLatin1String("--walk")) {
            o.walk = true;
        } else if (argument == QLatin1String("--next") || argument == QLatin1String("--check")) {
            const Mode wanted = argument == QLatin1String("--next") ? Mode::Next : Mode::Check;
            // Repeating the same mode is accepted; only two different ones clash.
            if (o.mode != Mode::List && o.mode != wanted)
                return {std::nullopt, badArguments(err, QStringLiteral("--next, --check and --export go apart"))};
            o.mode = wanted;
        } else {
            return {std::nullopt, badArguments(err, QStringLiteral("unknown option %1").arg(argument))};
        }
    }
    if (o.haveDatabase && o.database.isEmpty())
        return {std::nullopt, badArguments(err, QStringLiteral("--db needs a file"))};
    if (o.mode == Mode::Export && o.positional.size() > 1)
        return {std::nullopt, badArguments(err, QStringLiteral("--export takes at most one FILE"))};
    // Tested after the loop because --walk may come before the mode it clashes with, as in "--walk
    // --next".
    if (o.walk && o.mode != Mode::List)
        return {std::nullopt,
                badArguments(err, QStringLiteral("--walk lists a range; it goes with neither --next nor --check"))};
    return {o, 0};
}

// Both ends are inclusive minutes.
struct Range
{
    DateStamp from = 0;
    DateStamp to = 0; // for a list only
};

// FROM and TO from the positional arguments; without them, from the first minute whose pass has not begun.
Step<Range> readRange(const Options& o, QTextStream& err, const Clock& clock)
{
    const QStringList& positional = o.positional;
    const DateStamp now = minuteStamp(firstMinuteNotBegun(NowStamp(clock)));
    // Writes the refusal itself, which is why callers that get nothing back return a bare 2;
    // calling badArguments again would print a second line.
    const auto fromText = [&](qsizetype i) -> std::optional<DateStamp> {
        const std::optional<DateStamp> first = parseRangeEnd(positional.at(i), End::First, clock);
        if (!first)
            badArguments(err, refusedEnd("FROM ", positional.at(i)));
        return first;
    };
    Range range;
    // These modes look ahead from one moment, so only from is filled and to stays 0. An export
    // does not come this way, because run handles it before any range is read.
    if (o.mode != Mode::List) {
        if (positional.size() > 1)
            return {
                std::nullopt,
                badArguments(err, QStringLiteral("expected at most FROM, got %1 arguments").arg(positional.size()))};
        if (positional.isEmpty()) {
            range.from = now;
        } else {
            const std::optional<DateStamp> first = fromText(0);
            if (!first)
                return {std::nullopt, 2};
            range.from = *first;
        }
        return {range, 0};
    }
    if (positional.isEmpty()) {
        range.from = now;
        // TO is inclusive, so one minute is taken off: from 2025-03-01T08:00 the list ends at
        // 2025-03-08T07:59, which is 7 x 1440 = 10080 minutes.
        range.to = minuteStamp(minuteNumber(now) + 7 * MinutesPerDay - 1);
    } else if (positional.size() == 1) {
        // A single minute is no range, so "2025-03-01T08:00" alone is refused. A text that cannot
        // be read passes this test and is reported just below with the more fitting reason.
        if (const std::optional<RangeEnd> one = readRangeEnd(positional.at(0), clock); one && !one->isDay)
            return {std::nullopt, badArguments(err, QStringLiteral("expected FROM and TO, or one day"))};
        const std::optional<DateStamp> first = parseRangeEnd(positional.at(0), End::First, clock);
        if (!first)
            return {std::nullopt, badArguments(err, refusedEnd("", positional.at(0)))};
        range.from = *first;
        // The result is used without a test because the same text has just been read as First;
        // Last changes which minute comes back, not whether there is one.
        range.to = *parseRangeEnd(positional.at(0), End::Last, clock);
    } else if (positional.size() == 2) {
        const std::optional<DateStamp> first = fromText(0);
        if (!first)
            return {std::nullopt, 2};
        const std::optional<DateStamp> last = parseRangeEnd(positional.at(1), End::Last, clock);
        if (!last)
            return {std::nullopt, badArguments(err, refusedEnd("TO ", positional.at(1)))};
        range.from = *first;
        range.to = *last;
    } else {
        return {std::nullopt,
                badArguments(err, QStringLiteral("expected FROM and TO, got %1 arguments").arg(positional.size()))};
    }
    // FROM equal to TO is allowed and lists that one minute.
    if (stampSeconds(range.to) < stampSeconds(range.from))
        return {std::nullopt, badArguments(err, QStringLiteral("TO lies before FROM"))};
    // The limit is the same calendar date and time MaxYears later, not a count of days, so leap
    // years do not shift it. A TO exactly on the limit still passes.
    const DateStamp limit =
        MakeDate(YearOf(range.from) + MaxYears, MonthOf(range.from), DayOf(range.from)) + TimeOf(range.from);
    if (stampSeconds(range.to) > stampSeconds(limit))
        return {std::nullopt, badArguments(err, QStringLiteral("TO lies more than %1 years after FROM").arg(MaxYears))};
    return {range, 0};
}

// The schedule file read into the snapshot, read-only, as the program reads it.
int openSchedule(const QString& database, ScheduleSnapshot& snapshot, QTextStream& err)
{
    // Returns 0 with the snapshot filled, or 1 with the reason already on err, so callers test the
    // result and pass it on unchanged.
    const QFileInfo file(database);
    // The loader opens read-only, but a missing file is refused here so that nothing, not even an empty
    // database, is ever created in its place.
    if (!file.exists()) {
        err << "tickwell-agenda: " << QDir::toNativeSeparators(database) << ": no such file\n";
        err.flush();
        return 1;
    }
    // A folder exists as well, so it needs a test and a message of its own.
    if (!file.isFile()) {
        err << "tickwell-agenda: " << QDir::toNativeSeparators(database) << ": not a file\n";
        err.flush();
        return 1;
    }
    DiscardCaption caption;
    RecordingMessages messages;
    ScheduleLoader loader(database, snapshot, caption, messages);
    // The tool never changes the file, not even to roll back a save cut short.
    loader.setLeaveFileAlone(true);
    if (!loader.LoadSchedules()) {
        // The text the loader meant for the user comes first; its lastError is used when no
        // message was shown.
        const QString reason = messages.last().isEmpty() ? loader.lastError() : messages.last();
        err << "tickwell-agenda: " << oneLine(reason) << '\n';
        err.flush();
        return 1;
    }
    // Reading from a copy is a success with a note: the rows are usable, so 0 is still returned.
    if (loader.readFromACopy()) {
        err << "tickwell-agenda: note: a save to " << QDir::toNativeSeparators(database)
            << " was cut short (its journal is beside it); the rows are those of its last finished save, read from "
               "a copy, and the file is left as it is (Tickwell rolls the save back when it next reads the file)\n";
        err.flush();
    }
    return 0;
}

// --export ics|csv [FILE]: the table written for other programs, to FILE (replaced whole, or left as it was when
// the writing fails) or to the standard output.
int exportTable(const Options& o, const QString& database, QTextStream& out, QTextStream& err, const Clock& clock)
{
    // The snapshot is loaded for both formats, so a CSV export gets the same refusals and notes
    // about the file as an iCalendar one, although its rows are read from the database again
    // below.
    ScheduleSnapshot snapshot;
    if (const int failed = openSchedule(database, snapshot, err))
        return failed;
    QByteArray bytes;
    if (o.format == QLatin1String("ics")) {
        QStringList skipped;
        bytes = CalendarExport::writeIcs(snapshot, Today(clock), NowStamp(clock), &skipped);
        // What the writer reports as skipped goes to err and does not change the exit code, so the
        // calendar text on out stays unmixed.
        for (const QString& line : skipped)
            err << "tickwell-agenda: " << line << '\n';
        err.flush();
    } else {
        // CSV gives the columns as stored, so it reads the database directly, read-only, and not
        // the snapshot. Whichever of the two calls fails leaves its reason in the one error
        // string.
        RecordDatabase db;
        QString error;
        if (!db.OpenDatabase(database, RecordDatabase::Access::ReadOnly, RecordStore::LoaderBusyTimeoutMs, &error) ||
            !CalendarExport::writeCsv(db, &bytes, &error)) {
            err << "tickwell-agenda: " << oneLine(error) << '\n';
            err.flush();
            return 1;
        }
    }
    // A missing OUTFILE is carried on as "-", so the standard output is chosen in one place.
    const QString target = o.positional.isEmpty() ? QStringLiteral("-") : o.positional.at(0);
    if (target == QLatin1String("-")) {
        // Text still waiting in the stream has to leave before the bytes are written through a
        // second handle on stdout, or the two could come out in the wrong order.
        out.flush();
        QFile standardOutput;
        // The finished bytes are written as they are, past the text stream and its encoding. A
        // short write counts as a failure, so a cut-off export does not end with 0.
        if (!standardOutput.open(stdout, QIODevice::WriteOnly) || standardOutput.write(bytes) != bytes.size()) {
            err << "tickwell-agenda: the standard output cannot be written\n";
            err.flush();
            return 1;
        }
        return 0;
    }
    // QSaveFile writes to a temporary file and puts it in the target's place only at commit. A
    // failure in any of the three steps therefore leaves an existing target with its old contents.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err << "tickwell-agenda: " << QDir::toNativeSeparators(target) << ": " << file.errorString() << '\n';
        err.flush();
        return 1;
    }
    return 0;
}

} // namespace

// Takes the steps in an order that matters: the history goes first because it has its own options,
// an export goes before readRange because its argument is a file and not a date, and the range is
// read before the schedule, so a bad command line ends with 2 without the file being opened. Rows
// found by --check are output and not a failure: the result is still 0.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const std::function<QString()>& defaultDatabase, const Clock& clock, bool endsWithTheProcess)
{
    // The history reads no schedule file: it takes only its range.
    if (arguments.contains(QLatin1String("--history")))
        return runHistory(arguments, out, err, clock);

    const Step<Options> options = readOptions(arguments, out, err);
    if (!options.value)
        return options.exitCode;
    const Options& o = *options.value;
    if (o.mode == Mode::Export)
        return exportTable(o, o.haveDatabase ? o.database : defaultDatabase(), out, err, clock);
    const Step<Range> range = readRange(o, err, clock);
    if (!range.value)
        return range.exitCode;

    // The program's own limit unless the command line names one.
    const int catchUpMinutes = o.catchUpMinutes ? *o.catchUpMinutes : ReadCatchUpMinutes(SettingsStore());
    // Taken apart cell by cell, a large table takes a good part of the time of a day's list; a process that ends
    // right after leaves that to the system, which takes the whole memory back at once.
    auto held = std::make_unique<ScheduleSnapshot>();
    // The reference is taken before held is moved from. Moving a unique_ptr hands over the
    // ownership and leaves the object where it is, so snapshot stays valid in both cases.
    ScheduleSnapshot& snapshot = *held;
    if (endsWithTheProcess) {
        static std::unique_ptr<ScheduleSnapshot> leftToTheEnd;
        leftToTheEnd = std::move(held);
    }
    if (const int failed = openSchedule(o.haveDatabase ? o.database : defaultDatabase(), snapshot, err))
        return failed;
    switch (o.mode) {
    case Mode::List:
        if (o.walk)
            runPasses(snapshot, range.value->from, range.value->to, out, catchUpMinutes);
        else
            searchFirings(snapshot, range.value->from, range.value->to, out, catchUpMinutes);
        break;
    case Mode::Next:
        listNextFirings(snapshot, range.value->from, out, catchUpMinutes);
        break;
    case Mode::Check:
        listSilentRows(snapshot, range.value->from, out);
        break;
    // Already handled before the range was read; the case is listed so that the switch names every
    // Mode.
    case Mode::Export:
        break;
    }
    return 0;
}

} // namespace Agenda
