#include "uiGridLoad.h"
#include "DbConn.h"
#include "FlexGrid.h"
#include "Globals.h"
#include "Helpers.h"
#include "Logs.h"
#include "Schema.h"
#include <QHash>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The date columns of the booking tables by lower-cased name, true for a date-time column.
// The embedded database hands dates over as text, so its fields are recognised by name;
// a name that is a date in one table and a date-time in another is a date column only.
const QHash<QString, bool> &dateColumns()
{
    static const QHash<QString, bool> columns = [] {
        QHash<QString, bool> h;
        for (const qmp::Table &t : qmp::SchemaTables(qmp::SchemaSet::Booking))
            for (const qmp::Column &c : t.columns)
                if (c.type == qmp::ColType::Date || c.type == qmp::ColType::DateTime) {
                    const QString key = c.name.toLower();
                    const bool withTime = c.type == qmp::ColType::DateTime;
                    h.insert(key, h.contains(key) ? h.value(key) && withTime : withTime);
                }
        return h;
    }();
    return columns;
}

bool isDateField(const QSqlField &f)
{
    const int t = f.metaType().id();
    return t == QMetaType::QDate || t == QMetaType::QDateTime || dateColumns().contains(f.name().toLower());
}

// A date-time column shown as stored: "yyyy/MM/dd HH:mm:ss" on both database kinds, also at
// midnight (the embedded database keeps a midnight as the date alone, the server with its time).
QString dateTimeText(const QVariant &v)
{
    const QDateTime dt = qmp::DateValue(v);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : qmp::CellText(v);
}

// Reads every record into rows of cell texts (plus the empty last cell). Dates not shown in the
// site's form read "yyyy/MM/dd" (date columns) or "yyyy/MM/dd HH:mm:ss" (date-time columns).
QVector<QStringList> readRows(QSqlQuery &q, bool formatDates)
{
    enum Cell : quint8 { Plain, Display, DateTime };
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    QVector<Cell> kind(n, Plain);
    for (int i = 0; i < n; ++i) {
        const QSqlField f = rec.field(i);
        const QString name = rec.fieldName(i);
        if (formatDates && isDateField(f) && name.compare(QLatin1String("FileDate"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("UpdDate"), Qt::CaseInsensitive) != 0)
            kind[i] = Display;
        else if (dateColumns().value(name.toLower(), f.metaType().id() == QMetaType::QDateTime))
            kind[i] = DateTime;
    }
    // A list holds few distinct days: each is formatted once.
    QHash<QString, QString> shown;
    auto displayDate = [&](const QVariant &v) {
        const QString key = v.typeId() == QMetaType::QString ? v.toString() : qmp::CellText(v);
        auto it = shown.constFind(key);
        if (it == shown.cend())
            it = shown.insert(key, DBDateDisp(v));
        return *it;
    };
    // Stamps of rows written together repeat as well: each distinct one is formatted once.
    QHash<QString, QString> stamps;
    auto stampText = [&](const QVariant &v) {
        if (v.typeId() != QMetaType::QString)
            return dateTimeText(v);
        const QString key = v.toString();
        auto it = stamps.constFind(key);
        if (it == stamps.cend())
            it = stamps.insert(key, dateTimeText(v));
        return *it;
    };
    QVector<QStringList> rows;
    while (q.next()) {
        QStringList cells;
        cells.reserve(n + 1);
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            if (v.isNull() || kind[i] == Plain)
                cells << qmp::CellText(v);
            else
                cells << (kind[i] == Display ? displayDate(v) : stampText(v));
        }
        cells << QString();
        rows.push_back(std::move(cells));
    }
    return rows;
}

bool load(const QString &proc, FlexGrid *grid, const QString &sql, bool append, bool formatDates, int *count,
          const QVariantList &params)
{
    return qmp::Guard(proc, Reporter::Msg, [&] {
        QSqlQuery q = gvCnn.query(sql, params);
        FlexGrid::RedrawPause off(grid);
        QVector<QStringList> rows = readRows(q, formatDates);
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
        grid->setRows(1);
        for (int i = 0; i < rec.count(); ++i) {
            grid->setColDataType(i, rec.field(i).metaType().id());
            grid->setColFormat(i, QString());
            grid->setTextMatrix(0, i, rec.fieldName(i));
        }
        QVector<bool> withTime(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            withTime[i] = dateColumns().value(rec.fieldName(i).toLower(), rec.field(i).metaType().id() == QMetaType::QDateTime);
        QVector<QStringList> rows;
        do {
            QStringList cells;
            for (int i = 0; i < rec.count(); ++i) {
                const QVariant v = rst.value(i);
                cells << (withTime[i] && !v.isNull() ? dateTimeText(v) : qmp::CellText(v));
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
    if (grid->row() < 0)
        return false;
    return qmp::Guard(QStringLiteral("basADOFG_FGLoadRow"), Reporter::Msg, [&] {
        QSqlQuery q = gvCnn.query(sql, params);
        QVector<QStringList> rows = readRows(q, false);
        if (rows.isEmpty())
            return false;
        FlexGrid::RedrawPause off(grid);
        int pos = grid->row();
        grid->removeItem(pos);
        for (const QStringList &cells : rows)
            grid->addItem(cells.join(QLatin1Char('\t')), pos++);
        if (count) *count = rows.size();
        grid->setRow(pos - 1);
        return true;
    });
}
