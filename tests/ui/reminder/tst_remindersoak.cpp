#include "support/FixedScreen.h"
#include "support/TestEnvironment.h"
#include "ui/reminder/ReminderOwner.h"

#include <QApplication>
#include <QTest>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
std::size_t heapInUse()
{
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}
} // namespace

// Reminder windows are made and discarded once a minute for as long as the program runs: what one of them
// leaves behind adds up. Measured as the heap in use, which depends on what is allocated, not on timing.
class TestReminderSoak : public QObject
{
    Q_OBJECT

private slots:
    void discardedWindowsLeaveNothingBehind()
    {
#if !defined(__GLIBC__)
        QSKIP("the heap in use is read from glibc");
#endif
        FixedScreen screen(12000, 9000);
        ReminderOwner owner(screen);
        auto batch = [&](int n) {
            owner.discard();
            owner.setOuterHeight(screen.heightTwips());
            owner.setBold(true);
            owner.writeAt(5, QStringLiteral("Reminder %1").arg(n), true);
            owner.setCaption(QStringLiteral("Current Reminders:  1"));
            owner.setOuterHeight(2400);
            owner.show();
            owner.setTimeoutCaption(QStringLiteral("0:50"));
            QCoreApplication::processEvents();
            owner.discard();
            QCoreApplication::processEvents();
        };
        // The first windows fill the caches that stay (fonts, the style, the frame probe).
        for (int n = 0; n < 50; ++n)
            batch(n);
        const std::size_t before = heapInUse();
        constexpr int Windows = 300;
        for (int n = 0; n < Windows; ++n)
            batch(n);
        const double perWindow = (double(heapInUse()) - double(before)) / Windows;
        // A window kept whole, or its painted images, would be kilobytes a window.
        QVERIFY2(perWindow < 1024.0, qPrintable(QStringLiteral("%1 bytes a window").arg(perWindow)));
    }
};

QTEST_MAIN(TestReminderSoak)
#include "tst_remindersoak.moc"
