#pragma once

#include <QStringList>

// Whether the windowing toolkit will find a desktop to draw on, asked before it starts: without one it would end
// the program with an abort and a message about reinstalling it, which tells a user nothing.
namespace DisplayProbe {

// platforms: the toolkit's platform names in the order it tries them ("xcb", "wayland", "offscreen" ...; options
// after a ":" are ignored). displayName: the X display asked for on the command line, else empty for $DISPLAY.
// True when one of them can be used: an X display that accepts a connection, a Wayland socket that is there,
// or a platform that needs no display server at all.
bool desktopReachable(const QStringList& platforms, const QByteArray& displayName);

} // namespace DisplayProbe
