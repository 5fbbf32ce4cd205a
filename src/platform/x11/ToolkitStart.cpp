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

} // namespace ToolkitStart
