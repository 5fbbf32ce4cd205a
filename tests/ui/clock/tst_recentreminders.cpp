/*
 * Checks how logged reminders are worded, listed and offered again, and how a look at the list
 * resets the unseen count. The first three tests work on hand-made entries: two feed a bare window
 * through setEntries and read its rows, one calls outcomeInWords directly. The last runs the whole
 * path instead: a ReminderLog on files in a temporary folder, a RecentOwner that opens the window
 * over it, and a second log that reads the same files afterwards. Times are fixed stamps in
 * December 2026, so no result depends on the real clock.
 */
#include "engine/ReminderLog.h"
#include "support/FixedScreen.h"
#include "support/RecordingMessageBox.h"
#include "support/TestEnvironment.h"
#include "ui/clock/frmRecent.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

// The Recent Reminders window over the reminder log: the history newest first in words a person reads, today's
// unseen reminders marked, a way to show one again, and the unseen count that opening the window clears.
class TestRecentReminders : public QObject
{
    Q_OBJECT

private slots:
    // Expected texts such as "20/12/2026 00:05" put the day first and use a 24-hour clock, so the
    // locale has to be set before any test formats a date.
    void initTestCase() { TestEnvironment::pinLocale(QStringLiteral("en_GB")); }
    void outcomesInWords_data();
    void outcomesInWords();
    void listsNewestFirstAndMarksTodaysUnseen();
    void showAgainHandsOnTheChosenReminder();
    void openingClearsTheUnseenCount();

private:
    // The month is fixed, so tests name only the day: at(21, 9, 30) is 21 December 2026, 09:30:00.
    static DateStamp at(int day, int hour, int minute) { return MakeDate(2026, 12, day) + MakeTime(hour, minute, 0); }
    // Due and shown are the same moment, so no entry made here counts as shown late. The message
    // flag is true for a reminder and false for a program.
    static HistoryEntry entry(DateStamp shown, FiringOutcome outcome, const QString& text, bool message = true)
    {
        HistoryEntry e;
        e.shown = e.due = shown;
        e.outcome = outcome;
        e.text = text;
        e.message = message;
        // Only a snoozed entry gets a return time, ten minutes on: 09:30 gives 09:40, and 23:55 on
        // the 19th runs over midnight to 00:05 on the 20th.
        if (outcome == FiringOutcome::Snoozed)
            e.back = shown + MakeTime(0, 10, 0);
        return e;
    }
};

void TestRecentReminders::outcomesInWords_data()
{
    QTest::addColumn<HistoryEntry>("entry");
    QTest::addColumn<QString>("words");
    const DateStamp now = at(21, 12, 0);
    QTest::newRow("ok") << entry(at(21, 9, 30), FiringOutcome::Ok, "a") << "seen (OK)";
    QTest::newRow("timeout") << entry(at(21, 9, 30), FiringOutcome::Timeout, "a") << "closed unseen";
    QTest::newRow("snoozed today") << entry(at(21, 9, 30), FiringOutcome::Snoozed, "a") << "snoozed until 09:40";
    // The return time falls on the 20th while the test asks on the 21st, so the words must carry
    // the date too; the row above returns on the same day and shows the time alone.
    QTest::newRow("snoozed on another day")
        << entry(at(19, 23, 55), FiringOutcome::Snoozed, "a") << "snoozed until 20/12/2026 00:05";
    QTest::newRow("started") << entry(at(21, 9, 30), FiringOutcome::Started, "a", false) << "program started";
    QTest::newRow("failed") << entry(at(21, 9, 30), FiringOutcome::Failed, "a", false) << "program could not start";
    // The outcome is the same in this row and the next; only the message flag decides between the
    // wording for a reminder and that for a program.
    QTest::newRow("missed reminder") << entry(at(21, 9, 30), FiringOutcome::Missed, "a")
                                     << "missed while Tickwell was not running";
    QTest::newRow("missed program") << entry(at(21, 9, 30), FiringOutcome::Missed, "a", false)
                                    << "not started: Tickwell was not running";
    Q_UNUSED(now);
}

void TestRecentReminders::outcomesInWords()
{
    QFETCH(HistoryEntry, entry);
    QFETCH(QString, words);
    // The moment of asking is fixed at noon on the 21st, which is what makes a return time "today"
    // or another day.
    QCOMPARE(outcomeInWords(entry, at(21, 12, 0)), words);
}

void TestRecentReminders::listsNewestFirstAndMarksTodaysUnseen()
{
    frmRecent window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Recent Reminders"));
    // Yesterday's unseen one is listed but not marked; of today's, only those after the last look are.
    const std::vector<HistoryEntry> entries = {
        entry(at(20, 18, 0), FiringOutcome::Timeout, "yesterday unseen"),
        entry(at(21, 8, 0), FiringOutcome::Timeout, "seen at the last look"),
        entry(at(21, 9, 0), FiringOutcome::Ok, "answered"),
        entry(at(21, 9, 30), FiringOutcome::Timeout, "unseen\tafter the look"),
        entry(at(21, 10, 0), FiringOutcome::Missed, "missed"),
        entry(at(21, 10, 5), FiringOutcome::Started, "backup", false),
    };
    // The last look was at 08:30. The 08:00 timeout lies before it and stays unmarked, while the
    // 09:30 timeout and the 10:00 miss lie after it and are marked; the answered and started
    // entries are not unseen at all.
    window.setEntries(entries, at(21, 12, 0), at(21, 8, 30));
    QTreeWidget* list = window.list();
    QCOMPARE(list->topLevelItemCount(), 6);
    QStringList texts;
    QList<bool> marked;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        // Column 1 holds the text and column 0 the time; the mark is kept as a flag under
        // Qt::UserRole on column 0.
        texts << list->topLevelItem(i)->text(1);
        marked << list->topLevelItem(i)->data(0, Qt::UserRole).toBool();
    }
    // Entries go in oldest first and come out reversed. The tab inside one text is shown as a
    // space, keeping the row on one line, and a program gets a prefix.
    QCOMPARE(texts, (QStringList{"[program] backup", "missed", "unseen after the look", "answered",
                                 "seen at the last look", "yesterday unseen"}));
    QCOMPARE(marked, (QList<bool>{false, true, true, false, false, false}));
    // A row of today shows the time alone, an older one the full date.
    QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral("09:30"));
    QCOMPARE(list->topLevelItem(5)->text(0), QStringLiteral("20/12/2026 18:00"));
    // The mark is visible as bold text: row 1 is the missed reminder, row 3 the answered one.
    QVERIFY(list->topLevelItem(1)->font(1).bold());
    QVERIFY(!list->topLevelItem(3)->font(1).bold());
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("lblSummary"))->text().contains(QStringLiteral("2 of today's")));
    // A program is not shown again on the reminder window.
    auto* again = window.findChild<QPushButton*>(QStringLiteral("butShowAgain"));
    // Row 0 is the program "backup". The button has to follow the current row, so moving to row 1,
    // a reminder, enables it.
    list->setCurrentItem(list->topLevelItem(0));
    QVERIFY(!again->isEnabled());
    list->setCurrentItem(list->topLevelItem(1));
    QVERIFY(again->isEnabled());
}

void TestRecentReminders::showAgainHandsOnTheChosenReminder()
{
    frmRecent window;
    // With no last look given, the window has no earlier visit to compare with.
    window.setEntries(
        {entry(at(21, 9, 0), FiringOutcome::Timeout, "first"), entry(at(21, 9, 30), FiringOutcome::Timeout, "second")},
        at(21, 12, 0), std::nullopt);
    QList<HistoryEntry> asked;
    connect(&window, &frmRecent::showAgainRequested, this, [&](const HistoryEntry& e) { asked << e; });
    // The newest is on top, so row 1 is the older entry, "first".
    window.list()->setCurrentItem(window.list()->topLevelItem(1));
    window.findChild<QPushButton*>(QStringLiteral("butShowAgain"))->click();
    // Enter on a line, or a double click, does the same.
    window.list()->setCurrentItem(window.list()->topLevelItem(0));
    // The signal is emitted directly, so the test does not depend on which key or click the
    // platform uses to activate an item.
    emit window.list()->itemActivated(window.list()->topLevelItem(0), 0);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].text, QStringLiteral("first"));
    QCOMPARE(asked[1].text, QStringLiteral("second"));
}

void TestRecentReminders::openingClearsTheUnseenCount()
{
    QTemporaryDir dir;
    RecordingMessageBox messages;
    const QString seen = dir.filePath(QStringLiteral("tickwell/seen"));
    DateStamp now = at(21, 9, 0);
    FixedScreen screen(12000, 9000);
    QList<HistoryEntry> shownAgain;
    {
        ReminderLog log(messages, dir.filePath(QStringLiteral("tickwell/history")), QString(), seen);
        // An entry gets its outcome only when its batch is closed, so each reminder is shown and
        // closed in turn: Tea ends unseen, Water is answered, and the count is 1.
        log.entryShown({0, now, now, now, QStringLiteral("Tea"), QString(), false});
        log.batchClosed(FiringOutcome::Timeout, now);
        log.entryShown({1, now, now, now, QStringLiteral("Water"), QString(), false});
        log.batchClosed(FiringOutcome::Ok, now);
        QCOMPARE(log.unseenCount(), 1);

        // The look happens five minutes after both reminders. The lambda below holds now by
        // reference, so it returns this later time.
        now = at(21, 9, 5);
        RecentOwner recent(
            screen, log, [&] { return now; },
            [&](const HistoryEntry& e) {
                shownAgain << e;
                return true;
            });
        recent.showRecent();
        QVERIFY(recent.window());
        QCOMPARE(recent.window()->list()->topLevelItemCount(), 2);
        // Still marked while the window is open, but no longer counted for the clock.
        QVERIFY(recent.window()->list()->topLevelItem(1)->data(0, Qt::UserRole).toBool());
        QCOMPARE(log.unseenCount(), 0);
        // No row is chosen first, yet the click hands on Water, the newest: the window opens with
        // a row the button can act on.
        recent.window()->findChild<QPushButton*>(QStringLiteral("butShowAgain"))->click();
        QCOMPARE(shownAgain.size(), 1);
        QCOMPARE(shownAgain[0].text, QStringLiteral("Water"));
        // Closing deletes the window; the next opening makes it afresh.
        recent.window()->close();
        // The window goes away through the event loop, not inside close(), so the check has to be
        // retried.
        QTRY_VERIFY(!recent.window());
    }
    // The last look lasts across runs: a new unseen one after it counts, the old one does not.
    ReminderLog later(messages, dir.filePath(QStringLiteral("tickwell/history")), QString(), seen);
    // The first log and its owner are gone by now, so this zero can come only from what they left
    // in the files.
    QCOMPARE(later.unseenCount(), 0);
    now = at(21, 10, 0);
    later.entryShown({0, now, now, now, QStringLiteral("Tea"), QString(), false});
    later.batchClosed(FiringOutcome::Timeout, now);
    // Tea at 10:00 is later than the look at 09:05, so it alone counts.
    QCOMPARE(later.unseenCount(), 1);
    // Neither log had anything to report to the user, such as a file it could not write.
    QCOMPARE(messages.texts(), QStringList());
}

QTEST_MAIN(TestRecentReminders)
#include "tst_recentreminders.moc"
