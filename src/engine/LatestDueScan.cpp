/*
 * Finds, for each row, the latest minute of a range in which it falls due, then carries those
 * firings out. A scan begins with start, which may answer a longer range at once through the
 * occurrence search; otherwise repeated step calls walk backwards through the minutes. Both paths
 * record into the same LatestFirings, whose row-ordered list is what FireDue takes. Exceptions
 * from rows, the search and the finisher are logged and swallowed here.
 */
#include "engine/LatestDueScan.h"

#include "engine/OccurrenceSearch.h"

#include <QtGlobal>
#include <algorithm>
#include <exception>

namespace {

template <typename Step> bool guarded(const char* what, Step&& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        qWarning("Tickwell: %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("Tickwell: %s failed", what);
    }
    return false;
}

} // namespace

void LatestFirings::reset(qsizetype rowCount)
{
    const auto count = static_cast<size_t>(rowCount > 0 ? rowCount : 0);
    // With an unchanged row count only the slots of noted rows are set back to -1, so the cost
    // follows the firings, not the table. This must happen before m_firings is cleared, as that
    // list says which slots are in use.
    if (m_slot.size() == count) {
        for (const DueFiring& firing : m_firings)
            m_slot[static_cast<size_t>(firing.row)] = -1;
    } else {
        m_slot.assign(count, -1);
    }
    m_firings.clear();
}

void LatestFirings::note(qsizetype row, DateStamp moment, bool isFinal)
{
    qsizetype& slot = m_slot[static_cast<size_t>(row)];
    if (slot < 0) {
        slot = static_cast<qsizetype>(m_firings.size());
        m_firings.push_back({row, moment, isFinal});
        return;
    }
    DueFiring& firing = m_firings[static_cast<size_t>(slot)];
    // On equal seconds the firing noted first stays. The final flag belongs to its moment, so both
    // are replaced together.
    if (stampSeconds(moment) > stampSeconds(firing.moment)) {
        firing.moment = moment;
        firing.IsFinal = isFinal;
    }
}

std::vector<DueFiring> LatestFirings::inRowOrder() const
{
    std::vector<DueFiring> result = m_firings;
    const auto byRow = [](const DueFiring& a, const DueFiring& b) { return a.row < b.row; };
    // The backward scan can note row 5 at minute 100 and row 2 at minute 99, which leaves the list
    // out of order.
    if (!std::is_sorted(result.begin(), result.end(), byRow))
        std::sort(result.begin(), result.end(), byRow);
    return result;
}

LatestDueScan::LatestDueScan(EngineState& state, RowEvaluator& rows) : m_state(state), m_rows(rows) {}

void LatestDueScan::start(const MinuteRange& range, qsizetype rowCount)
{
    m_range = range;
    m_active = true;
    m_minute = range.last;
    const auto count = static_cast<size_t>(rowCount > 0 ? rowCount : 0);
    m_pending.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_pending[i] = static_cast<qsizetype>(i);
    m_position = 0;
    m_unresolved.clear();
    m_unresolved.reserve(count);
    m_latest.reset(rowCount);
    // A range from 100 to 105 counts 6 minutes and is searched; 100 to 104 counts 5 and is
    // scanned. Emptying m_pending makes the next step return true at once.
    if (m_snapshot && !range.exactMoment && range.minutes() > SearchFromMinutes && searchRange(rowCount))
        m_pending.clear();
}

bool LatestDueScan::searchRange(qsizetype rowCount)
{
    bool searched = false;
    guarded("searching the rows due", [&] {
        OccurrenceSearch search(*m_snapshot);
        for (const Firing& firing : search.firingsBetween(m_range.first, m_range.last)) {
            // The search takes its row count from the snapshot, while the slots cover just
            // rowCount rows and note does not check its index.
            if (firing.row < rowCount)
                m_latest.note(firing.row, minuteStamp(firing.minute), firing.IsFinal);
        }
        searched = true;
    });
    if (!searched) {
        // The minute-by-minute scan still answers the range.
        m_latest.reset(rowCount);
    }
    return searched;
}

DateStamp LatestDueScan::momentOf(qint64 minute) const
{
    return m_range.exactMoment && minute == m_range.last ? *m_range.exactMoment : minuteStamp(minute);
}

bool LatestDueScan::step(qint64 budget)
{
    if (!m_active)
        return true;
    qint64 asked = 0;
    while (m_minute >= m_range.first && !m_pending.empty()) {
        // The budget is checked between minutes only: with 100 rows pending, none due, and a
        // budget of 250, three minutes are asked, 300 questions, before this returns false.
        if (asked >= budget)
            return false;
        const DateStamp moment = momentOf(m_minute);
        m_state.PassMoment = moment;
        while (m_position < m_pending.size()) {
            const qsizetype row = m_pending[m_position++];
            RowDecision decision;
            // A row whose rules fail is taken as not due; the other rows are still asked about.
            guarded("evaluating a schedule row", [&] { decision = m_rows.decide(row); });
            if (decision.fires) {
                m_latest.note(row, moment, decision.IsFinal);
            } else {
                m_unresolved.push_back(row);
            }
            ++asked;
        }
        // The next minute back asks only about the rows not found due yet.
        m_pending.swap(m_unresolved);
        m_unresolved.clear();
        m_position = 0;
        --m_minute;
    }
    return true;
}

void LatestDueScan::cancel()
{
    m_active = false;
    m_pending.clear();
    m_unresolved.clear();
    m_latest.reset(0);
    m_position = 0;
}

void FireDue(const std::vector<DueFiring>& firings, DateStamp passMoment, EngineState& state, RowEvaluator& rows,
             PassFinisher* finisher)
{
    state.PassMessageCount = 0;
    state.PassMinute = passMoment;
    for (const DueFiring& firing : firings) {
        state.PassMoment = firing.moment;
        guarded("evaluating a schedule row", [&] { rows.carryOut(firing.row, RowDecision{true, firing.IsFinal}); });
    }
    // FinishPass sees the pass's own moment again, not that of the last row fired.
    state.PassMoment = passMoment;
    if (finisher)
        guarded("finishing the minute pass", [&] { finisher->FinishPass(); });
}
