#include "platform/gui/FrameExtents.h"

#include "platform/x11/XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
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

// The windows whose frame has been asked for, and of those the ones on which the window manager has since set
// _NET_FRAME_EXTENTS. The answer arrives as a PropertyNotify (Qt selects property changes on its windows):
// until it has come there is nothing to read, so the tick that asks for a size costs no round trip to the
// server, which matters where no window manager runs and the answer never comes.
class ExtentsWatch final : public QAbstractNativeEventFilter
{
public:
    explicit ExtentsWatch(xcb_atom_t extents) : m_extents(extents) {}

    void ask(xcb_window_t window) { m_asked.insert(window); }
    bool asked(xcb_window_t window) const { return m_asked.count(window) != 0; }
    bool answered(xcb_window_t window) const { return m_answered.count(window) != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->atom == m_extents && asked(change->window))
            m_answered.insert(change->window);
        return false;
    }

private:
    xcb_atom_t m_extents;
    std::set<xcb_window_t> m_asked;
    std::set<xcb_window_t> m_answered;
};

// Made with the first request, before the request is sent, so that no answer can come unseen.
ExtentsWatch* s_watch = nullptr;

ExtentsWatch* watch(xcb_connection_t* c)
{
    if (!s_watch) {
        s_watch = new ExtentsWatch(extentsAtom(c));
        if (auto* app = QCoreApplication::instance())
            app->installNativeEventFilter(s_watch);
    }
    return s_watch;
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
    watch(c)->ask(id);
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
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (s_watch && s_watch->asked(id) && !s_watch->answered(id))
        return std::nullopt;
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                                          &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4 * 4)
        return std::nullopt;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const qreal ratio = window->devicePixelRatio();
    const auto scaled = [ratio](uint32_t v) { return static_cast<int>(std::lround(v / ratio)); };
    return QMargins(scaled(values[0]), scaled(values[2]), scaled(values[1]), scaled(values[3]));
}
