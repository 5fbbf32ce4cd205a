#include "support/EditorFixtures.h"
#include "time/DateStamp.h"
#include "ui/editor/EditorControls.h"
#include "ui/editor/EditorOwner.h"
#include "ui/editor/RecordNavigator.h"
#include "ui/editor/frmSchedItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>

using namespace EditorFixtures;

class TestEditorWindow : public EditorTestCase
{
    Q_OBJECT

private slots:
    void creationGeometry();
    void nextFiringLine();
    void windowFlagsAndCaption();
    void controlsStandWhereTheLayoutSays_data();
    void controlsStandWhereTheLayoutSays();
    void fontsColoursAndLists();
    void dateBoxesShowTheWholeNormalForm_data();
    void dateBoxesShowTheWholeNormalForm();
    void weekdayCaptionsFitTheirLabels_data();
    void weekdayCaptionsFitTheirLabels();
    void captionsAreReadWhole_data();
    void captionsAreReadWhole();
    void createdInMessageModeWithDesignCaptions();
    void focusOrderStartsAtCloseAndSkipsHidden();
    void helpTopicsOfControls_data();
    void helpTopicsOfControls();
    void f1AsksForTheFocusedControlsTopic();
    void helpButtonThenClickAsksForTheClickedControl();

    void modeChanges_data();
    void modeChanges();
    void greyMessageFlagShowsProgramMode();

    void weekdayCaptionsFollowTheText();
    void weekdayCaptionsInProgramMode();
    void leavingAFieldNormalises_data();
    void leavingAFieldNormalises();
    void refusedFieldKeepsTextAndFocus_data();
    void refusedFieldKeepsTextAndFocus();
    void twoRefusedFieldsDoNotTakeTheFocusFromEachOther();
    void aRealModalBoxTakesTheFocusAndGivesItBack();
    void refusedFieldGetsTheFocusBackFromTheHelpWindow();
    void refusedSelectionSurvivesActivationBouncing();
    void switchingWindowsChecksNothing();
    void enteringFieldsSelects();
    void enteringAnEmptyLastDateCopiesTheFirst_data();
    void enteringAnEmptyLastDateCopiesTheFirst();

    void alwaysOnTopWritesOnEveryChange();
    void displayTimeStartsAtFifty();

private:
    QList<RowValues> initialRows() const override;
    // Focus into a field, type, and Tab out of it.
    void typeAndLeave(const char* name, const QString& text);
};

QList<RowValues> TestEditorWindow::initialRows() const
{
    return {messageRow(QStringLiteral("first"), QStringLiteral("05-Jan-1997 09:30 AM")),
            programRow(QStringLiteral("\"/usr/bin/xterm\""), QStringLiteral("06-Jan-1997 08:00 AM")),
            {QVariant(), QVariant(), QStringLiteral("no flag"), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant()}};
}

void TestEditorWindow::typeAndLeave(const char* name, const QString& text)
{
    auto* edit = child<QLineEdit>(name);
    QVERIFY(edit);
    edit->setFocus(Qt::TabFocusReason);
    QVERIFY(edit->hasFocus());
    edit->clear();
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

// The read-only line under the options says when the row fires next, from the clock (5 January 1997 10:00), and
// follows the navigator and the fields the user leaves.
void TestEditorWindow::nextFiringLine()
{
    frmSchedItem* w = shown();
    auto* line = child<QLabel>("lblNextFiring");
    QVERIFY(line);
    QVERIFY(line->isVisible());
    const QRectF place = line->property("twips").toRectF();
    const QRectF options = child<QWidget>("frameOptions")->property("twips").toRectF();
    QVERIFY(place.top() >= options.bottom());
    QVERIFY(place.bottom() <= w->heightTwips());
    // The first row's one moment has passed.
    QCOMPARE(line->text(), QStringLiteral("Does not fire again"));
    QVERIFY(w->Data1()->MoveNext());
    QCOMPARE(line->text(), QStringLiteral("Next: Mon 06-Jan-1997 08:00"));
    // Typing alone changes nothing; leaving the field does.
    auto* start = child<QLineEdit>("txtDate1st");
    start->setFocus(Qt::TabFocusReason);
    start->clear();
    QTest::keyClicks(start, QStringLiteral("07-Jan-1997 09:15 AM"));
    QCOMPARE(line->text(), QStringLiteral("Next: Mon 06-Jan-1997 08:00"));
    QTest::keyClick(start, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCOMPARE(line->text(), QStringLiteral("Next: Tue 07-Jan-1997 09:15"));
    // A daily cycle from then on.
    typeAndLeave("txtCycle", QStringLiteral("1"));
    child<QComboBox>("cmbCycle")->setCurrentText(QStringLiteral("days"));
    QCOMPARE(line->text(), QStringLiteral("Next: Tue 07-Jan-1997 09:15"));
    QVERIFY(w->Data1()->MoveNext());
    QCOMPARE(line->text(), QStringLiteral("Does not fire again"));
}

void TestEditorWindow::creationGeometry()
{
    frmSchedItem* w = m_bed->owner().window();
    QVERIFY(!w->isVisible());
    QCOMPARE(w->widthTwips(), 6390.0);
    // The designed height with the band of the repeat's own controls under the Next line.
    QCOMPARE(w->heightTwips(), 5295.0);
    QCOMPARE(w->Left(), 2805.0);
    QCOMPARE(w->Top(), 1852.5);
    // 15 twips a pixel at 96 DPI; 1852.5 twips is 123.5 pixels and rounds once, at the end.
    QCOMPARE(w->pos(), QPoint(187, 124));
    // Width and Height are the outer size: the client area is that less the border and title bar (estimated
    // here, before any window is framed).
    const QMargins frame = w->appliedFrame();
    QVERIFY(frame.top() > 0);
    QCOMPARE(w->size(), QSize(426 - frame.left() - frame.right(), 353 - frame.top() - frame.bottom()));
    QCOMPARE(w->minimumSize(), w->maximumSize());

    // Another screen, another centre.
    m_bed->m_screen.setSize(9600, 7200);
    w->close();
    flushDeletes();
    frmSchedItem* again = m_bed->owner().window();
    QCOMPARE(again->Left(), 1605.0);
    QCOMPARE(again->Top(), 952.5);
}

void TestEditorWindow::windowFlagsAndCaption()
{
    frmSchedItem* w = m_bed->owner().window();
    QCOMPARE(w->objectName(), QStringLiteral("frmSchedItem"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Schedule Item"));
    const Qt::WindowFlags flags = w->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowContextHelpButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    QCOMPARE(w->Data1()->Caption(), QStringLiteral("Schedule Item"));
}

void TestEditorWindow::controlsStandWhereTheLayoutSays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRectF>("twips");
    QTest::addColumn<QString>("text");

    const QString top = QStringLiteral("frmSchedItem");
    const QString f1 = QStringLiteral("Frame1");
    const QString fo = QStringLiteral("frameOptions");
    QTest::newRow("Data1") << "Data1" << top << QRectF(96, 0, 2055, 300) << "Schedule Item";
    // The first row holds no RunWindow: the bound combo shows that.
    QTest::newRow("cmbRunWindow") << "cmbRunWindow" << top << QRectF(2625, 0, 1800, 315) << "";
    QTest::newRow("chkMessage") << "chkMessage" << top << QRectF(420, 420, 1068, 300) << "Message";
    QTest::newRow("chkProgram") << "chkProgram" << top << QRectF(2625, 420, 1260, 300) << "Run Program";
    QTest::newRow("lblMsg") << "lblMsg" << top << QRectF(285, 840, 4710, 210) << "Type your message here";
    // Message mode widens the text box from its design width 4560.
    QTest::newRow("txtMsg") << "txtMsg" << top << QRectF(315, 1050, 5820, 285) << "first";
    QTest::newRow("butClose") << "butClose" << top << QRectF(5145, 105, 972, 396) << "Close";
    QTest::newRow("butBrowse") << "butBrowse" << top << QRectF(5145, 945, 975, 435) << "Browse";
    QTest::newRow("Frame1") << "Frame1" << top << QRectF(315, 1470, 5820, 1905) << "";
    QTest::newRow("frameOptions") << "frameOptions" << top << QRectF(315, 3465, 5790, 750) << "Options";
    QTest::newRow("lbl1stRem") << "lbl1stRem" << f1 << QRectF(96, 288, 1164, 396) << "1st Reminder: Sunday";
    QTest::newRow("lblDateTime") << "lblDateTime" << f1 << QRectF(1248, 192, 1644, 204) << " Date/Time";
    QTest::newRow("txtDate1st") << "txtDate1st" << f1 << QRectF(1248, 384, 1836, 300) << "05-Jan-1997 09:30 AM";
    QTest::newRow("lblLastRem") << "lblLastRem" << f1 << QRectF(96, 768, 1164, 396) << "Last Reminder:";
    QTest::newRow("txtDateLast") << "txtDateLast" << f1 << QRectF(1260, 870, 1836, 288) << "";
    QTest::newRow("lblEvery") << "lblEvery" << f1 << QRectF(3360, 285, 870, 390) << "then repeat every...";
    QTest::newRow("lblFreq") << "lblFreq" << f1 << QRectF(4305, 195, 870, 210) << "hh:mm";
    QTest::newRow("txtFreq") << "txtFreq" << f1 << QRectF(4305, 390, 780, 300) << "";
    QTest::newRow("lblUntil") << "lblUntil" << f1 << QRectF(5145, 390, 495, 300) << "until ...";
    QTest::newRow("lblRepeat") << "lblRepeat" << f1 << QRectF(3465, 1155, 1455, 300) << "Repeat cycle every";
    QTest::newRow("txtCycle") << "txtCycle" << f1 << QRectF(3360, 1365, 495, 345) << "";
    QTest::newRow("cmbCycle") << "cmbCycle" << f1 << QRectF(3990, 1365, 1335, 360) << "";
    QTest::newRow("butAdd") << "butAdd" << f1 << QRectF(420, 1365, 972, 396) << "Add";
    QTest::newRow("butDelete") << "butDelete" << f1 << QRectF(1785, 1365, 972, 396) << "Delete";
    QTest::newRow("lblDisplayTime") << "lblDisplayTime" << fo << QRectF(210, 315, 1695, 300) << "Message Display Time";
    QTest::newRow("txtDisplayTime") << "txtDisplayTime" << fo << QRectF(1890, 315, 396, 288) << "50";
    QTest::newRow("lblDisplaySecs") << "lblDisplaySecs" << fo << QRectF(2310, 315, 390, 330) << "secs";
    QTest::newRow("chkAlwaysOnTop") << "chkAlwaysOnTop" << fo << QRectF(3570, 315, 2115, 330) << "Always on Top";
}

// The window as it stands after its creation on the fixture's first row (a message row starting
// 05-Jan-1997 09:30 AM, no end, no repeat, no cycle).
void TestEditorWindow::controlsStandWhereTheLayoutSays()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRectF, twips);
    QFETCH(QString, text);

    frmSchedItem* w = m_bed->owner().window();
    QWidget* control = w->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(control->property("twips").toRectF(), twips);
    QCOMPARE(control->geometry(), Twips::rect(twips.left(), twips.top(), twips.width(), twips.height()));

    QString shown;
    if (auto* l = qobject_cast<QLabel*>(control))
        shown = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(control))
        shown = e->text();
    else if (auto* c = qobject_cast<QComboBox*>(control))
        shown = c->currentText();
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        shown = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(control))
        shown = g->title();
    else if (auto* n = qobject_cast<RecordNavigator*>(control))
        shown = n->Caption();
    QCOMPARE(shown, text);
}

void TestEditorWindow::fontsColoursAndLists()
{
    auto* freq = child<QLineEdit>("txtFreq");
    auto* cycle = child<QLineEdit>("txtCycle");
    auto* cmbCycle = child<QComboBox>("cmbCycle");
    auto* cmbRun = child<QComboBox>("cmbRunWindow");
    for (QWidget* bold : {static_cast<QWidget*>(freq), static_cast<QWidget*>(cycle)}) {
        QCOMPARE(bold->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(bold->font().pointSizeF(), 8.25);
        QVERIFY(bold->font().bold());
    }
    QCOMPARE(cmbCycle->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(cmbCycle->font().pointSizeF(), 9.75);
    QVERIFY(!cmbCycle->font().bold());
    QCOMPARE(cmbCycle->palette().color(QPalette::Base), QColor(192, 192, 192));
    QCOMPARE(cmbRun->palette().color(QPalette::Base), QColor(192, 192, 192));
    // Controls without a font of their own keep the window's.
    QCOMPARE(child<QLineEdit>("txtMsg")->font(), m_bed->owner().window()->font());

    QStringList runItems, cycleItems;
    for (int i = 0; i < cmbRun->count(); ++i)
        runItems << cmbRun->itemText(i);
    for (int i = 0; i < cmbCycle->count(); ++i)
        cycleItems << cmbCycle->itemText(i);
    QCOMPARE(runItems, (QStringList{"Normal window", "Minimized", "Maximized"}));
    QCOMPARE(cycleItems, (QStringList{"days", "months", "years", "weeks"}));
    QVERIFY(cmbRun->isEditable());
    QVERIFY(cmbCycle->isEditable());
    QVERIFY(child<QLabel>("lbl1stRem")->wordWrap());
    QVERIFY(child<QLabel>("lblEvery")->wordWrap());
    QVERIFY(child<QLabel>("lblDisplayTime")->wordWrap());
}

void TestEditorWindow::dateBoxesShowTheWholeNormalForm_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("month");
    // Every month's abbreviation, on a day and at a time with two-digit numbers throughout, in both boxes: the
    // user reads the whole date without scrolling through it.
    for (const char* field : {"txtDate1st", "txtDateLast"})
        for (int month = 1; month <= 12; ++month)
            QTest::addRow("%s, month %d", field, month) << QString::fromLatin1(field) << month;
}

void TestEditorWindow::dateBoxesShowTheWholeNormalForm()
{
    QFETCH(QString, field);
    QFETCH(int, month);
    auto* edit = child<FieldEdit>(field.toLatin1().constData());
    QVERIFY(edit);
    const QString normal = normalStampText(MakeDate(2027, month, 28) + MakeTime(20, 38, 0));
    QCOMPARE(normal.size(), 20);
    const int needed = edit->fontMetrics().horizontalAdvance(normal);
    const int room = edit->textAreaWidth();
    QVERIFY2(needed <= room,
             qPrintable(QStringLiteral("%1 needs %2 px, the box has %3").arg(normal).arg(needed).arg(room)));
    // The box keeps its place and size.
    QCOMPARE(edit->geometry().width(), Twips::toPixels(1836));
}

void TestEditorWindow::weekdayCaptionsFitTheirLabels_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    // Wednesday is the longest weekday name.
    QTest::newRow("first reminder") << "txtDate1st"
                                    << "lbl1stRem";
    QTest::newRow("last reminder") << "txtDateLast"
                                   << "lblLastRem";
}

void TestEditorWindow::weekdayCaptionsFitTheirLabels()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    child<QLineEdit>(field.toLatin1().constData())->setText(QStringLiteral("01-Jan-1997 09:00 AM"));
    auto* caption = child<QLabel>(label.toLatin1().constData());
    QVERIFY(caption->text().endsWith(QStringLiteral(" Wednesday")));
    // The caption wraps at word boundaries; every word fits the width and all lines fit the label's height.
    QVERIFY(caption->wordWrap());
    const QFontMetrics metrics = caption->fontMetrics();
    for (const QString& word : caption->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        QVERIFY2(metrics.horizontalAdvance(word) <= caption->contentsRect().width(), qPrintable(word));
    QVERIFY2(caption->heightForWidth(caption->width()) <= caption->height(),
             qPrintable(QStringLiteral("%1 needs %2 px height, the label has %3")
                            .arg(caption->text())
                            .arg(caption->heightForWidth(caption->width()))
                            .arg(caption->height())));
}

void TestEditorWindow::captionsAreReadWhole_data()
{
    QTest::addColumn<QString>("name");
    // The captions that do not change, and the longer of the two texts of lblMsg.
    for (const char* name : {"chkMessage", "chkProgram", "chkAlwaysOnTop", "lblMsg", "lblDateTime", "lblEvery",
                             "lblFreq", "lblUntil", "lblRepeat", "lblDisplayTime", "lblDisplaySecs"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestEditorWindow::captionsAreReadWhole()
{
    QFETCH(QString, name);
    frmSchedItem* w = m_bed->owner().window();
    QWidget* control = w->findChild<QWidget*>(name);
    QVERIFY(control);
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        // The box, the gap and the text.
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        const QRect text = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        QVERIFY2(check->fontMetrics().horizontalAdvance(check->text()) <= text.width(),
                 qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                .arg(check->text())
                                .arg(check->fontMetrics().horizontalAdvance(check->text()))
                                .arg(text.width())));
        return;
    }
    auto* label = qobject_cast<QLabel*>(control);
    QVERIFY(label);
    if (name == QLatin1String("lblMsg"))
        w->findChild<QCheckBox*>(QStringLiteral("chkProgram"))->setCheckState(Qt::Checked);
    const QRect room = label->contentsRect();
    const QRect needed = label->fontMetrics().boundingRect(
        QRect(0, 0, room.width(), 1 << 20), label->wordWrap() ? int(Qt::TextWordWrap) : 0, label->text());
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(QStringLiteral("%1 needs %2 x %3 px, has %4 x %5")
                            .arg(label->text())
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(room.width())
                            .arg(room.height())));
}

// An empty table leaves the window as its creation steps made it: the first list entries, the design texts.
void TestEditorWindow::createdInMessageModeWithDesignCaptions()
{
    m_bed.reset();
    m_bed = std::make_unique<EditorBed>();
    QVERIFY(writeScheduleFile(m_bed->databasePath(), {}));
    frmSchedItem* w = m_bed->owner().window();
    QCOMPARE(child<QComboBox>("cmbRunWindow")->currentText(), QStringLiteral("Normal window"));
    QCOMPARE(child<QComboBox>("cmbCycle")->currentText(), QStringLiteral("days"));
    QCOMPARE(child<QCheckBox>("chkMessage")->checkState(), Qt::Checked);
    QCOMPARE(child<QCheckBox>("chkProgram")->checkState(), Qt::Unchecked);
    QVERIFY(child<QComboBox>("cmbRunWindow")->isHidden());
    QVERIFY(child<QPushButton>("butBrowse")->isHidden());
    QCOMPARE(child<QLabel>("lblMsg")->text(), QStringLiteral("Type your message here"));
    QCOMPARE(child<QLineEdit>("txtMsg")->property("twips").toRectF().width(), 5820.0);
    QCOMPARE(child<QLabel>("lbl1stRem")->text(), QStringLiteral("1st Reminder:"));
    QCOMPARE(child<QLabel>("lblLastRem")->text(), QStringLiteral("Last Reminder:"));
    QCOMPARE(child<QLineEdit>("txtFreq")->text(), QStringLiteral("01:00"));
    QCOMPARE(child<QLineEdit>("txtCycle")->text(), QStringLiteral("1"));
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("Type message or Program name here"));
    QCOMPARE(w->NewFlag(), false);
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
}

void TestEditorWindow::focusOrderStartsAtCloseAndSkipsHidden()
{
    frmSchedItem* w = shown();
    QCOMPARE(QApplication::focusWidget(), child<QWidget>("butClose"));
    auto tabChain = [&] {
        QStringList names;
        for (int i = 0; i < 20; ++i) {
            QWidget* f = QApplication::focusWidget();
            // The editable combo's own text box stands for the combo.
            while (f && f->objectName().isEmpty())
                f = f->parentWidget();
            names << (f ? f->objectName() : QStringLiteral("?"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == child<QWidget>("butClose"))
                break;
        }
        return names;
    };
    // Message mode: cmbRunWindow and butBrowse are hidden. The fixture's first row has valid texts, so
    // Tab passes through the date fields without a check stopping it.
    QCOMPARE(tabChain(), (QStringList{"butClose", "chkMessage", "chkProgram", "txtMsg", "txtDate1st", "txtDateLast",
                                      "txtFreq", "txtCycle", "cmbCycle", "txtDisplayTime", "chkAlwaysOnTop", "butAdd",
                                      "butDelete", "butAllItems"}));
    // Program mode shows them in their places.
    child<QCheckBox>("chkProgram")->setCheckState(Qt::Checked);
    child<QLineEdit>("txtDateLast")->setText(QString());
    child<QLineEdit>("txtDate1st")->setText(QString());
    child<QWidget>("butClose")->setFocus();
    QCOMPARE(tabChain(), (QStringList{"butClose", "chkMessage", "chkProgram", "cmbRunWindow", "txtMsg", "txtDate1st",
                                      "txtDateLast", "txtFreq", "txtCycle", "cmbCycle", "txtDisplayTime",
                                      "chkAlwaysOnTop", "butBrowse", "butAdd", "butDelete", "butAllItems"}));
    Q_UNUSED(w);
}

void TestEditorWindow::helpTopicsOfControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("topic");
    QTest::newRow("window") << "frmSchedItem" << 200;
    QTest::newRow("Data1") << "Data1" << 201;
    QTest::newRow("a navigator button") << "MoveNext" << 201;
    QTest::newRow("chkMessage") << "chkMessage" << 202;
    QTest::newRow("chkProgram") << "chkProgram" << 203;
    QTest::newRow("cmbRunWindow") << "cmbRunWindow" << 204;
    QTest::newRow("txtMsg") << "txtMsg" << 205;
    QTest::newRow("txtDate1st") << "txtDate1st" << 206;
    QTest::newRow("txtFreq") << "txtFreq" << 207;
    QTest::newRow("txtDateLast") << "txtDateLast" << 208;
    QTest::newRow("txtCycle") << "txtCycle" << 209;
    QTest::newRow("cmbCycle") << "cmbCycle" << 209;
    QTest::newRow("txtDisplayTime") << "txtDisplayTime" << 210;
    QTest::newRow("lblDisplayTime") << "lblDisplayTime" << 210;
    QTest::newRow("lblDisplaySecs") << "lblDisplaySecs" << 210;
    QTest::newRow("chkAlwaysOnTop") << "chkAlwaysOnTop" << 211;
    QTest::newRow("butClose takes the window's") << "butClose" << 200;
    QTest::newRow("butAdd in Frame1 takes the window's") << "butAdd" << 200;
    QTest::newRow("a label takes the window's") << "lblFreq" << 200;
}

void TestEditorWindow::helpTopicsOfControls()
{
    QFETCH(QString, name);
    QFETCH(int, topic);
    frmSchedItem* w = m_bed->owner().window();
    QWidget* control = name == w->objectName() ? w : w->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(frmSchedItem::helpTopicOf(control), topic);
}

void TestEditorWindow::f1AsksForTheFocusedControlsTopic()
{
    shown();
    auto* freq = child<QLineEdit>("txtFreq");
    freq->setFocus();
    QTest::keyClick(freq, Qt::Key_F1);
    auto* cycle = child<QComboBox>("cmbCycle");
    cycle->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    child<QWidget>("butClose")->setFocus();
    QTest::keyClick(child<QWidget>("butClose"), Qt::Key_F1);
    QCOMPARE(m_bed->m_help.popupTopics(), (QList<int>{207, 209, 200}));
    QCOMPARE(m_bed->m_help.m_popups.first().pos, freq->mapToGlobal(QPoint(0, freq->height())));
}

void TestEditorWindow::helpButtonThenClickAsksForTheClickedControl()
{
    frmSchedItem* w = shown();
    // The title bar's help button puts the window into this mode; the next click names the control.
    QWhatsThis::enterWhatsThisMode();
    QVERIFY(QWhatsThis::inWhatsThisMode());
    auto* date = child<QLineEdit>("txtDateLast");
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!QWhatsThis::inWhatsThisMode());
    QCOMPARE(m_bed->m_help.popupTopics(), QList<int>{208});
    QCOMPARE(m_bed->m_help.m_popups.first().pos, date->mapToGlobal(QPoint(5, 5)));

    // Shift+F1 stands in for the title bar's button where the window manager shows none.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1, Qt::ShiftModifier);
    QVERIFY(QWhatsThis::inWhatsThisMode());
    QTest::mouseClick(w->Data1()->findChild<QWidget*>(QStringLiteral("MoveLast")), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(m_bed->m_help.popupTopics(), (QList<int>{208, 201}));
    // The click asked for help and did not move the navigator.
    QCOMPARE(w->Data1()->AbsolutePosition(), 0);
}

void TestEditorWindow::modeChanges_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("startInProgramMode");
    QTest::addColumn<bool>("programMode");

    QTest::newRow("ticking Run Program") << "chkProgram" << false << true;
    QTest::newRow("clearing Message") << "chkMessage" << false << true;
    QTest::newRow("clearing Run Program") << "chkProgram" << true << false;
    QTest::newRow("ticking Message") << "chkMessage" << true << false;
}

void TestEditorWindow::modeChanges()
{
    QFETCH(QString, box);
    QFETCH(bool, startInProgramMode);
    QFETCH(bool, programMode);

    frmSchedItem* w = shown();
    if (startInProgramMode) {
        w->Data1()->MoveNext(); // the fixture's program row
        QCOMPARE(child<QCheckBox>("chkProgram")->checkState(), Qt::Checked);
    }
    // The user clicks the box.
    auto* clicked = w->findChild<QCheckBox*>(box);
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(5, clicked->height() / 2));

    QCOMPARE(child<QCheckBox>("chkMessage")->checkState(), programMode ? Qt::Unchecked : Qt::Checked);
    QCOMPARE(child<QCheckBox>("chkProgram")->checkState(), programMode ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(child<QComboBox>("cmbRunWindow")->isHidden(), !programMode);
    QCOMPARE(child<QPushButton>("butBrowse")->isHidden(), !programMode);
    QCOMPARE(child<QLabel>("lblMsg")->text(), programMode ? QStringLiteral("Type in name of Program with full path")
                                                          : QStringLiteral("Type your message here"));
    QCOMPARE(child<QLineEdit>("txtMsg")->property("twips").toRectF().width(), programMode ? 4500.0 : 5820.0);
    QCOMPARE(child<QLineEdit>("txtMsg")->width(), Twips::toPixels(programMode ? 4500 : 5820));
    // The mode's words with the weekday of the row's start (the message row's is a Sunday, the program
    // row's a Monday); neither row has an end.
    const QString weekday = startInProgramMode ? QStringLiteral(" Monday") : QStringLiteral(" Sunday");
    QCOMPARE(child<QLabel>("lbl1stRem")->text(),
             (programMode ? QStringLiteral("1st Run:") : QStringLiteral("1st Reminder:")) + weekday);
    QCOMPARE(child<QLabel>("lblLastRem")->text(),
             programMode ? QStringLiteral("Last Run:") : QStringLiteral("Last Reminder:"));
}

void TestEditorWindow::greyMessageFlagShowsProgramMode()
{
    frmSchedItem* w = shown();
    auto* message = child<QCheckBox>("chkMessage");
    int messageReactions = 0;
    connect(message, &QCheckBox::stateChanged, this, [&] { ++messageReactions; });
    // The fixture's third row holds no MsgFlag: grey goes in, the chain ends in program mode.
    w->Data1()->MoveLast();
    QCOMPARE(child<QLineEdit>("txtMsg")->text(), QStringLiteral("no flag"));
    QCOMPARE(messageReactions, 2); // grey, then clear from the Run Program reaction
    QCOMPARE(message->checkState(), Qt::Unchecked);
    QCOMPARE(child<QCheckBox>("chkProgram")->checkState(), Qt::Checked);
    QVERIFY(!child<QComboBox>("cmbRunWindow")->isHidden());
    QVERIFY(!child<QPushButton>("butBrowse")->isHidden());
    QCOMPARE(child<QLabel>("lblMsg")->text(), QStringLiteral("Type in name of Program with full path"));
    QCOMPARE(child<QLineEdit>("txtMsg")->property("twips").toRectF().width(), 4500.0);
    // Showing the row is no edit of it: leaving it writes nothing.
    const auto before = readScheduleFile(m_bed->databasePath());
    w->Data1()->MoveFirst();
    QCOMPARE(readScheduleFile(m_bed->databasePath()), before);
    QVERIFY(before[2][0].isNull());
    // A click on the box can tick it and clear it; it never becomes grey by the user's hand.
    w->Data1()->MoveLast();
    QTest::mouseClick(message, Qt::LeftButton, {}, QPoint(5, message->height() / 2));
    QCOMPARE(message->checkState(), Qt::Checked);
    QTest::mouseClick(message, Qt::LeftButton, {}, QPoint(5, message->height() / 2));
    QCOMPARE(message->checkState(), Qt::Unchecked);
}

void TestEditorWindow::weekdayCaptionsFollowTheText()
{
    shown();
    auto* first = child<QLineEdit>("txtDate1st");
    auto* lbl1st = child<QLabel>("lbl1stRem");
    first->setFocus(Qt::TabFocusReason);
    first->clear();
    QCOMPARE(lbl1st->text(), QStringLiteral("1st Reminder:"));
    QTest::keyClicks(first, QStringLiteral("9:30"));
    QCOMPARE(first->text(), QStringLiteral("9:30"));
    // A time alone is day 0 of the calendar, 30 December 1899, a Saturday.
    QCOMPARE(lbl1st->text(), QStringLiteral("1st Reminder: Saturday"));
    QTest::keyClick(first, Qt::Key_Tab);
    QCOMPARE(first->text(), QStringLiteral("05-Jan-1997 09:30 AM"));
    QCOMPARE(lbl1st->text(), QStringLiteral("1st Reminder: Sunday"));

    // The end date: the same, with its own caption.
    auto* last = child<QLineEdit>("txtDateLast");
    auto* lblLast = child<QLabel>("lblLastRem");
    last->setText(QStringLiteral("7/1/1997 10:00"));
    QCOMPARE(lblLast->text(), QStringLiteral("Last Reminder: Tuesday"));
    last->setText(QStringLiteral("07-Jan-1997 10"));
    QCOMPARE(lblLast->text(), QStringLiteral("Last Reminder:"));
}

void TestEditorWindow::weekdayCaptionsInProgramMode()
{
    frmSchedItem* w = shown();
    // The program row's start differs from the message row's, so loading it writes the weekday caption
    // after the mode caption (columns are filled in table order, MsgFlag first).
    w->Data1()->MoveNext();
    QCOMPARE(child<QCheckBox>("chkProgram")->checkState(), Qt::Checked);
    QCOMPARE(child<QLabel>("lbl1stRem")->text(), QStringLiteral("1st Run: Monday"));
    // A date typed in program mode keeps the program's words.
    auto* first = child<QLineEdit>("txtDate1st");
    first->setFocus(Qt::TabFocusReason);
    first->clear();
    QCOMPARE(child<QLabel>("lbl1stRem")->text(), QStringLiteral("1st Run:"));
    QTest::keyClicks(first, QStringLiteral("7/1/1997 8:00"));
    QCOMPARE(child<QLabel>("lbl1stRem")->text(), QStringLiteral("1st Run: Tuesday"));
    child<QLineEdit>("txtDateLast")->setText(QStringLiteral("06-Jan-1997 09:00 AM"));
    QCOMPARE(child<QLabel>("lblLastRem")->text(), QStringLiteral("Last Run: Monday"));
    // Back in message mode the message words return, weekday kept.
    child<QCheckBox>("chkMessage")->setCheckState(Qt::Checked);
    QCOMPARE(child<QLabel>("lbl1stRem")->text(), QStringLiteral("1st Reminder: Tuesday"));
    QCOMPARE(child<QLabel>("lblLastRem")->text(), QStringLiteral("Last Reminder: Monday"));
}

void TestEditorWindow::leavingAFieldNormalises_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");

    // Today is 5 January 1997 (the test clock).
    QTest::newRow("a time alone is today") << "txtDate1st"
                                           << "9:30"
                                           << "05-Jan-1997 09:30 AM";
    QTest::newRow("a date alone is midnight") << "txtDate1st"
                                              << "5/1/1997"
                                              << "05-Jan-1997 12:00 AM";
    QTest::newRow("an afternoon in 24 hours") << "txtDate1st"
                                              << "5/1/1997 21:07"
                                              << "05-Jan-1997 09:07 PM";
    QTest::newRow("a two-digit year in a stored form") << "txtDateLast"
                                                       << "05-Jan-97 09:30 AM"
                                                       << "05-Jan-1997 09:30 AM";
    // A year after 2029 keeps its century: the stored form has four digits.
    QTest::newRow("2030 stays 2030") << "txtDateLast"
                                     << "1/3/2030 8:00"
                                     << "01-Mar-2030 08:00 AM";
    QTest::newRow("the end date's time alone") << "txtDateLast"
                                               << "17:45"
                                               << "05-Jan-1997 05:45 PM";
    QTest::newRow("blanks in the first date") << "txtDate1st"
                                              << "   "
                                              << "   ";
    QTest::newRow("an empty first date") << "txtDate1st"
                                         << ""
                                         << "";
    QTest::newRow("repeat 1:30") << "txtFreq"
                                 << "1:30"
                                 << "01:30";
    QTest::newRow("repeat of a full date-time is its time") << "txtFreq"
                                                            << "5/1/1997 9:30"
                                                            << "09:30";
    QTest::newRow("repeat with AM/PM") << "txtFreq"
                                       << "2:15 PM"
                                       << "14:15";
    QTest::newRow("no repeat") << "txtFreq"
                               << ""
                               << "";
}

void TestEditorWindow::leavingAFieldNormalises()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    shown();
    typeAndLeave(field.toLatin1().constData(), typed);
    QCOMPARE(child<QLineEdit>(field.toLatin1().constData())->text(), result);
    QVERIFY2(m_bed->m_messages.m_shown.isEmpty(), qPrintable(m_bed->m_messages.texts().join('|')));
    // The focus went on with the Tab key.
    QVERIFY(QApplication::focusWidget() != child<QWidget>(field.toLatin1().constData()));
}

void TestEditorWindow::refusedFieldKeepsTextAndFocus_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("lblLast");

    QTest::newRow("abc in the end date") << "txtDateLast"
                                         << "abc"
                                         << "Incorrect Date/Time function"
                                         << "lblLastRem"
                                         << "Last Reminder:";
    QTest::newRow("abc in the first date") << "txtDate1st"
                                           << "abc"
                                           << "Incorrect Date/Time function"
                                           << "lbl1stRem"
                                           << "1st Reminder:";
    QTest::newRow("blanks in the repeat") << "txtFreq"
                                          << "   "
                                          << "Incorrect Time "
                                          << ""
                                          << "";
    QTest::newRow("a word in the repeat") << "txtFreq"
                                          << "hourly"
                                          << "Incorrect Time "
                                          << ""
                                          << "";
    QTest::newRow("a long wrong text") << "txtDate1st"
                                       << "this is not a date and it is rather long indeed"
                                       << "Incorrect Date/Time function"
                                       << "lbl1stRem"
                                       << "1st Reminder:";
}

void TestEditorWindow::refusedFieldKeepsTextAndFocus()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(QString, lblLast);
    frmSchedItem* w = shown();
    auto* edit = child<QLineEdit>(field.toLatin1().constData());
    // When the box appears the field has already lost the focus: the box is not shown inside the focus change.
    bool focusAwayDuringBox = false;
    m_bed->m_messages.m_whileOpen = [&] { focusAwayDuringBox = !edit->hasFocus(); };
    typeAndLeave(field.toLatin1().constData(), typed);
    QCOMPARE(m_bed->m_messages.texts(), QStringList{message});
    QCOMPARE(m_bed->m_messages.m_shown.first().caption, QStringLiteral("Tickwell"));
    QVERIFY(focusAwayDuringBox);
    QCOMPARE(edit->text(), typed);
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->selectionStart(), 0);
    QCOMPARE(edit->selectedText(), typed.left(30));
    if (!caption.isEmpty())
        QCOMPARE(child<QLabel>(caption.toLatin1().constData())->text(), lblLast);
    // The field is still wrong: leaving it again says so again.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCOMPARE(m_bed->m_messages.m_shown.size(), 2);
    QVERIFY(edit->hasFocus());
    // Put right, it lets the focus go.
    edit->setText(field == QLatin1String("txtFreq") ? QStringLiteral("0:15") : QStringLiteral("6/1/1997 7:00"));
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCOMPARE(m_bed->m_messages.m_shown.size(), 2);
    QVERIFY(!edit->hasFocus());
    Q_UNUSED(w);
}

// Each refused field would take the focus back from the other one: the messages must not chase each other.
void TestEditorWindow::twoRefusedFieldsDoNotTakeTheFocusFromEachOther()
{
    shown();
    auto* first = child<QLineEdit>("txtDate1st");
    auto* freq = child<QLineEdit>("txtFreq");
    freq->setText(QStringLiteral("   "));
    first->setFocus(Qt::TabFocusReason);
    first->setText(QStringLiteral("abc"));
    QTest::keyClick(first, Qt::Key_Tab); // into txtFreq, which holds three blanks
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(m_bed->m_messages.texts(), QStringList{QStringLiteral("Incorrect Date/Time function")});
    QVERIFY(first->hasFocus());
}

// The real box: modal, with its own event loop, taking the focus and the activation away from the editor.
void TestEditorWindow::aRealModalBoxTakesTheFocusAndGivesItBack()
{
    frmSchedItem* w = shown();
    int boxes = 0;
    m_bed->m_messages.m_whileOpen = [&] {
        ++boxes;
        QTimer::singleShot(50, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        QtMessageBox().show(m_bed->m_messages.m_shown.last().text, m_bed->m_messages.m_shown.last().caption);
    };
    auto* freq = child<QLineEdit>("txtFreq");
    freq->setText(QStringLiteral("   "));
    typeAndLeave("txtDate1st", QStringLiteral("abc"));
    QTRY_COMPARE(boxes, 1);
    // Offscreen there is no window manager to hand the activation back after the box: do its part.
    if (QApplication::activeWindow() != w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(boxes, 1);
    QVERIFY(child<QLineEdit>("txtDate1st")->hasFocus());
    QCOMPARE(child<QLineEdit>("txtDate1st")->selectedText(), QStringLiteral("abc"));
    QCOMPARE(freq->text(), QStringLiteral("   "));
}

namespace {

// A window that stands for the help window, shown beside the editor, and the editor active again.
bool showHelpBeside(QWidget& help, QWidget* editor)
{
    help.setWindowTitle(QStringLiteral("Tickwell Help"));
    help.show();
    if (!QTest::qWaitForWindowExposed(&help))
        return false;
    editor->activateWindow();
    return QTest::qWaitForWindowActive(editor);
}

} // namespace

// The help window is open beside the editor, and the window manager activates it when the box closes: the
// focus still comes back to the refused field, in the editor.
void TestEditorWindow::refusedFieldGetsTheFocusBackFromTheHelpWindow()
{
    frmSchedItem* w = shown();
    QWidget help;
    QVERIFY(showHelpBeside(help, w));
    m_bed->m_messages.m_whileOpen = [&help] {
        help.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&help));
    };
    typeAndLeave("txtDate1st", QStringLiteral("abc"));
    QCOMPARE(m_bed->m_messages.texts(), QStringList{QStringLiteral("Incorrect Date/Time function")});
    QTRY_VERIFY(w->isActiveWindow());
    auto* first = child<QLineEdit>("txtDate1st");
    QTRY_VERIFY(first->hasFocus());
    QCOMPARE(first->selectedText(), QStringLiteral("abc"));
}

// After the box the window manager may hand the activation to the help window and back more than once, and
// the field's selection may be lost on the way: each return of the focus selects the refused text again,
// until the user types in the field.
void TestEditorWindow::refusedSelectionSurvivesActivationBouncing()
{
    frmSchedItem* w = shown();
    QWidget help;
    QVERIFY(showHelpBeside(help, w));
    typeAndLeave("txtDate1st", QStringLiteral("abc"));
    QCOMPARE(m_bed->m_messages.texts(), QStringList{QStringLiteral("Incorrect Date/Time function")});
    auto* first = child<QLineEdit>("txtDate1st");
    QTRY_VERIFY(w->isActiveWindow() && first->hasFocus());
    for (int bounce = 0; bounce < 2; ++bounce) {
        help.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&help));
        first->deselect();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(first->selectedText(), QStringLiteral("abc"));
    }
    // Typed text replaces the selection; after that a return of the focus leaves the user's cursor alone.
    QTest::keyClicks(first, QStringLiteral("10:30"));
    QCOMPARE(first->text(), QStringLiteral("10:30"));
    help.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&help));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_VERIFY(first->hasFocus());
    QVERIFY(!first->hasSelectedText());
}

void TestEditorWindow::switchingWindowsChecksNothing()
{
    frmSchedItem* w = shown();
    auto* first = child<QLineEdit>("txtDate1st");
    first->setFocus(Qt::TabFocusReason);
    first->setText(QStringLiteral("abc"));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCoreApplication::processEvents();
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
    QCOMPARE(first->text(), QStringLiteral("abc"));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(first->hasFocus());
    QVERIFY(m_bed->m_messages.m_shown.isEmpty());
}

void TestEditorWindow::enteringFieldsSelects()
{
    shown();
    const QString longText = QString(450, QLatin1Char('x'));
    for (const char* name : {"txtMsg", "txtFreq", "txtCycle"}) {
        auto* edit = child<QLineEdit>(name);
        edit->setText(name == QByteArray("txtMsg") ? longText : QStringLiteral("12"));
        child<QWidget>("butClose")->setFocus();
        edit->setFocus(Qt::MouseFocusReason);
        QCOMPARE(edit->selectionStart(), 0);
        QCOMPARE(edit->selectedText().size(), qMin<qsizetype>(400, edit->text().size()));
    }
    // The first date field selects nothing of its own when entered.
    auto* first = child<QLineEdit>("txtDate1st");
    child<QWidget>("butClose")->setFocus();
    first->setFocus(Qt::MouseFocusReason);
    QVERIFY(!first->hasSelectedText());
}

void TestEditorWindow::enteringAnEmptyLastDateCopiesTheFirst_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::newRow("by Tab") << false;
    // The click that enters the field must not drop the selection of the copy: typing would then insert into
    // the middle of it ("...c-202621-Dec-2026 16:00...").
    QTest::newRow("by a click") << true;
}

void TestEditorWindow::enteringAnEmptyLastDateCopiesTheFirst()
{
    QFETCH(bool, byClick);
    shown();
    auto* last = child<QLineEdit>("txtDateLast");
    QCOMPARE(last->text(), QString());
    if (byClick)
        QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(last->width() / 2, last->height() / 2));
    else
        last->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), last);
    QCOMPARE(last->text(), QStringLiteral("05-Jan-1997 09:30 AM"));
    QCOMPARE(last->selectedText(), last->text());
    QCOMPARE(child<QLabel>("lblLastRem")->text(), QStringLiteral("Last Reminder: Sunday"));
    // What the user types replaces the copy.
    QTest::keyClicks(last, QStringLiteral("06-Jan-1997 10:00"));
    QCOMPARE(last->text(), QStringLiteral("06-Jan-1997 10:00"));
    // Once in the field, a click puts the cursor where it lands, as in any text box.
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(3, last->height() / 2));
    QVERIFY(!last->hasSelectedText());

    // A last date that holds text keeps it.
    last->setText(QStringLiteral("06-Jan-1997 10:00 AM"));
    child<QWidget>("butClose")->setFocus();
    last->setFocus(Qt::TabFocusReason);
    QCOMPARE(last->text(), QStringLiteral("06-Jan-1997 10:00 AM"));
    QCOMPARE(last->selectedText(), last->text());
}

void TestEditorWindow::alwaysOnTopWritesOnEveryChange()
{
    SettingsStore& settings = *m_bed->m_settings;
    EditorOwner& owner = m_bed->owner();
    // Start-up puts the stored value in: 1 is what the box already holds, nothing is written.
    owner.setAlwaysOnTopValue(1);
    QCOMPARE(settings.read("General", "AlwaysOnTop"), QString());
    owner.setAlwaysOnTopValue(0);
    QCOMPARE(settings.read("General", "AlwaysOnTop"), QStringLiteral("0"));
    QCOMPARE(owner.alwaysOnTopValue(), 0);
    auto* box = child<QCheckBox>("chkAlwaysOnTop");
    shown();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QCOMPARE(settings.read("General", "AlwaysOnTop"), QStringLiteral("1"));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QCOMPARE(settings.read("General", "AlwaysOnTop"), QStringLiteral("0"));
    // A window created again shows the stored value.
    owner.window()->close();
    flushDeletes();
    QVERIFY(!owner.exists());
    QCOMPARE(owner.alwaysOnTopValue(), 0);
}

void TestEditorWindow::displayTimeStartsAtFifty()
{
    EditorOwner& owner = m_bed->owner();
    QCOMPARE(owner.displayTimeText(), QStringLiteral("50"));
    child<QLineEdit>("txtDisplayTime")->setText(QStringLiteral("20"));
    QCOMPARE(owner.displayTimeText(), QStringLiteral("20"));
    owner.window()->close();
    flushDeletes();
    QCOMPARE(owner.displayTimeText(), QStringLiteral("50"));
}

QTEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
