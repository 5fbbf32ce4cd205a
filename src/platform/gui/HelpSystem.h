#pragma once

#include <QPoint>

class QWidget;

// The help system that shows TWell.hlp: its contents, a topic by number, or a topic as a pop-up beside a
// control. The program's viewer lives with the clock window; tests use a recording fake.
class HelpSystem
{
public:
    virtual ~HelpSystem() = default;
    // Records the help owner window (the clock window).
    virtual void InitHelp(QWidget* owner) = 0;
    // Closes whatever the help system shows: the program no longer needs it.
    virtual void QuitHelp() = 0;
    virtual void showContents() = 0;
    virtual void showTopic(int topic) = 0;
    virtual void showPopup(int topic, const QPoint& globalPos) = 0;
};
