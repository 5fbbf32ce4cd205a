#include "data/ScheduleTable.h"
#include "platform/Clock.h"
#include "platform/DateStamp.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Twips.h"
#include "support/EngineFakes.h"
#include "support/ScheduleDataFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/clock/Program.h"
#include "ui/editor/frmSchedItem.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
class NoFileDialog final : public FileDialog
{
public:
    std::optional<QString> getOpenFileName(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return std::nullopt;
    }
};
} // namespace

// The window system closes the clock window (the end of the session, a close from a task list) while the
// editor holds input that fails its field check: the program still ends, through the unload, at once. This
// leaves every event loop, so it is the one test of its program.
class TestSystemClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestEnvironment::pinLocale(QStringLiteral("en_GB"));
        Twips::setDpiForTesting(96);
    }

    void theUnloadEndsTheProgramWhateverTheEditorHolds()
    {
        QTemporaryDir dir;
        const QString databasePath = dir.filePath(QStringLiteral("TWell.mdb"));
        QVERIFY(ScheduleTable::ensureDatabase(databasePath, nullptr));
        QVERIFY(ScheduleDataFixtures::execSql(databasePath,
                                              {QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) "
                                                              "VALUES (1, 'Row', '21-Dec-2026 09:30 AM')")}));
        const QByteArray before = ScheduleDataFixtures::fileHash(databasePath);

        ManualClock clock(MakeDate(2026, 12, 20) + MakeTime(9, 29, 40));
        FixedScreen screen(12000, 9000);
        RecordingMessageBox messages;
        RecordingBeeper beeper;
        NoFileDialog files;
        RecordingProgramStarter starter;
        auto program = std::make_unique<Program>(ProgramEnvironment{
            clock, screen, messages, beeper, files, dir.filePath(QStringLiteral("TWell.ini")), databasePath,
            QDir(qEnvironmentVariable("TICKWELL_SOURCE_DIR")).filePath(QStringLiteral("resources/TWell.hlp")),
            dir.filePath(QStringLiteral("instance")), starter});
        QCOMPARE(program->start(), ClockShell::Outcome::Running);
        program->clockWindow().stopTimer1();
        program->clockWindow().mnuSchedules()->trigger();
        auto* txtDate1st = program->editor().window()->findChild<QLineEdit*>(QStringLiteral("txtDate1st"));
        QVERIFY(txtDate1st);
        txtDate1st->setText(QStringLiteral("not a date"));
        program->clockWindow().mnuHelp()->trigger();
        QVERIFY(program->help().isVisible());

        QTimer::singleShot(0, &program->clockWindow(), [&program] { program->clockWindow().close(); });
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0);
        QVERIFY(program->shell().hasEnded());
        QCOMPARE(program->shell().quitHelpCalls(), 1);
        // QuitHelp closed what the help system showed.
        QVERIFY(!program->help().isVisible());
        // Nothing was asked on the way out.
        QVERIFY(messages.shown.isEmpty());
        program.reset();
        QCOMPARE(ScheduleDataFixtures::fileHash(databasePath), before);
    }
};

QTEST_MAIN(TestSystemClose)
#include "tst_systemclose.moc"
