/*
 * Plays beeps as a chain of callbacks. Starting one arms the overdue timer, its end starts the gap
 * timer, and the end of the gap starts the next. The chain stops when none is pending.
 */
#include "platform/gui/BeepSequence.h"

BeepSequence::BeepSequence(BeepSound& sound, QObject* parent) : QObject(parent), m_sound(sound)
{
    m_gap.setSingleShot(true);
    m_gap.setInterval(GapMs);
    m_gap.setTimerType(Qt::PreciseTimer);
    connect(&m_gap, &QTimer::timeout, this, &BeepSequence::endGap);
    m_overdue.setSingleShot(true);
    m_overdue.setInterval(OverdueMs);
    connect(&m_overdue, &QTimer::timeout, this, &BeepSequence::giveUpOnSound);
}

void BeepSequence::beep(int times)
{
    if (times <= 0)
        return;
    m_pending = times;
    if (!m_sounding && !m_gap.isActive())
        startNext();
}

void BeepSequence::startNext()
{
    if (m_pending <= 0)
        return;
    --m_pending;
    m_sounding = true;
    const quint64 serial = ++m_serial;
    m_overdue.start();
    m_sound.play([this, serial] { soundEnded(serial); });
}

void BeepSequence::soundEnded(quint64 serial)
{
    // If beep 3 was given up on and beep 4 is sounding, a late report carrying 3 is dropped; a
    // repeated report for 4 fails on m_sounding.
    if (serial != m_serial || !m_sounding)
        return;
    m_overdue.stop();
    m_sounding = false;
    if (m_pending > 0)
        m_gap.start();
}

void BeepSequence::endGap()
{
    m_gap.stop();
    if (!m_sounding)
        startNext();
}

void BeepSequence::giveUpOnSound()
{
    if (m_sounding)
        soundEnded(m_serial);
}
