/*
 * Finds, for a range of minutes, the latest minute in which each schedule row fell due, then fires
 * those rows once each. A scan is begun with start, driven by repeated calls to step until it
 * returns true, and read with firings. Long ranges may be answered at once by the occurrence
 * search; otherwise step walks back from the last minute, dropping rows as they are found. FireDue
 * then carries the result out through the shared EngineState, whose PassMoment tells the evaluator
 * which minute it is judging.
 */
#include "engine/CatchUp.h"

#include "engine/OccurrenceSearch.h"

#include <QtGlobal>
#include <exception>

namespace {

// Returns true only if the step ran to its end. What the step changed before throwing stays
// changed, so the caller must reset it.
template <typename Step> bool Guarded(const char* what, Step&& step)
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
    m_due.assign(count, 0.0);
    m_found.assign(count, 0);
    // The search yields whole minutes, so a range with an exact moment is left to the scan. With
    // the pending list empty, step finishes on its first call.
    if (m_snapshot && !range.exactMoment && range.minutes() > SearchFromMinutes && searchRange(rowCount))
        m_pending.clear();
}

bool LatestDueScan::searchRange(qsizetype rowCount)
{
    bool searched = false;
    Guarded("searching the rows due", [&] {
        OccurrenceSearch search(*m_snapshot);
        // Minute order: a later firing of a row replaces an earlier one, so each row keeps its latest due minute.
        for (const Firing& firing : search.firingsBetween(m_range.first, m_range.last)) {
            if (firing.row >= rowCount)
                continue;
            m_found[static_cast<size_t>(firing.row)] = 1;
            m_due[static_cast<size_t>(firing.row)] = MinuteStamp(firing.minute);
        }
        searched = true;
    });
    // A search that threw may have marked some rows already; those marks are wiped so that the
    // scan starts from nothing found.
    if (!searched) {
        // The minute-by-minute scan still answers the range.
        m_found.assign(m_found.size(), 0);
        m_due.assign(m_due.size(), 0.0);
    }
    return searched;
}

DateStamp LatestDueScan::momentOf(qint64 minute) const
{
    return m_range.exactMoment && minute == m_range.last ? *m_range.exactMoment : MinuteStamp(minute);
}

bool LatestDueScan::step(qint64 budget)
{
    if (!m_active)
        return true;
    qint64 asked = 0;
    while (m_minute >= m_range.first && !m_pending.empty()) {
        // The budget counts row evaluations but is checked only between minutes: with 60 rows
        // pending and a budget of 100, two minutes are asked, 120 rows, before the scan pauses.
        if (asked >= budget)
            return false;
        const DateStamp moment = momentOf(m_minute);
        m_state.PassMoment = moment;
        while (m_position < m_pending.size()) {
            const qsizetype row = m_pending[m_position++];
            bool due = false;
            // A row whose rules fail is taken as not due; the other rows are still asked about.
            Guarded("evaluating a schedule row", [&] { due = m_rows.isDue(row); });
            if (due) {
                m_found[static_cast<size_t>(row)] = 1;
                m_due[static_cast<size_t>(row)] = moment;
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

std::vector<DueFiring> LatestDueScan::firings() const
{
    std::vector<DueFiring> result;
    for (size_t row = 0; row < m_due.size(); ++row) {
        if (m_found[row])
            result.push_back({static_cast<qsizetype>(row), m_due[row]});
    }
    return result;
}

void LatestDueScan::cancel()
{
    m_active = false;
    m_pending.clear();
    m_unresolved.clear();
    m_due.clear();
    m_found.clear();
    m_position = 0;
}

void FireDue(const std::vector<DueFiring>& firings, DateStamp passMoment, EngineState& state, RowEvaluator& rows,
             PassFinisher* finisher)
{
    // A zero count makes the first reminder open a new batch. PassMinute stays fixed while
    // PassMoment moves to each firing's own minute, and the difference marks an entry as caught
    // up.
    state.PassMessageCount = 0;
    state.PassMinute = passMoment;
    for (const DueFiring& firing : firings) {
        state.PassMoment = firing.moment;
        Guarded("evaluating a schedule row", [&] { rows.EvaluateRow(firing.row); });
    }
    // Put back before finishing, since the last firing may have left an earlier minute here.
    state.PassMoment = passMoment;
    if (finisher)
        Guarded("finishing the minute pass", [&] { finisher->FinishPass(); });
}
