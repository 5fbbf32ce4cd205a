#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <deque>

// Message boxes that nothing waits for: each is shown without blocking its caller, with an OK button only, no
// icon and its text as plain text. One is open at a time; the others wait their turn in the order they came,
// and each comes up when the one before it is closed, as a row of modal boxes would have.
class PostedMessageBoxes
{
public:
    PostedMessageBoxes() = default;
    PostedMessageBoxes(const PostedMessageBoxes&) = delete;
    PostedMessageBoxes& operator=(const PostedMessageBoxes&) = delete;
    ~PostedMessageBoxes();

    void post(const QString& text, const QString& caption);

    // The box open now, if any (for the tests).
    QMessageBox* current() const { return m_open.data(); }
    qsizetype waiting() const { return static_cast<qsizetype>(m_waiting.size()); }

private:
    struct Box
    {
        QString text;
        QString caption;
    };
    void showNext();

    std::deque<Box> m_waiting;
    QPointer<QMessageBox> m_open;
};
