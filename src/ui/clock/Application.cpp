#include "ui/clock/Application.h"

#include "data/ProgramInfo.h"

#include <QCoreApplication>

Application::Application(const ApplicationEnvironment& env)
    : m_settings(env.settingsPath),
      m_ledgerFile(env.ledgerPath.isEmpty() ? nullptr
                                            : std::make_unique<LedgerStateFile>(env.ledgerPath, &env.messages)),
      m_help(env.helpFilePath),
      m_editor(env.databasePath, m_settings, env.messages, env.files, m_help, env.clock, env.screen),
      m_allItems(m_snapshot, env.clock, env.databasePath, env.messages, m_help), m_reminder(env.screen),
      m_log(env.messages, env.historyPath, env.snoozePath, env.seenPath), m_about(env.screen, m_help),
      m_loader(env.databasePath, m_snapshot, m_clockWindow.captionSink(), env.messages), m_fileWatch(env.databasePath),
      m_actions(m_state, m_snapshot, env.screen, m_reminder, m_editor, env.beeper, env.messages, env.starter),
      // The rows are decided with the date and time of the minute a pass stands for, caught-up minutes included.
      m_rows(m_snapshot, m_state, m_actions),
      m_tick(
          env.clock, m_state, m_snapshot, env.screen, m_clockWindow.view(), m_reminder, m_editor,
          [this] {
              m_fileWatch.loading();
              return m_loader.LoadSchedules();
          },
          m_rows, m_actions),
      m_option(m_editor), m_commands(m_editor, m_allItems, m_help, m_about, env.messages, env.autostartPath),
      m_recent(
          env.screen, m_log, [&clock = env.clock] { return NowStamp(clock); },
          [this, &clock = env.clock](const HistoryEntry& entry) {
              return m_actions.ShowAgain(entry, NowStamp(clock));
          }),
      m_instance(env.instanceName), m_shell(m_clockWindow, env.screen, m_settings, m_help, m_option, m_commands,
                                            m_instance, m_snapshot, env.databasePath)
{
    m_tick.ledger().setCatchUpMinutes(ReadCatchUpMinutes(m_settings));
    m_tick.setLedgerStore(m_ledgerFile.get());
    // Every entry's outcome goes into the history; Snooze brings a batch back through the minute passes.
    m_log.setHistoryDays(ReadHistoryDays(m_settings));
    m_log.setSnoozeMinutes(ReadSnoozeMinutes(m_settings));
    m_reminder.setSnoozeMinutes(m_log.snoozeMinutes());
    if (ReadNotifyMode(m_settings) == NotifyMode::Both) {
        m_notice = std::make_unique<DesktopNotice>(
            [modules = env.notificationModules](QString* why) {
                return loadNotificationBus(modules.isEmpty() ? notificationModuleCandidates() : modules, why);
            },
            env.notificationTrouble ? env.notificationTrouble
                                    : [](const QString& text) { qWarning("%s", qPrintable(text)); });
        m_reminder.setNotice(m_notice.get());
    }
    m_actions.setReminderLog(&m_log);
    m_tick.setReminderLog(&m_log, &m_actions);
    m_commands.setRecent(&m_recent);
    m_reminder.setUserActionListener([this, &clock = env.clock](ReminderOwner::UserAction action, int minutes) {
        if (action == ReminderOwner::UserAction::Snooze)
            m_log.snoozeBatch(minutes, NowStamp(clock));
        else
            m_log.batchClosed(FiringOutcome::Ok, NowStamp(clock));
    });
    m_log.setChangedListener([this, &clock = env.clock] {
        // While the window is open, what it lists counts as seen.
        if (m_recent.window() && m_log.unseenCount() > 0)
            m_log.markSeen(NowStamp(clock));
        m_clockWindow.setUnseenReminders(m_log.unseenCount());
        m_recent.refresh();
    });
    m_clockWindow.setUnseenReminders(m_log.unseenCount());
    // A batch still on the window when the program ends was not answered: it closed unseen.
    QObject::connect(&m_shell, &ClockShell::ending, &m_clockWindow,
                     [this, &clock = env.clock] { m_log.batchClosed(FiringOutcome::Timeout, NowStamp(clock)); });
    QObject::connect(&m_clockWindow, &frmClock::timer1Fired, &m_clockWindow, [this] { onTimer1(); });
    // Changed rows reach the engine at the next tick, not only once the user clicks the clock: the editor's
    // own writes at once, any other program's through the file watch.
    QObject::connect(&m_editor, &EditorOwner::schedulesStored, &m_clockWindow, [this] { requestReload(); });
    QObject::connect(&m_allItems, &AllItemsOwner::schedulesStored, &m_clockWindow, [this] { requestReload(); });
    QObject::connect(&m_editor, &EditorOwner::allItemsRequested, &m_allItems, &AllItemsOwner::showAllItems);
    QObject::connect(&m_allItems, &AllItemsOwner::openEditorAt, &m_editor, &EditorOwner::openSchedulesAt);
    QObject::connect(&m_fileWatch, &ScheduleFileWatch::changed, &m_clockWindow, [this] {
        m_editor.scheduleFileChanged();
        requestReload();
    });
    // The system ends the program (the end of the session, a window manager's close of the clock): input in
    // the editor is not lost on the way, as far as it can be saved without asking. Close on the menu saves nothing.
    QObject::connect(&m_shell, &ClockShell::unloading, &m_editor, &EditorOwner::saveOnUnload);
    QObject::connect(&m_shell, &ClockShell::instanceUndecided, &m_clockWindow,
                     [&messages = env.messages](const QString& text) { messages.post(text, ProgramInfo::title()); });
    // Leaves every event loop, nested ones (a modal message box) included. Unlike QCoreApplication::quit, this
    // closes no window on the way: the editor asks nothing and saves nothing, and no close can be refused.
    QObject::connect(&m_shell, &ClockShell::ending, &m_clockWindow, [] { QCoreApplication::exit(0); });
}

void Application::onTimer1()
{
    m_tick.tick();
    // The All Items list shows what the tick has loaded and fired.
    m_allItems.follow();
}
