#include "data/AccessFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace AccessFile {

namespace {
// The first page begins with a 4-byte page type and the engine's name; the version byte follows at 0x14.
constexpr int SignatureOffset = 4;
constexpr int VersionOffset = 0x14;
} // namespace

Kind kindOfHeader(const QByteArray& head)
{
    if (head.size() <= VersionOffset)
        return Kind::None;
    static const QByteArray jet("Standard Jet DB\0", 16);
    static const QByteArray ace("Standard ACE DB\0", 16);
    const QByteArray name = head.mid(SignatureOffset, 16);
    if (name == ace)
        return Kind::Ace;
    if (name != jet)
        return Kind::None;
    switch (static_cast<unsigned char>(head.at(VersionOffset))) {
    case 0:
        return Kind::Jet3;
    case 1:
        return Kind::Jet4;
    default:
        return Kind::Ace;
    }
}

Kind kindOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::None;
    return kindOfHeader(file.read(VersionOffset + 1));
}

QString importAdvice(const QString& path)
{
    return QStringLiteral("the file is an Access database file; import its items with: tickwell --import %1")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

} // namespace AccessFile
