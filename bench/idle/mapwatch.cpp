// Starts a program and tells how long it took to map its first top-level window:
//   tw_mapwatch <program> [arguments...]
// prints "<pid> <milliseconds from the fork to the MapNotify>" on one line as soon as the window is mapped,
// then stays until the program ends (so that it is reaped here) and exits with the program's status.
// The window is the first one mapped whose _NET_WM_PID is the program's; a program that maps none within
// 30 s is reported as "<pid> timeout".
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

long windowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netWmPid)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long pid = -1;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return pid;
}

bool isMapped(xcb_connection_t* c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(reply);
    return mapped;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tw_mapwatch <program> [arguments...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "mapwatch: cannot connect to the X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t netWmPid = atom(c, "_NET_WM_PID");
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &rootMask));
    if (error) {
        std::fprintf(stderr, "mapwatch: cannot watch the root window\n");
        return 2;
    }

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror("mapwatch: exec");
        _exit(127);
    }
    const auto report = [&](const char* what) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (what)
            std::printf("%d %s\n", static_cast<int>(child), what);
        else
            std::printf("%d %.1f\n", static_cast<int>(child), ms);
        std::fflush(stdout);
    };

    // Windows created at the top level since the start, watched for their own MapNotify (a window manager
    // reparents a window before it maps it, so the root sees only the frame being mapped).
    std::set<xcb_window_t> watched;
    bool found = false;
    const int fd = xcb_get_file_descriptor(c);
    while (!found) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                break;
            if (std::chrono::steady_clock::now() - started > std::chrono::seconds(30)) {
                report("timeout");
                break;
            }
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                report("ended");
                return 1;
            }
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 100);
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (!create->override_redirect) {
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, create->window, XCB_CW_EVENT_MASK, &mask);
                watched.insert(create->window);
                // Mapped before the selection took effect: seen now, a few microseconds late at most.
                if (isMapped(c, create->window) && windowPid(c, create->window, netWmPid) == child) {
                    report(nullptr);
                    found = true;
                }
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (map->event == map->window && watched.count(map->window) &&
                windowPid(c, map->window, netWmPid) == child) {
                report(nullptr);
                found = true;
            }
        }
        std::free(event);
    }
    xcb_disconnect(c);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
