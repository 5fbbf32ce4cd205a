#pragma once

#include "engine/Beeper.h"

#include <QObject>
#include <QTimer>
#include <functional>

// One beep of a sound system, started without waiting for it.
class BeepSound
{
public:
    virtual ~BeepSound() = default;
    // Starts one beep and returns at once. ended runs once, on the user-interface thread from its event loop,
    // when the beep has stopped sounding; never from inside play.
    virtual void play(std::function<void()> ended) = 0;
};

// The beeps of the reminder batches, played one after another from the user-interface thread's event loop:
// each beep starts only when the one before it has ended and a gap of silence has passed, so that a listener
// hears every beep on its own, and beep() returns at once, so that neither the tick nor the minute pass waits
// for a sound. A batch that arrives while an earlier one still plays restarts the count: the beeps the earlier
// batch still had to play are dropped, the one sounding ends as it would, and after the gap the new batch's
// beeps follow in full. The reminder window shows only the newest batch, and catching up several minutes at
// once then beeps five times, not five times for each minute.
class BeepSequence final : public QObject, public Beeper
{
    Q_OBJECT

public:
    // The silence between two beeps.
    static constexpr int GapMs = 150;
    // A beep whose end has not been heard of by then counts as ended, so that a sound system that loses the
    // report cannot silence every later reminder.
    static constexpr int OverdueMs = 3000;

    explicit BeepSequence(BeepSound& sound, QObject* parent = nullptr);

    void beep(int times) override;

    // The beeps still to start after the one sounding.
    int pending() const { return m_pending; }
    bool isSounding() const { return m_sounding; }
    bool isInGap() const { return m_gap.isActive(); }

    // What the timers do when they expire; the tests call them instead of waiting.
    void endGap();
    void giveUpOnSound();

private:
    void startNext();
    void soundEnded(quint64 serial);

    BeepSound& m_sound;
    QTimer m_gap;
    QTimer m_overdue;
    int m_pending = 0;
    // Tells the end of the beep sounding now from a late report of an earlier one.
    quint64 m_serial = 0;
    bool m_sounding = false;
};
