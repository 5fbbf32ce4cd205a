#pragma once

#include "platform/AutostartEntry.h"
#include "ui/clock/ClockShell.h"

class AboutOwner;
class AllItemsOwner;
class EditorOwner;
class HelpSystem;
class MessageBox;
class RecentOwner;

// The editor's option box chkAlwaysOnTop, as start-up puts the setting into it.
class EditorAlwaysOnTop final : public AlwaysOnTopOption
{
public:
    explicit EditorAlwaysOnTop(EditorOwner& editor) : m_editor(editor) {}
    void setAlwaysOnTopValue(int value) override;
    int alwaysOnTopValue() override;

private:
    EditorOwner& m_editor;
};

// The pop-up menu's commands over the program's windows. None of them waits for what it starts or shows.
class ClockMenuCommands final : public MenuCommands
{
public:
    // autostartPath: the desktop's autostart entry for this program (empty: the user's own).
    ClockMenuCommands(EditorOwner& editor, AllItemsOwner& allItems, HelpSystem& help, AboutOwner& about,
                      MessageBox& messages, const QString& autostartPath = QString());
    // The help file's contents; the editor window, which owns the help request, is created when it does
    // not exist.
    void showHelpContents() override;
    void openSchedules() override;
    void openAllItems() override;
    void setTimeDate() override;
    void showAbout() override;
    void showRecentReminders() override;
    bool startsAtLogin() override;
    void setStartAtLogin(bool on) override;
    // The Recent Reminders window; without one the entry does nothing.
    void setRecent(RecentOwner* recent) { m_recent = recent; }

private:
    RecentOwner* m_recent = nullptr;
    EditorOwner& m_editor;
    AllItemsOwner& m_allItems;
    HelpSystem& m_help;
    AboutOwner& m_about;
    MessageBox& m_messages;
    AutostartEntry m_autostart;
};
