#include "platform/gui/TitleBar.h"

#include "platform/x11/XcbConnection.h"

#include <QWidget>

namespace {
// The Motif window manager hints, as window managers read them.
constexpr quint32 HintsFunctions = 1u << 0;
constexpr quint32 HintsDecorations = 1u << 1;
constexpr quint32 FunctionMove = 1u << 2;
constexpr quint32 DecorationBorder = 1u << 1;
constexpr quint32 DecorationTitle = 1u << 3;

} // namespace

void TitleBar::keepTitleOnly(QWidget* window)
{
    xcb_connection_t* connection = XcbConnection::qt();
    if (!connection || !window)
        return; // not on X11 (offscreen, Wayland): nothing to ask for
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t hints = XcbConnection::internAtom(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    const quint32 values[5] = {HintsFunctions | HintsDecorations, FunctionMove, DecorationBorder | DecorationTitle, 0,
                               0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hints, hints, 32, 5, values);
    xcb_flush(connection);
}
