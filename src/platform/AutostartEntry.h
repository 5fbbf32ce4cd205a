#pragma once

#include <QString>

// The desktop's autostart entry that starts Tickwell at login: $XDG_CONFIG_HOME/autostart/tickwell.desktop
// (~/.config/autostart/ without the variable), as the desktops that follow the XDG autostart rules read it.
// Tickwell marks the file it writes (X-Tickwell-Autostart=true) and only ever replaces or removes such a file: a
// file of that name that the user or another program wrote is left as it is.
class AutostartEntry
{
public:
    static QString defaultPath();
    // path: the entry's file; program: the absolute path of the program it starts (this program's own).
    AutostartEntry(QString path, QString program);

    // True when the file is there, the desktop would start it (not Hidden, not turned off by
    // X-GNOME-Autostart-enabled=false) and its command starts program.
    bool startsProgram() const;
    // True when the file is there and carries Tickwell's mark.
    bool writtenByTickwell() const;

    // Writes the entry, through a temporary file renamed into place, unless one that starts the program is there
    // already. False with a plain reason in *error when it cannot (a folder that cannot be made or written, a
    // file of that name that Tickwell did not write).
    bool enable(QString* error);
    // Removes the entry that Tickwell wrote; no file is no error. False with a plain reason in *error when the
    // file is not Tickwell's or cannot be removed.
    bool disable(QString* error);

    // The entry's text for program. Empty when the path cannot be written into a desktop entry's Exec so that
    // the desktops start it (a control character or a % in it).
    static QByteArray contents(const QString& program);
    // program as one argument of a desktop entry's Exec value: quoted, with the characters that must be
    // escaped inside the quotes escaped, then written as a string value (backslashes doubled, % as %%).
    static QString execArgument(const QString& program);
    // The arguments of an Exec value as the desktop reads them (the string value's escapes undone, then the
    // quoting), for a check of what a file starts. Field codes are kept as they are.
    static QStringList execArguments(const QString& value);

    const QString& path() const { return m_path; }
    const QString& program() const { return m_program; }

private:
    QString m_path;
    QString m_program;
};
