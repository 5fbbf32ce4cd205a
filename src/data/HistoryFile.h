#pragma once

#include "time/DateStamp.h"

#include <QString>
#include <optional>
#include <vector>

// How one firing ended.
enum class FiringOutcome
{
    Ok,      // OK pressed, or Enter, Escape or Space
    Timeout, // the countdown closed the window
    Snoozed, // snoozed: it comes back at the entry's `back` minute
    Started, // a program was started
    Failed,  // a program could not be started
    Missed   // due further back than "CatchUpMinutes" when the program caught up, so never shown
};

// The word a history line and tickwell-agenda --history write: ok, timeout, snoozed, started, failed, missed.
QString outcomeWord(FiringOutcome outcome);
std::optional<FiringOutcome> outcomeFromWord(QStringView word);

// One line of the history: one entry of one firing.
struct HistoryEntry
{
    DateStamp shown = 0.0; // the minute it was shown or run (for a missed one, the minute the program caught up)
    DateStamp due = 0.0;   // the minute it was due
    qint64 row = 0;        // the row of the table, 0-based
    bool message = true;   // a reminder entry, or else a program
    FiringOutcome outcome = FiringOutcome::Ok;
    std::optional<DateStamp> back; // snoozed: the minute it comes back
    QString text;                  // the message or the command line

    bool operator==(const HistoryEntry&) const = default;
};

// The history of every firing, $XDG_STATE_HOME/tickwell/history: one line per entry, appended as its outcome is
// known, with tab-separated fields
//     shown  due  row  message|program  outcome  back|-  text
// the minutes as YYYY-MM-DDTHH:MM in local wall-clock time, the text with \\, \t, \n and \r for backslash, tab
// and line breaks. Lines older than the days kept are dropped whenever the file is rewritten, which happens at
// the first append of a run and then once a day, so the file never grows without bound. A damaged line is
// skipped and counted; the rest is read.
class HistoryFile
{
public:
    static QString defaultPath();
    // keepDays: "HistoryDays".
    explicit HistoryFile(QString path = defaultPath(), int keepDays = 30);

    struct Contents
    {
        std::vector<HistoryEntry> entries; // in file order, oldest first
        int damagedLines = 0;
        QString refusal; // why the file was not read at all (a link, another user's file, ...)
    };
    Contents read() const;

    // Appends the entries; now decides which lines are old enough to go when the file is rewritten. Empty when
    // written, else the reason.
    QString append(const std::vector<HistoryEntry>& entries, DateStamp now);

    const QString& path() const { return m_path; }
    int keepDays() const { return m_keepDays; }
    void setKeepDays(int days) { m_keepDays = days; }

    // A line as the file holds it (without its line end), and back.
    static QString lineOf(const HistoryEntry& entry);
    static std::optional<HistoryEntry> parseLine(QStringView line);
    // The largest file read: far more than the lines of a year of reminders.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

private:
    QString prune(DateStamp now);

    QString m_path;
    int m_keepDays;
    // The day whose rewrite dropped the old lines; none yet in this run.
    std::optional<qint64> m_prunedDay;
};
