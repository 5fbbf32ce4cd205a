#pragma once

#include "platform/gui/Dialogs.h"
#include "platform/gui/Twips.h"
#include "support/EngineFakes.h"
#include "support/FixedScreen.h"
#include "time/Clock.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class Application;

// What the tests of the clock window, the start-up and the whole program share.
namespace ClockTestFixtures {

// A test class whose cases all run in the British locale at 96 DPI (15 twips a pixel), the screen's own DPI
// restored afterwards. A class that derives from it and needs more in initTestCase calls pin() itself.
class PinnedTestCase : public QObject
{
    Q_OBJECT

public:
    static void pin();
    static void unpin();

private slots:
    void initTestCase() { pin(); }
    void cleanupTestCase() { unpin(); }
};

// A file dialog whose user always cancels.
class NoFileDialog final : public FileDialog
{
public:
    std::optional<QString> getOpenFileName(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return std::nullopt;
    }
};

// The whole program, wired as main() wires it, on a manual clock (20 December 2026 09:29:40), a fixed screen of
// 12000 x 9000 twips, recording dialogs and files in a temporary folder.
struct ProgramBed
{
    ProgramBed();
    ~ProgramBed();
    void create();
    // A message row in the schedule file (created when missing).
    bool addMessageRow(const QString& text, const QString& startTime);
    // One tick of Timer1, as the clock window's timer delivers it.
    void tick();
    // Where Start at Login writes the desktop's autostart entry: inside the temporary folder.
    QString autostartPath() const;

    QTemporaryDir dir;
    ManualClock clock;
    FixedScreen screen;
    RecordingMessageBox messages;
    RecordingBeeper beeper;
    NoFileDialog files;
    RecordingProgramStarter starter;
    QString databasePath;
    // The desktop notifications' module and where their trouble is told; empty: the program's own choices.
    QStringList notificationModules;
    std::function<void(const QString&)> notificationTrouble;
    std::unique_ptr<Application> application;
};

} // namespace ClockTestFixtures
