/*
 * Reads, replaces and appends to state files, and encodes the fields of their lines. read, replace
 * and append first ask foreignReason, so that a link, a non-regular file or another user's file is
 * refused before it is opened; replace and append then make the folder if need be. Failures come
 * back as text fit for a message and an empty string means success, so callers must test the
 * result. unescapeField undoes escapeField, and the two must change together.
 */
#include "data/StateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <unistd.h>

namespace StateFiles {

namespace {

// Why the file at path is not ours to read or write; empty when it is, or when it is missing.
QString foreignReason(const QString& path)
{
    const QFileInfo info(path);
    // The link test comes first because exists() follows links: a link to a missing target would
    // otherwise pass as a missing file, which may be written.
    if (info.isSymLink())
        return QStringLiteral("%1 is a link").arg(QDir::toNativeSeparators(path));
    if (!info.exists())
        return QString();
    if (!info.isFile())
        return QStringLiteral("%1 is no regular file").arg(QDir::toNativeSeparators(path));
    if (info.ownerId() != static_cast<uint>(::geteuid()))
        return QStringLiteral("%1 belongs to another user").arg(QDir::toNativeSeparators(path));
    return QString();
}

QString makeFolderFor(const QString& path)
{
    const QString folderPath = QFileInfo(path).absolutePath();
    if (QFileInfo(folderPath).isDir())
        return QString();
    if (!QDir().mkpath(folderPath))
        return QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folderPath));
    // Only the last folder of the path is narrowed to its owner, and only when it was made here; a
    // folder already there returned above with its permissions unchanged.
    QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QString();
}

} // namespace

QString folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG base directories must be absolute paths; a relative one is ignored, as the XDG rules say.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tickwell");
}

ReadResult read(const QString& path, qint64 maxBytes)
{
    ReadResult result;
    result.refusal = foreignReason(path);
    if (!result.refusal.isEmpty())
        return result;
    QFile file(path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.refusal =
            QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    // One byte more than allowed is asked for, so that a file of exactly maxBytes passes while a
    // longer one shows itself without being read whole: with a limit of 100, a file of 5000 bytes
    // gives 101.
    result.bytes = file.read(maxBytes + 1);
    if (result.bytes.size() > maxBytes) {
        result.bytes.clear();
        result.refusal =
            QStringLiteral("%1 is larger than Tickwell ever writes it").arg(QDir::toNativeSeparators(path));
    }
    return result;
}

QString refusalToWrite(const QString& path)
{
    return foreignReason(path);
}

QString replace(const QString& path, const QByteArray& bytes)
{
    if (const QString refused = foreignReason(path); !refused.isEmpty())
        return refused;
    if (const QString failed = makeFolderFor(path); !failed.isEmpty())
        return failed;
    // QSaveFile puts its temporary file in the place of path only at commit, so a return before
    // that leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), reason);
    }
    if (!file.commit())
        return QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return QString();
}

QString append(const QString& path, const QByteArray& bytes)
{
    if (const QString refused = foreignReason(path); !refused.isEmpty())
        return refused;
    if (const QString failed = makeFolderFor(path); !failed.isEmpty())
        return failed;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    // write may only fill Qt's buffer; flush passes it to the system, so that a failure such as a
    // full disk is seen here and not lost when the destructor closes the file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return QString();
}

QString escapeField(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Doubled so that a text already holding a backslash comes back whole: C:\temp is written
        // C:\\temp, as a single one would be read back as a tab before "emp".
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<QString> unescapeField(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        // Steps onto the character after the backslash. A backslash at the very end has none, and
        // the whole field is refused.
        if (++i >= field.size())
            return std::nullopt;
        switch (field.at(i).unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u't':
            out += u'\t';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

bool readRowField(QStringView field, qint64& row)
{
    // Twelve digits stay far below the limit of qint64, so toLongLong cannot overflow. row is set
    // only on success.
    if (field.isEmpty() || field.size() > 12)
        return false;
    for (const QChar c : field) {
        if (c < u'0' || c > u'9')
            return false;
    }
    row = field.toLongLong();
    return true;
}

} // namespace StateFiles
