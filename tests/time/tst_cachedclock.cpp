#include "time/CachedClock.h"

#include <QtTest>

namespace {
// A source clock that counts its readings.
class CountingClock final : public Clock
{
public:
    DateStamp now() const override
    {
        ++reads;
        if (onRead)
            onRead();
        return value;
    }
    DateStamp value = 0.0;
    mutable int reads = 0;
    std::function<void()> onRead;
};
} // namespace

class TestCachedClock : public QObject
{
    Q_OBJECT

private slots:
    void readsTheSourceOncePerSecond()
    {
        CountingClock source;
        qint64 second = 100;
        CachedClock clock(source, [&second] { return second; });
        source.value = 45000.25;
        QCOMPARE(clock.now(), 45000.25);
        source.value = 45000.5; // the source moves, but the system second has not
        QCOMPARE(clock.now(), 45000.25);
        QCOMPARE(clock.now(), 45000.25);
        QCOMPARE(source.reads, 1);
        ++second;
        QCOMPARE(clock.now(), 45000.5);
        QCOMPARE(source.reads, 2);
        // A clock set back (the user changes the time) is followed at the next second.
        source.value = 44000.0;
        second += 5;
        QCOMPARE(clock.now(), 44000.0);
    }

    void readsAgainWhenTheSecondTurnsDuringARead()
    {
        CountingClock source;
        qint64 second = 7;
        source.onRead = [&] {
            if (source.reads == 1)
                ++second; // the first reading straddles a second boundary
            source.value = static_cast<double>(source.reads);
        };
        CachedClock clock(source, [&second] { return second; });
        QCOMPARE(clock.now(), 2.0);
        QCOMPARE(source.reads, 2);
        QCOMPARE(clock.now(), 2.0);
        QCOMPARE(source.reads, 2);
    }

    void defaultFollowsTheSystemClock()
    {
        SystemClock system;
        CachedClock clock(system);
        const DateStamp before = NowStamp(system);
        const DateStamp reading = NowStamp(clock);
        const DateStamp after = NowStamp(system);
        QVERIFY(stampSeconds(before) <= stampSeconds(reading));
        QVERIFY(stampSeconds(reading) <= stampSeconds(after));
    }
};

QTEST_GUILESS_MAIN(TestCachedClock)
#include "tst_cachedclock.moc"
