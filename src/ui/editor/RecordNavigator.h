#pragma once

#include "data/Recordset.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class MessageBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// Data1: the editor's record navigator over table Schedules. It shows first/previous/next/last buttons
// with its caption between them, keeps the controls bound to the columns of the current row, and writes
// what the user changed in them into the row when the row is saved or left.
//
// Every operation that saves, leaves or deletes the current row first raises Validate; a mouse press on
// the navigator raises MouseDown. A save that the store refuses is shown to the user with its reason, and
// the row, the typed values and the position stay as they were.
class RecordNavigator : public QWidget
{
    Q_OBJECT

public:
    // The action that Validate reports.
    enum Action : int
    {
        ActionCancel = 0,
        ActionMoveFirst = 1,
        ActionMovePrevious = 2,
        ActionMoveNext = 3,
        ActionMoveLast = 4,
        ActionAddNew = 5,
        ActionUpdate = 6,
        ActionDelete = 7,
        ActionUnload = 11,
    };

    explicit RecordNavigator(MessageBox& messages, QWidget* parent = nullptr);
    ~RecordNavigator() override;

    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& path) { m_databaseName = path; }
    // Opens the recordset on DatabaseName and shows its first row. A file or table that cannot be read is
    // not reported here (the window may be hidden, and the loader tells of the file at start-up); the
    // navigator then has no rows, the bound controls stay disabled and openProblem() keeps the reason.
    bool Refresh();
    // Why the table is not open, in the words the user is told (the file and a reason); empty while it is open.
    QString openProblem() const { return m_openProblem; }
    // Before the user works with the rows: a table that is not open is opened again (the file may have been
    // repaired or unlocked meanwhile). When that fails the user is told, once per showing of the window,
    // and false is returned. reopened, when given, says whether the table has only just been opened: the
    // controls then show its first row, which the user has not seen yet.
    bool ensureOpen(bool* reopened = nullptr);
    // A new showing of the window begins: a table that still cannot be opened is told of again.
    void beginShowing() { m_toldThisShowing = false; }
    // Something changed the file on the disk. When another program has replaced it (a synced copy moved into
    // its place) or removed it, the navigator lets go of the old file and opens the one that now stands under
    // the name, on the same row. A change the user is making is kept when that row is in the new file as it
    // was; otherwise, and when the file is gone, a box says plainly that the change cannot be saved.
    void followReplacedFile();

    QString Caption() const;
    void setCaption(const QString& caption);

    // The binding of a control to a column position of Schedules.
    void bind(QLineEdit* edit, int column);
    void bind(QComboBox* combo, int column);
    void bind(QCheckBox* check, int column);

    const Recordset& recordset() const { return m_recordset; }
    qint64 AbsolutePosition() const { return m_recordset.AbsolutePosition(); }
    qint64 RecordCount() const { return m_recordset.RecordCount(); }
    bool isAdding() const { return m_recordset.isAdding(); }
    // True when a bound control shows something else than the row it was filled from.
    bool hasPendingChanges() const;
    // True when the bound control shows something else than the navigator put into it for the current row.
    bool controlChanged(const QWidget* control) const;
    // True while the navigator writes a row into the bound controls.
    bool isShowingRow() const { return m_showing; }

    // The recordset's operations as the program uses them through the navigator: a move, AddNew, Update
    // and the window's unload save what was changed first (or drop an untouched new row). They return
    // false when they did not happen: the store refused (the user has been told) or a check of the window
    // held the row.
    bool MoveFirst() { return move(ActionMoveFirst); }
    bool MoveLast() { return move(ActionMoveLast); }
    bool MoveNext() { return move(ActionMoveNext); }
    bool MovePrevious() { return move(ActionMovePrevious); }
    // To the row with this rowid (or, when it has gone, the row at position), saving what was changed first
    // as any move does; Validate reports it as a move to the first row.
    bool MoveToRowId(qint64 rowId, qint64 position);
    bool AddNew();
    bool Update();
    void CancelUpdate();
    // removed, when given, receives the deleted row as the file held it, for Restore.
    bool Delete(Recordset::StoredRow* removed = nullptr);
    // Puts a deleted row back and shows it; what was changed in the current row is saved first, as a move
    // saves it. False when that save or the store refused (the user has been told).
    bool Restore(const Recordset::StoredRow& row);
    // The window goes away: save what was changed, drop an untouched new row.
    bool Unload();
    // The program is ending and nobody is left to answer: what was changed is saved if the store takes it,
    // without a check of the window and without a word either way. False when the store refused.
    bool saveQuietly();

    // Asked before the bound controls are written into the row (a field of the window may still have to be
    // checked); returning false holds the operation. Asked, too, before a click on a navigator button acts.
    void setSaveCheck(std::function<bool()> check) { m_saveCheck = std::move(check); }
    void setClickGuard(std::function<bool()> guard) { m_clickGuard = std::move(guard); }
    // Called once the changed controls have been written into the row and before the row is saved: the window
    // may put values of its own into columns that no control shows as they are stored.
    void setRowCompleter(std::function<void(Recordset&)> completer) { m_rowCompleter = std::move(completer); }

signals:
    // About to save, leave or delete the current row (also the pending new row). save is non-zero when
    // the bound controls hold changes; a handler may set it to 0 to drop them.
    void Validate(int action, int& save);
    // A mouse press on the navigator: button (1 left, 2 right, 4 middle), shift (1 Shift, 2 Ctrl, 4 Alt) and
    // the position in twips inside the navigator.
    void MouseDown(int button, int shift, double x, double y);
    // A save that Validate announced did not happen (the store refused, or a check of the window held it):
    // the row, new or not, is still pending.
    void saveRefused();
    // A row was written to the table or deleted from it: what the engine has loaded is out of date.
    void Stored();
    // The bound controls show the current row: a control that shows a column in a form of its own may set
    // itself now; what the controls then show counts as the row unchanged.
    void rowShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Binding
    {
        QPointer<QWidget> control;
        int column = 0;
        enum class Kind
        {
            Edit,
            Combo,
            Check
        } kind = Kind::Edit;
        QString shownText;
        int shownState = 0;
    };

    void addBinding(QWidget* control, int column, Binding::Kind kind);
    // Takes what the control shows now as the row's value, against which a change is told.
    static void keepShown(Binding& b);
    bool move(Action action);
    // Validate, then write the changed controls into the row and save it. False when held or refused.
    bool saveBeforeLeaving(Action action);
    bool writeControls();
    // The recordset's Update, telling Stored when it wrote.
    bool storeRow();
    void showRow();
    void report(const QString& reason);
    void emitMouseDown(QObject* source, QMouseEvent* event);
    bool bindingChanged(const Binding& b) const;
    void userMove(Action action);

    MessageBox& m_messages;
    Recordset m_recordset;
    QString m_databaseName;
    std::vector<Binding> m_bindings;
    QLabel* m_caption = nullptr;
    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    std::function<bool()> m_saveCheck;
    std::function<bool()> m_clickGuard;
    std::function<void(Recordset&)> m_rowCompleter;
    bool m_showing = false;
    QString m_openProblem;
    bool m_toldThisShowing = false;
};
