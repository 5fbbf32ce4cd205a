#pragma once

#include <QStringList>

// What the window-system backend sets up before the toolkit starts.
namespace ToolkitStart {

// Settings of the toolkit's environment that the backend prefers, each only where the user has not set it.
void chooseEnvironment();
// The platforms the toolkit tries when neither its command line nor QT_QPA_PLATFORM names one.
QStringList defaultPlatforms();

} // namespace ToolkitStart
