#include "engine/Agenda.h"

#include "engine/EngineState.h"
#include "engine/LatestDueScan.h"
#include "engine/MinuteLedger.h"
#include "engine/OccurrenceSearch.h"
#include "engine/SnapshotEvaluator.h"
#include "time/LocalMinutes.h"
#include "time/RecurrenceRule.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <limits>

namespace Agenda {

namespace {

QString blankedText(QString text)
{
    // Tabs, line breaks and the other control characters (a NUL of a damaged cell) would break a line in two or
    // its columns apart.
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\u2028' || c == u'\u2029')
            c = u' ';
    }
    return text;
}

// The row's MessageTxt at the end of a line, with the control characters that would break the line in two or its
// columns apart blanked, as blankedText does it.
void appendBlankedText(QString& line, const ScheduleGrid& grid, qsizetype row)
{
    const qsizetype from = line.size();
    const Cell& text = grid.at(Col::MessageTxt, row);
    if (text.isText())
        line += text.textValue();
    else
        line += text.toText();
    for (qsizetype i = from; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\u2028' || c == u'\u2029')
            line[i] = u' ';
    }
}

void appendNumber(QString& line, qsizetype n)
{
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(n));
    line += QLatin1StringView(digits, written.ptr);
}

// The lines are put together in one buffer kept from line to line, and a minute's text is made once for all the
// lines of that minute: a day of a large table is thousands of lines, --next one a row.
struct LineBuffer
{
    QString line;
    qint64 minute = std::numeric_limits<qint64>::min();
    QString minuteText;

    QString& start()
    {
        line.resize(0);
        return line;
    }
    const QString& textOf(qint64 passMinute)
    {
        if (minute != passMinute) {
            minute = passMinute;
            minuteText = ::minuteText(minuteStamp(passMinute));
        }
        return minuteText;
    }
};

// One firing's line: the minute the program fires the row in, the row, its kind, "final" or "-", and its text.
void writeFiringLine(QTextStream& out, qint64 passMinute, qsizetype row, bool message, bool isFinal,
                     const ScheduleGrid& grid)
{
    thread_local LineBuffer lines;
    QString& line = lines.start();
    line += lines.textOf(passMinute);
    line += u'\t';
    appendNumber(line, row);
    line += u'\t';
    line += QLatin1StringView(kindWord(message));
    line += isFinal ? QLatin1StringView("\tfinal\t") : QLatin1StringView("\t-\t");
    appendBlankedText(line, grid, row);
    line += u'\n';
    out << line;
}

// Writes each firing as it is carried out, so the lines come in pass order and then row order.
class FiringPrinter final : public RowActions
{
public:
    FiringPrinter(const ScheduleSnapshot& snapshot, const EngineState& state, QTextStream& out)
        : m_snapshot(snapshot), m_state(state), m_out(out)
    {
    }

    void ShowReminder(qsizetype row, const EvaluatedRow& evaluated) override { print(row, evaluated, true); }
    void LaunchProgram(qsizetype row, const EvaluatedRow& evaluated) override { print(row, evaluated, false); }

    qint64 count() const { return m_count; }

private:
    void print(qsizetype row, const EvaluatedRow& evaluated, bool message)
    {
        ++m_count;
        // The minute of the pass, where a row due in an hour that the clocks skip is caught up.
        writeFiringLine(m_out, minuteNumber(m_state.PassMinute), row, message, evaluated.IsFinal,
                        m_snapshot.ScheduleRows);
    }

    const ScheduleSnapshot& m_snapshot;
    const EngineState& m_state;
    QTextStream& m_out;
    qint64 m_count = 0;
};

} // namespace

const char* kindWord(bool message)
{
    return message ? "message" : "program";
}

qint64 runPasses(ScheduleSnapshot& snapshot, DateStamp from, DateStamp to, QTextStream& out, int catchUpMinutes)
{
    // The program's own pass loop: the rows decided at the pass moment, and a range of minutes fires each row once,
    // for its latest due minute.
    EngineState state;
    FiringPrinter printer(snapshot, state, out);
    SnapshotEvaluator rows(snapshot, state, printer);
    LatestDueScan scan(state, rows);
    LocalMinutes local;
    const qint64 last = minuteNumber(to);
    for (qint64 minute = minuteNumber(from); minute <= last;) {
        // The minutes the clocks skip are caught up at the next minute that exists, as the running program
        // catches them up when its clock jumps over them. Those at the very end of the range fire after it.
        const std::optional<qint64> pass = local.existingFrom(minute, last);
        if (!pass)
            break;
        // Not further back than the catch-up limit, as the minute ledger limits it.
        const qint64 first = std::max<qint64>(minute, *pass - std::max(0, catchUpMinutes));
        scan.start(MinuteRange{first, *pass, std::nullopt}, static_cast<qsizetype>(snapshot.ScheduleRowCount));
        scan.step(std::numeric_limits<qint64>::max());
        FireDue(scan.firings(), minuteStamp(*pass), state, rows, nullptr);
        minute = *pass + 1;
    }
    out.flush();
    return printer.count();
}

qint64 searchFirings(ScheduleSnapshot& snapshot, DateStamp from, DateStamp to, QTextStream& out, int catchUpMinutes)
{
    const ScheduleGrid& grid = snapshot.ScheduleRows;
    const qsizetype rows = OccurrenceSearch::rowsOf(snapshot);
    LocalMinutes local;
    const qint64 last = minuteNumber(to);
    // A week at a time, so that a long range of a large table never holds all its firings at once. A week ends
    // on a minute that exists, so that a skipped hour is never split between two of them. A range of one week or
    // less is searched once, without keeping every row's decoding; a longer one keeps them from week to week.
    constexpr qint64 Span = 7 * MinutesPerDay;
    const bool oneSpan = last - minuteNumber(from) < Span;
    std::optional<OccurrenceSearch> search;
    if (!oneSpan)
        search.emplace(snapshot);
    qint64 count = 0;
    // The firings of one pass: those of its minute, or with the minutes the clocks skip before it, each row once,
    // for its latest due minute, as the running program catches them up.
    LatestFirings pass;
    pass.reset(rows);
    qint64 passMinute = 0;
    const auto writePass = [&] {
        for (const DueFiring& f : pass.inRowOrder()) {
            // MsgFlag read as the decoding reads it.
            writeFiringLine(out, passMinute, f.row, grid.at(Col::MsgFlag, f.row).isTrue(), f.IsFinal, grid);
            ++count;
        }
        pass.reset(rows);
    };
    qint64 lastMinuteSeen = std::numeric_limits<qint64>::min();
    std::optional<qint64> passOfLastSeen;
    for (qint64 first = minuteNumber(from); first <= last;) {
        const qint64 chunkLast = local.existingFrom(std::min(last, first + Span - 1), last).value_or(last);
        const std::vector<Firing> firings =
            search ? search->firingsBetween(first, chunkLast) : firingsBetween(snapshot, first, chunkLast);
        for (const Firing& f : firings) {
            if (f.minute != lastMinuteSeen) {
                lastMinuteSeen = f.minute;
                passOfLastSeen = local.existingFrom(f.minute, last);
            }
            // Due in minutes skipped at the very end of the range: it fires after the range.
            if (!passOfLastSeen)
                break;
            // Skipped further back than the catch-up limit reaches: the program never fires it.
            if (f.minute < *passOfLastSeen - std::max(0, catchUpMinutes))
                continue;
            if (*passOfLastSeen != passMinute) {
                writePass();
                passMinute = *passOfLastSeen;
            }
            pass.note(f.row, minuteStamp(f.minute), f.IsFinal);
        }
        first = chunkLast + 1;
    }
    writePass();
    out.flush();
    return count;
}

void listNextFirings(ScheduleSnapshot& snapshot, DateStamp from, QTextStream& out, int catchUpMinutes)
{
    const OccurrenceSearch search(snapshot);
    const ScheduleGrid& grid = snapshot.ScheduleRows;
    const qint64 first = minuteNumber(from);
    // The rows' next firings are found on the threads of the pool, each row on its own; the lines are then written
    // in row order.
    constexpr qint64 Never = std::numeric_limits<qint64>::min();
    std::vector<qint64> nextOf(static_cast<size_t>(search.rowCount()), Never);
    inRuns(search.rowCount(), runsOver(search.rowCount()), [&](qsizetype, qsizetype from, qsizetype to) {
        LocalMinutes local;
        for (qsizetype row = from; row < to; ++row) {
            std::optional<qint64> next = search.nextFiring(row, first);
            // A firing due in the hour the clocks skip comes when the program catches it up, unless it lies further
            // back than the catch-up limit reaches at the end of the gap: then the program never fires it.
            while (next && *next < local.existingFrom(*next) - std::max(0, catchUpMinutes))
                next = search.nextFiring(row, *next + 1);
            if (next)
                nextOf[static_cast<size_t>(row)] = local.existingFrom(*next);
        }
    });
    LineBuffer lines;
    for (qsizetype row = 0; row < search.rowCount(); ++row) {
        const qint64 next = nextOf[static_cast<size_t>(row)];
        QString& line = lines.start();
        appendNumber(line, row);
        line += u'\t';
        if (search.decoded(row).paused)
            line += QLatin1StringView("paused");
        else if (next != Never)
            line += lines.textOf(next);
        else
            line += QLatin1StringView("never");
        line += u'\t';
        line += QLatin1StringView(kindWord(search.decoded(row).message));
        line += u'\t';
        appendBlankedText(line, grid, row);
        line += u'\n';
        out << line;
    }
    out.flush();
}

void listSilentRows(ScheduleSnapshot& snapshot, DateStamp from, QTextStream& out)
{
    const OccurrenceSearch search(snapshot);
    const qint64 first = minuteNumber(from);
    for (qsizetype row = 0; row < search.rowCount(); ++row) {
        const DecodedRow& decoded = search.decoded(row);
        // A rule that cannot be read is named even where the cycle it falls back to still fires.
        if (const std::optional<SilentRow> rule = unreadableRule(snapshot.ScheduleRows, row))
            out << row << '\t' << Col::name(rule->column) << '\t'
                << blankedText(silentRowText(snapshot.ScheduleRows, row, decoded, *rule)) << '\n';
        if (const std::optional<SilentRow> silent = silentRow(snapshot.ScheduleRows, row, decoded, first))
            out << row << '\t' << Col::name(silent->column) << '\t'
                << blankedText(silentRowText(snapshot.ScheduleRows, row, decoded, *silent)) << '\n';
    }
    out.flush();
}

QString silentRowText(const ScheduleGrid& grid, qsizetype row, const DecodedRow& decoded, const SilentRow& silent)
{
    // A cell's text, cut short as a rule text is: a damaged cell may hold a megabyte.
    const auto cellText = [&](int column) {
        constexpr qsizetype Shown = 60;
        const QString text = grid.at(column, row).toText().trimmed();
        return text.size() > Shown ? text.left(Shown) + QStringLiteral("…") : text;
    };
    // A rule text, cut short: a cell may hold any amount of text.
    const auto ruleText = [&] {
        constexpr qsizetype Shown = 60;
        const QString text = grid.cell(Col::Rule, row).toText().trimmed();
        return text.size() > Shown ? text.left(Shown) + QStringLiteral("…") : text;
    };
    const QString passed =
        QStringLiteral("its last date-time, %1, has passed")
            .arg(normalStampText(decoded.endSeconds >= decoded.startSeconds ? decoded.EndAt : decoded.StartAt));
    switch (silent.reason) {
    case SilentReason::NoStartTime:
        return QStringLiteral("StartTime is empty, so the row never fires");
    case SilentReason::UnreadableCell: {
        const Cell& cell = grid.at(silent.column, row);
        const QString what =
            cell.isBoolean() ? QStringLiteral("a yes/no value") : QStringLiteral("\"%1\"").arg(cellText(silent.column));
        return QStringLiteral("%1 %2 cannot be read as a date or a time, so the row never fires")
            .arg(QLatin1String(Col::name(silent.column)), what);
    }
    case SilentReason::NoCycleAndPassed:
        return QStringLiteral("it has no cycle and %1").arg(passed);
    case SilentReason::CycleMeetsNoMinuteAhead:
        return QStringLiteral("its cycle of %1 %2 meets no minute before the year 10000")
            .arg(QLocale::c().toString(decoded.CycleNo), cellText(Col::CyclePeriod));
    case SilentReason::CycleNoEmpty:
        return QStringLiteral("CycleNo is empty, so CyclePeriod \"%1\" repeats nothing, and %2")
            .arg(cellText(Col::CyclePeriod), passed);
    case SilentReason::CycleNoNoNumber:
        return QStringLiteral("CycleNo \"%1\" is no number above 0, so the row does not repeat, and %2")
            .arg(cellText(Col::CycleNo), passed);
    case SilentReason::CycleNoBelowZero:
        return QStringLiteral("CycleNo %1 is below 0, so the row does not repeat, and %2")
            .arg(cellText(Col::CycleNo), passed);
    case SilentReason::UnknownPeriod:
        return QStringLiteral("CyclePeriod \"%1\" is not years, months or days, so the row does not repeat, and %2")
            .arg(cellText(Col::CyclePeriod), passed);
    case SilentReason::DailyEndBeforeStart:
        return QStringLiteral("EndTime lies on a day before StartTime, so the daily cycle has no day, and %1")
            .arg(passed);
    case SilentReason::DailyNoMinute:
        return QStringLiteral("RepeatTime leads from StartTime to no minute up to EndTime's time of day, so the "
                              "daily cycle has no minute, and %1")
            .arg(passed);
    case SilentReason::RepeatUnderAMinute:
        return QStringLiteral("RepeatTime is under a minute, so the cycle meets no minute, and %1").arg(passed);
    case SilentReason::SecondsWithoutEnd:
        return QStringLiteral("StartTime has seconds and there is no EndTime, so no pass (at second 00) meets an "
                              "occurrence, and %1")
            .arg(passed);
    case SilentReason::EndDaysBeforeStart:
        return QStringLiteral("EndTime lies days before StartTime, so the occurrences hold no minute, and %1")
            .arg(passed);
    case SilentReason::RuleGivesNoDay:
        return QStringLiteral("Rule \"%1\" gives no day on or after StartTime's day").arg(ruleText());
    case SilentReason::RuleGivesNoDayAhead:
        return QStringLiteral("Rule \"%1\" gives no more days").arg(ruleText());
    case SilentReason::RuleEndBeforeStart:
        return QStringLiteral("EndTime lies on a day before StartTime, so the days of Rule \"%1\" have no window")
            .arg(ruleText());
    case SilentReason::RuleNoMinute:
        return QStringLiteral("RepeatTime leads from StartTime to no minute up to EndTime's time of day, so the days "
                              "of Rule \"%1\" have no minute")
            .arg(ruleText());
    case SilentReason::RuleUnreadable: {
        QString why;
        Recurrence::parseRule(grid.cell(Col::Rule, row).toText(), nullptr, &why);
        return QStringLiteral("Rule \"%1\" cannot be read (%2), so the row repeats by its CycleNo and CyclePeriod "
                              "instead")
            .arg(ruleText(), why);
    }
    }
    return QString();
}

} // namespace Agenda
