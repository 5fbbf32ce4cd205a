#include "ui/clock/ClockShell.h"

#include "data/ProgramInfo.h"
#include "data/ScheduleSnapshot.h"
#include "data/ScheduleTable.h"
#include "data/Settings.h"
#include "platform/gui/HelpSystem.h"
#include "platform/gui/SingleInstance.h"
#include "platform/gui/TitleBar.h"
#include "platform/gui/WindowFlags.h"
#include "ui/clock/frmClock.h"

#include <QAction>
#include <QMenu>

namespace {
const QString DuplicateTitle = QStringLiteral("... duplicate instance.");
}

ClockShell::ClockShell(frmClock& clock, const ScreenInfo& screen, SettingsStore& settings, HelpSystem& help,
                       AlwaysOnTopOption& option, MenuCommands& commands, SingleInstance& instance,
                       ScheduleSnapshot& snapshot, QString databasePath)
    : m_clock(clock), m_screen(screen), m_settings(settings), m_help(help), m_option(option), m_commands(commands),
      m_instance(instance), m_snapshot(snapshot), m_databasePath(std::move(databasePath))
{
    wireWindow();
}

void ClockShell::wireWindow()
{
    m_clock.setHelpSystem(&m_help);
    // Every activation asks for a reload, so that rows changed in the editor reach the engine once the user
    // has clicked the clock.
    connect(&m_clock, &frmClock::activated, this, [this] { m_snapshot.requestReload(); });
    connect(&m_clock, &frmClock::unloadRequested, this, &ClockShell::unload);
    connect(&m_instance, &SingleInstance::raiseRequested, this, &ClockShell::bringForward);

    connect(m_clock.mnuHelp(), &QAction::triggered, this, [this] { m_commands.showHelpContents(); });
    connect(m_clock.mnuSchedules(), &QAction::triggered, this, [this] { m_commands.openSchedules(); });
    connect(m_clock.mnuAllItems(), &QAction::triggered, this, [this] { m_commands.openAllItems(); });
    connect(m_clock.mnuRecent(), &QAction::triggered, this, [this] { m_commands.showRecentReminders(); });
    connect(m_clock.mnuTime(), &QAction::triggered, this, [this] { m_commands.setTimeDate(); });
    connect(m_clock.mnuClose(), &QAction::triggered, this, &ClockShell::endAtOnce);
    connect(m_clock.mnuAbout(), &QAction::triggered, this, [this] { m_commands.showAbout(); });
    // The check mark shows what the file says, whatever the click asked for and whatever came of it.
    connect(m_clock.mnuFile(), &QMenu::aboutToShow, this,
            [this] { m_clock.mnuLogin()->setChecked(m_commands.startsAtLogin()); });
    connect(m_clock.mnuLogin(), &QAction::triggered, this, [this](bool checked) {
        m_commands.setStartAtLogin(checked);
        m_clock.mnuLogin()->setChecked(m_commands.startsAtLogin());
    });
}

ClockShell::Outcome ClockShell::start()
{
    // A first start must just work: the schedule file is created, with an empty table, before anything opens
    // it. An existing file is left as it is, whatever it holds; the loader reports one it cannot read.
    ScheduleTable::ensureDatabase(m_databasePath, nullptr);

    // The help system's owner window, before anything can ask for help.
    m_help.InitHelp(&m_clock);
    // The top-right corner of the screen, by the window's outer size.
    m_clock.view().setTop(0);
    m_clock.view().setLeft(m_screen.widthTwips() - m_clock.view().width());
    // An earlier "True"/"False" value is deleted first; the default is "1".
    const int alwaysOnTop = readAlwaysOnTopAtStartup(m_settings);
    // The first use of the editor's option box creates the editor window, hidden.
    m_option.setAlwaysOnTopValue(alwaysOnTop);
    // Topmost or explicitly not, without moving or sizing the window. Later changes of the box take
    // effect at the next start.
    const QPoint corner = m_clock.pos();
    WindowFlags::setTopmost(&m_clock, m_option.alwaysOnTopValue() != 0);
    // The position is the frame's corner; keep it so however the flags were applied.
    m_clock.move(corner);
    // The help file, found before the first F1 can ask for a topic.
    ProgramInfo::setHelpFilePath(ProgramInfo::findHelpFile());
    // The single-instance rule. The running instance restores and raises its window; this one ends without
    // showing a window and without an unload.
    const SingleInstance::Claim claim = m_instance.claim();
    if (claim == SingleInstance::Claim::AnotherRunning) {
        ProgramInfo::setTitle(DuplicateTitle);
        m_clock.setWindowTitle(DuplicateTitle);
        m_ended = true;
        return Outcome::DuplicateInstance;
    }
    // Shown; the first tick comes after the end of the sequence.
    TitleBar::keepTitleOnly(&m_clock);
    const double estimatedWidth = m_clock.view().width();
    m_clock.show();
    // Most window systems frame a window as it is shown; where the frame is known now, the corner is taken
    // with the real outer width. Elsewhere the tick pulls the window back inside the screen once it is framed.
    if (m_clock.view().width() != estimatedWidth)
        m_clock.view().setLeft(m_screen.widthTwips() - m_clock.view().width());
    m_clock.startTimer1();
    // Ending on a guess could leave the user without reminders; running on it at worst shows them twice. Said
    // once the clock is up, in a box that nothing waits for: another user who took the shared folder first
    // must not hold the clock back.
    if (claim == SingleInstance::Claim::Failed)
        emit instanceUndecided(
            QStringLiteral("Tickwell cannot tell whether it is already running: %1.\nThis Tickwell runs all the same.")
                .arg(m_instance.lastError()));
    return Outcome::Running;
}

void ClockShell::unload()
{
    if (m_ended)
        return;
    m_ended = true;
    m_clock.stopTimer1();
    emit unloading();
    ++m_quitHelpCalls;
    m_help.QuitHelp();
    emit ending();
}

void ClockShell::endAtOnce()
{
    if (m_ended)
        return;
    m_ended = true;
    m_clock.stopTimer1();
    emit ending();
}

void ClockShell::bringForward()
{
    if (m_clock.isMinimized() || !m_clock.isVisible())
        m_clock.showNormal();
    m_clock.raise();
    m_clock.activateWindow();
}
