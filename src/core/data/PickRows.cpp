/*
 * Turns a pick-list request into rows of cell texts, taken from the caller's own rows, an
 * in-memory record set, or a query, checked in that order. A request with none of them gives no
 * rows.
 */
#include "core/data/PickRows.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace qmp {

QList<QStringList> PickRows(DbConn &cnn, const PickRequest &r)
{
    using Form = PickRequest::Form;
    QList<QStringList> out;
    if (r.form == Form::PickF2)
        return r.rows;
    if (r.rst) {
        const int fields = int(r.rst->fields.size());
        // PickF1 takes at most the first field, Combo always takes two (short records are padded
        // with empty cells), and any other form takes every field.
        const int n = r.form == Form::PickF1 ? qMin(1, fields) : r.form == Form::Combo ? 2 : fields;
        for (const QVariantList &rec : r.rst->records) {
            QStringList cells;
            for (int i = 0; i < n; ++i)
                cells << (i < rec.size() ? CellText(rec[i]) : QString());
            out << cells;
        }
        return out;
    }
    if (r.sql.isEmpty())
        return out;
    // A connection named in the request takes precedence over cnn.
    DbConn &c = r.cnn ? *r.cnn : cnn;
    QSqlQuery q = c.query(r.sql, r.params);
    const int n = q.record().count();
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < n; ++i)
            cells << CellText(q.value(i));
        out << cells;
    }
    return out;
}

}
