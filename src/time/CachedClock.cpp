#include "time/CachedClock.h"

#include <QDateTime>
#include <utility>

CachedClock::CachedClock(const Clock& source, std::function<qint64()> utcSecond)
    : m_source(source), m_utcSecond(std::move(utcSecond))
{
    if (!m_utcSecond) {
        // Cheap: the system time in UTC, without any time-zone work.
        m_utcSecond = [] { return QDateTime::currentMSecsSinceEpoch() / 1000; };
    }
}

DateStamp CachedClock::now() const
{
    qint64 second = m_utcSecond();
    if (m_valid && second == m_second)
        return m_reading;
    for (;;) {
        const DateStamp reading = m_source.now();
        const qint64 after = m_utcSecond();
        // The second moved on while the source was read: the reading may belong to either, so read again.
        if (after == second) {
            m_second = second;
            m_reading = reading;
            m_valid = true;
            return reading;
        }
        second = after;
    }
}
