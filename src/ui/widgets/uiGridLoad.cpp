/*
 * Fills a FlexGrid from SQL on gvCnn. LoadFG and FGLoad both go through load, which runs the
 * query, turns its records into string rows with ReadGridRows, and then replaces or extends the
 * grid's data rows. FGLoadRST reads a query that is already open and builds the heading row itself
 * from the field names and types. FGLoadRow swaps only the current row for the rows of a query.
 * Each of them runs inside qmp::Guard with its procedure name and Reporter::Msg, and holds a
 * RedrawPause while it changes the grid.
 */
#include "ui/widgets/uiGridLoad.h"
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/data/GridRows.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/Schema.h"
#include <QHash>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// With no rows, a replace cuts the grid back to its fixed rows and an append leaves it as it is.
// Otherwise the column count becomes the field count plus one, for the empty last column. Row 1
// becomes current whenever the grid has any row after row 0. Returns whether the query gave at
// least one row.
bool load(const QString &proc, FlexGrid *grid, const QString &sql, bool append, bool formatDates, int *count,
          const QVariantList &params)
{
    return qmp::Guard(proc, Reporter::Msg, [&] {
        QSqlQuery q = gvCnn.query(sql, params);
        FlexGrid::RedrawPause off(grid);
        QVector<QStringList> rows = qmp::ReadGridRows(q, formatDates);
        if (count) *count = rows.size();
        const bool any = !rows.isEmpty();
        if (!any) {
            if (!append)
                grid->setRows(grid->fixedRows());
        } else {
            grid->setCols(q.record().count() + 1);
            if (append)
                grid->appendRows(std::move(rows));
            else
                grid->setDataRows(std::move(rows));
        }
        if (grid->rows() > 1)
            grid->setRow(1);
        return any;
    });
}
}

bool LoadFG(FlexGrid *grid, const QString &sql, bool append, const QVariantList &params)
{
    return load(QStringLiteral("LoadFG\r\npvSQL:") + sql, grid, sql, append, true, nullptr, params);
}

bool FGLoad(FlexGrid *grid, const QString &sql, int *count, const QVariantList &params)
{
    return load(QStringLiteral("FGLoad\r\npvSQL:") + sql, grid, sql, false, false, count, params);
}

bool FGLoadRST(FlexGrid *grid, QSqlQuery &rst, int *count)
{
    return qmp::Guard(QStringLiteral("FGLoadRST"), Reporter::Msg, [&] {
        if (!rst.isActive())
            return false;
        // A forward-only result: peek at the first record; none means exhausted.
        if (!rst.isValid() && !rst.next())
            return false;
        const QSqlRecord rec = rst.record();
        FlexGrid::RedrawPause off(grid);
        grid->setCols(rec.count() + 1);
        // Only row 0 is kept. It takes the field names, and the new records are appended after it.
        grid->setRows(1);
        for (int i = 0; i < rec.count(); ++i) {
            grid->setColDataType(i, rec.field(i).metaType().id());
            grid->setColFormat(i, QString());
            grid->setTextMatrix(0, i, rec.fieldName(i));
        }
        QVector<bool> withTime(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            withTime[i] = qmp::IsDateTimeColumn(rec.field(i));
        QVector<QStringList> rows;
        do {
            QStringList cells;
            for (int i = 0; i < rec.count(); ++i) {
                const QVariant v = rst.value(i);
                // Date-time fields use DateTimeCellText unless they are null. The closing empty
                // string fills the extra last column.
                cells << (withTime[i] && !v.isNull() ? qmp::DateTimeCellText(v) : qmp::CellText(v));
            }
            cells << QString();
            rows.push_back(std::move(cells));
        } while (rst.next());
        if (count) *count = rows.size();
        grid->appendRows(std::move(rows));
        return true;
    });
}

bool FGLoadRow(FlexGrid *grid, const QString &sql, int *count, const QVariantList &params)
{
    // Without a current row the query is not run.
    if (grid->row() < 0)
        return false;
    return qmp::Guard(QStringLiteral("basADOFG_FGLoadRow"), Reporter::Msg, [&] {
        QSqlQuery q = gvCnn.query(sql, params);
        QVector<QStringList> rows = qmp::ReadGridRows(q, false);
        if (rows.isEmpty())
            return false;
        FlexGrid::RedrawPause off(grid);
        // Example: current row 4 and three records give rows 4, 5 and 6 in its place, with row 6
        // current. The cells of each record are joined with tabs for addItem.
        int pos = grid->row();
        grid->removeItem(pos);
        for (const QStringList &cells : rows)
            grid->addItem(cells.join(QLatin1Char('\t')), pos++);
        if (count) *count = rows.size();
        grid->setRow(pos - 1);
        return true;
    });
}
