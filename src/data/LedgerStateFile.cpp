#include "data/LedgerStateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

namespace {

const QString LastPassMinuteKey = QStringLiteral("LastPassMinute");
// Far more than the one line the file holds: a larger file is not ours, and is not read whole.
constexpr qint64 MaxFileBytes = 4096;

} // namespace

QString LedgerStateFile::defaultPath()
{
#ifdef Q_OS_WIN
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#else
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory specification asks for an absolute path; a relative one is ignored.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = state + QStringLiteral("/tickwell");
#endif
    return folder + QStringLiteral("/ledger");
}

LedgerStateFile::LedgerStateFile(QString path) : m_path(std::move(path)) {}

std::optional<DateStamp> LedgerStateFile::readLastPassMinute()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        return std::nullopt;
    static const QRegularExpression line(
        QStringLiteral("^LastPassMinute=(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})\\r?$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(bytes));
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.capturedView(1).toInt();
    const int month = match.capturedView(2).toInt();
    const int day = match.capturedView(3).toInt();
    const int hour = match.capturedView(4).toInt();
    const int minute = match.capturedView(5).toInt();
    if (year < 1900 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59)
        return std::nullopt;
    // Day 0 of the next month is the last day of this one.
    if (day > DayOf(MakeDate(year, month + 1, 0)))
        return std::nullopt;
    return MakeDate(year, month, day) + MakeTime(hour, minute, 0);
}

bool LedgerStateFile::writeLastPassMinute(DateStamp minute)
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = LastPassMinuteKey + QStringLiteral("=") +
                         QString::asprintf("%04d-%02d-%02dT%02d:%02d\n", YearOf(minute), MonthOf(minute), DayOf(minute),
                                           HourOf(minute), MinuteOf(minute));
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
