// Tells an end-to-end script when something it waits for may have changed, so that it looks again only then
// and never at fixed intervals. Prints "ready" once every watch is in place, then a line for every batch of
// changes: "x" when the X server reported one (a window created, mapped, unmapped, moved, reparented or
// destroyed, or a property of any window changed: its name, its state, the root's active window), "file" when
// something in a watched folder was created, written, moved or removed, "exited" when the watched process
// ended. Runs until it is killed, its reader goes away or its parent ends.
//
//   tw_watch [--x [--probe NAME]] [--pid PID] [PATH...]
//
// --x watches every window of $DISPLAY, and each window as it is created. --probe also maps a small window of
// that name, which a window manager frames and maps only once it serves the windows it is asked to map: a
// script waits for it to be viewable before it starts a program whose window must be mapped. A PATH that is a folder is
// watched for the files in it; any other PATH for its folder. A folder that does not exist yet is looked for again at
// each change of the nearest one that does, so that "state/tickwell/history" can be waited for before the program has
// made "state/tickwell".
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

void say(const char* line)
{
    const std::string text = std::string(line) + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::exit(0); // nobody reads any more
}

// ---- the X server
// The probe window while it waits to be mapped, or none.
xcb_window_t probeWindow = XCB_NONE;
constexpr uint32_t xMask =
    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

void watchTree(xcb_connection_t* x, xcb_window_t window)
{
    xcb_change_window_attributes(x, window, XCB_CW_EVENT_MASK, &xMask);
    // Children made before the mask took effect are found here; those made after it are reported.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr);
    if (!tree)
        return; // gone meanwhile
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    std::vector<xcb_window_t> kids(children, children + count);
    std::free(tree);
    for (xcb_window_t child : kids)
        watchTree(x, child);
}

// Handles every event queued or readable; true when there was one.
bool takeXEvents(xcb_connection_t* x, bool queuedOnly)
{
    bool any = false;
    while (xcb_generic_event_t* event = queuedOnly ? xcb_poll_for_queued_event(x) : xcb_poll_for_event(x)) {
        any = true;
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY)
            watchTree(x, reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
        if (type == XCB_MAP_NOTIFY && reinterpret_cast<xcb_map_notify_event_t*>(event)->window == probeWindow)
            probeWindow = XCB_NONE;
        std::free(event); // errors too: a window destroyed before its mask was set
    }
    return any;
}

// One round trip: every mask sent before it is in force once it returns.
void roundTrip(xcb_connection_t* x)
{
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
}

// ---- files
struct Wanted
{
    std::string folder;  // the folder whose entries are watched
    std::string watched; // the folder watched now: it, or its nearest existing parent
    int descriptor = -1;
};

bool isFolder(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Watches the wanted folder, or the nearest parent that exists; true when that changed.
bool placeWatch(int inotify, Wanted& wanted)
{
    std::string folder = wanted.folder;
    while (!isFolder(folder) && folder != "/" && folder != ".")
        folder = parentOf(folder);
    if (folder == wanted.watched && wanted.descriptor >= 0)
        return false;
    if (wanted.descriptor >= 0)
        inotify_rm_watch(inotify, wanted.descriptor);
    wanted.watched = folder;
    wanted.descriptor = inotify_add_watch(inotify, folder.c_str(),
                                          IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                                              IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    return true;
}

bool takeFileEvents(int inotify)
{
    alignas(inotify_event) char buffer[64 * 1024];
    bool any = false;
    for (;;) {
        const ssize_t got = read(inotify, buffer, sizeof buffer);
        if (got <= 0)
            return any;
        any = true;
    }
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: tw_watch [--x [--probe NAME]] [--pid PID] [PATH...]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    bool watchX = false;
    std::string probe;
    long pid = 0;
    std::vector<Wanted> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--x") {
            watchX = true;
        } else if (arg == "--probe") {
            if (++i == argc)
                usage();
            probe = argv[i];
        } else if (arg == "--pid") {
            if (++i == argc)
                usage();
            pid = std::strtol(argv[i], nullptr, 10);
            if (pid <= 0)
                usage();
        } else if (!arg.empty() && arg[0] != '-') {
            Wanted entry;
            entry.folder = isFolder(arg) ? arg : parentOf(arg);
            wanted.push_back(entry);
        } else {
            usage();
        }
    }
    // Ends with the script that started it, and when its reader closes the pipe.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1)
        return 0;
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<pollfd> fds;
    xcb_connection_t* x = nullptr;
    if (watchX) {
        x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x)) {
            std::fprintf(stderr, "tw_watch: cannot connect to the X server\n");
            return 1;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        watchTree(x, screen->root);
        if (!probe.empty()) {
            const xcb_window_t window = xcb_generate_id(x);
            xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 8, 8, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &xMask);
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                static_cast<uint32_t>(probe.size()), probe.data());
            xcb_map_window(x, window);
            probeWindow = window;
        }
        roundTrip(x);
        takeXEvents(x, true); // what happened while the tree was walked is looked at after "ready" anyway
        fds.push_back({xcb_get_file_descriptor(x), POLLIN, 0});
    }
    const size_t xSlot = watchX ? 0 : SIZE_MAX;

    int inotify = -1;
    size_t fileSlot = SIZE_MAX;
    if (!wanted.empty()) {
        inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify < 0) {
            std::perror("tw_watch: inotify_init1");
            return 1;
        }
        for (Wanted& entry : wanted)
            placeWatch(inotify, entry);
        fileSlot = fds.size();
        fds.push_back({inotify, POLLIN, 0});
    }

    bool exited = false;
    size_t pidSlot = SIZE_MAX;
    if (pid > 0) {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
        if (pidfd < 0 && errno == ESRCH) {
            exited = true;
        } else if (pidfd < 0) {
            std::perror("tw_watch: pidfd_open");
            return 1;
        } else {
            pidSlot = fds.size();
            fds.push_back({pidfd, POLLIN, 0});
        }
    }

    say("ready");
    if (exited)
        say("exited");
    for (;;) {
        // The window manager tells no moment from which it takes map requests: one asked for before is lost, and
        // the probe asks again every 200 ms until it is mapped (the wait itself is for its MapNotify).
        const bool probing = probeWindow != XCB_NONE;
        const int ready = poll(fds.data(), fds.size(), probing ? 200 : -1);
        if (ready == 0 && probing) {
            xcb_map_window(x, probeWindow);
            xcb_flush(x);
            continue;
        }
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("tw_watch: poll");
            return 1;
        }
        if (xSlot != SIZE_MAX && fds[xSlot].revents) {
            if (xcb_connection_has_error(x))
                return 1; // the server went away
            bool any = takeXEvents(x, false);
            while (any) {
                roundTrip(x);
                say("x");
                any = takeXEvents(x, true);
            }
            if (xcb_connection_has_error(x))
                return 1;
        }
        if (fileSlot != SIZE_MAX && fds[fileSlot].revents) {
            takeFileEvents(inotify);
            for (Wanted& entry : wanted)
                placeWatch(inotify, entry); // a folder made or removed meanwhile
            takeFileEvents(inotify);
            say("file");
        }
        if (pidSlot != SIZE_MAX && fds[pidSlot].revents) {
            say("exited");
            close(fds[pidSlot].fd);
            fds[pidSlot].fd = -1; // poll skips it from now on
        }
    }
}
