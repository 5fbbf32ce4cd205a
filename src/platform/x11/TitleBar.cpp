#include "platform/gui/TitleBar.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstring>
#include <xcb/xcb.h>

namespace {
// The Motif window manager hints, as window managers read them.
constexpr quint32 HintsFunctions = 1u << 0;
constexpr quint32 HintsDecorations = 1u << 1;
constexpr quint32 FunctionMove = 1u << 2;
constexpr quint32 DecorationBorder = 1u << 1;
constexpr quint32 DecorationTitle = 1u << 3;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    free(reply);
    return result;
}
} // namespace

void TitleBar::keepTitleOnly(QWidget* window)
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window)
        return; // not on X11 (offscreen, Wayland): nothing to ask for
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t hints = atom(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    const quint32 values[5] = {HintsFunctions | HintsDecorations, FunctionMove, DecorationBorder | DecorationTitle, 0,
                               0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hints, hints, 32, 5, values);
    xcb_flush(connection);
}
