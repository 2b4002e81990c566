#include "qmpbench_support.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include "DbConn.h"
#include "Globals.h"
#include "Connection.h"
#include <cstdio>

namespace bench {

qint64 RunWorkers(const std::vector<QStringList> &arguments, int finishTimeoutMs, std::vector<std::unique_ptr<QProcess>> *procs,
                  QString *error)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(), arguments[i]);
        if (!p->waitForStarted(30000)) {
            *error = QStringLiteral("worker %1 did not start").arg(i + 1);
            return -1;
        }
        procs->push_back(std::move(p));
    }
    // Every worker has its connection open before any of them begins.
    for (auto &p : *procs) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(30000)) {
                *error = QStringLiteral("a worker did not get ready: ") + QString::fromUtf8(p->readAllStandardError());
                return -1;
            }
        p->readLine();
    }
    QElapsedTimer wall;
    wall.start();
    // Written through at once: QProcess only sends buffered input while someone waits on that process.
    for (auto &p : *procs) {
        p->write("go\n");
        p->waitForBytesWritten(10000);
    }
    for (auto &p : *procs)
        p->waitForFinished(finishTimeoutMs);
    return wall.elapsed();
}

bool OpenBenchDb(const char *command, const QString &db, const QTemporaryDir &tmp)
{
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    const QString conn = db.isEmpty() ? QStringLiteral("Provider=SQLite;Data Source=") + tmp.path() + QStringLiteral("/bench.db") : db;
    if (!gvCnn.open(conn, true)) {
        std::fprintf(stderr, "qmpbench %s: %s\n", command, qUtf8Printable(gvCnn.lastError()));
        return false;
    }
    SetDBType(&gvCnn);
    return true;
}

bool WaitForGo()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    QFile in;
    return in.open(stdin, QIODevice::ReadOnly) && in.readLine().startsWith("go");
}

}
