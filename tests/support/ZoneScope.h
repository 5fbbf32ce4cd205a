#pragma once

#include "time/LocalZone.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// Sets TZ for the process and tells the program, as a user's change of zone reaches a running one.
class ZoneScope
{
public:
    explicit ZoneScope(const QByteArray& zone) : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        set(zone);
    }
    ~ZoneScope()
    {
        if (m_had)
            set(m_saved);
        else
            unset();
    }
    static void set(const QByteArray& zone)
    {
        qputenv("TZ", zone);
        tzset();
        LocalZone::noticeChange();
    }
    static void unset()
    {
        qunsetenv("TZ");
        tzset();
        LocalZone::noticeChange();
    }

private:
    QByteArray m_saved;
    bool m_had;
};
