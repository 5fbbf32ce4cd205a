#include "engine/Agenda.h"
#include "engine/EngineState.h"
#include "engine/OccurrenceSearch.h"
#include "engine/SnapshotEvaluator.h"
#include "support/RulesFakes.h"
#include "support/TestEnvironment.h"
#include "time/Clock.h"

#include <QRandomGenerator>
#include <QThreadPool>
#include <QtTest>
#include <tuple>

namespace {

// One firing as the agenda prints it, with the values handed to the action.
QString describe(qint64 minute, qsizetype row, bool message, const EvaluatedRow& e)
{
    return QStringLiteral("%1 r%2 %3%4 [%5 %6 %7 %8 %9]")
        .arg(minuteText(minuteStamp(minute)))
        .arg(row)
        .arg(message ? QStringLiteral("message") : QStringLiteral("program"))
        .arg(e.IsFinal ? QStringLiteral(" final") : QString())
        .arg(stampSeconds(e.StartAt))
        .arg(stampSeconds(e.EndAt))
        .arg(stampSeconds(e.RepeatSpan))
        .arg(e.CycleNo)
        .arg(e.CyclePeriod.toText());
}

// The minute-by-minute walk: one pass at second 00 of every minute, the clock standing at the pass moment.
QStringList walk(ScheduleSnapshot& snapshot, qint64 first, qint64 last)
{
    EngineState state;
    ManualClock clock;
    RecordingRowActions actions;
    SnapshotEvaluator rules(snapshot, state, actions);
    QStringList out;
    for (qint64 minute = first; minute <= last; ++minute) {
        const DateStamp moment = minuteStamp(minute);
        clock.set(moment);
        state.PassMoment = moment;
        actions.clear();
        for (qsizetype row = 0; row < snapshot.ScheduleRowCount; ++row)
            rules.EvaluateRow(row);
        for (const RecordedFiring& f : actions.firings())
            out << describe(minute, f.row, f.reminder, f.evaluated);
    }
    return out;
}

QStringList searched(ScheduleSnapshot& snapshot, qint64 first, qint64 last)
{
    QStringList out;
    OccurrenceSearch search(snapshot);
    for (const Firing& f : search.firingsBetween(first, last)) {
        const EvaluatedRow e = search.evaluated(f);
        if (e.IsFinal != f.IsFinal)
            return {QStringLiteral("IsFinal of the firing and of its EvaluatedRow differ")};
        out << describe(f.minute, f.row, f.message, e);
    }
    return out;
}

qint64 minuteOf(const QString& text)
{
    return minuteNumber(stampOf(text));
}

// Seeded random rows of every shape the rules know, around a focus moment chosen to sit near the places where
// calendars are awkward: month ends, 29 February, the non-leap 2100, the turn of a year, midnight.
class RowMaker
{
public:
    explicit RowMaker(quint32 seed) : m_random(seed) {}

    DateStamp focus()
    {
        static const char* const dates[] = {
            "2025-01-31T22:00", "2024-02-28T23:00", "2024-02-29T00:00", "2100-02-28T12:00", "2025-12-31T23:30",
            "2025-03-02T08:00", "2023-03-15T09:00", "2028-02-29T09:00", "2025-04-30T23:55", "1999-12-31T23:00"};
        if (pick(4) == 0) {
            // Anywhere in three centuries.
            return MakeDate(1900 + pick(300), 1 + pick(12), 1 + pick(28)) + pick(1440) / 1440.0;
        }
        return stampOf(QString::fromLatin1(dates[pick(std::size(dates))]));
    }

    void addRow(ScheduleSnapshot& snapshot, DateStamp focus)
    {
        ScheduleGrid& grid = snapshot.ScheduleRows;
        const qsizetype row = grid.rows();
        for (int c = 0; c < Col::Count; ++c)
            grid.column(c).emplace_back();
        if (grid.hasColumn(Col::Rule))
            grid.column(Col::Rule).emplace_back();
        grid.at(Col::MsgFlag, row) = pick(3) == 0 ? Cell::boolean(false) : Cell::boolean(true);
        grid.at(Col::MessageTxt, row) = Cell::text(QStringLiteral("row %1").arg(row));

        // The start: before the focus by up to three years, or shortly after it; on a minute, now and then
        // with seconds.
        DateStamp start = 0;
        switch (pick(4)) {
        case 0:
            start = DateOf(focus) - pick(1100);
            break;
        case 1:
            start = DateOf(focus) - pick(40);
            break;
        case 2:
            start = DateOf(focus) - 12 * pick(3) * 30 - pick(3);
            break;
        default:
            start = DateOf(focus) + pick(3);
            break;
        }
        const int startMinute = pick(2) == 0 ? MinuteOfDay(focus) + pick(7) - 3 : pick(1440);
        start += (std::clamp(startMinute, 0, 1439) * 60 + (pick(8) == 0 ? 1 + pick(59) : 0)) / 86400.0;
        // Month-end starts.
        if (pick(6) == 0)
            start = MakeDate(YearOf(start), MonthOf(start), 28 + pick(4)) + TimeOf(start);
        grid.at(Col::StartTime, row) = stampCell(start);

        if (pick(5) < 2) {
            int repeatMinutes = 0;
            switch (pick(4)) {
            case 0:
                repeatMinutes = 1 + pick(10);
                break;
            case 1:
                repeatMinutes = 1 + pick(200);
                break;
            case 2:
                repeatMinutes = 60 * (1 + pick(5));
                break;
            default:
                repeatMinutes = pick(1440);
                break;
            }
            const double repeat = (repeatMinutes * 60 + (pick(10) == 0 ? 30 : 0)) / 86400.0;
            grid.at(Col::RepeatTime, row) =
                pick(2) == 0 ? Cell::text(FormatStamp(repeat, u"hh:mm:ss")) : Cell::number(repeat);
        }

        if (pick(5) < 3) {
            double span = 0;
            switch (pick(m_longWindows ? 3 : 6)) {
            case 0:
                span = m_longWindows ? 28 + pick(70) + pick(1440) / 1440.0 : pick(600) / 1440.0;
                break; // minutes to hours, often over midnight
            case 1:
                span = 1 + pick(4) + pick(1440) / 1440.0;
                break; // days
            case 2:
                span = 20 + pick(50) + pick(1440) / 1440.0;
                break; // over month ends
            case 3:
                span = -(pick(3000) / 1440.0);
                break; // before the start
            case 4:
                span = pick(3) * 365 + pick(1440) / 1440.0;
                break; // years
            default:
                span = pick(2) / 1440.0;
                break; // the start minute or the next
            }
            grid.at(Col::EndTime, row) = stampCell(start + span + (pick(10) == 0 ? pick(59) / 86400.0 : 0));
        }

        static const char* const cycleNos[] = {"",    "",    "0",      "1",        "1",  "2",  "3",   "7",
                                               "1.5", "0.5", "text:2", "text:abc", "-1", "13", "0.3", "text: 4 "};
        const QString cycleNo = QString::fromLatin1(cycleNos[m_longWindows ? 3 + pick(4) : pick(std::size(cycleNos))]);
        if (cycleNo.startsWith(QLatin1String("text:")))
            grid.at(Col::CycleNo, row) = Cell::text(cycleNo.mid(5));
        else if (!cycleNo.isEmpty())
            grid.at(Col::CycleNo, row) = Cell::number(cycleNo.toDouble());
        else
            grid.at(Col::CycleNo, row) = Cell::null();

        static const char* const periods[] = {"years", "months", "days", "days", "months", "weeks", "", "Days"};
        const QString period = QString::fromLatin1(periods[pick(std::size(periods))]);
        grid.at(Col::CyclePeriod, row) = period.isEmpty() ? Cell::null() : Cell::text(period);

        // Now and then a cell that cannot be read.
        if (pick(25) == 0)
            grid.at(pick(2) == 0 ? Col::RepeatTime : Col::EndTime, row) = Cell::text(QStringLiteral("soon"));

        // With rules: most rows repeat by a Rule, also one that ends, one that gives no day and one that cannot be
        // read (which leaves the row on its cycle).
        if (m_rules && pick(4) != 0) {
            static const char* const rules[] = {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
                                                "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH",
                                                "FREQ=MONTHLY;BYMONTHDAY=-1",
                                                "FREQ=MONTHLY;BYDAY=-1FR",
                                                "FREQ=MONTHLY;BYDAY=2TU,-2SU",
                                                "FREQ=YEARLY;BYMONTH=2,11;BYDAY=4TH,-1MO",
                                                "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29",
                                                "FREQ=DAILY;INTERVAL=3",
                                                "FREQ=DAILY",
                                                "FREQ=WEEKLY;BYDAY=SA,SU;UNTIL=20250310",
                                                "FREQ=MONTHLY;BYMONTHDAY=31,30",
                                                "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30",
                                                "FREQ=HOURLY"};
            if (!grid.hasColumn(Col::Rule))
                grid.addColumn(Col::Rule);
            grid.at(Col::Rule, row) = Cell::text(QString::fromLatin1(rules[pick(std::size(rules))]));
        }
        snapshot.ScheduleRowCount = row + 1;
    }

    // Rows that repeat by a Rule.
    void withRules() { m_rules = true; }

    // Rows of long ranges: cyclic rows whose windows span one to three months, where occurrences of
    // neighbouring cycles meet and the month-end adjustment comes into play.
    void preferLongWindows() { m_longWindows = true; }

    int pick(qsizetype n) { return static_cast<int>(m_random.bounded(static_cast<quint32>(n))); }

private:
    Cell stampCell(DateStamp s)
    {
        // Text in the editor's normal form where the stamp is on a minute, else the number a date column
        // of the old format delivers.
        if (floorModSeconds(s) == 0 && pick(3) != 0)
            return Cell::text(normalStampText(s));
        return Cell::number(s);
    }
    static qint64 floorModSeconds(DateStamp s)
    {
        const qint64 seconds = stampSeconds(s);
        return ((seconds % 60) + 60) % 60;
    }

    QRandomGenerator m_random;
    bool m_longWindows = false;
    bool m_rules = false;
};

} // namespace

Q_DECLARE_METATYPE(RowCells)

class TestOccurrenceSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::pinLocale(QStringLiteral("en_GB")); }

    void searchEqualsWalk_data();
    void searchEqualsWalk();
    void longRangesOfCyclicRows_data();
    void longRangesOfCyclicRows();
    void nextFiringEqualsFirstOfWalk();
    void workedExamples_data();
    void workedExamples();
    void neverAgain_data();
    void neverAgain();
    void endTimeCopyOnlyForARange();
    void wholeDayWindowEqualsGeneralArithmetic();
    void sharedOutAmongThreadsAsOnOne_data();
    void sharedOutAmongThreadsAsOnOne();
};

void TestOccurrenceSearch::searchEqualsWalk_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("rules");
    for (quint32 seed = 1; seed <= 160; ++seed)
        QTest::addRow("seed %u", seed) << seed << false;
    for (quint32 seed = 3000; seed < 3060; ++seed)
        QTest::addRow("rules, seed %u", seed) << seed << true;
}

// The search and the walk over the same random rows and ranges give the same firings, in the same order, with
// the same values, and leave the same EndTime copies in the snapshot.
void TestOccurrenceSearch::searchEqualsWalk()
{
    QFETCH(quint32, seed);
    QFETCH(bool, rules);
    RowMaker maker(seed);
    if (rules)
        maker.withRules();
    const DateStamp focus = maker.focus();
    ScheduleSnapshot walked;
    for (int i = 0; i < 24; ++i)
        maker.addRow(walked, focus);
    ScheduleSnapshot searchedSnapshot = walked;

    const qint64 centre = minuteNumber(focus);
    qint64 first = centre - maker.pick(180);
    qint64 last = first;
    switch (maker.pick(4)) {
    case 0:
        last = first + maker.pick(3);
        break;
    case 1:
        last = first + maker.pick(300);
        break;
    default:
        last = first + 1440 + maker.pick(1440 * 2);
        break;
    }
    const QStringList expected = walk(walked, first, last);
    const QStringList actual = searched(searchedSnapshot, first, last);
    QCOMPARE(actual, expected);
    for (int c = 0; c < Col::AllCount; ++c)
        QVERIFY2(walked.ScheduleRows.column(c) == searchedSnapshot.ScheduleRows.column(c), "the grids differ");
}

void TestOccurrenceSearch::longRangesOfCyclicRows_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1000; seed < 1024; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// Months and years of a few rows, so that yearly and monthly occurrences, the month-end adjustment and 29 February
// are met many times.
void TestOccurrenceSearch::longRangesOfCyclicRows()
{
    QFETCH(quint32, seed);
    RowMaker maker(seed);
    const DateStamp focus = maker.focus();
    if (seed % 2 == 0)
        maker.preferLongWindows();
    ScheduleSnapshot walked;
    for (int i = 0; i < 6; ++i)
        maker.addRow(walked, focus);
    ScheduleSnapshot searchedSnapshot = walked;
    const qint64 first = minuteNumber(DateOf(focus)) - 1440 * maker.pick(40);
    const qint64 last = first + 1440 * (200 + maker.pick(300));
    QCOMPARE(searched(searchedSnapshot, first, last), walk(walked, first, last));
}

// The next firing is the walk's first firing of the row at or after the minute asked about; where the walk finds
// none in its range, the next firing lies beyond it or does not exist.
void TestOccurrenceSearch::nextFiringEqualsFirstOfWalk()
{
    // Seeds from 600 on make rows that repeat by a Rule.
    for (quint32 seed = 500; seed < 640; seed = seed == 539 ? 600 : seed + 1) {
        RowMaker maker(seed);
        if (seed >= 600)
            maker.withRules();
        const DateStamp focus = maker.focus();
        ScheduleSnapshot snapshot;
        for (int i = 0; i < 12; ++i)
            maker.addRow(snapshot, focus);
        const qint64 first = minuteNumber(focus) - maker.pick(100);
        const qint64 last = first + 3 * 1440;
        ScheduleSnapshot walked = snapshot;
        const QStringList firings = walk(walked, first, last);
        OccurrenceSearch search(snapshot);
        for (qsizetype row = 0; row < search.rowCount(); ++row) {
            const QString tag = QStringLiteral(" r%1 ").arg(row);
            qint64 expected = -1;
            for (const QString& line : firings) {
                if (line.contains(tag)) {
                    expected = minuteOf(line.left(16));
                    break;
                }
            }
            const std::optional<qint64> next = search.nextFiring(row, first);
            if (expected >= 0) {
                QVERIFY2(next && *next == expected, qPrintable(QStringLiteral("seed %1 row %2").arg(seed).arg(row)));
            } else {
                QVERIFY2(!next || *next > last, qPrintable(QStringLiteral("seed %1 row %2").arg(seed).arg(row)));
            }
        }
    }
}

void TestOccurrenceSearch::workedExamples_data()
{
    QTest::addColumn<RowCells>("cells");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("next"); // the next firing from `from`, then from the minute after each
    RowCells r;
    r.StartTime = QStringLiteral("05-Jan-97 09:30 AM");
    QTest::newRow("one-off") << r << "1997-01-01T00:00" << QStringList{"1997-01-05T09:30", "never"};

    r = RowCells();
    r.StartTime = QStringLiteral("03-Mar-2025 09:00");
    r.EndTime = QStringLiteral("03-Mar-2025 17:00");
    r.RepeatTime = QStringLiteral("01:30");
    QTest::newRow("every 90 minutes in a day") << r << "2025-03-03T09:01"
                                               << QStringList{"2025-03-03T10:30",
                                                              "2025-03-03T12:00",
                                                              "2025-03-03T13:30",
                                                              "2025-03-03T15:00",
                                                              "2025-03-03T16:30",
                                                              "2025-03-03T17:00",
                                                              "never"};

    r = RowCells();
    r.StartTime = QStringLiteral("01-Mar-2025 22:00");
    r.EndTime = QStringLiteral("02-Mar-2025 01:00");
    r.RepeatTime = QStringLiteral("00:07");
    QTest::newRow("seven minutes over midnight")
        << r << "2025-03-01T23:53" << QStringList{"2025-03-01T23:59", "2025-03-02T00:04", "2025-03-02T00:11"};

    r = RowCells();
    r.StartTime = QStringLiteral("01-Mar-2025 22:00");
    r.EndTime = QStringLiteral("02-Mar-2025 02:00");
    r.RepeatTime = QStringLiteral("01:00");
    r.CycleNo = Cell::number(1);
    r.CyclePeriod = Cell::text(QStringLiteral("days"));
    QTest::newRow("nightly window") << r << "2025-03-01T00:00"
                                    << QStringList{"2025-03-01T00:00", "2025-03-01T01:00", "2025-03-01T02:00",
                                                   "2025-03-01T22:00", "2025-03-01T23:00", "2025-03-02T00:00"};

    r = RowCells();
    r.StartTime = QStringLiteral("01-Mar-2025 08:00");
    r.CycleNo = Cell::number(2);
    r.CyclePeriod = Cell::text(QStringLiteral("days"));
    QTest::newRow("every other day") << r << "2025-03-01T08:01" << QStringList{"2025-03-03T08:00", "2025-03-05T08:00"};

    r = RowCells();
    r.StartTime = QStringLiteral("31-Jan-2025 09:00");
    r.CycleNo = Cell::number(1);
    r.CyclePeriod = Cell::text(QStringLiteral("months"));
    QTest::newRow("the 31st") << r << "2025-01-31T09:01"
                              << QStringList{"2025-03-31T09:00", "2025-05-31T09:00", "2025-07-31T09:00",
                                             "2025-08-31T09:00", "2025-10-31T09:00", "2025-12-31T09:00"};

    r = RowCells();
    r.StartTime = QStringLiteral("28-Jan-2025 09:00");
    r.EndTime = QStringLiteral("03-Feb-2025 09:00");
    r.CycleNo = Cell::number(1);
    r.CyclePeriod = Cell::text(QStringLiteral("months"));
    QTest::newRow("window over a month end") << r << "2025-02-03T09:01"
                                             << QStringList{"2025-02-28T09:00", "2025-03-01T09:00", "2025-03-02T09:00",
                                                            "2025-03-03T09:00", "2025-03-28T09:00"};

    r = RowCells();
    r.StartTime = QStringLiteral("31-Jan-2025 09:00");
    r.EndTime = QStringLiteral("03-Mar-2025 09:00");
    r.CycleNo = Cell::number(2);
    r.CyclePeriod = Cell::text(QStringLiteral("months"));
    // 2 March lies between the first and the last moment, yet the adjusted occurrence starts on 3 March.
    QTest::newRow("two-month window, adjusted by one month")
        << r << "2025-03-02T09:00" << QStringList{"2025-03-03T09:00", "2025-03-31T09:00"};

    r = RowCells();
    r.StartTime = QStringLiteral("15-Mar-2024 09:00");
    r.CycleNo = Cell::number(1);
    r.CyclePeriod = Cell::text(QStringLiteral("years"));
    QTest::newRow("yearly from a leap year") << r << "2024-03-15T09:01" << QStringList{"2028-03-15T09:00"};

    r.StartTime = QStringLiteral("15-Mar-2023 09:00");
    QTest::newRow("yearly, drifting after 2048")
        << r << "2048-03-15T09:01" << QStringList{"2052-03-15T09:00", "2056-03-15T09:00"};

    r.StartTime = QStringLiteral("29-Feb-2024 09:00");
    QTest::newRow("29 February") << r << "2024-02-29T09:01"
                                 << QStringList{"2025-03-01T09:00", "2026-03-01T09:00", "2027-03-01T09:00",
                                                "2028-02-29T09:00"};
}

// The worked examples of the rules, as --next answers them.
void TestOccurrenceSearch::workedExamples()
{
    QFETCH(RowCells, cells);
    QFETCH(QString, from);
    QFETCH(QStringList, next);
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, {cells});
    OccurrenceSearch search(snapshot);
    qint64 minute = minuteOf(from);
    QStringList actual;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const std::optional<qint64> found = search.nextFiring(0, minute);
        actual << (found ? minuteText(minuteStamp(*found)) : QStringLiteral("never"));
        if (!found)
            break;
        minute = *found + 1;
    }
    QCOMPARE(actual, next);
}

void TestOccurrenceSearch::neverAgain_data()
{
    QTest::addColumn<RowCells>("cells");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("reason"); // a SilentReason

    RowCells r;
    r.StartTime = QStringLiteral("05-Jan-2025 09:30 AM");
    QTest::newRow("one-off in the past") << r << int(Col::StartTime) << int(SilentReason::NoCycleAndPassed);
    r.EndTime = QStringLiteral("06-Jan-2025 09:30 AM");
    r.RepeatTime = QStringLiteral("00:10");
    QTest::newRow("repeat window in the past") << r << int(Col::EndTime) << int(SilentReason::NoCycleAndPassed);
    r = RowCells();
    r.StartTime = QStringLiteral("later");
    QTest::newRow("unreadable StartTime") << r << int(Col::StartTime) << int(SilentReason::UnreadableCell);
    r.StartTime = QStringLiteral("05-Jan-2025 09:30 AM");
    r.EndTime = QStringLiteral("31-Feb-2025");
    QTest::newRow("unreadable EndTime") << r << int(Col::EndTime) << int(SilentReason::UnreadableCell);
    r = RowCells();
    QTest::newRow("no StartTime") << r << int(Col::StartTime) << int(SilentReason::NoStartTime);
    r.StartTime = QStringLiteral("05-Jan-2025 09:30 AM");
    r.CycleNo = Cell::number(2);
    r.CyclePeriod = Cell::text(QStringLiteral("weeks"));
    QTest::newRow("weeks") << r << int(Col::CyclePeriod) << int(SilentReason::UnknownPeriod);
    r.CycleNo = Cell::text(QStringLiteral("often"));
    r.CyclePeriod = Cell::text(QStringLiteral("days"));
    QTest::newRow("CycleNo no number") << r << int(Col::CycleNo) << int(SilentReason::CycleNoNoNumber);
    r.CycleNo = Cell::number(1);
    r.EndTime = QStringLiteral("04-Jan-2025 09:30 AM");
    QTest::newRow("daily window ending the day before")
        << r << int(Col::EndTime) << int(SilentReason::DailyEndBeforeStart);
    r = RowCells();
    r.StartTime = QStringLiteral("05-Jan-2025 09:30:20");
    r.CycleNo = Cell::number(1);
    r.CyclePeriod = Cell::text(QStringLiteral("years"));
    QTest::newRow("yearly at a second that is no pass")
        << r << int(Col::StartTime) << int(SilentReason::SecondsWithoutEnd);
}

// Rows that cannot fire again are told so at once, whatever year is asked about, with the reason.
void TestOccurrenceSearch::neverAgain()
{
    QFETCH(RowCells, cells);
    QFETCH(int, column);
    QFETCH(int, reason);
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, {cells});
    OccurrenceSearch search(snapshot);
    for (const char* from : {"2025-06-01T00:00", "2400-01-01T00:00", "9999-12-31T23:59"}) {
        QVERIFY(!search.nextFiring(0, minuteOf(QString::fromLatin1(from))));
        const std::optional<SilentRow> silent =
            silentRow(snapshot.ScheduleRows, 0, search.decoded(0), minuteOf(QString::fromLatin1(from)));
        QVERIFY(silent);
        QCOMPARE(silent->column, column);
        QCOMPARE(int(silent->reason), reason);
    }
    // The same row a minute before its start can fire: no reason is given.
    if (search.decoded(0).readable && !QByteArray(QTest::currentDataTag()).startsWith("yearly") &&
        !QByteArray(QTest::currentDataTag()).startsWith("weeks") &&
        !QByteArray(QTest::currentDataTag()).startsWith("CycleNo") &&
        !QByteArray(QTest::currentDataTag()).startsWith("daily"))
        QVERIFY(!silentRow(snapshot.ScheduleRows, 0, search.decoded(0), minuteOf("2025-01-05T09:29")));
}

// Only a range that holds a pass copies StartTime into an absent EndTime; asking for the next firing changes
// nothing.
void TestOccurrenceSearch::endTimeCopyOnlyForARange()
{
    RowCells r;
    r.StartTime = QStringLiteral("05-Jan-2025 09:30 AM");
    r.RepeatTime = QStringLiteral("00:10");
    ScheduleSnapshot snapshot;
    fillSnapshot(snapshot, {r});
    OccurrenceSearch search(snapshot);
    QVERIFY(search.nextFiring(0, minuteOf("2025-01-01T00:00")));
    QVERIFY(snapshot.ScheduleRows.at(Col::EndTime, 0).isAbsent());
    QVERIFY(search.firingsBetween(10, 9).empty());
    QVERIFY(snapshot.ScheduleRows.at(Col::EndTime, 0).isAbsent());
    search.firingsBetween(10, 10);
    QCOMPARE(snapshot.ScheduleRows.at(Col::EndTime, 0).toText(), QStringLiteral("05-Jan-2025 09:30 AM"));
}

void TestOccurrenceSearch::sharedOutAmongThreadsAsOnOne_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("rules");
    QTest::addColumn<int>("days");
    QTest::newRow("one day") << 11u << false << 1;
    QTest::newRow("one day, rules") << 12u << true << 1;
    QTest::newRow("three days") << 13u << false << 3;
}

namespace {

using Listed = std::vector<std::tuple<qint64, qint32, bool, bool>>;

Listed listed(const std::vector<Firing>& firings)
{
    Listed out;
    for (const Firing& f : firings)
        out.emplace_back(f.minute, f.row, f.IsFinal, f.message);
    return out;
}

// The global pool's threads for the time of a test, as many as asked, whatever the machine has.
class PoolThreads
{
public:
    explicit PoolThreads(int threads) : m_before(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    }
    ~PoolThreads() { QThreadPool::globalInstance()->setMaxThreadCount(m_before); }

private:
    int m_before;
};

} // namespace

// A large table is decoded and searched in runs of rows on several threads: the firings, their order within a
// minute (row order across the runs), the EndTime copies and the --next lines are those of one thread.
void TestOccurrenceSearch::sharedOutAmongThreadsAsOnOne()
{
    QFETCH(quint32, seed);
    QFETCH(bool, rules);
    QFETCH(int, days);
    RowMaker maker(seed);
    if (rules)
        maker.withRules();
    const DateStamp focus = maker.focus();
    ScheduleSnapshot table;
    // Enough rows for several runs; the rows of one focus fire in the same minutes all through the table.
    while (table.ScheduleRows.rows() < 2 * 8192 + 123)
        maker.addRow(table, focus);
    const qint64 first = minuteNumber(focus) - 600;
    const qint64 last = first + days * 1440 - 1;

    const auto searchWith = [&](int threads, ScheduleSnapshot& snapshot, bool kept) {
        const PoolThreads pool(threads);
        if (kept)
            return listed(OccurrenceSearch(snapshot).firingsBetween(first, last));
        return listed(firingsBetween(snapshot, first, last));
    };
    ScheduleSnapshot oneThread = table;
    const Listed expected = searchWith(1, oneThread, true);
    QVERIFY(expected.size() > 100);
    for (const bool kept : {true, false}) {
        ScheduleSnapshot shared = table;
        const Listed actual = searchWith(4, shared, kept);
        QCOMPARE(actual.size(), expected.size());
        QVERIFY2(actual == expected, kept ? "the search that keeps the decodings differs" : "the search differs");
        for (int c = 0; c < Col::AllCount; ++c)
            QVERIFY2(shared.ScheduleRows.column(c) == oneThread.ScheduleRows.column(c), "the EndTime copies differ");
    }

    const auto agendaWith = [&](int threads, bool next) {
        const PoolThreads pool(threads);
        ScheduleSnapshot snapshot = table;
        QString text;
        QTextStream out(&text);
        if (next)
            Agenda::listNextFirings(snapshot, minuteStamp(first), out);
        else
            Agenda::searchFirings(snapshot, minuteStamp(first), minuteStamp(last), out);
        return text;
    };
    // The agenda's lines of the day (a longer range is searched as above) and, once, of --next (whose search of
    // the years ahead takes long for rows of every shape).
    for (const bool next : {true, false}) {
        if ((!next && days > 1) || (next && (rules || days > 1)))
            continue;
        const QString alone = agendaWith(1, next);
        QVERIFY(alone.count(u'\n') > 100);
        QCOMPARE(agendaWith(4, next), alone);
    }
}

QTEST_GUILESS_MAIN(TestOccurrenceSearch)
// The daily rule works out its day window in integers for whole cycles and days: over random rows and passes,
// every decision is the one the general arithmetic in doubles gives.
void TestOccurrenceSearch::wholeDayWindowEqualsGeneralArithmetic()
{
    int integerRows = 0;
    int firings = 0;
    for (quint32 seed = 500; seed < 540; ++seed) {
        RowMaker maker(seed);
        const DateStamp focus = maker.focus();
        ScheduleSnapshot snapshot;
        for (int i = 0; i < 24; ++i)
            maker.addRow(snapshot, focus);
        for (qsizetype r = 0; r < snapshot.ScheduleRowCount; ++r) {
            const DecodedRow row = decodeRow(snapshot.ScheduleRows, r);
            if (row.cycleDays == 0)
                continue;
            ++integerRows;
            DecodedRow general = row;
            general.cycleDays = 0;
            for (int i = 0; i < 400; ++i) {
                const PassValues pass =
                    PassValues::atMoment(minuteStamp(minuteNumber(focus) - 1440 * 40 + maker.pick(1440 * 80)));
                const RowDecision fast = decideRow(row, pass);
                const RowDecision slow = decideRow(general, pass);
                QVERIFY2(fast.fires == slow.fires && fast.IsFinal == slow.IsFinal,
                         qPrintable(
                             QStringLiteral("seed %1 row %2 at %3").arg(seed).arg(r).arg(minuteText(pass.PassMoment))));
                firings += fast.fires ? 1 : 0;
            }
        }
    }
    // The rows and passes must reach both outcomes of the integer path.
    QVERIFY(integerRows > 50);
    QVERIFY(firings > 50);
}

#include "tst_search.moc"
