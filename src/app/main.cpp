#include "data/LedgerStateFile.h"
#include "data/Settings.h"
#include "platform/CachedClock.h"
#include "platform/Clock.h"
#include "platform/ProgramInfo.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/NativeProgramStarter.h"
#include "platform/gui/SingleInstance.h"
#include "platform/gui/TerminationSignals.h"
#include "platform/gui/Twips.h"
#include "ui/clock/Program.h"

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
    // The per-user data folder is ~/.local/share/tickwell.
    QApplication::setApplicationName(QStringLiteral("tickwell"));
    // The clock is a tool window, which Qt does not count as a last window: the program ends only through
    // Close or the clock window's unload, never because the editor or the reminder window closed.
    QApplication::setQuitOnLastWindowClosed(false);

    // The minute pass reads the date for every row; the cached clock turns the wall clock's time-zone
    // conversion into one per second.
    SystemClock wallClock;
    CachedClock clock(wallClock);
    QtScreenInfo screen;
    QtMessageBox messages;
    QtBeeper beeper;
    QtFileDialog files;
    // With the window state of started programs honoured through the window system.
    const std::unique_ptr<ProgramStarter> starter = CreateNativeProgramStarter();
    Program program({clock, screen, messages, beeper, files, SettingsStore::defaultPath(), ProgramInfo::databasePath(),
                     ProgramInfo::findHelpFile(), SingleInstance::defaultServerName(), *starter,
                     LedgerStateFile::defaultPath()});

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &program.shell(), &ClockShell::unload);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &program.shell(), &ClockShell::unload);

    if (program.start() == ClockShell::Outcome::DuplicateInstance)
        return 0;
    return QApplication::exec();
}
