// qmpbench gridload [--db CONN] --rows N [--runs R]: the result list of the booking window
// (60 columns) loaded through LoadFG into a grid, beside the floor: the same
// query with every value read as text and nothing else.
#include "core/booking/BookingFormRules.h"
#include "CommandRegistry.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "ui/widgets/FlexGrid.h"
#include "core/data/GridRows.h"
#include "core/base/Globals.h"
#include "core/data/Schema.h"
#include "qmpbench_support.h"
#include "ui/widgets/uiGridLoad.h"
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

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

    // The floor and the load alternate, each run in the other order than the one before, so that
    // a busy machine and a warm cache weigh on both alike; the medians are compared.
    const int runs = qMax(1, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    qint64 cells = 0;
    auto floorRun = [&] {
        QElapsedTimer t;
        t.start();
        cells = 0;
        QSqlQuery q = gvCnn.query(sql);
        const int n = q.record().count();
        while (q.next())
            for (int i = 0; i < n; ++i)
                cells += q.value(i).toString().size() >= 0;
        return t.elapsed();
    };
    // Each load into a new grid, as when the list is first shown; the last one stays for the counts.
    std::unique_ptr<FlexGrid> shown;
    bool ok = true;
    auto gridRun = [&] {
        shown.reset();
        shown = std::make_unique<FlexGrid>();
        shown->resize(1200, 700);
        shown->show();
        QElapsedTimer t;
        t.start();
        ok = LoadFG(shown.get(), sql) && ok;
        return t.elapsed();
    };
    std::vector<qint64> floors, grids;
    for (int r = 0; r < runs; ++r) {
        if (r % 2 == 0) {
            floors.push_back(floorRun());
            grids.push_back(gridRun());
        } else {
            grids.push_back(gridRun());
            floors.push_back(floorRun());
        }
    }
    if (!ok) {
        std::fprintf(stderr, "qmpbench gridload: LoadFG loaded nothing\n");
        return 1;
    }
    const qint64 floorMs = qint64(bench::Median(floors)), gridMs = qint64(bench::Median(grids));
    // Where the load's time goes: the rows read into cell texts, then handed to a grid of its own.
    QElapsedTimer t;
    t.start();
    QVector<QStringList> texts;
    {
        QSqlQuery q = gvCnn.query(sql);
        texts = qmp::ReadGridRows(q, true);
    }
    const qint64 readMs = t.elapsed();
    FlexGrid grid2;
    grid2.resize(1200, 700);
    grid2.show();
    t.restart();
    {
        FlexGrid::RedrawPause off(&grid2);
        grid2.setCols(int(texts.isEmpty() ? 1 : texts.first().size()));
        grid2.setDataRows(std::move(texts));
        grid2.setRow(1);
    }
    const qint64 fillMs = t.elapsed();
    std::printf("rows              %d (grid rows %d, columns %d, cells read by the floor %lld)\n", rows, shown->rows() - 1,
                shown->cols(), static_cast<long long>(cells));
    std::printf("floor (read)      %lld ms (median of %d runs)\n", static_cast<long long>(floorMs), runs);
    std::printf("LoadFG into grid  %lld ms (median of %d runs, alternating with the floor)\n", static_cast<long long>(gridMs), runs);
    std::printf("ratio grid/floor  %.2f\n", floorMs > 0 ? double(gridMs) / double(floorMs) : 0.0);
    std::printf("of which          %lld ms reading the cell texts, %lld ms filling the grid\n", static_cast<long long>(readMs),
                static_cast<long long>(fillMs));
    std::printf("peak memory       %.1f MB\n", bench::PeakMemoryKb() / 1024.0);
    return 0;
}
}

static const qmp::RegisterCommand reg("gridload", "[--db \"<connection string>\"] [--rows N] [--runs R]", runGridLoad);
