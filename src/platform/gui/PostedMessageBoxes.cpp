#include "platform/gui/PostedMessageBoxes.h"

#include <QMessageBox>

PostedMessageBoxes::~PostedMessageBoxes()
{
    delete m_open.data();
}

void PostedMessageBoxes::post(const QString& text, const QString& caption)
{
    m_waiting.push_back({text, caption});
    if (!m_open)
        showNext();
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
        showNext();
    });
    m_open = box;
    box->show();
}
