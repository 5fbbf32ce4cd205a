#pragma once

#include "data/ScheduleLoader.h"
#include "engine/Views.h"

#include <QWidget>
#include <memory>

class HelpSystem;
class QAction;
class QLabel;
class QMenu;
class QTimer;

// The clock window: the program's main window for the whole run. It shows the date and the time, carries
// Timer1, which drives the reminder engine, and is the only way into the program's commands, through its
// pop-up menu mnuFile.
class frmClock final : public QWidget
{
    Q_OBJECT

public:
    // Help topics of the help file.
    static constexpr int HelpTopic = 1;
    static constexpr int MenuHelpTopic = 100;
    static constexpr int SchedulesHelpTopic = 200;
    static constexpr int AllItemsHelpTopic = 220;
    static constexpr int LoginHelpTopic = 110;
    // Client area, in twips.
    static constexpr double ClientWidth = 1680.0;
    static constexpr double ClientHeight = 525.0;

    explicit frmClock(QWidget* parent = nullptr);
    ~frmClock() override;

    // The window as the tick sees it: its OUTER position and size in twips. Before the window system has
    // reported a frame (the window was never shown), the client size stands for the outer size.
    ClockView& view();
    // Where the loader writes "Schedules: n": the window's caption, and a line of the tooltip (the window
    // manager may cut the caption short).
    CaptionSink& captionSink();

    // The tooltip of the clock, over its labels and its free strips, made here alone from its lines: the
    // reminders that closed unseen (while there are any), the schedule count the loader wrote last, then how
    // to reach the menu and help.
    QString toolTipText() const;

    QLabel* lblDate() const { return m_lblDate; }
    QLabel* lblTime() const { return m_lblTime; }
    QMenu* mnuFile() const { return m_mnuFile; }
    QAction* mnuHelp() const { return m_mnuHelp; }
    QAction* mnuSchedules() const { return m_mnuSchedules; }
    QAction* mnuAllItems() const { return m_mnuAllItems; }
    QAction* mnuRecent() const { return m_mnuRecent; }
    QAction* mnuTime() const { return m_mnuTime; }
    QAction* mnuClose() const { return m_mnuClose; }
    QAction* mnuLogin() const { return m_mnuLogin; }
    QAction* mnuAbout() const { return m_mnuAbout; }
    QTimer* Timer1() const { return m_timer1; }

    // How many reminders closed unseen since Recent Reminders was last opened: the labels' tooltip says so, and
    // where to look, while there are any.
    void setUnseenReminders(int count);
    int unseenReminders() const { return m_unseenReminders; }

    // F1 asks this help system for topics; none until start-up hands it over.
    void setHelpSystem(HelpSystem* help) { m_help = help; }

    // Starts Timer1. Its ticks fall on the half seconds of the wall clock, so that the seconds shown change
    // together with the system clock and a minute pass starts within milliseconds of second 00.
    void startTimer1();
    void stopTimer1();
    // Milliseconds from wallClockMs to the half-second boundary that the next tick aims at. A timeout that
    // comes a little early still counts as the tick of its boundary, so two ticks never fall milliseconds apart.
    static int msUntilNextTick(qint64 wallClockMs);

    // The pop-up rule: opens mnuFile at globalPos, without blocking, so that the ticks go on while it is open.
    void popUpMenu(const QPoint& globalPos);

signals:
    // Timer1 fired: the tick runs.
    void timer1Fired();
    // The window received the focus.
    void activated();
    // The window system asks the window to close (end of the session, a close request from a task list).
    void unloadRequested();
    // The menu was opened at globalPos (after it was asked to open).
    void popUpMenuOpened(const QPoint& globalPos);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class View;
    class Caption;

    void buildMenu();
    void onTimer1();
    void showHelpTopic(int topic);
    // Puts toolTipText() on the window and its labels.
    void refreshToolTip();
    // True when a press with this button opens the menu.
    static bool opensMenu(Qt::MouseButton button) { return button == Qt::RightButton; }

    QLabel* m_lblDate = nullptr;
    QLabel* m_lblTime = nullptr;
    QMenu* m_mnuFile = nullptr;
    QAction* m_mnuHelp = nullptr;
    QAction* m_mnuSchedules = nullptr;
    QAction* m_mnuAllItems = nullptr;
    QAction* m_mnuRecent = nullptr;
    int m_unseenReminders = 0;
    QAction* m_mnuTime = nullptr;
    QAction* m_mnuClose = nullptr;
    QAction* m_mnuLogin = nullptr;
    QAction* m_mnuAbout = nullptr;
    QTimer* m_timer1 = nullptr;
    HelpSystem* m_help = nullptr;
    std::unique_ptr<View> m_view;
    std::unique_ptr<Caption> m_caption;
    // "Schedules: n" as the loader wrote it last; empty before the first load.
    QString m_schedulesLine;
};
