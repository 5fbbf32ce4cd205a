#pragma once

#include "engine/ItemList.h"

#include <QWidget>

class AllItemsModel;
class QLabel;
class QLineEdit;
class QTableView;

// The All Items window: a search box over a sortable table of every schedule item with its next firing, its
// repeat in words and its switch. The search box has the focus; Down goes into the table, Enter or a double-click
// opens the editor on the current line, Space pauses or resumes it, Escape closes the window, F1 shows its help.
class frmAllItems final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int HelpTopic = 220;

    explicit frmAllItems(ItemList& items, QWidget* parent = nullptr);

    QLineEdit* txtSearch() const { return m_txtSearch; }
    QTableView* lstItems() const { return m_lstItems; }
    AllItemsModel* model() const { return m_model; }

    // Before the ItemList changes (a new build, the passing of time, a pause): notes which row is current.
    void beginChange();
    // The ItemList has changed: the lines are drawn afresh; the row that was current stays current where it is
    // still shown.
    void refresh();
    // The ItemList's index of the current line, or -1.
    qsizetype currentItem() const;
    // Makes the line of this item current, where it is shown.
    void setCurrentItem(qsizetype item);

signals:
    // Enter or a double-click on the line of this item.
    void openRequested(qsizetype item);
    // The switch of this item (its box, or Space).
    void pauseRequested(qsizetype item, bool paused);
    void helpRequested(int topic);
    void discarded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showCount();
    void openCurrent();
    void toggleCurrent();

    ItemList& m_items;
    AllItemsModel* m_model = nullptr;
    QLineEdit* m_txtSearch = nullptr;
    QTableView* m_lstItems = nullptr;
    QLabel* m_lblCount = nullptr;
    qint64 m_keptRowId = -1;
    qsizetype m_keptRow = -1;
    bool m_changing = false;
};
