/*
 * Writes firing records as tab-separated lines and reads them back. lineOf() and parseLine() are
 * counterparts and must change together; read() and prune() both go through parseLine(), so they
 * agree on which lines are damaged. append() first lets prune() drop old lines, then adds the new
 * ones at the end of the file. m_prunedDay remembers the day last pruned, so later appends on that
 * day skip reading the file.
 */
#include "data/HistoryFile.h"

#include "data/StateFiles.h"

#include <QStringList>
#include <utility>

namespace {

// These words are stored in the file: changing one makes the lines already written with it count
// as damaged.
const QString MessageKind = QStringLiteral("message");
const QString ProgramKind = QStringLiteral("program");
const QString NoMinute = QStringLiteral("-");
constexpr int FieldCount = 7;

} // namespace

QString outcomeWord(FiringOutcome outcome)
{
    switch (outcome) {
    case FiringOutcome::Ok:
        return QStringLiteral("ok");
    case FiringOutcome::Timeout:
        return QStringLiteral("timeout");
    case FiringOutcome::Snoozed:
        return QStringLiteral("snoozed");
    case FiringOutcome::Started:
        return QStringLiteral("started");
    case FiringOutcome::Failed:
        return QStringLiteral("failed");
    case FiringOutcome::Missed:
        return QStringLiteral("missed");
    }
    return QString();
}

std::optional<FiringOutcome> outcomeFromWord(QStringView word)
{
    // An outcome missing from this list would still be written by lineOf(), but its line would be
    // refused on reading.
    for (const FiringOutcome outcome : {FiringOutcome::Ok, FiringOutcome::Timeout, FiringOutcome::Snoozed,
                                        FiringOutcome::Started, FiringOutcome::Failed, FiringOutcome::Missed}) {
        if (word == outcomeWord(outcome))
            return outcome;
    }
    return std::nullopt;
}

QString HistoryFile::defaultPath()
{
    return StateFiles::folder() + QStringLiteral("/history");
}

HistoryFile::HistoryFile(QString path, int keepDays) : m_path(std::move(path)), m_keepDays(keepDays) {}

// The entry's back should be set exactly when the outcome is Snoozed: it is written whatever the
// outcome, and parseLine() refuses a line where the two disagree.
QString HistoryFile::lineOf(const HistoryEntry& entry)
{
    const QString tab = QStringLiteral("\t");
    return minuteText(entry.shown) + tab + minuteText(entry.due) + tab + QString::number(entry.row) + tab +
           (entry.message ? MessageKind : ProgramKind) + tab + outcomeWord(entry.outcome) + tab +
           (entry.back ? minuteText(*entry.back) : NoMinute) + tab + StateFiles::escapeField(entry.text);
}

std::optional<HistoryEntry> HistoryFile::parseLine(QStringView line)
{
    const auto fields = line.split(u'\t');
    // Empty fields count, so a line with an empty text still has seven; an unescaped tab in the
    // text would make eight.
    if (fields.size() != FieldCount)
        return std::nullopt;
    HistoryEntry entry;
    const std::optional<DateStamp> shown = parseMinuteText(fields[0]);
    const std::optional<DateStamp> due = parseMinuteText(fields[1]);
    const std::optional<FiringOutcome> outcome = outcomeFromWord(fields[4]);
    const std::optional<QString> text = StateFiles::unescapeField(fields[6]);
    if (!shown || !due || !outcome || !text || !StateFiles::readRowField(fields[2], entry.row))
        return std::nullopt;
    if (fields[3] == MessageKind)
        entry.message = true;
    else if (fields[3] == ProgramKind)
        entry.message = false;
    else
        return std::nullopt;
    if (fields[5] != NoMinute) {
        entry.back = parseMinuteText(fields[5]);
        if (!entry.back)
            return std::nullopt;
    }
    // Only a snooze has a minute it comes back at.
    if (entry.back.has_value() != (*outcome == FiringOutcome::Snoozed))
        return std::nullopt;
    entry.shown = *shown;
    entry.due = *due;
    entry.outcome = *outcome;
    entry.text = *text;
    return entry;
}

HistoryFile::Contents HistoryFile::read() const
{
    Contents contents;
    const StateFiles::ReadResult file = StateFiles::read(m_path, MaxFileBytes);
    contents.refusal = file.refusal;
    contents.damagedLines = StateFiles::readLines(file.bytes, &HistoryFile::parseLine, contents.entries);
    return contents;
}

QString HistoryFile::prune(DateStamp now)
{
    const qint64 today = minuteNumber(now) / MinutesPerDay;
    if (m_prunedDay && *m_prunedDay == today)
        return QString();
    const StateFiles::ReadResult file = StateFiles::read(m_path, MaxFileBytes);
    if (!file.refusal.isEmpty())
        return file.refusal;
    // Set only after a successful read, so a refused file is tried again at the next append, but
    // before the rewrite, so a failed rewrite waits for another day.
    m_prunedDay = today;
    if (file.bytes.isEmpty())
        return QString();
    // With 30 days kept this is 43,200 minutes before now; a line shown at exactly that minute
    // stays.
    const qint64 oldestKept = minuteNumber(now) - static_cast<qint64>(m_keepDays) * MinutesPerDay;
    QByteArray kept;
    bool dropped = false;
    for (const QByteArray& raw : file.bytes.split('\n')) {
        QByteArray line = raw;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const std::optional<HistoryEntry> entry = parseLine(QString::fromUtf8(line));
        // A damaged line goes with the old ones: nothing can read it, and it would stay for ever.
        if (!entry || minuteNumber(entry->shown) < oldestKept) {
            dropped = true;
            continue;
        }
        kept += line;
        kept += '\n';
    }
    // Blank lines do not count as dropped, so they alone cause no rewrite.
    if (!dropped)
        return QString();
    return StateFiles::replace(m_path, kept);
}

QString HistoryFile::append(const std::vector<HistoryEntry>& entries, DateStamp now)
{
    // The old lines go first, so that a file that cannot be rewritten still gets the new ones.
    const QString pruneFailure = prune(now);
    if (entries.empty())
        return pruneFailure;
    QByteArray bytes;
    for (const HistoryEntry& entry : entries) {
        bytes += lineOf(entry).toUtf8();
        bytes += '\n';
    }
    const QString failure = StateFiles::append(m_path, bytes);
    // A failed append outranks a failed prune; a prune reason alone means the new lines were
    // written.
    return failure.isEmpty() ? pruneFailure : failure;
}
