#pragma once

#include "platform/gui/HelpSystem.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// The help system as a recording stand-in: what the windows asked of it, both call by call in order and sorted by
// kind. Given a journal, every call is also appended there, so that a test can see it among the calls to other
// fakes.
class RecordingHelp final : public HelpSystem
{
public:
    struct Popup
    {
        int topic;
        QPoint pos;
    };
    RecordingHelp() = default;
    explicit RecordingHelp(QStringList& journal) : m_journal(&journal) {}

    void InitHelp(QWidget* owner) override
    {
        m_owner = owner;
        record(QStringLiteral("InitHelp"));
    }
    void QuitHelp() override
    {
        ++m_quitCalls;
        record(QStringLiteral("QuitHelp"));
    }
    void showContents() override
    {
        ++m_contents;
        record(QStringLiteral("contents"));
    }
    void showTopic(int topic) override
    {
        m_topics << topic;
        record(QStringLiteral("topic %1").arg(topic));
    }
    void showPopup(int topic, const QPoint& globalPos) override
    {
        m_popups.append({topic, globalPos});
        record(QStringLiteral("popup %1").arg(topic));
    }
    QList<int> popupTopics() const
    {
        QList<int> t;
        for (const Popup& p : m_popups)
            t << p.topic;
        return t;
    }

    // Every call in order: "InitHelp", "QuitHelp", "contents", "topic <n>", "popup <n>".
    QStringList m_calls;
    QPointer<QWidget> m_owner;
    int m_quitCalls = 0;
    int m_contents = 0;
    QList<int> m_topics;
    QList<Popup> m_popups;

private:
    void record(const QString& call)
    {
        m_calls << call;
        if (m_journal)
            *m_journal << call;
    }
    QStringList* m_journal = nullptr;
};
