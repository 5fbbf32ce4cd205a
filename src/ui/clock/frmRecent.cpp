/*
 * Lists the fired reminders and program starts, newest first, and lets a reminder be shown again.
 * RecentOwner builds the window when it is asked for and passes it the log's history; setEntries
 * keeps a reversed copy and makes one list line per entry in the same order, so a line's index is
 * also its index in m_entries. The choice of a line travels back through entryAt and the signal
 * showAgainRequested to the owner's callback. The owner takes the log's last seen minute before it
 * marks the log seen, so the marks count from the previous opening.
 */
#include "ui/clock/frmRecent.h"

#include "engine/ReminderLog.h"
#include "platform/gui/Twips.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString minuteInWords(DateStamp minute, DateStamp today)
{
    if (sameSecond(DateOf(minute), DateOf(today)))
        return FormatStamp(minute, u"hh:mm");
    return FormatStamp(minute, u"short date") + QStringLiteral(" ") + FormatStamp(minute, u"hh:mm");
}

bool closedUnseen(const HistoryEntry& entry)
{
    // A program entry never counts, even when it was missed, because there was no message to see.
    return entry.message && (entry.outcome == FiringOutcome::Timeout || entry.outcome == FiringOutcome::Missed);
}

// The order must match the header labels and the texts given to each item, since the values serve
// as column indexes.
enum Column
{
    ShownColumn,
    TextColumn,
    OutcomeColumn
};

} // namespace

QString outcomeInWords(const HistoryEntry& entry, DateStamp today)
{
    switch (entry.outcome) {
    case FiringOutcome::Ok:
        return QStringLiteral("seen (OK)");
    case FiringOutcome::Timeout:
        return QStringLiteral("closed unseen");
    case FiringOutcome::Snoozed:
        // An entry without a return minute gets the shorter wording, as an empty optional must not
        // be dereferenced.
        return entry.back ? QStringLiteral("snoozed until %1").arg(minuteInWords(*entry.back, today))
                          : QStringLiteral("snoozed");
    case FiringOutcome::Started:
        return QStringLiteral("program started");
    case FiringOutcome::Failed:
        return QStringLiteral("program could not start");
    case FiringOutcome::Missed:
        return entry.message ? QStringLiteral("missed while Tickwell was not running")
                             : QStringLiteral("not started: Tickwell was not running");
    }
    return QString();
}

frmRecent::frmRecent() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("frmRecent"));
    setWindowTitle(QStringLiteral("Recent Reminders"));
    // Closing this window must not count towards the application quitting with its last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Closing destroys the window; the owner's QPointer then turns null, and the next showRecent
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);

    m_lblSummary = new QLabel(this);
    m_lblSummary->setObjectName(QStringLiteral("lblSummary"));
    m_lblSummary->setTextFormat(Qt::PlainText);
    m_lblSummary->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstRecent"));
    m_list->setRootIsDecorated(false);
    // Holds because setEntries takes the line breaks out of the texts, which leaves each line one
    // row of text high.
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("Shown"), QStringLiteral("Reminder"), QStringLiteral("What happened")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(ShownColumn, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(TextColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(OutcomeColumn, QHeaderView::ResizeToContents);

    m_butShowAgain = new QPushButton(QStringLiteral("Show &Again"), this);
    m_butShowAgain->setObjectName(QStringLiteral("butShowAgain"));
    m_butShowAgain->setToolTip(QStringLiteral("Puts the chosen reminder on the reminder window again"));
    m_butClose = new QPushButton(QStringLiteral("&Close"), this);
    m_butClose->setObjectName(QStringLiteral("butClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_butShowAgain);
    buttons->addWidget(m_butClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblSummary);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_butClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_butShowAgain, &QPushButton::clicked, this, &frmRecent::showSelectedAgain);
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { showSelectedAgain(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    resize(Twips::size(9000, 5400));
}

void frmRecent::setEntries(const std::vector<HistoryEntry>& entries, DateStamp now,
                           std::optional<DateStamp> unseenAfter)
{
    m_entries.assign(entries.rbegin(), entries.rend());
    m_list->clear();
    int unseenToday = 0;
    QList<QTreeWidgetItem*> items;
    for (const HistoryEntry& entry : m_entries) {
        QString text = entry.text;
        // Keeps the entry on one line; the tooltip below still carries the text with its own
        // breaks.
        text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
        auto* item = new QTreeWidgetItem({minuteInWords(entry.shown, now),
                                          entry.message ? text : QStringLiteral("[program] ") + text,
                                          outcomeInWords(entry, now)});
        item->setToolTip(TextColumn, entry.text);
        const bool today = sameSecond(DateOf(entry.shown), DateOf(now));
        // Whole minutes are compared, and strictly: with unseenAfter at 09:40, an entry shown at
        // 09:40 stays unmarked and one shown at 09:41 is marked.
        const bool unseen =
            today && closedUnseen(entry) && (!unseenAfter || minuteNumber(entry.shown) > minuteNumber(*unseenAfter));
        if (unseen) {
            ++unseenToday;
            item->setText(OutcomeColumn, QStringLiteral("\u25CF ") + item->text(OutcomeColumn));
            // The bound is the number of values in Column and has to grow with it.
            for (int column = 0; column < 3; ++column) {
                QFont font = item->font(column);
                font.setBold(true);
                item->setFont(column, font);
            }
            item->setData(ShownColumn, Qt::UserRole, true);
        }
        items.append(item);
    }
    // The items were made without a parent; the list takes ownership of them here, in one
    // insertion.
    m_list->addTopLevelItems(items);
    if (m_entries.empty())
        m_lblSummary->setText(QStringLiteral("Nothing has fired yet. Every reminder shown and every program started "
                                             "is listed here, with what became of it."));
    else if (unseenToday == 0)
        m_lblSummary->setText(QStringLiteral("Newest first. Nothing closed unseen today."));
    else
        m_lblSummary->setText(QStringLiteral("Newest first. %1 of today's reminders closed unseen (marked \u25CF, in "
                                             "bold): choose one and Show Again to read it.")
                                  .arg(unseenToday));
    // Rebuilding the list drops the earlier choice, so the newest entry is the current one after
    // each refresh.
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
    // In an empty list no line becomes current, so the button is brought up to date by a direct
    // call.
    updateButtons();
}

const HistoryEntry* frmRecent::entryAt(int line) const
{
    // With no current item the callers pass -1, the answer of indexOfTopLevelItem, and get null.
    // The pointer returned otherwise holds only until the next setEntries replaces the entries.
    if (line < 0 || line >= static_cast<int>(m_entries.size()))
        return nullptr;
    return &m_entries[static_cast<size_t>(line)];
}

void frmRecent::updateButtons()
{
    const HistoryEntry* entry = entryAt(m_list->indexOfTopLevelItem(m_list->currentItem()));
    m_butShowAgain->setEnabled(entry && entry->message);
}

void frmRecent::showSelectedAgain()
{
    const HistoryEntry* entry = entryAt(m_list->indexOfTopLevelItem(m_list->currentItem()));
    // Activating a line gets here without the button, so its disabled state does not keep program
    // entries out; this test does.
    if (entry && entry->message)
        emit showAgainRequested(*entry);
}

void frmRecent::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget does not close on Escape by itself, as a QDialog would.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

RecentOwner::RecentOwner(const ScreenInfo& screen, ReminderLog& log, std::function<DateStamp()> now,
                         std::function<bool(const HistoryEntry&)> showAgain)
    : m_screen(screen), m_log(log), m_now(std::move(now)), m_showAgain(std::move(showAgain))
{
}

RecentOwner::~RecentOwner()
{
    // The window has no parent, so its owner deletes it; after a close the pointer is null and
    // this does nothing.
    delete m_window.data();
}

void RecentOwner::showRecent()
{
    const bool opening = !m_window;
    if (opening) {
        m_window = new frmRecent;
        // The lambda uses the owner, which is sound because the owner's destructor deletes the
        // window and the connection ends with it.
        QObject::connect(m_window.data(), &frmRecent::showAgainRequested, m_window.data(),
                         [this](const HistoryEntry& entry) {
                             if (m_showAgain)
                                 m_showAgain(entry);
                         });
        // Centred on the screen.
        const QSize size = m_window->size();
        // Half the free width goes to the left and a third of the free height above: on 1920 by
        // 1080 pixels, a window of 600 by 360 lands at 660, 240. A window larger than the screen
        // starts at 0, which keeps its top left corner in view.
        m_window->move(std::max(0, (Twips::toPixels(m_screen.widthTwips()) - size.width()) / 2),
                       std::max(0, (Twips::toPixels(m_screen.heightTwips()) - size.height()) / 3));
        // Taken only for a new window, so the marks stay as they are through refreshes and
        // repeated calls while it is open.
        m_markAfter = m_log.lastSeen();
    }
    refresh();
    // Opened: what it lists has been seen.
    m_log.markSeen(m_now());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void RecentOwner::refresh()
{
    if (m_window)
        m_window->setEntries(m_log.history(), m_now(), m_markAfter);
}
