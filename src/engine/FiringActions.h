#pragma once

#include "data/ScheduleSnapshot.h"
#include "engine/EngineState.h"
#include "engine/EvaluatedRow.h"
#include "engine/ProgramStarter.h"
#include "engine/Views.h"
#include "platform/MessageBox.h"

#include <QStringList>
#include <optional>

// SplitText without a limit on the pieces: nothing for an empty separator, else the pieces between the
// occurrences of separator, found left to right without overlap.
std::optional<QStringList> SplitText(const QString& text, const QString& separator);

// What a due row does, and the end of every minute pass.
class FiringActions final : public RowActions, public PassFinisher
{
public:
    FiringActions(EngineState& state, const ScheduleSnapshot& snapshot, const ScreenInfo& screen,
                  ReminderView& reminder, EditorView& editor, Beeper& beeper, MessageBox& messages,
                  ProgramStarter& starter);

    void ShowReminder(qsizetype row, const EvaluatedRow& evaluated) override;
    void LaunchProgram(qsizetype row, const EvaluatedRow& evaluated) override;
    void FinishPass() override;

private:
    EngineState& m_state;
    const ScheduleSnapshot& m_snapshot;
    const ScreenInfo& m_screen;
    ReminderView& m_reminder;
    EditorView& m_editor;
    Beeper& m_beeper;
    MessageBox& m_messages;
    ProgramStarter& m_starter;
};
