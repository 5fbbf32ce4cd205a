/*
 * Exercises the rule that one user runs one instance, within a single process: several
 * SingleInstance objects claim the same socket path and stand for separate starts. A claim ends as
 * First, which then listens, as AnotherRunning, after asking the listener to come forward, or as
 * Failed, when the place cannot be relied on. Raw sockets, lock files and changed owners or modes
 * build the states a normal start would not leave behind. The tests share one temporary folder, so
 * each takes its own name in it to keep locks and sockets apart.
 */
#include "platform/gui/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A socket file as an instance that was killed leaves it: bound, then closed without being removed.
bool leaveStaleSocket(const QString& path)
{
    // Plain system calls are used because closing a descriptor does not remove the path it was
    // bound to, which is just the leftover wanted here.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Zeroed first, so the path copied in below without its end byte is still terminated.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // A path exactly as long as the field is refused too, since it would leave no room for the
    // terminating zero.
    if (native.size() >= qsizetype(sizeof(address.sun_path))) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // The && keeps listen from running on a socket that was not bound. Once the descriptor is
    // closed, the file stays but connecting to it is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound;
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test, so a temporary folder that could not be made fails them at the start.
    void init() { QVERIFY(m_dir.isValid()); }

    void theFirstStartListens()
    {
        SingleInstance first(m_dir.filePath(QStringLiteral("a")));
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QVERIFY(first.isListening());
        // Only the user may use the socket.
        const QFileInfo socket(first.serverName());
        QVERIFY(socket.exists());
        // The mask keeps only the read and write bits of group and others; comparing with an empty
        // set demands that all four are off.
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
        // The spy is read as soon as claim returns, so the first must already have handled the
        // request by then, although both live in this one process.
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
        // The file left behind must not be taken for a running instance: the claim has to get past
        // it and end up listening on the same path.
        QCOMPARE(next.claim(), SingleInstance::Claim::First);
        QVERIFY(next.isListening());
        SingleInstance after(path);
        // Shows that the path now leads to a live listener and not to the old file.
        QCOMPARE(after.claim(), SingleInstance::Claim::AnotherRunning);
    }

    void aRunningInstanceThatDoesNotAnswerStillEndsTheSecondStart()
    {
        const QString path = m_dir.filePath(QStringLiteral("e"));
        // Holds the lock like a running instance that never got to listen.
        QLockFile held(path + QStringLiteral(".lock"));
        // The lock file is the socket path with ".lock" added. Holding it from outside keeps the
        // next claim from getting it.
        QVERIFY(held.tryLock(0));
        SingleInstance second(path);
        // Nothing listens on the path, so the held lock alone decides: the start must neither
        // become First nor open a socket of its own.
        QCOMPARE(second.claim(200), SingleInstance::Claim::AnotherRunning);
        QVERIFY(!second.isListening());
    }

    void theLockOfAnInstanceThatEndedIsFree()
    {
        const QString path = m_dir.filePath(QStringLiteral("f"));
        {
            SingleInstance ended(path);
            // The object is destroyed at the end of this block, which has to release the lock;
            // otherwise the claim below would give AnotherRunning.
            QCOMPARE(ended.claim(), SingleInstance::Claim::First);
        }
        SingleInstance next(path);
        QCOMPARE(next.claim(), SingleInstance::Claim::First);
    }

    void anythingButTheRequestIsTurnedAway_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("another word") << QByteArray("quit\n");
        // There is no line end in these 4096 bytes, so the instance must give up on the client
        // without waiting for one.
        QTest::newRow("a long line") << QByteArray(4096, 'r');
        // Begins with the request word, so a mere comparison of the first letters would wrongly
        // accept it.
        QTest::newRow("the request word run on") << QByteArray("raisex\n");
    }
    void anythingButTheRequestIsTurnedAway()
    {
        QFETCH(QByteArray, request);
        SingleInstance first(m_dir.filePath(QStringLiteral("d")));
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        // A raw client is needed because SingleInstance sends only its own request.
        const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(client >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(first.serverName());
        QVERIFY(native.size() < qsizetype(sizeof(address.sun_path)));
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        // The kernel queues the connection, so connect and the send below succeed before the
        // instance, which shares this thread, has had a turn to accept.
        QCOMPARE(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // MSG_NOSIGNAL turns a connection closed early into an error return; without it SIGPIPE
        // would end the whole test program.
        QCOMPARE(::send(client, request.constData(), size_t(request.size()), MSG_NOSIGNAL), ssize_t(request.size()));
        // The instance closes the connection without an answer: the client reads the end, and nothing else.
        QByteArray answer;
        bool ended = false;
        // Between tries the macro runs the event loop, and only then can the instance read and
        // close. The lambda must therefore never block: poll waits zero milliseconds and recv uses
        // MSG_DONTWAIT.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     pollfd ready{client, POLLIN, 0};
                                     if (::poll(&ready, 1, 0) > 0) {
                                         char buffer[64];
                                         const ssize_t got = ::recv(client, buffer, sizeof(buffer), MSG_DONTWAIT);
                                         // Zero is an orderly end. A negative result counts as an
                                         // end too, since closing with unread bytes can reach the
                                         // client as a reset.
                                         if (got > 0)
                                             answer.append(buffer, got);
                                         else
                                             ended = true;
                                     }
                                     return ended;
                                 }()),
                                 3000);
        ::close(client);
        QCOMPARE(answer, QByteArray());
        QCOMPARE(raised.size(), 0);
        // A bad client costs only its own connection; the instance goes on serving.
        QVERIFY(first.isListening());
    }

    void peerCredentials()
    {
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        // Both ends of the pair were made by this process, so the peer is surely the same user.
        QVERIFY(peerIsSameUser(pair[0]));
        ::close(pair[0]);
        ::close(pair[1]);
        // When the peer cannot be determined, the answer has to be no.
        QVERIFY(!peerIsSameUser(-1));
    }

    // What another user could have put in the way: nothing of it is taken for a running instance, nothing of it
    // is removed, and the start says why it cannot tell.
    void aPlaceOthersCouldUseDecidesNothing_data()
    {
        // The setUp text serves three ends: it names the row's folder, selects the branch that
        // prepares it and, when it starts with "foreign", marks the row as needing root. The
        // reason is a part of the error text expected.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder open to everyone")
            << QStringLiteral("open folder") << QStringLiteral("other users can reach");
        QTest::newRow("folder is a link") << QStringLiteral("linked folder") << QStringLiteral("is a link");
        QTest::newRow("lock is a link") << QStringLiteral("linked lock") << QStringLiteral("is a link");
        QTest::newRow("lock of another user")
            << QStringLiteral("foreign lock") << QStringLiteral("belongs to another user");
        QTest::newRow("socket of another user")
            << QStringLiteral("foreign socket") << QStringLiteral("belongs to another user");
        QTest::newRow("folder of another user")
            << QStringLiteral("foreign folder") << QStringLiteral("belongs to another user");
    }
    void aPlaceOthersCouldUseDecidesNothing()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, reason);
        const bool needsRoot = setUp.startsWith(QLatin1String("foreign"));
        if (needsRoot && ::getuid() != 0)
            QSKIP("giving a file to another user needs root");
        // The rows that use this id run only as root, so it is sure to differ from the user
        // running the test.
        constexpr uid_t Nobody = 65534;
        QDir base(m_dir.path());
        QVERIFY(base.mkpath(setUp));
        QString folder = base.filePath(setUp);
        // Starts from a folder open to its owner alone, so that each row fails for the one thing
        // its branch changes.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString name = QStringLiteral("tickwell-test");
        // Stays empty in the rows where the folder itself is the obstacle; the check at the end is
        // then passed over.
        QString planted;
        if (setUp == QLatin1String("open folder")) {
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        } else if (setUp == QLatin1String("linked folder")) {
            const QString link = base.filePath(QStringLiteral("link-to-folder"));
            QVERIFY(QFile::link(folder, link));
            // The folder behind the link is private; the start is sent through the link, so only
            // the link can be the reason.
            folder = link;
        } else if (setUp == QLatin1String("linked lock")) {
            planted = QDir(folder).filePath(name + QStringLiteral(".lock"));
            // The target "elsewhere" is not created, so this link points at nothing.
            QVERIFY(QFile::link(base.filePath(QStringLiteral("elsewhere")), planted));
        } else if (setUp == QLatin1String("foreign lock")) {
            // A lock that names a running process, as a lock of another user's making would.
            planted = QDir(folder).filePath(name + QStringLiteral(".lock"));
            QLockFile lock(planted);
            QVERIFY(lock.tryLock(0));
            QVERIFY(::chown(QFile::encodeName(planted).constData(), Nobody, Nobody) == 0);
            lock.unlock();
            QFile file(planted);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The first line is this test's own process id. That process is alive, so the lock
            // cannot be dismissed as left by one that ended.
            file.write(QByteArray::number(QCoreApplication::applicationPid()) + "\ntickwell\n\n");
            file.close();
            // Unlocking removed the earlier file and the write made a new one owned by root, so
            // the owner has to be set again.
            QVERIFY(::chown(QFile::encodeName(planted).constData(), Nobody, Nobody) == 0);
        } else if (setUp == QLatin1String("foreign socket")) {
            planted = QDir(folder).filePath(name);
            QVERIFY(leaveStaleSocket(planted));
            // lchown changes the entry at the path itself and would not follow a link.
            QVERIFY(::lchown(QFile::encodeName(planted).constData(), Nobody, Nobody) == 0);
        } else if (setUp == QLatin1String("foreign folder")) {
            QVERIFY(::chown(QFile::encodeName(folder).constData(), Nobody, Nobody) == 0);
        }

        SingleInstance start(QDir(folder).filePath(name));
        // Failed is kept apart from AnotherRunning: the start must not end in the belief that a
        // clock is already open.
        QCOMPARE(start.claim(200), SingleInstance::Claim::Failed);
        QVERIFY2(start.lastError().contains(reason), qPrintable(start.lastError()));
        QVERIFY(!start.isListening());
        if (!planted.isEmpty()) {
            const QFileInfo still(planted);
            // exists() follows links and is false for the dangling lock link, so isSymLink() has
            // to vouch for that row.
            QVERIFY(still.exists() || still.isSymLink());
        }
    }

    // The default name with XDG_RUNTIME_DIR unset and a shared temporary folder of the test's own.
    QString defaultNameWithoutRuntimeFolder(const QString& tmp)
    {
        // Both values are saved first because the environment belongs to the whole process, and
        // later tests read it.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
        // Has to be asked while the changed variables are in force.
        const QString name = SingleInstance::defaultServerName();
        for (const auto& [key, value] : {std::pair{"XDG_RUNTIME_DIR", runtime}, std::pair{"TMPDIR", oldTmp}}) {
            // A null value means the variable was not set, so it is removed again; one that was
            // set but empty is put back as empty.
            if (value.isNull())
                qunsetenv(key);
            else
                qputenv(key, value);
        }
        return name;
    }

    void withoutARuntimeFolderTheUsersOwnIsMade()
    {
        // Without XDG_RUNTIME_DIR the socket goes into a folder made for the user alone, never into the
        // shared temporary folder itself.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("tmp")));
        // Writable by everyone with the sticky bit, as a shared temporary folder usually is.
        QVERIFY(::chmod(QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))).constData(), 01777) == 0);
        const QString name = defaultNameWithoutRuntimeFolder(m_dir.filePath(QStringLiteral("tmp")));

        QVERIFY(!name.isEmpty());
        const QString folder = QFileInfo(name).absolutePath();
        // The slash at the end of the prefix rules out the shared folder itself: only a folder
        // below it passes.
        QVERIFY2(folder.startsWith(m_dir.filePath(QStringLiteral("tmp")) + QLatin1Char('/')), qPrintable(name));
        // An empty string means that no problem was found.
        QCOMPARE(privateFolderProblem(folder), QString());
        SingleInstance first(name);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QVERIFY(first.isListening());
    }

    void aRuntimeFolderMadeByAnotherUserIsNotUsed()
    {
        if (::getuid() != 0)
            QSKIP("giving a folder to another user needs root");
        // Another user made the folder that would stand in for the runtime folder first.
        const QString tmp = m_dir.filePath(QStringLiteral("shared-tmp"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("shared-tmp")));
        QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
        // This first call only finds out which folder the default name leads to, so that the same
        // one can be remade for another user below.
        const QString taken = defaultNameWithoutRuntimeFolder(tmp);
        const QString folder = QFileInfo(taken).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);

        // Asked again now that the folder is taken. The name itself is not checked; what counts is
        // that a claim with it fails and gives a reason.
        const QString name = defaultNameWithoutRuntimeFolder(tmp);
        SingleInstance start(name);
        QCOMPARE(start.claim(200), SingleInstance::Claim::Failed);
        QVERIFY(!start.isListening());
        QVERIFY(!start.lastError().isEmpty());
    }

    void noNameDecidesNothing()
    {
        // The braces matter: with round brackets this line would declare a function.
        SingleInstance start{QString()};
        QCOMPARE(start.claim(200), SingleInstance::Claim::Failed);
        QVERIFY2(start.lastError().contains(QLatin1String("only you")), qPrintable(start.lastError()));
    }

    void theDefaultNameIsTheUsers()
    {
        const QString name = SingleInstance::defaultServerName();
        QVERIFY(QFileInfo(name).fileName().startsWith(QLatin1String("tickwell-")));
        // The user's id ends the name, for example "-1000" for id 1000, so two users' names differ
        // even in the same folder.
        QVERIFY(QFileInfo(name).fileName().endsWith(QStringLiteral("-%1").arg(::getuid())));
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // The place is checked only if the variable names an existing folder, so the test also
        // passes where there is none.
        if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
            QVERIFY(name.startsWith(runtime));
    }

private:
    // Lives as long as the test object, so files made by one test are still there for the next;
    // the folder is removed at the end.
    QTemporaryDir m_dir;
};

// Sockets and timers need only an event loop, so no display is required.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
