/*
 * Connects the clock's pop-up menu and the always-on-top option to the objects that do the work.
 * Most commands are a single forwarded call on a reference taken at construction, so those objects
 * must outlive this one. Start at Login goes through the autostart entry held here.
 */
#include "ui/clock/ShellServices.h"

#include "data/MessageBox.h"
#include "data/ProgramInfo.h"
#include "platform/gui/HelpSystem.h"
#include "ui/clock/TimeDateSettings.h"
#include "ui/clock/frmAbout.h"
#include "ui/clock/frmRecent.h"
#include "ui/editor/EditorOwner.h"
#include "ui/list/AllItemsOwner.h"

#include <QCoreApplication>

void EditorAlwaysOnTop::setAlwaysOnTopValue(int value)
{
    m_editor.setAlwaysOnTopValue(value);
}

int EditorAlwaysOnTop::alwaysOnTopValue()
{
    return m_editor.alwaysOnTopValue();
}

void ClockMenuCommands::showHelpContents()
{
    m_editor.window();
    m_help.showContents();
}

void ClockMenuCommands::openSchedules()
{
    m_editor.openSchedules();
}

void ClockMenuCommands::openAllItems()
{
    m_allItems.showAllItems();
}

// Needs the QCoreApplication to exist already, since the program's path is read from it here.
ClockMenuCommands::ClockMenuCommands(EditorOwner& editor, AllItemsOwner& allItems, HelpSystem& help, AboutOwner& about,
                                     MessageBox& messages, const QString& autostartPath)
    : m_editor(editor), m_allItems(allItems), m_help(help), m_about(about), m_messages(messages),
      // This program as it runs now: the installed one, or the build that was started.
      m_autostart(autostartPath.isEmpty() ? AutostartEntry::defaultPath() : autostartPath,
                  QCoreApplication::applicationFilePath())
{
}

bool ClockMenuCommands::startsAtLogin()
{
    return m_autostart.startsProgram();
}

void ClockMenuCommands::setStartAtLogin(bool on)
{
    // Both calls report failure by returning false, and the reason they leave in error becomes the
    // message text.
    QString error;
    if (!(on ? m_autostart.enable(&error) : m_autostart.disable(&error)))
        m_messages.show(error, ProgramInfo::title());
}

void ClockMenuCommands::setTimeDate()
{
    // The result can be ignored because a failed start has already shown its own message box.
    startTimeDateSettings(m_messages);
}

void ClockMenuCommands::showAbout()
{
    m_about.showAbout();
}

void ClockMenuCommands::showRecentReminders()
{
    // Stays null until setRecent is called.
    if (m_recent)
        m_recent->showRecent();
}
