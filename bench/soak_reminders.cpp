// Soak of the reminder window: shows and discards reminder windows one after another, as a minute pass with
// one due row does, and prints the resident size and the heap in use every 100 windows. Exit status 1 when
// the resident size grows by more than 1 MB from window 100 to the last one.
//
//   tickwell-soak-reminders [COUNT]        (COUNT >= 200, default 1000; any Qt platform, e.g. xcb under Xvfb)
#include "engine/Views.h"
#include "support/FixedScreen.h"
#include "ui/reminder/ReminderOwner.h"

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

long heapInUseKb()
{
#if defined(__GLIBC__)
    return long(mallinfo2().uordblks / 1024);
#else
    return -1;
#endif
}

// One reminder batch of one entry, the window's calls in the order a minute pass and the ticks make them.
void showAndDiscard(ReminderOwner& owner, const FixedScreen& screen, QApplication& app, int n)
{
    owner.discard();
    owner.setOuterHeight(screen.heightTwips());
    owner.setTextColour(0, 0, 0);
    owner.setBold(false);
    owner.writeAt(1, QStringLiteral("Sun, 20-Dec-26 09:30 AM  %1").arg(n), true);
    owner.setBold(true);
    owner.writeAt(5, QStringLiteral("Call the dentist"), true);
    owner.setBold(false);
    owner.writeAt(2, QString(60, QLatin1Char('-')), true);
    owner.setCaption(QStringLiteral("Current Reminders:  1"));
    owner.setOuterHeight(owner.height() - owner.clientHeight() + 600 + owner.frameHeight() + 200);
    owner.setFramePosition(96, owner.clientHeight() - owner.frameHeight());
    owner.show();
    for (int second = 50; second > 45; --second) {
        owner.setTimeoutCaption(QStringLiteral("0:%1").arg(second));
        app.processEvents();
    }
    owner.discard();
    app.processEvents();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(200, std::atoi(argv[1])) : 1000;
    FixedScreen screen(19200, 10800);
    ReminderOwner owner(screen);
    long residentAt100 = 0;
    std::printf("%8s %12s %12s\n", "windows", "RSS KB", "heap KB");
    for (int n = 1; n <= count; ++n) {
        showAndDiscard(owner, screen, app, n);
        if (n % 100 == 0) {
            const long resident = residentKb();
            if (n == 100)
                residentAt100 = resident;
            std::printf("%8d %12ld %12ld\n", n, resident, heapInUseKb());
            std::fflush(stdout);
        }
    }
    const long growth = residentKb() - residentAt100;
    std::printf("growth after window 100: %ld KB over %d windows (%.2f KB a window)\n", growth, count - 100,
                double(growth) / (count - 100));
    return growth > 1024 ? 1 : 0;
}
