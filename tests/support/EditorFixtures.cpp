/*
 * Sets up and takes down the bed on which each editor test runs. For each case init() makes a new
 * bed and writes its schedule file before the editor exists, and owner() creates the editor on
 * first use.
 */
#include "support/EditorFixtures.h"

#include "time/DateStamp.h"
#include "ui/editor/EditorOwner.h"
#include "ui/editor/frmSchedItem.h"

#include <QApplication>
#include <QTest>

namespace EditorFixtures {

EditorBed::EditorBed() : m_clock(MakeDate(1997, 1, 5) + MakeTime(10, 0, 0))
{
    m_settings = std::make_unique<SettingsStore>(settingsPath());
}

EditorBed::~EditorBed()
{
    // The editor goes first, and its pending deletions run while the settings and fakes it was
    // given still exist.
    m_owner.reset();
    flushDeletes();
}

EditorOwner& EditorBed::owner()
{
    if (!m_owner)
        m_owner =
            std::make_unique<EditorOwner>(databasePath(), *m_settings, m_messages, m_files, m_help, m_clock, m_screen);
    return *m_owner;
}

frmSchedItem* EditorBed::shownWindow()
{
    frmSchedItem* w = owner().window();
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        qWarning("the editor window did not become active");
    return w;
}

void EditorTestCase::initTestCase()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    Twips::setDpiForTesting(96);
}

void EditorTestCase::init()
{
    m_bed = std::make_unique<EditorBed>();
    QVERIFY(m_bed->isValid());
    QVERIFY(writeScheduleFile(m_bed->databasePath(), initialRows()));
}

void EditorTestCase::cleanup()
{
    m_bed.reset();
}

void flushDeletes()
{
    // processEvents() alone may leave deferred deletions waiting when no event loop is running, so
    // they are sent explicitly first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace EditorFixtures
