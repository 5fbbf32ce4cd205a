#include "platform/gui/SingleInstance.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A socket file as an instance that was killed leaves it: bound, then closed without being removed.
bool leaveStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof(address.sun_path))) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound;
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void theFirstStartListens()
    {
        SingleInstance first(m_dir.filePath(QStringLiteral("a")));
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QVERIFY(first.isListening());
        // Only the user may use the socket.
        const QFileInfo socket(first.serverName());
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());
    }

    void aSecondStartAsksTheFirstToComeForward()
    {
        SingleInstance first(m_dir.filePath(QStringLiteral("b")));
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        SingleInstance second(first.serverName());
        QCOMPARE(second.claim(), SingleInstance::Claim::AnotherRunning);
        QCOMPARE(raised.size(), 1);
        QVERIFY(!second.isListening());
        // The first keeps serving later starts.
        SingleInstance third(first.serverName());
        QCOMPARE(third.claim(), SingleInstance::Claim::AnotherRunning);
        QCOMPARE(raised.size(), 2);
    }

    void aStaleSocketDoesNotStopTheNextStart()
    {
        const QString path = m_dir.filePath(QStringLiteral("c"));
        QVERIFY(leaveStaleSocket(path));
        QVERIFY(QFileInfo::exists(path));
        SingleInstance next(path);
        QCOMPARE(next.claim(), SingleInstance::Claim::First);
        QVERIFY(next.isListening());
        SingleInstance after(path);
        QCOMPARE(after.claim(), SingleInstance::Claim::AnotherRunning);
    }

    void aRunningInstanceThatDoesNotAnswerStillEndsTheSecondStart()
    {
        const QString path = m_dir.filePath(QStringLiteral("e"));
        // Holds the lock like a running instance that never got to listen.
        QLockFile held(path + QStringLiteral(".lock"));
        QVERIFY(held.tryLock(0));
        SingleInstance second(path);
        QCOMPARE(second.claim(200), SingleInstance::Claim::AnotherRunning);
        QVERIFY(!second.isListening());
    }

    void theLockOfAnInstanceThatEndedIsFree()
    {
        const QString path = m_dir.filePath(QStringLiteral("f"));
        {
            SingleInstance ended(path);
            QCOMPARE(ended.claim(), SingleInstance::Claim::First);
        }
        SingleInstance next(path);
        QCOMPARE(next.claim(), SingleInstance::Claim::First);
    }

    void anythingButTheRequestIsTurnedAway_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("another word") << QByteArray("quit\n");
        QTest::newRow("a long line") << QByteArray(4096, 'r');
        QTest::newRow("the request word run on") << QByteArray("raisex\n");
    }
    void anythingButTheRequestIsTurnedAway()
    {
        QFETCH(QByteArray, request);
        SingleInstance first(m_dir.filePath(QStringLiteral("d")));
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QLocalSocket client;
        client.connectToServer(first.serverName());
        QVERIFY(client.waitForConnected(1000));
        client.write(request);
        client.flush();
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 3000);
        QCOMPARE(raised.size(), 0);
        QVERIFY(first.isListening());
    }

    void peerCredentials()
    {
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        QVERIFY(peerIsSameUser(pair[0]));
        ::close(pair[0]);
        ::close(pair[1]);
        QVERIFY(!peerIsSameUser(-1));
    }

    void theDefaultNameIsTheUsers()
    {
        const QString name = SingleInstance::defaultServerName();
        QVERIFY(QFileInfo(name).fileName().startsWith(QLatin1String("tickwell-")));
        QVERIFY(QFileInfo(name).fileName().endsWith(QStringLiteral("-%1").arg(::getuid())));
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
            QVERIFY(name.startsWith(runtime));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
