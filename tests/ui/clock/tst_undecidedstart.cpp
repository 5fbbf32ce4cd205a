#include "data/ProgramInfo.h"
#include "support/ClockTestFixtures.h"
#include "ui/clock/Application.h"

#include <QFile>
#include <QTest>
#include <sys/stat.h>

using namespace ClockTestFixtures;

// A start that cannot tell whether Tickwell already runs says so and runs; it never ends without a word.
class TestUndecidedStart : public PinnedTestCase
{
    Q_OBJECT

private slots:
    void aStartThatCannotDecideSaysSoAndRuns()
    {
        ProgramBed f;
        // The instance's socket and lock would sit in a folder that every user can write to.
        QVERIFY(::chmod(QFile::encodeName(f.dir.path()).constData(), 0777) == 0);
        f.create();
        // The box comes after the clock, and nothing waits for it: the clock runs while it is open.
        bool clockUpAtTheBox = false;
        bool tickingAtTheBox = false;
        QObject::connect(&f.application->shell(), &ClockShell::instanceUndecided, [&] {
            clockUpAtTheBox = f.application->clockWindow().isVisible();
            tickingAtTheBox = f.application->clockWindow().Timer1()->isActive();
        });
        QCOMPARE(f.application->start(), ClockShell::Outcome::Running);
        f.application->clockWindow().stopTimer1();
        QVERIFY(clockUpAtTheBox);
        QVERIFY(tickingAtTheBox);
        QCOMPARE(f.messages.m_posted, 1);
        QCOMPARE(f.messages.m_shown.size(), 1);
        const QString text = f.messages.m_shown[0].text;
        QVERIFY2(text.startsWith(QLatin1String("Tickwell cannot tell whether it is already running: ")),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("other users can reach into the folder")), qPrintable(text));
        QCOMPARE(f.messages.m_shown[0].caption, ProgramInfo::title());
        QVERIFY(f.application->clockWindow().isVisible());
        QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("instance.lock"))));
    }

    void aStartInItsOwnFolderSaysNothing()
    {
        ProgramBed f;
        f.create();
        QCOMPARE(f.application->start(), ClockShell::Outcome::Running);
        f.application->clockWindow().stopTimer1();
        QVERIFY(f.messages.m_shown.isEmpty());
    }
};

QTEST_MAIN(TestUndecidedStart)
#include "tst_undecidedstart.moc"
