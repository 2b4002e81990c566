// qmpbench gridload [--db CONN] --rows N: the result list of the booking window
// (60 columns) loaded through LoadFG into a grid, beside the floor: the same
// query with every value read as text and nothing else.
#include "core/booking/BookingFormRules.h"
#include "CommandRegistry.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/data/Schema.h"
#include "ui/widgets/uiGridLoad.h"
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>

namespace {
long peakMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int runGridLoad(const QStringList &args)
{
    const int rows = qmp::OptionValue(args, QStringLiteral("--rows"), QStringLiteral("20000")).toInt();
    QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    QTemporaryDir tmp;
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    if (db.isEmpty()) {
        db = QStringLiteral("Provider=SQLite;Data Source=") + tmp.path() + QStringLiteral("/bench.db");
        if (!gvCnn.open(db, true)) {
            std::fprintf(stderr, "qmpbench gridload: %s\n", qUtf8Printable(gvCnn.lastError()));
            return 1;
        }
        qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
        std::printf("generating %d bookings...\n", rows);
        std::fflush(stdout);
        qmp::FillDemoBookingDb(gvCnn, QDate::currentDate(), rows);
    } else if (!gvCnn.open(db)) {
        std::fprintf(stderr, "qmpbench gridload: %s\n", qUtf8Printable(gvCnn.lastError()));
        return 1;
    }
    SetDBType(&gvCnn);
    const QString sql = qmp::ResultListSelect() + QStringLiteral(" ORDER BY BookDate, RsvCode");

    // Warm the file cache and the statement once, so neither side pays for it.
    gvCnn.query(sql).next();

    QElapsedTimer t;
    t.start();
    qint64 cells = 0;
    {
        QSqlQuery q = gvCnn.query(sql);
        const int n = q.record().count();
        while (q.next())
            for (int i = 0; i < n; ++i)
                cells += q.value(i).toString().size() >= 0;
    }
    const qint64 floorMs = t.elapsed();

    FlexGrid grid;
    grid.resize(1200, 700);
    grid.show();
    t.restart();
    const bool ok = LoadFG(&grid, sql);
    const qint64 gridMs = t.elapsed();
    if (!ok) {
        std::fprintf(stderr, "qmpbench gridload: LoadFG loaded nothing\n");
        return 1;
    }
    std::printf("rows              %d (grid rows %d, columns %d, cells read by the floor %lld)\n", rows, grid.rows() - 1,
                grid.cols(), static_cast<long long>(cells));
    std::printf("floor (read)      %lld ms\n", static_cast<long long>(floorMs));
    std::printf("LoadFG into grid  %lld ms\n", static_cast<long long>(gridMs));
    std::printf("ratio grid/floor  %.2f\n", floorMs > 0 ? double(gridMs) / double(floorMs) : 0.0);
    std::printf("peak memory       %.1f MB\n", peakMemoryKb() / 1024.0);
    return 0;
}
}

static const qmp::RegisterCommand reg("gridload", "[--db \"<connection string>\"] [--rows N]", runGridLoad);
