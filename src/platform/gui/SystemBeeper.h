#pragma once

#include "engine/Beeper.h"

#include <memory>

// The beeper of this platform: the desktop's own bell sound, spaced so that every beep is heard, falling back
// to the window system's bell where no sound can be played. One implementation per platform (platform/x11,
// platform/windows), chosen by the build. Call it after the QApplication exists, on the user-interface
// thread; the beeper plays from that thread's event loop.
std::unique_ptr<Beeper> CreateSystemBeeper();
