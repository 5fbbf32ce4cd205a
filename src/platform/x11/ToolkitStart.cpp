#include "platform/gui/ToolkitStart.h"

namespace ToolkitStart {

void chooseEnvironment()
{
    // The clock places its windows on the screen and keeps them above others, which a Wayland client may not do:
    // under a Wayland session it runs through XWayland, unless the user chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") &&
        (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
         qEnvironmentVariableIsSet("WAYLAND_DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    // The clock repaints a window of a few thousand pixels once a second. Through shared memory every repaint
    // waits for a round trip to the X server before it may draw (the server could still be reading the segment);
    // sent with the request instead, it costs no wait and no extra wake-up.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

QStringList defaultPlatforms()
{
    return {QStringLiteral("xcb")};
}

QString platformNotice(const QString& platformName, bool userChosePlatform, bool alreadyTold)
{
    if (alreadyTold || userChosePlatform || !platformName.startsWith(QLatin1String("wayland")))
        return {};
    return QStringLiteral(
        "Tickwell runs on Wayland without XWayland here. Wayland does not let a program place its own windows or "
        "keep them above the others, so the clock cannot put itself in the top-right corner of the screen or stay "
        "above other windows. Everything else works.\n\n"
        "To get that, install or turn on XWayland (the package xwayland) and start Tickwell again, or give the "
        "Tickwell window a \"keep above\" rule in your desktop's window rules.");
}

} // namespace ToolkitStart
