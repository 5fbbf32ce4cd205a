#include "engine/Agenda.h"

#include "data/MessageBox.h"
#include "data/ScheduleLoader.h"
#include "engine/CatchUp.h"
#include "engine/EngineState.h"
#include "engine/MinuteLedger.h"
#include "engine/OccurrenceRules.h"
#include "engine/OccurrenceSearch.h"
#include "time/Clock.h"
#include "time/LocalMinutes.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace Agenda {

namespace {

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
        m_out << minuteText(m_state.PassMinute) << '\t' << row << '\t' << kind << '\t'
              << (evaluated.IsFinal ? "final" : "-") << '\t'
              << blankedText(m_snapshot.ScheduleRows.at(Col::MessageTxt, row).toText()) << '\n';
    }

    const ScheduleSnapshot& m_snapshot;
    const EngineState& m_state;
    QTextStream& m_out;
    qint64 m_count = 0;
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
        FireDue(scan.firings(), minuteStamp(end), state, rules, nullptr);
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
    const qint64 last = minuteNumber(to);
    qint64 count = 0;
    const auto print = [&](qint64 passMinute, const Firing& f) {
        out << minuteText(minuteStamp(passMinute)) << '\t' << f.row << '\t' << (f.message ? "message" : "program")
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
    for (qint64 first = minuteNumber(from); first <= last;) {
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
            std::sort(caughtUp.begin(), caughtUp.end(),
                      [](const Firing* a, const Firing* b) { return a->row < b->row; });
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
    const qint64 first = minuteNumber(from);
    LocalMinutes local;
    for (qsizetype row = 0; row < search.rowCount(); ++row) {
        std::optional<qint64> next = search.nextFiring(row, first);
        // A firing due in the hour the clocks skip comes when the program catches it up.
        if (next)
            next = local.existingFrom(*next);
        out << row << '\t' << (next ? minuteText(minuteStamp(*next)) : QStringLiteral("never")) << '\t'
            << (grid.at(Col::MsgFlag, row).isTrue() ? "message" : "program") << '\t'
            << blankedText(grid.at(Col::MessageTxt, row).toText()) << '\n';
    }
    out.flush();
}

void listSilentRows(ScheduleSnapshot& snapshot, DateStamp from, QTextStream& out)
{
    const OccurrenceSearch search(snapshot);
    const qint64 first = minuteNumber(from);
    static const char* const columns[Col::Count] = {"MsgFlag",    "RunWindow", "MessageTxt", "StartTime",
                                                    "RepeatTime", "EndTime",   "CycleNo",    "CyclePeriod"};
    for (qsizetype row = 0; row < search.rowCount(); ++row) {
        if (const std::optional<SilentRow> silent = silentRow(snapshot.ScheduleRows, row, search.decoded(row), first))
            out << row << '\t' << columns[silent->column] << '\t' << silent->reason << '\n';
    }
    out.flush();
}

} // namespace Agenda
