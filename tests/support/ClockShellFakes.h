#pragma once

#include "data/Settings.h"
#include "platform/gui/HelpSystem.h"
#include "support/RecordingHelp.h"
#include "ui/clock/ClockShell.h"

#include <QList>
#include <QStringList>
#include <QWidget>

// Recording stand-ins for what the clock window and its start-up talk to. All of them append to one shared
// journal (the help system is RecordingHelp, given the journal's entries), so that tests can check the order of the
// start-up steps.
namespace ClockShellFakes {

class Journal
{
public:
    QStringList m_entries;
    void add(const QString& entry) { m_entries << entry; }
};

// The editor's option box as it behaves: ticked at creation; a value that differs from the box's state
// writes the setting; 0 clears the box, every other value ticks it.
class OptionBox final : public AlwaysOnTopOption
{
public:
    OptionBox(Journal& journal, SettingsStore& settings, const QWidget& clock)
        : m_journal(journal), m_settings(settings), m_clock(clock)
    {
    }
    void setAlwaysOnTopValue(int value) override
    {
        m_journal.add(QStringLiteral("option %1").arg(value));
        m_clockVisibleWhenSet = m_clock.isVisible();
        m_clockLeftWhenSet = m_clock.frameGeometry().x();
        const bool ticked = value != 0;
        if (ticked != m_ticked) {
            m_ticked = ticked;
            writeAlwaysOnTop(m_settings, ticked);
        }
    }
    int alwaysOnTopValue() override { return m_ticked ? 1 : 0; }

    Journal& m_journal;
    SettingsStore& m_settings;
    const QWidget& m_clock;
    bool m_ticked = true;
    bool m_clockVisibleWhenSet = true;
    int m_clockLeftWhenSet = -1;
};

class RecordingCommands final : public MenuCommands
{
public:
    explicit RecordingCommands(Journal& journal) : m_journal(journal) {}
    void showHelpContents() override { m_journal.add(QStringLiteral("help contents")); }
    void openSchedules() override { m_journal.add(QStringLiteral("schedules")); }
    void openAllItems() override { m_journal.add(QStringLiteral("all items")); }
    void showRecentReminders() override { m_journal.add(QStringLiteral("recent reminders")); }
    void setTimeDate() override { m_journal.add(QStringLiteral("time/date")); }
    void showAbout() override { m_journal.add(QStringLiteral("about")); }
    bool startsAtLogin() override { return m_startsAtLogin; }
    void setStartAtLogin(bool on) override
    {
        m_journal.add(on ? QStringLiteral("start at login") : QStringLiteral("not at login"));
        m_startsAtLogin = on;
    }
    bool m_startsAtLogin = false;

    Journal& m_journal;
};

} // namespace ClockShellFakes
