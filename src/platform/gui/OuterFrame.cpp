#include "platform/gui/OuterFrame.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace OuterFrame {

QMargins framed(const QWidget* window)
{
    if (!window->isVisible())
        return {};
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

QMargins marginsFor(const QWidget* window)
{
    const QMargins own = framed(window);
    if (!own.isNull())
        return own;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || !other->isWindow())
            continue;
        if (other->windowFlags() & (Qt::Popup | Qt::ToolTip | Qt::FramelessWindowHint))
            continue;
        const QMargins margins = framed(other);
        if (!margins.isNull())
            return margins;
    }
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, titleBar + border, border, border};
}

} // namespace OuterFrame
