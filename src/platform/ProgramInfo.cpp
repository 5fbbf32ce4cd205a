/*
 * Works out where the program's files are and holds the few facts about it that can change at run
 * time. The database path is derived from the program folder afresh at each call. The title and
 * the help path are shared by the whole process, and a setter replaces them for every later
 * reader.
 */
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

QString ProgramInfo::dataFolder()
{
    const QString folder = programFolder();
    // The prefix test covers a run as root, to whom /usr/bin is writable; a folder such as
    // /opt/tickwell goes by its permissions alone.
    const QFileInfo info(folder);
    // A system-wide install leaves the program folder read-only; the schedule file then lives per user.
    if (info.isDir() && info.isWritable() && !folder.startsWith(QStringLiteral("/usr/")))
        return folder;
    QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (perUser.isEmpty())
        perUser = QDir::homePath() + QStringLiteral("/.local/share/tickwell");
    QDir().mkpath(perUser);
    return perUser;
}

QString ProgramInfo::databasePath() { return QDir(dataFolder()).filePath(QStringLiteral("TWell.mdb")); }

QString ProgramInfo::helpFilePath()
{
    // The result of the search is not stored, so until a path is set each call looks at the disk
    // again.
    if (helpPathStore().isEmpty())
        return findHelpFile();
    return helpPathStore();
}

void ProgramInfo::setHelpFilePath(const QString& path) { helpPathStore() = path; }

QString ProgramInfo::findHelpFile()
{
    const QString beside = QDir(programFolder()).filePath(QStringLiteral("TWell.hlp"));
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir(QStringLiteral(TICKWELL_INSTALL_DATADIR)).filePath(QStringLiteral("TWell.hlp"));
    if (QFileInfo::exists(installed))
        return installed;
    // With neither file present the caller still gets a path, so a returned path does not prove
    // that the file exists.
    return beside;
}
