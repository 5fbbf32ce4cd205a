#include "platform/gui/WindowFlags.h"

#include <QWidget>

Qt::WindowFlags WindowFlags::noButtonsTool()
{
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
}

void WindowFlags::setTopmost(QWidget* w, bool topmost)
{
    const bool wasVisible = w->isVisible();
    // pos() is the frame's corner, size() the client area's: changing the flags re-creates the native
    // window, and keeping both as they were keeps the window where it stood, frame included.
    const QPoint framePosition = w->pos();
    const QSize clientSize = w->size();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    w->resize(clientSize);
    w->move(framePosition);
    if (wasVisible)
        w->show();
}
