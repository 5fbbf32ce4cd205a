#include "data/ProgramInfo.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& titleStore()
{
    static QString title = QStringLiteral("Tickwell");
    return title;
}
QString& helpPathStore()
{
    static QString path;
    return path;
}
} // namespace

int ProgramInfo::versionMajor()
{
    return TICKWELL_VERSION_MAJOR;
}
int ProgramInfo::versionMinor()
{
    return TICKWELL_VERSION_MINOR;
}
int ProgramInfo::versionRevision()
{
    return TICKWELL_VERSION_PATCH;
}
QString ProgramInfo::copyright()
{
    return QStringLiteral(TICKWELL_COPYRIGHT);
}
QString ProgramInfo::supportEmail()
{
    return QStringLiteral(TICKWELL_SUPPORT_EMAIL);
}
QString ProgramInfo::homePage()
{
    return QStringLiteral(TICKWELL_HOME_PAGE);
}

QString ProgramInfo::title()
{
    return titleStore();
}
void ProgramInfo::setTitle(const QString& title)
{
    titleStore() = title;
}

QString ProgramInfo::programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString ProgramInfo::dataFolder()
{
    return dataFolderFor(programFolder());
}

QString ProgramInfo::perUserDataFolder()
{
    // Fixed to "tickwell" rather than the application and organisation names, so that the folder stays
    // the same whatever the program's QCoreApplication names are.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString perUser = QDir(base).filePath(QStringLiteral("tickwell"));
    QDir().mkpath(perUser);
    return perUser;
}

QString ProgramInfo::dataFolderFor(const QString& programFolder)
{
    const QString folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    // A file already beside the program is the user's (a portable copy, or one brought along), and stays in use
    // even where the folder or the file is read-only: it is read, and a save is refused with the reason. Without
    // one, the file lives per user, so that a build tree or an unpacked copy never holds the only schedules and
    // every copy of the program the user runs shares them.
    const QFileInfo beside(QDir(folder).filePath(QStringLiteral("TWell.mdb")));
    if (beside.exists() || beside.isSymLink())
        return folder;
    return perUserDataFolder();
}

QString ProgramInfo::databasePath()
{
    return QDir(dataFolder()).filePath(QStringLiteral("TWell.mdb"));
}

QString ProgramInfo::helpFilePath()
{
    if (helpPathStore().isEmpty())
        return findHelpFile();
    return helpPathStore();
}

void ProgramInfo::setHelpFilePath(const QString& path)
{
    helpPathStore() = path;
}

QString ProgramInfo::findHelpFile()
{
    return findHelpFileFor(programFolder());
}

QString ProgramInfo::findHelpFileFor(const QString& programFolder)
{
    const QString name = QStringLiteral("TWell.hlp");
    const QDir folder(programFolder);
    const QString beside = folder.filePath(name);
    const QStringList candidates = {
        beside,
        // Installed under some prefix: <prefix>/bin/tickwell and <prefix>/share/tickwell/TWell.hlp, wherever
        // the prefix was moved to or chosen at install time.
        QDir::cleanPath(folder.filePath(QStringLiteral("../share/tickwell/") + name)),
        QDir(QStringLiteral(TICKWELL_INSTALL_DATADIR)).filePath(name),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    const QString fromXdg =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("tickwell/") + name);
    if (!fromXdg.isEmpty())
        return fromXdg;
    return beside;
}
