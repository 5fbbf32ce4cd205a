#include "platform/gui/TitleBar.h"

// Windows draws a tool window's title bar from its window flags alone: there is nothing more to ask for.
void TitleBar::keepTitleOnly(QWidget*) {}
