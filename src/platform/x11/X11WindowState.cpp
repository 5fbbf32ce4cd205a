#include "platform/x11/X11WindowState.h"

#include "platform/x11/XcbConnection.h"

#include <QFile>
#include <QGuiApplication>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace {

// How long a sent request is given to show before it is sent again, and how often it is sent at most.
constexpr int ResendAfterMs = 400;
constexpr int MaxSends = 5;

// ICCCM: the state a client asks for with WM_CHANGE_STATE.
constexpr quint32 IconicState = 3;
// EWMH: _NET_WM_STATE actions and the source indication of a normal application.
constexpr quint32 NetWmStateAdd = 1;
constexpr quint32 SourceApplication = 1;

// The parent process id of pid, read from /proc; 0 when it cannot be read.
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // "pid (command) state ppid ...": the command may hold blanks and parentheses, so look after the last ')'.
    const auto close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}

} // namespace

X11WindowState::X11WindowState(QObject* parent) : QObject(parent)
{
    m_connection = XcbConnection::qt();
    if (m_connection) {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        // Qt's connection serves the default screen; its root is the first one's in the usual setup.
        m_root = xcb_setup_roots_iterator(setup).data->root;
    }
    if (!m_connection)
        connectTo(nullptr);
    internAtoms();
    checkResourceExtension();
    m_timer.setInterval(150);
    connect(&m_timer, &QTimer::timeout, this, &X11WindowState::poll);
}

X11WindowState::X11WindowState(const QByteArray& displayName, QObject* parent) : QObject(parent)
{
    connectTo(displayName.isEmpty() ? nullptr : displayName.constData());
    internAtoms();
    checkResourceExtension();
    m_timer.setInterval(150);
    connect(&m_timer, &QTimer::timeout, this, &X11WindowState::poll);
}

X11WindowState::~X11WindowState()
{
    if (m_ownConnection && m_connection)
        xcb_disconnect(m_connection);
}

void X11WindowState::connectTo(const char* displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    m_connection = connection;
    m_ownConnection = true;
    m_root = it.data->root;
}

void X11WindowState::internAtoms()
{
    if (!m_connection)
        return;
    const char* const names[] = {"_NET_CLIENT_LIST",
                                 "_NET_WM_PID",
                                 "WM_CHANGE_STATE",
                                 "_NET_WM_STATE",
                                 "_NET_WM_STATE_MAXIMIZED_VERT",
                                 "_NET_WM_STATE_MAXIMIZED_HORZ",
                                 "_NET_ACTIVE_WINDOW",
                                 "WM_STATE",
                                 "_NET_WM_STATE_HIDDEN"};
    quint32* targets[] = {&m_clientList,    &m_wmPid,        &m_changeState, &m_netWmState, &m_maximizedVert,
                          &m_maximizedHorz, &m_activeWindow, &m_wmState,     &m_stateHidden};
    xcb_atom_t atoms[std::size(names)];
    XcbConnection::internAtoms(m_connection, names, atoms, std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        *targets[i] = atoms[i];
}

void X11WindowState::checkResourceExtension()
{
    if (!m_connection)
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_res_id);
    if (!extension || !extension->present)
        return;
    // Client ids, and with them the process of a client, came with version 1.2.
    auto cookie = xcb_res_query_version(m_connection, 1, 2);
    if (xcb_res_query_version_reply_t* reply = xcb_res_query_version_reply(m_connection, cookie, nullptr)) {
        m_resourceExtension = reply->server_major > 1 || (reply->server_major == 1 && reply->server_minor >= 2);
        free(reply);
    }
}

// The owning process of each window that names one, in the order of windows. A window's own _NET_WM_PID comes
// first; with unmarkedToo, a window without it is asked after at the server, which knows the process of every
// local client. The window id names the client to ask about: the server resolves it to the client that created it.
QList<QPair<quint32, qint64>> X11WindowState::windowOwners(const QList<quint32>& windows, bool unmarkedToo)
{
    // All requests of a round go out before the first reply is awaited.
    QList<xcb_get_property_cookie_t> cookies;
    for (const quint32 window : windows)
        cookies.append(xcb_get_property(m_connection, 0, window, m_wmPid, XCB_ATOM_CARDINAL, 0, 1));
    QList<qint64> owners(windows.size(), 0);
    QList<bool> exists(windows.size(), false);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookies[i], nullptr)) {
            exists[i] = true;
            if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
                owners[i] = *static_cast<const quint32*>(xcb_get_property_value(reply));
            free(reply);
        }
    }

    if (unmarkedToo && m_resourceExtension) {
        QList<qsizetype> asked;
        QList<xcb_res_query_client_ids_cookie_t> idCookies;
        for (qsizetype i = 0; i < windows.size(); ++i) {
            // The server names the client that now holds the id's range, and it hands the range of a client
            // that has gone to the next one: a window already destroyed, which the window manager still lists,
            // would be taken for a window of whatever program connected last.
            if (owners[i] > 0 || !exists[i])
                continue;
            xcb_res_client_id_spec_t which{windows[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            asked.append(i);
            idCookies.append(xcb_res_query_client_ids(m_connection, 1, &which));
        }
        for (qsizetype k = 0; k < asked.size(); ++k) {
            // A window destroyed meanwhile, or a client without a local process (over TCP), names none.
            xcb_res_query_client_ids_reply_t* reply =
                xcb_res_query_client_ids_reply(m_connection, idCookies[k], nullptr);
            if (!reply)
                continue;
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0;
                 xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                    xcb_res_client_id_value_value_length(it.data) >= 1) {
                    owners[asked[k]] = *xcb_res_client_id_value_value(it.data);
                    break;
                }
            }
            free(reply);
        }
    }

    QList<QPair<quint32, qint64>> result;
    for (qsizetype i = 0; i < windows.size(); ++i)
        if (owners[i] > 0)
            result.append({windows[i], owners[i]});
    return result;
}

void X11WindowState::requestWindowState(qint64 pid, int showCode)
{
    if (showCode != ShowCode::Minimized && showCode != ShowCode::Maximized)
        return; // a normal window is what the program shows by itself
    if (!m_connection || pid <= 0)
        return;
    Pending p;
    p.pid = pid;
    p.showCode = showCode;
    p.since.start();
    m_pending.append(p);
    if (!m_timer.isActive())
        m_timer.start();
}

void X11WindowState::poll()
{
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        m_pending.clear();
        m_timer.stop();
        return;
    }

    // The managed top-level windows, in the order the window manager first mapped them.
    QList<quint32> windows;
    {
        auto cookie = xcb_get_property(m_connection, 0, m_root, m_clientList, XCB_ATOM_WINDOW, 0, 16384);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr)) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < count; ++i)
                windows.append(ids[i]);
            free(reply);
        }
    }
    // Only a window still to be found needs its owner.
    bool searching = false;
    for (const Pending& pending : std::as_const(m_pending))
        searching = searching || !pending.window;
    const QList<QPair<quint32, qint64>> owners =
        searching ? windowOwners(windows, true) : QList<QPair<quint32, qint64>>();

    for (qsizetype p = 0; p < m_pending.size();) {
        Pending& pending = m_pending[p];
        if (!pending.window) {
            for (const auto& [window, owner] : owners)
                if (owner == pending.pid || descendsFrom(owner, pending.pid)) {
                    pending.window = window;
                    break;
                }
            if (pending.window) {
                apply(pending.window, pending.showCode);
                pending.sends = 1;
                pending.lastSend.start();
                emit windowStateRequested(pending.pid, pending.window, pending.showCode);
                ++p;
                continue;
            }
        } else if (!windows.contains(pending.window)) {
            // The window is gone (closed, or the program replaced it by another): nothing more to do.
            m_pending.removeAt(p);
            continue;
        } else if (reached(pending.window, pending.showCode)) {
            const Pending done = pending;
            m_pending.removeAt(p);
            emit windowStateReached(done.pid, done.window, done.showCode);
            continue;
        } else if (pending.lastSend.elapsed() >= ResendAfterMs && pending.sends < MaxSends) {
            // A window manager may drop a request that comes while it is still setting the window up.
            apply(pending.window, pending.showCode);
            ++pending.sends;
            pending.lastSend.start();
        }
        const bool lastSendSpent =
            pending.window && pending.sends >= MaxSends && pending.lastSend.elapsed() >= ResendAfterMs;
        if (pending.since.elapsed() > m_watchLimitMs || lastSendSpent) {
            const qint64 pid = pending.pid;
            m_pending.removeAt(p);
            emit gaveUp(pid);
            continue;
        }
        ++p;
    }
    xcb_flush(m_connection);
    if (m_pending.isEmpty())
        m_timer.stop();
}

void X11WindowState::apply(quint32 window, int showCode)
{
    auto send = [this, window](quint32 type, std::initializer_list<quint32> data) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        int i = 0;
        for (const quint32 d : data)
            event.data.data32[i++] = d;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    };
    if (showCode == ShowCode::Minimized) {
        send(m_changeState, {IconicState});
    } else if (showCode == ShowCode::Maximized) {
        send(m_netWmState, {NetWmStateAdd, m_maximizedVert, m_maximizedHorz, SourceApplication});
        send(m_activeWindow, {SourceApplication, XCB_CURRENT_TIME, 0});
    }
}

QList<quint32> X11WindowState::atomsOf(quint32 window, quint32 property, quint32 type)
{
    QList<quint32> values;
    auto cookie = xcb_get_property(m_connection, 0, window, property, type, 0, 64);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr)) {
        if (reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < count; ++i)
                values.append(data[i]);
        }
        free(reply);
    }
    return values;
}

bool X11WindowState::reached(quint32 window, int showCode)
{
    if (showCode == ShowCode::Minimized) {
        const QList<quint32> state = atomsOf(window, m_wmState, m_wmState);
        if (!state.isEmpty() && state.first() == IconicState)
            return true;
        return atomsOf(window, m_netWmState, XCB_ATOM_ATOM).contains(m_stateHidden);
    }
    const QList<quint32> states = atomsOf(window, m_netWmState, XCB_ATOM_ATOM);
    return states.contains(m_maximizedVert) && states.contains(m_maximizedHorz);
}

bool X11WindowState::descendsFrom(qint64 pid, qint64 ancestor) const
{
    // A short walk up the process tree: enough for a launcher script or two.
    for (int depth = 0; depth < 8 && pid > 1; ++depth) {
        pid = parentOf(pid);
        if (pid == ancestor)
            return true;
    }
    return false;
}
