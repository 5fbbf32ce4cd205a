#pragma once

// Stand-ins for the firing actions (RowActions), shared by the tests and the benchmarks; header-only, so that the
// benchmarks use them without the test library.
#include "engine/EvaluatedRow.h"

#include <QList>

// One call of a firing action, as the occurrence rules made it.
struct RecordedFiring
{
    qsizetype row = -1;
    bool reminder = false; // ShowReminder; else LaunchProgram
    EvaluatedRow evaluated;
};

// Records every ShowReminder and LaunchProgram call, in order.
class RecordingRowActions final : public RowActions
{
public:
    void ShowReminder(qsizetype row, const EvaluatedRow& evaluated) override
    {
        m_firings.append({row, true, evaluated});
    }
    void LaunchProgram(qsizetype row, const EvaluatedRow& evaluated) override
    {
        m_firings.append({row, false, evaluated});
    }
    const QList<RecordedFiring>& firings() const { return m_firings; }
    // The rows fired, in order.
    QList<int> rows() const
    {
        QList<int> out;
        for (const RecordedFiring& f : m_firings)
            out << int(f.row);
        return out;
    }
    void clear() { m_firings.clear(); }

private:
    QList<RecordedFiring> m_firings;
};

// Counts the ShowReminder and LaunchProgram calls, for runs that need only how many fired.
class CountingRowActions final : public RowActions
{
public:
    void ShowReminder(qsizetype, const EvaluatedRow&) override { ++reminders; }
    void LaunchProgram(qsizetype, const EvaluatedRow&) override { ++programs; }
    qint64 fired() const { return reminders + programs; }
    qint64 reminders = 0;
    qint64 programs = 0;
};
