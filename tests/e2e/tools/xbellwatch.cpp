// Prints a line "bell <server time in ms> <local time in ms since 1970>" for every bell that the X server rings
// (XKB bell notify events, which the core Bell request raises too), the local time taken when the event
// arrived; each line flushed, until the server goes away or the monitor is killed.
// Prints "ready" once it listens. The end-to-end scripts count the beeps of the X bell with it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

int main()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "xbellwatch: cannot connect to the X server\n");
        return 1;
    }
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present) {
        std::fprintf(stderr, "xbellwatch: the X server has no XKB\n");
        return 1;
    }
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    if (!use || !use->supported) {
        std::fprintf(stderr, "xbellwatch: XKB %d.%d is not supported\n", XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
        return 1;
    }
    std::free(use);
    const uint16_t bells = XCB_XKB_EVENT_TYPE_BELL_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_xkb_select_events_checked(connection, XCB_XKB_ID_USE_CORE_KBD, bells, 0, bells, 0, 0, nullptr));
    if (error) {
        std::fprintf(stderr, "xbellwatch: cannot select bell events (error %d)\n", error->error_code);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == xkb->first_event) {
            const auto* notify = reinterpret_cast<const xcb_xkb_bell_notify_event_t*>(event);
            if (notify->xkbType == XCB_XKB_BELL_NOTIFY) {
                const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch());
                std::printf("bell %u %lld\n", static_cast<unsigned>(notify->time), static_cast<long long>(now.count()));
                std::fflush(stdout);
            }
        }
        std::free(event);
    }
    return 0;
}
