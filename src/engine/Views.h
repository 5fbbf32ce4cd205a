#pragma once

#include <QString>

// The engine's view of the windows. Every value is in twips (doubles; halves kept). The windows
// implement these in the ui folders; tests replace them with recording fakes. Using any member of the
// reminder window's or the editor's view while that window does not exist creates it, hidden, with its
// creation steps.

class ScreenInfo
{
public:
    virtual ~ScreenInfo() = default;
    virtual double widthTwips() const = 0;
    virtual double heightTwips() const = 0;
};

// Outer position and size of a top-level window.
class WindowGeometry
{
public:
    virtual ~WindowGeometry() = default;
    virtual double left() = 0;
    virtual double top() = 0;
    virtual double width() = 0;
    virtual double height() = 0;
    virtual void setLeft(double twips) = 0;
    virtual void setTop(double twips) = 0;
};

// frmClock as the tick and the loader use it.
class ClockView : public WindowGeometry
{
public:
    virtual void setDateCaption(const QString& text) = 0; // lblDate
    virtual void setTimeCaption(const QString& text) = 0; // lblTime
};

// frmMsgOut: its geometry, countdown label, canvas and lifetime.
class ReminderView : public WindowGeometry
{
public:
    virtual bool isVisible() = 0;
    // Hides and destroys the window with its canvas; the next use creates it again.
    virtual void discard() = 0;
    virtual void show() = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual void setOuterHeight(double twips) = 0;
    virtual double clientWidth() = 0;
    virtual double clientHeight() = 0;
    virtual double frameWidth() = 0;  // Frame1
    virtual double frameHeight() = 0; // Frame1
    virtual void setFramePosition(double left, double top) = 0;
    virtual void setTimeoutCaption(const QString& text) = 0; // lblTimeout
    // The canvas.
    virtual void setTextColour(int red, int green, int blue) = 0;
    virtual void setBold(bool bold) = 0;
    // Writes text at column (1-based) of the current line, or of the next line when the write position is
    // already past it; endsLine moves the write position to column 1 of the next line afterwards.
    virtual void writeAt(int column, const QString& text, bool endsLine) = 0;
    // How far down the canvas the written lines reach, in twips from the top of the client area.
    virtual double writtenHeight() = 0;
    // The batch as plain text, for whoever reads it without the canvas (the desktop's notification): one line for
    // each entry, its message with its marks, and one for each note, in the order of the canvas.
    virtual void addPlainLine(const QString& text) = 0;
};

// frmSchedItem as the tick and the firing actions use it.
class EditorView
{
public:
    virtual ~EditorView() = default;
    virtual bool isVisible() = 0;
    // Data1.Recordset.AbsolutePosition (-1 while adding) and RecordCount.
    virtual qint64 navigatorAbsolutePosition() = 0;
    virtual qint64 navigatorRecordCount() = 0;
    virtual void setNavigatorCaption(const QString& caption) = 0;
    // txtDisplayTime's text.
    virtual QString displayTimeText() = 0;
};
