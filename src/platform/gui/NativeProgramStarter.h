#pragma once

#include "engine/ProgramStarter.h"

#include <memory>

// The program starter of this platform, with the window state of started programs honoured as far as the
// window system lets (on X11 through the window manager). One implementation per window system (platform/x11),
// chosen by the build.
// Call it after the QApplication exists, on the user-interface thread.
std::unique_ptr<ProgramStarter> createNativeProgramStarter();
