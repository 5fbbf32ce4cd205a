#pragma once

#include <QString>

// A modal message box with an OK button only and no icon. The program's windows implement it with
// QMessageBox; tests replace it with a recording fake.
class MessageBox
{
public:
    virtual ~MessageBox() = default;
    // Shows text with caption and returns when the user has closed the box.
    virtual void show(const QString& text, const QString& caption) = 0;
    // Shows the same box without waiting for it: returns at once, and the box stays until the user closes it.
    // Boxes posted while one is open come up one after another, in the order they were posted, each when the one
    // before it is closed. What nothing must wait for uses this (the reports of the minute pass and of the loader,
    // so that later minutes fire on time). Without a box that can wait in the background, it is show.
    virtual void post(const QString& text, const QString& caption) { show(text, caption); }

    // A posted box that stands for a condition which may go on, come again or end (a program that cannot start,
    // a file that cannot be read); key names the condition. While the box of key is open or waiting its turn,
    // no second one is posted: that box's text becomes text. Without boxes that can change, it is post.
    virtual void postFor(const QString& key, const QString& text, const QString& caption)
    {
        Q_UNUSED(key);
        post(text, caption);
    }
    // Whether the box of key is open or waiting its turn.
    virtual bool isPosted(const QString& key) const
    {
        Q_UNUSED(key);
        return false;
    }
    // The condition of key has ended: its box, open or waiting, goes, since it no longer tells the truth.
    virtual void withdraw(const QString& key) { Q_UNUSED(key); }
};

// How much of one stored or typed text a box shows: a box lays out every character it is given, and a text of
// a megabyte holds the clock still for seconds while it does.
inline constexpr qsizetype BoxTextLimit = 300;

// text as a box shows it: whole when it has at most limit characters, else its first limit characters (never
// half of a surrogate pair) followed by "…".
QString shortenedForBox(const QString& text, qsizetype limit = BoxTextLimit);
