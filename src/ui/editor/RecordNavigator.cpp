#include "ui/editor/RecordNavigator.h"

#include "data/MessageBox.h"
#include "data/ProgramInfo.h"
#include "data/RecordDatabase.h"
#include "data/ScheduleRecordset.h"
#include "data/ScheduleSnapshot.h"
#include "platform/gui/Twips.h"
#include "time/DateStamp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {
QToolButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(false);
    // A click takes the focus, so that the field being left is checked before the navigator moves.
    button->setFocusPolicy(Qt::ClickFocus);
    button->setFixedWidth(Twips::toPixels(240));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

Cell cellOfText(const QString& text)
{
    // An empty box stores no value at all, as the engine reads an absent cell.
    if (text.isEmpty())
        return Cell::null();
    return Cell::text(text);
}

// The SQL driver's own words that Qt appends to the database's message; they tell the user nothing.
QString withoutDriverWords(QString text)
{
    static const char* const driverWords[] = {
        "Unable to execute statement",  "Unable to fetch row",
        "Error opening database",       "Unable to begin transaction",
        "Unable to commit transaction", "Unable to bind parameters",
        "Parameter count mismatch",     "No query",
    };
    for (const char* words : driverWords) {
        const QLatin1String w(words);
        if (text.endsWith(w) && text.size() > w.size()) {
            text.chop(w.size());
            text = text.trimmed();
            break;
        }
    }
    return text;
}

// What the user is told when the table cannot be opened: the file and the reason in plain words. The
// recordset's reason carries the driver's text, so an existing file is asked again, read-only and without
// waiting, for the reason in the words the loader uses; that never creates, journals or changes the file.
QString problemText(const QString& path, const QString& recordsetError)
{
    QString reason;
    if (QFileInfo(path).isFile()) {
        RecordDatabase probe;
        if (probe.OpenDatabase(path, RecordDatabase::Access::ReadOnly, 0, &reason)) {
            ScheduleRecordset table;
            if (table.OpenRecordset(probe, &reason))
                reason.clear();
            table.Close();
        }
        probe.Close();
    }
    if (reason.isEmpty()) {
        // The recordset's own message names the file already.
        const QString text = withoutDriverWords(recordsetError);
        return text.isEmpty()
                   ? QStringLiteral("The schedules in %1 cannot be edited.").arg(QDir::toNativeSeparators(path))
                   : text;
    }
    return QStringLiteral("The schedules in %1 cannot be edited:\n%2.").arg(QDir::toNativeSeparators(path), reason);
}

// A date column that holds a number (as a table converted from an Access database, or another tool, stores a date) is
// shown as the date and time it stands for, the way the field writes its own texts; unless the user changes it, the
// number stays.
QString shownText(int column, const Cell& cell)
{
    if (cell.isNumber() && std::isfinite(cell.numberValue()) && std::abs(cell.numberValue()) < 3.0e6) {
        if (column == Col::StartTime || column == Col::EndTime)
            return normalStampText(cell.numberValue());
        if (column == Col::RepeatTime)
            return FormatStamp(cell.numberValue(), u"short time");
    }
    return cell.toText();
}

Qt::CheckState stateOfCell(const Cell& cell)
{
    if (cell.isBoolean())
        return cell.booleanValue() ? Qt::Checked : Qt::Unchecked;
    return Qt::PartiallyChecked;
}
} // namespace

RecordNavigator::RecordNavigator(MessageBox& messages, QWidget* parent) : QWidget(parent), m_messages(messages)
{
    setObjectName(QStringLiteral("Data1"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_first = makeButton(this, QStringLiteral("MoveFirst"), QStringLiteral("|<"), tr("First row"));
    m_previous = makeButton(this, QStringLiteral("MovePrevious"), QStringLiteral("<"), tr("Previous row"));
    m_next = makeButton(this, QStringLiteral("MoveNext"), QStringLiteral(">"), tr("Next row"));
    m_last = makeButton(this, QStringLiteral("MoveLast"), QStringLiteral(">|"), tr("Last row"));
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setText(QStringLiteral("Schedule Item"));
    m_caption->setObjectName(QStringLiteral("Caption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Sunken);
    m_caption->setMinimumWidth(1);
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    layout->addWidget(m_first);
    layout->addWidget(m_previous);
    layout->addWidget(m_caption, 1);
    layout->addWidget(m_next);
    layout->addWidget(m_last);
    // A press on the caption reaches mousePressEvent by itself; the buttons take theirs, so they are watched.
    for (QToolButton* b : {m_first, m_previous, m_next, m_last})
        b->installEventFilter(this);
    connect(m_first, &QToolButton::clicked, this, [this] { userMove(ActionMoveFirst); });
    connect(m_previous, &QToolButton::clicked, this, [this] { userMove(ActionMovePrevious); });
    connect(m_next, &QToolButton::clicked, this, [this] { userMove(ActionMoveNext); });
    connect(m_last, &QToolButton::clicked, this, [this] { userMove(ActionMoveLast); });
}

RecordNavigator::~RecordNavigator()
{
    // The window's handlers must not run while it is being taken apart.
    disconnect(this, nullptr, nullptr, nullptr);
    m_recordset.close();
}

QString RecordNavigator::Caption() const
{
    return m_caption->text();
}

void RecordNavigator::setCaption(const QString& caption)
{
    m_caption->setText(caption);
}

void RecordNavigator::bind(QLineEdit* edit, int column)
{
    addBinding(edit, column, Binding::Kind::Edit);
}

void RecordNavigator::bind(QComboBox* combo, int column)
{
    addBinding(combo, column, Binding::Kind::Combo);
}

void RecordNavigator::bind(QCheckBox* check, int column)
{
    addBinding(check, column, Binding::Kind::Check);
}

void RecordNavigator::addBinding(QWidget* control, int column, Binding::Kind kind)
{
    Binding b;
    b.control = control;
    b.column = column;
    b.kind = kind;
    keepShown(b);
    m_bindings.push_back(b);
}

void RecordNavigator::keepShown(Binding& b)
{
    if (!b.control)
        return;
    switch (b.kind) {
    case Binding::Kind::Edit:
        b.shownText = static_cast<QLineEdit*>(b.control.data())->text();
        break;
    case Binding::Kind::Combo:
        b.shownText = static_cast<QComboBox*>(b.control.data())->currentText();
        break;
    case Binding::Kind::Check:
        b.shownState = static_cast<QCheckBox*>(b.control.data())->checkState();
        break;
    }
}

bool RecordNavigator::Refresh()
{
    const bool opened = m_recordset.open(m_databaseName) && m_recordset.isOpen();
    if (opened) {
        m_openProblem.clear();
        m_toldThisShowing = false;
    } else {
        m_recordset.close();
        m_openProblem = problemText(m_databaseName, m_recordset.lastError());
    }
    showRow();
    return opened;
}

bool RecordNavigator::ensureOpen(bool* reopened)
{
    if (reopened)
        *reopened = false;
    if (m_recordset.isOpen())
        return true;
    if (Refresh()) {
        if (reopened)
            *reopened = true;
        return true;
    }
    if (!m_toldThisShowing) {
        // Recorded before the box opens: clicks that its event loop still delivers do not stack up more boxes.
        m_toldThisShowing = true;
        m_messages.show(m_openProblem, ProgramInfo::title());
    }
    return false;
}

void RecordNavigator::followReplacedFile()
{
    if (!m_recordset.isOpen() || !m_recordset.fileReplaced())
        return;
    const bool adding = m_recordset.isAdding();
    const bool pending = hasPendingChanges();
    const qint64 rowId = m_recordset.currentRowId();
    const qint64 position = std::max<qint64>(0, adding ? 0 : m_recordset.AbsolutePosition());
    // What the row showed when it was put into the controls, and what the controls show now.
    const std::vector<Binding> shownBefore = m_bindings;
    std::vector<Binding> typed = m_bindings;
    for (Binding& b : typed)
        keepShown(b);

    const QString file = QDir::toNativeSeparators(m_databaseName);
    m_recordset.close();
    if (!QFileInfo::exists(m_databaseName)) {
        // Opening would make a new, empty file where another program has just removed one.
        m_openProblem =
            QStringLiteral("The schedules in %1 cannot be edited:\nanother program has removed the file.").arg(file);
        showRow();
        if (pending)
            m_messages.post(QStringLiteral("Another program has removed the schedule file %1 while you were "
                                           "changing a row. Your change cannot be saved in it.")
                                .arg(file),
                            ProgramInfo::title());
        return;
    }
    if (!Refresh()) {
        m_toldThisShowing = true;
        m_messages.post(m_openProblem, ProgramInfo::title());
        return;
    }
    bool same = true;
    if (adding) {
        if (pending)
            m_recordset.AddNew();
    } else if (m_recordset.RecordCount() > 0) {
        m_recordset.MoveToRowId(rowId, position);
    }
    showRow();
    // The row now shown is the one the user was changing when every control shows what it showed before.
    for (size_t i = 0; i < m_bindings.size() && i < shownBefore.size(); ++i) {
        const Binding& now = m_bindings[i];
        const Binding& before = shownBefore[i];
        if (now.shownText != before.shownText || now.shownState != before.shownState)
            same = false;
    }
    if (!pending)
        return;
    if (!same || !m_recordset.hasCurrentRow()) {
        m_messages.post(QStringLiteral("Another program has replaced the schedule file %1 while you were changing a "
                                       "row, and the new file does not hold that row as it was. Your change has not "
                                       "been saved; the editor shows the new file.")
                            .arg(file),
                        ProgramInfo::title());
        return;
    }
    // The user's change stands, now against the row of the new file.
    for (size_t i = 0; i < m_bindings.size() && i < typed.size(); ++i) {
        const Binding& t = typed[i];
        if (!t.control)
            continue;
        switch (t.kind) {
        case Binding::Kind::Edit:
            static_cast<QLineEdit*>(t.control.data())->setText(t.shownText);
            break;
        case Binding::Kind::Combo:
            static_cast<QComboBox*>(t.control.data())->setCurrentText(t.shownText);
            break;
        case Binding::Kind::Check:
            static_cast<QCheckBox*>(t.control.data())->setCheckState(static_cast<Qt::CheckState>(t.shownState));
            break;
        }
    }
}

void RecordNavigator::hideEvent(QHideEvent* event)
{
    // The window is put away (not merely minimised): its next showing tells of a closed table again.
    if (!event->spontaneous())
        beginShowing();
    QWidget::hideEvent(event);
}

bool RecordNavigator::bindingChanged(const Binding& b) const
{
    if (!b.control)
        return false;
    switch (b.kind) {
    case Binding::Kind::Edit:
        return static_cast<QLineEdit*>(b.control.data())->text() != b.shownText;
    case Binding::Kind::Combo:
        return static_cast<QComboBox*>(b.control.data())->currentText() != b.shownText;
    case Binding::Kind::Check:
        return static_cast<QCheckBox*>(b.control.data())->checkState() != b.shownState;
    }
    return false;
}

bool RecordNavigator::controlChanged(const QWidget* control) const
{
    if (!m_recordset.hasCurrentRow())
        return false;
    for (const Binding& b : m_bindings)
        if (b.control == control)
            return bindingChanged(b);
    return false;
}

bool RecordNavigator::hasPendingChanges() const
{
    if (!m_recordset.hasCurrentRow())
        return false;
    for (const Binding& b : m_bindings)
        if (bindingChanged(b))
            return true;
    return m_recordset.isDirty();
}

bool RecordNavigator::writeControls()
{
    for (const Binding& b : m_bindings) {
        if (!bindingChanged(b))
            continue;
        switch (b.kind) {
        case Binding::Kind::Edit:
            m_recordset.setValue(b.column, cellOfText(static_cast<QLineEdit*>(b.control.data())->text()));
            break;
        case Binding::Kind::Combo:
            m_recordset.setValue(b.column, cellOfText(static_cast<QComboBox*>(b.control.data())->currentText()));
            break;
        case Binding::Kind::Check: {
            const auto state = static_cast<QCheckBox*>(b.control.data())->checkState();
            // Grey is what the row already holds: neither true nor false. Only the user's tick or clear is news.
            if (state != Qt::PartiallyChecked)
                m_recordset.setValue(b.column, Cell::boolean(state == Qt::Checked));
            break;
        }
        }
    }
    if (m_rowCompleter)
        m_rowCompleter(m_recordset);
    return true;
}

bool RecordNavigator::saveBeforeLeaving(Action action)
{
    if (!m_recordset.hasCurrentRow())
        return true;
    if (action != ActionDelete && m_saveCheck && !m_saveCheck())
        return false;
    const bool changed = hasPendingChanges();
    int save = changed ? 1 : 0;
    emit Validate(action, save);
    if (action == ActionDelete)
        return true;
    if (save != 0 && changed) {
        writeControls();
        if (!storeRow()) {
            report(m_recordset.lastError());
            emit saveRefused();
            return false;
        }
    } else if (m_recordset.isAdding()) {
        // A new row that the user has not touched is not worth a row in the table.
        m_recordset.CancelUpdate();
    }
    return true;
}

bool RecordNavigator::move(Action action)
{
    if (!saveBeforeLeaving(action))
        return false;
    bool ok = true;
    switch (action) {
    case ActionMoveFirst:
        ok = m_recordset.MoveFirst();
        break;
    case ActionMoveLast:
        ok = m_recordset.MoveLast();
        break;
    case ActionMoveNext:
        ok = m_recordset.MoveNext();
        break;
    case ActionMovePrevious:
        ok = m_recordset.MovePrevious();
        break;
    default:
        break;
    }
    if (!ok)
        report(m_recordset.lastError());
    showRow();
    return ok;
}

bool RecordNavigator::MoveToRowId(qint64 rowId, qint64 position)
{
    if (!saveBeforeLeaving(ActionMoveFirst))
        return false;
    const bool ok = m_recordset.MoveToRowId(rowId, position);
    if (!ok)
        report(m_recordset.lastError());
    showRow();
    return ok;
}

void RecordNavigator::userMove(Action action)
{
    if (m_clickGuard && !m_clickGuard())
        return;
    bool reopened = false;
    // A table opened only now shows its first row; moving on from it would skip a row the user never saw.
    if (!ensureOpen(&reopened) || reopened)
        return;
    move(action);
}

bool RecordNavigator::AddNew()
{
    // A new row is safe to start on a table opened only now: it touches nothing that is stored.
    if (!ensureOpen())
        return false;
    if (!saveBeforeLeaving(ActionAddNew))
        return false;
    m_recordset.AddNew();
    showRow();
    return true;
}

bool RecordNavigator::Update()
{
    bool reopened = false;
    if (!ensureOpen(&reopened))
        return false;
    // Without a table there was nothing to type into, so nothing is pending in a table opened only now.
    if (reopened || !m_recordset.hasCurrentRow())
        return true;
    if (m_saveCheck && !m_saveCheck())
        return false;
    int save = 1;
    emit Validate(ActionUpdate, save);
    if (save != 0)
        writeControls();
    if (!storeRow()) {
        report(m_recordset.lastError());
        emit saveRefused();
        return false;
    }
    showRow();
    return true;
}

void RecordNavigator::CancelUpdate()
{
    m_recordset.CancelUpdate();
    showRow();
}

bool RecordNavigator::Delete(Recordset::StoredRow* removed)
{
    if (removed)
        *removed = Recordset::StoredRow{};
    bool reopened = false;
    if (!ensureOpen(&reopened))
        return false;
    // A table opened only now shows its first row: that row, unseen when the user asked, is not deleted.
    if (reopened)
        return false;
    if (!m_recordset.hasCurrentRow())
        return true;
    if (!saveBeforeLeaving(ActionDelete))
        return false;
    const bool stored = m_recordset.hasCurrentRow() && !m_recordset.isAdding();
    if (!m_recordset.Delete(removed)) {
        report(m_recordset.lastError());
        return false;
    }
    if (stored)
        emit Stored();
    showRow();
    return true;
}

bool RecordNavigator::Restore(const Recordset::StoredRow& row)
{
    if (!ensureOpen())
        return false;
    // The row in the controls is left as by a move: its changes are saved, an untouched new row dropped.
    if (!saveBeforeLeaving(ActionMoveFirst))
        return false;
    const bool ok = m_recordset.Restore(row);
    if (!ok)
        report(m_recordset.lastError());
    else
        emit Stored();
    showRow();
    return ok;
}

bool RecordNavigator::Unload()
{
    return saveBeforeLeaving(ActionUnload);
}

bool RecordNavigator::saveQuietly()
{
    if (!m_recordset.isOpen() || !hasPendingChanges())
        return true;
    int save = 1;
    emit Validate(ActionUnload, save);
    if (save == 0)
        return true;
    writeControls();
    return storeRow();
}

bool RecordNavigator::storeRow()
{
    // Update on an untouched stored row writes nothing; only a real write is news for the engine.
    const bool writes = m_recordset.isAdding() || m_recordset.isDirty();
    if (!m_recordset.Update())
        return false;
    if (writes)
        emit Stored();
    return true;
}

void RecordNavigator::showRow()
{
    m_showing = true;
    const bool hasRow = m_recordset.hasCurrentRow();
    // Column order: the message flag first, so that a row of the other kind switches the mode before the
    // date fields write their weekday captions.
    std::vector<const Binding*> ordered;
    for (const Binding& b : m_bindings)
        ordered.push_back(&b);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Binding* a, const Binding* b) { return a->column < b->column; });
    for (const Binding* b : ordered) {
        if (!b->control)
            continue;
        // Without a row there is nothing to edit: the controls keep what they show and take no input.
        b->control->setEnabled(hasRow);
        if (!hasRow)
            continue;
        const Cell& cell = m_recordset.value(b->column);
        switch (b->kind) {
        case Binding::Kind::Edit: {
            auto* edit = static_cast<QLineEdit*>(b->control.data());
            edit->setText(shownText(b->column, cell));
            // A text longer than its box shows its beginning.
            edit->setCursorPosition(0);
            break;
        }
        case Binding::Kind::Combo:
            static_cast<QComboBox*>(b->control.data())->setEditText(cell.toText());
            break;
        case Binding::Kind::Check:
            static_cast<QCheckBox*>(b->control.data())->setCheckState(stateOfCell(cell));
            break;
        }
    }
    if (hasRow)
        emit rowShown();
    // What the controls show once every reaction has run is the row as the user sees it; a change is what
    // differs from this.
    for (Binding& b : m_bindings)
        keepShown(b);
    m_showing = false;
}

void RecordNavigator::report(const QString& reason)
{
    m_messages.show(withoutDriverWords(reason), ProgramInfo::title());
}

void RecordNavigator::emitMouseDown(QObject* source, QMouseEvent* event)
{
    int button = 0;
    switch (event->button()) {
    case Qt::LeftButton:
        button = 1;
        break;
    case Qt::RightButton:
        button = 2;
        break;
    case Qt::MiddleButton:
        button = 4;
        break;
    default:
        break;
    }
    int shift = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (event->modifiers() & Qt::AltModifier)
        shift |= 4;
    QPointF pos = event->position();
    if (auto* w = qobject_cast<QWidget*>(source); w && w != this)
        pos = w->mapTo(this, pos);
    emit MouseDown(button, shift, Twips::fromPixels(pos.x()), Twips::fromPixels(pos.y()));
}

bool RecordNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        emitMouseDown(watched, static_cast<QMouseEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

void RecordNavigator::mousePressEvent(QMouseEvent* event)
{
    emitMouseDown(this, event);
    QWidget::mousePressEvent(event);
}
