#include "engine/OccurrenceRules.h"

#include "platform/DateStamp.h"

#include <QLocale>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// A time cell's stamp: text through ParseStamp, a number as the stamp it already is.
std::optional<DateStamp> readStamp(const Cell& cell)
{
    if (cell.isText())
        return ParseStamp(QStringView(cell.textValue()).trimmed());
    if (cell.isNumber() && std::isfinite(cell.numberValue()))
        return cell.numberValue();
    return std::nullopt;
}

// CycleNo: 0 when absent; a number, or a text that is wholly a number; nothing when unreadable.
std::optional<double> readCycleNo(const Cell& cell)
{
    if (cell.isAbsent())
        return 0.0;
    if (cell.isNumber()) {
        if (std::isfinite(cell.numberValue()))
            return cell.numberValue();
        return std::nullopt;
    }
    if (cell.isText()) {
        const QString text = cell.textValue().trimmed();
        bool ok = false;
        double value = QLocale::c().toDouble(text, &ok);
        if (!ok)
            value = QLocale().toDouble(text, &ok);
        if (ok && std::isfinite(value))
            return value;
    }
    return std::nullopt;
}

// What decoding reads from a row's cells: the stamps of its time cells and its cycle length.
struct DecodedCells
{
    DateStamp start = 0.0;      // the StartTime stamp
    DateStamp repeatSpan = 0.0; // TimeOf(RepeatTime), 0 when absent
    DateStamp end = 0.0;        // the EndTime stamp, the copied StartTime's when the cell was absent
    double cycleNo = 0.0;
};

// The decoding of one row, in the order of its steps: nothing when StartTime is absent or a present cell cannot
// be read. An absent EndTime cell is given the StartTime cell in the snapshot once StartTime and RepeatTime have
// been read, so a row that stops at either of them keeps its EndTime as it was.
std::optional<DecodedCells> decodeCells(ScheduleGrid& grid, qsizetype row)
{
    const Cell& startCell = grid.at(Col::StartTime, row);
    if (startCell.isAbsent())
        return std::nullopt;
    const std::optional<DateStamp> start = readStamp(startCell);
    if (!start)
        return std::nullopt;
    DecodedCells cells;
    cells.start = *start;

    const Cell& repeatCell = grid.at(Col::RepeatTime, row);
    if (!repeatCell.isAbsent()) {
        const std::optional<DateStamp> repeat = readStamp(repeatCell);
        if (!repeat)
            return std::nullopt;
        cells.repeatSpan = TimeOf(*repeat);
    }

    Cell& endCell = grid.at(Col::EndTime, row);
    if (endCell.isAbsent()) {
        endCell = startCell;
        cells.end = cells.start;
    } else {
        const std::optional<DateStamp> end = readStamp(endCell);
        if (!end)
            return std::nullopt;
        cells.end = *end;
    }

    const std::optional<double> cycleNo = readCycleNo(grid.at(Col::CycleNo, row));
    if (!cycleNo)
        return std::nullopt;
    cells.cycleNo = *cycleNo;
    return cells;
}

bool isPeriod(const Cell& cell, const char* name)
{
    return cell.isText() && cell.textValue() == QLatin1String(name);
}

// Stamps compared at whole seconds, like SameSecond.
bool notAfter(DateStamp a, DateStamp b)
{
    return StampSeconds(a) <= StampSeconds(b);
}

double YearPosition(DateStamp x)
{
    const int year = YearOf(x);
    return static_cast<double>(year) +
           static_cast<double>(DayOfYear(x)) / static_cast<double>(DayOfYear(MakeDate(year, 12, 31)));
}

int MonthIndex(DateStamp x)
{
    return YearOf(x) * 12 + MonthOf(x);
}

// A year or month for MakeDate: a whole number within the 16-bit range that stored rows were written for.
// A fractional one (from a CycleNo such as 1.5) names no occurrence, as a fractional day offset never meets a
// whole day in the daily rule: so 1.5 months fires every 3 months, like 1.5 days every 3 days.
bool wholeArgument(double value, int& out)
{
    if (!(value >= -32768.0 && value <= 32767.0) || value != std::floor(value))
        return false;
    out = static_cast<int>(value);
    return true;
}

bool minuteTest(bool repeatZero, int nowMinute, int startMinute, int repeatMinutes)
{
    if (repeatZero && nowMinute == startMinute)
        return true;
    return repeatMinutes != 0 && (nowMinute - startMinute) % repeatMinutes == 0;
}

} // namespace

OccurrenceRules::OccurrenceRules(ScheduleSnapshot& snapshot, const EngineState& state, const Clock& clock,
                                 RowActions& actions)
    : m_snapshot(snapshot), m_state(state), m_clock(clock), m_actions(actions)
{
}

void OccurrenceRules::EvaluateRow(qsizetype row)
{
    if (row < 0 || row >= m_snapshot.ScheduleRows.rows())
        return;
    if (m_useCache)
        evaluateCached(row);
    else
        evaluateStepByStep(row);
}

void OccurrenceRules::fire(qsizetype row, const EvaluatedRow& evaluated)
{
    if (m_snapshot.ScheduleRows.at(Col::MsgFlag, row).isTrue())
        m_actions.ShowReminder(row, evaluated);
    else
        m_actions.LaunchProgram(row, evaluated);
}

// The rules as they are written, every value worked out where a step asks for it. The cached path below must
// give exactly what this gives.
void OccurrenceRules::evaluateStepByStep(qsizetype row)
{
    ScheduleGrid& grid = m_snapshot.ScheduleRows;
    EvaluatedRow ev;
    ev.IsFinal = false;

    const std::optional<DecodedCells> cells = decodeCells(grid, row);
    if (!cells)
        return;
    ev.StartAt = DateOf(cells->start) + TimeOf(cells->start);
    ev.RepeatSpan = cells->repeatSpan;
    ev.EndAt = DateOf(cells->end) + TimeOf(cells->end);
    ev.CycleNo = cells->cycleNo;
    ev.CyclePeriod = grid.at(Col::CyclePeriod, row);

    const DateStamp passMoment = m_state.PassMoment;
    int nowMinute = MinuteOfDay(passMoment);
    const int startMinute = MinuteOfDay(ev.StartAt);
    const int repeatMinutes = MinuteOfDay(ev.RepeatSpan);
    int endMinute = MinuteOfDay(ev.EndAt);

    const DateStamp startTimeOfDay = TimeOf(cells->start);
    const DateStamp startDate = DateOf(cells->start);
    const DateStamp endStamp = cells->end;

    const double daysSinceStart = Today(m_clock) - startDate;
    if (daysSinceStart < 0)
        return;

    // Moment rule.
    if (SameSecond(passMoment, ev.StartAt) || SameSecond(passMoment, ev.EndAt)) {
        ev.IsFinal = SameSecond(passMoment, ev.EndAt);
        fire(row, ev);
        return;
    }

    // Repeat-window rule.
    if (ev.CycleNo == 0 && repeatMinutes > 0 && notAfter(ev.StartAt, passMoment) && notAfter(passMoment, ev.EndAt)) {
        if ((nowMinute - startMinute) % repeatMinutes == 0)
            fire(row, ev);
        return;
    }

    const bool repeatZero = SameSecond(ev.RepeatSpan, 0.0);

    // Yearly rule.
    if (isPeriod(ev.CyclePeriod, "years") && ev.CycleNo > 0) {
        const double cycleOffset =
            ev.CycleNo * std::floor((YearPosition(passMoment) - YearPosition(ev.StartAt)) / ev.CycleNo);
        int startYear = 0;
        int endYear = 0;
        if (!wholeArgument(YearOf(ev.StartAt) + cycleOffset, startYear) ||
            !wholeArgument(YearOf(ev.EndAt) + cycleOffset, endYear))
            return;
        const DateStamp occurrenceStart = MakeDate(startYear, MonthOf(ev.StartAt), DayOf(ev.StartAt)) + startTimeOfDay;
        const DateStamp occurrenceEnd = MakeDate(endYear, MonthOf(ev.EndAt), DayOf(ev.EndAt)) + TimeOf(endStamp);
        if (notAfter(occurrenceStart, passMoment) && notAfter(passMoment, occurrenceEnd) &&
            minuteTest(repeatZero, nowMinute, startMinute, repeatMinutes))
            fire(row, ev);
        return;
    }

    // Monthly rule.
    if (isPeriod(ev.CyclePeriod, "months") && ev.CycleNo > 0) {
        double cycleOffset =
            ev.CycleNo * std::floor(static_cast<double>(MonthIndex(passMoment) - MonthIndex(ev.StartAt)) / ev.CycleNo);
        // A window that runs over a month end belongs to the month it started in: one month back, whatever
        // the cycle length.
        if (DayOf(ev.EndAt) <= DayOf(ev.StartAt) && DayOf(passMoment) <= DayOf(ev.EndAt) &&
            static_cast<double>(MonthIndex(passMoment)) == MonthIndex(ev.EndAt) + cycleOffset - ev.CycleNo)
            cycleOffset = cycleOffset - 1;
        int startMonth = 0;
        int endMonth = 0;
        if (!wholeArgument(MonthOf(ev.StartAt) + cycleOffset, startMonth) ||
            !wholeArgument(MonthOf(ev.EndAt) + cycleOffset, endMonth))
            return;
        const DateStamp occurrenceStart = MakeDate(YearOf(ev.StartAt), startMonth, DayOf(ev.StartAt)) + startTimeOfDay;
        const DateStamp occurrenceEnd = MakeDate(YearOf(ev.EndAt), endMonth, DayOf(ev.EndAt)) + TimeOf(endStamp);
        if (notAfter(occurrenceStart, passMoment) && notAfter(passMoment, occurrenceEnd) &&
            minuteTest(repeatZero, nowMinute, startMinute, repeatMinutes))
            fire(row, ev);
        return;
    }

    // Daily rule.
    if (isPeriod(ev.CyclePeriod, "days") && ev.CycleNo > 0) {
        if (YearOf(ev.EndAt) > YearOf(ev.StartAt) || MonthOf(ev.EndAt) > MonthOf(ev.StartAt) ||
            DayOf(ev.EndAt) > DayOf(ev.StartAt)) {
            if (nowMinute <= endMinute)
                nowMinute += 1440;
            endMinute += 1440;
        }
        const double cycleOffset = ev.CycleNo * std::floor(daysSinceStart / ev.CycleNo);
        const DateStamp today = Today(m_clock);
        if (!notAfter(startDate + cycleOffset, today) || !notAfter(today, DateOf(endStamp) + cycleOffset))
            return;
        if (repeatMinutes == 0) {
            if (FormatStamp(ev.StartAt, u"hh:mm") == FormatStamp(TimeNow(m_clock), u"hh:mm"))
                fire(row, ev);
        } else if (startMinute <= nowMinute && nowMinute <= endMinute &&
                   (nowMinute - startMinute) % repeatMinutes == 0) {
            fire(row, ev);
        }
    }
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
    m_cache.assign(static_cast<size_t>(gridRows), RowCache{});
    m_cacheGeneration = m_snapshot.generation;
    m_cacheRowCount = m_snapshot.ScheduleRowCount;
    m_cacheGridRows = gridRows;
    m_cacheStartColumn = startColumn;
    m_cacheEndColumn = endColumn;
}

// Decoding of one row, made once per load: the values the decision reads, worked out ahead.
void OccurrenceRules::decode(qsizetype row, RowCache& out)
{
    ScheduleGrid& grid = m_snapshot.ScheduleRows;
    out = RowCache{};
    out.state = Decoded::Silent;

    const std::optional<DecodedCells> cells = decodeCells(grid, row);
    if (!cells)
        return;
    out.startDate = DateOf(cells->start);
    out.startTime = TimeOf(cells->start);
    out.StartAt = out.startDate + out.startTime;
    out.RepeatSpan = cells->repeatSpan;
    out.endDate = DateOf(cells->end);
    out.endTime = TimeOf(cells->end);
    out.EndAt = out.endDate + out.endTime;
    out.CycleNo = cells->cycleNo;

    const Cell& period = grid.at(Col::CyclePeriod, row);
    if (isPeriod(period, "years"))
        out.period = Period::Years;
    else if (isPeriod(period, "months"))
        out.period = Period::Months;
    else if (isPeriod(period, "days"))
        out.period = Period::Days;

    out.startMinute = MinuteOfDay(out.StartAt);
    out.repeatMinutes = MinuteOfDay(out.RepeatSpan);
    out.endMinute = MinuteOfDay(out.EndAt);
    out.repeatZero = SameSecond(out.RepeatSpan, 0.0);
    out.startYear = YearOf(out.StartAt);
    out.startMonth = MonthOf(out.StartAt);
    out.startDay = DayOf(out.StartAt);
    out.endYear = YearOf(out.EndAt);
    out.endMonth = MonthOf(out.EndAt);
    out.endDay = DayOf(out.EndAt);
    out.startMonthIndex = MonthIndex(out.StartAt);
    out.endMonthIndex = MonthIndex(out.EndAt);
    out.startSeconds = StampSeconds(out.StartAt);
    out.endSeconds = StampSeconds(out.EndAt);
    out.startYearPosition = YearPosition(out.StartAt);
    out.dailyWrap = out.endYear > out.startYear || out.endMonth > out.startMonth || out.endDay > out.startDay;
    out.state = Decoded::Ready;
}

const OccurrenceRules::PassValues& OccurrenceRules::passValues()
{
    const DateStamp moment = m_state.PassMoment;
    // Identity of the stored value, not stamp equality: any change of PassMoment is a new pass.
    if (m_pass.valid && std::memcmp(&m_pass.moment, &moment, sizeof moment) == 0)
        return m_pass;
    m_pass.valid = true;
    m_pass.moment = moment;
    m_pass.seconds = StampSeconds(moment);
    m_pass.nowMinute = MinuteOfDay(moment);
    m_pass.day = DayOf(moment);
    m_pass.monthIndex = MonthIndex(moment);
    m_pass.yearPosition = YearPosition(moment);
    return m_pass;
}

void OccurrenceRules::evaluateCached(qsizetype row)
{
    syncCache();
    RowCache& c = m_cache[static_cast<size_t>(row)];
    if (c.state == Decoded::No)
        decode(row, c);
    if (c.state != Decoded::Ready)
        return;

    const PassValues& p = passValues();
    const double daysSinceStart = Today(m_clock) - c.startDate;
    if (daysSinceStart < 0)
        return;

    const auto evaluated = [&](bool isFinal) {
        EvaluatedRow ev;
        ev.StartAt = c.StartAt;
        ev.EndAt = c.EndAt;
        ev.RepeatSpan = c.RepeatSpan;
        ev.CycleNo = c.CycleNo;
        ev.CyclePeriod = m_snapshot.ScheduleRows.at(Col::CyclePeriod, row);
        ev.IsFinal = isFinal;
        return ev;
    };

    // Moment rule.
    const bool atEnd = p.seconds == c.endSeconds;
    if (p.seconds == c.startSeconds || atEnd) {
        fire(row, evaluated(atEnd));
        return;
    }

    int nowMinute = p.nowMinute;

    // Repeat-window rule.
    if (c.CycleNo == 0 && c.repeatMinutes > 0 && c.startSeconds <= p.seconds && p.seconds <= c.endSeconds) {
        if ((nowMinute - c.startMinute) % c.repeatMinutes == 0)
            fire(row, evaluated(false));
        return;
    }

    if (!(c.CycleNo > 0))
        return;

    switch (c.period) {
    case Period::Years: {
        const double cycleOffset = c.CycleNo * std::floor((p.yearPosition - c.startYearPosition) / c.CycleNo);
        int startYear = 0;
        int endYear = 0;
        if (!wholeArgument(c.startYear + cycleOffset, startYear) || !wholeArgument(c.endYear + cycleOffset, endYear))
            return;
        const DateStamp occurrenceStart = MakeDate(startYear, c.startMonth, c.startDay) + c.startTime;
        const DateStamp occurrenceEnd = MakeDate(endYear, c.endMonth, c.endDay) + c.endTime;
        if (StampSeconds(occurrenceStart) <= p.seconds && p.seconds <= StampSeconds(occurrenceEnd) &&
            minuteTest(c.repeatZero, nowMinute, c.startMinute, c.repeatMinutes))
            fire(row, evaluated(false));
        return;
    }
    case Period::Months: {
        double cycleOffset = c.CycleNo * std::floor(static_cast<double>(p.monthIndex - c.startMonthIndex) / c.CycleNo);
        if (c.endDay <= c.startDay && p.day <= c.endDay &&
            static_cast<double>(p.monthIndex) == c.endMonthIndex + cycleOffset - c.CycleNo)
            cycleOffset = cycleOffset - 1;
        int startMonth = 0;
        int endMonth = 0;
        if (!wholeArgument(c.startMonth + cycleOffset, startMonth) ||
            !wholeArgument(c.endMonth + cycleOffset, endMonth))
            return;
        const DateStamp occurrenceStart = MakeDate(c.startYear, startMonth, c.startDay) + c.startTime;
        const DateStamp occurrenceEnd = MakeDate(c.endYear, endMonth, c.endDay) + c.endTime;
        if (StampSeconds(occurrenceStart) <= p.seconds && p.seconds <= StampSeconds(occurrenceEnd) &&
            minuteTest(c.repeatZero, nowMinute, c.startMinute, c.repeatMinutes))
            fire(row, evaluated(false));
        return;
    }
    case Period::Days: {
        int endMinute = c.endMinute;
        if (c.dailyWrap) {
            if (nowMinute <= endMinute)
                nowMinute += 1440;
            endMinute += 1440;
        }
        const double cycleOffset = c.CycleNo * std::floor(daysSinceStart / c.CycleNo);
        const DateStamp today = Today(m_clock);
        if (!notAfter(c.startDate + cycleOffset, today) || !notAfter(today, c.endDate + cycleOffset))
            return;
        if (c.repeatMinutes == 0) {
            // The same as comparing the "hh:mm" texts of StartAt and TimeNow, without writing them.
            if (c.startMinute == MinuteOfDay(TimeNow(m_clock)))
                fire(row, evaluated(false));
        } else if (c.startMinute <= nowMinute && nowMinute <= endMinute &&
                   (nowMinute - c.startMinute) % c.repeatMinutes == 0) {
            fire(row, evaluated(false));
        }
        return;
    }
    case Period::Other:
        return;
    }
}
