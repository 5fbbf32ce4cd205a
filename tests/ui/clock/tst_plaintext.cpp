#include "support/ClockTestFixtures.h"
#include "ui/clock/Application.h"
#include "ui/editor/frmSchedItem.h"
#include "ui/reminder/frmMsgOut.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace ClockTestFixtures;

// Row texts and typed texts reach labels in the clock, the reminder window and the editor: not one of those
// labels may read them as markup (a row text <img src=...> would load a local image into the window).
class TestPlainText : public PinnedTestCase
{
    Q_OBJECT

private slots:
    void everyLabelOfTheWindowsIsPlainText()
    {
        ProgramBed f;
        QVERIFY(f.addMessageRow(QStringLiteral("<h1>BIG</h1>"), QStringLiteral("20-Dec-2026 09:30 AM")));
        f.create();
        QCOMPARE(f.application->start(), ClockShell::Outcome::Running);
        f.application->clockWindow().stopTimer1();
        f.tick();
        f.clock.advanceSeconds(20); // 09:30:00: the reminder is shown
        f.tick();
        QVERIFY(f.application->reminder().isVisible());

        frmSchedItem* editor = f.application->editor().window();
        auto* date1st = editor->findChild<QLineEdit*>(QStringLiteral("txtDate1st"));
        QVERIFY(date1st);
        date1st->setText(QStringLiteral("<b>bold</b>"));

        const QList<QWidget*> windows{&f.application->clockWindow(), f.application->reminder().window(), editor};
        int labels = 0;
        for (QWidget* window : windows) {
            for (const QLabel* label : window->findChildren<QLabel*>()) {
                ++labels;
                QVERIFY2(label->textFormat() == Qt::PlainText,
                         qPrintable(window->objectName() + QLatin1Char('/') + label->objectName()));
            }
        }
        // The clock's two labels, the reminder's two, the editor's ten, its next-firing line, its line for a rule
        // it keeps as text and its navigator's caption.
        QCOMPARE(labels, 17);
        auto* lbl1stRem = editor->findChild<QLabel*>(QStringLiteral("lbl1stRem"));
        QVERIFY(lbl1stRem);
        QCOMPARE(lbl1stRem->text(), QStringLiteral("1st Reminder:"));
    }
};

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
