#include "engine/Agenda.h"

#include "data/ScheduleLoader.h"
#include "engine/CatchUp.h"
#include "engine/EngineState.h"
#include "engine/MinuteLedger.h"
#include "engine/OccurrenceRules.h"
#include "engine/OccurrenceSearch.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace Agenda {

namespace {

constexpr qint64 MinutesPerDay = 1440;

QString blankedText(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

// Writes each firing as it happens, so the lines come in pass order and then row order.
class FiringPrinter final : public RowActions
{
public:
    FiringPrinter(const ScheduleSnapshot& snapshot, const EngineState& state, QTextStream& out)
        : m_snapshot(snapshot), m_state(state), m_out(out)
    {
    }

    void ShowReminder(qsizetype row, const EvaluatedRow& evaluated) override { print(row, evaluated, "message"); }
    void LaunchProgram(qsizetype row, const EvaluatedRow& evaluated) override { print(row, evaluated, "program"); }

    qint64 count() const { return m_count; }

private:
    void print(qsizetype row, const EvaluatedRow& evaluated, const char* kind)
    {
        ++m_count;
        // The minute the program fires the row in: a row due in an hour that the clocks skip comes at the first
        // minute after it.
        m_out << formatMinute(m_state.PassMinute) << '\t' << row << '\t' << kind << '\t'
              << (evaluated.IsFinal ? "final" : "-") << '\t'
              << blankedText(m_snapshot.ScheduleRows.at(Col::MessageTxt, row).toText()) << '\n';
    }

    const ScheduleSnapshot& m_snapshot;
    const EngineState& m_state;
    QTextStream& m_out;
    qint64 m_count = 0;
};

class DiscardCaption final : public CaptionSink
{
public:
    void setCaption(const QString&) override {}
};

class RecordingMessages final : public MessageBox
{
public:
    void show(const QString& text, const QString&) override { m_last = text; }
    const QString& last() const { return m_last; }

private:
    QString m_last;
};

QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.remove(u'\r');
    return text;
}

int badArguments(QTextStream& err, const QString& reason)
{
    err << "tickwell-agenda: " << reason << "; " << usage() << '\n';
    err.flush();
    return 2;
}

} // namespace

std::optional<DateStamp> parseMinute(QStringView text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.capturedView(1).toInt();
    const int month = match.capturedView(2).toInt();
    const int day = match.capturedView(3).toInt();
    const int hour = match.capturedView(4).toInt();
    const int minute = match.capturedView(5).toInt();
    if (year < 1900 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59)
        return std::nullopt;
    // Day 0 of the next month is the last day of this one.
    if (day > DayOf(MakeDate(year, month + 1, 0)))
        return std::nullopt;
    return MakeDate(year, month, day) + MakeTime(hour, minute, 0);
}

QString formatMinute(DateStamp moment)
{
    // Written by hand: the tool writes one of these per line, and a printf-style format costs more than the
    // search of the line.
    const int year = YearOf(moment);
    if (year < 0 || year > 9999)
        return QString::asprintf("%04d-%02d-%02dT%02d:%02d", year, MonthOf(moment), DayOf(moment), HourOf(moment),
                                 MinuteOf(moment));
    char text[16];
    const auto two = [&](int at, int value) {
        text[at] = static_cast<char>('0' + value / 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(0, year / 100);
    two(2, year % 100);
    text[4] = '-';
    two(5, MonthOf(moment));
    text[7] = '-';
    two(8, DayOf(moment));
    text[10] = 'T';
    two(11, HourOf(moment));
    text[13] = ':';
    two(14, MinuteOf(moment));
    return QString::fromLatin1(text, 16);
}

namespace {

// Whether a local wall-clock minute exists in the time zone: not in the hour that the clocks skip when they go
// forward. Only days whose offset from UTC changes are looked at minute by minute.
class LocalMinutes
{
public:
    bool exists(qint64 minute)
    {
        const DateStamp moment = MinuteStamp(minute);
        const QDate date(YearOf(moment), MonthOf(moment), DayOf(moment));
        if (date != m_day) {
            m_day = date;
            const QDateTime start(date, QTime(0, 0), Qt::LocalTime);
            const QDateTime next(date.addDays(1), QTime(0, 0), Qt::LocalTime);
            m_changes = !start.isValid() || !next.isValid() || start.offsetFromUtc() != next.offsetFromUtc();
        }
        if (!m_changes)
            return true;
        const QTime time(HourOf(moment), MinuteOf(moment));
        const QDateTime local(date, time, Qt::LocalTime);
        // Qt moves a time in the gap to an existing one (or calls it invalid); either way it is not this minute.
        return local.isValid() && local.date() == date && local.time() == time;
    }

private:
    QDate m_day;
    bool m_changes = false;
};

} // namespace

qint64 runPasses(ScheduleSnapshot& snapshot, DateStamp from, DateStamp to, QTextStream& out)
{
    // The program's own pass loop: the rules read the pass moment, and a range of minutes fires each row once,
    // for its latest due minute.
    EngineState state;
    PassMomentClock clock(state);
    FiringPrinter printer(snapshot, state, out);
    OccurrenceRules rules(snapshot, state, clock, printer);
    rules.setReadingsAtPassMoment(true);
    LatestDueScan scan(state, rules);
    LocalMinutes local;
    const qint64 last = minuteNumberOf(to);
    for (qint64 minute = minuteNumberOf(from); minute <= last;) {
        // The minutes the clocks skip are caught up at the next minute that exists, as the running program
        // catches them up when its clock jumps over them. Those at the very end of the range fire after it.
        qint64 end = minute;
        while (end < last && !local.exists(end))
            ++end;
        if (!local.exists(end))
            break;
        scan.start(MinuteRange{minute, end, std::nullopt}, static_cast<qsizetype>(snapshot.ScheduleRowCount));
        scan.step(std::numeric_limits<qint64>::max());
        FireDue(scan.firings(), MinuteStamp(end), state, rules, nullptr);
        minute = end + 1;
    }
    out.flush();
    return printer.count();
}

qint64 searchFirings(ScheduleSnapshot& snapshot, DateStamp from, DateStamp to, QTextStream& out)
{
    OccurrenceSearch search(snapshot);
    const ScheduleGrid& grid = snapshot.ScheduleRows;
    LocalMinutes local;
    const qint64 last = minuteNumberOf(to);
    qint64 count = 0;
    const auto print = [&](qint64 passMinute, const Firing& f) {
        out << formatMinute(minuteMoment(passMinute)) << '\t' << f.row << '\t' << (f.message ? "message" : "program")
            << '\t' << (f.IsFinal ? "final" : "-") << '\t' << blankedText(grid.at(Col::MessageTxt, f.row).toText())
            << '\n';
        ++count;
    };
    // The pass a minute belongs to: the minute itself, or for a minute that the clocks skip the first minute
    // after it that exists, where the program catches it up (none within the range: it fires after the range).
    const auto passOf = [&](qint64 minute) -> std::optional<qint64> {
        qint64 end = minute;
        while (end < last && !local.exists(end))
            ++end;
        return local.exists(end) ? std::optional<qint64>(end) : std::nullopt;
    };
    // A week at a time, so that a long range of a large table never holds all its firings at once. A week ends
    // on a minute that exists, so that a skipped hour is never split between two of them.
    constexpr qint64 Span = 7 * MinutesPerDay;
    std::vector<const Firing*> caughtUp;
    for (qint64 first = minuteNumberOf(from); first <= last;) {
        qint64 chunkLast = std::min(last, first + Span - 1);
        while (chunkLast < last && !local.exists(chunkLast))
            ++chunkLast;
        const std::vector<Firing> firings = search.firingsBetween(first, chunkLast);
        for (size_t i = 0; i < firings.size();) {
            const qint64 minute = firings[i].minute;
            if (local.exists(minute)) {
                print(minute, firings[i++]);
                continue;
            }
            // The firings of one catch-up: from the skipped minutes up to the first minute that exists, each
            // row once, for its latest due minute, in row order.
            const std::optional<qint64> pass = passOf(minute);
            size_t j = i;
            while (j < firings.size() && pass && firings[j].minute <= *pass)
                ++j;
            if (!pass) {
                i = firings.size();
                break;
            }
            caughtUp.clear();
            for (size_t k = i; k < j; ++k) {
                auto same = std::find_if(caughtUp.begin(), caughtUp.end(),
                                         [&](const Firing* c) { return c->row == firings[k].row; });
                if (same == caughtUp.end())
                    caughtUp.push_back(&firings[k]);
                else
                    *same = &firings[k];
            }
            std::sort(caughtUp.begin(), caughtUp.end(), [](const Firing* a, const Firing* b) { return a->row < b->row; });
            for (const Firing* f : caughtUp)
                print(*pass, *f);
            i = j;
        }
        first = chunkLast + 1;
    }
    out.flush();
    return count;
}

void listNextFirings(ScheduleSnapshot& snapshot, DateStamp from, QTextStream& out)
{
    const OccurrenceSearch search(snapshot);
    const ScheduleGrid& grid = snapshot.ScheduleRows;
    const qint64 first = minuteNumberOf(from);
    for (qsizetype row = 0; row < search.rowCount(); ++row) {
        const std::optional<qint64> next = search.nextFiring(row, first);
        out << row << '\t' << (next ? formatMinute(minuteMoment(*next)) : QStringLiteral("never")) << '\t'
            << (grid.at(Col::MsgFlag, row).isTrue() ? "message" : "program") << '\t'
            << blankedText(grid.at(Col::MessageTxt, row).toText()) << '\n';
    }
    out.flush();
}

void listSilentRows(ScheduleSnapshot& snapshot, DateStamp from, QTextStream& out)
{
    const OccurrenceSearch search(snapshot);
    const qint64 first = minuteNumberOf(from);
    static const char* const columns[Col::Count] = {"MsgFlag",    "RunWindow", "MessageTxt", "StartTime",
                                                    "RepeatTime", "EndTime",   "CycleNo",    "CyclePeriod"};
    for (qsizetype row = 0; row < search.rowCount(); ++row) {
        if (const std::optional<SilentRow> silent = silentRow(snapshot.ScheduleRows, row, search.decoded(row), first))
            out << row << '\t' << columns[silent->column] << '\t' << silent->reason << '\n';
    }
    out.flush();
}

QString usage()
{
    return QStringLiteral(
        "usage: tickwell-agenda [--db FILE] [--walk] [FROM TO | DAY]; tickwell-agenda --next [--db FILE] "
        "[FROM]; tickwell-agenda --check [--db FILE] [FROM] (FROM and TO as YYYY-MM-DDTHH:MM, "
        "YYYY-MM-DD, today or tomorrow)");
}

QString helpText()
{
    return QStringLiteral(
        "usage: tickwell-agenda [--db FILE] [--walk] [FROM TO | DAY]\n"
        "       tickwell-agenda --next [--db FILE] [FROM]\n"
        "       tickwell-agenda --check [--db FILE] [FROM]\n"
        "\n"
        "Lists the schedule items that Tickwell would fire in every minute from FROM to TO inclusive.\n"
        "FROM and TO are local minutes written YYYY-MM-DDTHH:MM (for example 2025-03-01T08:00), or days\n"
        "written YYYY-MM-DD, today or tomorrow: a day as FROM starts at its 00:00, as TO ends at its 23:59.\n"
        "One DAY alone lists that whole day; with no range at all the tool lists the next seven days from\n"
        "now. A range may span at most 100 years.\n"
        "\n"
        "The schedule file is read once, as the program reads it, and never changed. Each minute is checked\n"
        "as a minute pass at its second 00, with the date and time of that moment, by the same rules and the\n"
        "same pass loop as the running program, so the list is exactly what Tickwell fires, minute by minute,\n"
        "also on the days the clocks change. Each wall-clock minute counts once: the hour that the change\n"
        "back to winter time repeats is listed once. The minutes that the change to summer time skips do\n"
        "not exist; what falls due in them is listed at the first minute after them, each row once for its\n"
        "latest due minute, as Tickwell catches them up (a row due at 02:30 on the night the clocks skip\n"
        "from 02:00 to 03:00 is listed at 03:00).\n"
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
        "its cycle meets no minute, or a cell cannot be read), \"message\" or \"program\", and the text.\n"
        "Firings after the year 9999 are not looked for.\n"
        "\n"
        "--check lists only the rows that cannot fire at or after FROM (by default now): the row number,\n"
        "the column at fault and the reason in plain words. It prints nothing when every row can still fire.\n"
        "\n"
        "Options:\n"
        "  --db FILE   the schedule file to read; by default the TWell.mdb that Tickwell itself uses, found\n"
        "              from the folder of this program, which is installed beside tickwell\n"
        "  --walk      check every minute of the range by the rules, as the running program does\n"
        "  --next      the next firing of every row\n"
        "  --check     the rows that stay silent, and why\n"
        "  --help      show this text\n"
        "\n"
        "Exit status: 0 done, 1 the schedule file cannot be read, 2 a bad command line.\n");
}

namespace {

enum class End
{
    First,
    Last
};

// A minute, or a day (YYYY-MM-DD, today, tomorrow) standing for its first or its last minute.
std::optional<DateStamp> parseRangeEnd(const QString& text, End end, const Clock& clock)
{
    if (const std::optional<DateStamp> minute = parseMinute(text))
        return minute;
    std::optional<DateStamp> day;
    if (text == QLatin1String("today")) {
        day = Today(clock);
    } else if (text == QLatin1String("tomorrow")) {
        day = Today(clock) + 1;
    } else {
        day = parseMinute(text + QStringLiteral("T00:00"));
        if (!day || text.size() != 10)
            return std::nullopt;
    }
    return end == End::First ? *day : *day + MakeTime(23, 59, 0);
}

// The pass moment of the first minute that has not begun yet, or of this one at its second 00.
DateStamp nextMinuteMoment(const Clock& clock)
{
    const qint64 seconds = StampSeconds(NowStamp(clock));
    return minuteMoment(seconds / 60 + (seconds % 60 != 0 ? 1 : 0));
}

} // namespace

int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const std::function<QString()>& defaultDatabase, const Clock& clock)
{
    enum class Mode
    {
        List,
        Next,
        Check
    };
    Mode mode = Mode::List;
    bool walk = false;
    QString database;
    bool haveDatabase = false;
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(u'-')) {
            positional << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            out << helpText();
            out.flush();
            return 0;
        } else if (argument == QLatin1String("--db")) {
            if (i + 1 >= arguments.size())
                return badArguments(err, QStringLiteral("--db needs a file"));
            database = arguments.at(++i);
            haveDatabase = true;
        } else if (argument.startsWith(QLatin1String("--db="))) {
            database = argument.mid(5);
            haveDatabase = true;
        } else if (argument == QLatin1String("--walk")) {
            walk = true;
        } else if (argument == QLatin1String("--next") || argument == QLatin1String("--check")) {
            const Mode wanted = argument == QLatin1String("--next") ? Mode::Next : Mode::Check;
            if (mode != Mode::List && mode != wanted)
                return badArguments(err, QStringLiteral("--next and --check go apart"));
            mode = wanted;
        } else {
            return badArguments(err, QStringLiteral("unknown option %1").arg(argument));
        }
    }
    if (haveDatabase && database.isEmpty())
        return badArguments(err, QStringLiteral("--db needs a file"));
    if (walk && mode != Mode::List)
        return badArguments(err, QStringLiteral("--walk lists a range; it goes with neither --next nor --check"));

    DateStamp from = 0;
    DateStamp to = 0;
    if (mode != Mode::List) {
        if (positional.size() > 1)
            return badArguments(err, QStringLiteral("expected at most FROM, got %1 arguments").arg(positional.size()));
        if (positional.isEmpty()) {
            from = nextMinuteMoment(clock);
        } else {
            const std::optional<DateStamp> first = parseRangeEnd(positional.at(0), End::First, clock);
            if (!first)
                return badArguments(err, QStringLiteral("FROM \"%1\" is no minute YYYY-MM-DDTHH:MM or day YYYY-MM-DD")
                                             .arg(positional.at(0)));
            from = *first;
        }
    } else if (positional.isEmpty()) {
        from = nextMinuteMoment(clock);
        to = minuteMoment(minuteNumberOf(from) + 7 * MinutesPerDay - 1);
    } else if (positional.size() == 1) {
        if (parseMinute(positional.at(0)))
            return badArguments(err, QStringLiteral("expected FROM and TO, or one day"));
        const std::optional<DateStamp> first = parseRangeEnd(positional.at(0), End::First, clock);
        if (!first)
            return badArguments(err,
                                QStringLiteral("\"%1\" is no day YYYY-MM-DD, today or tomorrow").arg(positional.at(0)));
        from = *first;
        to = *parseRangeEnd(positional.at(0), End::Last, clock);
    } else if (positional.size() == 2) {
        const std::optional<DateStamp> first = parseRangeEnd(positional.at(0), End::First, clock);
        if (!first)
            return badArguments(
                err,
                QStringLiteral("FROM \"%1\" is no minute YYYY-MM-DDTHH:MM or day YYYY-MM-DD").arg(positional.at(0)));
        const std::optional<DateStamp> last = parseRangeEnd(positional.at(1), End::Last, clock);
        if (!last)
            return badArguments(
                err, QStringLiteral("TO \"%1\" is no minute YYYY-MM-DDTHH:MM or day YYYY-MM-DD").arg(positional.at(1)));
        from = *first;
        to = *last;
    } else {
        return badArguments(err, QStringLiteral("expected FROM and TO, got %1 arguments").arg(positional.size()));
    }
    if (mode == Mode::List) {
        if (StampSeconds(to) < StampSeconds(from))
            return badArguments(err, QStringLiteral("TO lies before FROM"));
        const DateStamp limit = MakeDate(YearOf(from) + MaxYears, MonthOf(from), DayOf(from)) + TimeOf(from);
        if (StampSeconds(to) > StampSeconds(limit))
            return badArguments(err, QStringLiteral("TO lies more than %1 years after FROM").arg(MaxYears));
    }

    if (!haveDatabase)
        database = defaultDatabase();
    const QFileInfo file(database);
    // The loader opens read-only, but a missing file is refused here so that nothing, not even an empty
    // database, is ever created in its place.
    if (!file.exists()) {
        err << "tickwell-agenda: " << QDir::toNativeSeparators(database) << ": no such file\n";
        err.flush();
        return 1;
    }
    if (!file.isFile()) {
        err << "tickwell-agenda: " << QDir::toNativeSeparators(database) << ": not a file\n";
        err.flush();
        return 1;
    }

    ScheduleSnapshot snapshot;
    DiscardCaption caption;
    RecordingMessages messages;
    ScheduleLoader loader(database, snapshot, caption, messages);
    if (!loader.LoadSchedules()) {
        const QString reason = messages.last().isEmpty() ? loader.lastError() : messages.last();
        err << "tickwell-agenda: " << oneLine(reason) << '\n';
        err.flush();
        return 1;
    }
    switch (mode) {
    case Mode::List:
        if (walk)
            runPasses(snapshot, from, to, out);
        else
            searchFirings(snapshot, from, to, out);
        break;
    case Mode::Next:
        listNextFirings(snapshot, from, out);
        break;
    case Mode::Check:
        listSilentRows(snapshot, from, out);
        break;
    }
    return 0;
}

} // namespace Agenda
