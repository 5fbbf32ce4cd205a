#include "data/ScheduleLoader.h"
#include "data/ScheduleSnapshot.h"
#include "data/Settings.h"
#include "engine/EngineState.h"
#include "engine/FiringActions.h"
#include "engine/OccurrenceRules.h"
#include "engine/TickDriver.h"
#include "platform/Clock.h"
#include "platform/DetachedProgramStarter.h"
#include "platform/ProgramInfo.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/SingleInstance.h"
#include "platform/gui/TerminationSignals.h"
#include "platform/gui/Twips.h"
#include "ui/clock/HelpViewer.h"
#include "ui/clock/ProgramCommands.h"
#include "ui/clock/Startup.h"
#include "ui/clock/frmAbout.h"
#include "ui/clock/frmClock.h"
#include "ui/editor/EditorOwner.h"
#include "ui/reminder/ReminderOwner.h"

#include <QApplication>

namespace {
// The clock places its windows on the screen and keeps them above others, which a Wayland client may not do:
// under a Wayland session it runs through XWayland, unless the user chose a platform.
void preferX11UnderWayland()
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
#endif
}
} // namespace

int main(int argc, char* argv[])
{
    preferX11UnderWayland();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tickwell"));
    // The clock is a tool window, which Qt does not count as a last window: the program ends only through
    // Close or the clock window's unload, never because the editor or the reminder window closed.
    QApplication::setQuitOnLastWindowClosed(false);

    SystemClock clock;
    EngineState state;
    ScheduleSnapshot snapshot;
    QtScreenInfo screen;
    QtMessageBox messages;
    QtBeeper beeper;
    QtFileDialog files;
    SettingsStore settings;
    const QString databasePath = ProgramInfo::databasePath();

    frmClock clockWindow;
    HelpViewer help(ProgramInfo::findHelpFile());
    EditorOwner editor(databasePath, settings, messages, files, help, clock, screen);
    ReminderOwner reminder(screen);
    AboutOwner about(screen, help);
    ScheduleLoader loader(databasePath, snapshot, clockWindow.captionSink(), messages);

    DetachedProgramStarter starter;
    FiringActions actions(state, snapshot, screen, reminder, editor, beeper, messages, starter);
    OccurrenceRules rules(snapshot, state, clock, actions);
    TickDriver tick(clock, state, snapshot, screen, clockWindow.view(), reminder, editor,
                    [&loader] { loader.LoadSchedules(); }, rules, actions);
    QObject::connect(&clockWindow, &frmClock::timer1Fired, &clockWindow, [&tick] { tick.tick(); });

    EditorAlwaysOnTop option(editor);
    ProgramMenuCommands commands(editor, help, about, messages);
    SingleInstance instance;
    ClockShell shell(clockWindow, screen, settings, help, option, commands, instance, snapshot, databasePath);

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &shell, &ClockShell::unload);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &shell, &ClockShell::unload);

    if (shell.start() == ClockShell::Outcome::DuplicateInstance)
        return 0;
    return QApplication::exec();
}
