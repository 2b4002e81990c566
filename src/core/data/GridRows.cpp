#include "core/data/GridRows.h"
#include "core/data/DbConn.h"
#include "core/base/Helpers.h"
#include "core/data/Schema.h"
#include <QDateTime>
#include <QHash>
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

} // namespace

// The embedded database keeps a midnight as the date alone, the server with its time: both read
// with the time.
QString qmp::DateTimeCellText(const QVariant &v)
{
    const QDateTime dt = qmp::DateValue(v);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : qmp::CellText(v);
}

bool qmp::IsDateTimeColumn(const QSqlField &f)
{
    return dateColumns().value(f.name().toLower(), f.metaType().id() == QMetaType::QDateTime);
}

QVector<QStringList> qmp::ReadGridRows(QSqlQuery &q, bool formatDates)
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
        else if (IsDateTimeColumn(f))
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
            return DateTimeCellText(v);
        const QString key = v.toString();
        auto it = stamps.constFind(key);
        if (it == stamps.cend())
            it = stamps.insert(key, DateTimeCellText(v));
        return *it;
    };
    QVector<QStringList> rows;
    while (q.next()) {
        QStringList cells;
        cells.reserve(n + 1);
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            if (kind[i] == Plain)
                cells << qmp::CellText(v);   // empty for NULL
            else if (v.isNull())
                cells << QString();
            else
                cells << (kind[i] == Display ? displayDate(v) : stampText(v));
        }
        cells << QString();
        rows.push_back(std::move(cells));
    }
    return rows;
}
