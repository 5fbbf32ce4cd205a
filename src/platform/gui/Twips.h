#pragma once

#include "engine/Views.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Layout values stay in twips (doubles, halves kept) until this one adapter turns them into
// device-independent pixels: pixels = twips * logical DPI / 1440 (15 twips a pixel at 96 DPI).
namespace Twips {
// Logical DPI of the primary screen (96 when there is none); tests may pin it.
double dpi();
void setDpiForTesting(double dpi); // 0 restores the screen's own value
int toPixels(double twips);
double fromPixels(double pixels);
QRect rect(double left, double top, double width, double height);
QSize size(double width, double height);
QPoint point(double left, double top);
} // namespace Twips

// The whole primary screen in twips. Tests replace it with FixedScreen.
class QtScreenInfo final : public ScreenInfo
{
public:
    double widthTwips() const override;
    double heightTwips() const override;
};
