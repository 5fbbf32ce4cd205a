#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/OccurrenceSearch.h"
#include "engine/RowDecision.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// The repeat of a decoded row in words, as the All Items list shows it: "once", "at start and end",
// "every 2 h until 05-Jan-2027 05:00 PM", "every 1 day", "every 2 h 09:00–17:00, every 1 day". Empty for a row whose
// time cells cannot be read (the list gives the reason in its next-firing column instead).
QString repeatInWords(const DecodedRow& row);

// What the All Items list shows of every row of one snapshot: the row's number, message or program, its text, its
// next firing (as tickwell-agenda --next finds it), its repeat in words and whether it is on; sorted by any of these
// and filtered by a text, without a widget per row. The next firings are worked out once per load by the occurrence
// search; as time passes only the rows whose next firing has gone by are searched again.
class ItemList
{
public:
    enum Column : int
    {
        Number = 0,
        Kind,
        Text,
        NextFiring,
        Repeat,
        On,
    };
    static constexpr int ColumnCount = 6;

    enum class State : std::uint8_t
    {
        Fires,      // next holds the next firing
        Paused,     // switched off by the user
        Never,      // it cannot fire again
        Unreadable, // a cell cannot be read; reason() says which and why
    };

    struct Item
    {
        qint64 next = 0;   // the minute of the next firing (numbered as minuteNumber does), where state is Fires
        qint64 rowId = -1; // the row's rowid in the file; -1 where the table has none
        qint32 row = 0;    // the row's index in the snapshot: the editor's navigator shows it as row + 1
        State state = State::Never;
        bool message = false;
    };

    // The longest text shown in a line; longer ones are cut there and end in "…".
    static constexpr qsizetype ShownTextLength = 200;

    ItemList();
    ~ItemList();
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    // Every row of the snapshot as it stands, with its next firing at or after the minute `from`. The sort and the
    // filter stay as they were set. The snapshot must outlive the list or the next build.
    void build(ScheduleSnapshot& snapshot, qint64 from);
    // The minute `from` has come: rows whose next firing lies before it get their next one. True when any moved.
    bool advance(qint64 from);
    qint64 builtFrom() const { return m_from; }

    qsizetype size() const { return static_cast<qsizetype>(m_items.size()); }
    const Item& item(qsizetype index) const { return m_items[static_cast<size_t>(index)]; }
    // The index of the item of this rowid, or -1.
    qsizetype indexOfRowId(qint64 rowId) const;

    // The row's MessageTxt as it stands.
    const QString& text(qsizetype index) const { return m_texts[static_cast<size_t>(index)]; }
    // The text for one line: line breaks and tabs as blanks, cut after ShownTextLength characters.
    QString shownText(qsizetype index) const;
    // "Mon 2026-01-05 09:30", "paused", "never", or for an unreadable row the reason as --check words it.
    QString nextText(qsizetype index) const;
    // The next firing as --next gives it: "2026-01-05T09:30", "paused" or "never".
    QString nextAsListed(qsizetype index) const;
    QString repeatText(qsizetype index) const;
    QString kindText(qsizetype index) const;

    // The user has paused or resumed the row (the file holds it now): shown at once, before the next load.
    void setPaused(qsizetype index, bool paused);

    // The order of the lines: by a column, ascending or descending; equal keys keep the rows' own order.
    void sort(Column column, bool ascending);
    Column sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }
    // Only the rows whose text holds `needle`, in any case; an empty needle shows every row.
    void setFilter(const QString& needle);
    const QString& filter() const { return m_filter; }
    // The indexes of the lines shown, in their order.
    const std::vector<qint32>& visible() const { return m_visible; }

private:
    void applyFilter(bool narrowing);
    void fillRepeatTexts() const;
    void foldTexts() const;
    QString reason(qsizetype index) const;

    ScheduleSnapshot* m_snapshot = nullptr;
    quint64 m_generation = 0; // the snapshot's load that the list was built from
    std::unique_ptr<OccurrenceSearch> m_search;
    qint64 m_from = 0;
    std::vector<Item> m_items;
    std::vector<QString> m_texts;
    mutable std::vector<QString> m_reasons;
    mutable std::vector<QString> m_repeats;
    mutable std::vector<bool> m_repeatDone;
    mutable std::vector<qint32> m_repeatRanks;  // made for the first sort by repeat
    mutable std::vector<QString> m_foldedTexts; // made for the first sort by text
    struct TextKey
    {
        quint64 high = 0;
        quint64 low = 0;
    };
    mutable std::vector<TextKey> m_textKeys;
    std::vector<qint32> m_sorted;
    std::vector<qint32> m_visible;
    Column m_sortColumn = NextFiring;
    bool m_ascending = true;
    QString m_filter;
};
