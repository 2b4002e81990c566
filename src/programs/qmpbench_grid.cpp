// qmpbench grid [--rows N] [--cols N]
// Loads an N-row grid through the bulk path with drawing off, then shows it, sizes
// its columns and sorts it, timing each step.
#include "CommandRegistry.h"
#include "ui/widgets/FlexGrid.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <cstdio>

static int runGrid(const QStringList &args)
{
    // Missing or non-numeric values read as 0 through toInt, so the check below rejects them along
    // with negatives.
    const int rows = qmp::OptionValue(args, QStringLiteral("--rows"), QStringLiteral("20000")).toInt();
    const int cols = qmp::OptionValue(args, QStringLiteral("--cols"), QStringLiteral("60")).toInt();
    if (rows <= 0 || cols <= 0) {
        std::fprintf(stderr, "qmpbench grid: --rows and --cols take positive numbers\n");
        // 64 is the usage-error exit code of sysexits; a successful run returns 0.
        return 64;
    }
    FlexGrid grid;
    grid.resize(1200, 800);
    // The window is shown and its events handled before the timer starts, so creating it is not
    // counted.
    grid.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    QVector<QStringList> data;
    data.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        cells.reserve(cols);
        // Every cell text carries its row and column number, so each is distinct and findRow below
        // can look for the first cell of the last row built.
        for (int c = 0; c < cols; ++c) cells << QStringLiteral("列%1欄%2").arg(r).arg(c);
        data.append(std::move(cells));
    }
    const qint64 buildMs = t.restart();

    grid.setRedraw(false);
    grid.setCols(cols);
    grid.setFixedRows(1);
    // Only the fixed header row is left, so the bulk rows land at 1..rows; this is why rows() - 1
    // is printed.
    grid.setRows(1);
    grid.appendRows(std::move(data));
    grid.setRow(1);
    grid.setRedraw(true);
    const qint64 loadMs = t.restart();
    // repaint draws at once rather than queueing an update, so the paint falls inside this timing.
    grid.view()->viewport()->repaint();
    const qint64 paintMs = t.restart();
    grid.autoSize();
    const qint64 autoMs = t.restart();
    grid.sort(3, FlexGrid::SortStringDescending);
    const qint64 sortMs = t.restart();
    const int found = grid.findRow(QStringLiteral("列%1欄0").arg(rows - 1));
    const qint64 findMs = t.restart();

    // The row-by-row path of the list loaders: one TAB text per row, drawing off.
    QStringList texts;
    texts.reserve(rows);
    // r + 1 skips the fixed header row; the texts are read after the sort, so they follow the
    // sorted order.
    for (int r = 0; r < rows; ++r) texts << grid.rowText(r + 1);
    t.restart();
    grid.setRedraw(false);
    // Back to the header row alone, so addItem rebuilds the same number of rows as the bulk load.
    grid.setRows(1);
    for (const QString &line : texts) grid.addItem(line);
    grid.setRow(1);
    grid.setRedraw(true);
    const qint64 addItemMs = t.restart();
    std::printf("grid rows=%d cols=%d build=%lld ms bulk-load=%lld ms first-paint=%lld ms autosize(all)=%lld ms sort=%lld ms "
                "find=%lld ms (row %d) addItem-load=%lld ms\n",
                grid.rows() - 1, grid.cols(), buildMs, loadMs, paintMs, autoMs, sortMs, findMs, found, addItemMs);
    return 0;
}

static const qmp::RegisterCommand reg("grid", "[--rows N] [--cols N]", runGrid);
