#pragma once

class QWidget;

// Some window managers (openbox among them) draw minimise, maximise and close buttons on a Qt tool window
// whatever its flags say. This asks the window manager, in its own terms, for a border and a title bar only,
// and for no function but moving. The window's native window is created when it does not exist yet, so the
// call belongs after the last change of the window's flags and before the window is shown.
namespace TitleBar {
void keepTitleOnly(QWidget* window);
} // namespace TitleBar
