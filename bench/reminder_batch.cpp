// A catch-up after a day away over a large table writes thousands of entries into one reminder window in one
// minute pass, on the GUI thread that also drives the clock. These measure how long that thread is held: the
// firing actions writing a batch into the real reminder window, sizing it and showing it, up to its first paint.
//
//   tickwell-bench-reminder [Google Benchmark options]   (any Qt platform; offscreen unless QT_QPA_PLATFORM is set)
#include "engine/FiringActions.h"
#include "platform/gui/Twips.h"
#include "support/FixedScreen.h"
#include "time/DateStamp.h"
#include "ui/reminder/ReminderOwner.h"

#include <QApplication>
#include <QLocale>
#include <benchmark/benchmark.h>

namespace {

class NoBeeps final : public Beeper
{
public:
    void beep(int) override {}
};

class NoBoxes final : public MessageBox
{
public:
    void show(const QString&, const QString&) override {}
};

class NoStarts final : public ProgramStarter
{
public:
    bool start(const QString&, const QString&, int, QString*) override { return false; }
};

class Editor final : public EditorView
{
public:
    bool isVisible() override { return false; }
    qint64 navigatorAbsolutePosition() override { return 0; }
    qint64 navigatorRecordCount() override { return 0; }
    void setNavigatorCaption(const QString&) override {}
    QString displayTimeText() override { return QStringLiteral("50"); }
};

// Message rows of every length a user writes, one reminder each, due over a day: 09:00 onwards, minute by minute.
ScheduleSnapshot messageRows(qsizetype count)
{
    ScheduleSnapshot snapshot;
    snapshot.ScheduleRows.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        snapshot.ScheduleRows.at(Col::MsgFlag, i) = Cell::boolean(true);
        snapshot.ScheduleRows.at(Col::MessageTxt, i) =
            Cell::text(QStringLiteral("Reminder %1: ").arg(i) + QString(int(i % 90), QLatin1Char('x')));
    }
    snapshot.ScheduleRowCount = count;
    return snapshot;
}

void batchWrittenAndShown(benchmark::State& state)
{
    const qsizetype entries = state.range(0);
    // A 1000 px tall screen at 96 DPI.
    FixedScreen screen(1280 * 15.0, 1000 * 15.0);
    const ScheduleSnapshot snapshot = messageRows(entries);
    ReminderOwner owner(screen);
    Editor editor;
    NoBeeps beeper;
    NoBoxes boxes;
    NoStarts starter;
    EngineState engine;
    FiringActions actions(engine, snapshot, screen, owner, editor, beeper, boxes, starter);
    const DateStamp day = MakeDate(2026, 12, 21);

    for (auto _ : state) {
        engine.PassMessageCount = 0;
        engine.PassMoment = day + MakeTime(23, 59, 0);
        engine.PassMinute = engine.PassMoment;
        for (qsizetype i = 0; i < entries; ++i) {
            EvaluatedRow row;
            row.StartAt = day + MakeTime(9, 0, 0) + double(i % 900) / 1440.0;
            row.EndAt = row.StartAt;
            row.IsFinal = true;
            actions.ShowReminder(i, row);
        }
        actions.FinishPass();
        frmMsgOut* window = owner.window();
        window->repaint();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window->isVisible());
        state.PauseTiming();
        owner.discard();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(QStringLiteral("%1 entries").arg(entries).toStdString());
}
BENCHMARK(batchWrittenAndShown)->Arg(1)->Arg(63)->Arg(1000)->Arg(15954)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    Twips::setDpiForTesting(96);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
