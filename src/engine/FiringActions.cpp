#include "engine/FiringActions.h"

#include "data/ProgramInfo.h"
#include "engine/RowDecision.h"

#include <cmath>

namespace {

// The entry's colours on the reminder canvas.
struct Rgb
{
    int red, green, blue;
};
constexpr Rgb DatesColour{127, 0, 127};
constexpr Rgb FinalMessageColour{255, 0, 255};
constexpr Rgb MessageColour{0, 0, 255};
constexpr Rgb RuleColour{255, 0, 0};
constexpr int RuleLength = 104;
constexpr double DefaultDisplaySeconds = 120.0;

// Each entry is given 600 twips for its three lines, and 400 more for the title bar and borders.
constexpr double EntryHeightTwips = 600.0;
constexpr double WindowAllowanceTwips = 400.0;
constexpr double FrameBottomGapTwips = 100.0;
constexpr int BeepCount = 5;

// A number as the decimal text of the entry: 0, 2, 1.5; never an exponent for the counts people type.
QString decimalText(double n)
{
    if (!std::isfinite(n))
        return QString::number(n);
    if (n == std::floor(n) && std::fabs(n) < 1e15)
        return QString::number(static_cast<qint64>(n));
    QString text = QString::number(n, 'f', 10);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// What a caught-up entry adds after its message: when it fell due, so that a reminder shown late says so. The
// time alone on the day of the pass, with the date before that. Nothing for an entry due in the pass's own minute.
QString dueMark(DateStamp dueAt, DateStamp passMoment)
{
    if (stampSeconds(dueAt) / 60 >= stampSeconds(passMoment) / 60)
        return QString();
    const QString when = sameSecond(DateOf(dueAt), DateOf(passMoment))
                             ? FormatStamp(dueAt, u"hh:mm")
                             : FormatStamp(dueAt, u"short date") + QStringLiteral(" ") + FormatStamp(dueAt, u"hh:mm");
    return QStringLiteral("  (due ") + when + QStringLiteral(")");
}

// A minute as an entry names it: the time alone on the day of the pass, with the date before it on another day.
QString minuteMark(DateStamp minute, DateStamp passMoment)
{
    return sameSecond(DateOf(minute), DateOf(passMoment))
               ? FormatStamp(minute, u"hh:mm")
               : FormatStamp(minute, u"short date") + QStringLiteral(" ") + FormatStamp(minute, u"hh:mm");
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

} // namespace

std::optional<QStringList> SplitText(const QString& text, const QString& separator)
{
    if (separator.isEmpty())
        return std::nullopt;
    // Qt's split finds the occurrences left to right without overlap and keeps empty pieces.
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString programPathOf(const QString& commandLine)
{
    if (commandLine.startsWith(QLatin1Char('"'))) {
        const auto pieces = SplitText(commandLine, QStringLiteral("\""));
        return pieces && pieces->size() >= 2 ? pieces->at(1) : QString();
    }
    const auto pieces = SplitText(commandLine, QStringLiteral(" "));
    return pieces && !pieces->isEmpty() ? pieces->at(0) : QString();
}

QString programFolderOf(const QString& programPath, bool windowsRules)
{
    if (!windowsRules) {
        const auto slash = programPath.lastIndexOf(QLatin1Char('/'));
        return slash >= 0 ? programPath.left(slash + 1) : QString();
    }
    const auto backslash = programPath.lastIndexOf(QLatin1Char('\\'));
    if (backslash >= 0)
        // A prefix of the path: it carries the path's drive when the path has one.
        return programPath.left(backslash + 1);
    if (programPath.contains(QLatin1Char(':')))
        return programPath.left(2);
    return QString();
}

int showCodeOf(const Cell& runWindow)
{
    if (runWindow.isText()) {
        if (runWindow.textValue() == QLatin1String("Minimized"))
            return ShowCode::Minimized;
        if (runWindow.textValue() == QLatin1String("Maximized"))
            return ShowCode::Maximized;
    }
    return ShowCode::Normal;
}

double leadingNumber(const QString& text)
{
    // Blanks are dropped wherever they stand, so "  30", "3 0" and "30 secs" all read 30.
    QString number;
    qsizetype i = 0;
    const auto n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text.at(i)))
            ++i;
    };
    skipBlanks();
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        number += text.at(i++);
        skipBlanks();
    }
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (isBlank(c))
            continue;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
            number += c;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            number += c;
        } else {
            break;
        }
    }
    if (!digits)
        return 0.0;
    // An exponent counts only when digits follow it: "30e" is 30, "3e1" is 30.
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            exponent += text.at(j++);
        bool expDigits = false;
        for (; j < n && text.at(j) >= QLatin1Char('0') && text.at(j) <= QLatin1Char('9'); ++j) {
            exponent += text.at(j);
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

FiringActions::FiringActions(EngineState& state, const ScheduleSnapshot& snapshot, const ScreenInfo& screen,
                             ReminderView& reminder, EditorView& editor, Beeper& beeper, MessageBox& messages,
                             ProgramStarter& starter)
    : m_state(state), m_snapshot(snapshot), m_screen(screen), m_reminder(reminder), m_editor(editor), m_beeper(beeper),
      m_messages(messages), m_starter(starter)
{
}

void FiringActions::startBatchIfNone()
{
    if (m_state.PassMessageCount != 0)
        return;
    // A batch starts on a fresh window, so it never lists the reminders of an earlier pass.
    if (m_log)
        m_log->batchStarts(m_state.PassMinute);
    m_reminder.discard();
    const double seconds = leadingNumber(m_editor.displayTimeText());
    m_state.DisplayCountdown = seconds > 0.0 ? seconds : DefaultDisplaySeconds;
    m_reminder.setOuterHeight(m_screen.heightTwips());
}

void FiringActions::ShowReminder(qsizetype row, const EvaluatedRow& evaluated)
{
    const auto& grid = m_snapshot.ScheduleRows;
    const QString message = row >= 0 && row < grid.rows() ? grid.at(Col::MessageTxt, row).toText() : QString();
    writeEntry(row, evaluated, message, dueMark(m_state.PassMoment, m_state.PassMinute), m_state.PassMoment);
}

void FiringActions::ShowSnoozed(const PendingSnooze& snooze)
{
    const auto& grid = m_snapshot.ScheduleRows;
    EvaluatedRow evaluated;
    QString message = snooze.text;
    if (snooze.row >= 0 && snooze.row < grid.rows()) {
        const DecodedRow decoded = decodeRow(grid, snooze.row);
        evaluated = {decoded.StartAt, decoded.EndAt, decoded.RepeatSpan, decoded.CycleNo, decoded.CyclePeriod, false};
        message = grid.at(Col::MessageTxt, snooze.row).toText();
    }
    evaluated.IsFinal = snooze.IsFinal;
    writeEntry(snooze.row, evaluated, message,
               dueMark(m_state.PassMoment, m_state.PassMinute) + QStringLiteral("  (snoozed from ") +
                   minuteMark(snooze.due, m_state.PassMinute) + QStringLiteral(")"),
               snooze.due);
}

void FiringActions::WriteNote(const QString& text)
{
    if (m_state.PassMessageCount == 0)
        return;
    m_reminder.setBold(false);
    m_reminder.setTextColour(0, 0, 0);
    m_reminder.writeAt(2, text, true);
    m_reminder.addPlainLine(text);
}

bool FiringActions::ShowAgain(const HistoryEntry& entry, DateStamp now)
{
    if (m_state.passRunning)
        return false;
    m_state.PassMessageCount = 0;
    m_state.PassMoment = m_state.PassMinute = minuteStamp(minuteNumber(now));
    const auto& grid = m_snapshot.ScheduleRows;
    EvaluatedRow evaluated{entry.due, entry.due, 0.0, 0.0, Cell(), false};
    // The row as it stands now, where it still holds this text.
    if (entry.row >= 0 && entry.row < grid.rows() && grid.at(Col::MessageTxt, entry.row).toText() == entry.text) {
        const DecodedRow decoded = decodeRow(grid, entry.row);
        if (decoded.readable)
            evaluated = {decoded.StartAt, decoded.EndAt,       decoded.RepeatSpan,
                         decoded.CycleNo, decoded.CyclePeriod, false};
    }
    writeEntry(entry.row, evaluated, entry.text,
               QStringLiteral("  (shown again; due ") + minuteMark(entry.due, m_state.PassMinute) + QStringLiteral(")"),
               entry.due);
    m_quiet = true;
    FinishPass();
    m_quiet = false;
    m_state.PassMessageCount = 0;
    return true;
}

void FiringActions::writeEntry(qsizetype row, const EvaluatedRow& evaluated, const QString& message,
                               const QString& marks, DateStamp firstDue)
{
    startBatchIfNone();
    ++m_state.PassMessageCount;

    const QString space = QStringLiteral(" ");

    m_reminder.setTextColour(DatesColour.red, DatesColour.green, DatesColour.blue);
    m_reminder.setBold(false);
    m_reminder.writeAt(2,
                       QStringLiteral("1st: ") + FormatStamp(evaluated.StartAt, u"short date") + space +
                           FormatStamp(evaluated.StartAt, u"short time"),
                       false);
    m_reminder.writeAt(24,
                       QStringLiteral("[") + FormatStamp(evaluated.RepeatSpan, u"hh:mm") + QStringLiteral("/") +
                           decimalText(evaluated.CycleNo) + evaluated.CyclePeriod.toText() + QStringLiteral("]"),
                       false);
    m_reminder.writeAt(44,
                       QStringLiteral("Last: ") + FormatStamp(evaluated.EndAt, u"short Date") + space +
                           FormatStamp(evaluated.EndAt, u"short time"),
                       true);

    const Rgb messageColour = evaluated.IsFinal ? FinalMessageColour : MessageColour;
    m_reminder.setTextColour(messageColour.red, messageColour.green, messageColour.blue);
    m_reminder.setBold(true);
    m_reminder.writeAt(5, message + marks, true);
    m_reminder.addPlainLine(message + marks);

    m_reminder.setBold(false);
    m_reminder.setTextColour(RuleColour.red, RuleColour.green, RuleColour.blue);
    m_reminder.writeAt(2, QString(RuleLength, QLatin1Char('-')), true);

    if (m_log) {
        const auto& grid = m_snapshot.ScheduleRows;
        m_log->entryShown({row, minuteStamp(minuteNumber(m_state.PassMoment)),
                           minuteStamp(minuteNumber(m_state.PassMinute)), firstDue, message, rowFingerprint(grid, row),
                           evaluated.IsFinal});
    }
}

void FiringActions::LaunchProgram(qsizetype row, const EvaluatedRow&)
{
    const auto& grid = m_snapshot.ScheduleRows;
    if (row < 0 || row >= grid.rows()) {
        reportFailedStart(QString(), QString());
        return;
    }
    const QString commandLine = grid.at(Col::MessageTxt, row).toText();
    const int showCode = showCodeOf(grid.at(Col::RunWindow, row));
    const QString folder = programFolderOf(programPathOf(commandLine), m_windowsRules);

    QString error;
    const bool started = m_starter.start(commandLine, folder, showCode, &error);
    if (m_log)
        m_log->programRun(row, minuteStamp(minuteNumber(m_state.PassMoment)),
                          minuteStamp(minuteNumber(m_state.PassMinute)), commandLine, started);
    if (!started)
        reportFailedStart(commandLine, error);
}

void FiringActions::reportFailedStart(const QString& commandLine, const QString& reason)
{
    // The box names the command by its beginning; the command that was tried stays whole. The reason, where
    // the starter gave one, has a line of its own. Without waiting: the rows after this one, and the minutes
    // after this pass, fire on time.
    const QString head = shortenedForBox(commandLine) + QStringLiteral("\r\nProgram could not be executed.");
    const QString reasonLine =
        reason.trimmed().isEmpty() ? QString() : QStringLiteral("\r\n") + shortenedForBox(reason.trimmed());
    // One box per failure: the same one again while its box is up counts in that box, with its first and last
    // minute. Failures whose boxes the user has closed are forgotten, and start their count afresh.
    const QString key = QStringLiteral("program start\n") + head + reasonLine;
    m_failedStarts.removeIf([this, &key](const QHash<QString, FailedStarts>::iterator it) {
        return it.key() != key && !m_messages.isPosted(it.key());
    });
    const DateStamp minute = minuteStamp(minuteNumber(m_state.PassMoment));
    FailedStarts& failed = m_failedStarts[key];
    if (failed.count == 0 || !m_messages.isPosted(key))
        failed = FailedStarts{0, minute, minute};
    ++failed.count;
    failed.last = minute;
    QString shown = head;
    if (failed.count > 1) {
        // The minutes as the clock shows them; with the date where they fall on different days.
        const bool oneDay = std::floor(failed.first) == std::floor(failed.last);
        const auto when = [oneDay](DateStamp at) { return oneDay ? FormatStamp(at, u"hh:mm") : normalStampText(at); };
        shown += QStringLiteral(" (%1 times, %2\u2013%3)").arg(failed.count).arg(when(failed.first), when(failed.last));
    }
    m_messages.postFor(key, shown + reasonLine, ProgramInfo::title());
}

void FiringActions::FinishPass()
{
    const int count = m_state.PassMessageCount;
    if (count == 0)
        return;
    if (!m_quiet)
        m_beeper.beep(BeepCount);
    const double frameHeight = m_reminder.frameHeight();
    const double outerHeight = EntryHeightTwips * count + frameHeight + WindowAllowanceTwips;
    m_reminder.setOuterHeight(outerHeight);
    m_reminder.setCaption(QStringLiteral("Current Reminders:  ") + QString::number(count));
    // The client area is measured only now, after the height has changed.
    const double frameWidth = m_reminder.frameWidth();
    double top = m_reminder.clientHeight() - (frameHeight + FrameBottomGapTwips);
    // 600 twips an entry fits three lines of a small font. A larger font, or a first line whose date runs past
    // column 24 and so takes a line of its own, needs more: the window then grows until Frame1 sits below the
    // last line written, so that no reminder is hidden behind it.
    const double written = m_reminder.writtenHeight();
    if (top < written) {
        m_reminder.setOuterHeight(outerHeight + (written - top));
        top = m_reminder.clientHeight() - (frameHeight + FrameBottomGapTwips);
    }
    const double left = (m_reminder.clientWidth() - frameWidth) / 2.0;
    m_reminder.setFramePosition(left, top);
    m_reminder.show();
}
