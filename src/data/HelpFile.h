#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// TWell.hlp: the program's own plain-text help file (UTF-8), made of numbered topics and one contents topic.
//
//   # a comment line (only at the start of a line)
//   @contents Title of the contents topic
//   text lines ...
//   @topic 206 Title of topic 206
//   text lines ...
//
// A topic's text is every line after its marker up to the next marker, with leading and trailing blank lines
// dropped. Inside the text, [[206]] refers to another topic (the viewer shows it as a link).
// A file that is not valid UTF-8 text, has a marker without a usable number or title, numbers a topic twice,
// has text before its first marker or has no contents topic is refused as damaged, with a reason.
class HelpFile
{
public:
    struct Topic
    {
        int number = 0; // 0 for the contents topic
        QString title;
        QString text;
    };

    // Reads and checks the file; on failure returns nothing and, when error is given, a reason that
    // names the file.
    static std::optional<HelpFile> load(const QString& path, QString* error = nullptr);
    // The same checks on text already read; source names it in the reason.
    static std::optional<HelpFile> parse(const QByteArray& bytes, const QString& source, QString* error = nullptr);

    QString path() const { return m_path; }
    // The contents topic's text; contentsTopic() gives its title too.
    QString contents() const { return m_contents.text; }
    Topic contentsTopic() const { return m_contents; }
    std::optional<Topic> topic(int number) const;
    // Numbers of all numbered topics, ascending.
    QList<int> topicNumbers() const { return m_topics.keys(); }

private:
    QString m_path;
    Topic m_contents;
    QMap<int, Topic> m_topics;
};
