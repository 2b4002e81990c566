/*
 * Turns typed column values into bound parameters and builds INSERT and UPDATE statements keyed by
 * the RNo row number, stamping FileDate or UpdDate with gvNowFunc. Bind normalises every value by
 * its Kind and checks text against the schema's column length. Insert and Update call Bind for
 * each value. Run wraps a writer body so that a thrown error becomes gvMsg and a false result.
 */
#include "RecordWriter.h"
#include "DbConn.h"
#include "Globals.h"
#include "Helpers.h"
#include "Logs.h"
#include "Schema.h"
#include <QSqlQuery>
#include <cmath>

namespace qmp::rec {

namespace {
const Column *findColumn(const QString &table, const char *column)
{
    const Table *t = FindTable(table);
    if (!t) return nullptr;
    for (const Column &c : t->columns)
        if (c.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}
}

QVariant Bind(const QString &table, const char *column, Kind kind, const QVariant &value)
{
    switch (kind) {
    case Kind::Text: {
        QString s = value.isNull() ? QString() : TrimBlanks(value.toString());
        if (s.isNull())
            s = QStringLiteral(""); // an empty text, never NULL
        if (s.contains(QChar(0)))
            throw QmpError(-1, QStringLiteral("欄位 %1 含有無法儲存的字元 (NUL)").arg(QLatin1String(column)));
        if (const Column *c = findColumn(table, column); c && c->len > 0) {
            // Length counts code points, so a character outside the basic plane counts once, not
            // as two UTF-16 units.
            const qsizetype n = s.toUcs4().size();
            if (n > c->len)
                throw QmpError(-1, QStringLiteral("欄位 %1 的內容 %2 個字, 超過長度 %3")
                                       .arg(QLatin1String(column)).arg(n).arg(c->len));
        }
        return s;
    }
    case Kind::Number: {
        const double d = Val(value);
        // Whole numbers below 1e15 in size are bound as integers: 12.0 binds 12, while 12.5 stays
        // a double.
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return static_cast<qint64>(d);
        return d;
    }
    case Kind::Integer:
        // llround rounds halves away from zero, so 2.5 binds 3 and -2.5 binds -3.
        return static_cast<qint64>(std::llround(Val(value)));
    case Kind::Date: {
        const QDateTime dt = DateValue(value);
        return dt.isValid() ? QVariant(dt.date()) : QVariant();
    }
    case Kind::DateTime: {
        const QDateTime dt = DateValue(value);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    }
    return {};
}

qint64 Insert(DbConn &c, const QString &table, const std::vector<Value> &values)
{
    QString names, marks;
    QVariantList params;
    params.reserve(qsizetype(values.size()));
    for (const Value &v : values) {
        names += QLatin1Char(' ') + QLatin1String(v.column) + QStringLiteral(", ");
        marks += QStringLiteral("?, ");
        params << Bind(table, v.column, v.kind, v.value);
    }
    // FileDate is always the last column, filled by the database's now expression: values A and B
    // give the columns A, B, FileDate and the values ?, ?, now.
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( ") + names + QStringLiteral(" FileDate  ) VALUES ( ")
                  + marks + gvNowFunc + QStringLiteral(") ");
    if (c.isPg()) {
        // The key comes back with the row: no separate read that another statement could disturb.
        QSqlQuery q = c.query(sql + QStringLiteral(" RETURNING RNo"), params);
        if (!q.next())
            throw QmpError(-1, table + QStringLiteral(": 未傳回新的 RNo"));
        return q.value(0).toLongLong();
    }
    QSqlQuery q = c.query(sql, params);
    bool ok = false;
    // On other databases the driver's last insert id is the key; a missing or non-positive id is
    // an error rather than a zero key.
    const qint64 rno = q.lastInsertId().toLongLong(&ok);
    if (!ok || rno < 1)
        throw QmpError(-1, table + QStringLiteral(": 無法讀取新的 RNo"));
    return rno;
}

int Update(DbConn &c, const QString &table, const std::vector<Value> &values, const QString &nowAfter, qint64 rno)
{
    QStringList sets;
    QVariantList params;
    // FileDate = FileDate keeps the creation time unchanged while UpdDate takes the current time.
    // The stamp has no placeholder, so params stays aligned with the ? marks.
    const QString stamp = QStringLiteral(" FileDate =  FileDate ,  UpdDate =  ") + gvNowFunc;
    bool stamped = false;
    for (const Value &v : values) {
        sets << QLatin1Char(' ') + QLatin1String(v.column) + QStringLiteral(" = ?");
        params << Bind(table, v.column, v.kind, v.value);
        // The stamp goes right after the column named by nowAfter (in any letter case), or last
        // when no column matches.
        if (!stamped && nowAfter.compare(QLatin1String(v.column), Qt::CaseInsensitive) == 0) {
            sets << stamp;
            stamped = true;
        }
    }
    if (!stamped)
        sets << stamp;
    params << rno;
    return c.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                      + QStringLiteral(" WHERE RNo = ?"),
                  params);
}

bool Run(const QString &writer, const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const QmpError &e) {
        gvMsg = e.description;
        Report(Reporter::Msg, writer, e);
    } catch (const std::exception &e) {
        gvMsg = QString::fromLocal8Bit(e.what());
        Report(Reporter::Msg, writer, QmpError(-1, gvMsg));
    }
    return false;
}

} // namespace qmp::rec
