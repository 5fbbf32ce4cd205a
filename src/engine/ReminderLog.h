#pragma once

#include "data/HistoryFile.h"
#include "data/MessageBox.h"
#include "data/ScheduleSnapshot.h"
#include "data/SnoozeFile.h"
#include "time/DateStamp.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// What a row's cells say, as a short text: a snooze remembers it, so that a row changed or deleted since does not
// come back in its old form. EndTime holding the StartTime cell counts as no EndTime, since the pass puts it there
// itself.
QString rowFingerprint(const ScheduleGrid& grid, qsizetype row);

// The record of what fired and how each entry ended: the entries of the reminder window's open batch until the
// window closes (OK, the countdown, Snooze, or the next batch), the program starts, the minutes missed beyond the
// catch-up limit, and the snoozes not back yet. Each outcome becomes a line of the history file as soon as it is
// known; the pending snoozes are written to their file at every change, so that they outlast the program.
//
// Trouble with the files is never the reason that a reminder does not fire: a damaged line is skipped, a file
// that cannot be written leaves the history and the snoozes of this run in memory, and each kind of trouble is
// told to the user once, in a box that does not wait.
class ReminderLog
{
public:
    // Empty paths keep everything in memory (the tests, a run without a state folder).
    ReminderLog(MessageBox& messages, QString historyPath, QString snoozePath, QString seenPath = QString());

    void setHistoryDays(int days);
    void setSnoozeMinutes(int minutes) { m_snoozeMinutes = minutes; }
    // "SnoozeMinutes": the interval of the Snooze button itself.
    int snoozeMinutes() const { return m_snoozeMinutes; }

    // One entry of the reminder window's batch.
    struct Entry
    {
        qsizetype row = 0;
        DateStamp due = 0.0;      // the minute it fell due (for a snoozed one, the minute it came back)
        DateStamp shown = 0.0;    // the minute of the pass that showed it
        DateStamp firstDue = 0.0; // the minute it was first due, before any snooze
        QString text;
        QString fingerprint;
        bool IsFinal = false;
    };
    // A batch starts on the reminder window: the entries of an earlier batch still open end as closed unseen.
    void batchStarts(DateStamp now);
    void entryShown(const Entry& entry);
    bool batchOpen() const { return !m_batch.empty(); }
    // The window closed: Ok (OK, Enter, Escape, Space) or Timeout (the countdown). Nothing when no batch is open.
    void batchClosed(FiringOutcome outcome, DateStamp now);
    // Snooze on the window: every entry of the open batch comes back at the first minute at or after now plus
    // minutes. False when no batch is open.
    bool snoozeBatch(int minutes, DateStamp now);
    // The minute a snooze of minutes pressed at now comes back at.
    static DateStamp backMinute(DateStamp now, int minutes);

    void programRun(qsizetype row, DateStamp due, DateStamp shown, const QString& commandLine, bool started);
    // A row due further back than the catch-up limit reached: never shown or run.
    void missed(qsizetype row, DateStamp due, DateStamp shown, const QString& text, bool message);

    // The snoozes not back yet, read from their file at the first use.
    const std::vector<PendingSnooze>& pending();
    // A row fired by its own rules: its snoozes are dropped, since the regular firing shows it instead.
    void rowFired(const ScheduleGrid& grid, qsizetype row);
    // The snoozes that come back at or before minute `last`, taken out of the pending ones, each with its row as it
    // stands now in grid. A snooze whose row has been deleted or changed since is dropped.
    std::vector<PendingSnooze> takeDue(qint64 last, const ScheduleGrid& grid, qsizetype rowCount);

    // The history, oldest first: the file's lines and what this run could not write there.
    std::vector<HistoryEntry> history();
    // Reminder entries that closed unseen (timeout, missed) since the Recent Reminders window was last opened.
    int unseenCount();
    // The Recent Reminders window was opened at now.
    void markSeen(DateStamp now);
    std::optional<DateStamp> lastSeen();
    // Called whenever the history or the unseen count may have changed.
    void setChangedListener(std::function<void()> listener) { m_changed = std::move(listener); }

private:
    void record(std::vector<HistoryEntry> entries, DateStamp now);
    void writePending();
    void tellOnce(bool& told, const QString& text);
    void noteRead(int damagedLines, const QString& refusal, const QString& path);

    MessageBox& m_messages;
    std::function<void()> m_changed;
    std::optional<HistoryFile> m_historyFile;
    std::optional<SnoozeFile> m_snoozeFile;
    QString m_seenPath;
    int m_snoozeMinutes = 10;
    std::vector<Entry> m_batch;
    std::vector<PendingSnooze> m_pending;
    bool m_pendingRead = false;
    // Lines the history file did not take: shown in the Recent Reminders window all the same.
    std::vector<HistoryEntry> m_unwritten;
    std::optional<DateStamp> m_lastSeen;
    bool m_seenRead = false;
    // Counted from the history once, then kept up with each line recorded.
    std::optional<int> m_unseen;
    bool m_toldUnwritable = false;
    bool m_toldDamaged = false;
    bool m_toldRefused = false;
};
