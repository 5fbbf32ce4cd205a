#include "app/import/JetImport.h"
#include "data/HistoryFile.h"
#include "data/LedgerStateFile.h"
#include "data/ProgramInfo.h"
#include "data/Settings.h"
#include "data/SnoozeFile.h"
#include "data/StateFiles.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/DisplayProbe.h"
#include "platform/gui/NativeProgramStarter.h"
#include "platform/gui/SingleInstance.h"
#include "platform/gui/SystemBeeper.h"
#include "platform/gui/TerminationSignals.h"
#include "platform/gui/ToolkitStart.h"
#include "platform/gui/Twips.h"
#include "time/CachedClock.h"
#include "time/Clock.h"
#include "ui/clock/Application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {
QByteArray versionLine()
{
    return QStringLiteral("tickwell %1.%2.%3")
        .arg(ProgramInfo::versionMajor())
        .arg(ProgramInfo::versionMinor())
        .arg(ProgramInfo::versionRevision())
        .toLocal8Bit();
}

const char* const UsageLine = "usage: tickwell [--help] [--version]\n"
                              "       tickwell --import FILE.mdb [--db TARGET]\n";

// The toolkit's own options that the program passes on: those that take a value (also written -name=value), then
// those that stand alone. A leading "--" is read as "-", as the toolkit reads it.
const char* const ToolkitValueOptions[] = {"-platform",      "-platformpluginpath",
                                           "-platformtheme", "-plugin",
                                           "-qmljsdebugger", "-qwindowgeometry",
                                           "-qwindowicon",   "-qwindowtitle",
                                           "-session",       "-display",
                                           "-geometry",      "-style",
                                           "-stylesheet",    "-name",
                                           "-title",         "-visual",
                                           "-dialogs",       "-fontengine"};
const char* const ToolkitFlagOptions[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

struct ToolkitArguments
{
    QStringList platforms; // from -platform, else empty
    QByteArray display;    // from -display, else empty
};

// Anything else than the options above is refused with the usage, before a window can appear: a mistyped option
// must not start a second clock, or a first one the user did not ask for. Returns an exit code when refused.
std::optional<int> refuseUnknownArguments(int argc, char* argv[], ToolkitArguments& toolkit)
{
    for (int i = 1; i < argc; ++i) {
        QByteArray arg(argv[i]);
        if (arg.startsWith("--"))
            arg.remove(0, 1);
        QByteArray value;
        bool hasValue = false;
        if (const qsizetype eq = arg.indexOf('='); eq > 0) {
            value = arg.mid(eq + 1);
            arg.truncate(eq);
            hasValue = true;
        }
        bool known = false;
        for (const char* option : ToolkitValueOptions) {
            if (arg != option)
                continue;
            known = true;
            if (!hasValue) {
                if (i + 1 >= argc)
                    known = false;
                else
                    value = argv[++i];
            }
            break;
        }
        if (known) {
            if (arg == "-platform")
                toolkit.platforms = QString::fromLocal8Bit(value).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            else if (arg == "-display")
                toolkit.display = value;
            continue;
        }
        for (const char* option : ToolkitFlagOptions)
            known = known || (!hasValue && arg == option);
        if (known)
            continue;
        std::fprintf(stderr, "tickwell: unknown option %s\n%s", argv[i], UsageLine);
        return 2;
    }
    return std::nullopt;
}

// Without a desktop to draw on the toolkit would abort with a message about reinstalling the program; the user
// is told instead, in one line, and the program ends with a failure.
std::optional<int> refuseWithoutDisplay(const ToolkitArguments& toolkit)
{
    QStringList platforms = toolkit.platforms;
    if (platforms.isEmpty())
        platforms = qEnvironmentVariable("QT_QPA_PLATFORM").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (platforms.isEmpty())
        platforms = ToolkitStart::defaultPlatforms();
    if (platforms.isEmpty() || DisplayProbe::desktopReachable(platforms, toolkit.display))
        return std::nullopt;
    std::fprintf(stderr, "Tickwell needs a graphical desktop: no display found\n");
    return 1;
}

// --help and --version are answered before the toolkit starts, so that they work without a display (over ssh,
// in a script). Other arguments are left to Qt (-display, -platform ...). Returns an exit code when answered.
std::optional<int> answerInformationOptions(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        // Bringing the items of an Access file over is done headless, like --help.
        if (std::strcmp(argv[i], "--import") == 0) {
            const QCoreApplication core(argc, argv);
            QStringList arguments = QCoreApplication::arguments();
            arguments.removeFirst();
            QTextStream out(stdout);
            QTextStream err(stderr);
            return JetImport::run(arguments, out, err);
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("%s\n", versionLine().constData());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            // The program's folder, which tells where the schedules are, needs an application but no display.
            const QCoreApplication core(argc, argv);
            std::printf("%s\n"
                        "A desktop reminder and program launcher: a small clock in the top-right corner of the\n"
                        "screen that shows reminders and starts programs at their times. Right-click the clock\n"
                        "for its menu (Help, Schedules, All Items, Recent Reminders, Set Time/Date, Close, Start at\n"
                        "Login, About).\n\n"
                        "The schedules are in %s.\n"
                        "The settings are in %s; Notify=Both there (section General) shows each batch of\n"
                        "reminders in the desktop's notifications too.\n"
                        "Starting it again brings the running clock to the front.\n\n"
                        "  -h, --help     show this text and exit\n"
                        "  -v, --version  show the version and exit\n"
                        "  --import FILE.mdb [--db TARGET]\n"
                        "                 bring the items of an Access database file (the old program's TWell.mdb,\n"
                        "                 Access 97 or 2000) over into the schedule file, or into TARGET; only a\n"
                        "                 missing or empty schedule file is filled, and FILE is only read\n",
                        UsageLine, QDir::toNativeSeparators(ProgramInfo::databasePath()).toLocal8Bit().constData(),
                        QDir::toNativeSeparators(SettingsStore::defaultPath()).toLocal8Bit().constData());
            return 0;
        }
    }
    return std::nullopt;
}
} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> answered = answerInformationOptions(argc, argv))
        return *answered;
    ToolkitArguments toolkit;
    if (const std::optional<int> refused = refuseUnknownArguments(argc, argv, toolkit))
        return *refused;
    const bool userChosePlatform = !toolkit.platforms.isEmpty() || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    ToolkitStart::chooseEnvironment();
    if (const std::optional<int> refused = refuseWithoutDisplay(toolkit))
        return *refused;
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
    // The desktop's bell sound, played on from the event loop while the tick goes on.
    const std::unique_ptr<Beeper> beeper = CreateSystemBeeper();
    QtFileDialog files;
    // With the window state of started programs honoured through the window system.
    const std::unique_ptr<ProgramStarter> starter = createNativeProgramStarter();
    Application application(
        {clock, screen, messages, *beeper, files, SettingsStore::defaultPath(), ProgramInfo::databasePath(),
         ProgramInfo::findHelpFile(), SingleInstance::defaultServerName(), *starter, LedgerStateFile::defaultPath(),
         HistoryFile::defaultPath(), SnoozeFile::defaultPath(), StateFiles::folder() + QStringLiteral("/seen")});

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application.shell(),
                     &ClockShell::unload);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &application.shell(), &ClockShell::unload);

    if (application.start() == ClockShell::Outcome::DuplicateInstance) {
        std::printf("Tickwell is already running: its clock was brought to the front.\n");
        return 0;
    }
    // What the desktop does not let the clock do, said once for good, in a box that nothing waits for.
    const QString toldPath = StateFiles::folder() + QStringLiteral("/platform-notice-seen");
    const QString notice =
        ToolkitStart::platformNotice(QGuiApplication::platformName(), userChosePlatform, QFileInfo::exists(toldPath));
    if (!notice.isEmpty()) {
        StateFiles::replace(toldPath, "wayland\n");
        messages.post(notice, ProgramInfo::title());
    }
    return QApplication::exec();
}
