/*
 * Tells whether one of the listed Qt platforms could open a desktop, trying them in order and
 * stopping at the first that can. X11 is tested by a real connection, Wayland only by the presence
 * of its socket.
 */
#include "platform/gui/DisplayProbe.h"

#include <QDir>
#include <QFileInfo>
#include <xcb/xcb.h>

namespace {
bool x11Reachable(const QByteArray& displayName)
{
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty())
        return false;
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and a
    // failed connection is released too.
    const bool reached = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return reached;
}

bool waylandReachable()
{
    QString socket = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (!QDir::isAbsolutePath(socket)) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        // With WAYLAND_DISPLAY unset and a runtime folder of /run/user/1000 this gives
        // /run/user/1000/wayland-0.
        socket = runtime + QLatin1Char('/') + socket;
    }
    return QFileInfo::exists(socket);
}
} // namespace

bool DisplayProbe::desktopReachable(const QStringList& platforms, const QByteArray& displayName)
{
    for (const QString& entry : platforms) {
        // Drops platform options: "vnc:size=800x600" becomes "vnc".
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name.isEmpty())
            continue;
        if (name == QLatin1String("xcb")) {
            if (x11Reachable(displayName))
                return true;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            if (waylandReachable())
                return true;
        } else {
            // offscreen, minimal, vnc, eglfs, linuxfb: the toolkit's own business.
            return true;
        }
    }
    return false;
}
