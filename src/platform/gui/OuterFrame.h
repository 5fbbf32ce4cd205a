#pragma once

#include <QMargins>

class QWidget;

// The border and title bar around a top-level window, for windows whose designed size is their outer size:
// the window's own frame once the window manager has framed it, before that the frame of another framed
// window of the program (the same decorations), and with none shown yet an estimate from the style.
namespace OuterFrame {
// The frame of window as the window manager drew it; null while it is not framed (hidden, or not yet mapped).
QMargins framed(const QWidget* window);
QMargins marginsFor(const QWidget* window);
} // namespace OuterFrame
