#include "engine/Agenda.h"
#include "engine/EngineState.h"
#include "engine/RowDecision.h"
#include "engine/SnapshotEvaluator.h"
#include "support/RulesFakes.h"
#include "support/TestEnvironment.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

namespace {

Cell numberOrText(const QString& value)
{
    // "" is a null cell, "text:..." a text cell, "bool:true" / "bool:false" a boolean, "number:inf" and
    // "number:nan" those numbers, anything else a number.
    if (value.isEmpty())
        return Cell::null();
    if (value.startsWith(QLatin1String("text:")))
        return Cell::text(value.mid(5));
    if (value.startsWith(QLatin1String("bool:")))
        return Cell::boolean(value == QLatin1String("bool:true"));
    if (value == QLatin1String("number:inf"))
        return Cell::number(std::numeric_limits<double>::infinity());
    if (value == QLatin1String("number:nan"))
        return Cell::number(std::numeric_limits<double>::quiet_NaN());
    return Cell::number(value.toDouble());
}

Cell periodCell(const QString& value)
{
    return value.isEmpty() ? Cell::null() : Cell::text(value);
}

qint64 minuteNumber(DateStamp s)
{
    return stampSeconds(s) / 60;
}
DateStamp minuteStamp(qint64 n)
{
    const int m = static_cast<int>(n % 1440);
    return static_cast<double>(n / 1440) + MakeTime(m / 60, m % 60, 0);
}

QString describe(const RecordedFiring& f, DateStamp moment, bool withRow)
{
    QString s = minuteText(moment);
    if (withRow)
        s = QStringLiteral("r%1 ").arg(f.row) + s;
    if (f.evaluated.IsFinal)
        s += QStringLiteral(" final");
    return s;
}

// Runs one minute pass every stepMinutes from `from` to `to` (inclusive) and lists the firings as "YYYY-MM-DDTHH:MM[
// final]" (with "rN " in front for several rows).
QStringList firingMinutes(const QList<RowCells>& rows, const QString& from, const QString& to, int stepMinutes = 1)
{
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, rows);
    EngineState state;
    RecordingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);
    QStringList out;
    const qint64 last = minuteNumber(stampOf(to));
    for (qint64 n = minuteNumber(stampOf(from)); n <= last; n += stepMinutes) {
        const DateStamp moment = minuteStamp(n);
        state.PassMoment = moment;
        actions.clear();
        for (qsizetype i = 0; i < snapshot.ScheduleRowCount; ++i)
            rules.EvaluateRow(i);
        for (const RecordedFiring& f : actions.firings())
            out << describe(f, moment, rows.size() > 1);
    }
    return out;
}

// The same minutes as firingMinutes for one row, from the decision alone: the row decoded once from a grid that
// stays as it is, every minute decided with the values of that minute.
QStringList decidedMinutes(const RowCells& cells, const QString& from, const QString& to, int stepMinutes)
{
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, {cells});
    const ScheduleGrid before = snapshot.ScheduleRows;
    const DecodedRow decoded = decodeRow(snapshot.ScheduleRows, 0);
    QStringList out;
    const qint64 last = minuteNumber(stampOf(to));
    for (qint64 n = minuteNumber(stampOf(from)); n <= last; n += stepMinutes) {
        const DateStamp moment = minuteStamp(n);
        const RowDecision decision = decideRow(decoded, PassValues::atMoment(moment));
        if (decision.fires)
            out << minuteText(moment) + (decision.IsFinal ? QStringLiteral(" final") : QString());
    }
    if (!(snapshot.ScheduleRows.column(Col::EndTime) == before.column(Col::EndTime)))
        return {QStringLiteral("decoding changed the grid")};
    return out;
}

// Every day of a range at one time of day, in the form firingMinutes writes.
QStringList dailyAt(const QString& firstDay, const QString& lastDay, const QString& hhmm)
{
    QStringList out;
    const DateStamp first = stampOf(firstDay + QStringLiteral("T00:00"));
    const DateStamp last = stampOf(lastDay + QStringLiteral("T00:00"));
    for (DateStamp d = first; d <= last + 0.5; d += 1.0)
        out << minuteText(d).left(11) + hhmm;
    return out;
}

RowCells row(const QString& start, const QString& repeat = {}, const QString& end = {}, const QString& cycleNo = {},
             const QString& period = {})
{
    RowCells r;
    r.StartTime = start;
    r.RepeatTime = repeat;
    r.EndTime = end;
    r.CycleNo = numberOrText(cycleNo);
    r.CyclePeriod = periodCell(period);
    return r;
}

} // namespace

class TestSnapshotEvaluator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::pinLocale(QStringLiteral("en_GB")); }

    void firings_data();
    void firings();
    void oneOffNeedsTheExactSecond();
    void cyclicOccurrenceNeedsTheExactSecond();
    void evaluatedRowHandedToTheAction();
    void actionFollowsMsgFlag_data();
    void actionFollowsMsgFlag();
    void unreadableCellSilencesOnlyItsRow_data();
    void unreadableCellSilencesOnlyItsRow();
    void endTimeCopyIntoSnapshot();
    void cacheFollowsReloads();
    void cachedEqualsFreshDecoding();
};

void TestSnapshotEvaluator::firings_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("cycleNo");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("expected");

    // The rows keep one scenario to a few lines: start, repeat, end, CycleNo, unit, range, step, firings.
    // clang-format off
    // A one-off reminder fires once, in its own minute, as the last (and only) occurrence.
    QTest::newRow("one-off, four-digit year")
        << "05-Jan-1997 09:30 AM" << "" << "" << "" << "" << "1997-01-05T00:00" << "1997-01-06T23:59" << 1
        << QStringList{"1997-01-05T09:30 final"};
    QTest::newRow("one-off, two-digit year")
        << "05-Jan-97 09:30 AM" << "" << "" << "" << "" << "1997-01-05T09:00" << "1997-01-05T10:00" << 1
        << QStringList{"1997-01-05T09:30 final"};

    // Every 90 minutes through the day; 17:00 is no multiple of 90 minutes after 09:00 but is the last moment.
    QTest::newRow("90-minute repeat, last moment through the moment rule")
        << "03-Mar-2025 09:00 AM" << "01:30" << "03-Mar-2025 05:00 PM" << "" << "" << "2025-03-03T00:00"
        << "2025-03-04T00:00" << 1
        << QStringList{"2025-03-03T09:00",      "2025-03-03T10:30", "2025-03-03T12:00", "2025-03-03T13:30",
                       "2025-03-03T15:00",      "2025-03-03T16:30", "2025-03-03T17:00 final"};

    // A 7-minute repeat across midnight: after midnight the minute of the day starts from 0 again, so the
    // steps go on at 00:04 (4 - 1320 is a multiple of 7), not at 00:06.
    {
        QStringList expected;
        for (int m = 1320; m < 1440; m += 7)
            expected << QStringLiteral("2025-03-01T%1:%2").arg(m / 60, 2, 10, QChar('0')).arg(m % 60, 2, 10, QChar('0'));
        for (int m = 4; m < 60; m += 7)
            expected << QStringLiteral("2025-03-02T00:%1").arg(m, 2, 10, QChar('0'));
        expected << QStringLiteral("2025-03-02T01:00 final");
        QVERIFY(expected.contains("2025-03-01T23:59"));
        QTest::newRow("7-minute repeat across midnight")
            << "01-Mar-2025 10:00 PM" << "00:07" << "02-Mar-2025 01:00 AM" << "" << "" << "2025-03-01T00:00"
            << "2025-03-02T23:59" << 1 << expected;
    }

    // A nightly window 22:00 to 02:00 every day: the morning of the first day lies in the first day window,
    // and the wrap lifts it into the minutes 1320 to 1560, so it fires before StartAt too.
    QTest::newRow("daily window over midnight")
        << "01-Mar-2025 10:00 PM" << "01:00" << "02-Mar-2025 02:00 AM" << "1" << "days" << "2025-03-01T00:00"
        << "2025-03-03T23:59" << 1
        << QStringList{"2025-03-01T00:00", "2025-03-01T01:00", "2025-03-01T02:00", "2025-03-01T22:00",
                       "2025-03-01T23:00", "2025-03-02T00:00", "2025-03-02T01:00", "2025-03-02T02:00 final",
                       "2025-03-02T22:00", "2025-03-02T23:00", "2025-03-03T00:00", "2025-03-03T01:00",
                       "2025-03-03T02:00", "2025-03-03T22:00", "2025-03-03T23:00"};

    // A nightly window from the last day of a month into the first of the next: the end's day of the month is
    // smaller, but its month is later, so the wrap still applies.
    QTest::newRow("daily window over a month end")
        << "31-Mar-2025 10:00 PM" << "01:00" << "01-Apr-2025 01:00 AM" << "1" << "days" << "2025-03-31T00:00"
        << "2025-04-01T23:59" << 1
        << QStringList{"2025-03-31T00:00", "2025-03-31T01:00", "2025-03-31T22:00", "2025-03-31T23:00",
                       "2025-04-01T00:00", "2025-04-01T01:00 final", "2025-04-01T22:00", "2025-04-01T23:00"};

    // Every second day at 08:00; on the days between, the day window is the day before.
    QTest::newRow("every 2 days")
        << "01-Mar-2025 08:00 AM" << "" << "" << "2" << "days" << "2025-02-28T00:00" << "2025-03-06T23:59" << 1
        << QStringList{"2025-03-01T08:00 final", "2025-03-03T08:00", "2025-03-05T08:00"};
    // A cycle length typed as text counts like the number.
    QTest::newRow("every 2 days, CycleNo stored as text")
        << "01-Mar-2025 08:00 AM" << "" << "" << "text: 2 " << "days" << "2025-03-01T00:00" << "2025-03-05T23:59"
        << 1 << QStringList{"2025-03-01T08:00 final", "2025-03-03T08:00", "2025-03-05T08:00"};
    // A cycle length that is not a number is no cycle: the row still fires at its own moment, and on the days
    // a cycle would have given it stays silent.
    QTest::newRow("CycleNo text that is no number")
        << "01-Mar-2025 08:00 AM" << "" << "" << "text:often" << "days" << "2025-03-01T00:00" << "2025-03-05T23:59"
        << 1 << QStringList{"2025-03-01T08:00 final"};
    QTest::newRow("CycleNo text two, days")
        << "01-Mar-2025 08:00 AM" << "" << "" << "text:two" << "days" << "2025-03-01T00:00" << "2025-03-05T23:59"
        << 1 << QStringList{"2025-03-01T08:00 final"};
    QTest::newRow("CycleNo text two, years")
        << "15-Mar-2025 09:00 AM" << "" << "" << "text:two" << "years" << "2025-03-01T09:00" << "2027-03-31T09:00"
        << 1440 << QStringList{"2025-03-15T09:00 final"};
    QTest::newRow("CycleNo boolean, months")
        << "15-Jan-2025 09:00 AM" << "" << "" << "bool:true" << "months" << "2025-01-01T09:00" << "2025-04-30T09:00"
        << 1440 << QStringList{"2025-01-15T09:00 final"};
    QTest::newRow("CycleNo infinite, days")
        << "01-Mar-2025 08:00 AM" << "" << "" << "number:inf" << "days" << "2025-03-01T00:00" << "2025-03-03T23:59"
        << 1 << QStringList{"2025-03-01T08:00 final"};
    QTest::newRow("CycleNo not a number, days")
        << "01-Mar-2025 08:00 AM" << "" << "" << "number:nan" << "days" << "2025-03-01T00:00" << "2025-03-03T23:59"
        << 1 << QStringList{"2025-03-01T08:00 final"};
    // Being no cycle, it opens the repeat window between the first and last moments, as an absent CycleNo does
    // (a cycle of 3 weeks keeps it shut, below).
    QTest::newRow("CycleNo text two, repeat window")
        << "03-Mar-2025 09:00 AM" << "01:00" << "03-Mar-2025 12:00 PM" << "text:two" << "days" << "2025-03-03T00:00"
        << "2025-03-04T23:59" << 1
        << QStringList{"2025-03-03T09:00", "2025-03-03T10:00", "2025-03-03T11:00", "2025-03-03T12:00 final"};
    // 1.5 days: the offsets 1.5, 4.5 ... never give a whole day window, so it comes every third day.
    QTest::newRow("every 1.5 days")
        << "01-Mar-2025 08:00 AM" << "" << "" << "1.5" << "days" << "2025-03-01T00:00" << "2025-03-08T23:59" << 1
        << QStringList{"2025-03-01T08:00 final", "2025-03-04T08:00", "2025-03-07T08:00"};

    // 1.5 months: only the whole offsets name a month, so every third month.
    QTest::newRow("every 1.5 months")
        << "15-Jan-2025 09:00 AM" << "" << "" << "1.5" << "months" << "2025-01-01T09:00" << "2025-12-31T09:00" << 1440
        << QStringList{"2025-01-15T09:00 final", "2025-04-15T09:00", "2025-07-15T09:00", "2025-10-15T09:00"};

    // Monthly on the 31st: only months with 31 days; February's occurrence rolls over to 3 March, and on
    // 3 March the offset has already moved on.
    QTest::newRow("monthly on 31 January, at 09:00 of every day")
        << "31-Jan-2025 09:00 AM" << "" << "" << "1" << "months" << "2025-01-01T09:00" << "2025-12-31T09:00" << 1440
        << QStringList{"2025-01-31T09:00 final", "2025-03-31T09:00", "2025-05-31T09:00", "2025-07-31T09:00",
                       "2025-08-31T09:00", "2025-10-31T09:00", "2025-12-31T09:00"};
    QTest::newRow("monthly on 31 January, every minute of 3 March and 31 March")
        << "31-Jan-2025 09:00 AM" << "" << "" << "1" << "months" << "2025-03-03T00:00" << "2025-03-31T23:59" << 1
        << QStringList{"2025-03-31T09:00"};

    // A window from the 28th to the 3rd: the month-end adjustment keeps the days after the month end in the
    // occurrence that started in the month before.
    {
        QStringList expected = dailyAt("2025-01-28", "2025-02-03", "09:00");
        expected.last() += " final";
        expected << dailyAt("2025-02-28", "2025-03-03", "09:00") << dailyAt("2025-03-28", "2025-04-03", "09:00")
                 << dailyAt("2025-04-28", "2025-05-03", "09:00");
        QTest::newRow("monthly window 28th to 3rd")
            << "28-Jan-2025 09:00 AM" << "" << "03-Feb-2025 09:00 AM" << "1" << "months" << "2025-01-01T09:00"
            << "2025-05-10T09:00" << 1440 << expected;
    }

    // Every 2 months from 31 January to 3 March: on 2 March the adjustment takes off one month, not two,
    // so the occurrence examined starts on 3 March (31 February rolled over) and 1 and 2 March stay silent.
    {
        QStringList expected = dailyAt("2025-01-31", "2025-02-28", "09:00");
        expected << QStringLiteral("2025-03-03T09:00 final");
        QTest::newRow("every 2 months, 31 January to 3 March")
            << "31-Jan-2025 09:00 AM" << "" << "03-Mar-2025 09:00 AM" << "2" << "months" << "2025-01-25T09:00"
            << "2025-03-10T09:00" << 1440 << expected;
    }

    // Yearly from a leap year: in 2025 the year positions differ by 0.9978, so the 2024 occurrence is the one
    // examined; it fires again in 2028.
    QTest::newRow("yearly from 15 March 2024")
        << "15-Mar-2024 09:00 AM" << "" << "" << "1" << "years" << "2024-01-01T09:00" << "2028-12-31T09:00" << 1440
        << QStringList{"2024-03-15T09:00 final", "2028-03-15T09:00"};
    // Yearly from 15 March 2023: every year up to 2048; in 2049 the difference is 25.999999999999773 in double
    // precision, and from then on only leap years have their day of the year far enough on.
    {
        QStringList expected{"2023-03-15T09:00 final"};
        for (int y = 2024; y <= 2048; ++y)
            expected << QStringLiteral("%1-03-15T09:00").arg(y);
        expected << "2052-03-15T09:00" << "2056-03-15T09:00";
        QTest::newRow("yearly from 15 March 2023, through 2049")
            << "15-Mar-2023 09:00 AM" << "" << "" << "1" << "years" << "2023-01-01T09:00" << "2058-12-31T09:00"
            << 1440 << expected;
    }
    QTest::newRow("yearly from 15 March 2023, every minute of 15 March 2049")
        << "15-Mar-2023 09:00 AM" << "" << "" << "1" << "years" << "2049-03-15T00:00" << "2049-03-15T23:59" << 1
        << QStringList{};
    // 29 February yearly: MakeDate(year, 2, 29) is 1 March in the years between.
    QTest::newRow("yearly on 29 February")
        << "29-Feb-2024 09:00 AM" << "" << "" << "1" << "years" << "2024-02-01T09:00" << "2028-12-31T09:00" << 1440
        << QStringList{"2024-02-29T09:00 final", "2025-03-01T09:00", "2026-03-01T09:00", "2027-03-01T09:00",
                       "2028-02-29T09:00"};
    // A yearly row with a repeat inside its window: every 2 hours from 09:00 to 13:00, each year.
    QTest::newRow("yearly window with a repeat")
        << "10-Jun-2025 09:00 AM" << "02:00" << "10-Jun-2025 01:00 PM" << "1" << "years" << "2026-06-09T00:00"
        << "2026-06-11T23:59" << 1 << QStringList{"2026-06-10T09:00", "2026-06-10T11:00", "2026-06-10T13:00"};
    // The same row started in a leap year: a year later the day of the year stands one day further on
    // against 366 days, the difference is below 1 and the year before is the occurrence examined.
    QTest::newRow("yearly window with a repeat, from a leap year")
        << "10-Jun-2024 09:00 AM" << "02:00" << "10-Jun-2024 01:00 PM" << "1" << "years" << "2025-06-09T00:00"
        << "2025-06-11T23:59" << 1 << QStringList{};

    // A repeat of half a minute is no repeat in whole minutes, yet it is not 0 either: the minute test holds
    // neither for the start minute nor for the steps, so the monthly occurrence stays silent and only the first
    // and last moments fire.
    QTest::newRow("monthly window with a repeat below a minute")
        << "15-Jan-2025 09:00 AM" << "00:00:30" << "15-Jan-2025 10:00 AM" << "1" << "months" << "2025-01-15T00:00"
        << "2025-02-15T23:59" << 1 << QStringList{"2025-01-15T09:00", "2025-01-15T10:00 final"};

    // Weeks are no cycle unit, and an absent unit is none: only the first and last moments fire, and the
    // repeat-window rule is not taken because CycleNo is not 0.
    QTest::newRow("CycleNo 3 weeks")
        << "03-Mar-2025 09:00 AM" << "01:00" << "03-Mar-2025 12:00 PM" << "3" << "weeks" << "2025-03-03T00:00"
        << "2025-03-03T23:59" << 1 << QStringList{"2025-03-03T09:00", "2025-03-03T12:00 final"};
    QTest::newRow("CycleNo 3 weeks, later days")
        << "03-Mar-2025 09:00 AM" << "" << "" << "3" << "weeks" << "2025-03-03T09:00" << "2025-05-30T09:00" << 1440
        << QStringList{"2025-03-03T09:00 final"};
    QTest::newRow("CycleNo 3, absent unit")
        << "03-Mar-2025 09:00 AM" << "01:00" << "03-Mar-2025 12:00 PM" << "3" << "" << "2025-03-03T00:00"
        << "2025-03-04T23:59" << 1 << QStringList{"2025-03-03T09:00", "2025-03-03T12:00 final"};
    // The unit is compared exactly, in lower case.
    QTest::newRow("unit Days in capitals")
        << "01-Mar-2025 08:00 AM" << "" << "" << "1" << "Days" << "2025-03-01T00:00" << "2025-03-03T23:59" << 1
        << QStringList{"2025-03-01T08:00 final"};

    // A row without StartTime never fires.
    QTest::newRow("no StartTime")
        << "" << "00:10" << "03-Mar-2025 12:00 PM" << "1" << "days" << "2025-03-03T00:00" << "2025-03-03T23:59" << 1
        << QStringList{};
    // clang-format on
}

void TestSnapshotEvaluator::firings()
{
    QFETCH(QString, start);
    QFETCH(QString, repeat);
    QFETCH(QString, end);
    QFETCH(QString, cycleNo);
    QFETCH(QString, period);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, step);
    QFETCH(QStringList, expected);

    QCOMPARE(firingMinutes({row(start, repeat, end, cycleNo, period)}, from, to, step), expected);
    // And the decision on its own, as a search over minutes calls it.
    QCOMPARE(decidedMinutes(row(start, repeat, end, cycleNo, period), from, to, step), expected);
}

void TestSnapshotEvaluator::oneOffNeedsTheExactSecond()
{
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, {row("05-Jan-97 09:30 AM")});
    EngineState state;
    RecordingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);

    // A pass one second late: no other rule is taken, so nothing fires.
    state.PassMoment = stampOf("1997-01-05T09:30:01");
    rules.EvaluateRow(0);
    QCOMPARE(actions.firings().size(), 0);

    state.PassMoment = stampOf("1997-01-05T09:30:00");
    rules.EvaluateRow(0);
    QCOMPARE(actions.firings().size(), 1);
    QVERIFY(actions.firings().at(0).evaluated.IsFinal);

    // Equal means the same second: a stamp a little off the exact double still fires.
    state.PassMoment = stampOf("1997-01-05T09:30:00") - 0.4 / 86400;
    rules.EvaluateRow(0);
    QCOMPARE(actions.firings().size(), 2);
}

void TestSnapshotEvaluator::cyclicOccurrenceNeedsTheExactSecond()
{
    // Without an EndTime a monthly occurrence is one moment: a pass a second after it fires nothing, while a
    // pass moment a fraction of a second off is still the same second.
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, {row("31-Jan-2025 09:00 AM", "", "", "1", "months")});
    EngineState state;
    RecordingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);
    state.PassMoment = stampOf("2025-03-31T09:00:01");
    rules.EvaluateRow(0);
    QCOMPARE(actions.firings().size(), 0);
    state.PassMoment = stampOf("2025-03-31T09:00") + 0.3 / 86400;
    rules.EvaluateRow(0);
    QCOMPARE(actions.firings().size(), 1);
    QVERIFY(!actions.firings().at(0).evaluated.IsFinal);
}

void TestSnapshotEvaluator::evaluatedRowHandedToTheAction()
{
    ScheduleSnapshot snapshot;
    RowCells r = row("03-Mar-2025 09:00 AM", "01:30", "03-Mar-2025 05:00 PM", "", "");
    RowCells cyclic = row("28-Jan-2025 09:00 AM", "", "03-Feb-2025 09:00 AM", "1", "months");
    fillSnapshot(snapshot, {r, cyclic});
    EngineState state;
    RecordingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);

    state.PassMoment = stampOf("2025-03-03T10:30");
    rules.EvaluateRow(0);
    rules.EvaluateRow(1);
    QCOMPARE(actions.firings().size(), 1);
    state.PassMoment = stampOf("2025-03-02T09:00");
    rules.EvaluateRow(0);
    rules.EvaluateRow(1);
    QCOMPARE(actions.firings().size(), 2);
    const EvaluatedRow& e = actions.firings().at(0).evaluated;
    QVERIFY(sameSecond(e.StartAt, stampOf("2025-03-03T09:00")));
    QVERIFY(sameSecond(e.EndAt, stampOf("2025-03-03T17:00")));
    QVERIFY(sameSecond(e.RepeatSpan, MakeTime(1, 30, 0)));
    QCOMPARE(e.CycleNo, 0.0);
    QVERIFY(e.CyclePeriod.isNull());
    QVERIFY(!e.IsFinal);

    // The 2 March pass of the monthly window fires (month-end adjustment) and hands the row's own values.
    const EvaluatedRow& m = actions.firings().at(1).evaluated;
    QCOMPARE(actions.firings().at(1).row, 1);
    QVERIFY(sameSecond(m.StartAt, stampOf("2025-01-28T09:00")));
    QVERIFY(sameSecond(m.EndAt, stampOf("2025-02-03T09:00")));
    QCOMPARE(m.RepeatSpan, 0.0);
    QCOMPARE(m.CycleNo, 1.0);
    QCOMPARE(m.CyclePeriod, Cell::text("months"));
    QVERIFY(!m.IsFinal);
}

void TestSnapshotEvaluator::actionFollowsMsgFlag_data()
{
    QTest::addColumn<int>("kind"); // 0 boolean true, 1 false, 2 null, 3 empty, 4 number 1, 5 text "True"
    QTest::addColumn<bool>("reminder");
    QTest::newRow("true: reminder") << 0 << true;
    QTest::newRow("false: program") << 1 << false;
    QTest::newRow("null: program") << 2 << false;
    QTest::newRow("empty: program") << 3 << false;
    QTest::newRow("number 1: program") << 4 << false;
    QTest::newRow("text True: program") << 5 << false;
}

void TestSnapshotEvaluator::actionFollowsMsgFlag()
{
    QFETCH(int, kind);
    QFETCH(bool, reminder);
    const Cell flags[] = {Cell::boolean(true), Cell::boolean(false), Cell::null(), Cell(),
                          Cell::number(1),     Cell::text("True")};
    RowCells r = row("05-Jan-1997 09:30 AM");
    r.MsgFlag = flags[kind];
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, {r});
    EngineState state;
    state.PassMoment = stampOf("1997-01-05T09:30");
    RecordingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);
    rules.EvaluateRow(0);
    QCOMPARE(actions.firings().size(), 1);
    QCOMPARE(actions.firings().at(0).reminder, reminder);
}

void TestSnapshotEvaluator::unreadableCellSilencesOnlyItsRow_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("cycleNo");
    // clang-format off
    QTest::newRow("StartTime") << "next Tuesday" << "" << "" << "";
    QTest::newRow("RepeatTime") << "05-Jan-2025 09:30 AM" << "every hour" << "" << "";
    QTest::newRow("EndTime") << "05-Jan-2025 09:30 AM" << "" << "whenever" << "";
    QTest::newRow("EndTime with an unknown month") << "05-Jan-2025 09:30 AM" << "" << "31-Foo-2025" << "";
    // clang-format on
}

void TestSnapshotEvaluator::unreadableCellSilencesOnlyItsRow()
{
    QFETCH(QString, start);
    QFETCH(QString, repeat);
    QFETCH(QString, end);
    QFETCH(QString, cycleNo);
    const RowCells bad = row(start, repeat, end, cycleNo, "");
    const RowCells good = row("05-Jan-2025 09:30 AM");
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, {bad, good, bad});
    EngineState state;
    state.PassMoment = stampOf("2025-01-05T09:30");
    RecordingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);
    for (int pass = 0; pass < 2; ++pass) {
        actions.clear();
        for (qsizetype i = 0; i < 3; ++i)
            rules.EvaluateRow(i);
        QCOMPARE(actions.firings().size(), 1);
        QCOMPARE(actions.firings().at(0).row, 1);
    }
}

void TestSnapshotEvaluator::endTimeCopyIntoSnapshot()
{
    RowCells blankEnd = row("01-Mar-2025 08:00 AM", "", "", "1", "days");
    blankEnd.EndTime = QStringLiteral("   ");
    const QList<RowCells> rows{row("05-Jan-1997 09:30 AM"), blankEnd, row("", "01:00", "", "", ""),
                               row("03-Mar-2025 09:00 AM", "", "03-Mar-2025 05:00 PM")};
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, rows);
    EngineState state;
    state.PassMoment = stampOf("2025-03-03T08:00");
    RecordingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);
    QVERIFY(snapshot.ScheduleRows.at(Col::EndTime, 0).isAbsent());
    for (qsizetype i = 0; i < 4; ++i)
        rules.EvaluateRow(i);
    QCOMPARE(snapshot.ScheduleRows.at(Col::EndTime, 0), Cell::text("05-Jan-1997 09:30 AM"));
    QCOMPARE(snapshot.ScheduleRows.at(Col::EndTime, 1), Cell::text("01-Mar-2025 08:00 AM"));
    // No StartTime: decoding stops before the copy.
    QVERIFY(snapshot.ScheduleRows.at(Col::EndTime, 2).isNull());
    QCOMPARE(snapshot.ScheduleRows.at(Col::EndTime, 3), Cell::text("03-Mar-2025 05:00 PM"));
    QCOMPARE(snapshot.ScheduleRows.at(Col::StartTime, 0), Cell::text("05-Jan-1997 09:30 AM"));
    // The daily row fired at 08:00 through its day window, with EndAt taken from the copy.
    QCOMPARE(actions.firings().size(), 1);
    QCOMPARE(actions.firings().at(0).row, 1);
    QVERIFY(sameSecond(actions.firings().at(0).evaluated.EndAt, stampOf("2025-03-01T08:00")));

    // A reload brings the absent cell back; the next pass copies it again.
    fillSnapshot(snapshot, rows);
    QVERIFY(snapshot.ScheduleRows.at(Col::EndTime, 0).isAbsent());
    rules.EvaluateRow(0);
    QCOMPARE(snapshot.ScheduleRows.at(Col::EndTime, 0), Cell::text("05-Jan-1997 09:30 AM"));
}

void TestSnapshotEvaluator::cacheFollowsReloads()
{
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, {row("05-Jan-2025 09:30 AM")});
    EngineState state;
    state.PassMoment = stampOf("2025-01-05T09:30");
    RecordingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);
    rules.EvaluateRow(0);
    QCOMPARE(actions.firings().size(), 1);

    // A reload with other texts: the row is decoded again.
    fillSnapshot(snapshot, {row("05-Jan-2025 09:31 AM")});
    rules.EvaluateRow(0);
    QCOMPARE(actions.firings().size(), 1);
    state.PassMoment = stampOf("2025-01-05T09:31");
    rules.EvaluateRow(0);
    QCOMPARE(actions.firings().size(), 2);

    // More rows under the same generation (a grid put in place by other means): the new rows are decoded.
    const quint64 generation = snapshot.generation;
    fillSnapshot(snapshot, {row("05-Jan-2025 09:31 AM"), row("05-Jan-2025 09:31 AM", "", "", "", "")});
    snapshot.generation = generation;
    actions.clear();
    rules.EvaluateRow(0);
    rules.EvaluateRow(1);
    QCOMPARE(actions.firings().size(), 2);
    // Out of range: nothing happens.
    rules.EvaluateRow(2);
    rules.EvaluateRow(-1);
    QCOMPARE(actions.firings().size(), 2);
}

void TestSnapshotEvaluator::cachedEqualsFreshDecoding()
{
    // Rows put together from many kinds of cells, run through passes at many moments with decoding cached per load
    // and a reload half-way: the actions and values a fresh decoding of every row decides, and the grid it leaves.
    const QStringList starts{"",
                             "   ",
                             "05-Jan-1997 09:30 AM",
                             "28-Jan-2025 09:00 AM",
                             "31-Jan-2025 09:00 AM",
                             "01-Mar-2025 10:00 PM",
                             "29-Feb-2024 09:00 AM",
                             "15-Mar-2023 09:00 AM",
                             "01-Mar-2025 08:00 AM",
                             "02-Mar-25 07:15 PM",
                             "nonsense",
                             "04-Mar-2025 09:00 AM"};
    const QStringList repeats{"", "", "01:00", "00:07", "01:30", "00:00", "23:59", "bad"};
    const QStringList ends{"",
                           "",
                           "",
                           "03-Feb-2025 09:00 AM",
                           "02-Mar-2025 02:00 AM",
                           "03-Mar-2025 05:00 PM",
                           "03-Apr-2025 11:00 PM",
                           "01-Jan-2025 09:00 AM",
                           "???"};
    const QList<Cell> cycles{Cell::null(),    Cell::null(),     Cell::number(0),   Cell::number(1), Cell::number(2),
                             Cell::number(3), Cell::number(-1), Cell::number(1.5), Cell::text("2"), Cell::text("x"),
                             Cell()};
    const QList<Cell> periods{Cell::null(),        Cell::text("days"), Cell::text("months"), Cell::text("years"),
                              Cell::text("weeks"), Cell::text("days"), Cell::text("months")};
    QRandomGenerator random(20250301);
    auto pick = [&random](const auto& list) { return list.at(random.bounded(static_cast<int>(list.size()))); };
    QList<RowCells> rows;
    for (int i = 0; i < 400; ++i) {
        RowCells r;
        r.MsgFlag = random.bounded(3) == 0 ? Cell::null() : Cell::boolean(random.bounded(2) == 0);
        r.MessageTxt = QStringLiteral("row %1").arg(i);
        r.StartTime = pick(starts);
        r.RepeatTime = pick(repeats);
        r.EndTime = pick(ends);
        r.CycleNo = pick(cycles);
        r.CyclePeriod = pick(periods);
        rows << r;
    }

    QList<DateStamp> moments;
    for (DateStamp m = stampOf("2025-01-27T00:00"); m < stampOf("2025-04-06T00:00"); m += 37.0 / 1440)
        moments << m;
    for (const char* m : {"2025-01-28T09:00", "2025-03-02T09:00", "2025-03-01T22:00", "2025-03-02T00:04",
                          "2025-03-02T02:00", "2049-03-15T09:00", "2028-02-29T09:00", "2027-03-01T09:00",
                          "1997-01-05T09:30", "2025-03-03T09:00", "2025-03-31T09:00", "2025-03-02T19:15"})
        moments << stampOf(QString::fromLatin1(m));

    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, rows);
    EngineState state;
    RecordingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);

    qsizetype total = 0;
    for (qsizetype k = 0; k < moments.size(); ++k) {
        // Mostly on second 00, sometimes a pass a few seconds late.
        const DateStamp moment = moments.at(k) + (k % 11 == 0 ? MakeTime(0, 0, 7) : 0.0);
        state.PassMoment = moment;
        if (k == moments.size() / 2)
            fillSnapshot(snapshot, rows); // a reload half-way
        for (qsizetype i = 0; i < rows.size(); ++i)
            rules.EvaluateRow(i);
        // The same pass decided from a fresh decoding of every row.
        ScheduleSnapshot fresh;
        fillSnapshot(fresh, rows);
        const PassValues pass = PassValues::atMoment(moment);
        qsizetype f = total;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const DecodedRow decoded = decodeRow(fresh.ScheduleRows, i);
            const RowDecision decision = decideRow(decoded, pass);
            if (!decision.fires)
                continue;
            QVERIFY2(f < actions.firings().size(),
                     qPrintable(QStringLiteral("row %1 at %2 did not fire").arg(i).arg(minuteText(moment))));
            const RecordedFiring& a = actions.firings().at(f++);
            const EvaluatedRow b = evaluatedRow(decoded, decision);
            QCOMPARE(a.row, i);
            QCOMPARE(a.reminder, decoded.message);
            QCOMPARE(a.evaluated.StartAt, b.StartAt);
            QCOMPARE(a.evaluated.EndAt, b.EndAt);
            QCOMPARE(a.evaluated.RepeatSpan, b.RepeatSpan);
            QCOMPARE(a.evaluated.CycleNo, b.CycleNo);
            QCOMPARE(a.evaluated.CyclePeriod, b.CyclePeriod);
            QCOMPARE(a.evaluated.IsFinal, b.IsFinal);
        }
        QCOMPARE(actions.firings().size(), f);
        total = f;
    }
    // The set is varied enough to exercise the rules: many firings, through several rules.
    QVERIFY2(total > 200, qPrintable(QString::number(total)));
    // The pass's one change to the grid: StartTime copied into every absent EndTime of a readable row.
    ScheduleSnapshot copied;
    fillSnapshot(copied, rows);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (decodeRow(copied.ScheduleRows, i).copiesStartIntoEnd)
            copyStartIntoEnd(copied.ScheduleRows, i);
    }
    for (int c = 0; c < Col::Count; ++c)
        QVERIFY(snapshot.ScheduleRows.column(c) == copied.ScheduleRows.column(c));
}

QTEST_GUILESS_MAIN(TestSnapshotEvaluator)
#include "tst_rules.moc"
