#pragma once
// A query's records as the grids show them: one row of cell texts per record, the record's
// fields in query order and one extra empty last cell. The grid loaders fill grids with these
// rows; code without a window (the document command) reads a booking's lists the same way.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class QSqlField;
class QSqlQuery;
class QVariant;

namespace qmp {

// A statement for a grid loader, with its bound values.
struct GridQuery
{
    QString sql;
    QVariantList params;
};

// Reads every remaining record. With formatDates, date fields are shown in the site's display
// form (FileDate and UpdDate apart); otherwise date columns read "yyyy/MM/dd" and date-time
// columns "yyyy/MM/dd HH:mm:ss".
QVector<QStringList> ReadGridRows(QSqlQuery &q, bool formatDates);
// True for a date-time column of the booking tables (the embedded database hands dates over as
// text, so they are known by name), or for a field the driver reports as a date-time.
bool IsDateTimeColumn(const QSqlField &f);
// A date-time as stored: "yyyy/MM/dd HH:mm:ss" on both database kinds, also at midnight.
QString DateTimeCellText(const QVariant &v);

} // namespace qmp
