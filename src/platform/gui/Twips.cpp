/*
 * Converts between twips (1440 to the inch) and pixels, with one horizontal DPI serving both axes.
 * Every conversion reads dpi() afresh, so results follow the pinned value or the current primary
 * screen.
 */
#include "platform/gui/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {
double g_pinnedDpi = 0.0;
}

double Twips::dpi()
{
    if (g_pinnedDpi > 0.0)
        return g_pinnedDpi;
    if (auto* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchX();
    return 96.0;
}

void Twips::setDpiForTesting(double dpi)
{
    // Zero or a negative value ends the pinning, since dpi() uses only positive ones.
    g_pinnedDpi = dpi;
}

int Twips::toPixels(double twips)
{
    return static_cast<int>(std::lround(twips * dpi() / 1440.0));
}

double Twips::fromPixels(double pixels)
{
    return pixels * 1440.0 / dpi();
}

QRect Twips::rect(double left, double top, double width, double height)
{
    // Each value is rounded separately: at 96 DPI, left 20 and width 20 give 1 + 1 = 2, while
    // toPixels(40) is 3.
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

QSize Twips::size(double width, double height)
{
    return QSize(toPixels(width), toPixels(height));
}

QPoint Twips::point(double left, double top)
{
    return QPoint(toPixels(left), toPixels(top));
}

double QtScreenInfo::widthTwips() const
{
    auto* screen = QGuiApplication::primaryScreen();
    return Twips::fromPixels(screen ? screen->geometry().width() : 1024);
}

double QtScreenInfo::heightTwips() const
{
    auto* screen = QGuiApplication::primaryScreen();
    return Twips::fromPixels(screen ? screen->geometry().height() : 768);
}
