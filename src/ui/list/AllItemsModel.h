#pragma once

#include "engine/ItemList.h"

#include <QAbstractTableModel>

// The All Items list as a table for a view: one line per shown row of an ItemList, in its order. The model holds no
// copy of the rows; the view asks only for the lines it draws, so a table of 100,000 rows costs no widget per row.
class AllItemsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Data roles beside the display: the next firing as tickwell-agenda --next writes it, and the row's index in
    // the snapshot.
    enum Role : int
    {
        NextAsListedRole = Qt::UserRole + 1,
        SnapshotRowRole,
    };

    explicit AllItemsModel(ItemList& items, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The On column's box asks for a pause or a resume (pauseRequested); the list itself changes only once the file
    // has taken it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The ItemList's index of a line, or -1.
    qsizetype itemAt(int line) const;
    // The line that shows the ItemList's index, or -1 when it is filtered out.
    int lineOf(qsizetype item) const;

    // The ItemList has changed (a build, the passing of time, a pause, the filter): every line is asked afresh.
    void refresh();

signals:
    void pauseRequested(qsizetype item, bool paused);

private:
    ItemList& m_items;
};
