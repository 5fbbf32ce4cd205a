/*
 * Builds the whole program over fakes and a temporary folder, so that a test can run it at a
 * chosen moment. A test can put rows in the schedule file with addMessageRow(), then calls
 * create(), and from there moves the program on with tick(), which needs the application that
 * create() made.
 */
#include "support/ClockTestFixtures.h"

#include "data/ScheduleTable.h"
#include "support/ScheduleDataFixtures.h"
#include "support/TestEnvironment.h"
#include "time/DateStamp.h"
#include "ui/clock/Application.h"

#include <QCoreApplication>
#include <QDir>

namespace ClockTestFixtures {

void PinnedTestCase::pin()
{
    TestEnvironment::pinLocale(QStringLiteral("en_GB"));
    Twips::setDpiForTesting(96);
}

void PinnedTestCase::unpin()
{
    // Zero ends the override; the locale that pin() set stays as it is.
    Twips::setDpiForTesting(0);
}

ProgramBed::ProgramBed()
    : clock(MakeDate(2026, 12, 20) + MakeTime(9, 29, 40)), screen(12000, 9000),
      databasePath(dir.filePath(QStringLiteral("TWell.mdb")))
{
}

// Defaulted here because Application is only forward declared in the header. The application is
// the last member and so is destroyed first, before the fakes and the folder.
ProgramBed::~ProgramBed() = default;

void ProgramBed::create()
{
    application = std::make_unique<Application>(ApplicationEnvironment{
        clock, screen, messages, beeper, files, dir.filePath(QStringLiteral("TWell.ini")), databasePath,
        QDir(qEnvironmentVariable("TICKWELL_SOURCE_DIR")).filePath(QStringLiteral("resources/TWell.hlp")),
        dir.filePath(QStringLiteral("instance")), starter, dir.filePath(QStringLiteral("state/ledger")),
        dir.filePath(QStringLiteral("state/history")), dir.filePath(QStringLiteral("state/snoozed")),
        dir.filePath(QStringLiteral("state/seen")), autostartPath(), notificationModules, notificationTrouble});
}

QString ProgramBed::autostartPath() const
{
    return dir.filePath(QStringLiteral("config/autostart/tickwell.desktop"));
}

bool ProgramBed::addMessageRow(const QString& text, const QString& startTime)
{
    ScheduleTable::ensureDatabase(databasePath, nullptr);
    // Both values go in with one arg() call, so a %2 inside the text is not replaced by the start
    // time.
    return ScheduleDataFixtures::execSql(
        databasePath, {QStringLiteral("INSERT INTO Schedules (MsgFlag, MessageTxt, StartTime) VALUES (1, '%1', '%2')")
                           .arg(text, startTime)});
}

void ProgramBed::tick()
{
    application->onTimer1();
    QCoreApplication::processEvents();
}

} // namespace ClockTestFixtures
