// LoadSchedules over tables of 1,000, 32,767 and 100,000 rows: the open, count, read and close that the
// tick does whenever a reload is asked for. Each table is built once, in a temporary folder.

#include "data/MessageBox.h"
#include "data/ScheduleLoader.h"
#include "data/ScheduleTable.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sys/resource.h>

namespace {

class NoCaption : public CaptionSink
{
public:
    void setCaption(const QString& caption) override { m_last = caption; }
    QString m_last;
};

class NoMessages : public MessageBox
{
public:
    void show(const QString&, const QString&) override { ++m_shown; }
    int m_shown = 0;
};

// Rows like the editor writes them, with a mix of reminders and programs, blanks and nulls. ownFile: the file
// as the program creates it; otherwise as the sqlite3 shell would create it (UTF-8 text).
bool buildTable(const QString& path, qint64 rows, bool ownFile)
{
    if (ownFile && !ScheduleTable::ensureDatabase(path, nullptr))
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-writer"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            ok = (ownFile || q.exec(ScheduleTable::createStatement())) &&
                 q.exec(QStringLiteral(
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Schedules (MsgFlag, RunWindow, MessageTxt, StartTime, RepeatTime, EndTime, "
                            "CycleNo, CyclePeriod) "
                            "SELECT i % 2, CASE WHEN i % 2 = 0 THEN 'Normal window' ELSE NULL END, "
                            "'Reminder number ' || i || ': call the dentist about the appointment', "
                            "'05-Jan-2027 09:30 AM', CASE WHEN i % 3 = 0 THEN '01:00' ELSE '' END, "
                            "CASE WHEN i % 5 = 0 THEN '05-Jan-2027 05:30 PM' ELSE NULL END, "
                            "CASE WHEN i % 4 = 0 THEN 1 ELSE NULL END, CASE WHEN i % 4 = 0 THEN 'days' ELSE NULL END "
                            "FROM n")
                            .arg(rows));
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-writer"));
    return ok;
}

QString fixture(qint64 rows, bool ownFile)
{
    static QTemporaryDir dir;
    static std::map<std::pair<qint64, bool>, QString> built;
    auto it = built.find({rows, ownFile});
    if (it != built.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("TWell-%1-%2.mdb").arg(rows).arg(ownFile ? "own" : "shell"));
    if (!buildTable(path, rows, ownFile))
        return QString();
    built[{rows, ownFile}] = path;
    return path;
}

// The page faults of the process so far (minor ones: pages it touched for the first time, or again after they
// were given back), which a reload that reuses its storage keeps low.
double pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

void load(benchmark::State& state, bool ownFile)
{
    const qint64 rows = state.range(0);
    const QString path = fixture(rows, ownFile);
    if (path.isEmpty()) {
        state.SkipWithError("the fixture table cannot be built");
        return;
    }
    ScheduleSnapshot snapshot;
    NoCaption caption;
    NoMessages messages;
    ScheduleLoader loader(path, snapshot, caption, messages);
    const double faultsBefore = pageFaults();
    for (auto _ : state) {
        snapshot.ScheduleRowCount = 0;
        if (!loader.LoadSchedules()) {
            state.SkipWithError("the load failed");
            return;
        }
        benchmark::DoNotOptimize(snapshot.ScheduleRows.rows());
    }
    if (snapshot.ScheduleRowCount != rows)
        state.SkipWithError("the load read the wrong number of rows");
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["faults_per_load"] = (pageFaults() - faultsBefore) / static_cast<double>(state.iterations());
}

void BM_LoadSchedules(benchmark::State& state)
{
    load(state, true);
}
void BM_LoadSchedulesShellFile(benchmark::State& state)
{
    load(state, false);
}

BENCHMARK(BM_LoadSchedules)->Arg(1000)->Arg(32767)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSchedulesShellFile)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
