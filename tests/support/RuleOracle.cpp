/*
 * Lists the days a recurrence rule gives by asking a python3 child process that runs dateutil.
 * days() takes the shared process from oracle(), writes one tab-separated request line and
 * collects ISO dates until a line "end". The process outlives the call, so each answer has to be
 * read to its "end", or the process killed, before another request is written.
 */
#include "support/RuleOracle.h"

#include <QProcess>
#include <memory>

namespace RuleOracle {

namespace {

// One python3 for the whole test run, answering one request line after the other: starting the interpreter
// and importing dateutil takes longer than every expansion of a test together.
const QString kScript = QStringLiteral("import sys, datetime\n"
                                       "from dateutil.rrule import rrulestr\n"
                                       "for line in sys.stdin:\n"
                                       "    rule, anchor, last = line.rstrip('\\n').split('\\t')\n"
                                       "    start = datetime.datetime.strptime(anchor, '%Y-%m-%d')\n"
                                       "    end = datetime.datetime.strptime(last, '%Y-%m-%d')\n"
                                       "    for d in rrulestr(rule, dtstart=start).between(start, end, inc=True):\n"
                                       "        print(d.strftime('%Y-%m-%d'))\n"
                                       "    print('end', flush=True)\n");

QProcess* oracle(QString* error)
{
    // At the end of the run the interpreter reads the end of its input and exits.
    struct Finish
    {
        void operator()(QProcess* p) const
        {
            p->closeWriteChannel();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished();
            }
            delete p;
        }
    };
    static std::unique_ptr<QProcess, Finish> process;
    // A process that died, or that a failed days() call killed, is no longer Running, so the next
    // call starts a fresh one here.
    if (process && process->state() == QProcess::Running)
        return process.get();
    process.reset(new QProcess);
    process->start(QStringLiteral("python3"), {QStringLiteral("-c"), kScript});
    if (!process->waitForStarted(30000)) {
        if (error)
            *error = QStringLiteral("python3 cannot be started: %1").arg(process->errorString());
        // Only after errorString() has been read, as this deletes the process. The pointer is then
        // empty, and the next call tries again.
        process.reset();
        return nullptr;
    }
    return process.get();
}

} // namespace

bool days(const QString& rule, QDate anchor, QDate last, QList<QDate>* out, QString* error)
{
    QProcess* python = oracle(error);
    if (!python)
        return false;
    // The script splits the line into exactly three fields, so the rule may hold no tab or line
    // break. FREQ=DAILY from 2025-03-01 to 2025-03-03 brings back three dates and "end".
    const QString request =
        rule + QLatin1Char('\t') + anchor.toString(Qt::ISODate) + QLatin1Char('\t') + last.toString(Qt::ISODate);
    python->write(request.toUtf8() + '\n');
    // When python3 cannot be started, out keeps its old content; after a later failure it may hold
    // part of an answer.
    out->clear();
    for (;;) {
        // Data may arrive in pieces that end inside a line. The minute limits each wait for more
        // data, not the whole answer.
        while (!python->canReadLine()) {
            if (!python->waitForReadyRead(60000)) {
                if (error)
                    *error = QStringLiteral("python3 with dateutil (python3-dateutil) gave no answer: %1")
                                 .arg(QString::fromUtf8(python->readAllStandardError()));
                // The rest of a late answer must not be read as the reply to the next request.
                python->kill();
                python->waitForFinished();
                return false;
            }
        }
        const QByteArray line = python->readLine().trimmed();
        if (line == "end")
            return true;
        out->append(QDate::fromString(QString::fromLatin1(line), Qt::ISODate));
    }
}

} // namespace RuleOracle
