#include "engine/ItemList.h"

#include "engine/Agenda.h"
#include "time/DateStamp.h"
#include "time/LocalMinutes.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace {

QString duration(int minutes)
{
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (hours == 0)
        return QStringLiteral("%1 min").arg(rest);
    if (rest == 0)
        return QStringLiteral("%1 h").arg(hours);
    return QStringLiteral("%1 h %2 min").arg(hours).arg(rest);
}

QString clockTime(int minuteOfDay)
{
    return formatNumber00(minuteOfDay / 60) + u':' + formatNumber00(minuteOfDay % 60);
}

QString unitWord(CycleUnit unit, bool one)
{
    switch (unit) {
    case CycleUnit::Years:
        return one ? QStringLiteral("year") : QStringLiteral("years");
    case CycleUnit::Months:
        return one ? QStringLiteral("month") : QStringLiteral("months");
    case CycleUnit::Days:
        return one ? QStringLiteral("day") : QStringLiteral("days");
    case CycleUnit::None:
        break;
    }
    return QString();
}

// The rank of a state in the next-firing order: the rows that fire, soonest first, then the paused ones, then
// those that never fire.
int stateRank(ItemList::State state)
{
    switch (state) {
    case ItemList::State::Fires:
        return 0;
    case ItemList::State::Paused:
        return 1;
    case ItemList::State::Never:
        return 2;
    case ItemList::State::Unreadable:
        return 3;
    }
    return 3;
}

} // namespace

QString repeatInWords(const DecodedRow& row)
{
    if (!row.timeCellsRead)
        return QString();
    const bool span = row.endSeconds > row.startSeconds;
    const bool cycle = row.CycleNo > 0 && row.unit != CycleUnit::None;
    if (cycle) {
        QString words;
        if (row.repeatMinutes > 0 && span)
            words = QStringLiteral("every %1 %2%3%4, ")
                        .arg(duration(row.repeatMinutes), clockTime(row.startMinute), QChar(0x2013),
                             clockTime(row.endMinute));
        return words + QStringLiteral("every %1 %2")
                           .arg(QLocale::c().toString(row.CycleNo), unitWord(row.unit, row.CycleNo == 1));
    }
    // The repeat window fires only without any cycle; a CycleNo with no unit leaves the first and last moments.
    if (row.CycleNo == 0 && row.repeatMinutes > 0 && span)
        return QStringLiteral("every %1 until %2").arg(duration(row.repeatMinutes), normalStampText(row.EndAt));
    return span ? QStringLiteral("at start and end") : QStringLiteral("once");
}

ItemList::ItemList() = default;
ItemList::~ItemList() = default;

void ItemList::build(ScheduleSnapshot& snapshot, qint64 from)
{
    m_snapshot = &snapshot;
    m_generation = snapshot.generation;
    m_from = from;
    m_search = std::make_unique<OccurrenceSearch>(snapshot);
    const ScheduleGrid& grid = snapshot.ScheduleRows;
    const qsizetype rows = m_search->rowCount();
    m_items.assign(static_cast<size_t>(rows), Item{});
    m_texts.assign(static_cast<size_t>(rows), QString());
    m_reasons.assign(static_cast<size_t>(rows), QString());
    m_repeats.assign(static_cast<size_t>(rows), QString());
    m_repeatDone.assign(static_cast<size_t>(rows), false);
    m_repeatRanks.clear();
    m_foldedTexts.clear();
    m_textKeys.clear();
    const std::vector<Cell>& texts = grid.column(Col::MessageTxt);
    const std::vector<Cell>& flags = grid.column(Col::MsgFlag);
    LocalMinutes local;
    for (qsizetype r = 0; r < rows; ++r) {
        Item& item = m_items[static_cast<size_t>(r)];
        const DecodedRow& decoded = m_search->decoded(r);
        item.row = static_cast<qint32>(r);
        item.rowId = grid.rowIdOf(r);
        item.message = flags[static_cast<size_t>(r)].isTrue();
        const Cell& text = texts[static_cast<size_t>(r)];
        m_texts[static_cast<size_t>(r)] = text.isText() ? text.textValue() : text.toText();
        if (decoded.paused) {
            item.state = State::Paused;
        } else if (!decoded.readable) {
            // Its reason is worded when its line is first drawn: a table may hold many such rows.
            item.state = State::Unreadable;
        } else if (const std::optional<qint64> next = m_search->nextFiring(r, from)) {
            item.state = State::Fires;
            item.next = *next;
        } else {
            item.state = State::Never;
        }
    }
    // A firing due in the hour the clocks skip comes when the program catches it up. Asked in minute order, so
    // that the day the time zone is looked at changes as seldom as it can.
    std::vector<qint32> firing;
    firing.reserve(m_items.size());
    for (const Item& item : m_items) {
        if (item.state == State::Fires)
            firing.push_back(item.row);
    }
    std::sort(firing.begin(), firing.end(),
              [&](qint32 a, qint32 b) { return m_items[size_t(a)].next < m_items[size_t(b)].next; });
    for (const qint32 r : firing)
        m_items[size_t(r)].next = local.existingFrom(m_items[size_t(r)].next);
    sort(m_sortColumn, m_ascending);
}

bool ItemList::advance(qint64 from)
{
    if (from <= m_from || !m_search)
        return false;
    m_from = from;
    bool moved = false;
    LocalMinutes local;
    for (Item& item : m_items) {
        if (item.state != State::Fires || item.next >= from)
            continue;
        moved = true;
        if (const std::optional<qint64> next = m_search->nextFiring(item.row, from)) {
            item.next = local.existingFrom(*next);
        } else {
            item.state = State::Never;
        }
    }
    if (moved)
        sort(m_sortColumn, m_ascending);
    return moved;
}

qsizetype ItemList::indexOfRowId(qint64 rowId) const
{
    if (rowId < 0)
        return -1;
    // The rows stand in rowid order.
    const auto found = std::lower_bound(m_items.begin(), m_items.end(), rowId,
                                        [](const Item& item, qint64 id) { return item.rowId < id; });
    if (found == m_items.end() || found->rowId != rowId)
        return -1;
    return found - m_items.begin();
}

QString ItemList::shownText(qsizetype index) const
{
    const QString& full = text(index);
    QString shown = full.left(ShownTextLength);
    for (QChar& c : shown) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    if (full.size() > ShownTextLength)
        shown += QChar(0x2026);
    return shown;
}

QString ItemList::nextText(qsizetype index) const
{
    const Item& it = item(index);
    switch (it.state) {
    case State::Fires: {
        const DateStamp moment = minuteStamp(it.next);
        QString text = minuteText(moment);
        text[10] = u' ';
        return FormatStamp(moment, u"ddd, ").left(3) + u' ' + text;
    }
    case State::Paused:
        return QStringLiteral("paused");
    case State::Never:
        return QStringLiteral("never");
    case State::Unreadable:
        return reason(index);
    }
    return QString();
}

QString ItemList::reason(qsizetype index) const
{
    QString& words = m_reasons[static_cast<size_t>(index)];
    // The cells are those of the build's load only while no other load has replaced them; the list is built
    // again at the next tick after a load.
    if (words.isEmpty() && m_snapshot && m_snapshot->generation == m_generation &&
        index < m_snapshot->ScheduleRows.rows()) {
        // A row resumed in this list is still paused in the decoding of its load.
        DecodedRow decoded = m_search->decoded(index);
        decoded.paused = false;
        decoded.readable = decoded.timeCellsRead;
        if (const std::optional<SilentRow> silent = silentRow(m_snapshot->ScheduleRows, index, decoded, m_from))
            words = Agenda::silentRowText(m_snapshot->ScheduleRows, index, decoded, *silent);
    }
    return words;
}

QString ItemList::nextAsListed(qsizetype index) const
{
    const Item& it = item(index);
    switch (it.state) {
    case State::Fires:
        return minuteText(minuteStamp(it.next));
    case State::Paused:
        return QStringLiteral("paused");
    case State::Never:
    case State::Unreadable:
        break;
    }
    return QStringLiteral("never");
}

QString ItemList::repeatText(qsizetype index) const
{
    const auto i = static_cast<size_t>(index);
    if (!m_repeatDone[i]) {
        m_repeats[i] = repeatInWords(m_search->decoded(index));
        m_repeatDone[i] = true;
    }
    return m_repeats[i];
}

QString ItemList::kindText(qsizetype index) const
{
    return QLatin1String(Agenda::kindWord(item(index).message));
}

void ItemList::fillRepeatTexts() const
{
    if (m_repeatRanks.size() == m_items.size())
        return;
    // Every row's words, and their rank among the distinct words, so that a sort compares numbers: a table holds
    // few distinct repeats, however many rows.
    QHash<QString, qint32> distinct;
    for (qsizetype i = 0; i < size(); ++i)
        distinct.insert(repeatText(i), 0);
    QStringList words = distinct.keys();
    std::sort(words.begin(), words.end());
    for (qsizetype rank = 0; rank < words.size(); ++rank)
        distinct[words.at(rank)] = static_cast<qint32>(rank);
    m_repeatRanks.resize(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i)
        m_repeatRanks[i] = distinct.value(m_repeats[i]);
}

void ItemList::foldTexts() const
{
    if (m_foldedTexts.size() == m_texts.size())
        return;
    m_foldedTexts.resize(m_texts.size());
    m_textKeys.resize(m_texts.size());
    for (size_t i = 0; i < m_texts.size(); ++i) {
        m_foldedTexts[i] = m_texts[i].toCaseFolded();
        // The first eight UTF-16 units, the first in the highest bits: integers that order as the texts do.
        const QString& folded = m_foldedTexts[i];
        TextKey key;
        for (qsizetype u = 0; u < 8; ++u) {
            const quint64 unit = u < folded.size() ? folded.at(u).unicode() : 0;
            quint64& half = u < 4 ? key.high : key.low;
            half = (half << 16) | unit;
        }
        m_textKeys[i] = key;
    }
}

void ItemList::setPaused(qsizetype index, bool paused)
{
    if (index < 0 || index >= size())
        return;
    Item& it = m_items[static_cast<size_t>(index)];
    if (paused) {
        it.state = State::Paused;
    } else if (it.state == State::Paused) {
        // Its next firing comes with the load that the change of the file brings; until then it is found here.
        DecodedRow decoded = m_search->decoded(index);
        decoded.paused = false;
        decoded.readable = decoded.timeCellsRead;
        if (!decoded.readable) {
            it.state = State::Unreadable;
            m_reasons[static_cast<size_t>(index)].clear();
        } else if (const std::optional<qint64> next = nextFiring(decoded, m_from)) {
            it.state = State::Fires;
            it.next = LocalMinutes().existingFrom(*next);
        } else {
            it.state = State::Never;
        }
    }
    sort(m_sortColumn, m_ascending);
}

void ItemList::sort(Column column, bool ascending)
{
    m_sortColumn = column;
    m_ascending = ascending;
    m_sorted.resize(m_items.size());
    for (size_t i = 0; i < m_sorted.size(); ++i)
        m_sorted[i] = static_cast<qint32>(i);
    // Every order ends on the row's own position, so that it is total and the same every time.
    const auto by = [&](auto less) {
        if (ascending)
            std::sort(m_sorted.begin(), m_sorted.end(), [&](qint32 a, qint32 b) {
                if (less(a, b))
                    return true;
                return !less(b, a) && a < b;
            });
        else
            std::sort(m_sorted.begin(), m_sorted.end(), [&](qint32 a, qint32 b) {
                if (less(b, a))
                    return true;
                return !less(a, b) && a < b;
            });
    };
    // With a three-way comparison: one look at each pair.
    const auto byOrder = [&](auto order) {
        std::sort(m_sorted.begin(), m_sorted.end(), [&](qint32 a, qint32 b) {
            const int o = ascending ? order(a, b) : order(b, a);
            return o < 0 || (o == 0 && a < b);
        });
    };
    const auto& items = m_items;
    switch (column) {
    case Number:
        if (!ascending)
            std::reverse(m_sorted.begin(), m_sorted.end());
        break;
    case Kind:
        by([&](qint32 a, qint32 b) { return items[a].message && !items[b].message; });
        break;
    case Text:
        // In any case: the texts folded once, then compared as they stand.
        foldTexts();
        byOrder([&](qint32 a, qint32 b) {
            const TextKey& ka = m_textKeys[size_t(a)];
            const TextKey& kb = m_textKeys[size_t(b)];
            if (ka.high != kb.high)
                return ka.high < kb.high ? -1 : 1;
            if (ka.low != kb.low)
                return ka.low < kb.low ? -1 : 1;
            return QStringView(m_foldedTexts[size_t(a)]).compare(QStringView(m_foldedTexts[size_t(b)]));
        });
        break;
    case NextFiring:
        by([&](qint32 a, qint32 b) {
            const int ra = stateRank(items[a].state);
            const int rb = stateRank(items[b].state);
            if (ra != rb)
                return ra < rb;
            return ra == 0 && items[a].next < items[b].next;
        });
        break;
    case Repeat:
        fillRepeatTexts();
        by([&](qint32 a, qint32 b) { return m_repeatRanks[a] < m_repeatRanks[b]; });
        break;
    case On:
        by([&](qint32 a, qint32 b) { return items[a].state != State::Paused && items[b].state == State::Paused; });
        break;
    }
    applyFilter(false);
}

void ItemList::setFilter(const QString& needle)
{
    // A needle that only grows keeps to the lines already shown.
    const bool narrowing = !m_filter.isEmpty() && needle.contains(m_filter, Qt::CaseInsensitive);
    m_filter = needle;
    applyFilter(narrowing);
}

void ItemList::applyFilter(bool narrowing)
{
    if (m_filter.isEmpty()) {
        m_visible = m_sorted;
        return;
    }
    const std::vector<qint32>& from = narrowing ? m_visible : m_sorted;
    std::vector<qint32> kept;
    kept.reserve(from.size());
    for (const qint32 i : from) {
        if (m_texts[static_cast<size_t>(i)].contains(m_filter, Qt::CaseInsensitive))
            kept.push_back(i);
    }
    m_visible = std::move(kept);
}
