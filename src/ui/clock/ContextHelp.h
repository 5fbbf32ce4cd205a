#pragma once

#include <QObject>
#include <QPoint>
#include <optional>

class HelpSystem;
class QWidget;
class QMenu;

// F1 and the title bar's help button for every window of the program. A widget's help topic is its
// "helpTopic" property (an int above 0); a widget without one takes the topic of its nearest parent that
// has one. A topic found on a control is shown as a pop-up beside it (the editor's fields); a topic found on
// the window itself (the clock, the About box, the editor as a whole) is shown in the help window. In a
// pop-up menu F1 shows the topic of the highlighted entry (its QAction's "helpTopic"), or the menu's own
// topic when the entry has none. After the title bar's help button, a click on a control with a topic shows
// that topic as a pop-up.
class ContextHelp : public QObject
{
    Q_OBJECT
public:
    explicit ContextHelp(HelpSystem& help, QObject* parent = nullptr);
    ~ContextHelp() override;

    // Watches the whole application (QApplication must exist).
    void install();

    // The topic for w and the widget that carries it, or nothing.
    struct Found
    {
        int topic = 0;
        const QWidget* carrier = nullptr;
    };
    static std::optional<Found> topicFor(const QWidget* w);
    // The topic F1 shows for a pop-up menu.
    static std::optional<int> topicForMenu(const QMenu* menu);

    // Answers F1 for w as a key press would.
    bool helpFor(QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HelpSystem& m_help;
    bool m_installed = false;
};
