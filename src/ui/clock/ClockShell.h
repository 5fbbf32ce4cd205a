#pragma once

#include <QObject>
#include <QString>

class frmClock;
class HelpSystem;
class ScreenInfo;
class SettingsStore;
class SingleInstance;
struct ScheduleSnapshot;

// The editor's option box chkAlwaysOnTop as start-up uses it. The first use creates the editor window,
// hidden, with everything its creation does (the navigator opens the database).
class AlwaysOnTopOption
{
public:
    virtual ~AlwaysOnTopOption() = default;
    // Puts value into the box; a value that differs from the box's state runs its change reaction, which
    // writes the setting back.
    virtual void setAlwaysOnTopValue(int value) = 0;
    virtual int alwaysOnTopValue() = 0;
};

// The commands of the pop-up menu besides Close, which the shell runs itself.
class MenuCommands
{
public:
    virtual ~MenuCommands() = default;
    virtual void showHelpContents() = 0;    // mnuHelp
    virtual void openSchedules() = 0;       // mnuSchedules
    virtual void openAllItems() = 0;        // mnuAllItems
    virtual void showRecentReminders() = 0; // mnuRecent
    virtual void setTimeDate() = 0;         // mnuTime
    virtual void showAbout() = 0;           // mnuAbout
    // mnuLogin: whether the program starts at login, and the change asked for by its check mark (a failure is
    // said to the user, once).
    virtual bool startsAtLogin() = 0;
    virtual void setStartAtLogin(bool on) = 0;
};

// Start-up, focus and the end of the program, around the clock window: runs the start-up sequence while the
// clock window is created (before it is shown and before the first tick), turns the window's activation into
// a reload request, answers a second start, and ends the program either at once (Close) or through the
// window's unload, which tells the help system to quit.
class ClockShell final : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        Running,          // the clock window is shown and Timer1 runs
        DuplicateInstance // another instance runs: it was asked to come forward; this one must end now
    };

    ClockShell(frmClock& clock, const ScreenInfo& screen, SettingsStore& settings, HelpSystem& help,
               AlwaysOnTopOption& option, MenuCommands& commands, SingleInstance& instance, ScheduleSnapshot& snapshot,
               QString databasePath);

    // The start-up sequence, in its order. A second instance runs all but the last step.
    Outcome start();

    // The window's unload: QuitHelp, once, then the end. Runs when the system closes the program (the window
    // manager's close, the end of the session, a termination signal).
    void unload();
    // Close on the menu: the end at once. No unload runs, so the help system is not told to quit.
    void endAtOnce();

    bool hasEnded() const { return m_ended; }
    // How many times QuitHelp was called (0 or 1).
    int quitHelpCalls() const { return m_quitHelpCalls; }

    // The running instance's answer to a second start: the clock window restored, raised and activated.
    void bringForward();

signals:
    // The single-instance rule could not be kept: the text says why, for a message box; the start goes on.
    void instanceUndecided(const QString& text);
    // The unload has begun (not the Close command): the windows save what they can without a question.
    void unloading();
    // The program ends now: after unload() or endAtOnce(). Whoever runs the event loop leaves it at once,
    // without closing the other windows first, so that nothing is asked and nothing is saved on the way out.
    void ending();

private:
    void wireWindow();

    frmClock& m_clock;
    const ScreenInfo& m_screen;
    SettingsStore& m_settings;
    HelpSystem& m_help;
    AlwaysOnTopOption& m_option;
    MenuCommands& m_commands;
    SingleInstance& m_instance;
    ScheduleSnapshot& m_snapshot;
    QString m_databasePath;
    bool m_ended = false;
    int m_quitHelpCalls = 0;
};
