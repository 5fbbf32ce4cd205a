#include "ui/clock/ShellServices.h"

#include "platform/gui/HelpSystem.h"
#include "ui/clock/TimeDateSettings.h"
#include "ui/clock/frmAbout.h"
#include "ui/clock/frmRecent.h"
#include "ui/editor/EditorOwner.h"
#include "ui/list/AllItemsOwner.h"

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

void ClockMenuCommands::setTimeDate()
{
    startTimeDateSettings(m_messages);
}

void ClockMenuCommands::showAbout()
{
    m_about.showAbout();
}

void ClockMenuCommands::showRecentReminders()
{
    if (m_recent)
        m_recent->showRecent();
}
