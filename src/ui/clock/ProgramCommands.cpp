/*
 * Hands each menu command, and the always-on-top value, straight to the object that carries it
 * out.
 */
#include "ui/clock/ProgramCommands.h"

#include "platform/gui/HelpSystem.h"
#include "ui/clock/TimeDateSettings.h"
#include "ui/clock/frmAbout.h"
#include "ui/editor/EditorOwner.h"

void EditorAlwaysOnTop::setAlwaysOnTopValue(int value)
{
    m_editor.setAlwaysOnTopValue(value);
}

int EditorAlwaysOnTop::alwaysOnTopValue()
{
    return m_editor.alwaysOnTopValue();
}

void ProgramMenuCommands::showHelpContents()
{
    // Called for its effect, with the result dropped: the editor window has to be there before
    // help is shown.
    m_editor.window();
    m_help.showContents();
}

void ProgramMenuCommands::openSchedules()
{
    m_editor.openSchedules();
}

void ProgramMenuCommands::setTimeDate()
{
    startTimeDateSettings(m_messages);
}

void ProgramMenuCommands::showAbout()
{
    m_about.showAbout();
}
