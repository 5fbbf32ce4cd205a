#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/EvaluatedRow.h"
#include "engine/Views.h"
#include "platform/Clock.h"

#include <functional>
#include <limits>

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
    // The minute (whole minutes since the stamps' epoch) of the last tick that read the clock; none before the
    // first tick. A pass stands for second 00 of its minute only when the tick before it fell in the minute
    // before: then the pass is merely late. The first pass after start-up, or after the clock jumped, takes the
    // moment as it is, so that a program started again within a minute does not fire that minute's rows twice.
    qint64 m_lastTickMinute = std::numeric_limits<qint64>::min();
};
