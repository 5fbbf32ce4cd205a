#pragma once

#include "data/MessageBox.h"
#include "data/ScheduleSnapshot.h"
#include "engine/Beeper.h"
#include "engine/EngineState.h"
#include "engine/EvaluatedRow.h"
#include "engine/ProgramStarter.h"
#include "engine/ReminderLog.h"
#include "engine/Views.h"

#include <QHash>
#include <QStringList>
#include <optional>

// SplitText without a limit on the pieces: nothing for an empty separator, else the pieces between the
// occurrences of separator, found left to right without overlap.
std::optional<QStringList> SplitText(const QString& text, const QString& separator);

// The program path of a command line: the text between the first two double quotes when the line begins
// with one (all after the first when there is no second), else the text before the first blank.
QString programPathOf(const QString& commandLine);

// The folder a program is started in, derived from its path. Linux rules: the path up to and including its
// last "/", else nothing. Windows rules: the path up to and including its last "\"; a path without a
// backslash but with a colon gives its drive (its first two characters); else nothing. A folder without a
// drive of its own stands on the current drive.
QString programFolderOf(const QString& programPath, bool windowsRules);

// The show-window code that a RunWindow cell asks for: exactly "Minimized" 6, exactly "Maximized" 3,
// anything else (another text, another case, empty, null) 4.
int showCodeOf(const Cell& runWindow);

// The number at the start of a text, read leniently: blanks are skipped, reading stops at the first
// character that cannot belong to a decimal number ("." is the decimal point whatever the locale), and a
// text that does not begin with a number reads as 0.
double leadingNumber(const QString& text);

// The entries of a batch that no row's rules fire: a snoozed reminder back at its minute, and a line that tells of
// minutes a catch-up left out.
class ReturningEntries
{
public:
    virtual ~ReturningEntries() = default;
    // Appends the snoozed entry (its row as it stands now) to the pass's batch, PassMoment at the minute it comes
    // back, marked "(snoozed from hh:mm)".
    virtual void ShowSnoozed(const PendingSnooze& snooze) = 0;
    // One more line at the end of the pass's batch, when the pass has one.
    virtual void WriteNote(const QString& text) = 0;
};

// What a due row does, and the end of every minute pass.
class FiringActions final : public RowActions, public PassFinisher, public ReturningEntries
{
public:
    FiringActions(EngineState& state, const ScheduleSnapshot& snapshot, const ScreenInfo& screen,
                  ReminderView& reminder, EditorView& editor, Beeper& beeper, MessageBox& messages,
                  ProgramStarter& starter);

    void ShowReminder(qsizetype row, const EvaluatedRow& evaluated) override;
    void LaunchProgram(qsizetype row, const EvaluatedRow& evaluated) override;
    void FinishPass() override;
    void ShowSnoozed(const PendingSnooze& snooze) override;
    void WriteNote(const QString& text) override;

    // Where the outcome of every entry is recorded; none: nothing is.
    void setReminderLog(ReminderLog* log) { m_log = log; }
    // A reminder of the history on the window again, now, as a batch of its own (without the beeps: the user asked
    // for it). False while a minute pass runs.
    bool ShowAgain(const HistoryEntry& entry, DateStamp now);

    // Lets the tests exercise the path rules of the other platform.
    void setWindowsPathRules(bool windowsRules) { m_windowsRules = windowsRules; }

private:
    void reportFailedStart(const QString& commandLine, const QString& reason);
    void startBatchIfNone();
    void writeEntry(qsizetype row, const EvaluatedRow& evaluated, const QString& message, const QString& marks,
                    DateStamp firstDue);

    EngineState& m_state;
    const ScheduleSnapshot& m_snapshot;
    const ScreenInfo& m_screen;
    ReminderView& m_reminder;
    EditorView& m_editor;
    Beeper& m_beeper;
    MessageBox& m_messages;
    ProgramStarter& m_starter;
    bool m_windowsRules = false;
    ReminderLog* m_log = nullptr;
    bool m_quiet = false;
    // The program starts that failed, by their box, while the box is up: how often and in which minutes, so
    // that a row due every minute does not pile up a box a minute.
    struct FailedStarts
    {
        int count = 0;
        DateStamp first = 0;
        DateStamp last = 0;
    };
    QHash<QString, FailedStarts> m_failedStarts;
};
