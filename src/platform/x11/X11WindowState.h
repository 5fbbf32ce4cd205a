#pragma once

#include "engine/ProgramStarter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

struct xcb_connection_t;

// Gives the first window of a started program the state that its show code asks for, through the window
// manager (EWMH / ICCCM client messages to the root window): 6 minimized (iconic), 3 maximized and made
// active, 4 left as the program shows it. The window is found by its owner, which must be the started
// process or one of its descendants (a launcher script that starts the real program). The owner is the
// window's _NET_WM_PID; windows of old toolkits (Xt, Athena) carry none, and for them the X server itself
// names the local client process that created the window (X-Resource 1.2). Without that extension such
// windows keep their own state.
//
// Nothing here blocks: requests are followed up by a timer on the event loop and given up after the watch
// limit.
class X11WindowState final : public QObject, public WindowStateRequester
{
    Q_OBJECT

public:
    // Uses the program's own X connection when it runs on xcb, else a connection of its own to $DISPLAY.
    explicit X11WindowState(QObject* parent = nullptr);
    // A connection of its own to displayName (for example ":5").
    explicit X11WindowState(const QByteArray& displayName, QObject* parent = nullptr);
    ~X11WindowState() override;

    void requestWindowState(qint64 pid, int showCode) override;

    bool isConnected() const { return m_connection != nullptr; }
    // The server can name the process behind a window that carries no _NET_WM_PID.
    bool knowsWindowOwners() const { return m_resourceExtension; }
    qsizetype pendingCount() const { return m_pending.size(); }
    void setWatchLimit(int milliseconds) { m_watchLimitMs = milliseconds; }
    void setPollInterval(int milliseconds) { m_timer.setInterval(milliseconds); }

signals:
    // The state was asked for window (an X window id) of process pid.
    void windowStateRequested(qint64 pid, quint32 window, int showCode);
    // The window manager shows that window in the state asked for.
    void windowStateReached(qint64 pid, quint32 window, int showCode);
    // No window of process pid turned up within the watch limit, or the window manager did not honour the
    // request.
    void gaveUp(qint64 pid);

private:
    struct Pending
    {
        qint64 pid = 0;
        int showCode = 0;
        QElapsedTimer since;
        quint32 window = 0; // found, request sent
        int sends = 0;
        QElapsedTimer lastSend;
    };

    void connectTo(const char* displayName);
    void internAtoms();
    void checkResourceExtension();
    QList<QPair<quint32, qint64>> windowOwners(const QList<quint32>& windows, bool unmarkedToo);
    void poll();
    void apply(quint32 window, int showCode);
    bool reached(quint32 window, int showCode);
    QList<quint32> atomsOf(quint32 window, quint32 property, quint32 type);
    bool descendsFrom(qint64 pid, qint64 ancestor) const;

    xcb_connection_t* m_connection = nullptr;
    bool m_ownConnection = false;
    quint32 m_root = 0;
    quint32 m_clientList = 0;
    quint32 m_wmPid = 0;
    quint32 m_changeState = 0;
    quint32 m_netWmState = 0;
    quint32 m_maximizedVert = 0;
    quint32 m_maximizedHorz = 0;
    quint32 m_activeWindow = 0;
    quint32 m_wmState = 0;
    quint32 m_stateHidden = 0;
    bool m_resourceExtension = false;
    QList<Pending> m_pending;
    QTimer m_timer;
    // A large program starting cold on a busy machine (an office suite, an image editor) can take well over ten
    // seconds to show its first window; watching costs one round of property reads per poll.
    int m_watchLimitMs = 60000;
};
