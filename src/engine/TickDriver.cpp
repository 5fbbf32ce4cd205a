#include "engine/TickDriver.h"

#include <QtGlobal>
#include <cmath>
#include <exception>

namespace {

// Timer1's interval in seconds: the countdown's step.
constexpr double TickSeconds = 0.5;

// The four strict edge tests, each value read afresh so that one correction is seen by the next test.
void KeepInside(WindowGeometry& window, double screenWidth, double screenHeight)
{
    if (window.left() < 0)
        window.setLeft(0);
    if (window.left() > screenWidth - window.width())
        window.setLeft(screenWidth - window.width());
    if (window.top() < 0)
        window.setTop(0);
    if (window.top() > screenHeight - window.height())
        window.setTop(screenHeight - window.height());
}

// m:ss of a countdown; below 0 it reads 0:00, never a negative time.
QString CountdownText(double seconds)
{
    const double shown = seconds > 0.0 ? std::floor(seconds) : 0.0;
    const double minutes = std::floor(shown / 60.0);
    const auto rest = static_cast<qint64>(std::fmod(shown, 60.0));
    return QString::number(minutes, 'f', 0) + QStringLiteral(":") + FormatNumber00(rest);
}

// Whole minutes since the epoch of the stamps, for telling whether two ticks fell in neighbouring minutes.
qint64 MinuteIndex(DateStamp s)
{
    const qint64 seconds = StampSeconds(s);
    return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
}

// A stamp moved back to second 00 of its minute.
DateStamp StartOfMinute(DateStamp s)
{
    return DateOf(s) + MakeTime(HourOf(s), MinuteOf(s), 0);
}

template <typename Step> void Guarded(const char* what, Step&& step)
{
    // Nothing may escape into the event loop: the next tick must come, and with it the next pass.
    try {
        step();
    } catch (const std::exception& e) {
        qWarning("Tickwell: %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("Tickwell: %s failed", what);
    }
}

} // namespace

TickDriver::TickDriver(const Clock& clock, EngineState& state, ScheduleSnapshot& snapshot, const ScreenInfo& screen,
                       ClockView& clockWindow, ReminderView& reminder, EditorView& editor,
                       std::function<void()> loadSchedules, RowEvaluator& rows, PassFinisher& finisher)
    : m_clock(clock), m_state(state), m_snapshot(snapshot), m_screen(screen), m_clockWindow(clockWindow),
      m_reminder(reminder), m_editor(editor), m_loadSchedules(std::move(loadSchedules)), m_rows(rows),
      m_finisher(finisher)
{
}

void TickDriver::tick()
{
    const qint64 previousTickMinute = m_lastTickMinute;
    // The windows and the labels; these go on during a pass that waits in a message box, so the clock
    // keeps running and a reminder window of an earlier batch keeps counting down.
    Guarded("keeping the windows on the screen", [this] {
        const double w = m_screen.widthTwips();
        const double h = m_screen.heightTwips();
        KeepInside(m_reminder, w, h);
        KeepInside(m_clockWindow, w, h);
    });
    Guarded("writing the clock", [this] {
        // One reading for both labels, so that the weekday and the date cannot disagree at midnight.
        const DateStamp now = NowStamp(m_clock);
        m_lastTickMinute = MinuteIndex(now);
        m_clockWindow.setDateCaption(FormatStamp(now, u"ddd, ") + FormatStamp(now, u"medium date"));
        m_clockWindow.setTimeCaption(FormatStamp(now, u"hh:mm:ss"));
    });
    Guarded("counting the reminder window down", [this] { countDown(); });
    Guarded("writing the navigator caption", [this] { refreshNavigatorCaption(); });

    // A tick that the event loop delivers while the pass waits in a modal box must neither replace the
    // snapshot under the running loop, nor clear the pass's entry count, nor start a second pass. The same
    // holds while a load waits in the box that reports an unreadable database: no second load, and no pass
    // on a snapshot that is about to be replaced.
    if (m_state.passRunning || m_loading)
        return;

    if (m_snapshot.ScheduleRowCount == 0) {
        m_loading = true;
        Guarded("loading the schedules", [this] {
            if (m_loadSchedules)
                m_loadSchedules();
        });
        m_loading = false;
    }

    m_state.PassMessageCount = 0;

    // One reading of the clock for the gate and the pass moment, so that the pass moment always lies in the
    // minute stored in LastMinute (two readings either side of a minute boundary would run that minute twice).
    const DateStamp now = NowStamp(m_clock);
    m_lastTickMinute = MinuteIndex(now);
    const int minute = MinuteOf(now);
    if (minute == m_state.LastMinute)
        return;
    m_state.LastMinute = minute;
    // The pass stands for its whole minute when the tick before it saw the minute before: a tick that comes a
    // few seconds late (a busy machine) still fires the rows due at second 00. The first pass after start-up
    // takes the moment as it is: a program closed and started again at 10:17:04 must not fire the rows of
    // 10:17:00 a second time (programs would start twice).
    m_state.PassMoment = previousTickMinute == MinuteIndex(now) - 1 ? StartOfMinute(now) : now;
    runPass();
}

void TickDriver::countDown()
{
    if (!m_reminder.isVisible())
        return;
    m_reminder.setTimeoutCaption(CountdownText(m_state.DisplayCountdown));
    // At or below 0 rather than exactly 0: a display time that is no multiple of the step (7.3) ends too.
    if (m_state.DisplayCountdown <= 0.0)
        m_reminder.discard();
    m_state.DisplayCountdown -= TickSeconds;
}

void TickDriver::refreshNavigatorCaption()
{
    if (!m_editor.isVisible())
        return;
    const QString caption = QString::number(m_editor.navigatorAbsolutePosition() + 1) + QStringLiteral("/") +
                            QString::number(m_editor.navigatorRecordCount());
    if (caption == m_state.LastNavigatorCaption)
        return;
    m_editor.setNavigatorCaption(caption);
    m_state.LastNavigatorCaption = caption;
}

void TickDriver::runPass()
{
    struct Running
    {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(m_state.passRunning);

    const qint64 count = m_snapshot.ScheduleRowCount;
    for (qint64 i = 0; i < count; ++i) {
        // The bound is taken once; the grid guard only keeps a snapshot that shrank anyway from being read
        // past its end.
        if (i >= m_snapshot.ScheduleRows.rows())
            break;
        // A row that fails is skipped; the rows after it still fire.
        Guarded("evaluating a schedule row", [this, i] { m_rows.EvaluateRow(static_cast<qsizetype>(i)); });
    }
    Guarded("finishing the minute pass", [this] { m_finisher.FinishPass(); });
}
