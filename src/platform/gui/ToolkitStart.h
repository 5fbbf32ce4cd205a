#pragma once

#include <QStringList>

// What the window-system backend sets up before the toolkit starts.
namespace ToolkitStart {

// Settings of the toolkit's environment that the backend prefers, each only where the user has not set it.
void chooseEnvironment();
// The platforms the toolkit tries when neither its command line nor QT_QPA_PLATFORM names one.
QStringList defaultPlatforms();

// What the user is told once the toolkit runs on platformName (QGuiApplication::platformName()), or empty for
// nothing. On native Wayland (no X display, no XWayland) the clock cannot place itself or stay above the other
// windows: that is said, with how to get it, unless the user chose Wayland (userChosePlatform: -platform or
// QT_QPA_PLATFORM was set before the program chose) or was told before (alreadyTold).
QString platformNotice(const QString& platformName, bool userChosePlatform, bool alreadyTold);

} // namespace ToolkitStart
