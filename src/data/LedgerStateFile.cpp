#include "data/LedgerStateFile.h"

#include "data/ProgramInfo.h"
#include "data/StateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <utility>

namespace {

const QString LastPassMinuteKey = QStringLiteral("LastPassMinute");
// Far more than the one line the file holds: a larger file is not ours, and is not read whole.
constexpr qint64 MaxFileBytes = 4096;
// The condition the box of a ledger that cannot be written stands for.
const QString LedgerBoxKey = QStringLiteral("ledger not writable");

} // namespace

QString LedgerStateFile::defaultPath()
{
    return StateFiles::folder() + QStringLiteral("/ledger");
}

LedgerStateFile::LedgerStateFile(QString path, MessageBox* messages) : m_path(std::move(path)), m_messages(messages) {}

std::optional<DateStamp> LedgerStateFile::readLastPassMinute()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        return std::nullopt;
    // The first line that is the key, "=" and a value without blanks (a line end of CR LF too).
    const QString text = QString::fromUtf8(bytes);
    const QString key = LastPassMinuteKey + QLatin1Char('=');
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.startsWith(key))
            continue;
        const QStringView value = line.mid(key.size());
        if (value.isEmpty() || std::any_of(value.begin(), value.end(), [](QChar c) { return c.isSpace(); }))
            continue;
        return parseMinuteText(value);
    }
    return std::nullopt;
}

bool LedgerStateFile::writeLastPassMinute(DateStamp minute)
{
    const QFileInfo info(m_path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return writeFailed(QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(folder)));
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (!QFileInfo(folder).isWritable())
            return writeFailed(QStringLiteral("you have no permission to write to the folder %1")
                                   .arg(QDir::toNativeSeparators(folder)));
        if (info.exists() && !info.isWritable())
            return writeFailed(QStringLiteral("the file is read-only"));
        return writeFailed(file.errorString());
    }
    const QString text = LastPassMinuteKey + QStringLiteral("=") + minuteText(minute) + QStringLiteral("\n");
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return writeFailed(reason);
    }
    if (!file.commit())
        return writeFailed(file.errorString());
    // The box that said it cannot be written no longer tells the truth.
    if (m_toldWriteFailure && m_messages)
        m_messages->withdraw(LedgerBoxKey);
    return true;
}

bool LedgerStateFile::writeFailed(const QString& reason)
{
    if (m_messages && !m_toldWriteFailure) {
        m_toldWriteFailure = true;
        m_messages->postFor(LedgerBoxKey,
                            QStringLiteral("Tickwell cannot write its record of the minutes it has processed, %1: %2."
                                           "\r\n\r\nUntil it can, reminders that fall due while Tickwell is closed "
                                           "are not caught up at the next start.")
                                .arg(QDir::toNativeSeparators(m_path), reason),
                            ProgramInfo::title());
    }
    return false;
}
