#pragma once
// Pieces the benchmarks share: the median of a run's samples, the booking the document
// benchmarks fill, and worker processes that all start, open their connection, and then
// begin together.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <memory>
#include <vector>

class DbConn;
namespace qmp {
struct DocSnapshot;
}

namespace bench {

// The middle sample (the upper one of an even count); 0 without samples.
template <typename T>
double Median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : double(v[v.size() / 2]);
}

// Starts this program once per argument list. Each worker writes one line when it is ready and
// then waits for "go" on its standard input; all are told to go at once. Returns the wall time
// in ms from "go" until the last one finished, or -1 with the reason in *error. The processes
// stay in *procs for their output.
qint64 RunWorkers(const std::vector<QStringList> &arguments, int finishTimeoutMs, std::vector<std::unique_ptr<QProcess>> *procs,
                  QString *error);

// The database of a benchmark: the one given, or a new SQLite file in tmp; the error and
// activity files in tmp. False after saying why on standard error.
bool OpenBenchDb(const char *command, const QString &db, const QTemporaryDir &tmp);

// The booking the document benchmarks fill: N dishes, 20 equipment rows, 20 department notes.
qmp::DocSnapshot EventBooking(int dishes);
// The rows the placeholders of that booking look up (sales sign, kitchen, hall, the booking),
// written into the open database, which has the booking tables.
void AddEventLookups();

// The floor of a measured read: runs the statement on cnn and reads every value of every row as
// text, nothing else. Returns the number of cells read.
qint64 ReadAll(DbConn &cnn, const QString &sql, const QVariantList &params = {});

// The worker's side: says it is ready and waits for "go"; false when the input ends first.
bool WaitForGo();

// The peak resident memory of this process so far (VmHWM) in kB; -1 when unknown.
long PeakMemoryKb();

}
