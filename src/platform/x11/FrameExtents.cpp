#include "platform/gui/FrameExtents.h"

#include "platform/x11/XcbConnection.h"

#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

// EWMH: a client may ask the window manager for the frame extents of a window it has not mapped yet; the answer
// comes as the window's _NET_FRAME_EXTENTS property (left, right, top, bottom).

namespace {
using XcbConnection::internAtom;

// The tick reads a window's size twice a second: look the names up once.
xcb_atom_t requestAtom(xcb_connection_t* c)
{
    static const xcb_atom_t atom = internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    return atom;
}

xcb_atom_t extentsAtom(xcb_connection_t* c)
{
    static const xcb_atom_t atom = internAtom(c, "_NET_FRAME_EXTENTS");
    return atom;
}
} // namespace

void FrameExtents::request(QWindow* window)
{
    xcb_connection_t* c = XcbConnection::qt();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t request = requestAtom(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (request == XCB_ATOM_NONE || !screen)
        return;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = request;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

std::optional<QMargins> FrameExtents::reported(const QWindow* window)
{
    xcb_connection_t* c = XcbConnection::qt();
    if (!c || !window->handle())
        return std::nullopt;
    const xcb_atom_t extents = extentsAtom(c);
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()), extents, XCB_ATOM_CARDINAL, 0, 4);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                                          &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4 * 4)
        return std::nullopt;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const qreal ratio = window->devicePixelRatio();
    const auto scaled = [ratio](uint32_t v) { return static_cast<int>(std::lround(v / ratio)); };
    return QMargins(scaled(values[0]), scaled(values[2]), scaled(values[1]), scaled(values[3]));
}
