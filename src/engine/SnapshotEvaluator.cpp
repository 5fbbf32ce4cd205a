#include "engine/SnapshotEvaluator.h"

#include "time/DateStamp.h"

#include <cstring>

SnapshotEvaluator::SnapshotEvaluator(ScheduleSnapshot& snapshot, const EngineState& state, RowActions& actions)
    : m_snapshot(snapshot), m_state(state), m_actions(actions)
{
}

RowDecision SnapshotEvaluator::decide(qsizetype row)
{
    const DecodedRow* decoded = decodedRow(row);
    if (!decoded || !decoded->readable)
        return {};
    const DateStamp moment = m_state.PassMoment;
    // Identity of the stored value, not stamp equality: any change of PassMoment is a new pass.
    if (!m_passValid || std::memcmp(&m_pass.PassMoment, &moment, sizeof moment) != 0) {
        m_pass = PassValues::atMoment(moment);
        m_passValid = true;
    }
    return decideRow(*decoded, m_pass);
}

void SnapshotEvaluator::carryOut(qsizetype row, const RowDecision& decision)
{
    if (!decision.fires)
        return;
    const DecodedRow* decoded = decodedRow(row);
    if (!decoded)
        return;
    const EvaluatedRow evaluated = evaluatedRow(*decoded, decision);
    if (decoded->message)
        m_actions.ShowReminder(row, evaluated);
    else
        m_actions.LaunchProgram(row, evaluated);
}

void SnapshotEvaluator::syncCache()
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

// A row's decoding, made at its first decision after a load; the copy into an absent EndTime goes with it, so
// later decisions of the same load find the cell as decoding left it. Nothing for a row outside the grid.
const DecodedRow* SnapshotEvaluator::decodedRow(qsizetype row)
{
    if (row < 0 || row >= m_snapshot.ScheduleRows.rows())
        return nullptr;
    syncCache();
    const auto index = static_cast<size_t>(row);
    DecodedRow& cached = m_cache[index];
    if (!m_decoded[index]) {
        cached = decodeRow(m_snapshot.ScheduleRows, row);
        m_decoded[index] = true;
        if (cached.copiesStartIntoEnd)
            copyStartIntoEnd(m_snapshot.ScheduleRows, row);
    }
    return &cached;
}
