/*
 * Checks what the user sees and hears when due schedule rows fire, and what gets started, with
 * recorders standing in for windows, beeper, message boxes and program starter. A test plays one
 * pass: reset the message count, call ShowReminder or LaunchProgram for the due rows, then
 * FinishPass. The first ShowReminder after a reset clears the window and restarts the countdown,
 * and later ones add to the batch. FinishPass then sizes and shows the window and asks for the
 * beeps, but leaves everything alone when the count is still zero. LaunchProgram does not touch
 * that count and turns a failed start into a box. The text helpers behind the command line are
 * also tested directly.
 */
#include "SnapshotRows.h"
#include "data/ProgramInfo.h"
#include "engine/FiringActions.h"
#include "platform/gui/Twips.h"
#include "support/EngineFakes.h"
#include "support/FixedScreen.h"
#include "support/TestEnvironment.h"

#include <QTest>

// Some data tables have a Cell column, and addColumn and QFETCH find column types through Qt's
// meta-type system. The macro has to stay at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Cell)

namespace {

// The firing actions over a snapshot built row by row, with recording windows and services.
struct Rig
{
    EngineState state;
    ScheduleSnapshot snapshot;
    // The second number is the screen height that twoEntriesInOnePass finds again as the first
    // height given to the reminder window.
    FixedScreen screen{12000, 9000};
    RecordingReminderView reminder;
    RecordingEditorView editor;
    RecordingBeeper beeper;
    RecordingMessageBox messages;
    RecordingProgramStarter starter;
    // Has to stay the last member: members are constructed in the order they are declared, and
    // this one is handed all the others. It works on these same objects, so a test can change the
    // editor text or the countdown between two calls and the actions see the change.
    FiringActions actions{state, snapshot, screen, reminder, editor, beeper, messages, starter};

    // Rows are numbered in the order they are added, starting at 0. The tests rely on that and
    // pass plain row numbers to ShowReminder and LaunchProgram.
    qsizetype addRow(bool message, const QString& messageTxt, const Cell& runWindow = Cell())
    {
        return AppendRow(snapshot, message, messageTxt, runWindow);
    }
    // What the tick does before every pass.
    void startPass() { state.PassMessageCount = 0; }
};

// Repeat span and cycle keep their default values, which the window writes as "[00:00/0]". A test
// that needs a repeat or a cycle sets those fields afterwards, as lineOneTexts does.
EvaluatedRow Entry(DateStamp start, DateStamp end, bool isFinal = false)
{
    EvaluatedRow e;
    e.StartAt = start;
    e.EndAt = end;
    e.IsFinal = isFinal;
    return e;
}

// A stamp counts in days with the time as a fraction, so date and time are simply added, and one
// minute is 1/1440. Jan5(9, 30) appears in the window as "05/01/1997 09:30".
DateStamp Jan5(int hour, int minute)
{
    return MakeDate(1997, 1, 5) + MakeTime(hour, minute, 0);
}

// The box: the command, the sentence, and on a line of its own the reason the starter gave.
const QString CouldNotRun = QStringLiteral("\r\nProgram could not be executed.\r\nrefused by the test");

} // namespace

// Qt Test calls initTestCase first, then the test slots; a slot with a partner ending in _data
// runs once per row of that table. The tests build a new Rig on every run, so no counts or windows
// carry over from one to the next.
class FiringTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The expected texts have the day before the month and a 24-hour clock in the reminder
        // lines, so the locale must not depend on the machine.
        TestEnvironment::pinLocale(QStringLiteral("en_GB"));
        // The boxes for failed starts carry this title as their caption; failedStarts compares it.
        ProgramInfo::setTitle(QStringLiteral("Tickwell"));
    }

    void twoEntriesInOnePass();
    void entryLayout();
    void entriesTallerThanTheirShareStayAboveFrame();
    void lineOneTexts_data();
    void lineOneTexts();
    void messageColour_data();
    void messageColour();
    void earlierBatchReplaced();
    void passWithOnlyProgramRowsLeavesTheWindow();
    void emptyPassShowsNothing();
    void displayTime_data();
    void displayTime();

    void splitText_data();
    void splitText();
    void programFolder_data();
    void programFolder();
    void commandLine_data();
    void commandLine();
    void failedStarts();
    void sameFailedStartIsOneBoxWithItsCount();
    void failedStartWithEmptyCommandLine_data();
    void failedStartWithEmptyCommandLine();
    void failedStartOfAHugeCommandLineNamesItsBeginning();
};

void FiringTest::twoEntriesInOnePass()
{
    Rig rig;
    rig.addRow(true, QStringLiteral("Stand-up meeting"));
    rig.addRow(true, QStringLiteral("Call the garage"));
    rig.startPass();
    // Row 0 has a later end and is not final, row 1 ends where it starts and is final: both kinds
    // share one batch.
    rig.actions.ShowReminder(0, Entry(Jan5(9, 30), Jan5(17, 30)));
    rig.actions.ShowReminder(1, Entry(Jan5(10, 0), Jan5(10, 0), true));

    // Filled while hidden: the batch comes into view all at once.
    QVERIFY(!rig.reminder.visible);
    // Only the first entry of a pass discards the old contents. If the second did so too, it would
    // wipe out the first.
    QCOMPARE(rig.reminder.discards, 1);
    // While entries are being written the window has the full screen height, since the number of
    // entries is known only at FinishPass. One value in the list also shows that the second entry
    // did not set the height again.
    QCOMPARE(rig.reminder.outerHeights, (QList<double>{9000}));
    QCOMPARE(rig.beeper.beeps, 0);

    rig.actions.FinishPass();
    QCOMPARE(rig.state.PassMessageCount, 2);
    // Five beeps for the batch, asked for at once, so that the beeper can space them out.
    QCOMPARE(rig.beeper.beeps, 5);
    QCOMPARE(rig.beeper.batches, 1);
    // Three lines per entry: the times, the message and the dashed rule.
    QCOMPARE(rig.reminder.canvasLines().size(), 6);
    QCOMPARE(rig.reminder.caption, QStringLiteral("Current Reminders:  2"));
    // The height is 600 twips per entry, here 2 x 600 = 1200, plus the frame and 400 more. With a
    // total of 2284, the frame accounts for 684.
    QCOMPARE(rig.reminder.outerHeights.last(), 1200.0 + RecordingReminderView::FrameHeight + 400.0);
    // The client area is measured after the height is set: 2284 outer less 405 of title bar and borders.
    const double clientHeight =
        1200.0 + RecordingReminderView::FrameHeight + 400.0 - RecordingReminderView::TitleAndBorderHeight;
    // The frame sits 100 twips above the bottom of the client area: 1879 - (684 + 100) = 1095.
    QCOMPARE(rig.reminder.frameTop, clientHeight - (RecordingReminderView::FrameHeight + 100.0));
    QCOMPARE(rig.reminder.frameLeft,
             (RecordingReminderView::DesignClientWidth - RecordingReminderView::FrameWidth) / 2.0);
    QVERIFY(rig.reminder.visible);
    QCOMPARE(rig.reminder.shows, 1);
    QCOMPARE(rig.reminder.discards, 1);
    // The editor's display time was left as the rig supplies it, and that text reads as 50
    // seconds.
    QCOMPARE(rig.state.DisplayCountdown, 50.0);
}

// A font whose three lines need more than 600 twips (or a first line whose date runs past column 24 and takes
// a line of its own): the window grows so that Frame1 does not cover the last reminder.
void FiringTest::entriesTallerThanTheirShareStayAboveFrame()
{
    Rig rig;
    // Six lines of 300 twips take 1800, but the height worked out from the number of entries would
    // put the frame at 1095, across the fourth line.
    rig.reminder.lineHeightTwips = 300;
    rig.addRow(true, QStringLiteral("Stand-up meeting"));
    rig.addRow(true, QStringLiteral("Call the garage"));
    rig.startPass();
    rig.actions.ShowReminder(0, Entry(Jan5(9, 30), Jan5(17, 30)));
    rig.actions.ShowReminder(1, Entry(Jan5(10, 0), Jan5(10, 0), true));
    rig.actions.FinishPass();

    const double written = 6 * 300.0;
    QVERIFY2(rig.reminder.frameTop >= written, qPrintable(QString::number(rig.reminder.frameTop)));
    // The frame moves exactly to the end of the written text, with no gap.
    QCOMPARE(rig.reminder.frameTop, written);
    // First the height worked out for the entries, then the one grown to the written lines; the caption and the count
    // are unchanged.
    QCOMPARE(rig.reminder.outerHeights.size(), 3);
    QCOMPARE(rig.reminder.outerHeights[1], 1200.0 + RecordingReminderView::FrameHeight + 400.0);
    // Only the fact that the window grew is checked here; how far follows from the frame position
    // checked above.
    QVERIFY(rig.reminder.outerHeights[2] > rig.reminder.outerHeights[1]);
    QCOMPARE(rig.reminder.caption, QStringLiteral("Current Reminders:  2"));
    QVERIFY(rig.reminder.visible);
}

void FiringTest::entryLayout()
{
    Rig rig;
    rig.addRow(true, QStringLiteral("Pay the rent"));
    rig.startPass();
    rig.actions.ShowReminder(0, Entry(Jan5(9, 30), Jan5(17, 30)));

    const auto& w = rig.reminder.writes;
    // Five writes produce three lines, because the first line is put together from three parts:
    // start, repeat and cycle, end.
    QCOMPARE(w.size(), 5);
    const QList<int> columns{w[0].column, w[1].column, w[2].column, w[3].column, w[4].column};
    // Columns count from 1. The start text is 21 characters long and fills columns 2 to 22, so the
    // middle part at column 24 follows after one blank. A longer date would run into it.
    QCOMPARE(columns, (QList<int>{2, 24, 44, 5, 2}));
    const QList<bool> ends{w[0].endsLine, w[1].endsLine, w[2].endsLine, w[3].endsLine, w[4].endsLine};
    // Only the third part of the first line ends it. Were an earlier part to do so, the entry
    // would take more than its three lines.
    QCOMPARE(ends, (QList<bool>{false, false, true, true, true}));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE((QList<int>{w[i].red, w[i].green, w[i].blue}), (QList<int>{127, 0, 127}));
        QVERIFY(!w[i].bold);
    }
    QCOMPARE(w[3].text, QStringLiteral("Pay the rent"));
    QVERIFY(w[3].bold);
    QCOMPARE(w[4].text, QString(104, QLatin1Char('-')));
    QCOMPARE((QList<int>{w[4].red, w[4].green, w[4].blue}), (QList<int>{255, 0, 0}));
    QVERIFY(!w[4].bold);

    // The same entry as it reads on the canvas: the columns above have become runs of blanks, for
    // example four before the message, which starts at column 5.
    QCOMPARE(rig.reminder.canvasLines(),
             (QStringList{QStringLiteral(" 1st: 05/01/1997 09:30 [00:00/0]           Last: 05/01/1997 17:30"),
                          QStringLiteral("    Pay the rent"), QStringLiteral(" ") + QString(104, QLatin1Char('-'))}));
}

// The middle part is the repeat span as hours and minutes, a slash, then the cycle number with its
// period directly after it. A span of 0 with 2 and "months" gives "[00:00/2months]".
void FiringTest::lineOneTexts_data()
{
    QTest::addColumn<DateStamp>("repeatSpan");
    QTest::addColumn<double>("cycleNo");
    QTest::addColumn<Cell>("cyclePeriod");
    QTest::addColumn<QString>("middle");
    QTest::newRow("no repeat, no cycle") << 0.0 << 0.0 << Cell() << "[00:00/0]";
    // A null period must read like an empty one and not blank out the whole text.
    QTest::newRow("null period") << 0.0 << 0.0 << Cell::null() << "[00:00/0]";
    QTest::newRow("hourly") << MakeTime(1, 0, 0) << 0.0 << Cell() << "[01:00/0]";
    QTest::newRow("every 2 months") << 0.0 << 2.0 << Cell::text(QStringLiteral("months")) << "[00:00/2months]";
    // The cycle number keeps its fraction, while a whole number such as 2 is written without a
    // decimal point.
    QTest::newRow("every 1.5 days") << MakeTime(0, 45, 0) << 1.5 << Cell::text(QStringLiteral("days"))
                                    << "[00:45/1.5days]";
    QTest::newRow("empty period text") << 0.0 << 3.0 << Cell::text(QString()) << "[00:00/3]";
}

void FiringTest::lineOneTexts()
{
    QFETCH(DateStamp, repeatSpan);
    QFETCH(double, cycleNo);
    QFETCH(Cell, cyclePeriod);
    QFETCH(QString, middle);
    Rig rig;
    rig.addRow(true, QStringLiteral("x"));
    // Day 20 cannot be mistaken for a month, and 9:05 and 1 March need leading zeros in the hour,
    // the day and the month. Start and end lie in different years, so a mix-up of the two would
    // show.
    auto e = Entry(MakeDate(2026, 12, 20) + MakeTime(9, 5, 0), MakeDate(2027, 3, 1) + MakeTime(17, 30, 0));
    e.RepeatSpan = repeatSpan;
    e.CycleNo = cycleNo;
    e.CyclePeriod = cyclePeriod;
    rig.startPass();
    rig.actions.ShowReminder(0, e);
    QCOMPARE(rig.reminder.writes.at(0).text, QStringLiteral("1st: 20/12/2026 09:05"));
    QCOMPARE(rig.reminder.writes.at(1).text, middle);
    QCOMPARE(rig.reminder.writes.at(2).text, QStringLiteral("Last: 01/03/2027 17:30"));
}

void FiringTest::messageColour_data()
{
    QTest::addColumn<bool>("isFinal");
    QTest::addColumn<QList<int>>("colour");
    QTest::newRow("the last reminder of its row is magenta") << true << QList<int>{255, 0, 255};
    QTest::newRow("any other reminder is blue") << false << QList<int>{0, 0, 255};
}

void FiringTest::messageColour()
{
    QFETCH(bool, isFinal);
    QFETCH(QList<int>, colour);
    Rig rig;
    rig.addRow(true, QStringLiteral("first"));
    rig.addRow(true, QStringLiteral("second"));
    rig.startPass();
    rig.actions.ShowReminder(0, Entry(Jan5(9, 0), Jan5(9, 0), isFinal));
    // The second row gets the opposite flag, so both colours occur in either data row. The first
    // row starts and ends at the same moment in both, which shows that the colour follows the flag
    // and not a comparison of the times.
    rig.actions.ShowReminder(1, Entry(Jan5(9, 0), Jan5(18, 0), !isFinal));
    // An entry makes five writes and its message is the fourth, so the messages are at index 3 and
    // at 5 + 3 = 8. Index 5, used further down, is the start of the second entry's first line.
    const auto& first = rig.reminder.writes.at(3);
    const auto& second = rig.reminder.writes.at(8);
    QCOMPARE(first.text, QStringLiteral("first"));
    QCOMPARE((QList<int>{first.red, first.green, first.blue}), colour);
    QVERIFY(first.bold);
    // The second entry sets its own colours after the first one's red rule.
    QCOMPARE(second.text, QStringLiteral("second"));
    QVERIFY((QList<int>{second.red, second.green, second.blue}) != colour);
    QCOMPARE(
        (QList<int>{rig.reminder.writes.at(5).red, rig.reminder.writes.at(5).green, rig.reminder.writes.at(5).blue}),
        (QList<int>{127, 0, 127}));
}

void FiringTest::earlierBatchReplaced()
{
    Rig rig;
    rig.addRow(true, QStringLiteral("old one"));
    rig.addRow(true, QStringLiteral("new one"));
    rig.startPass();
    rig.actions.ShowReminder(0, Entry(Jan5(9, 0), Jan5(9, 0)));
    rig.actions.FinishPass();
    QVERIFY(rig.reminder.visible);
    rig.state.DisplayCountdown = 12.5; // counted down since

    // A value other than the 50 of the first batch, so that the countdown shows whether the text
    // was read again.
    rig.editor.displayTime = QStringLiteral("40");
    // Setting the count back to zero is what makes the next reminder the first of a new batch.
    // Without it, the new entry would be added below the old one.
    rig.startPass();
    rig.actions.ShowReminder(1, Entry(Jan5(9, 1), Jan5(9, 1)));
    QCOMPARE(rig.reminder.discards, 2);
    QVERIFY(!rig.reminder.visible);
    // The new countdown applies from the first entry on, before FinishPass, and replaces what was
    // left of the old 12.5 seconds.
    QCOMPARE(rig.state.DisplayCountdown, 40.0);
    QCOMPARE(rig.reminder.writes.size(), 5);
    QCOMPARE(rig.reminder.writes.at(3).text, QStringLiteral("new one"));

    rig.actions.FinishPass();
    QCOMPARE(rig.reminder.caption, QStringLiteral("Current Reminders:  1"));
    QCOMPARE(rig.reminder.canvasLines().size(), 3);
    // The beeper adds up over the whole test: five for the first batch and five for this one.
    QCOMPARE(rig.beeper.beeps, 10);
    QCOMPARE(rig.beeper.batches, 2);
}

void FiringTest::passWithOnlyProgramRowsLeavesTheWindow()
{
    Rig rig;
    rig.addRow(true, QStringLiteral("reminder"));
    rig.addRow(false, QStringLiteral("/usr/bin/true"));
    rig.startPass();
    rig.actions.ShowReminder(0, Entry(Jan5(9, 0), Jan5(9, 0)));
    rig.actions.FinishPass();
    // Differs from the 50 seconds a new batch would set, so a restarted countdown could not go
    // unnoticed.
    rig.state.DisplayCountdown = 20;
    // A copy, not a reference: the list has to be compared with its state before the second pass.
    const auto heights = rig.reminder.outerHeights;

    rig.startPass();
    rig.actions.LaunchProgram(1, Entry(Jan5(9, 1), Jan5(9, 1)));
    // LaunchProgram left the message count at zero, so FinishPass has nothing to show. The counts
    // below are therefore still those of the first pass: one discard, one show, five beeps and one
    // reading of the display time.
    rig.actions.FinishPass();
    QCOMPARE(rig.starter.attempts.size(), 1);
    QCOMPARE(rig.beeper.beeps, 5);
    QCOMPARE(rig.reminder.discards, 1);
    QCOMPARE(rig.reminder.shows, 1);
    QCOMPARE(rig.reminder.outerHeights, heights);
    QCOMPARE(rig.state.DisplayCountdown, 20.0);
    QCOMPARE(rig.reminder.caption, QStringLiteral("Current Reminders:  1"));
    QCOMPARE(rig.editor.displayTimeReads, 1);
    QVERIFY(rig.messages.m_shown.isEmpty());
}

void FiringTest::emptyPassShowsNothing()
{
    Rig rig;
    rig.startPass();
    rig.actions.FinishPass();
    QCOMPARE(rig.beeper.beeps, 0);
    QCOMPARE(rig.reminder.shows, 0);
    // The window is not even created when there is nothing to show.
    QCOMPARE(rig.reminder.creations, 0);
}

// The number is read from the beginning of the text up to the first character that cannot belong
// to it. A result that is not above zero, or no number at all, gives 120 seconds.
void FiringTest::displayTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");
    QTest::newRow("design value") << "50" << 50.0;
    QTest::newRow("30") << "30" << 30.0;
    QTest::newRow("leading blanks") << "   30" << 30.0;
    QTest::newRow("leading tab") << "\t30" << 30.0;
    QTest::newRow("letters after") << "30 secs" << 30.0;
    QTest::newRow("halves kept") << "30.5" << 30.5;
    QTest::newRow("no multiple of the step") << "7.3" << 7.3;
    QTest::newRow("only a fraction") << ".5" << 0.5;
    QTest::newRow("plus sign") << "+15" << 15.0;
    // Blanks are skipped even between digits, so "3 0" is thirty and not three.
    QTest::newRow("blank inside the number is skipped") << "3 0" << 30.0;
    QTest::newRow("comma ends the number") << "30,5" << 30.0;
    QTest::newRow("second point ends the number") << "1.5.2" << 1.5;
    QTest::newRow("exponent") << "1e2" << 100.0;
    // An e without digits after it is not taken as an exponent; the 30 before it still counts.
    QTest::newRow("e without digits") << "30e" << 30.0;
    QTest::newRow("zero") << "0" << 120.0;
    QTest::newRow("empty") << "" << 120.0;
    QTest::newRow("blank") << "   " << 120.0;
    QTest::newRow("begins with a letter") << "abc 30" << 120.0;
    QTest::newRow("negative") << "-5" << 120.0;
    // Larger than a double can hold. It has to fall back to 120, as an infinite countdown would
    // not run out.
    QTest::newRow("too large to hold") << "1e999" << 120.0;
}

void FiringTest::displayTime()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    Rig rig;
    rig.addRow(true, QStringLiteral("m"));
    rig.addRow(true, QStringLiteral("n"));
    rig.editor.displayTime = text;
    // A countdown that has already run out, as left behind by an earlier batch, must not influence
    // the new value.
    rig.state.DisplayCountdown = -0.5;
    rig.startPass();
    rig.actions.ShowReminder(0, Entry(Jan5(9, 0), Jan5(9, 0)));
    QCOMPARE(rig.state.DisplayCountdown, seconds);
    // Read once per batch, not per entry.
    rig.editor.displayTime = QStringLiteral("99");
    rig.actions.ShowReminder(1, Entry(Jan5(9, 0), Jan5(9, 0)));
    QCOMPARE(rig.state.DisplayCountdown, seconds);
    QCOMPARE(rig.editor.displayTimeReads, 1);
}

// Text with n separators gives n + 1 pieces, empty ones included, so "a  b" with its two blanks
// gives three. An empty separator gives no result at all, which is different from an empty list.
void FiringTest::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("splits");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("two adjacent separators") << "a  b"
                                             << " " << true << QStringList{"a", "", "b"};
    QTest::newRow("no separator") << "notepad.exe"
                                  << " " << true << QStringList{"notepad.exe"};
    QTest::newRow("empty separator") << "a b"
                                     << "" << false << QStringList{};
    QTest::newRow("leading and trailing") << " a "
                                          << " " << true << QStringList{"", "a", ""};
    QTest::newRow("empty text") << ""
                                << " " << true << QStringList{""};
    // With the quote as separator, a path in quotes at the start of the text lands in the second
    // piece, after an empty first one.
    QTest::newRow("quotes") << "\"C:\\My Tool\\t.exe\" /x"
                            << "\"" << true << QStringList{"", "C:\\My Tool\\t.exe", " /x"};
    // The search goes on behind the separator it found: matches at 0 and 2 leave two empty pieces
    // and the last "a". Overlapping matches would give more pieces.
    QTest::newRow("longer separator, no overlap") << "aaaaa"
                                                  << "aa" << true << QStringList{"", "", "a"};
    QTest::newRow("exact case") << "aXbxc"
                                << "x" << true << QStringList{"aXb", "c"};
    // No fixed table of ten pieces any more.
    QTest::newRow("ten blanks") << "p 1 2 3 4 5 6 7 8 9 10"
                                << " " << true << QStringList{"p", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
}

void FiringTest::splitText()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, splits);
    QFETCH(QStringList, pieces);
    const auto result = SplitText(text, separator);
    QCOMPARE(result.has_value(), splits);
    // The pieces mean something only if there is a result; in the row with the empty separator
    // they are just a placeholder.
    if (result)
        QCOMPARE(*result, pieces);
}

// The folder is everything up to and including the last separator, or empty for a bare name. The
// flag picks the separator, so both sets of rules are tested on whichever platform the test runs.
void FiringTest::programFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("windowsRules");
    QTest::addColumn<QString>("folder");
    QTest::newRow("windows: drive and folder") << "C:\\Apps\\Tool.exe" << true << "C:\\Apps\\";
    QTest::newRow("windows: deep") << "C:\\Program Files\\Tool\\tool.exe" << true << "C:\\Program Files\\Tool\\";
    QTest::newRow("windows: drive root") << "C:\\Program" << true << "C:\\";
    QTest::newRow("windows: bare name") << "notepad.exe" << true << "";
    // Without a backslash the folder ends at the colon. "D:" must not become "D:\\", because on
    // Windows the first means the current folder of that drive and the second its root.
    QTest::newRow("windows: drive without folder") << "D:tool.exe" << true << "D:";
    QTest::newRow("windows: folder on the current drive") << "\\Apps\\tool.exe" << true << "\\Apps\\";
    QTest::newRow("windows: network share") << "\\\\server\\share\\tool.exe" << true << "\\\\server\\share\\";
    QTest::newRow("windows: eleven backslashes")
        << "C:\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\t.exe" << true << "C:\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\";
    QTest::newRow("windows rules ignore slashes") << "/usr/bin/xterm" << true << "";
    QTest::newRow("linux: absolute") << "/usr/bin/xterm" << false << "/usr/bin/";
    QTest::newRow("linux: root") << "/tool" << false << "/";
    QTest::newRow("linux: relative") << "bin/tool" << false << "bin/";
    QTest::newRow("linux: bare name") << "xterm" << false << "";
    QTest::newRow("linux rules ignore backslashes") << "C:\\Apps\\Tool.exe" << false << "";
    QTest::newRow("linux: empty") << "" << false << "";
}

void FiringTest::programFolder()
{
    QFETCH(QString, path);
    QFETCH(bool, windowsRules);
    QFETCH(QString, folder);
    QCOMPARE(programFolderOf(path, windowsRules), folder);
}

// The folder comes from the program part of the command line only, and the show code from the
// RunWindow text: 6 for "Minimized", 3 for "Maximized" and 4 for everything else.
void FiringTest::commandLine_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<Cell>("runWindow");
    QTest::addColumn<bool>("windowsRules");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("showCode");

    const Cell normal = Cell::text(QStringLiteral("Normal window"));
    QTest::newRow("quoted path with blanks and an argument")
        << "\"C:\\Program Files\\Tool\\tool.exe\" /min" << normal << true << "C:\\Program Files\\Tool\\" << 4;
    // The backslash in the argument must not count: the program part is "notepad.exe", which has
    // no folder.
    QTest::newRow("unquoted with an argument") << "notepad.exe C:\\notes.txt" << normal << true << "" << 4;
    // Without quotes the program part ends at the first blank. That leaves "C:\\Program", whose
    // folder is "C:\\".
    QTest::newRow("unquoted path with a blank") << "C:\\Program Files\\Tool\\tool.exe" << normal << true << "C:\\" << 4;
    // With no closing quote, everything after the opening one is taken as the program part; its
    // last backslash still gives "C:\\Tools\\".
    QTest::newRow("quote never closed") << "\"C:\\Tools\\t.exe /x" << normal << true << "C:\\Tools\\" << 4;
    QTest::newRow("linux: quoted path with a blank")
        << "\"/opt/My Apps/tool\" --x" << normal << false << "/opt/My Apps/" << 4;
    QTest::newRow("linux: absolute with arguments") << "/usr/bin/xterm -e top" << normal << false << "/usr/bin/" << 4;
    QTest::newRow("linux: bare name") << "xterm -e top" << normal << false << "" << 4;
    QTest::newRow("ten and more blanks") << "/bin/echo 1 2 3 4 5 6 7 8 9 10 11" << normal << false << "/bin/" << 4;
    QTest::newRow("Minimized") << "xterm" << Cell::text(QStringLiteral("Minimized")) << false << "" << 6;
    QTest::newRow("Maximized") << "xterm" << Cell::text(QStringLiteral("Maximized")) << false << "" << 3;
    // The text has to match exactly: another case, or a blank at the end as in the next row, gives
    // 4.
    QTest::newRow("minimized in lower case") << "xterm" << Cell::text(QStringLiteral("minimized")) << false << "" << 4;
    QTest::newRow("Maximized with a blank after it")
        << "xterm" << Cell::text(QStringLiteral("Maximized ")) << false << "" << 4;
    QTest::newRow("empty RunWindow") << "xterm" << Cell() << false << "" << 4;
    QTest::newRow("null RunWindow") << "xterm" << Cell::null() << false << "" << 4;
    QTest::newRow("empty text RunWindow") << "xterm" << Cell::text(QString()) << false << "" << 4;
}

void FiringTest::commandLine()
{
    QFETCH(QString, commandLine);
    QFETCH(Cell, runWindow);
    QFETCH(bool, windowsRules);
    QFETCH(QString, folder);
    QFETCH(int, showCode);
    Rig rig;
    // Has to be set before LaunchProgram, which works out the folder by these rules.
    rig.actions.setWindowsPathRules(windowsRules);
    rig.addRow(false, commandLine, runWindow);
    rig.startPass();
    rig.actions.LaunchProgram(0, Entry(Jan5(9, 0), Jan5(9, 0)));
    QCOMPARE(rig.starter.attempts.size(), 1);
    // The whole command line, quotes and arguments included, is what starts.
    QCOMPARE(rig.starter.attempts[0].commandLine, commandLine);
    QCOMPARE(rig.starter.attempts[0].workingFolder, folder);
    QCOMPARE(rig.starter.attempts[0].showCode, showCode);
    QVERIFY(rig.messages.m_shown.isEmpty());
    // A program row does not count as a message. If it did, FinishPass would show a reminder
    // window for it.
    QCOMPARE(rig.state.PassMessageCount, 0);
}

void FiringTest::failedStarts()
{
    Rig rig;
    // The predicate decides which starts fail: here both command lines that contain "missing",
    // while /bin/true succeeds.
    rig.starter.fails = [](const QString& line) { return line.contains(QStringLiteral("missing")); };
    rig.addRow(true, QStringLiteral("Before"));
    rig.addRow(false, QStringLiteral("/nowhere/missing-one --flag"));
    rig.addRow(false, QStringLiteral("/bin/true"));
    rig.addRow(true, QStringLiteral("Between"));
    rig.addRow(false, QStringLiteral("missing-two"));
    int shownWhileBoxOpen = 0;
    // Runs while a box is open and counts the boxes that appear with the reminder window already
    // in view. The total has to stay at 0, even though row 0 was written before the first failure.
    rig.messages.m_whileOpen = [&] { shownWhileBoxOpen += rig.reminder.visible ? 1 : 0; };

    rig.startPass();
    const auto e = Entry(Jan5(9, 0), Jan5(9, 0));
    rig.actions.ShowReminder(0, e);
    rig.actions.LaunchProgram(1, e);
    rig.actions.LaunchProgram(2, e);
    rig.actions.ShowReminder(3, e);
    rig.actions.LaunchProgram(4, e);
    rig.actions.FinishPass();

    // All three programs are tried: a failed start does not stop the rows after it.
    QCOMPARE(rig.starter.attempts.size(), 3);
    QCOMPARE(rig.messages.m_shown.size(), 2);
    QCOMPARE(rig.messages.m_shown[0].text, QStringLiteral("/nowhere/missing-one --flag") + CouldNotRun);
    QCOMPARE(rig.messages.m_shown[0].caption, QStringLiteral("Tickwell"));
    QCOMPARE(rig.messages.m_shown[1].text, QStringLiteral("missing-two") + CouldNotRun);
    QCOMPARE(shownWhileBoxOpen, 0);
    // The message rows of the same pass are still written and shown after the boxes.
    QVERIFY(rig.reminder.visible);
    QCOMPARE(rig.reminder.caption, QStringLiteral("Current Reminders:  2"));
    QCOMPARE(rig.reminder.canvasLines().size(), 6);
    QCOMPARE(rig.beeper.beeps, 5);
}

// A program row due every minute whose program is missing, 40 minutes away from the screen: one box that says
// how often and since when, not 40 boxes; a different failure has a box of its own, and once the user has
// closed the box the next failure starts a new one.
void FiringTest::sameFailedStartIsOneBoxWithItsCount()
{
    Rig rig;
    rig.starter.fails = [](const QString& line) { return line.contains(QStringLiteral("missing")); };
    rig.addRow(false, QStringLiteral("/opt/missing-tool --every-minute"));
    rig.addRow(false, QStringLiteral("missing-other"));
    const auto e = Entry(Jan5(9, 0), Jan5(9, 0));
    for (int minute = 0; minute < 40; ++minute) {
        rig.startPass();
        // The times in the box come from the pass moment and not from the entry, whose start stays
        // at 09:00 in all 40 passes.
        rig.state.PassMoment = Jan5(9, minute);
        rig.actions.LaunchProgram(0, e);
        // Another failure in the middle must not end the count of the first one, which goes on to
        // 40 in the same box.
        if (minute == 20)
            rig.actions.LaunchProgram(1, e);
        rig.actions.FinishPass();
    }
    QCOMPARE(rig.starter.attempts.size(), 41);
    // The count follows the line that says what happened; the starter's reason keeps its own line.
    const QString executed = QStringLiteral("\r\nProgram could not be executed.");
    const QString reason = QStringLiteral("\r\nrefused by the test");
    QCOMPARE(rig.messages.texts(), (QStringList{QStringLiteral("/opt/missing-tool --every-minute") + executed +
                                                    QStringLiteral(" (40 times, 09:00\u201309:39)") + reason,
                                                QStringLiteral("missing-other") + CouldNotRun}));
    // Only a new box is posted; the other 39 failures of the first program change the text of the
    // box already open.
    QCOMPARE(rig.messages.m_posted, 2);

    // Closed by the user: the next failure is a box of its own, counted afresh; over midnight with the dates.
    rig.messages.close(rig.messages.m_shown[0].key);
    rig.state.PassMoment = Jan5(23, 59);
    rig.actions.LaunchProgram(0, e);
    // One minute after 23:59 is midnight on 6 January. The two failures lie on different days, so
    // both ends of the range carry their date.
    rig.state.PassMoment = Jan5(23, 59) + 1.0 / 1440;
    rig.actions.LaunchProgram(0, e);
    QCOMPARE(rig.messages.m_shown.size(), 3);
    QCOMPARE(rig.messages.m_shown[2].text, QStringLiteral("/opt/missing-tool --every-minute") + executed +
                                               QStringLiteral(" (2 times, 05-Jan-1997 11:59 PM\u201306-Jan-1997 "
                                                              "12:00 AM)") +
                                               reason);
}

void FiringTest::failedStartWithEmptyCommandLine_data()
{
    QTest::addColumn<Cell>("messageTxt");
    QTest::newRow("empty text") << Cell::text(QString());
    QTest::newRow("null") << Cell::null();
    QTest::newRow("empty cell") << Cell();
}

void FiringTest::failedStartWithEmptyCommandLine()
{
    QFETCH(Cell, messageTxt);
    Rig rig;
    rig.starter.fails = [](const QString& line) { return line.trimmed().isEmpty(); };
    rig.addRow(false, QString());
    // The row helper takes only text, so the cell is replaced afterwards to get a null cell and an
    // empty one into the row.
    rig.snapshot.ScheduleRows.at(Col::MessageTxt, 0) = messageTxt;
    rig.actions.LaunchProgram(0, Entry(Jan5(9, 0), Jan5(9, 0)));
    QCOMPARE(rig.messages.m_shown.size(), 1);
    // All three kinds of empty cell lead to an attempt and the same box. With no command to name,
    // the text starts with the line break before the sentence.
    QCOMPARE(rig.messages.m_shown[0].text, CouldNotRun);
}

void FiringTest::failedStartOfAHugeCommandLineNamesItsBeginning()
{
    Rig rig;
    rig.starter.fails = [](const QString&) { return true; };
    // 14 characters of program name and blank, followed by 1,048,576 letters.
    const QString commandLine = QStringLiteral("/nowhere/tool ") + QString(1024 * 1024, QLatin1Char('a'));
    rig.addRow(false, commandLine);
    rig.actions.LaunchProgram(0, Entry(Jan5(9, 0), Jan5(9, 0)));
    // The whole command was tried; the box names its first few hundred characters.
    QCOMPARE(rig.starter.attempts.size(), 1);
    QCOMPARE(rig.starter.attempts[0].commandLine, commandLine);
    QCOMPARE(rig.messages.m_shown.size(), 1);
    // Only the command is shortened, with an ellipsis to mark the cut. The sentence and the
    // starter's reason come after it in full.
    QCOMPARE(rig.messages.m_shown[0].text, commandLine.left(BoxTextLimit) + QChar(0x2026) + CouldNotRun);
}

// No GUI application object is created, which is enough because the windows here are recorders.
// The include after it brings in the meta-object code that Q_OBJECT needs in a class defined in a
// .cpp file.
QTEST_GUILESS_MAIN(FiringTest)
#include "tst_firing.moc"
