// The tick runs twice a second for as long as the program runs: its steps outside the minute pass must stay
// cheap. These measure one tick without a pass (the common case) and one with a pass over an empty table.

#include "engine/TickDriver.h"
#include "support/FixedScreen.h"

#include <benchmark/benchmark.h>

namespace {

template <typename View> class Geometry : public View
{
public:
    double left() override { return m_left; }
    double top() override { return 0; }
    double width() override { return 5250; }
    double height() override { return 3330; }
    void setLeft(double twips) override { m_left = twips; }
    void setTop(double) override {}

private:
    double m_left = -15;
};

class ClockWindow final : public Geometry<ClockView>
{
public:
    void setDateCaption(const QString& text) override { m_date = text; }
    void setTimeCaption(const QString& text) override { m_time = text; }

private:
    QString m_date, m_time;
};

class ReminderWindow final : public Geometry<ReminderView>
{
public:
    bool isVisible() override { return true; }
    void discard() override {}
    void show() override {}
    void setCaption(const QString&) override {}
    void setOuterHeight(double) override {}
    double clientWidth() override { return 5160; }
    double clientHeight() override { return 2925; }
    double frameWidth() override { return 5004; }
    double frameHeight() override { return 684; }
    void setFramePosition(double, double) override {}
    void setTimeoutCaption(const QString& text) override { m_label = text; }
    void setTextColour(int, int, int) override {}
    void setBold(bool) override {}
    void writeAt(int, const QString&, bool) override {}
    double writtenHeight() override { return 0; }
    void addPlainLine(const QString&) override {}

private:
    QString m_label;
};

class Editor final : public EditorView
{
public:
    bool isVisible() override { return true; }
    qint64 navigatorAbsolutePosition() override { return 2; }
    qint64 navigatorRecordCount() override { return 10; }
    void setNavigatorCaption(const QString&) override {}
    QString displayTimeText() override { return QStringLiteral("50"); }
};

class NoRows final : public RowEvaluator, public PassFinisher
{
public:
    RowDecision decide(qsizetype) override { return {}; }
    void carryOut(qsizetype, const RowDecision&) override {}
    void FinishPass() override {}
};

// One tick driver over recording windows, at 10:30 on a December day.
struct TickRig
{
    ManualClock clock{MakeDate(2026, 12, 20) + MakeTime(10, 30, 0)};
    EngineState state;
    ScheduleSnapshot snapshot;
    FixedScreen screen{28800, 16200};
    ClockWindow clockWindow;
    ReminderWindow reminder;
    Editor editor;
    NoRows rows;
    TickDriver driver{clock, state, snapshot, screen, clockWindow, reminder, editor, [] { return true; }, rows, rows};
};

void BM_TickWithoutPass(benchmark::State& s)
{
    TickRig rig;
    rig.snapshot.ScheduleRowCount = 1;
    // The minute is done already: no pass.
    rig.driver.ledger().setLastPassMinute(minuteNumber(rig.clock.now()));
    for (auto _ : s) {
        rig.state.DisplayCountdown = 50;
        rig.driver.tick();
    }
}
BENCHMARK(BM_TickWithoutPass);

void BM_TickWithEmptyPass(benchmark::State& s)
{
    TickRig rig;
    for (auto _ : s) {
        // The minute before is the last one done: a pass of one minute.
        rig.driver.ledger().setLastPassMinute(minuteNumber(rig.clock.now()) - 1);
        rig.driver.tick();
    }
}
BENCHMARK(BM_TickWithEmptyPass);

} // namespace
