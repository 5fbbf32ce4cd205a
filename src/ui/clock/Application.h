#pragma once

#include "data/LedgerStateFile.h"
#include "data/ScheduleFileWatch.h"
#include "data/ScheduleLoader.h"
#include "data/ScheduleSnapshot.h"
#include "data/Settings.h"
#include "engine/EngineState.h"
#include "engine/FiringActions.h"
#include "engine/MinuteLedger.h"
#include "engine/ReminderLog.h"
#include "engine/SnapshotEvaluator.h"
#include "engine/TickDriver.h"
#include "platform/DesktopNotice.h"
#include "platform/gui/SingleInstance.h"
#include "ui/clock/ClockShell.h"
#include "ui/clock/HelpViewer.h"
#include "ui/clock/ShellServices.h"
#include "ui/clock/frmAbout.h"
#include "ui/clock/frmClock.h"
#include "ui/clock/frmRecent.h"
#include "ui/editor/EditorOwner.h"
#include "ui/list/AllItemsOwner.h"
#include "ui/reminder/ReminderOwner.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Beeper;
class Clock;
class FileDialog;
class MessageBox;
class ScreenInfo;
class ProgramStarter;

// What the program takes from its surroundings. main() passes the real clock, screen and dialogs and the
// user's files; tests pass a manual clock, a fixed screen, recording dialogs and temporary files.
struct ApplicationEnvironment
{
    const Clock& clock;
    const ScreenInfo& screen;
    MessageBox& messages;
    Beeper& beeper;
    FileDialog& files;
    QString settingsPath;
    QString databasePath;
    QString helpFilePath;
    QString instanceName;
    // Starts the programs of program rows.
    ProgramStarter& starter;
    // The minute ledger's state file; empty: the ledger lasts for this run only.
    QString ledgerPath;
    // The history of firings, the pending snoozes and the minute Recent Reminders was last opened; empty: kept
    // for this run only.
    QString historyPath = QString();
    QString snoozePath = QString();
    QString seenPath = QString();
    // The desktop's autostart entry that Start at Login writes; empty: the user's own.
    QString autostartPath = QString();
    // Where the notification module is looked for ("Notify" = "Both"); empty: beside the program and in the
    // installed library folder. Where the reason that notifications cannot be sent is told once; empty: the
    // program's warnings (standard error).
    QStringList notificationModules = QStringList();
    std::function<void(const QString&)> notificationTrouble = nullptr;
};

// The whole program: every window and subsystem, wired together in the order they depend on each other.
// Nothing runs until start().
class Application
{
public:
    explicit Application(const ApplicationEnvironment& environment);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The start-up sequence; then the clock runs, or this was a second start that must end now.
    ClockShell::Outcome start() { return m_shell.start(); }
    // What one tick of Timer1 runs: the tick, then the windows that follow it.
    void onTimer1();

    frmClock& clockWindow() { return m_clockWindow; }
    ClockShell& shell() { return m_shell; }
    TickDriver& tick() { return m_tick; }
    EditorOwner& editor() { return m_editor; }
    AllItemsOwner& allItems() { return m_allItems; }
    ReminderOwner& reminder() { return m_reminder; }
    // The desktop notification beside the reminder window; null unless "Notify" is "Both".
    DesktopNotice* notice() { return m_notice.get(); }
    ReminderLog& reminderLog() { return m_log; }
    RecentOwner& recent() { return m_recent; }
    FiringActions& actions() { return m_actions; }
    HelpViewer& help() { return m_help; }
    AboutOwner& about() { return m_about; }
    ScheduleSnapshot& snapshot() { return m_snapshot; }
    EngineState& state() { return m_state; }
    SettingsStore& settings() { return m_settings; }
    SingleInstance& instance() { return m_instance; }

    ScheduleFileWatch& fileWatch() { return m_fileWatch; }

private:
    // The rows in TWell.mdb are no longer those the engine has: the next tick loads them again.
    void requestReload() { m_snapshot.requestReload(); }

    SettingsStore m_settings;
    EngineState m_state;
    std::unique_ptr<LedgerStateFile> m_ledgerFile;
    ScheduleSnapshot m_snapshot;
    frmClock m_clockWindow;
    HelpViewer m_help;
    EditorOwner m_editor;
    AllItemsOwner m_allItems;
    std::unique_ptr<DesktopNotice> m_notice;
    ReminderOwner m_reminder;
    ReminderLog m_log;
    AboutOwner m_about;
    ScheduleLoader m_loader;
    ScheduleFileWatch m_fileWatch;
    FiringActions m_actions;
    SnapshotEvaluator m_rows;
    TickDriver m_tick;
    EditorAlwaysOnTop m_option;
    ClockMenuCommands m_commands;
    RecentOwner m_recent;
    SingleInstance m_instance;
    ClockShell m_shell;
};
