#include "support/TestEnvironment.h"

void TestEnvironment::pinLocale(const QString& name)
{
    QLocale::setDefault(QLocale(name));
}
