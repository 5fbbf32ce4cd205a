/*
 * Measures the border and title bar around a top-level window as margins. marginsFor starts with
 * framed, which passes on what drawn measures for a visible window, and ends at styleEstimate when
 * there is no measured frame to return. Nothing is cached, so the answer can change once the
 * window is mapped.
 */
#include "platform/gui/OuterFrame.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace OuterFrame {

std::optional<QMargins> drawn(const QWidget* window)
{
    if (!window->testAttribute(Qt::WA_WState_Created) || !window->windowHandle())
        return std::nullopt;
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    // Equal sizes mean no frame has been measured, which is reported as nothing rather than as
    // zero margins.
    if (outer.size() == inner.size())
        return std::nullopt;
    // QRect's right() is left + width - 1, but the -1 cancels in the subtraction: outer 100 wide
    // 208 and inner 104 wide 200 give 307 - 303 = 4.
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QMargins framed(const QWidget* window)
{
    return window->isVisible() ? drawn(window).value_or(QMargins()) : QMargins();
}

QMargins styleEstimate(const QWidget* window)
{
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int titleBar = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, titleBar + border, border, border};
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
    return styleEstimate(window);
}

} // namespace OuterFrame
