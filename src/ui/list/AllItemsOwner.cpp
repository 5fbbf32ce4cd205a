#include "ui/list/AllItemsOwner.h"

#include "data/MessageBox.h"
#include "data/ProgramInfo.h"
#include "data/ScheduleSnapshot.h"
#include "data/ScheduleTable.h"
#include "platform/gui/HelpSystem.h"
#include "time/Clock.h"
#include "ui/list/frmAllItems.h"

#include <QLineEdit>

AllItemsOwner::AllItemsOwner(ScheduleSnapshot& snapshot, const Clock& clock, QString databasePath, MessageBox& messages,
                             HelpSystem& help, QObject* parent)
    : QObject(parent), m_snapshot(snapshot), m_clock(clock), m_databasePath(std::move(databasePath)),
      m_messages(messages), m_help(help)
{
}

AllItemsOwner::~AllItemsOwner()
{
    delete m_window.data();
}

qint64 AllItemsOwner::currentFrom() const
{
    // As tickwell-agenda --next counts from now: the pass of the current minute has run unless it is its second 00.
    return firstMinuteNotBegun(NowStamp(m_clock));
}

void AllItemsOwner::rebuild()
{
    if (m_window)
        m_window->beginChange();
    // An empty table keeps the count at 0 (and the last grid in place): the search then sees no rows.
    m_items.build(m_snapshot, currentFrom());
    m_builtGeneration = m_snapshot.generation;
    m_builtCount = m_snapshot.ScheduleRowCount;
    if (m_window)
        m_window->refresh();
}

void AllItemsOwner::showAllItems()
{
    const bool created = !m_window;
    if (created) {
        m_window = new frmAllItems(m_items);
        connect(m_window.data(), &frmAllItems::discarded, this, &AllItemsOwner::discard);
        connect(m_window.data(), &frmAllItems::pauseRequested, this, &AllItemsOwner::setPaused);
        connect(m_window.data(), &frmAllItems::helpRequested, this, [this](int topic) { m_help.showTopic(topic); });
        connect(m_window.data(), &frmAllItems::openRequested, this, [this](qsizetype item) {
            const ItemList::Item& it = m_items.item(item);
            emit openEditorAt(it.rowId, it.row);
        });
    }
    // Built from the rows the engine has now; a load still to come (a reload that was asked for) follows at once.
    if (created || (!m_snapshot.reloadWanted &&
                    (m_snapshot.generation != m_builtGeneration || m_snapshot.ScheduleRowCount != m_builtCount)))
        rebuild();
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->txtSearch()->setFocus(Qt::OtherFocusReason);
    m_window->txtSearch()->selectAll();
}

void AllItemsOwner::follow()
{
    if (!m_window || !m_window->isVisible())
        return;
    // A reload asked for and not yet done leaves the rows as they were: the count stands at 0 until then.
    if (!m_snapshot.reloadWanted &&
        (m_snapshot.generation != m_builtGeneration || m_snapshot.ScheduleRowCount != m_builtCount)) {
        rebuild();
        return;
    }
    const qint64 from = currentFrom();
    if (from <= m_items.builtFrom())
        return;
    m_window->beginChange();
    m_items.advance(from);
    m_window->refresh();
}

void AllItemsOwner::setPaused(qsizetype item, bool paused)
{
    if (item < 0 || item >= m_items.size())
        return;
    const ItemList::Item& it = m_items.item(item);
    QString reason;
    if (!ScheduleTable::setRowEnabled(m_databasePath, it.rowId, !paused, &reason)) {
        m_messages.show(QStringLiteral("Item %1 cannot be %2: %3.")
                            .arg(QString::number(it.row + 1),
                                 paused ? QStringLiteral("paused") : QStringLiteral("resumed"), reason),
                        ProgramInfo::title());
        return;
    }
    if (m_window)
        m_window->beginChange();
    m_items.setPaused(item, paused);
    if (m_window)
        m_window->refresh();
    emit schedulesStored();
}

void AllItemsOwner::discard()
{
    frmAllItems* old = m_window.data();
    m_window = nullptr;
    if (old) {
        old->hide();
        old->deleteLater();
    }
}
