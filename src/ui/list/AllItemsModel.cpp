/*
 * Presents an ItemList to a Qt view as table lines, holding no rows itself. A view line is a
 * position in visible(), and the entry there is the item's index in the list; itemAt and lineOf
 * translate between the two, and data goes through itemAt for each cell. A change asked for in the
 * view leaves as pauseRequested, and sort and refresh announce theirs by a model reset, on which
 * the window restores its current line.
 */
#include "ui/list/AllItemsModel.h"

AllItemsModel::AllItemsModel(ItemList& items, QObject* parent) : QAbstractTableModel(parent), m_items(items) {}

// A valid parent is a cell, and cells have no children in a table, so only the root reports lines.
int AllItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.visible().size());
}

int AllItemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ItemList::ColumnCount;
}

qsizetype AllItemsModel::itemAt(int line) const
{
    const std::vector<qint32>& visible = m_items.visible();
    if (line < 0 || static_cast<size_t>(line) >= visible.size())
        return -1;
    return visible[static_cast<size_t>(line)];
}

// The reverse of itemAt, found by walking the shown lines, so its cost grows with their number.
int AllItemsModel::lineOf(qsizetype item) const
{
    const std::vector<qint32>& visible = m_items.visible();
    for (size_t line = 0; line < visible.size(); ++line) {
        if (visible[line] == item)
            return static_cast<int>(line);
    }
    return -1;
}

QVariant AllItemsModel::data(const QModelIndex& index, int role) const
{
    const qsizetype item = itemAt(index.row());
    if (item < 0)
        return {};
    const ItemList::Item& it = m_items.item(item);
    const bool paused = it.state == ItemList::State::Paused;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ItemList::Number:
            // The number belongs to the item, not to the line: row 0 shows as 1 wherever sorting
            // puts it.
            return QString::number(it.row + 1);
        case ItemList::Kind:
            return m_items.kindText(item);
        case ItemList::Text:
            return m_items.shownText(item);
        case ItemList::NextFiring:
            return m_items.nextText(item);
        case ItemList::Repeat:
            return m_items.repeatText(item);
        case ItemList::On:
            return paused ? QStringLiteral("off") : QStringLiteral("on");
        default:
            return {};
        }
    case Qt::ToolTipRole:
        // A tooltip that looks like markup would be drawn as markup: the texts go in escaped, as text.
        if (index.column() == ItemList::Text || index.column() == ItemList::NextFiring) {
            const QString text = index.column() == ItemList::Text ? m_items.shownText(item) : m_items.nextText(item);
            // The paragraph tag makes Qt take the tooltip as rich text, which wraps long texts.
            return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
        }
        return {};
    case Qt::CheckStateRole:
        if (index.column() == ItemList::On)
            return paused ? Qt::Unchecked : Qt::Checked;
        // An empty value, unlike Unchecked, draws no box in the other columns.
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ItemList::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case NextAsListedRole:
        return m_items.nextAsListed(item);
    case SnapshotRowRole:
        return it.row;
    default:
        return {};
    }
}

QVariant AllItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ItemList::Number:
        return QStringLiteral("No.");
    case ItemList::Kind:
        return QStringLiteral("Kind");
    case ItemList::Text:
        return QStringLiteral("Message or program");
    case ItemList::NextFiring:
        return QStringLiteral("Next firing");
    case ItemList::Repeat:
        return QStringLiteral("Repeat");
    case ItemList::On:
        return QStringLiteral("On");
    default:
        return {};
    }
}

Qt::ItemFlags AllItemsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without this flag the view's delegate ignores clicks on the box.
    if (index.isValid() && index.column() == ItemList::On)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool AllItemsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != ItemList::On)
        return false;
    const qsizetype item = itemAt(index.row());
    if (item < 0)
        return false;
    // Ticking the box of a paused item sends false, a resume. The result is false because no data
    // has changed yet.
    emit pauseRequested(item, value.toInt() != Qt::Checked);
    return false;
}

void AllItemsModel::sort(int column, Qt::SortOrder order)
{
    // Qt passes -1 for no sort column; the cast below needs a real one.
    if (column < 0 || column >= ItemList::ColumnCount)
        return;
    // A reset rather than a moved layout: the window keeps its current row by the row itself, not by its line.
    beginResetModel();
    // Must stay between the two calls: the window notes its current row on the first, while lines
    // and items still match.
    m_items.sort(static_cast<ItemList::Column>(column), order == Qt::AscendingOrder);
    endResetModel();
}

void AllItemsModel::refresh()
{
    beginResetModel();
    endResetModel();
}
