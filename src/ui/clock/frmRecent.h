#pragma once

#include "data/HistoryFile.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class ReminderLog;
class ScreenInfo;

// How an outcome reads in the Recent Reminders window: "seen (OK)", "closed unseen", "snoozed until 09:40",
// "program started", "program could not start", "missed while Tickwell was not running". Times on the day of
// `today` alone, on another day with their date.
QString outcomeInWords(const HistoryEntry& entry, DateStamp today);

// The Recent Reminders window: the history of what fired, newest first, with how each entry ended. The reminders
// of today that closed unseen are marked; a listed reminder can be shown again on the reminder window.
class frmRecent final : public QWidget
{
    Q_OBJECT

public:
    frmRecent();

    // Lists entries (oldest first, as the history holds them) newest first; unseenAfter: the entries of today that
    // closed unseen after this minute are marked (all of today's, without one).
    void setEntries(const std::vector<HistoryEntry>& entries, DateStamp now, std::optional<DateStamp> unseenAfter);
    QTreeWidget* list() const { return m_list; }
    // The entry of a list line.
    const HistoryEntry* entryAt(int line) const;

signals:
    void showAgainRequested(const HistoryEntry& entry);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showSelectedAgain();
    void updateButtons();

    QLabel* m_lblSummary = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_butShowAgain = nullptr;
    QPushButton* m_butClose = nullptr;
    std::vector<HistoryEntry> m_entries; // newest first, as listed
};

// Creates the window on first use and deletes it when it is closed. Opening it counts as having seen what it
// lists: the clock's tooltip stops counting those.
class RecentOwner
{
public:
    // showAgain puts an entry on the reminder window; false when that cannot be done now.
    RecentOwner(const ScreenInfo& screen, ReminderLog& log, std::function<DateStamp()> now,
                std::function<bool(const HistoryEntry&)> showAgain);
    ~RecentOwner();
    RecentOwner(const RecentOwner&) = delete;
    RecentOwner& operator=(const RecentOwner&) = delete;

    void showRecent();
    // Lists the history again, when the window is open.
    void refresh();
    frmRecent* window() const { return m_window; }

private:
    const ScreenInfo& m_screen;
    ReminderLog& m_log;
    std::function<DateStamp()> m_now;
    std::function<bool(const HistoryEntry&)> m_showAgain;
    QPointer<frmRecent> m_window;
    // The minute the window was last opened before this opening: what closed unseen after it is marked.
    std::optional<DateStamp> m_markAfter;
};
