#include "platform/gui/SystemBeeper.h"

#include <QtTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A stand-in for a sound server that went wrong, on a Unix socket of its own that PULSE_SERVER names: one that
// takes every connection and never says a word (a stopped or stuck PulseAudio or PipeWire), one that takes it
// and hangs up at once, and a socket that nobody listens on any more.
class FakeSoundServer
{
public:
    enum class Kind
    {
        Silent,
        HangsUp,
        Gone
    };

    FakeSoundServer(const QString& path, Kind kind) : m_kind(kind)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof address.sun_path - 1));
        const bool bound = ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const bool listening = bound && ::listen(m_listener, 16) == 0;
        m_ready = listening;
        if (kind == Kind::Gone) {
            // The socket file stays, as a crashed server leaves it; connecting to it is refused.
            ::close(m_listener);
            m_listener = -1;
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { accept(); });
    }
    ~FakeSoundServer()
    {
        m_notifier.reset();
        for (int fd : m_clients)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool ready() const { return m_ready; }
    int connections() const { return m_connections; }

private:
    void accept()
    {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ++m_connections;
        if (m_kind == Kind::HangsUp)
            ::close(fd);
        else
            m_clients.push_back(fd); // held open, never read, never answered
    }

    Kind m_kind;
    int m_listener = -1;
    bool m_ready = false;
    int m_connections = 0;
    std::vector<int> m_clients;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// The longest time the event loop went without running a short timer, while it watched.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 longestMs() { return std::max(m_longest, m_sinceLast.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};
} // namespace

Q_DECLARE_METATYPE(FakeSoundServer::Kind)

class TestSystemBeeper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // The sound library's clients of this run never start a server of their own.
        QFile config(m_folder.filePath(QStringLiteral("client.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("autospawn = no\n");
        config.close();
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(config.fileName()));
    }

    // Whatever the sound server does wrong, the beeps of a batch ring the window system's bell instead, all of
    // them, while the event loop (the clock's tick, its windows) goes on without a pause; the next batch does
    // not ask the broken server again.
    void brokenSoundServerNeverHoldsTheEventLoop_data()
    {
        QTest::addColumn<FakeSoundServer::Kind>("kind");
        QTest::addColumn<bool>("connects");
        QTest::newRow("accepts and never answers") << FakeSoundServer::Kind::Silent << true;
        QTest::newRow("accepts and hangs up") << FakeSoundServer::Kind::HangsUp << true;
        QTest::newRow("nobody listening") << FakeSoundServer::Kind::Gone << false;
    }
    void brokenSoundServerNeverHoldsTheEventLoop()
    {
        QFETCH(FakeSoundServer::Kind, kind);
        QFETCH(bool, connects);
        const QString socket = m_folder.filePath(QStringLiteral("native-%1").arg(++m_servers));
        FakeSoundServer server(socket, kind);
        QVERIFY(server.ready());
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + socket));

        int bells = 0;
        std::unique_ptr<Beeper> beeper = CreateSystemBeeper([&bells] { ++bells; });
        StallWatch watch;
        beeper->beep(5);
        QTRY_COMPARE_WITH_TIMEOUT(bells, 5, 30000);
        if (connects)
            QCOMPARE(server.connections(), 1);
        QVERIFY2(watch.longestMs() < 1000, qPrintable(QStringLiteral("%1 ms").arg(watch.longestMs())));

        // The next batch: the server that failed is not asked again.
        const int connectionsBefore = server.connections();
        beeper->beep(5);
        QTRY_COMPARE_WITH_TIMEOUT(bells, 10, 30000);
        QCOMPARE(server.connections(), connectionsBefore);
        QVERIFY2(watch.longestMs() < 1000, qPrintable(QStringLiteral("%1 ms").arg(watch.longestMs())));

        // Ending the beeper while the sound system may still be stuck does not wait for it either.
        QElapsedTimer ending;
        ending.start();
        beeper.reset();
        QVERIFY2(ending.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(ending.elapsed())));
    }

private:
    QTemporaryDir m_folder;
    int m_servers = 0;
};

QTEST_MAIN(TestSystemBeeper)
#include "tst_systembeeper.moc"
