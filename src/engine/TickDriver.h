#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/EvaluatedRow.h"
#include "engine/Views.h"
#include "platform/Clock.h"

#include <functional>

// The 500 ms tick of the clock window's Timer1: keeps the windows on the screen, writes the clock labels,
// counts the reminder window down, keeps the navigator caption current, reloads the snapshot when asked and
// runs the minute pass in the first tick of every new minute.
class TickDriver
{
public:
    TickDriver(const Clock& clock, EngineState& state, ScheduleSnapshot& snapshot, const ScreenInfo& screen,
               ClockView& clockWindow, ReminderView& reminder, EditorView& editor, std::function<void()> loadSchedules,
               RowEvaluator& rows, PassFinisher& finisher);

    void tick();

private:
    void countDown();
    void refreshNavigatorCaption();
    void runPass();

    const Clock& m_clock;
    EngineState& m_state;
    ScheduleSnapshot& m_snapshot;
    const ScreenInfo& m_screen;
    ClockView& m_clockWindow;
    ReminderView& m_reminder;
    EditorView& m_editor;
    std::function<void()> m_loadSchedules;
    RowEvaluator& m_rows;
    PassFinisher& m_finisher;
    bool m_loading = false;
};
