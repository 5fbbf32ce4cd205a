#pragma once

#include <QLocale>
#include <QString>
#include <QTemporaryDir>

// Fixtures shared by the tests: a pinned locale and a temporary folder standing in for the program folder.
namespace TestEnvironment {
// Pins the locale that QLocale() returns (the program reads the user's conventions through it).
void pinLocale(const QString& name);
} // namespace TestEnvironment
