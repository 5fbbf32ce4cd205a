#pragma once

#include <QCheckBox>
#include <QLineEdit>

// A text box that reports the focus entering and leaving after the box itself has dealt with it, so that
// the editor's selection and checks come last.
class FieldEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

    // The width in pixels in which the box draws its text: the style's contents rectangle, less the text
    // margins, the box's own 2-pixel margin on either side and the cursor.
    int textAreaWidth() const;

    // The selection made on entering the field stays after the mouse click that entered it: the click would
    // otherwise put the cursor where it landed and drop the selection. Does nothing when the field was not
    // entered by a click (the next click is then the user's own).
    void keepSelectionThroughEnteringClick();

signals:
    void focusEntered(Qt::FocusReason reason);
    void focusLeft(Qt::FocusReason reason);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::FocusReason m_enteredBy = Qt::OtherFocusReason;
    bool m_keepOnPress = false;
    bool m_pressKept = false;
};

// A check box that the user can only tick or clear. The program (the navigator loading a row) may still put
// the grey value into it; a click on a grey box ticks it.
class TwoStateCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};
