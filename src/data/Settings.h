#pragma once

#include <QString>

// The per-user settings store: application "TWell", text values by section and key, in an INI file
// (QSettings, user scope). The constructor takes the file path, so tests point it at a temporary file.
class SettingsStore
{
public:
    // The user's own file: QSettings(IniFormat, UserScope, "TWell").
    static QString defaultPath();
    explicit SettingsStore(QString iniPath = defaultPath());

    QString read(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    void write(const QString& section, const QString& key, const QString& value);
    void remove(const QString& section, const QString& key);

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// Start-up's reading of "AlwaysOnTop" in section "General": an earlier "True"/"False" value is deleted
// first, then the key is read with default "1"; anything but "0" and "1" reads as 1.
int readAlwaysOnTopAtStartup(SettingsStore& settings);
// The editor's option box writes "1" or "0" on every change.
void writeAlwaysOnTop(SettingsStore& settings, bool onTop);

// "CatchUpMinutes" in section "General": how many minutes back the minute ledger catches missed minutes up
// (default 1440, a day; 0 turns catch-up off). A value that is no whole number from 0 up reads as the default;
// more than a year reads as a year.
int ReadCatchUpMinutes(const SettingsStore& settings);
inline constexpr int DefaultCatchUpMinutes = 1440;
inline constexpr int MaxCatchUpMinutes = 366 * 1440;

// "SnoozeMinutes" in section "General": the interval of the reminder window's Snooze button (default 10). A value
// that is no whole number from 1 to 1440 reads as the default.
int ReadSnoozeMinutes(const SettingsStore& settings);
inline constexpr int DefaultSnoozeMinutes = 10;

// "HistoryDays" in section "General": how many days the history of firings keeps (default 30). A value that is no
// whole number from 1 to 3660 reads as the default.
int ReadHistoryDays(const SettingsStore& settings);
inline constexpr int DefaultHistoryDays = 30;

// "Notify" in section "General": where a reminder shows. "Window" (the default) in the reminder window alone,
// "Both" in the window and as a desktop notification. Read without regard to case or blanks around it; any other
// value reads as "Window".
enum class NotifyMode
{
    Window,
    Both
};
NotifyMode ReadNotifyMode(const SettingsStore& settings);

// "DisplaySeconds" in section "General": the editor's Message Display Time as the user typed it, so that it is
// the same at the next start. Absent, it is "50"; the reminder window reads the number at its start.
QString ReadDisplaySeconds(const SettingsStore& settings);
void WriteDisplaySeconds(SettingsStore& settings, const QString& text);
inline constexpr char DefaultDisplaySeconds[] = "50";
