#pragma once

#include "data/Recordset.h"
#include "ui/editor/EditorServices.h"

#include <QMargins>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class FieldEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Recordset;
class RecordNavigator;
class TwoStateCheckBox;

// The schedule editor: one row of table Schedules at a time, bound to the navigator Data1, in message
// mode or program mode, with the display-time and stay-on-top options.
//
// Layout values are kept in twips; each control carries its place and size in twips as the property
// "twips" (a QRectF) and its help topic, where it has one of its own, as the property "helpTopic".
class frmSchedItem : public QWidget
{
    Q_OBJECT

public:
    static constexpr int HelpTopic = 200;
    // The topic of the repeats on weekdays, n-th weekdays and month ends.
    static constexpr int RepeatRuleTopic = 212;

    frmSchedItem(const QString& databasePath, const EditorServices& services, QWidget* parent = nullptr);
    ~frmSchedItem() override;

    // The window's outer position and size in twips, as the creation steps set them.
    double Left() const { return m_left; }
    double Top() const { return m_top; }
    // The designed outer size in twips (QWidget::width and height are the client area in pixels).
    double widthTwips() const { return m_width; }
    double heightTwips() const { return m_height; }
    // The border and title bar that the client size allows for.
    QMargins appliedFrame() const { return m_appliedFrame; }

    // True from Add until the new row is saved, cancelled, or the navigator leaves it.
    bool NewFlag() const { return m_newFlag; }

    RecordNavigator* Data1() const { return m_data1; }
    QCheckBox* chkAlwaysOnTop() const;
    QLineEdit* txtDisplayTime() const;

    // The commands of the four buttons.
    void butAdd_Click();
    void butDelete_Click();
    void butBrowse_Click();
    void butClose_Click();
    // Undo Delete (Ctrl+Z, or the button that a delete shows): the row deleted last is put back with its
    // cells as they were stored; an emptied last row gets its texts back. Each undo goes one delete further
    // back, for as long as the window is open.
    void butUndoDelete_Click();
    bool canUndoDelete() const { return !m_deleted.empty(); }

    // The window is opened on a table without rows: it starts a new row as Add does, with the focus in txtMsg,
    // so that what the user types first goes into the new item (not into fields that take nothing, nor onto a
    // focused Close that a Space would press).
    void startOnEmptyTable();

    // The program ends through the system (the end of the session): what the user typed is saved when that
    // needs no question. A field that fails its check would need one; then the row stays as stored.
    void saveOnUnload();

    // The help topic of a control: its own, else that of the nearest container with one, else the window's.
    static int helpTopicOf(const QWidget* widget);

signals:
    // The window has been closed by its Close button or its title bar: its owner discards it.
    void discarded();
    // butAllItems: the user asks for the All Items list.
    void allItemsRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the controls and wires them, by the steps below.
    void buildControls();
    // Each control with its name, its parent and its place and size in twips.
    void createControls();
    // Shrinks the fonts of dates and captions that would not be read whole in the desktop's dialog face.
    void fitCaptions();
    void setHelpTopics();
    // The order in which Tab moves the focus; the navigator takes none.
    void setFocusOrder();
    // F1 and Shift+F1 for context help.
    void makeShortcuts();
    // The help pointer's click on any control shows that control's help topic.
    void installHelpFilters();
    // The reactions of the check boxes, fields and buttons.
    void connectReactions();
    // The navigator's notifications and the checks it asks before saving and before a click of its own.
    void connectNavigator();
    // The bound controls with their columns of table Schedules.
    void bindColumns();
    void placeTwips(QWidget* w, double left, double top, double width, double height);
    void setTwipsWidth(QWidget* w, double width);
    void creationSteps(const QString& databasePath);
    // The client size that gives the designed outer size with the frame known (or estimated) now.
    void applyOuterSize();

    void chkMessage_Click();
    void chkProgram_Click();
    // The prefix, a blank and the weekday of text when text is a date-time; the prefix and the blank alone else.
    QString weekdayCaption(const QString& prefix, const QString& text) const;
    // lbl1stRem and lblLastRem: the mode's words ("1st Reminder:" or "1st Run:") and the weekday of the date.
    void showDateCaptions();
    void txtDate1st_Change();
    void txtDateLast_Change();
    void chkAlwaysOnTop_Click();

    void fieldEntered(FieldEdit* field);
    void fieldLeft(FieldEdit* field, Qt::FocusReason reason);
    // The checks and normal forms on leaving a field. Returns false when the field holds text that it
    // refuses; the message is then for the caller to show.
    bool settleDateField(FieldEdit* field);
    bool settleRepeatField();
    // True when txtCycle may be saved: blank, a number, or what the row already held.
    bool settleCycleField();
    QString failureMessage(FieldEdit* field) const;
    // Tells the user, then puts the focus back into the field with its first 30 characters selected.
    void refuseField(FieldEdit* field);
    // The field that still has the focus is checked as if it were left (before its row is saved).
    bool settleFocusedField();
    bool commandsHeld() const;
    // A pending new row that the user is cancelling or closing is not checked: it goes, refused text and all.
    bool leavesForDropping(const QWidget* target) const;
    // A field left unchecked for a Cancel or Close that did not follow is checked when the focus moves on.
    void checkSkippedField();
    // True when one of the checked fields of the pending new row holds a text it would refuse.
    bool newRowRefusesAField() const;
    // After Add, Save and Cancel the typing goes into the message, never onto a button that a Space presses.
    void focusMessage();
    // The folder Browse opens in: that of the program named in txtMsg when it exists, else the user's home.
    QString browseFolder() const;

    // The repeat beside the plain cycles (weeks on weekdays; months and years on the n-th or last weekday, or on
    // the last day), kept in the hidden field txtRule that is bound to column Rule.
    // The navigator has put a row's rule into txtRule: the controls show it.
    void showRule();
    // Shows the weekday boxes, the place in the month or the rule as text, as cmbCycle and the rule ask.
    void updateRuleControls();
    // The places of cmbCycleOn from the 1st reminder's day (or, where given, from the row's rule).
    void fillPlaces(const std::optional<int>& ordinal, const std::optional<int>& weekday,
                    const std::optional<int>& month);
    // The user changed a control of the repeat: txtRule takes the rule they stand for, or none.
    void ruleControlsChanged();
    // Before a row with an editor's rule is saved: the plain cycle beside it, for older copies.
    void writeFallbackCycle(Recordset& row);

    void showHelpFor(QWidget* widget, const QPoint& globalPos);
    // The next firing of the row as the fields now stand, from the clock's next minute, in lblNextFiring.
    void showNextFiring();

    EditorServices m_services;

    double m_left = 0;
    double m_top = 0;
    double m_width = 6390;
    double m_height = 0;
    bool m_newFlag = false;
    QMargins m_appliedFrame;

    RecordNavigator* m_data1 = nullptr;
    QComboBox* m_cmbRunWindow = nullptr;
    TwoStateCheckBox* m_chkMessage = nullptr;
    TwoStateCheckBox* m_chkProgram = nullptr;
    QLabel* m_lblMsg = nullptr;
    FieldEdit* m_txtMsg = nullptr;
    QPushButton* m_butClose = nullptr;
    QPushButton* m_butBrowse = nullptr;
    QPushButton* m_butAllItems = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frameOptions = nullptr;
    QLabel* m_lbl1stRem = nullptr;
    QLabel* m_lblDateTime = nullptr;
    FieldEdit* m_txtDate1st = nullptr;
    QLabel* m_lblLastRem = nullptr;
    FieldEdit* m_txtDateLast = nullptr;
    QLabel* m_lblEvery = nullptr;
    QLabel* m_lblFreq = nullptr;
    FieldEdit* m_txtFreq = nullptr;
    QLabel* m_lblUntil = nullptr;
    QLabel* m_lblRepeat = nullptr;
    FieldEdit* m_txtCycle = nullptr;
    QComboBox* m_cmbCycle = nullptr;
    QPushButton* m_butAdd = nullptr;
    QPushButton* m_butDelete = nullptr;
    QLabel* m_lblDisplayTime = nullptr;
    FieldEdit* m_txtDisplayTime = nullptr;
    QLabel* m_lblDisplaySecs = nullptr;
    TwoStateCheckBox* m_chkAlwaysOnTop = nullptr;
    QLabel* m_lblNextFiring = nullptr;
    QPushButton* m_butUndoDelete = nullptr;

    // What Undo Delete puts back, the last delete last: a removed row as stored, or the texts of an emptied row.
    struct DeletedItem
    {
        Recordset::StoredRow row;
        qint64 emptiedRowId = -1;
        QString message;
        QString start;
        QString end;
    };
    std::vector<DeletedItem> m_deleted;
    // A date or repeat field of a pending new row that the focus left for Cancel or Close, unchecked.
    QPointer<FieldEdit> m_skippedField;
    QLineEdit* m_txtRule = nullptr;
    std::array<TwoStateCheckBox*, 7> m_chkWeekday{};
    QComboBox* m_cmbCycleOn = nullptr;
    QLabel* m_lblRule = nullptr;
    // The row's rule is none that the controls can show: it is kept as it stands.
    bool m_foreignRule = false;
    bool m_settingRule = false;
    // cmbCycle's period when the repeat's controls last took it in.
    QString m_lastPeriod;
    // The day, the weekday's place, the weekday and the month that cmbCycleOn offers.
    int m_placeDay = 1;
    int m_placeOrdinal = 1;
    int m_placeWeekday = 0;
    int m_placeMonth = 1;

    // A field whose check failed on leaving it: its message is on the way, and until the focus is back in
    // it no command acts and no other field is checked.
    QPointer<FieldEdit> m_refusedField;
    // The field that gets the focus back after its message: it keeps the 30-character selection until the
    // user types in it or leaves it.
    QPointer<FieldEdit> m_reselectField;
    bool m_closing = false;
};
