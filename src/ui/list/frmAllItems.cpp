/*
 * Builds the window around an AllItemsModel and keeps the current row across changes of the list.
 * Each change follows one path: beginChange notes the current row, the ItemList changes, and the
 * model's reset then brings the row back and updates the count. Keys are caught by an event filter
 * on the search box and the table before those widgets see them. Opening, pausing, help and
 * closing only leave as signals, which the owner acts on.
 */
#include "ui/list/frmAllItems.h"

#include "ui/list/AllItemsModel.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

frmAllItems::frmAllItems(ItemList& items, QWidget* parent) : QWidget(parent), m_items(items)
{
    setObjectName(QStringLiteral("frmAllItems"));
    setWindowTitle(QStringLiteral("All Items"));
    // Closing must not delete the window: the owner does that on discarded.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_txtSearch = new QLineEdit(this);
    m_txtSearch->setObjectName(QStringLiteral("txtSearch"));
    m_txtSearch->setPlaceholderText(QStringLiteral("Search the texts (Down to the list)"));
    m_txtSearch->setClearButtonEnabled(true);

    m_model = new AllItemsModel(m_items, this);
    m_lstItems = new QTableView(this);
    m_lstItems->setObjectName(QStringLiteral("lstItems"));
    m_lstItems->setModel(m_model);
    m_lstItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lstItems->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell opens an editor, which leaves Enter and the double-click to openCurrent. The box in
    // the On column works without an edit trigger.
    m_lstItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lstItems->setWordWrap(false);
    m_lstItems->setTextElideMode(Qt::ElideRight);
    // Tab leaves the table instead of stepping from cell to cell.
    m_lstItems->setTabKeyNavigation(false);
    // Every line one text line high, fixed: the view then never measures the rows of a large table.
    m_lstItems->verticalHeader()->hide();
    m_lstItems->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_lstItems->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = m_lstItems->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // Needs the model set, since the header has no sections before that. The text column takes the
    // width the others leave.
    header->setSectionResizeMode(ItemList::Text, QHeaderView::Stretch);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The widths are measured from sample texts, so they follow the font.
    m_lstItems->setColumnWidth(ItemList::Number, digit * 7);
    m_lstItems->setColumnWidth(ItemList::Kind, fontMetrics().horizontalAdvance(QStringLiteral("program")) + digit * 3);
    m_lstItems->setColumnWidth(ItemList::NextFiring,
                               fontMetrics().horizontalAdvance(QStringLiteral("Wed 2026-12-31 23:59")) + digit * 3);
    m_lstItems->setColumnWidth(
        ItemList::Repeat,
        fontMetrics().horizontalAdvance(QStringLiteral("every 30 min 18:00-19:00, every 1 day")) + digit * 2);
    m_lstItems->setColumnWidth(ItemList::On, fontMetrics().horizontalAdvance(QStringLiteral("On off")) + digit * 5);
    // The indicator first: turning sorting on sorts by it at once.
    header->setSortIndicator(m_items.sortColumn(), m_items.sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_lstItems->setSortingEnabled(true);
    m_lstItems->installEventFilter(this);

    m_lblCount = new QLabel(this);
    m_lblCount->setObjectName(QStringLiteral("lblCount"));
    m_lblCount->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_txtSearch);
    layout->addWidget(m_lstItems, 1);
    layout->addWidget(m_lblCount);
    setTabOrder(m_txtSearch, m_lstItems);

    connect(m_txtSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        beginChange();
        m_items.setFilter(text);
        refresh();
    });
    m_txtSearch->installEventFilter(this);
    connect(m_lstItems, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double-click on the switch is two clicks on it, not a request for the editor.
        if (index.column() != ItemList::On)
            openCurrent();
    });
    connect(m_model, &AllItemsModel::pauseRequested, this, &frmAllItems::pauseRequested);
    // Whatever resets the lines (a sort, a new build), the row that was current stays current.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // A click on a header sorts without beginChange, so the row is noted here, before the
        // order changes. When m_changing is set the list has already changed, and noting again
        // would read an old line against the new list.
        if (!m_changing)
            beginChange();
    });
    // Connected after the view took the model, so the view has already cleared its current line
    // when this runs, and after the label was made, since showCount writes to it.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_changing = false;
        qsizetype item = m_items.indexOfRowId(m_keptRowId);
        if (item < 0 && m_keptRowId < 0)
            item = m_keptRow;
        // A noted row id that is gone gives a negative item, and no line becomes current; the kept
        // index stands in only where there was no valid row id.
        setCurrentItem(item);
        showCount();
    });

    // Wide enough for every column where the screen allows, never wider than the screen.
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // On the fallback area of 1024 by 768, with a digit 8 wide and a font 16 high, the width is
    // the smaller of 1120 and 972, the height the smaller of 608 and 614.
    resize(qMin(digit * 140, available.width() * 19 / 20),
           qMin(fontMetrics().height() * 38, available.height() * 4 / 5));
    showCount();
}

// Call it while the list still matches the drawn lines, and follow it with refresh: m_changing
// stays set until the reset, and a sort in between would keep the older note.
void frmAllItems::beginChange()
{
    const qsizetype item = currentItem();
    m_keptRowId = item >= 0 ? m_items.item(item).rowId : -1;
    m_keptRow = item;
    m_changing = true;
}

// The reset does the rest: its signals run the handlers connected in the constructor.
void frmAllItems::refresh()
{
    m_model->refresh();
}

qsizetype frmAllItems::currentItem() const
{
    const QModelIndex current = m_lstItems->currentIndex();
    return current.isValid() ? m_model->itemAt(current.row()) : -1;
}

// An item that is filtered out, or -1, leaves the current line as it is.
void frmAllItems::setCurrentItem(qsizetype item)
{
    const int line = item >= 0 ? m_model->lineOf(item) : -1;
    if (line < 0)
        return;
    const QModelIndex index = m_model->index(line, ItemList::Text);
    m_lstItems->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_lstItems->scrollTo(index);
}

void frmAllItems::showCount()
{
    const qsizetype shown = static_cast<qsizetype>(m_items.visible().size());
    const qsizetype all = m_items.size();
    QString text =
        shown == all ? QStringLiteral("%1 items").arg(all) : QStringLiteral("%1 of %2 items").arg(shown).arg(all);
    text += QStringLiteral(" - Enter opens the editor, Space pauses or resumes, Esc closes");
    m_lblCount->setText(text);
}

// With no current line the first shown one is taken, so Enter in the search box opens the first
// match. An empty table opens nothing.
void frmAllItems::openCurrent()
{
    qsizetype item = currentItem();
    if (item < 0)
        item = m_model->itemAt(0);
    if (item >= 0)
        emit openRequested(item);
}

void frmAllItems::toggleCurrent()
{
    const qsizetype item = currentItem();
    if (item < 0)
        return;
    // Asks for the opposite of the present state: a paused item sends false. The state itself
    // changes only when the owner has written the file.
    emit pauseRequested(item, m_items.item(item).state != ItemList::State::Paused);
}

bool frmAllItems::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries KeypadModifier, which is masked out so that it counts as plain;
    // Ctrl+Enter does not.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (watched == m_txtSearch && plain) {
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            // A line that is already current is kept; only without one does the first line become
            // current.
            m_lstItems->setFocus(Qt::OtherFocusReason);
            if (currentItem() < 0)
                setCurrentItem(m_model->itemAt(0));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            openCurrent();
            return true;
        default:
            break;
        }
    } else if (watched == m_lstItems && plain) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            openCurrent();
            return true;
        case Qt::Key_Space:
            // Works on the whole line, whichever cell is current; returning true keeps the key
            // from the table.
            toggleCurrent();
            return true;
        case Qt::Key_Up:
            // Up from the first line goes back to the search box.
            if (m_lstItems->currentIndex().row() <= 0) {
                // With no current line the row is -1, which leads here too.
                m_txtSearch->setFocus(Qt::OtherFocusReason);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gets the keys that the focused child leaves unhandled, so Escape and F1 work from the search box
// and the table alike.
void frmAllItems::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        emit helpRequested(HelpTopic);
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmAllItems::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Emitted while close() is still running, so a receiver must not delete the window at once;
    // AllItemsOwner hides it and uses deleteLater.
    emit discarded();
}
