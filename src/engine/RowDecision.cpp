#include "engine/RowDecision.h"

#include "time/CivilCalendar.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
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

// CycleNo: a finite number, or a text that is wholly one; anything else is no cycle. A cycle that cannot be read
// must not silence the row's own first and last moments.
double readCycleNo(const Cell& cell)
{
    if (cell.isNumber())
        return std::isfinite(cell.numberValue()) ? cell.numberValue() : 0.0;
    if (cell.isText()) {
        const QString text = cell.textValue().trimmed();
        bool ok = false;
        double value = QLocale::c().toDouble(text, &ok);
        if (!ok)
            value = QLocale().toDouble(text, &ok);
        if (ok && std::isfinite(value))
            return value;
    }
    return 0.0;
}

CycleUnit unitOf(const Cell& cell)
{
    if (!cell.isText())
        return CycleUnit::None;
    const QString& text = cell.textValue();
    if (text == QLatin1String("years"))
        return CycleUnit::Years;
    if (text == QLatin1String("months"))
        return CycleUnit::Months;
    if (text == QLatin1String("days"))
        return CycleUnit::Days;
    return CycleUnit::None;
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

// The calendar parts of a stamp from one conversion: what YearOf, MonthOf, DayOf, DayOfYear and MinuteOfDay give.
struct StampParts
{
    int year = 0;
    int month = 0;
    int day = 0;
    int dayOfYear = 0;
    int minuteOfDay = 0;
};

StampParts partsOf(DateStamp s)
{
    const qint64 seconds = stampSeconds(s);
    const qint64 days = CivilCalendar::floorDiv(seconds, SecondsPerDay);
    const CivilCalendar::Civil civil = CivilCalendar::civilFromDays(days);
    StampParts parts;
    parts.year = static_cast<int>(civil.year);
    parts.month = civil.month;
    parts.day = civil.day;
    parts.dayOfYear = static_cast<int>(days - CivilCalendar::daysFromCivil(civil.year, 1, 1) + 1);
    parts.minuteOfDay = static_cast<int>(CivilCalendar::floorMod(seconds, SecondsPerDay) / 60);
    return parts;
}

// The rule of a Rule cell, or null where the cell is absent or does not read. Rows of a table share a few rule
// texts (the loader hands the same text of consecutive rows over as one string): the last one read is kept.
std::shared_ptr<const Recurrence::Rule> readRule(const Cell& cell)
{
    if (cell.isAbsent())
        return nullptr;
    const QString text = cell.toText();
    struct Last
    {
        QString text;
        std::shared_ptr<const Recurrence::Rule> rule;
    };
    thread_local Last last;
    if (!last.text.isNull() && text.size() == last.text.size() && text == last.text)
        return last.rule;
    Recurrence::Rule rule;
    std::shared_ptr<const Recurrence::Rule> read;
    if (Recurrence::parseRule(text, &rule, nullptr))
        read = std::make_shared<const Recurrence::Rule>(std::move(rule));
    // A text too long to be a rule is not kept: it is refused unread each time.
    if (text.size() <= Recurrence::MaxRuleLength)
        last = {text, read};
    return read;
}

} // namespace

namespace RowDecisionDetail {

bool inRuleWindow(const DecodedRow& row, const PassValues& pass)
{
    if (!row.ruleGivesDay || !(std::abs(pass.Today) < 1.0e9))
        return false;
    const auto today = static_cast<std::int64_t>(std::floor(pass.Today));
    const std::int64_t back = std::min(row.ruleSpan, today - row.ruleAnchor);
    if (back < 0 || today < row.ruleFirstDay)
        return false;
    // Nearly every window is a day or two: the days themselves are asked; a long one looks back for the latest.
    constexpr std::int64_t AskedDays = 62;
    if (back <= AskedDays) {
        for (std::int64_t k = 0; k <= back; ++k)
            if (Recurrence::occursOn(*row.rule, row.ruleAnchor, today - k))
                return true;
        return false;
    }
    const std::optional<std::int64_t> latest = Recurrence::latestOnOrBefore(*row.rule, row.ruleAnchor, today);
    return latest && today - *latest <= back;
}

} // namespace RowDecisionDetail

DecodedRow decodeRow(const ScheduleGrid& grid, qsizetype row)
{
    DecodedRow out;
    out.message = grid.at(Col::MsgFlag, row).isTrue();
    const Cell& enabled = grid.cell(Col::Enabled, row);
    out.paused = enabled.isBoolean() && !enabled.booleanValue();
    // The cells are read in the order the rules name them; the first that stops the row leaves it unreadable.
    const Cell& startCell = grid.at(Col::StartTime, row);
    if (startCell.isAbsent())
        return out;
    const std::optional<DateStamp> start = readStamp(startCell);
    if (!start)
        return out;

    DateStamp repeatSpan = 0.0;
    const Cell& repeatCell = grid.at(Col::RepeatTime, row);
    if (!repeatCell.isAbsent()) {
        const std::optional<DateStamp> repeat = readStamp(repeatCell);
        if (!repeat)
            return out;
        repeatSpan = TimeOf(*repeat);
    }

    DateStamp end = *start;
    const Cell& endCell = grid.at(Col::EndTime, row);
    if (endCell.isAbsent()) {
        out.copiesStartIntoEnd = true;
    } else {
        const std::optional<DateStamp> read = readStamp(endCell);
        if (!read)
            return out;
        end = *read;
    }

    out.timeCellsRead = true;
    out.readable = !out.paused;
    out.CycleNo = readCycleNo(grid.at(Col::CycleNo, row));
    out.CyclePeriod = grid.at(Col::CyclePeriod, row);
    out.unit = unitOf(out.CyclePeriod);

    out.startDate = DateOf(*start);
    out.startTimeOfDay = TimeOf(*start);
    out.StartAt = out.startDate + out.startTimeOfDay;
    out.RepeatSpan = repeatSpan;
    out.endDate = DateOf(end);
    out.endTimeOfDay = TimeOf(end);
    out.EndAt = out.endDate + out.endTimeOfDay;

    out.startSeconds = stampSeconds(out.StartAt);
    out.endSeconds = stampSeconds(out.EndAt);
    const StampParts startParts = partsOf(out.StartAt);
    const StampParts endParts = partsOf(out.EndAt);
    out.startMinute = static_cast<std::int16_t>(startParts.minuteOfDay);
    out.repeatMinutes = static_cast<std::int16_t>(MinuteOfDay(out.RepeatSpan));
    out.endMinute = static_cast<std::int16_t>(endParts.minuteOfDay);
    out.repeatZero = sameSecond(out.RepeatSpan, 0.0);
    out.startYear = startParts.year;
    out.startMonth = static_cast<std::int8_t>(startParts.month);
    out.startDay = static_cast<std::int8_t>(startParts.day);
    out.endYear = endParts.year;
    out.endMonth = static_cast<std::int8_t>(endParts.month);
    out.endDay = static_cast<std::int8_t>(endParts.day);
    out.startMonthIndex = startParts.year * 12 + startParts.month;
    out.endMonthIndex = endParts.year * 12 + endParts.month;
    out.startYearPosition =
        static_cast<double>(startParts.year) +
        static_cast<double>(startParts.dayOfYear) / static_cast<double>(DayOfYear(MakeDate(startParts.year, 12, 31)));
    out.dailyWrap = out.endYear > out.startYear || out.endMonth > out.startMonth || out.endDay > out.startDay;
    qint64 startDay = 0;
    qint64 endDay = 0;
    qint64 cycleDays = 0;
    if (RowDecisionDetail::smallWholeDay(out.startDate, startDay) &&
        RowDecisionDetail::smallWholeDay(out.endDate, endDay) &&
        RowDecisionDetail::smallWholeDay(out.CycleNo, cycleDays) && cycleDays >= 1) {
        out.cycleDays = static_cast<std::int32_t>(cycleDays);
        out.startDayNumber = static_cast<std::int32_t>(startDay);
        out.endDayNumber = static_cast<std::int32_t>(endDay);
    }

    // A rule only for a row whose days the calendar can number.
    if (std::abs(out.startDate) < 1.0e7 && std::abs(out.endDate) < 1.0e7) {
        out.rule = readRule(grid.cell(Col::Rule, row));
        if (out.rule) {
            out.ruleAnchor = static_cast<std::int64_t>(std::floor(out.startDate));
            out.ruleSpan = static_cast<std::int64_t>(std::floor(out.endDate)) - out.ruleAnchor;
            if (const auto first = Recurrence::nextOnOrAfter(*out.rule, out.ruleAnchor, out.ruleAnchor)) {
                out.ruleGivesDay = true;
                out.ruleFirstDay = *first;
                out.ruleGivesStart = *first == out.ruleAnchor;
            }
        }
    }
    return out;
}

EvaluatedRow evaluatedRow(const DecodedRow& row, const RowDecision& decision)
{
    EvaluatedRow ev;
    ev.StartAt = row.StartAt;
    ev.EndAt = row.EndAt;
    ev.RepeatSpan = row.RepeatSpan;
    ev.CycleNo = row.CycleNo;
    ev.CyclePeriod = row.CyclePeriod;
    ev.IsFinal = decision.IsFinal;
    return ev;
}

void copyStartIntoEnd(ScheduleGrid& grid, qsizetype row)
{
    grid.at(Col::EndTime, row) = grid.at(Col::StartTime, row);
}

PassValues PassValues::atMoment(DateStamp moment)
{
    PassValues p;
    p.PassMoment = moment;
    p.seconds = stampSeconds(moment);
    p.nowMinute = MinuteOfDay(moment);
    p.day = DayOf(moment);
    p.monthIndex = MonthIndex(moment);
    p.yearPosition = YearPosition(moment);
    p.Today = DateOf(moment);
    p.TimeNow = TimeOf(moment);
    return p;
}
