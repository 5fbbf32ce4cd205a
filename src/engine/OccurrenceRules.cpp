#include "engine/OccurrenceRules.h"

#include "platform/DateStamp.h"

#include <cstring>

OccurrenceRules::OccurrenceRules(ScheduleSnapshot& snapshot, const EngineState& state, const Clock& clock,
                                 RowActions& actions)
    : m_snapshot(snapshot), m_state(state), m_clock(clock), m_actions(actions)
{
}

void OccurrenceRules::EvaluateRow(qsizetype row)
{
    if (row < 0 || row >= m_snapshot.ScheduleRows.rows())
        return;
    decide(row, rowForPass(row));
}

bool OccurrenceRules::isDue(qsizetype row)
{
    if (row < 0 || row >= m_snapshot.ScheduleRows.rows())
        return false;
    return decision(rowForPass(row)).fires;
}

const DecodedRow& OccurrenceRules::rowForPass(qsizetype row)
{
    if (m_useCache)
        return decodedRow(row);
    m_uncached = decodeRow(m_snapshot.ScheduleRows, row);
    if (m_uncached.copiesStartIntoEnd)
        copyStartIntoEnd(m_snapshot.ScheduleRows, row);
    return m_uncached;
}

void OccurrenceRules::syncCache()
{
    const ScheduleGrid& grid = m_snapshot.ScheduleRows;
    const qsizetype gridRows = grid.rows();
    const Cell* startColumn = grid.column(Col::StartTime).data();
    const Cell* endColumn = grid.column(Col::EndTime).data();
    if (m_snapshot.generation == m_cacheGeneration && m_snapshot.ScheduleRowCount == m_cacheRowCount &&
        gridRows == m_cacheGridRows && startColumn == m_cacheStartColumn && endColumn == m_cacheEndColumn)
        return;
    m_cache.assign(static_cast<size_t>(gridRows), DecodedRow{});
    m_decoded.assign(static_cast<size_t>(gridRows), false);
    m_cacheGeneration = m_snapshot.generation;
    m_cacheRowCount = m_snapshot.ScheduleRowCount;
    m_cacheGridRows = gridRows;
    m_cacheStartColumn = startColumn;
    m_cacheEndColumn = endColumn;
}

// A row's decoding, made at its first evaluation after a load; the copy into an absent EndTime goes with it, so
// later evaluations of the same load find the cell as decoding left it.
const DecodedRow& OccurrenceRules::decodedRow(qsizetype row)
{
    syncCache();
    const auto index = static_cast<size_t>(row);
    DecodedRow& cached = m_cache[index];
    if (!m_decoded[index]) {
        cached = decodeRow(m_snapshot.ScheduleRows, row);
        m_decoded[index] = true;
        if (cached.copiesStartIntoEnd)
            copyStartIntoEnd(m_snapshot.ScheduleRows, row);
    }
    return cached;
}

RowDecision OccurrenceRules::decision(const DecodedRow& decoded)
{
    if (!decoded.readable)
        return {};

    const DateStamp moment = m_state.PassMoment;
    // Identity of the stored value, not stamp equality: any change of PassMoment is a new pass.
    if (!m_passValid || std::memcmp(&m_pass.PassMoment, &moment, sizeof moment) != 0) {
        if (m_readingsAtPassMoment)
            m_pass = PassValues::atMoment(moment);
        else
            m_pass.setPassMoment(moment);
        m_passValid = true;
    }
    if (m_readingsAtPassMoment)
        return decideRow(decoded, m_pass);
    // The clock is read where the rules read it, in their order: Today for every row, and for a daily cycle
    // Today once more for its day window and, without a repeat, the time.
    m_pass.Today = Today(m_clock);
    if (readsDayWindow(decoded)) {
        m_pass.DayWindowToday = Today(m_clock);
        if (decoded.repeatMinutes == 0)
            m_pass.TimeNow = TimeNow(m_clock);
    }

    return decideRow(decoded, m_pass);
}

void OccurrenceRules::decide(qsizetype row, const DecodedRow& decoded)
{
    const RowDecision decided = decision(decoded);
    if (!decided.fires)
        return;
    const EvaluatedRow evaluated = evaluatedRow(decoded, decided);
    if (m_snapshot.ScheduleRows.at(Col::MsgFlag, row).isTrue())
        m_actions.ShowReminder(row, evaluated);
    else
        m_actions.LaunchProgram(row, evaluated);
}
