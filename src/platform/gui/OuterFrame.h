#pragma once

#include <QMargins>
#include <optional>

class QWidget;

// The border and title bar around a top-level window, for windows whose designed size is their outer size:
// the window's own frame once the window manager has framed it, before that the frame of another framed
// window of the program (the same decorations), and with none shown yet an estimate from the style.
namespace OuterFrame {
// The frame the window manager drew around window, as it last stood (a window hidden since keeps it); nothing
// before the window was first framed.
std::optional<QMargins> drawn(const QWidget* window);
// The frame of window while it is shown and framed; null otherwise (hidden, or not yet mapped).
QMargins framed(const QWidget* window);
// A thin border and a title bar as the window's style draws them.
QMargins styleEstimate(const QWidget* window);
// The window's own frame, else that of another framed window of the program, else the style's estimate.
QMargins marginsFor(const QWidget* window);
} // namespace OuterFrame
