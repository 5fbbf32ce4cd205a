#pragma once

#include <Qt>

class QWidget;

// Window flags shared by the program's windows.
namespace WindowFlags {
// Fixed border, a title bar with the caption, no title-bar buttons, no task bar button.
Qt::WindowFlags noButtonsTool();
// Makes w topmost or explicitly not topmost, without moving or sizing it.
void setTopmost(QWidget* w, bool topmost);
} // namespace WindowFlags
