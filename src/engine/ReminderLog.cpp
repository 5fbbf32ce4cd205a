/*
 * Turns the fate of each reminder and program start into history lines, and holds snoozed
 * reminders until their minute comes. A batch is opened by batchStarts, filled by entryShown and
 * ended by batchClosed or snoozeBatch; these, like programRun and missed, hand their lines to
 * record, which stores them, keeps the unseen count in step and calls the listener. Snoozes live
 * in m_pending, and whatever changes them calls pending() first, so that the file's own are
 * loaded, and writePending() after. takeDue hands them back, using rowFingerprint to find the row
 * each belongs to.
 */
#include "engine/ReminderLog.h"

#include "data/ProgramInfo.h"
#include "data/StateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <algorithm>
#include <utility>

namespace {

// Written by markSeen and looked for by lastSeen: with another key here, a file already on disk
// reads as no mark at all.
const QString SeenKey = QStringLiteral("LastSeen=");

// Program lines do not count, even when missed: only a reminder can be left unseen.
bool closedUnseen(const HistoryEntry& entry)
{
    return entry.message && (entry.outcome == FiringOutcome::Timeout || entry.outcome == FiringOutcome::Missed);
}

} // namespace

// Two rows with the same cells get the same fingerprint, so it tells what a row says, not which
// row it is.
QString rowFingerprint(const ScheduleGrid& grid, qsizetype row)
{
    if (row < 0 || row >= grid.rows())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Every column the program reads, the optional ones too: a row whose rule changed, or that was paused, is
    // another row. A column the file lacks reads as null, as it does for the rules.
    for (int column = 0; column < Col::AllCount; ++column) {
        const Cell* cell = &grid.cell(column, row);
        const Cell empty;
        const Cell& start = grid.cell(Col::StartTime, row);
        // A row starting at 09:00 with no EndTime thus hashes the same before and after
        // copyStartIntoEnd, and a snooze taken in between still finds it.
        if (column == Col::EndTime && !cell->isEmpty() && cell->kind() == start.kind() &&
            cell->toText() == start.toText())
            cell = &empty;
        // Empty and null cells share 0; the others start at 1, so that a number 5 and a text "5"
        // give different hashes.
        const int kind = cell->isEmpty() || cell->isNull() ? 0 : 1 + static_cast<int>(cell->kind());
        hash.addData(QByteArray::number(kind));
        hash.addData(QByteArrayView(":"));
        hash.addData(cell->toText().toUtf8());
        // Ends each column, so that the texts of neighbouring cells cannot run together into the
        // same bytes.
        hash.addData(QByteArrayView("\x1f"));
    }
    return QString::fromLatin1(hash.result().toHex());
}

ReminderLog::ReminderLog(MessageBox& messages, QString historyPath, QString snoozePath, QString seenPath)
    : m_messages(messages), m_seenPath(std::move(seenPath))
{
    // An empty path leaves the optional unset, which is what the later tests of m_historyFile and
    // m_snoozeFile ask.
    if (!historyPath.isEmpty())
        m_historyFile.emplace(std::move(historyPath));
    if (!snoozePath.isEmpty())
        m_snoozeFile.emplace(std::move(snoozePath));
}

void ReminderLog::setHistoryDays(int days)
{
    if (m_historyFile)
        m_historyFile->setKeepDays(days);
}

void ReminderLog::tellOnce(bool& told, const QString& text)
{
    if (told)
        return;
    // Set before the post, so that a call arriving while the box is being posted stays silent.
    told = true;
    m_messages.post(text, ProgramInfo::title());
}

void ReminderLog::noteRead(int damagedLines, const QString& refusal, const QString& path)
{
    if (!refusal.isEmpty())
        tellOnce(m_toldRefused,
                 QStringLiteral("Tickwell did not read %1.\r\nReminders go on firing; the file is left as it is.")
                     .arg(refusal));
    if (damagedLines > 0)
        tellOnce(m_toldDamaged, QStringLiteral("Tickwell skipped %1 damaged %2 of %3 and read the rest.")
                                    .arg(damagedLines)
                                    .arg(damagedLines == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                                         QDir::toNativeSeparators(path)));
}

void ReminderLog::record(std::vector<HistoryEntry> entries, DateStamp now)
{
    if (entries.empty())
        return;
    // The count follows the new lines, so that the history is not read again at every firing.
    if (m_unseen) {
        // Only a count already made is kept up here. Without one, unseenCount later reads these
        // lines from the history, so no line is counted twice.
        const std::optional<DateStamp> seen = lastSeen();
        for (const HistoryEntry& entry : entries) {
            if (closedUnseen(entry) && (!seen || minuteNumber(entry.shown) > minuteNumber(*seen)))
                ++*m_unseen;
        }
    }
    if (!m_historyFile) {
        m_unwritten.insert(m_unwritten.end(), entries.begin(), entries.end());
    } else if (const QString failure = m_historyFile->append(entries, now); !failure.isEmpty()) {
        // The refusal may have come from dropping the old lines only; the new ones are then in the file.
        const HistoryFile::Contents written = m_historyFile->read();
        // Only lines absent from the file go to m_unwritten, since history() joins both and would
        // otherwise list a line twice.
        for (const HistoryEntry& entry : entries) {
            if (std::find(written.entries.begin(), written.entries.end(), entry) == written.entries.end())
                m_unwritten.push_back(entry);
        }
        // The flag is shared with writePending: one box speaks for both files.
        tellOnce(m_toldUnwritable, QStringLiteral("Tickwell cannot keep its history: %1.\r\nReminders and snoozes go "
                                                  "on working, but are kept only until Tickwell ends.")
                                       .arg(failure));
    }
    // The listener may be unset, and calling an empty std::function throws.
    if (m_changed)
        m_changed();
}

void ReminderLog::batchStarts(DateStamp now)
{
    if (!m_batch.empty())
        batchClosed(FiringOutcome::Timeout, now);
}

void ReminderLog::entryShown(const Entry& entry)
{
    m_batch.push_back(entry);
}

void ReminderLog::batchClosed(FiringOutcome outcome, DateStamp now)
{
    std::vector<HistoryEntry> lines;
    for (const Entry& entry : m_batch)
        lines.push_back({entry.shown, entry.due, entry.row, true, outcome, std::nullopt, entry.text});
    // Emptied before record, whose listener may ask batchOpen() and must find the batch closed.
    m_batch.clear();
    record(std::move(lines), now);
}

DateStamp ReminderLog::backMinute(DateStamp now, int minutes)
{
    // Rounds up to a whole minute. Pressed at 10:00:30 for 10 minutes: 36030 + 600 = 36630 seconds
    // into the day, 610 minutes and 30 seconds over, so 611, which is 10:11. Pressed at 10:00:00
    // it is 10:10.
    const qint64 seconds = stampSeconds(now) + static_cast<qint64>(minutes) * 60;
    return minuteStamp(seconds / 60 + (seconds % 60 != 0 ? 1 : 0));
}

bool ReminderLog::snoozeBatch(int minutes, DateStamp now)
{
    if (m_batch.empty())
        return false;
    const DateStamp back = backMinute(now, minutes);
    // Loads the stored snoozes before adding new ones: writePending hands over m_pending alone,
    // and those not yet read would be missing from it.
    pending();
    std::vector<HistoryEntry> lines;
    for (const Entry& entry : m_batch) {
        lines.push_back({entry.shown, entry.due, entry.row, true, FiringOutcome::Snoozed, back, entry.text});
        // firstDue is passed on as it came, so a reminder snoozed several times keeps its first
        // due minute, while due in the history line is that of this showing.
        m_pending.push_back({back, entry.firstDue, entry.row, entry.fingerprint, entry.IsFinal, entry.text});
    }
    m_batch.clear();
    writePending();
    record(std::move(lines), now);
    return true;
}

// shown also serves as the present moment for record.
void ReminderLog::programRun(qsizetype row, DateStamp due, DateStamp shown, const QString& commandLine, bool started)
{
    record(
        {{shown, due, row, false, started ? FiringOutcome::Started : FiringOutcome::Failed, std::nullopt, commandLine}},
        shown);
}

void ReminderLog::missed(qsizetype row, DateStamp due, DateStamp shown, const QString& text, bool message)
{
    record({{shown, due, row, message, FiringOutcome::Missed, std::nullopt, text}}, shown);
}

const std::vector<PendingSnooze>& ReminderLog::pending()
{
    if (!m_pendingRead) {
        // Set before the read, so the file is tried once per run, even when it is refused.
        m_pendingRead = true;
        if (m_snoozeFile) {
            SnoozeFile::Contents contents = m_snoozeFile->read();
            noteRead(contents.damagedLines, contents.refusal, m_snoozeFile->path());
            // Snoozes made before the file was read (none, as a rule) stay after the ones read.
            contents.snoozes.insert(contents.snoozes.end(), m_pending.begin(), m_pending.end());
            m_pending = std::move(contents.snoozes);
        }
    }
    // This is the member itself: snoozeBatch, rowFired and takeDue change it, so copy what must
    // outlast a call to them.
    return m_pending;
}

void ReminderLog::writePending()
{
    if (!m_snoozeFile)
        return;
    const QString failure = m_snoozeFile->write(m_pending);
    if (!failure.isEmpty())
        tellOnce(m_toldUnwritable,
                 QStringLiteral("Tickwell cannot keep its snoozes: %1.\r\nReminders and snoozes go on "
                                "working, but are kept only until Tickwell ends.")
                     .arg(failure));
}

void ReminderLog::rowFired(const ScheduleGrid& grid, qsizetype row)
{
    if (pending().empty())
        return;
    const QString fingerprint = rowFingerprint(grid, row);
    // The row number is compared too, because an identical row elsewhere has the same fingerprint
    // and its snooze must stay.
    const auto gone = std::remove_if(m_pending.begin(), m_pending.end(), [&](const PendingSnooze& snooze) {
        return snooze.row == row && snooze.fingerprint == fingerprint;
    });
    // Nothing matched, so the file is not rewritten for an ordinary firing.
    if (gone == m_pending.end())
        return;
    m_pending.erase(gone, m_pending.end());
    writePending();
}

std::vector<PendingSnooze> ReminderLog::takeDue(qint64 last, const ScheduleGrid& grid, qsizetype rowCount)
{
    std::vector<PendingSnooze> due;
    if (pending().empty())
        return due;
    // Neither the caller's row count nor the grid's own size may be passed in the search below.
    const qsizetype rows = std::min(rowCount, grid.rows());
    std::vector<PendingSnooze> kept;
    bool changed = false;
    for (PendingSnooze& snooze : m_pending) {
        // The limit is inclusive: with last at 611, a snooze back at 611 is due and one at 612 is
        // kept.
        if (minuteNumber(snooze.back) > last) {
            // Copied, not moved: when nothing turns out to be due, m_pending stays in use as it
            // is.
            kept.push_back(snooze);
            continue;
        }
        // Set before the row is looked for, so that a snooze whose row is gone leaves the file as
        // well.
        changed = true;
        // The row where it was, or where it has moved to when rows above it were deleted.
        std::optional<qsizetype> row;
        if (snooze.row < rows && rowFingerprint(grid, snooze.row) == snooze.fingerprint) {
            row = snooze.row;
        } else {
            // Of several identical rows, the topmost is taken.
            for (qsizetype r = 0; r < rows && !row; ++r) {
                if (rowFingerprint(grid, r) == snooze.fingerprint)
                    row = r;
            }
        }
        if (!row)
            continue;
        snooze.row = *row;
        due.push_back(std::move(snooze));
    }
    if (changed) {
        m_pending = std::move(kept);
        writePending();
    }
    return due;
}

std::vector<HistoryEntry> ReminderLog::history()
{
    std::vector<HistoryEntry> entries;
    if (m_historyFile) {
        HistoryFile::Contents contents = m_historyFile->read();
        noteRead(contents.damagedLines, contents.refusal, m_historyFile->path());
        entries = std::move(contents.entries);
    }
    entries.insert(entries.end(), m_unwritten.begin(), m_unwritten.end());
    // Stable, so lines of the same minute keep their order, the file's before the unwritten ones.
    std::stable_sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return minuteNumber(a.shown) < minuteNumber(b.shown);
    });
    return entries;
}

std::optional<DateStamp> ReminderLog::lastSeen()
{
    if (!m_seenRead) {
        m_seenRead = true;
        if (!m_seenPath.isEmpty()) {
            const StateFiles::ReadResult file = StateFiles::read(m_seenPath, 4096);
            const QString text = QString::fromUtf8(file.bytes).trimmed();
            // Without the key the mark stays empty, and every reminder closed unseen in the
            // history counts.
            if (text.startsWith(SeenKey))
                m_lastSeen = parseMinuteText(QStringView(text).mid(SeenKey.size()));
        }
    }
    return m_lastSeen;
}

void ReminderLog::markSeen(DateStamp now)
{
    // Keeps a later lastSeen from reading the file over the mark set here.
    m_seenRead = true;
    // Cut to the whole minute, the precision at which entries are compared with it.
    m_lastSeen = minuteStamp(minuteNumber(now));
    // Zero rather than unset: record counts on from here without reading the history again.
    m_unseen = 0;
    if (!m_seenPath.isEmpty())
        StateFiles::replace(m_seenPath, (SeenKey + minuteText(*m_lastSeen) + QLatin1Char('\n')).toUtf8());
    if (m_changed)
        m_changed();
}

int ReminderLog::unseenCount()
{
    if (m_unseen)
        return *m_unseen;
    const std::optional<DateStamp> seen = lastSeen();
    int count = 0;
    for (const HistoryEntry& entry : history()) {
        // The same test as in record; the two must change together or the count drifts. An entry
        // shown in the very minute of the mark counts as seen.
        if (closedUnseen(entry) && (!seen || minuteNumber(entry.shown) > minuteNumber(*seen)))
            ++count;
    }
    m_unseen = count;
    return count;
}
