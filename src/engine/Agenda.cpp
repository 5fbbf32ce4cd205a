#include "engine/Agenda.h"

#include "data/ScheduleLoader.h"
#include "engine/CatchUp.h"
#include "engine/EngineState.h"
#include "engine/MinuteLedger.h"
#include "engine/OccurrenceRules.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

namespace Agenda {

namespace {

// Whole minutes since the epoch of DateStamp; exact for the minute stamps this tool makes.
qint64 minuteNumber(DateStamp moment)
{
    return StampSeconds(moment) / 60;
}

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
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d", YearOf(moment), MonthOf(moment), DayOf(moment), HourOf(moment),
                             MinuteOf(moment));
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
    const qint64 last = minuteNumber(to);
    for (qint64 minute = minuteNumber(from); minute <= last;) {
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

QString usage()
{
    return QStringLiteral("usage: tickwell-agenda [--db FILE] FROM TO (FROM and TO as YYYY-MM-DDTHH:MM)");
}

QString helpText()
{
    return QStringLiteral(
        "usage: tickwell-agenda [--db FILE] FROM TO\n"
        "\n"
        "Lists the schedule items that Tickwell would fire in every minute from FROM to TO inclusive.\n"
        "FROM and TO are local minutes written YYYY-MM-DDTHH:MM (for example 2025-03-01T08:00); a range may\n"
        "span at most 100 years.\n"
        "\n"
        "The schedule file is read once, as the program reads it, and never changed. Each minute is checked\n"
        "as a minute pass at its second 00, with the date and time of that moment, by the same rules and the\n"
        "same pass loop as the running program, so the list is exactly what Tickwell fires, minute by minute,\n"
        "also on the days the clocks change. Each wall-clock minute counts once: the hour that the change\n"
        "back to winter time repeats is listed once. The minutes that the change to summer time skips do\n"
        "not exist; what falls due in them is listed at the first minute after them, each row once for its\n"
        "latest due minute, as Tickwell catches them up (a row due at 02:30 on the night the clocks skip\n"
        "from 02:00 to 03:00 is listed at 03:00).\n"
        "\n"
        "Each firing is one line of five fields separated by tabs: the minute (YYYY-MM-DDTHH:MM), the row\n"
        "number (0-based, in table order), \"message\" or \"program\", \"final\" when the minute is the row's\n"
        "last date-time (its EndTime, or its StartTime when it has none) or else \"-\", and the row's message\n"
        "text or command line, with tabs and line breaks written as blanks.\n"
        "\n"
        "Options:\n"
        "  --db FILE   the schedule file to read; by default the TWell.mdb that Tickwell itself uses, found\n"
        "              from the folder of this program, which is installed beside tickwell\n"
        "  --help      show this text\n"
        "\n"
        "Exit status: 0 done, 1 the schedule file cannot be read, 2 a bad command line.\n");
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const std::function<QString()>& defaultDatabase)
{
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
        } else {
            return badArguments(err, QStringLiteral("unknown option %1").arg(argument));
        }
    }
    if (haveDatabase && database.isEmpty())
        return badArguments(err, QStringLiteral("--db needs a file"));
    if (positional.size() != 2)
        return badArguments(err, QStringLiteral("expected FROM and TO, got %1 argument(s)").arg(positional.size()));
    const std::optional<DateStamp> from = parseMinute(positional.at(0));
    if (!from)
        return badArguments(err, QStringLiteral("FROM \"%1\" is not a minute YYYY-MM-DDTHH:MM").arg(positional.at(0)));
    const std::optional<DateStamp> to = parseMinute(positional.at(1));
    if (!to)
        return badArguments(err, QStringLiteral("TO \"%1\" is not a minute YYYY-MM-DDTHH:MM").arg(positional.at(1)));
    if (StampSeconds(*to) < StampSeconds(*from))
        return badArguments(err, QStringLiteral("TO lies before FROM"));
    const DateStamp limit = MakeDate(YearOf(*from) + MaxYears, MonthOf(*from), DayOf(*from)) + TimeOf(*from);
    if (StampSeconds(*to) > StampSeconds(limit))
        return badArguments(err, QStringLiteral("TO lies more than %1 years after FROM").arg(MaxYears));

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
    runPasses(snapshot, *from, *to, out);
    return 0;
}

} // namespace Agenda
