#include "platform/ProgramInfo.h"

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

int ProgramInfo::versionMajor() { return TICKWELL_VERSION_MAJOR; }
int ProgramInfo::versionMinor() { return TICKWELL_VERSION_MINOR; }
int ProgramInfo::versionRevision() { return TICKWELL_VERSION_PATCH; }
QString ProgramInfo::copyright() { return QStringLiteral(TICKWELL_COPYRIGHT); }
QString ProgramInfo::supportEmail() { return QStringLiteral(TICKWELL_SUPPORT_EMAIL); }
QString ProgramInfo::homePage() { return QStringLiteral(TICKWELL_HOME_PAGE); }

QString ProgramInfo::title() { return titleStore(); }
void ProgramInfo::setTitle(const QString& title) { titleStore() = title; }

QString ProgramInfo::programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString ProgramInfo::dataFolder() { return dataFolderFor(programFolder()); }

namespace {
// A program folder that is the bin folder of an install prefix: its data sits in ../share/tickwell.
bool isInstalledLayout(const QString& folder)
{
    const QDir dir(folder);
    if (dir.dirName() != QLatin1String("bin"))
        return false;
    return QFileInfo::exists(dir.filePath(QStringLiteral("../share/tickwell/TWell.hlp")));
}
} // namespace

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
    const QFileInfo info(folder);
    // A system-wide or prefix install keeps the program folder for programs only (and usually read-only);
    // the schedule file then lives per user.
    if (info.isDir() && info.isWritable() && !folder.startsWith(QStringLiteral("/usr/")) &&
        !isInstalledLayout(folder))
        return folder;
    return perUserDataFolder();
}

QString ProgramInfo::databasePath() { return QDir(dataFolder()).filePath(QStringLiteral("TWell.mdb")); }

QString ProgramInfo::helpFilePath()
{
    if (helpPathStore().isEmpty())
        return findHelpFile();
    return helpPathStore();
}

void ProgramInfo::setHelpFilePath(const QString& path) { helpPathStore() = path; }

QString ProgramInfo::findHelpFile() { return findHelpFileFor(programFolder()); }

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
