#include "data/LedgerStateFile.h"
#include "support/ClockTestFixtures.h"
#include "support/EngineFakes.h"
#include "support/TestEnvironment.h"
#include "time/DateStamp.h"
#include "ui/clock/Application.h"

#include <QFile>
#include <QTest>

using namespace ClockTestFixtures;

// The whole program with its minute ledger: the state file it keeps, the setting it reads, and a reminder that
// fell due while it was closed.
class TestApplicationLedger : public PinnedTestCase
{
    Q_OBJECT

private slots:
    void closedAtTheDueMinuteShowsItAtTheNextStart();
    void catchUpOffInTheSettings();

private:
    // Starts the bed's program with the test driving the ticks.
    static void start(ProgramBed& f)
    {
        f.create();
        QCOMPARE(f.application->start(), ClockShell::Outcome::Running);
        f.application->clockWindow().stopTimer1();
    }
    static QString ledgerPath(ProgramBed& f) { return f.dir.filePath(QStringLiteral("state/ledger")); }
};

void TestApplicationLedger::closedAtTheDueMinuteShowsItAtTheNextStart()
{
    ProgramBed f;
    QVERIFY(f.addMessageRow(QStringLiteral("Call the dentist"), QStringLiteral("20-Dec-2026 09:30 AM")));
    start(f);
    f.tick(); // 09:29:40
    QVERIFY(!f.application->reminder().isVisible());
    QVERIFY(LedgerStateFile(ledgerPath(f)).readLastPassMinute());
    QVERIFY(
        sameSecond(*LedgerStateFile(ledgerPath(f)).readLastPassMinute(), MakeDate(2026, 12, 20) + MakeTime(9, 29, 0)));
    // Closed before 09:30, started again at 11:00:10.
    f.application.reset();
    f.clock.set(MakeDate(2026, 12, 20) + MakeTime(11, 0, 10));
    start(f);
    f.tick();
    QVERIFY(f.application->reminder().isVisible());
    QCOMPARE(f.application->reminder().window()->windowTitle(), QStringLiteral("Current Reminders:  1"));
    QCOMPARE(f.beeper.beeps, 5);
    QVERIFY(
        sameSecond(*LedgerStateFile(ledgerPath(f)).readLastPassMinute(), MakeDate(2026, 12, 20) + MakeTime(11, 0, 0)));
    // Started a third time within the minute: nothing again.
    f.application.reset();
    f.clock.set(MakeDate(2026, 12, 20) + MakeTime(11, 0, 40));
    start(f);
    f.tick();
    QVERIFY(!f.application->reminder().isVisible());
    QCOMPARE(f.beeper.beeps, 5);
}

void TestApplicationLedger::catchUpOffInTheSettings()
{
    ProgramBed f;
    QVERIFY(f.addMessageRow(QStringLiteral("Call the dentist"), QStringLiteral("20-Dec-2026 09:30 AM")));
    {
        QFile ini(f.dir.filePath(QStringLiteral("TWell.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nCatchUpMinutes=0\n");
    }
    start(f);
    f.tick(); // 09:29:40
    f.application.reset();
    f.clock.set(MakeDate(2026, 12, 20) + MakeTime(9, 31, 5));
    start(f);
    f.tick();
    // Off: only the current minute is processed; 09:30 was missed for good.
    QVERIFY(!f.application->reminder().isVisible());
    QCOMPARE(f.beeper.beeps, 0);
}

QTEST_MAIN(TestApplicationLedger)
#include "tst_applicationledger.moc"
