#pragma once

#include "engine/Beeper.h"

#include <functional>
#include <memory>

// The beeper of this platform: the desktop's own bell sound, spaced so that every beep is heard, falling back
// to the window system's bell where no sound can be played. One implementation per window system (platform/x11),
// chosen by the build. Call it after the QApplication exists, on the user-interface
// thread; the beeper plays from that thread's event loop, and nothing the sound system does (a sound server that
// takes the connection and never answers) holds that thread up.
std::unique_ptr<Beeper> CreateSystemBeeper();
// The same, ringing ringBell where it would ring the window system's bell (the tests count the rings).
std::unique_ptr<Beeper> CreateSystemBeeper(std::function<void()> ringBell);
