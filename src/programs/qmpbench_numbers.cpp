// qmpbench numbers: several processes draw numbers from one counter at the same
// time; all numbers must be distinct and contiguous.
//   qmpbench numbers --db "<connection string>" --workers N --count M
// Each worker is this program again with the hidden option --worker; it opens
// its own connection, waits for "go" on standard input, draws M numbers through
// getXXNo and prints them one per line.
#include "CommandRegistry.h"
#include "qmpbench_support.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "core/data/Numbering.h"
#include "core/data/Schema.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Every message ends in a newline because the parent reads worker output line by line; stderr is
// only read for workers that fail.
void out(const QString &s) { fputs(qUtf8Printable(s + QLatin1Char('\n')), stdout); }
void err(const QString &s) { fputs(qUtf8Printable(s + QLatin1Char('\n')), stderr); }

// Opens the global connection gvCnn; only the parent passes create = true, since it also builds
// the tables. SetDBType is handed the connection only after the open has succeeded.
bool openDb(const QString &connStr, bool create)
{
    if (!gvCnn.open(connStr, create)) {
        err(QStringLiteral("numbers: cannot open the database: ") + gvCnn.lastError());
        return false;
    }
    SetDBType(&gvCnn);
    return true;
}

// Worker side: the parent passes --db, --code, --by and --count. The connection is opened before
// waiting for "go", so connect time is not part of the race or the timing. Exit codes are 2 when
// the open fails, 3 when no go arrives, 1 when drawing fails, and 0 otherwise.
int runWorker(const QStringList &args)
{
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const QString code = qmp::OptionValue(args, QStringLiteral("--code"));
    const QString by = qmp::OptionValue(args, QStringLiteral("--by"));
    const int count = qmp::OptionValue(args, QStringLiteral("--count")).toInt();
    if (!openDb(db, false))
        return 2;
    if (!bench::WaitForGo())
        return 3;
    // The timer covers only DrawNumbers, not the printing that follows.
    QElapsedTimer t;
    t.start();
    QList<qint64> numbers;
    numbers.reserve(count);
    const bool ok = qmp::DrawNumbers(gvCnn, code, by, count, numbers);
    const qint64 ms = t.elapsed();
    // All numbers are collected into one string and written after the draw, so no output happens
    // while the workers compete for the counter. The numbers drawn before a failure are still
    // printed, so the parent sees them.
    QString text;
    for (qint64 n : numbers)
        text += QString::number(n) + QLatin1Char('\n');
    fputs(qUtf8Printable(text), stdout);
    // The parent tells this line apart from the numbers by its "elapsed " prefix.
    out(QStringLiteral("elapsed %1").arg(ms));
    if (!ok) {
        err(QStringLiteral("worker: ") + gvMsg);
        return 1;
    }
    return 0;
}

// Parent side: the same command with --worker dispatches to the worker path. The defaults are 4
// workers of 250 numbers each, and exit code 64 reports bad usage.
int runNumbers(const QStringList &args)
{
    if (args.contains(QStringLiteral("--worker")))
        return runWorker(args);
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const int workers = qmp::OptionValue(args, QStringLiteral("--workers"), QStringLiteral("4")).toInt();
    const int count = qmp::OptionValue(args, QStringLiteral("--count"), QStringLiteral("250")).toInt();
    if (db.isEmpty() || workers < 1 || count < 1) {
        err(QStringLiteral("usage: qmpbench numbers --db \"<connection string>\" --workers N --count M"));
        return 64;
    }
    if (!openDb(db, true))
        return 2;
    try {
        // CreateSchema reports failure by throwing QmpError.
        qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
    } catch (const QmpError &e) {
        err(QStringLiteral("numbers: cannot prepare the tables: ") + e.description);
        return 2;
    }
    // A fresh counter for every run: the workers also race for its first number.
    const QString code = QStringLiteral("BENCH");
    // The key is "N", the current time to the millisecond, and the process id. Together they give
    // a (NoCode, NoBy) pair no earlier run has used, so the counter row is new.
    const QString by = QStringLiteral("N") + QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmsszzz"))
                       + QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());

    // Every worker gets identical arguments, so each one draws the same count from the same
    // counter.
    const std::vector<QStringList> workerArgs(size_t(workers), {QStringLiteral("numbers"), QStringLiteral("--worker"), QStringLiteral("--db"), db,
                                                                QStringLiteral("--code"), code, QStringLiteral("--by"), by,
                                                                QStringLiteral("--count"), QString::number(count)});
    std::vector<std::unique_ptr<QProcess>> procs;
    QString runError;
    // A negative result means the workers could not be run, with the reason in runError. The
    // 600000 passed is ten minutes in milliseconds.
    const qint64 wallMs = bench::RunWorkers(workerArgs, 600000, &procs, &runError);
    if (wallMs < 0) {
        err(QStringLiteral("numbers: ") + runError);
        return 2;
    }

    QList<qint64> all;
    // If a number shows up twice, the later worker overwrites the earlier one here.
    QHash<qint64, int> owner; // number -> worker, to show how much the workers interleaved
    qint64 slowest = 0;
    int failed = 0;
    for (size_t i = 0; i < procs.size(); ++i) {
        QProcess &p = *procs[i];
        // A worker's output holds one number per line plus its "elapsed" line; the empty piece
        // after the final newline is skipped.
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        for (const QByteArray &l : lines) {
            if (l.startsWith("elapsed "))
                slowest = std::max(slowest, l.mid(8).trimmed().toLongLong());
            else if (!l.trimmed().isEmpty()) {
                all << l.trimmed().toLongLong();
                owner.insert(all.last(), int(i));
            }
        }
        // A failed worker's numbers are still merged in, and the failure itself makes the result
        // FAILED.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            ++failed;
            err(QStringLiteral("numbers: worker %1 failed (exit %2): %3")
                    .arg(i + 1).arg(p.exitCode()).arg(QString::fromUtf8(p.readAllStandardError()).trimmed()));
        }
    }

    const qint64 expected = qint64(workers) * count;
    // Sorting puts duplicates next to each other and turns gaps into steps larger than one.
    std::sort(all.begin(), all.end());
    qint64 duplicates = 0, gaps = 0;
    // Example: sorted 1,2,2,5 gives one duplicate and a gap of 2, because 3 and 4 are missing.
    for (qsizetype i = 1; i < all.size(); ++i) {
        if (all[i] == all[i - 1]) ++duplicates;
        else if (all[i] != all[i - 1] + 1) gaps += all[i] - all[i - 1] - 1;
    }
    qint64 switches = 0;
    // Counts the places where consecutive numbers came from different workers. With two workers
    // strictly alternating over 1..4, the count is 3; 0 would mean each worker's numbers formed
    // one block.
    for (qsizetype i = 1; i < all.size(); ++i)
        if (owner.value(all[i]) != owner.value(all[i - 1])) ++switches;
    const qint64 first = all.isEmpty() ? 0 : all.first(), last = all.isEmpty() ? 0 : all.last();
    // Numbers missing below the first one also count as gaps; for example, a first value of 3 adds
    // 2.
    if (!all.isEmpty() && first != 1)
        gaps += first - 1; // a fresh counter starts at 1
    // NoNext holds the next number the counter would hand out. After 4 x 250 draws from a fresh
    // counter it must be 1001, which is expected + 1.
    const qint64 stored = gvCnn.scalar(QStringLiteral("Select NoNext From xxNO Where NoCode = ? And NoBy = ?"), {code, by}).toLongLong();

    out(QStringLiteral("database    %1 (%2)").arg(gvCnn.provider(), qmp::NumberingPath()));
    out(QStringLiteral("workers     %1 x %2 numbers").arg(workers).arg(count));
    out(QStringLiteral("drawn       %1 of %2, range %3..%4").arg(all.size()).arg(expected).arg(first).arg(last));
    out(QStringLiteral("duplicates  %1").arg(duplicates));
    out(QStringLiteral("gaps        %1").arg(gaps));
    out(QStringLiteral("interleave  %1 changes of worker between consecutive numbers").arg(switches));
    out(QStringLiteral("counter     NoNext %1 (expected %2)").arg(stored).arg(expected + 1));
    // Throughput is drawn * 1000 / wall; for example, 1000 numbers in 500 ms gives 2000 numbers/s.
    // A wall time of 0 prints "-".
    out(QStringLiteral("time        %1 ms wall, slowest worker %2 ms, %3 numbers/s")
            .arg(wallMs).arg(slowest).arg(wallMs > 0 ? QString::number(double(all.size()) * 1000.0 / double(wallMs), 'f', 0) : QStringLiteral("-")));
    // OK requires no failed worker, no duplicate, no gap, exactly workers * count numbers, and a
    // stored counter that agrees with them.
    const bool ok = failed == 0 && duplicates == 0 && gaps == 0 && all.size() == expected && stored == expected + 1;
    out(ok ? QStringLiteral("result      OK") : QStringLiteral("result      FAILED"));
    return ok ? 0 : 1;
}

// A namespace-scope object whose constructor receives the command name, its usage text and the
// entry point.
const qmp::RegisterCommand reg("numbers", "--db \"<connection string>\" --workers N --count M", runNumbers);
}
