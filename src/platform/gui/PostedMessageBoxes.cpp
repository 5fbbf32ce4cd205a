#include "platform/gui/PostedMessageBoxes.h"

#include <QMessageBox>
#include <algorithm>

PostedMessageBoxes::~PostedMessageBoxes()
{
    delete m_open.data();
}

void PostedMessageBoxes::post(const QString& text, const QString& caption)
{
    m_waiting.push_back({text, caption, QString()});
    if (!m_open)
        showNext();
}

void PostedMessageBoxes::postFor(const QString& key, const QString& text, const QString& caption)
{
    if (m_open && m_openKey == key) {
        m_open->setText(text);
        return;
    }
    for (Box& waiting : m_waiting) {
        if (waiting.key == key) {
            waiting.text = text;
            return;
        }
    }
    m_waiting.push_back({text, caption, key});
    if (!m_open)
        showNext();
}

bool PostedMessageBoxes::isPosted(const QString& key) const
{
    if (m_open && m_openKey == key)
        return true;
    return std::any_of(m_waiting.begin(), m_waiting.end(), [&key](const Box& box) { return box.key == key; });
}

void PostedMessageBoxes::withdraw(const QString& key)
{
    if (key.isEmpty())
        return;
    std::erase_if(m_waiting, [&key](const Box& box) { return box.key == key; });
    if (m_open && m_openKey == key)
        m_open->done(QMessageBox::Ok); // finished: the next box waiting comes up
}

void PostedMessageBoxes::showNext()
{
    if (m_waiting.empty())
        return;
    const Box next = m_waiting.front();
    m_waiting.pop_front();
    auto* box = new QMessageBox(QMessageBox::NoIcon, next.caption, next.text, QMessageBox::Ok);
    // A command line or a file name is shown as it is written, never taken for markup.
    box->setTextFormat(Qt::PlainText);
    box->setModal(false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Nobody asked for this box: it comes up without taking the keyboard from the window the user is typing
    // in, so that a key meant for that window cannot press its OK unread. Clicked, it takes keys as any box.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    QObject::connect(box, &QDialog::finished, box, [this] {
        m_open.clear();
        m_openKey.clear();
        showNext();
    });
    m_open = box;
    m_openKey = next.key;
    box->show();
}
