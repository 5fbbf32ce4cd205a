#include "engine/Agenda.h"

#include "data/ScheduleLoader.h"
#include "engine/EngineState.h"
#include "engine/OccurrenceRules.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Agenda {

namespace {

constexpr qint64 MinutesPerDay = 1440;

// Whole minutes since the epoch of DateStamp; exact for the minute stamps this tool makes.
qint64 minuteNumber(DateStamp moment)
{
    return StampSeconds(moment) / 60;
}

DateStamp minuteStamp(qint64 number)
{
    const qint64 day = number / MinutesPerDay;
    const int minuteOfDay = static_cast<int>(number % MinutesPerDay);
    return static_cast<double>(day) + MakeTime(minuteOfDay / 60, minuteOfDay % 60, 0);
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
        m_out << formatMinute(m_state.PassMoment) << '\t' << row << '\t' << kind << '\t'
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

qint64 runPasses(ScheduleSnapshot& snapshot, DateStamp from, DateStamp to, QTextStream& out)
{
    EngineState state;
    ManualClock clock;
    FiringPrinter printer(snapshot, state, out);
    OccurrenceRules rules(snapshot, state, clock, printer);
    const qint64 last = minuteNumber(to);
    for (qint64 minute = minuteNumber(from); minute <= last; ++minute) {
        const DateStamp moment = minuteStamp(minute);
        clock.set(moment);
        state.PassMoment = moment;
        const qint64 rows = snapshot.ScheduleRowCount;
        for (qint64 row = 0; row < rows; ++row)
            rules.EvaluateRow(row);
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
        "as a minute pass at its second 00, with the date and time of that moment, by the same rules as the\n"
        "running program. Minutes are those of the calendar, each once: the hour that a change to summer\n"
        "time skips is listed, and the hour that the change back repeats is listed once.\n"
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
