#include "support/ClockTestFixtures.h"
#include "support/ScheduleDataFixtures.h"
#include "ui/clock/Application.h"
#include "ui/editor/frmSchedItem.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace ClockTestFixtures;

namespace {
// One column of the schedule file, in row order, read through a connection of the test's own.
QStringList storedColumn(const QString& databasePath, const QString& column)
{
    QStringList texts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unload-reader"));
        db.setDatabaseName(databasePath);
        if (db.open()) {
            // The column name is one of the test's own, never input.
            QSqlQuery query(QStringLiteral("SELECT %1 FROM Schedules ORDER BY rowid").arg(column), db);
            while (query.next())
                texts << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unload-reader"));
    return texts;
}

using EditorInput = std::function<void(frmSchedItem*)>;

QLineEdit* field(frmSchedItem* w, const char* name)
{
    return w->findChild<QLineEdit*>(QLatin1String(name));
}
} // namespace

// The window system ends the program through the clock window's unload (the end of the session, the close
// button that a window manager may draw on the clock after all): what the user typed into the editor and could
// be saved without a question is saved; nothing is asked on the way out. Each case ends its own program; the
// unload is called directly, so that no event loop is left.
class TestUnload : public PinnedTestCase
{
    Q_OBJECT

private slots:
    void theEditorsInputOnTheWayOut_data()
    {
        QTest::addColumn<EditorInput>("input");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("start");

        QTest::newRow("a changed message is saved")
            << EditorInput([](frmSchedItem* w) { field(w, "txtMsg")->setText(QStringLiteral("Changed")); })
            << QStringList{"Changed"} << "21-Dec-2026 09:30 AM";
        // Today is 20 December 2026: the time still being typed is saved in its normal form.
        QTest::newRow("a time alone in the field being typed into") << EditorInput([](frmSchedItem* w) {
            field(w, "txtDate1st")->setFocus();
            field(w, "txtDate1st")->setText(QStringLiteral("9:45"));
        }) << QStringList{"Row"} << "20-Dec-2026 09:45 AM";
        QTest::newRow("a filled new row is saved") << EditorInput([](frmSchedItem* w) {
            w->butAdd_Click();
            field(w, "txtMsg")->setText(QStringLiteral("Added"));
        }) << QStringList{"Row", "Added"} << "21-Dec-2026 09:30 AM";
        QTest::newRow("an untouched new row is dropped")
            << EditorInput([](frmSchedItem* w) { w->butAdd_Click(); }) << QStringList{"Row"} << "21-Dec-2026 09:30 AM";
        // Saving it would need a question that nobody is left to answer.
        QTest::newRow("a change held by a field that fails its check is dropped") << EditorInput([](frmSchedItem* w) {
            field(w, "txtMsg")->setText(QStringLiteral("Changed"));
            field(w, "txtDate1st")->setText(QStringLiteral("not a date"));
            field(w, "txtDate1st")->setFocus();
        }) << QStringList{"Row"} << "21-Dec-2026 09:30 AM";
        // The user typed it and went to another window, which checks nothing.
        QTest::newRow("a change held by a field left for another window") << EditorInput([](frmSchedItem* w) {
            field(w, "txtMsg")->setText(QStringLiteral("Changed"));
            field(w, "txtDateLast")->setText(QStringLiteral("soon"));
        }) << QStringList{"Row"} << "21-Dec-2026 09:30 AM";
        QTest::newRow("nothing changed, nothing written")
            << EditorInput([](frmSchedItem*) {}) << QStringList{"Row"} << "21-Dec-2026 09:30 AM";
    }

    void theEditorsInputOnTheWayOut()
    {
        QFETCH(EditorInput, input);
        QFETCH(QStringList, stored);
        QFETCH(QString, start);
        ProgramBed bed;
        QVERIFY(bed.addMessageRow(QStringLiteral("Row"), QStringLiteral("21-Dec-2026 09:30 AM")));
        bed.create();
        QCOMPARE(bed.application->start(), ClockShell::Outcome::Running);
        bed.application->clockWindow().stopTimer1();
        bed.application->clockWindow().mnuSchedules()->trigger();
        frmSchedItem* w = bed.application->editor().window();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        input(w);

        bed.application->shell().unload();
        QVERIFY(bed.application->shell().hasEnded());
        QCOMPARE(bed.application->shell().quitHelpCalls(), 1);
        QVERIFY2(bed.messages.m_shown.isEmpty(), "nothing is asked on the way out");
        bed.application.reset();
        QCOMPARE(storedColumn(bed.databasePath, QStringLiteral("MessageTxt")), stored);
        QCOMPARE(storedColumn(bed.databasePath, QStringLiteral("StartTime")).value(0), start);
    }
};

QTEST_MAIN(TestUnload)
#include "tst_unload.moc"
