#pragma once

#include "data/MessageBox.h"

#include <QList>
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
    };
    void show(const QString& text, const QString& caption) override
    {
        m_shown.append({text, caption});
        // Stands for the nested event loop of a modal box: whatever the loop would deliver meanwhile.
        if (m_whileOpen)
            m_whileOpen();
    }
    // A box nothing waits for: recorded like the others, and the caller goes on at once.
    void post(const QString& text, const QString& caption) override
    {
        m_shown.append({text, caption});
        ++m_posted;
    }
    QStringList texts() const
    {
        QStringList t;
        for (const Shown& s : m_shown)
            t << s.text;
        return t;
    }

    QList<Shown> m_shown;
    // How many of the boxes in m_shown were posted rather than shown.
    int m_posted = 0;
    std::function<void()> m_whileOpen;
};
