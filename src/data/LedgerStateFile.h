#pragma once

#include "data/MessageBox.h"
#include "time/DateStamp.h"

#include <QString>
#include <optional>

// Where the minute ledger keeps the last minute processed, so that it lasts across runs.
class LedgerStore
{
public:
    virtual ~LedgerStore() = default;
    // Second 00 of the last minute processed; nothing when no record can be read.
    virtual std::optional<DateStamp> readLastPassMinute() = 0;
    // True when the record was written.
    virtual bool writeLastPassMinute(DateStamp minute) = 0;
};

// The ledger's state file in the user's state folder: one line "LastPassMinute=YYYY-MM-DDTHH:MM" (local wall-clock
// time), written to a temporary file beside it and renamed over the old one, so that a crash or a full disk never
// leaves half a file. A missing, damaged or unreadable file reads as no record, without a word to the user: the
// program then behaves as it would without a ledger. A file that cannot be written is left as it is and written
// again after the next pass; the first time a write fails, a box given to the constructor says so, with the
// reason, and says it only once in a run.
class LedgerStateFile final : public LedgerStore
{
public:
    // $XDG_STATE_HOME/tickwell/ledger (by default ~/.local/state/tickwell/ledger); on Windows the per-user
    // application data folder.
    static QString defaultPath();
    explicit LedgerStateFile(QString path = defaultPath(), MessageBox* messages = nullptr);

    std::optional<DateStamp> readLastPassMinute() override;
    bool writeLastPassMinute(DateStamp minute) override;

    const QString& path() const { return m_path; }

private:
    bool writeFailed(const QString& reason);

    QString m_path;
    MessageBox* m_messages;
    bool m_toldWriteFailure = false;
};
