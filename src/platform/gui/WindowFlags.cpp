#include "platform/gui/WindowFlags.h"

#include <QWidget>

Qt::WindowFlags WindowFlags::noButtonsTool()
{
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
}

void WindowFlags::setTopmost(QWidget* w, bool topmost)
{
    const bool wasVisible = w->isVisible();
    const QRect geometry = w->geometry();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    // Changing the flags re-creates the native window; keep position, size and visibility as they were.
    w->setGeometry(geometry);
    if (wasVisible)
        w->show();
}
