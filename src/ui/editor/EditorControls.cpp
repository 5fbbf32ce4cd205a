/*
 * Lets a selection survive the click that enters a field: the focus reason arms m_keepOnPress on
 * request, a left press trades it for m_pressKept, and mouse moves are then swallowed until the
 * release or a loss of focus; a two-state check box stands beside it.
 */
#include "ui/editor/EditorControls.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>

int FieldEdit::textAreaWidth() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // A contents width of 100 without text margins gives 100 - 4 - 1 = 95.
    return contents.marginsRemoved(textMargins()).width() - 2 * 2 - 1;
}

void FieldEdit::focusInEvent(QFocusEvent* event)
{
    m_enteredBy = event->reason();
    // Cleared before the signal, so that a slot of focusEntered can arm it.
    m_keepOnPress = false;
    QLineEdit::focusInEvent(event);
    emit focusEntered(event->reason());
}

void FieldEdit::keepSelectionThroughEnteringClick()
{
    // The focus moves to the field as the press arrives, before the press itself is handled.
    m_keepOnPress = m_enteredBy == Qt::MouseFocusReason;
}

void FieldEdit::mousePressEvent(QMouseEvent* event)
{
    if (m_keepOnPress && event->button() == Qt::LeftButton) {
        m_keepOnPress = false;
        m_pressKept = true;
        event->accept();
        return;
    }
    m_keepOnPress = false;
    QLineEdit::mousePressEvent(event);
}

void FieldEdit::mouseMoveEvent(QMouseEvent* event)
{
    // The box never saw the press, so a drag must not reach it either.
    if (m_pressKept) {
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void FieldEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressKept) {
        m_pressKept = false;
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void FieldEdit::focusOutEvent(QFocusEvent* event)
{
    m_keepOnPress = false;
    m_pressKept = false;
    QLineEdit::focusOutEvent(event);
    emit focusLeft(event->reason());
}

void TwoStateCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
