#include "platform/gui/FrameExtents.h"

#include <QWindow>

// Windows draws the frame from the window's styles, which Qt knows as soon as the native window exists.
void FrameExtents::request(QWindow*) {}

std::optional<QMargins> FrameExtents::reported(const QWindow* window)
{
    const QMargins margins = window->frameMargins();
    if (margins.isNull())
        return std::nullopt;
    return margins;
}
