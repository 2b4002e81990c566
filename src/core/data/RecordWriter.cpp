/*
 * Converts typed column values into bound values and writes them as one INSERT or UPDATE, stamping
 * FileDate or UpdDate with the database's clock. Bind checks each value against its kind, and text
 * also against the column length in the schema, raising QmpError with a readable message instead
 * of storing a wrong value. Insert and Update bind every column before running any statement. Run
 * wraps a writer body, puts the error text in gvMsg, and reports it in a message box or, while a
 * QuietWriters object lives, only to the log.
 */
#include "core/data/RecordWriter.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/Schema.h"
#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>

namespace qmp::rec {

namespace {
// Null when the table or the column is not in the schema; Bind then skips the length check.
const Column *findColumn(const QString &table, const char *column)
{
    const Table *t = FindTable(table);
    if (!t) return nullptr;
    for (const Column &c : t->columns)
        if (c.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// A typed number is read from its leading numeric part ("1,500元" is 1500) and empty text is 0;
// a text with no number at all is refused rather than stored as 0.
void refuseUnreadableNumber(const char *column, const QVariant &value)
{
    if (value.isNull() || !isText(value))
        return;
    // Accepts optional spaces or tabs, an optional sign, then a digit or a dot followed by a
    // digit: "-.5" and " 12kg" pass, while "abc" and "." do not.
    static const QRegularExpression leading(QStringLiteral("^[ \\t]*[+-]?(\\d|\\.\\d)"));
    const QString s = value.toString();
    if (TrimBlanks(s).isEmpty() || leading.match(s).hasMatch())
        return;
    throw QmpError(-1, QStringLiteral("欄位 %1 的數字「%2」無法辨識, 未儲存").arg(QLatin1String(column), s.trimmed()));
}

// Empty text stands for no date (NULL); a text that is not a date is refused rather than stored as NULL.
void refuseUnreadableDate(const char *column, const QVariant &value, const QDateTime &read)
{
    if (read.isValid() || value.isNull() || !isText(value) || value.toString().trimmed().isEmpty())
        return;
    throw QmpError(-1, QStringLiteral("欄位 %1 的日期「%2」不是正確的日期, 未儲存").arg(QLatin1String(column), value.toString().trimmed()));
}
}

QVariant Bind(const QString &table, const char *column, Kind kind, const QVariant &value)
{
    switch (kind) {
    case Kind::Text: {
        // A NULL value and a value that trims to nothing both bind as an empty string.
        QString s = value.isNull() ? QString() : TrimBlanks(value.toString());
        if (s.isNull())
            s = QStringLiteral(""); // an empty text, never NULL
        if (s.contains(QChar(0)))
            throw QmpError(-1, QStringLiteral("欄位 %1 含有無法儲存的字元 (NUL)").arg(QLatin1String(column)));
        if (const Column *c = findColumn(table, column); c && c->len > 0) {
            // Length is counted in code points, so a character outside the basic plane counts once
            // rather than as two UTF-16 units.
            const qsizetype n = s.toUcs4().size();
            if (n > c->len)
                throw QmpError(-1, QStringLiteral("欄位 %1 的內容 %2 個字, 超過長度 %3")
                                       .arg(QLatin1String(column)).arg(n).arg(c->len));
        }
        return s;
    }
    case Kind::Number: {
        refuseUnreadableNumber(column, value);
        const double d = Val(value);
        // Whole values below 1e15 in size are bound as integers, so 1500.0 binds 1500 while 1500.5
        // stays a double; the bound keeps the value inside the range a double holds exactly.
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return static_cast<qint64>(d);
        return d;
    }
    case Kind::Integer:
        refuseUnreadableNumber(column, value);
        // llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
        return static_cast<qint64>(std::llround(Val(value)));
    case Kind::Date: {
        const QDateTime dt = DateValue(value);
        refuseUnreadableDate(column, value, dt);
        // Only the day part is kept; an empty or NULL value binds NULL.
        return dt.isValid() ? QVariant(dt.date()) : QVariant();
    }
    case Kind::DateTime: {
        const QDateTime dt = DateValue(value);
        refuseUnreadableDate(column, value, dt);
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
        // Every listed column is followed by a comma, so FileDate closes the column list and
        // nowExpr closes the values. With columns A and B this gives roughly "( A, B, FileDate )
        // VALUES ( ?, ?, <now>)".
        names += QLatin1Char(' ') + QLatin1String(v.column) + QStringLiteral(", ");
        marks += QStringLiteral("?, ");
        params << Bind(table, v.column, v.kind, v.value);
    }
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( ") + names + QStringLiteral(" FileDate  ) VALUES ( ")
                  + marks + c.nowExpr() + QStringLiteral(") ");
    // The key comes back with the row: no separate read that another statement could disturb.
    if (c.isPg())
        sql += QStringLiteral(" RETURNING RNo");
    bool ok = false;
    // A key that is not a number, or is below 1, raises, so callers never receive 0 as a row key.
    const qint64 rno = c.insertReturningKey(sql, params).toLongLong(&ok);
    if (!ok || rno < 1)
        throw QmpError(-1, table + QStringLiteral(": 無法讀取新的 RNo"));
    return rno;
}

int Update(DbConn &c, const QString &table, const std::vector<Value> &values, const QString &nowAfter, qint64 rno)
{
    QStringList sets;
    QVariantList params;
    // FileDate = FileDate keeps the creation stamp, while UpdDate takes the database clock.
    const QString stamp = QStringLiteral(" FileDate =  FileDate ,  UpdDate =  ") + c.nowExpr();
    bool stamped = false;
    for (const Value &v : values) {
        sets << QLatin1Char(' ') + QLatin1String(v.column) + QStringLiteral(" = ?");
        params << Bind(table, v.column, v.kind, v.value);
        // The stamp follows the column named by nowAfter (case ignored), otherwise it goes at the
        // end. It carries no bound value, so params stay in step with the ? marks.
        if (!stamped && nowAfter.compare(QLatin1String(v.column), Qt::CaseInsensitive) == 0) {
            sets << stamp;
            stamped = true;
        }
    }
    if (!stamped)
        sets << stamp;
    params << rno;
    const int n = c.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                             + QStringLiteral(" WHERE RNo = ?"),
                         params);
    // Zero affected rows means no row has that RNo; raising keeps the save from reporting success.
    if (n == 0)
        throw QmpError(-1, QStringLiteral("%1 RNo=%2 已不存在 (可能已被其他工作站刪除), 未儲存").arg(table).arg(rno));
    return n;
}

namespace {
// Process-wide; QuietWriters saves the earlier value and restores it, so nested scopes unwind in
// order.
bool quietWriters = false;   // see QuietWriters
}

QuietWriters::QuietWriters() : m_was(quietWriters) { quietWriters = true; }
QuietWriters::~QuietWriters() { quietWriters = m_was; }

bool Run(const QString &writer, const std::function<void()> &body)
{
    // The reporter is chosen before body runs, so a QuietWriters created inside body does not
    // change how this run's failure is reported.
    const Reporter how = quietWriters ? Reporter::Log : Reporter::Msg;
    try {
        body();
        return true;
    } catch (const QmpError &e) {
        gvMsg = e.description;
        Report(how, writer, e);
    } catch (const std::exception &e) {
        gvMsg = QString::fromLocal8Bit(e.what());
        Report(how, writer, QmpError(-1, gvMsg));
    }
    return false;
}

} // namespace qmp::rec
