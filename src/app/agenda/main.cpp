#include "app/agenda/AgendaCommand.h"
#include "data/ProgramInfo.h"
#include "time/Clock.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The same name as the program, so that a per-user data folder (a read-only install) is the program's.
    QCoreApplication::setApplicationName(QStringLiteral("tickwell"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The agenda tool is installed beside tickwell, so its own folder is the program folder.
    const SystemClock clock;
    const int code = Agenda::run(
        QCoreApplication::arguments().mid(1), out, err, [] { return ProgramInfo::databasePath(); }, clock, true);
    // All is written: the process ends here, and the system takes back the table's snapshot, the threads and the
    // rest at once, rather than the program taking them apart one by one.
    out.flush();
    err.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}
