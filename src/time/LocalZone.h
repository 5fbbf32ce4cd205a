#pragma once

#include <QByteArray>
#include <QTimeZone>
#include <QtGlobal>
#include <array>
#include <vector>

// The system's local time, answered from the time zone's table of offset changes instead of a C-library call per
// question. Where TZ is unset the C library looks at /etc/localtime again at every conversion; over a large table
// that file check costs more than the rest of the work.
//
// Local times are wall-clock seconds since the epoch of DateStamp (30 December 1899 00:00, as stampSeconds counts
// them); UTC times are seconds since 1970-01-01 00:00 UTC. The table of a year comes from the zone's transitions
// (QTimeZone::systemTimeZone()) and is kept; it is checked against the C library's offsets when it is made, and a
// year where the two disagree (or a zone Qt cannot read) is answered by the C library, as before.
//
// The zone is looked up again at most once a minute (by the steady clock), so a running program follows a user who
// changes it; noticeChange() makes every LocalZone look at the next question.
class LocalZone
{
public:
    // steadySeconds tells the seconds of a clock that never jumps; by default the system's monotonic clock.
    using SteadySeconds = qint64 (*)();
    explicit LocalZone(SteadySeconds steadySeconds = nullptr);

    // The zone of the calling thread (each thread keeps its own tables).
    static LocalZone& current();
    // Every LocalZone reads the system's zone again before its next answer (TZ was changed in the process).
    static void noticeChange();

    // The wall clock at a UTC second.
    qint64 localFromUtc(qint64 utcSeconds);
    // The UTC second at which the wall clock shows a local second. In the hour the clocks go back, the first time
    // it shows it. A time in the hour the clocks skip is counted on from its day's midnight (or noon, where
    // midnight is skipped): 01:30 on the morning the clocks go forward at 01:00 is 02:30 summer time.
    qint64 utcFromLocal(qint64 localSeconds);
    // Whether the wall clock shows that local second at all (not in the hour the clocks skip).
    bool exists(qint64 localSeconds);

    // Local seconds since the DateStamp epoch at 1970-01-01 00:00.
    static constexpr qint64 UnixEpochLocal = 25569LL * 86400;

private:
    struct Piece
    {
        qint64 fromUtc; // the offset holds from this UTC second on
        int offset;     // seconds east of UTC
    };
    struct Year
    {
        int year = 0;
        bool filled = false;
        bool fromTable = false; // false: the C library answers for this year
        qint64 first = 0;       // the year's seconds, local or UTC, from DateStamp's epoch: [first, end)
        qint64 end = 0;
        std::vector<Piece> pieces;
    };

    void refreshIfDue();
    void readZone();
    Year& yearOf(qint64 localOrUtcSeconds);
    void fill(Year& entry, int year);

    SteadySeconds m_steadySeconds;
    qint64 m_checkedAt = 0;
    int m_generation = -1;
    QByteArray m_tzVariable;
    QByteArray m_zoneId;
    QTimeZone m_zone;
    bool m_zoneValid = false;
    std::array<Year, 64> m_years;
    Year* m_last = nullptr; // the year asked about last
};
