#include "platform/gui/DisplayProbe.h"

// A Windows session always has its desktop.
bool DisplayProbe::desktopReachable(const QStringList&, const QByteArray&)
{
    return true;
}
