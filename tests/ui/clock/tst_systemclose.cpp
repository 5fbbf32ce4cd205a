#include "data/ScheduleTable.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Twips.h"
#include "support/ClockTestFixtures.h"
#include "support/EngineFakes.h"
#include "support/ScheduleDataFixtures.h"
#include "support/TestEnvironment.h"
#include "time/Clock.h"
#include "time/DateStamp.h"
#include "ui/clock/Application.h"
#include "ui/editor/frmSchedItem.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The window system closes the clock window (the end of the session, a close from a task list) while the
// editor holds input that fails its field check: the program still ends, through the unload, at once. This
// leaves every event loop, so it is the one test of its program.
class TestSystemClose : public ClockTestFixtures::PinnedTestCase
{
    Q_OBJECT

private slots:
    void theUnloadEndsTheProgramWhateverTheEditorHolds()
    {
        ClockTestFixtures::ProgramBed bed;
        QVERIFY(bed.addMessageRow(QStringLiteral("Row"), QStringLiteral("21-Dec-2026 09:30 AM")));
        const QString databasePath = bed.databasePath;
        const QByteArray before = ScheduleDataFixtures::fileHash(databasePath);

        bed.create();
        std::unique_ptr<Application>& application = bed.application;
        RecordingMessageBox& messages = bed.messages;
        QCOMPARE(application->start(), ClockShell::Outcome::Running);
        application->clockWindow().stopTimer1();
        application->clockWindow().mnuSchedules()->trigger();
        auto* txtDate1st = application->editor().window()->findChild<QLineEdit*>(QStringLiteral("txtDate1st"));
        QVERIFY(txtDate1st);
        txtDate1st->setText(QStringLiteral("not a date"));
        application->clockWindow().mnuHelp()->trigger();
        QVERIFY(application->help().isVisible());

        QTimer::singleShot(0, &application->clockWindow(), [&application] { application->clockWindow().close(); });
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0);
        QVERIFY(application->shell().hasEnded());
        QCOMPARE(application->shell().quitHelpCalls(), 1);
        // QuitHelp closed what the help system showed.
        QVERIFY(!application->help().isVisible());
        // Nothing was asked on the way out.
        QVERIFY(messages.m_shown.isEmpty());
        application.reset();
        QCOMPARE(ScheduleDataFixtures::fileHash(databasePath), before);
    }
};

QTEST_MAIN(TestSystemClose)
#include "tst_systemclose.moc"
