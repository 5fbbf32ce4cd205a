/*
 * Turns pending snoozes into lines of text and back, and keeps them in one file. write joins the
 * lineOf lines of the whole list and hands them to StateFiles::replace; read gets the bytes from
 * StateFiles::read and has StateFiles::readLines put the lines through parseLine. Both functions
 * must keep the same field order, or saved snoozes no longer read.
 */
#include "data/SnoozeFile.h"

#include "data/StateFiles.h"

#include <utility>

namespace {

constexpr int FieldCount = 6;

bool isFingerprint(QStringView field)
{
    if (field.isEmpty() || field.size() > 128)
        return false;
    for (const QChar c : field) {
        // Uppercase hex digits are refused too, so a fingerprint must be written in lowercase to
        // be read back.
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

} // namespace

QString SnoozeFile::defaultPath()
{
    return StateFiles::folder() + QStringLiteral("/snoozed");
}

SnoozeFile::SnoozeFile(QString path) : m_path(std::move(path)) {}

QString SnoozeFile::lineOf(const PendingSnooze& snooze)
{
    const QString tab = QStringLiteral("\t");
    return minuteText(snooze.back) + tab + minuteText(snooze.due) + tab + QString::number(snooze.row) + tab +
           snooze.fingerprint + tab + (snooze.IsFinal ? QStringLiteral("final") : QStringLiteral("-")) + tab +
           StateFiles::escapeField(snooze.text);
}

std::optional<PendingSnooze> SnoozeFile::parseLine(QStringView line)
{
    const auto fields = line.split(u'\t');
    // A tab inside the message is escaped by lineOf, so it adds no field here.
    if (fields.size() != FieldCount)
        return std::nullopt;
    PendingSnooze snooze;
    const std::optional<DateStamp> back = parseMinuteText(fields[0]);
    const std::optional<DateStamp> due = parseMinuteText(fields[1]);
    const std::optional<QString> text = StateFiles::unescapeField(fields[5]);
    if (!back || !due || !text || !StateFiles::readRowField(fields[2], snooze.row) || !isFingerprint(fields[3]))
        return std::nullopt;
    if (fields[4] == QLatin1String("final"))
        snooze.IsFinal = true;
    else if (fields[4] != QLatin1String("-"))
        return std::nullopt;
    snooze.back = *back;
    snooze.due = *due;
    snooze.fingerprint = fields[3].toString();
    snooze.text = *text;
    return snooze;
}

SnoozeFile::Contents SnoozeFile::read() const
{
    Contents contents;
    const StateFiles::ReadResult file = StateFiles::read(m_path, MaxFileBytes);
    contents.refusal = file.refusal;
    // A refused file comes with empty bytes, so the list stays empty and the count is 0; only
    // refusal tells it from a missing or empty file.
    contents.damagedLines = StateFiles::readLines(file.bytes, &SnoozeFile::parseLine, contents.snoozes);
    return contents;
}

QString SnoozeFile::write(const std::vector<PendingSnooze>& snoozes)
{
    QByteArray bytes;
    for (const PendingSnooze& snooze : snoozes) {
        bytes += lineOf(snooze).toUtf8();
        bytes += '\n';
    }
    return StateFiles::replace(m_path, bytes);
}
