/*
 * Loads the help text and splits it into one contents topic and numbered topics. load() checks
 * that the file exists, opens and is not oversized, then hands its bytes to parse(), which walks
 * the lines once: a marker line closes the topic being gathered and opens the next, and other
 * lines pile up in currentLines. Any fault ends the parse with nothing returned, so a HelpFile
 * handed out by either function has passed all the checks in parse().
 */
#include "data/HelpFile.h"

#include <QFile>
#include <QStringDecoder>

namespace {
// Drops the blank lines before and after a topic's text, keeping those inside it.
QString trimmedText(QStringList lines)
{
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}
} // namespace

std::optional<HelpFile> HelpFile::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.exists()) {
        fail(error, QStringLiteral("The help file %1 was not found.").arg(path));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("The help file %1 could not be read: %2.").arg(path, file.errorString()));
        return std::nullopt;
    }
    // The help file is a few dozen kilobytes; anything far larger is not ours.
    constexpr qint64 MaxSize = 4 * 1024 * 1024;
    // Checked before readAll(), so an oversized file is not taken into memory; exactly 4,194,304
    // bytes still passes.
    if (file.size() > MaxSize) {
        fail(error, QStringLiteral("The help file %1 is damaged: it is far too large to be a help file.").arg(path));
        return std::nullopt;
    }
    return parse(file.readAll(), path, error);
}

std::optional<HelpFile> HelpFile::parse(const QByteArray& bytes, const QString& source, QString* error)
{
    const auto damaged = [&](const QString& reason) {
        fail(error, QStringLiteral("The help file %1 is damaged: %2").arg(source, reason));
        return std::nullopt;
    };
    // A zero byte is valid UTF-8, so the decoder would let it through; it needs its own check.
    if (bytes.contains('\0'))
        return damaged(QStringLiteral("it is not a text file."));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return damaged(QStringLiteral("it is not UTF-8 text."));
    // A byte order mark left here would hide the first line's @ or #, and that line would be
    // refused as text before the first topic.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    HelpFile result;
    result.m_path = source;
    bool haveContents = false;
    bool inTopic = false;
    Topic current;
    QStringList currentLines;
    const auto finishTopic = [&] {
        if (!inTopic)
            return;
        current.text = trimmedText(currentLines);
        if (current.number == 0)
            result.m_contents = current;
        else
            result.m_topics.insert(current.number, current);
        currentLines.clear();
    };

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString where = QStringLiteral("line %1").arg(i + 1);
        // Tested before anything else, so a # line inside a topic vanishes from its text without
        // leaving a blank line.
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('@'))) {
            const QString marker = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
            QString rest = line.mid(marker.size()).trimmed();
            Topic next;
            if (marker == QLatin1String("@contents")) {
                if (haveContents)
                    return damaged(QStringLiteral("%1 starts a second contents topic.").arg(where));
                haveContents = true;
                next.number = 0;
            } else if (marker == QLatin1String("@topic")) {
                const QString numberText = rest.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
                bool ok = false;
                const int number = numberText.toInt(&ok);
                if (!ok || number <= 0)
                    return damaged(QStringLiteral("%1 starts a topic without a valid topic number.").arg(where));
                // The topic still being gathered is not in the map until finishTopic() runs, so
                // its number is compared separately.
                if (result.m_topics.contains(number) || (inTopic && current.number == number))
                    return damaged(QStringLiteral("%1 numbers topic %2 a second time.").arg(where).arg(number));
                next.number = number;
                // For "@topic 206 Title of topic 206" only the first 206 is cut, and the title is
                // "Title of topic 206".
                rest = rest.mid(rest.indexOf(numberText) + numberText.size()).trimmed();
            } else {
                return damaged(QStringLiteral("%1 has the unknown marker %2.").arg(where, marker));
            }
            if (rest.isEmpty())
                return damaged(QStringLiteral("%1 starts a topic without a title.").arg(where));
            next.title = rest;
            // Must run before current is overwritten, or the previous topic would be lost.
            finishTopic();
            current = next;
            inTopic = true;
            continue;
        }
        if (!inTopic) {
            if (!line.trimmed().isEmpty())
                return damaged(QStringLiteral("%1 holds text before the first topic.").arg(where));
            continue;
        }
        currentLines.append(line);
    }
    // No marker follows the last topic, so it is stored here.
    finishTopic();
    if (!haveContents)
        return damaged(QStringLiteral("it has no contents topic."));
    return result;
}

std::optional<HelpFile::Topic> HelpFile::topic(int number) const
{
    // Number 0 finds nothing: the contents topic is kept outside the map.
    const auto it = m_topics.constFind(number);
    if (it == m_topics.constEnd())
        return std::nullopt;
    return *it;
}
