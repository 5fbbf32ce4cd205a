// Started programs get the window state asked for, on a real X server: Xvfb with openbox as the window
// manager. The started program is either this test executable itself in its helper role, a Qt window, which
// carries _NET_WM_PID as any modern toolkit's window does, or xmessage, an Athena program whose window carries
// none, so that only the server can name its process.

#include "platform/DetachedProgramStarter.h"
#include "platform/gui/NativeProgramStarter.h"
#include "platform/x11/X11WindowState.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace {

const char* const HelperSwitch = "--helper-window";

// The helper role: one plain top-level window, for at most a minute.
int RunHelperWindow(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("helper"));
    window.resize(240, 120);
    window.show();
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}

// A requester that passes every request on and remembers the process ids, so that the test can end them.
class Forwarder final : public WindowStateRequester
{
public:
    explicit Forwarder(WindowStateRequester& next) : m_next(next) {}
    void requestWindowState(qint64 pid, int showCode) override
    {
        pids.append(pid);
        m_next.requestWindowState(pid, showCode);
    }
    QList<qint64> pids;

private:
    WindowStateRequester& m_next;
};

} // namespace

class X11WindowStateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void minimizedAndMaximized_data();
    void minimizedAndMaximized();
    void windowOfALauncherScriptsChild();
    void normalAsksForNothing();
    void nativeStarterOfTheProgram();
    void aProcessWithoutAWindowIsGivenUp();

private:
    QString xprop(quint32 window, const QStringList& properties);
    QString waitForWindowManager(int milliseconds);
    QList<quint32> clientList();
    QString startHelper(const QString& commandLine, int showCode, quint32* window);

    QProcess m_server;
    QProcess m_windowManager;
    QByteArray m_display;
    QTemporaryDir m_dir;
    QList<qint64> m_started;
};

void X11WindowStateTest::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("SKIP: Xvfb is not installed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(), "openbox is not installed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty(), "xprop is not installed");
    QVERIFY(m_dir.isValid());

    // Even a crashed test leaves no server or window manager behind: both end with this process.
    for (QProcess* p : {&m_server, &m_windowManager})
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });

    // -displayfd picks a free display number and writes it to our pipe once the server accepts clients.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start(xvfb,
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(m_server.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine() || m_server.state() != QProcess::Running, 10000);
    const QByteArray number = m_server.readLine().trimmed();
    QVERIFY2(!number.isEmpty(), "Xvfb did not report its display");
    m_display = ':' + number;
    qputenv("DISPLAY", m_display);

    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY(m_windowManager.waitForStarted(5000));
    // openbox claims the EWMH check property before it has read its configuration and entered its event loop; on a
    // busy machine windows mapped in between wait seconds to be managed. Ready is when it manages a window.
    const QString problem = waitForWindowManager(60000);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Maps a window of its own and waits, by the wall clock, until the window manager lists it as managed.
QString X11WindowStateTest::waitForWindowManager(int milliseconds)
{
    xcb_connection_t* c = xcb_connect(m_display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return QStringLiteral("no connection to ") + QString::fromLatin1(m_display);
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 32, 32, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_map_window(c, probe);
    const QByteArray name("_NET_CLIENT_LIST");
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    const xcb_atom_t clientList = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    bool managed = false;
    const QDeadlineTimer deadline(milliseconds);
    while (!managed && !deadline.hasExpired() && !xcb_connection_has_error(c)) {
        auto cookie = xcb_get_property(c, 0, screen->root, clientList, XCB_ATOM_WINDOW, 0, 16384);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            managed = std::find(ids, ids + xcb_get_property_value_length(reply) / 4, probe) !=
                      ids + xcb_get_property_value_length(reply) / 4;
            free(reply);
        }
        if (!managed)
            QTest::qWait(50);
    }
    xcb_destroy_window(c, probe);
    xcb_disconnect(c);
    if (managed)
        return QString();
    return QStringLiteral("the window manager did not manage a window (Xvfb %1, openbox %2)")
        .arg(m_server.state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"),
             m_windowManager.state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"));
}

void X11WindowStateTest::cleanup()
{
    for (const qint64 pid : std::as_const(m_started))
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    m_started.clear();
    // The next test starts on an empty desktop. Besides, the server hands a new client the id range of a client
    // that has gone, so a window of the next test can carry the id of one the window manager still lists.
    if (m_server.state() == QProcess::Running && !QTest::qWaitFor([&] { return clientList().isEmpty(); }, 30000))
        qWarning("windows of ended programs are still listed");
}

void X11WindowStateTest::cleanupTestCase()
{
    cleanup();
    for (QProcess* p : {&m_windowManager, &m_server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
}

QString X11WindowStateTest::xprop(quint32 window, const QStringList& properties)
{
    QProcess p;
    QStringList args{QStringLiteral("-display"), QString::fromLatin1(m_display)};
    if (window)
        args << QStringLiteral("-id") << QString::number(window);
    else
        args << QStringLiteral("-root");
    p.start(QStringLiteral("xprop"), args + properties);
    if (!p.waitForFinished(5000))
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The managed top-level windows, as the window manager lists them on the root window.
QList<quint32> X11WindowStateTest::clientList()
{
    QList<quint32> windows;
    const QString list = xprop(0, {QStringLiteral("_NET_CLIENT_LIST")}).section(QLatin1Char('#'), 1);
    for (const QString& id : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint32 window = id.trimmed().toUInt(&ok, 16);
        if (ok)
            windows.append(window);
    }
    return windows;
}

// Starts the command line as the engine would, and returns the window whose state was asked for, once the
// window manager shows that state.
QString X11WindowStateTest::startHelper(const QString& commandLine, int showCode, quint32* window)
{
    X11WindowState state(m_display);
    // A cold start of a program on a loaded machine may take many seconds before its window is mapped.
    state.setWatchLimit(45000);
    if (!state.isConnected())
        return QStringLiteral("no connection to ") + QString::fromLatin1(m_display);
    Forwarder forwarder(state);
    DetachedProgramStarter starter(&forwarder);
    QSignalSpy requested(&state, &X11WindowState::windowStateRequested);
    QSignalSpy reached(&state, &X11WindowState::windowStateReached);
    QSignalSpy gaveUp(&state, &X11WindowState::gaveUp);
    QString error;
    if (!starter.start(commandLine, m_dir.path(), showCode, &error))
        return error;
    m_started.append(starter.lastProcessId());
    // The engine does not wait: the start has returned while the window is still to come.
    if (state.pendingCount() != 1)
        return QStringLiteral("nothing is being watched");
    if (!QTest::qWaitFor([&] { return !reached.isEmpty() || !gaveUp.isEmpty(); }, 60000))
        return QStringLiteral("no answer from the watch");
    if (requested.isEmpty())
        return QStringLiteral("no window of the started process turned up");
    if (reached.isEmpty())
        return QStringLiteral("the window manager did not honour the request");
    if (reached.first().at(0).toLongLong() != starter.lastProcessId() || reached.first().at(2).toInt() != showCode ||
        reached.first().at(1) != requested.first().at(1))
        return QStringLiteral("the wrong request");
    *window = reached.first().at(1).toUInt();
    return QString();
}

void X11WindowStateTest::minimizedAndMaximized_data()
{
    QTest::addColumn<bool>("oldToolkit");
    QTest::addColumn<int>("showCode");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");
    const QStringList iconic{"window state: Iconic", "_NET_WM_STATE_HIDDEN"};
    const QStringList notIconic{"_NET_WM_STATE_HIDDEN"};
    const QStringList maximized{"window state: Normal", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"};
    const QStringList notMaximized{"_NET_WM_STATE_MAXIMIZED_VERT"};
    QTest::newRow("Minimized") << false << 6 << iconic << notMaximized;
    QTest::newRow("Maximized") << false << 3 << maximized << notIconic;
    QTest::newRow("Minimized, window without _NET_WM_PID") << true << 6 << iconic << notMaximized;
    QTest::newRow("Maximized, window without _NET_WM_PID") << true << 3 << maximized << notIconic;
}

void X11WindowStateTest::minimizedAndMaximized()
{
    QFETCH(bool, oldToolkit);
    QFETCH(int, showCode);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);

    QString line;
    quint32 bystander = 0;
    if (oldToolkit) {
        const QString xmessage = QStringLiteral("/usr/bin/xmessage");
        QVERIFY2(QFile::exists(xmessage), "xmessage is not installed");
        {
            X11WindowState probe(m_display);
            QVERIFY2(probe.knowsWindowOwners(), "the X server does not name the owners of windows");
        }
        // Another window without _NET_WM_PID, of a process not started here, must not be taken for ours.
        QProcess* other = new QProcess(this);
        other->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        other->start(xmessage, {QStringLiteral("-name"), QStringLiteral("bystander"), QStringLiteral("bystander")});
        QVERIFY(other->waitForStarted(5000));
        m_started.append(other->processId());
        auto bystanderListed = [&] {
            for (const quint32 w : clientList())
                if (xprop(w, {QStringLiteral("WM_CLASS")}).contains(QStringLiteral("\"bystander\"")))
                    bystander = w;
            return bystander != 0;
        };
        QVERIFY2(QTest::qWaitFor(bystanderListed, 45000), "the other program's window did not turn up");
        line = xmessage + QStringLiteral(" -name started started");
    } else {
        line = QLatin1Char('"') + QCoreApplication::applicationFilePath() + QStringLiteral("\" ") +
               QLatin1String(HelperSwitch) + QStringLiteral(" code") + QString::number(showCode);
    }
    quint32 window = 0;
    const QString problem = startHelper(line, showCode, &window);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (oldToolkit) {
        QVERIFY(window != bystander);
        QVERIFY2(xprop(window, {QStringLiteral("WM_CLASS")}).contains(QStringLiteral("\"started\"")),
                 "not the started program's window");
        // Without this the row would not show the server's answer at work.
        QVERIFY(xprop(window, {QStringLiteral("_NET_WM_PID")}).contains(QStringLiteral("not found")));
        const QString other = xprop(bystander, {QStringLiteral("_NET_WM_STATE"), QStringLiteral("WM_STATE")});
        QVERIFY2(other.contains(QStringLiteral("window state: Normal")) &&
                     !other.contains(QStringLiteral("MAXIMIZED")) && !other.contains(QStringLiteral("HIDDEN")),
                 qPrintable(other));
    }

    QString props;
    auto hasAll = [&] {
        props = xprop(window, {QStringLiteral("_NET_WM_STATE"), QStringLiteral("WM_STATE")});
        for (const auto& e : expected)
            if (!props.contains(e))
                return false;
        for (const auto& a : absent)
            if (props.contains(a))
                return false;
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(hasAll(), qPrintable(props), 5000);
}

void X11WindowStateTest::windowOfALauncherScriptsChild()
{
    // The script does not exec the program, so the window belongs to a child of the started process.
    const QString script = m_dir.path() + QStringLiteral("/launch.sh");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n\"$1\" " + QByteArray(HelperSwitch) + " child\nexit 0\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    quint32 window = 0;
    const QString problem = startHelper(QLatin1Char('"') + script + QStringLiteral("\" \"") +
                                            QCoreApplication::applicationFilePath() + QLatin1Char('"'),
                                        3, &window);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QTRY_VERIFY_WITH_TIMEOUT(
        xprop(window, {QStringLiteral("_NET_WM_STATE")}).contains(QStringLiteral("MAXIMIZED_HORZ")), 5000);
    // The helper outlives the script; end it through its window's process.
    const QString pidText = xprop(window, {QStringLiteral("_NET_WM_PID")}).section(QLatin1Char('='), 1).trimmed();
    if (pidText.toLongLong() > 0)
        m_started.append(pidText.toLongLong());
}

void X11WindowStateTest::normalAsksForNothing()
{
    X11WindowState state(m_display);
    QVERIFY(state.isConnected());
    state.requestWindowState(QCoreApplication::applicationPid(), 4);
    QCOMPARE(state.pendingCount(), 0);
}

void X11WindowStateTest::nativeStarterOfTheProgram()
{
    // What the program itself uses: it finds the display on its own, through $DISPLAY here.
    auto starter = createNativeProgramStarter();
    QString error;
    const QString title = QStringLiteral("native-minimized");
    QVERIFY2(starter->start(QLatin1Char('"') + QCoreApplication::applicationFilePath() + QStringLiteral("\" ") +
                                QLatin1String(HelperSwitch) + QLatin1Char(' ') + title,
                            m_dir.path(), 6, &error),
             qPrintable(error));
    auto iconicWindowTitled = [&] {
        for (const quint32 window : clientList()) {
            const QString props =
                xprop(window, {QStringLiteral("WM_NAME"), QStringLiteral("WM_STATE"), QStringLiteral("_NET_WM_PID")});
            if (props.contains(QLatin1Char('"') + title + QLatin1Char('"'))) {
                const qint64 pid = props.section(QStringLiteral("_NET_WM_PID(CARDINAL) = "), 1)
                                       .section(QLatin1Char('\n'), 0, 0)
                                       .toLongLong();
                if (pid > 0 && !m_started.contains(pid))
                    m_started.append(pid);
                return props.contains(QStringLiteral("window state: Iconic"));
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(iconicWindowTitled(), 45000);
}

void X11WindowStateTest::aProcessWithoutAWindowIsGivenUp()
{
    X11WindowState state(m_display);
    state.setWatchLimit(600);
    state.setPollInterval(100);
    QSignalSpy gaveUp(&state, &X11WindowState::gaveUp);
    QSignalSpy requested(&state, &X11WindowState::windowStateRequested);
    DetachedProgramStarter starter(&state);
    QString error;
    QVERIFY2(starter.start(QStringLiteral("sleep 5"), QString(), 6, &error), qPrintable(error));
    m_started.append(starter.lastProcessId());
    QTRY_COMPARE_WITH_TIMEOUT(gaveUp.size(), 1, 5000);
    QCOMPARE(gaveUp.first().at(0).toLongLong(), starter.lastProcessId());
    QVERIFY(requested.isEmpty());
    QCOMPARE(state.pendingCount(), 0);
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], HelperSwitch) == 0)
        return RunHelperWindow(argc, argv);
    QCoreApplication app(argc, argv);
    X11WindowStateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11windowstate.moc"
