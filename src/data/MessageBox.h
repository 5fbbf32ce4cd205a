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
};

// How much of one stored or typed text a box shows: a box lays out every character it is given, and a text of
// a megabyte holds the clock still for seconds while it does.
inline constexpr qsizetype BoxTextLimit = 300;

// text as a box shows it: whole when it has at most limit characters, else its first limit characters (never
// half of a surrogate pair) followed by "…".
QString shortenedForBox(const QString& text, qsizetype limit = BoxTextLimit);
