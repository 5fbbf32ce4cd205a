#include "engine/TickDriver.h"

#include "data/LedgerStateFile.h"
#include "engine/CatchUpCut.h"
#include "engine/FiringActions.h"
#include "engine/ReminderLog.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Timer1's interval in seconds: the countdown's step.
constexpr double TickSeconds = 0.5;

// The four strict edge tests, each value read afresh so that one correction is seen by the next test.
void keepInside(WindowGeometry& window, double screenWidth, double screenHeight)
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
QString countdownText(double seconds)
{
    const double shown = seconds > 0.0 ? std::floor(seconds) : 0.0;
    const double minutes = std::floor(shown / 60.0);
    const auto rest = static_cast<qint64>(std::fmod(shown, 60.0));
    return QString::number(minutes, 'f', 0) + QStringLiteral(":") + formatNumber00(rest);
}

template <typename Step> void guarded(const char* what, Step&& step)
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
                       std::function<bool()> loadSchedules, RowEvaluator& rows, PassFinisher& finisher)
    : m_clock(clock), m_state(state), m_snapshot(snapshot), m_screen(screen), m_clockWindow(clockWindow),
      m_reminder(reminder), m_editor(editor), m_loadSchedules(std::move(loadSchedules)), m_rows(rows),
      m_finisher(finisher), m_scan(state, rows)
{
    m_scan.useSearch(&m_snapshot);
}

void TickDriver::tick()
{
    // The windows and the labels; these go on during a pass that waits in a message box, and between the steps
    // of a long catch-up, so the clock keeps running and a reminder window of an earlier batch keeps counting
    // down.
    guarded("keeping the windows on the screen", [this] {
        const double w = m_screen.widthTwips();
        const double h = m_screen.heightTwips();
        keepInside(m_reminder, w, h);
        keepInside(m_clockWindow, w, h);
    });
    guarded("writing the clock", [this] {
        // One reading for both labels, so that the weekday and the date cannot disagree at midnight.
        const DateStamp now = NowStamp(m_clock);
        m_clockWindow.setDateCaption(FormatStamp(now, u"ddd, ") + FormatStamp(now, u"medium date"));
        m_clockWindow.setTimeCaption(FormatStamp(now, u"hh:mm:ss"));
    });
    guarded("counting the reminder window down", [this] { countDown(); });
    guarded("writing the navigator caption", [this] { refreshNavigatorCaption(); });

    // A tick that the event loop delivers while the pass waits in a modal box must neither replace the
    // snapshot under the running loop, nor clear the pass's entry count, nor start a second pass. The same
    // holds while a load waits in a box of its own: no second load, and no pass on a snapshot that is about to
    // be replaced.
    if (m_state.passRunning || m_loading)
        return;

    // A catch-up spread over ticks goes on where it stopped, on the snapshot it started on: no reload until its
    // firings are done.
    if (!m_scan.active()) {
        reloadIfAsked();
        m_state.PassMessageCount = 0;
        restoreLedger();
        // The minute gate: one reading of the clock for the gate and the pass moments, so that the pass always
        // stands for the minute the ledger records.
        const DateStamp now = NowStamp(m_clock);
        const std::optional<MinuteRange> range = m_ledger.dueRange(now);
        if (!range)
            return;
        m_state.LastMinute = MinuteOf(now);
        m_scan.start(*range, static_cast<qsizetype>(m_snapshot.ScheduleRowCount));
    }
    // A single minute is always asked about in one tick, however many rows there are.
    const qint64 budget = std::max<qint64>(CatchUpQuestionsPerTick, m_snapshot.ScheduleRowCount);
    bool done = true;
    guarded("looking for the rows due", [&] { done = m_scan.step(budget); });
    if (done)
        finishPass();
}

void TickDriver::reloadIfAsked()
{
    if (m_loadFailed) {
        // After a failure the last good rows go on firing; the file is tried again every few seconds, and at
        // once when a reload is asked for (the user clicked the clock).
        const bool asked = m_snapshot.ScheduleRowCount != m_countAfterFailure;
        if (--m_ticksUntilRetry > 0 && !asked)
            return;
    } else if (m_snapshot.ScheduleRowCount != 0 || !m_snapshot.reloadWanted) {
        // An empty table keeps the count at 0 after its load; it is read again when something asks (a change
        // of the file, the clock's focus, the editor's save), not at every tick.
        return;
    }
    m_loading = true;
    bool loaded = false;
    guarded("loading the schedules", [&] { loaded = !m_loadSchedules || m_loadSchedules(); });
    m_loading = false;
    m_loadFailed = !loaded;
    m_ticksUntilRetry = LoadRetryTicks;
    m_countAfterFailure = m_snapshot.ScheduleRowCount;
}

void TickDriver::restoreLedger()
{
    if (m_ledgerRestored)
        return;
    m_ledgerRestored = true;
    if (!m_store)
        return;
    guarded("reading the minute ledger", [this] {
        const std::optional<DateStamp> last = m_store->readLastPassMinute();
        // A record that cannot be written again cannot move forward either: every start would catch up from
        // the same old minute and fire again what it fired before. Such a ledger counts as none, and the first
        // pass takes the moment as it is.
        if (last && m_store->writeLastPassMinute(*last))
            m_ledger.setLastPassMinute(minuteNumber(*last));
    });
}

void TickDriver::finishPass()
{
    const MinuteRange range = m_scan.range();
    const std::vector<DueFiring> firings = m_scan.firings();
    m_scan.cancel();

    struct Running
    {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(m_state.passRunning);

    const DateStamp passMoment = range.exactMoment ? *range.exactMoment : minuteStamp(range.last);
    // The minutes the catch-up limit left out: from the one after the last pass to the one before the range.
    std::optional<qint64> notRunFrom;
    if (const std::optional<qint64>& last = m_ledger.lastPassMinute();
        last && !range.exactMoment && *last + 1 < range.first)
        notRunFrom = *last + 1;
    if (!m_log || !m_returning) {
        FireDue(firings, passMoment, m_state, m_rows, &m_finisher);
    } else {
        // A row that fires by its own rules shows itself: its snoozes are not shown besides.
        guarded("dropping the snoozes of the rows due", [&] {
            for (const DueFiring& firing : firings)
                m_log->rowFired(m_snapshot.ScheduleRows, firing.row);
        });
        FireDue(firings, passMoment, m_state, m_rows, nullptr);
        guarded("showing the snoozed reminders", [&] { returnSnoozes(range, notRunFrom, passMoment); });
        if (notRunFrom)
            guarded("recording the minutes not caught up", [&] { noteCutCatchUp(range, *notRunFrom); });
        m_state.PassMoment = passMoment;
        guarded("finishing the minute pass", [&] { m_finisher.FinishPass(); });
    }
    // The minute is done before anything is written: a store that fails changes nothing in this run.
    m_ledger.setLastPassMinute(range.last);
    if (m_store)
        guarded("writing the minute ledger", [&] { m_store->writeLastPassMinute(minuteStamp(range.last)); });
}

void TickDriver::returnSnoozes(const MinuteRange& range, std::optional<qint64> notRunFrom, DateStamp passMoment)
{
    const std::vector<PendingSnooze> due =
        m_log->takeDue(range.last, m_snapshot.ScheduleRows, static_cast<qsizetype>(m_snapshot.ScheduleRowCount));
    m_state.PassMinute = passMoment;
    for (const PendingSnooze& snooze : due) {
        // Back in the minutes the catch-up limit left out: never shown, like a row due then.
        if (notRunFrom && minuteNumber(snooze.back) < range.first) {
            m_log->missed(snooze.row, snooze.back, minuteStamp(range.last), snooze.text, true);
            continue;
        }
        m_state.PassMoment = minuteNumber(snooze.back) < minuteNumber(passMoment) ? snooze.back : passMoment;
        guarded("showing a snoozed reminder", [&] { m_returning->ShowSnoozed(snooze); });
    }
    m_state.PassMoment = passMoment;
}

void TickDriver::noteCutCatchUp(const MinuteRange& range, qint64 notRunFrom)
{
    const auto& grid = m_snapshot.ScheduleRows;
    for (const DueFiring& firing : latestFiringsBetween(m_snapshot, notRunFrom, range.first - 1)) {
        if (firing.row >= grid.rows())
            continue;
        m_log->missed(firing.row, firing.moment, minuteStamp(range.last), grid.at(Col::MessageTxt, firing.row).toText(),
                      grid.at(Col::MsgFlag, firing.row).isTrue());
    }
    m_returning->WriteNote(catchUpCutNote(notRunFrom, range.last, range.first));
}

void TickDriver::countDown()
{
    if (!m_reminder.isVisible())
        return;
    m_reminder.setTimeoutCaption(countdownText(m_state.DisplayCountdown));
    // At or below 0 rather than exactly 0: a display time that is no multiple of the step (7.3) ends too.
    if (m_state.DisplayCountdown <= 0.0) {
        m_reminder.discard();
        if (m_log)
            m_log->batchClosed(FiringOutcome::Timeout, NowStamp(m_clock));
    }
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
