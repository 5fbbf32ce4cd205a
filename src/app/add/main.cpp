#include "app/add/AddCommand.h"
#include "data/ProgramInfo.h"
#include "time/Clock.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The same name as the program, so that a per-user data folder (a read-only install) is the program's.
    QCoreApplication::setApplicationName(QStringLiteral("tickwell"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Installed beside tickwell, so its own folder is the program folder.
    const SystemClock clock;
    return Add::run(
        QCoreApplication::arguments().mid(1), out, err, [] { return ProgramInfo::databasePath(); }, clock);
}
