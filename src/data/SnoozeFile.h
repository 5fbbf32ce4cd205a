#pragma once

#include "time/DateStamp.h"

#include <QString>
#include <optional>
#include <vector>

// A reminder entry snoozed and not back yet.
struct PendingSnooze
{
    DateStamp back = 0.0; // the minute it comes back
    DateStamp due = 0.0;  // the minute it was first due: the entry says "(snoozed from hh:mm)"
    qint64 row = 0;       // the row it came from, 0-based
    // The row's cells when it was snoozed (rowFingerprint): a row changed or deleted since drops the snooze.
    QString fingerprint;
    bool IsFinal = false; // the row's last reminder
    QString text;         // the message as it was shown

    bool operator==(const PendingSnooze&) const = default;
};

// The pending snoozes, $XDG_STATE_HOME/tickwell/snoozed, so that they outlast the program: one line per entry,
// tab-separated
//     back  due  row  fingerprint  final|-  text
// the minutes as YYYY-MM-DDTHH:MM, the text escaped as in the history. The whole file is written anew by
// write-and-rename at every change. A damaged line is skipped and counted; a link or another user's file is
// not read at all.
class SnoozeFile
{
public:
    static QString defaultPath();
    explicit SnoozeFile(QString path = defaultPath());

    struct Contents
    {
        std::vector<PendingSnooze> snoozes;
        int damagedLines = 0;
        QString refusal;
    };
    Contents read() const;
    // Empty when written, else the reason.
    QString write(const std::vector<PendingSnooze>& snoozes);

    const QString& path() const { return m_path; }

    static QString lineOf(const PendingSnooze& snooze);
    static std::optional<PendingSnooze> parseLine(QStringView line);
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

private:
    QString m_path;
};
