#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// The single-instance rule with the real program: two processes of the same user, each in a program folder,
// home and runtime folder of the test's own. The program's instance log (a Qt logging category, off by
// default) says what each process did.
class TestSecondStart : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_program;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tickwell.instance.info=true"));
        return env;
    }
    std::unique_ptr<QProcess> launch()
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setWorkingDirectory(m_dir.path());
        process->start(m_program, {});
        return process;
    }
    // Waits until the process has written text to its error output; returns all of it.
    static bool waitForLog(QProcess& process, QByteArray& log, const QByteArray& text, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!log.contains(text) && timer.elapsed() < timeoutMs) {
            if (process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(100);
            log += process.readAllStandardError();
        }
        log += process.readAllStandardError();
        return log.contains(text);
    }
    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString built =
            QDir(qEnvironmentVariable("TICKWELL_BINARY_DIR")).filePath(QStringLiteral("src/tickwell"));
        if (!QFileInfo::exists(built))
            QSKIP("the program has not been built");
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("program"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("home"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("runtime"))));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A copy in a program folder of its own; its schedule file is made per user, in the test's home.
        m_program = m_dir.filePath(QStringLiteral("program/tickwell"));
        QVERIFY(QFile::copy(built, m_program));
    }

    void aSecondStartEndsAndTheFirstComesForward()
    {
        auto first = launch();
        QByteArray firstLog;
        QVERIFY2(waitForLog(*first, firstLog, "listening on"), firstLog.constData());
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("home/.local/share/tickwell/TWell.mdb"))));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("program/TWell.mdb"))));

        auto second = launch();
        QVERIFY(second->waitForFinished(10000));
        const QByteArray secondLog = second->readAllStandardError();
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY2(secondLog.contains("the running instance came forward"), secondLog.constData());
        QVERIFY2(!secondLog.contains("listening on"), secondLog.constData());
        // The user who started it from a terminal is told, in one line, what became of the start.
        QCOMPARE(second->readAllStandardOutput(),
                 QByteArray("Tickwell is already running: its clock was brought to the front.\n"));

        QVERIFY2(waitForLog(*first, firstLog, "asks this instance to come forward"), firstLog.constData());
        QCOMPARE(first->state(), QProcess::Running);

        // A termination request ends the first through its unload, normally.
        first->terminate();
        QVERIFY(first->waitForFinished(5000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
    }

    void aKilledInstanceDoesNotStopTheNextStart()
    {
        auto killed = launch();
        QByteArray killedLog;
        QVERIFY2(waitForLog(*killed, killedLog, "listening on"), killedLog.constData());
        killed->kill(); // SIGKILL: the socket file stays behind
        QVERIFY(killed->waitForFinished(5000));
        QDir runtime(m_dir.filePath(QStringLiteral("runtime")));
        QVERIFY(!runtime.entryList({QStringLiteral("tickwell-*")}, QDir::System | QDir::Files).isEmpty());

        auto next = launch();
        QByteArray nextLog;
        QVERIFY2(waitForLog(*next, nextLog, "listening on"), nextLog.constData());
        QTest::qWait(300);
        QCOMPARE(next->state(), QProcess::Running);
        // It now answers on the socket: a later start ends and brings it forward.
        auto later = launch();
        QVERIFY(later->waitForFinished(10000));
        QCOMPARE(later->exitCode(), 0);
        QVERIFY2(waitForLog(*next, nextLog, "asks this instance to come forward"), nextLog.constData());
        stop(*next);
        QCOMPARE(next->exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
