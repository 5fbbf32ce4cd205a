/*
 * Runs a throwaway D-Bus session bus and a scripted notification server as child processes. The
 * bus constructor starts the daemon and reads the address it prints; the server object copies that
 * address and hands it to its children through their environment. Requests and answers take
 * separate paths: test commands go out through dbus-send, while the calls the server received come
 * back through a record file in the bus's folder. The bus has to outlive the server object, and
 * waitReady() comes before any traffic.
 */
#include "support/NotificationServerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace {

// Generous: the machine may be busy with other builds and tests.
constexpr int StartLimitMs = 60000;

// The %1 is filled with the temporary folder. The daemon picks the socket's name there itself, so
// the address is known only from its output.
const char BusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Changes only a copy given to a child: the rest of the environment, PATH included, is kept, and
// the test's own variables stay as they are.
QProcessEnvironment onBus(const QString& address)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    return environment;
}

} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1").arg(config);
        return;
    }
    // Written and closed before the start, so that the daemon finds the complete configuration.
    file.write(QString::fromLatin1(BusConfig).arg(m_folder.path()).toUtf8());
    file.close();
    // Keeps warnings on stderr out of the address line, and available for the error text below.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    // With --nofork the daemon stays the process that m_daemon holds, so the destructor can
    // terminate it.
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                   QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(StartLimitMs)) {
        m_error = QStringLiteral("dbus-daemon did not start: %1").arg(m_daemon.errorString());
        return;
    }
    // The daemon prints its address once it listens.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(StartLimitMs)) {
    }
    // Still empty when the daemon exited or the wait ran out without a full line.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_error =
            QStringLiteral("dbus-daemon gave no address: %1").arg(QString::fromUtf8(m_daemon.readAllStandardError()));
}

// Runs before the members are destroyed, so the daemon is stopped while its folder still exists.
PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(StartLimitMs))
            m_daemon.kill();
    }
}

FakeNotificationServer::FakeNotificationServer(const PrivateSessionBus& bus, const Options& options)
    : m_address(bus.address()),
      m_record(
          QDir(bus.folder().path()).filePath(QStringLiteral("calls-%1.jsonl").arg(reinterpret_cast<quintptr>(this))))
{
    // The name holds this object's address, which differs between live servers but can recur after
    // one is destroyed; old calls must not be read as new.
    QFile::remove(m_record);
    QStringList arguments{QDir(qEnvironmentVariable("TICKWELL_SOURCE_DIR"))
                              .filePath(QStringLiteral("tests/support/fake_notification_server.py")),
                          m_record, QStringLiteral("--capabilities=") + options.capabilities.join(QLatin1Char(','))};
    if (options.closeAtOnce)
        arguments << QStringLiteral("--close-at-once");
    m_server.setProcessEnvironment(onBus(m_address));
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The Debian interpreter, for which python3-dbus and python3-gi are installed, before any other on PATH.
    const QString debianPython = QStringLiteral("/usr/bin/python3");
    m_server.start(QFileInfo(debianPython).isExecutable() ? debianPython : QStringLiteral("python3"), arguments);
}

FakeNotificationServer::~FakeNotificationServer()
{
    stop();
}

// Uses up the line it reads, so a second call would wait for another one.
bool FakeNotificationServer::waitReady()
{
    if (!m_server.waitForStarted(StartLimitMs)) {
        m_error = QStringLiteral("the fake server did not start: %1").arg(m_server.errorString());
        return false;
    }
    // It prints "ready" once it owns the name.
    while (!m_server.canReadLine()) {
        if (!m_server.waitForReadyRead(StartLimitMs)) {
            m_error = QStringLiteral("the fake server did not get ready (%1)").arg(m_server.errorString());
            return false;
        }
    }
    return m_server.readLine().trimmed() == "ready";
}

// Reads the record afresh each time. A missing file gives an empty list, and lines that are not
// JSON objects with a "call" key are skipped.
QList<QJsonObject> FakeNotificationServer::calls(const QString& name) const
{
    QList<QJsonObject> found;
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // A line still being written is read at the next look.
        if (!line.endsWith('\n'))
            break;
        const QJsonObject call = QJsonDocument::fromJson(line).object();
        if (call.contains(QLatin1String("call")) && (name.isEmpty() || call.value(QLatin1String("call")) == name))
            found << call;
    }
    return found;
}

// Blocks until dbus-send ends. As it waits for the reply, an error from the server shows as a
// non-zero exit code.
bool FakeNotificationServer::control(const QString& method, const QStringList& arguments)
{
    QProcess send;
    send.setProcessEnvironment(onBus(m_address));
    send.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    send.start(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                        QStringLiteral("--dest=org.freedesktop.Notifications"),
                                                        QStringLiteral("/org/freedesktop/Notifications"),
                                                        QStringLiteral("org.tickwell.FakeNotifications.") + method} +
                                                arguments);
    return send.waitForFinished(StartLimitMs) && send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0;
}

// Arguments take dbus-send's type:value form: id 7 and key "default" become uint32:7 and
// string:default.
bool FakeNotificationServer::invokeAction(quint32 id, const QString& key)
{
    return control(QStringLiteral("InvokeAction"),
                   {QStringLiteral("uint32:%1").arg(id), QStringLiteral("string:") + key});
}

bool FakeNotificationServer::closeFromServer(quint32 id, quint32 reason)
{
    return control(QStringLiteral("Close"),
                   {QStringLiteral("uint32:%1").arg(id), QStringLiteral("uint32:%1").arg(reason)});
}

// Does nothing once the server has ended, so a test may call it before the destructor does.
void FakeNotificationServer::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(StartLimitMs))
        m_server.kill();
    // Collects the process after a kill; returns at once if it has already finished.
    m_server.waitForFinished(StartLimitMs);
}
