#include "platform/gui/BeepSequence.h"

#include <QtTest>

namespace {
// A sound whose beeps end when the test says so; it notes every start and whether two ever sounded at once.
class ManualSound final : public BeepSound
{
public:
    void play(std::function<void()> ended) override
    {
        ++started;
        if (m_ended)
            overlapped = true;
        m_ended = std::move(ended);
    }
    bool sounding() const { return static_cast<bool>(m_ended); }
    // The report that the beep sounding now has ended, as the event loop would deliver it.
    void end()
    {
        QVERIFY(sounding());
        auto ended = std::exchange(m_ended, {});
        ended();
    }
    // A report of a beep that the sequence already gave up on, arriving late.
    std::function<void()> keepReport() { return std::exchange(m_ended, {}); }

    int started = 0;
    bool overlapped = false;

private:
    std::function<void()> m_ended;
};

// Ends beeps and gaps until the sequence is idle; returns the beeps started on the way.
int playOut(BeepSequence& sequence, ManualSound& sound)
{
    const int before = sound.started;
    for (int guard = 0; guard < 100; ++guard) {
        if (sound.sounding())
            sound.end();
        else if (sequence.isInGap())
            sequence.endGap();
        else
            break;
    }
    return sound.started - before;
}
} // namespace

class TestBeepSequence : public QObject
{
    Q_OBJECT

private slots:
    void beepsOneAtATimeWithAGapBetween()
    {
        ManualSound sound;
        BeepSequence sequence(sound);
        sequence.beep(5);
        // The first beep starts at once; the caller does not wait for it.
        QCOMPARE(sound.started, 1);
        QVERIFY(sequence.isSounding());
        QCOMPARE(sequence.pending(), 4);
        for (int beep = 2; beep <= 5; ++beep) {
            sound.end();
            // The next beep waits for the gap of silence, not only for the end of the one before.
            QVERIFY(sequence.isInGap());
            QCOMPARE(sound.started, beep - 1);
            sequence.endGap();
            QCOMPARE(sound.started, beep);
        }
        sound.end();
        QVERIFY(!sequence.isInGap());
        QVERIFY(!sequence.isSounding());
        QCOMPARE(sound.started, 5);
        QVERIFY(!sound.overlapped);
    }

    void aNewBatchRestartsTheCount_data()
    {
        QTest::addColumn<int>("heardBefore");
        QTest::addColumn<bool>("duringGap");
        // Minutes caught up in one go: each pass asks for five beeps while the earlier ones still play.
        QTest::newRow("while the first beep sounds") << 1 << false;
        QTest::newRow("in the gap after the second") << 2 << true;
        QTest::newRow("while the fourth sounds") << 4 << false;
        QTest::newRow("in the gap before the last") << 4 << true;
        QTest::newRow("while the last sounds") << 5 << false;
    }
    void aNewBatchRestartsTheCount()
    {
        QFETCH(int, heardBefore);
        QFETCH(bool, duringGap);
        ManualSound sound;
        BeepSequence sequence(sound);
        sequence.beep(5);
        while (sound.started < heardBefore) {
            sound.end();
            sequence.endGap();
        }
        if (duringGap)
            sound.end();
        sequence.beep(5);
        // Nothing starts on top of the beep that sounds, nor inside the gap.
        QCOMPARE(sound.started, heardBefore);
        QCOMPARE(sequence.pending(), 5);
        // The beep sounding ends as it would; the earlier batch's others are dropped; the new batch is whole.
        QCOMPARE(playOut(sequence, sound), 5);
        QCOMPARE(sound.started, heardBefore + 5);
        QVERIFY(!sound.overlapped);
    }

    void aBatchAfterTheLastBeepStartsAtOnce()
    {
        ManualSound sound;
        BeepSequence sequence(sound);
        sequence.beep(5);
        playOut(sequence, sound);
        sequence.beep(5);
        QCOMPARE(sound.started, 6);
        QCOMPARE(playOut(sequence, sound), 4);
    }

    void aSoundThatNeverReportsDoesNotSilenceTheRest()
    {
        ManualSound sound;
        BeepSequence sequence(sound);
        sequence.beep(3);
        const std::function<void()> late = sound.keepReport();
        sequence.giveUpOnSound();
        QVERIFY(sequence.isInGap());
        sequence.endGap();
        QCOMPARE(sound.started, 2);
        // The lost report of the first beep turns up while the second sounds: it must not end the second.
        late();
        QVERIFY(sequence.isSounding());
        QVERIFY(!sequence.isInGap());
        QCOMPARE(playOut(sequence, sound), 1);
        QCOMPARE(sound.started, 3);
    }

    void noBeepsAskedForPlaysNothing()
    {
        ManualSound sound;
        BeepSequence sequence(sound);
        sequence.beep(0);
        sequence.beep(-2);
        QCOMPARE(sound.started, 0);
        QVERIFY(!sequence.isSounding());
        QVERIFY(!sequence.isInGap());
    }
};

QTEST_GUILESS_MAIN(TestBeepSequence)
#include "tst_beepsequence.moc"
