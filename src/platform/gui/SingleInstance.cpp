#include "platform/gui/SingleInstance.h"

#include "platform/gui/InstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

// Off unless asked for (QT_LOGGING_RULES="tickwell.instance.info=true"): says when this instance starts
// listening, when it is asked to come forward and when it turns a request away.
Q_LOGGING_CATEGORY(lcInstance, "tickwell.instance", QtWarningMsg)

namespace {

QString userName()
{
    QString name;
    if (const passwd* entry = ::getpwuid(::getuid()))
        name = QString::fromLocal8Bit(entry->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = QFileInfo(QDir::homePath()).fileName();
    // The name becomes part of a file or pipe name.
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                           u == '_' || u == '-';
        if (!plain)
            c = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("user") : name;
}
} // namespace

QString SingleInstance::defaultServerName()
{
    const QString name = QStringLiteral("tickwell-%1-%2").arg(userName()).arg(::getuid());
    // The runtime folder belongs to the user alone and is emptied at log-out. Without XDG_RUNTIME_DIR, Qt
    // makes one for the user (in the temporary folder, private to the user) and refuses one that another user
    // made first: a shared folder such as /tmp would let anyone create the lock first.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    return QDir(runtime).filePath(name);
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const
{
    return m_listener && m_listener->isListening();
}

QString SingleInstance::placeProblem() const
{
    if (m_serverName.isEmpty())
        return QStringLiteral("there is no folder for it that only you can use (XDG_RUNTIME_DIR is not set or not "
                              "usable, and the folder in %1 that would stand in for it is not yours alone)")
            .arg(QDir::toNativeSeparators(QDir::tempPath()));
    const QString absolute = QFileInfo(m_serverName).isAbsolute() ? m_serverName : QDir::temp().filePath(m_serverName);
    if (QString problem = privateFolderProblem(QFileInfo(absolute).absolutePath()); !problem.isEmpty())
        return problem;
    for (const QString& path : {absolute + QStringLiteral(".lock"), absolute}) {
        if (QString problem = ownFileProblem(path); !problem.isEmpty())
            return problem;
    }
    return QString();
}

SingleInstance::Claim SingleInstance::claim(int replyTimeoutMs)
{
    m_lastError.clear();
    // A lock or a socket that someone else could have put there decides nothing: taking it as a running
    // instance would let another user stop this one, and removing it would be acting on a guess.
    if (const QString problem = placeProblem(); !problem.isEmpty()) {
        m_lastError = problem;
        qCWarning(lcInstance) << m_lastError;
        return Claim::Failed;
    }
    if (!m_lock) {
        const QString lockPath = QFileInfo(m_serverName).isAbsolute()
                                     ? m_serverName + QStringLiteral(".lock")
                                     : QDir::temp().filePath(m_serverName + QStringLiteral(".lock"));
        m_lock = std::make_unique<QLockFile>(lockPath);
        // Held for as long as the instance runs, however long that is; only a lock whose process is gone is stale.
        m_lock->setStaleLockTime(0);
    }
    if (m_lock->tryLock(0)) {
        // Whatever socket is there was left by an instance that no longer runs.
        InstanceListener::removeStale(m_serverName);
        if (listen())
            return Claim::First;
        m_lastError = m_listener->errorString();
        qCWarning(lcInstance) << "cannot listen on" << m_serverName << ":" << m_lastError;
        return Claim::Failed;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // No lock can be taken here at all (an unwritable folder): the rule cannot be kept; the program runs.
        m_lastError =
            QStringLiteral("the lock file %1 cannot be created").arg(QDir::toNativeSeparators(m_lock->fileName()));
        qCWarning(lcInstance) << m_lastError;
        if (askRunningInstance(replyTimeoutMs) == Asked::Answered)
            return Claim::AnotherRunning;
        listen();
        return Claim::Failed;
    }
    // Another instance holds the lock; it may still be starting, so give it a moment to listen.
    for (int attempt = 0; attempt < 30; ++attempt) {
        switch (askRunningInstance(replyTimeoutMs)) {
        case Asked::Answered:
            return Claim::AnotherRunning;
        case Asked::Foreign:
            m_lastError = QStringLiteral("the socket %1 is served by another user's program")
                              .arg(QDir::toNativeSeparators(m_serverName));
            qCWarning(lcInstance) << m_lastError;
            return Claim::Failed;
        case Asked::NoInstance:
            break;
        }
        QThread::msleep(100);
    }
    // It runs but does not answer (hung, or without its socket): this start ends all the same.
    qCInfo(lcInstance) << "another instance holds the lock but does not answer";
    return Claim::AnotherRunning;
}

SingleInstance::Asked SingleInstance::askRunningInstance(int replyTimeoutMs)
{
    bool replied = false;
    switch (askInstance(m_serverName, replyTimeoutMs, &replied)) {
    case InstanceAnswer::NoInstance:
        return Asked::NoInstance;
    case InstanceAnswer::Foreign:
        return Asked::Foreign;
    case InstanceAnswer::Answered:
        break;
    }
    if (replied)
        qCInfo(lcInstance) << "the running instance came forward";
    else
        qCInfo(lcInstance) << "the running instance did not answer in time";
    // It accepted the connection, so it runs: this start ends whatever it answered.
    return Asked::Answered;
}

bool SingleInstance::listen()
{
    if (!m_listener) {
        m_listener = std::make_unique<InstanceListener>();
        connect(m_listener.get(), &InstanceListener::raiseRequested, this, &SingleInstance::raiseRequested);
    }
    if (!m_listener->listen(m_serverName))
        return false;
    qCInfo(lcInstance) << "listening on" << m_listener->fullName();
    return true;
}
