#pragma once

#include <QLocale>
#include <QString>
#include <QTemporaryDir>

// Fixtures shared by the tests: a pinned locale and a temporary folder standing in for the program folder.
namespace TestEnvironment {
// Pins the locale that QLocale() returns (the program reads the user's conventions through it).
void pinLocale(const QString& name);
// Root may write any file whatever its permissions: under root this runs the test program again as user nobody
// (through setpriv) and does not return. It returns at once for any other user, and when setpriv cannot be run
// (the cases that need permissions then skip themselves).
void runAsOrdinaryUser(int argc, char** argv);
} // namespace TestEnvironment
