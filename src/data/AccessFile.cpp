#include "data/AccessFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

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

QByteArray unscrambledHeader(const QByteArray& firstPage)
{
    const Kind kind = kindOfHeader(firstPage);
    const int length = kind == Kind::Jet3 ? 126 : 128;
    constexpr int Start = 0x18;
    if (kind == Kind::None || firstPage.size() < Start + length)
        return firstPage;
    // RC4 with the fixed key 0x6b39dac7 (little-endian), as every Jet file scrambles this part of its first page.
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    unsigned char state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + key[i % 4]) & 0xff;
        std::swap(state[i], state[j]);
    }
    QByteArray page = firstPage;
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + state[i]) & 0xff;
        std::swap(state[i], state[j]);
        page[Start + n] = static_cast<char>(page.at(Start + n) ^ state[(state[i] + state[j]) & 0xff]);
    }
    return page;
}

bool passwordSet(const QByteArray& firstPage)
{
    const Kind kind = kindOfHeader(firstPage);
    if (kind != Kind::Jet3 && kind != Kind::Jet4)
        return false;
    const QByteArray page = unscrambledHeader(firstPage);
    constexpr int At = 0x42;
    if (kind == Kind::Jet3) {
        if (page.size() < At + 20)
            return false;
        const QByteArray password = page.mid(At, 20);
        return password.count('\0') != password.size();
    }
    // Jet 4 masks the 40 bytes with the whole days of the creation date at 0x72 (as a little-endian 32-bit
    // integer, truncated towards zero and saturated) besides the scrambling: unmasked, no password is all zeros.
    constexpr int CreatedAt = 0x72;
    if (page.size() < CreatedAt + 8)
        return false;
    double created = 0;
    std::memcpy(&created, page.constData() + CreatedAt, sizeof created);
    qint32 days = 0;
    if (std::isnan(created))
        days = 0;
    else if (created >= 2147483647.0)
        days = std::numeric_limits<qint32>::max();
    else if (created <= -2147483648.0)
        days = std::numeric_limits<qint32>::min();
    else
        days = static_cast<qint32>(created);
    const auto mask = static_cast<quint32>(days);
    for (int i = 0; i < 40; ++i)
        if ((static_cast<unsigned char>(page.at(At + i)) ^ ((mask >> (8 * (i % 4))) & 0xff)) != 0)
            return true;
    return false;
}

QString importAdvice(const QString& path)
{
    return QStringLiteral("the file is an Access database file; import its items with: tickwell --import %1")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

} // namespace AccessFile
