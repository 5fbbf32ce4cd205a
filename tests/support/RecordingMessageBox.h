#pragma once

#include "data/MessageBox.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// The message box as a recording stand-in: every box shown or posted is kept, with its text and caption, in the
// order the program asked for them.
class RecordingMessageBox final : public MessageBox
{
public:
    struct Shown
    {
        QString text;
        QString caption;
        // The condition a box posted with postFor stands for.
        QString key;
    };
    void show(const QString& text, const QString& caption) override
    {
        m_shown.append({text, caption, QString()});
        // Stands for the nested event loop of a modal box: whatever the loop would deliver meanwhile.
        if (m_whileOpen)
            m_whileOpen();
    }
    // A box nothing waits for: recorded like the others, and the caller goes on at once.
    void post(const QString& text, const QString& caption) override
    {
        m_shown.append({text, caption, QString()});
        ++m_posted;
    }
    // A box for a condition: while its box is still open (not closed by the test with close(key), nor
    // withdrawn), its text is replaced in place.
    void postFor(const QString& key, const QString& text, const QString& caption) override
    {
        if (m_openKeys.contains(key)) {
            for (qsizetype i = m_shown.size() - 1; i >= 0; --i) {
                if (m_shown[i].key == key) {
                    m_shown[i].text = text;
                    return;
                }
            }
        }
        m_shown.append({text, caption, key});
        m_openKeys.insert(key);
        ++m_posted;
    }
    bool isPosted(const QString& key) const override { return m_openKeys.contains(key); }
    void withdraw(const QString& key) override
    {
        if (m_openKeys.remove(key))
            m_withdrawn << key;
    }
    // The user closes the box of key.
    void close(const QString& key) { m_openKeys.remove(key); }
    QStringList texts() const
    {
        QStringList t;
        for (const Shown& s : m_shown)
            t << s.text;
        return t;
    }

    QList<Shown> m_shown;
    // The keys whose boxes are still open, and the keys withdrawn, in order.
    QSet<QString> m_openKeys;
    QStringList m_withdrawn;
    // How many of the boxes in m_shown were posted rather than shown.
    int m_posted = 0;
    std::function<void()> m_whileOpen;
};
