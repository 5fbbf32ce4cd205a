#pragma once

#include "engine/ItemList.h"
#include "ui/list/frmAllItems.h"

#include <QObject>
#include <QPointer>
#include <QString>

class Clock;
class HelpSystem;
class MessageBox;
struct ScheduleSnapshot;

// Owns the All Items window: creates it on first use and discards it when the user closes it. While it is shown it
// follows the engine's snapshot, which the file watch and the editor's saves reload, and the clock: a new load
// rebuilds its lines, and each new minute moves on the next firing of the rows that have just fired. Its switch
// writes Enabled into the file and asks the engine to load the rows again.
class AllItemsOwner final : public QObject
{
    Q_OBJECT

public:
    AllItemsOwner(ScheduleSnapshot& snapshot, const Clock& clock, QString databasePath, MessageBox& messages,
                  HelpSystem& help, QObject* parent = nullptr);
    ~AllItemsOwner() override;

    // The All Items command: the window on the screen, its lines current, the search box with the focus.
    void showAllItems();
    // After every tick: follows a new load and the passing of the minutes while the window is shown.
    void follow();

    frmAllItems* window() const { return m_window.data(); }
    const ItemList& items() const { return m_items; }

    // The switch: pauses or resumes the row of this item in the file; a refusal is told in a message box.
    void setPaused(qsizetype item, bool paused);

signals:
    // Enter or a double-click: the editor on this row (its rowid, and its position should the row have gone).
    void openEditorAt(qint64 rowId, qint64 position);
    // The switch wrote into the file: the engine's rows are out of date.
    void schedulesStored();

private:
    void rebuild();
    qint64 currentFrom() const;
    void discard();

    ScheduleSnapshot& m_snapshot;
    const Clock& m_clock;
    QString m_databasePath;
    MessageBox& m_messages;
    HelpSystem& m_help;
    ItemList m_items;
    QPointer<frmAllItems> m_window;
    // Which load the lines were built from.
    quint64 m_builtGeneration = 0;
    qint64 m_builtCount = -1;
};
