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
    // A box for a condition, named by key: while that box is open or waiting, its text is replaced instead of
    // a second box being posted. withdraw closes it, or takes it out of the queue.
    void postFor(const QString& key, const QString& text, const QString& caption);
    bool isPosted(const QString& key) const;
    void withdraw(const QString& key);

    // The box open now, if any (for the tests).
    QMessageBox* current() const { return m_open.data(); }
    qsizetype waiting() const { return static_cast<qsizetype>(m_waiting.size()); }

private:
    struct Box
    {
        QString text;
        QString caption;
        QString key;
    };
    void showNext();

    std::deque<Box> m_waiting;
    QPointer<QMessageBox> m_open;
    QString m_openKey;
};
