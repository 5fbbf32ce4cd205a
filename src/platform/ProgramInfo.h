#pragma once

#include <QString>

// Facts about the running program.
struct ProgramInfo
{
    static QString productName() { return QStringLiteral("TICKWELL"); }
    static int versionMajor();
    static int versionMinor();
    static int versionRevision();
    static QString copyright();
    static QString supportEmail();
    static QString homePage();

    // The program title: "Tickwell" at start; a second instance changes it.
    static QString title();
    static void setTitle(const QString& title);

    // The folder of the executable.
    static QString programFolder();
    // Where TWell.mdb lives: the program folder when it is writable, else the per-user
    // data folder (QStandardPaths::AppDataLocation), created on demand.
    static QString dataFolder();
    static QString databasePath();
    // TWell.hlp beside the executable, else in the installed data folder. Set at start-up.
    static QString helpFilePath();
    static void setHelpFilePath(const QString& path);
    static QString findHelpFile();
};
