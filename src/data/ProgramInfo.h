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
    // Where TWell.mdb lives: the program folder when a TWell.mdb is already there (even read-only), else the
    // per-user data folder ~/.local/share/tickwell ($XDG_DATA_HOME/tickwell), created on demand.
    static QString dataFolder();
    static QString dataFolderFor(const QString& programFolder);
    static QString perUserDataFolder();
    static QString databasePath();
    // TWell.hlp beside the executable, else in the installed data folder. Set at start-up.
    static QString helpFilePath();
    static void setHelpFilePath(const QString& path);
    static QString findHelpFile();
    // TWell.hlp for a given program folder: beside it, in ../share/tickwell (an install under any prefix),
    // in the data folder fixed at build time, or in the XDG data folders; beside it when found nowhere.
    static QString findHelpFileFor(const QString& programFolder);
};
