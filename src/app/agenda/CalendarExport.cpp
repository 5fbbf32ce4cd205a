#include "app/agenda/CalendarExport.h"

#include "data/RecordDatabase.h"
#include "data/RecordStore.h"
#include "data/ScheduleTable.h"
#include "engine/OccurrenceSearch.h"
#include "engine/RowDecision.h"
#include "time/CivilCalendar.h"
#include "time/RecurrenceRule.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace CalendarExport {

namespace {

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A floating local date-time: 20270328T093000.
QString floatingText(qint64 minute)
{
    const DateStamp s = minuteStamp(minute);
    return QStringLiteral("%1").arg(YearOf(s), 4, 10, QLatin1Char('0')) + two(MonthOf(s)) + two(DayOf(s)) +
           QLatin1Char('T') + two(HourOf(s)) + two(MinuteOf(s)) + QStringLiteral("00");
}

QString utcText(DateStamp now)
{
    return dateTimeFromStamp(now).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// The row alone in a snapshot of its own, so that its firings can be searched one row at a time.
ScheduleSnapshot rowAlone(const ScheduleGrid& grid, qsizetype row)
{
    ScheduleSnapshot one;
    one.ScheduleRows.resize(1);
    for (int c = 0; c < Col::AllCount; ++c) {
        if (!grid.hasColumn(c))
            continue;
        if (c >= Col::Count)
            one.ScheduleRows.addColumn(c);
        one.ScheduleRows.at(c, 0) = grid.cell(c, row);
    }
    one.ScheduleRowCount = 1;
    return one;
}

// What the RRULE of a row says: the frequency and interval of its cycle, or its Rule.
struct Recurring
{
    enum class Kind
    {
        Once,
        Daily,
        Monthly,
        Yearly,
        Rule
    } kind = Kind::Once;
    int interval = 1;
    std::shared_ptr<const Recurrence::Rule> rule;
};

Recurring recurringOf(const DecodedRow& decoded)
{
    Recurring r;
    if (decoded.rule) {
        r.kind = Recurring::Kind::Rule;
        r.rule = decoded.rule;
        return r;
    }
    const double n = decoded.CycleNo;
    if (decoded.unit == CycleUnit::None || !(n >= 1) || n != std::floor(n) || n > 100000)
        return r;
    r.interval = static_cast<int>(n);
    r.kind = decoded.unit == CycleUnit::Days     ? Recurring::Kind::Daily
             : decoded.unit == CycleUnit::Months ? Recurring::Kind::Monthly
                                                 : Recurring::Kind::Yearly;
    return r;
}

// The minutes from first to last that an iCalendar reader gets from DTSTART and the RRULE alone (DTSTART always
// among them, as RFC 5545 counts it).
std::set<qint64> ruleMinutes(const Recurring& r, qint64 start, qint64 first, qint64 last)
{
    std::set<qint64> out;
    if (start >= first && start <= last)
        out.insert(start);
    const qint64 startDay = CivilCalendar::floorDiv(start, MinutesPerDay);
    const qint64 timeOfDay = start - startDay * MinutesPerDay;
    const qint64 firstDay = CivilCalendar::floorDiv(first, MinutesPerDay);
    const qint64 lastDay = CivilCalendar::floorDiv(last, MinutesPerDay);
    const auto add = [&](qint64 day) {
        const qint64 minute = day * MinutesPerDay + timeOfDay;
        if (minute >= start && minute >= first && minute <= last)
            out.insert(minute);
    };
    const DateStamp s = minuteStamp(start);
    switch (r.kind) {
    case Recurring::Kind::Once:
        break;
    case Recurring::Kind::Daily: {
        qint64 k = std::max<qint64>(0, CivilCalendar::ceilDiv(firstDay - startDay, r.interval));
        for (qint64 day = startDay + k * r.interval; day <= lastDay; day += r.interval)
            add(day);
        break;
    }
    case Recurring::Kind::Monthly:
    case Recurring::Kind::Yearly: {
        const int step = r.kind == Recurring::Kind::Monthly ? r.interval : 12 * r.interval;
        const qint64 startIndex = qint64(YearOf(s)) * 12 + (MonthOf(s) - 1);
        const qint64 lastIndex = qint64(YearOf(minuteStamp(last))) * 12 + (MonthOf(minuteStamp(last)) - 1);
        const qint64 firstIndex = qint64(YearOf(minuteStamp(first))) * 12 + (MonthOf(minuteStamp(first)) - 1);
        qint64 k = std::max<qint64>(0, CivilCalendar::ceilDiv(firstIndex - startIndex, step));
        for (qint64 index = startIndex + k * step; index <= lastIndex; index += step) {
            const int year = static_cast<int>(index / 12);
            const int month = static_cast<int>(index % 12) + 1;
            // RFC 5545: a day that the month does not have gives no instance.
            if (DayOf(s) > CivilCalendar::daysInMonth(year, month))
                continue;
            add(static_cast<qint64>(std::floor(MakeDate(year, month, DayOf(s)))));
        }
        break;
    }
    case Recurring::Kind::Rule: {
        const std::int64_t anchor = startDay;
        std::int64_t from = std::max<std::int64_t>(firstDay, startDay);
        while (from <= lastDay) {
            const std::optional<std::int64_t> day = Recurrence::nextOnOrAfter(*r.rule, anchor, from);
            if (!day || *day > lastDay)
                break;
            add(*day);
            from = *day + 1;
        }
        break;
    }
    }
    return out;
}

// The RRULE of the row, with UNTIL (floating, like DTSTART) where the row ends.
QString rruleText(const Recurring& r, std::optional<qint64> until)
{
    QString text;
    switch (r.kind) {
    case Recurring::Kind::Once:
        return QString();
    case Recurring::Kind::Daily:
        text = QStringLiteral("FREQ=DAILY");
        break;
    case Recurring::Kind::Monthly:
        text = QStringLiteral("FREQ=MONTHLY");
        break;
    case Recurring::Kind::Yearly:
        text = QStringLiteral("FREQ=YEARLY");
        break;
    case Recurring::Kind::Rule: {
        Recurrence::Rule rule = *r.rule;
        // The Rule's UNTIL is its last day; the row's own end, where it has one, comes first.
        std::optional<qint64> ruleUntil;
        if (rule.until)
            ruleUntil = (*rule.until + 1) * MinutesPerDay - 1;
        rule.until.reset();
        if (ruleUntil && (!until || *ruleUntil < *until))
            until = ruleUntil;
        text = Recurrence::formatRule(rule);
        break;
    }
    }
    if (r.kind != Recurring::Kind::Rule && r.interval != 1)
        text += QStringLiteral(";INTERVAL=%1").arg(r.interval);
    if (until)
        text += QStringLiteral(";UNTIL=") + floatingText(*until);
    return text;
}

QString uidOf(const ScheduleGrid& grid, qsizetype row)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int c = 0; c < Col::AllCount; ++c) {
        hash.addData(grid.cell(c, row).toText().toUtf8());
        hash.addData(QByteArrayView("\x1f", 1));
    }
    return QStringLiteral("tickwell-%1-%2@tickwell").arg(row).arg(QString::fromLatin1(hash.result().toHex().left(16)));
}

} // namespace

QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' || c == u';' || c == u',') {
            out += u'\\';
            out += c;
        } else if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue;
            out += QStringLiteral("\\n");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f) {
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray foldLine(const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 70 * 3 + 2);
    qsizetype at = 0;
    qsizetype room = 75;
    while (utf8.size() - at > room) {
        qsizetype cut = at + room;
        // Never between the bytes of one character: back up to the start of the character.
        while (cut > at && (static_cast<unsigned char>(utf8.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += utf8.mid(at, cut - at);
        out += "\r\n ";
        at = cut;
        room = 74; // the blank that starts a continuation line counts
    }
    out += utf8.mid(at);
    out += "\r\n";
    return out;
}

QByteArray writeIcs(const ScheduleSnapshot& snapshot, DateStamp today, DateStamp now, QStringList* skipped)
{
    const ScheduleGrid& grid = snapshot.ScheduleRows;
    const qint64 rows = std::min<qint64>(snapshot.ScheduleRowCount, grid.rows());
    const qint64 first = minuteNumber(DateOf(today));
    const DateStamp endDay = MakeDate(YearOf(today) + SpanYears, MonthOf(today), std::min(DayOf(today), 28));
    const qint64 last = std::min(minuteNumber(endDay) + MinutesPerDay - 1, lastSearchMinute());
    const QString stamp = utcText(now);

    QByteArray out;
    const auto line = [&out](const QString& text) { out += foldLine(text); };
    line(QStringLiteral("BEGIN:VCALENDAR"));
    line(QStringLiteral("VERSION:2.0"));
    line(QStringLiteral("PRODID:-//Tickwell//tickwell-agenda//EN"));
    line(QStringLiteral("CALSCALE:GREGORIAN"));
    for (qsizetype row = 0; row < rows; ++row) {
        ScheduleSnapshot alone = rowAlone(grid, row);
        OccurrenceSearch search(alone);
        const DecodedRow& decoded = search.decoded(0);
        if (!decoded.timeCellsRead) {
            if (skipped)
                *skipped << QStringLiteral("row %1 is not written: its StartTime, RepeatTime or EndTime cannot be read")
                                .arg(row);
            continue;
        }
        const qint64 start = minuteNumber(decoded.StartAt);
        const Recurring recurring = recurringOf(decoded);
        // The firings from the export day on, as the agenda lists them (before the hour the clocks skip is
        // taken into account: the file's times are floating wall-clock times).
        std::set<qint64> fired;
        if (!decoded.paused)
            for (const Firing& f : search.firingsBetween(first, last))
                fired.insert(f.minute);
        std::optional<qint64> until;
        if (recurring.kind != Recurring::Kind::Once && !decoded.paused && !search.nextFiring(0, last + 1))
            until = fired.empty() ? std::min(first - 1, start) : *fired.rbegin();
        if (until && *until < start)
            until = start;
        const std::set<qint64> given = ruleMinutes(recurring, start, first, until ? std::min(*until, last) : last);

        const QString text = grid.cell(Col::MessageTxt, row).toText();
        line(QStringLiteral("BEGIN:VEVENT"));
        line(QStringLiteral("UID:") + uidOf(grid, row));
        line(QStringLiteral("DTSTAMP:") + stamp);
        line(QStringLiteral("DTSTART:") + floatingText(start));
        line(QStringLiteral("SUMMARY:") + escapeText(text));
        if (!decoded.message) {
            line(QStringLiteral("X-TICKWELL-COMMAND:") + escapeText(text));
            line(QStringLiteral("X-TICKWELL-WINDOW:") + escapeText(grid.cell(Col::RunWindow, row).toText()));
        }
        // The row's own time cells, so that Tickwell's import makes the same row again where RRULE, RDATE and
        // EXDATE only come near it (they hold five years of firings, the cells all of them).
        for (const int c : {int(Col::StartTime), int(Col::RepeatTime), int(Col::EndTime), int(Col::CycleNo),
                            int(Col::CyclePeriod), int(Col::Rule)}) {
            const Cell& cell = grid.cell(c, row);
            if (!cell.isAbsent())
                line(QStringLiteral("X-TICKWELL-") + QString::fromLatin1(Col::name(c)).toUpper() + u':' +
                     escapeText(cell.toText()));
        }
        if (decoded.paused)
            line(QStringLiteral("STATUS:CANCELLED"));
        const QString rrule = rruleText(recurring, until);
        if (!rrule.isEmpty())
            line(QStringLiteral("RRULE:") + rrule);
        if (!decoded.paused) {
            for (const qint64 minute : fired)
                if (!given.count(minute))
                    line(QStringLiteral("RDATE:") + floatingText(minute));
            for (const qint64 minute : given)
                if (!fired.count(minute))
                    line(QStringLiteral("EXDATE:") + floatingText(minute));
        }
        line(QStringLiteral("BEGIN:VALARM"));
        line(QStringLiteral("ACTION:DISPLAY"));
        line(QStringLiteral("DESCRIPTION:") + escapeText(text));
        line(QStringLiteral("TRIGGER:PT0S"));
        line(QStringLiteral("END:VALARM"));
        line(QStringLiteral("END:VEVENT"));
    }
    line(QStringLiteral("END:VCALENDAR"));
    return out;
}

bool writeCsv(RecordDatabase& database, QByteArray* csv, QString* error)
{
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(ScheduleTable::TableName)) &&
        !query.exec(QStringLiteral("SELECT * FROM %1").arg(ScheduleTable::TableName))) {
        *error = RecordStore::reasonOf(query.lastError());
        return false;
    }
    const auto field = [](const QVariant& value) -> QByteArray {
        if (value.isNull())
            return QByteArray();
        QByteArray text;
        switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            text = QByteArray::number(value.toLongLong());
            break;
        case QMetaType::Double:
            text = QByteArray::number(value.toDouble(), 'g', 17);
            break;
        case QMetaType::QByteArray:
            text = value.toByteArray();
            break;
        default:
            text = value.toString().toUtf8();
        }
        if (text.contains(',') || text.contains('"') || text.contains('\n') || text.contains('\r')) {
            text.replace("\"", "\"\"");
            text = '"' + text + '"';
        }
        return text;
    };
    const QSqlRecord record = query.record();
    QByteArray out;
    for (int i = 0; i < record.count(); ++i) {
        if (i > 0)
            out += ',';
        out += field(record.fieldName(i));
    }
    out += "\r\n";
    while (query.next()) {
        for (int i = 0; i < record.count(); ++i) {
            if (i > 0)
                out += ',';
            out += field(query.value(i));
        }
        out += "\r\n";
    }
    if (query.lastError().isValid()) {
        *error = RecordStore::reasonOf(query.lastError());
        return false;
    }
    *csv = out;
    return true;
}

} // namespace CalendarExport
