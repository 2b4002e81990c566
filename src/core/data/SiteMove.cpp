#include "core/data/SiteMove.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/QmpError.h"
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlRecord>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <libpq-fe.h>
#include <algorithm>
#include <memory>

namespace qmp {
namespace {

QmpError fail(const QString &text) { return QmpError(-1, text); }

// "yyyy-MM-dd HH:mm:ss" of a date or date-time value (QDate, QDateTime or the stored text);
// empty when it is no date. Stored text in that form is taken as it stands: parsing every
// date of a large table would cost more than the copy itself.
QByteArray dateKey(const QVariant &v)
{
    char buf[32];
    auto put = [&](const QDate &d, const QTime &t) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
        return QByteArray(buf);
    };
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? put(v.toDate(), QTime(0, 0)) : QByteArray();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? put(dt.date(), dt.time()) : QByteArray();
    }
    const QString s = v.toString();
    const auto digits = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (!s[i].isDigit()) return false;
        return true;
    };
    if ((s.size() == 10 || (s.size() == 19 && s[10] == u' ' && s[13] == u':' && s[16] == u':' && digits(11, 13) && digits(14, 16)
                            && digits(17, 19)))
        && s[4] == u'-' && s[7] == u'-' && digits(0, 4) && digits(5, 7) && digits(8, 10)
        && QDate(s.left(4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt()).isValid())
        return s.size() == 10 ? (s + QStringLiteral(" 00:00:00")).toLatin1() : s.toLatin1();
    const QDateTime dt = ToDateTime(v);
    return dt.isValid() ? put(dt.date(), dt.time()) : QByteArray();
}

// Appends the canonical form of one value given as text (null: NULL): a tag and the value's
// text, length-prefixed so no two different rows can run together into the same bytes. Numbers,
// dates and texts read alike whichever database they come from and whichever form it gives.
void canonicalText(QByteArray &out, const QByteArray *value, ColType type)
{
    if (!value) {
        out += "N0:";
        return;
    }
    QByteArray text;
    char tag = 'S';
    bool ok = false;
    switch (type) {
    case ColType::Identity:
    case ColType::Integer: {
        const qlonglong n = value->toLongLong(&ok);
        if (ok) { tag = 'I'; text = QByteArray::number(n); }
        break;
    }
    case ColType::Number:
    case ColType::Money: {
        const double d = value->toDouble(&ok);
        if (ok) { tag = 'D'; text = QByteArray::number(d, 'g', 17); }
        break;
    }
    case ColType::Date:
    case ColType::DateTime:
        text = dateKey(QString::fromLatin1(*value));
        ok = !text.isEmpty();
        if (ok) tag = 'T';
        break;
    case ColType::Text:
    case ColType::KeyText:
        break;
    }
    if (!ok)
        text = *value;
    out += tag;
    out += QByteArray::number(text.size());
    out += ':';
    out += text;
}

// The same from a value as the SQL classes give it.
void canonical(QByteArray &out, const QVariant &v, ColType type)
{
    if (v.isNull()) {
        canonicalText(out, nullptr, type);
        return;
    }
    QByteArray text;
    switch (v.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: text = dateKey(v); break;
    case QMetaType::Double: text = QByteArray::number(v.toDouble(), 'g', 17); break;
    default: text = v.toString().toUtf8();
    }
    canonicalText(out, &text, type);
}

void addRow(TableSum &sum, const QByteArray &row)
{
    // Two independent 64-bit hashes of the row, added (not xor-ed, so a row twice counts twice).
    sum.a += quint64(qHashBits(row.constData(), size_t(row.size()), 0x51a7e0d1u));
    sum.b += quint64(qHashBits(row.constData(), size_t(row.size()), 0x0badc0deu));
    ++sum.rows;
}

const Column *findColumn(const Table &t, const QString &name)
{
    for (const Column &c : t.columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString selectSql(const Table &t, const QStringList &columns)
{
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t.name;
}

std::vector<ColType> typesOf(const Table &t, const QStringList &columns)
{
    std::vector<ColType> types;
    for (const QString &c : columns)
        types.push_back(findColumn(t, c)->type);
    return types;
}

// Reads the whole query, row by row, into a checksum; each row is also handed to onRow.
TableSum sumQuery(QSqlQuery &q, const std::vector<ColType> &types, const std::function<void(QSqlQuery &)> &onRow = {})
{
    TableSum sum;
    QByteArray row;
    const int n = int(types.size());
    while (q.next()) {
        row.clear();
        for (int i = 0; i < n; ++i)
            canonical(row, q.value(i), types[size_t(i)]);
        addRow(sum, row);
        if (onRow)
            onRow(q);
    }
    if (q.lastError().isValid())
        throw fail(DbErrorText(q.lastError()));
    return sum;
}

QString identityColumn(const Table &t)
{
    for (const Column &c : t.columns)
        if (c.type == ColType::Identity)
            return c.name;
    return {};
}

// The highest identity value ever handed out for the table on c (0 when none is known).
qint64 highWater(DbConn &c, const Table &t, const QString &identity)
{
    qint64 top = c.scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(identity, t.name)).toLongLong();
    if (c.isPg()) {
        top = qMax(top, c.scalar(QStringLiteral("SELECT pg_sequence_last_value(pg_get_serial_sequence(?, ?)::regclass)"),
                                 {t.name.toLower(), identity.toLower()}).toLongLong());
    } else if (TableExists(c, QStringLiteral("sqlite_sequence"))) {
        top = qMax(top, c.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {t.name}).toLongLong());
    }
    return top;
}

void setHighWater(DbConn &c, const Table &t, const QString &identity, qint64 value)
{
    if (value <= 0)
        return;
    if (c.isPg()) {
        c.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, true)"),
                 {t.name.toLower(), identity.toLower(), value});
        return;
    }
    // SQLite keeps the AUTOINCREMENT mark in sqlite_sequence (made with the first such table).
    if (c.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ? COLLATE NOCASE"), {value, t.name}) == 0)
        c.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {t.name, value});
}

// A read-only snapshot of the source for the whole copy, so its tables agree with each other
// even while desks keep writing.
class SourceSnapshot
{
public:
    explicit SourceSnapshot(DbConn &c) : m_c(c)
    {
        QSqlQuery q(c.db());
        if (!q.exec(c.isPg() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") : QStringLiteral("BEGIN")))
            throw fail(QStringLiteral("cannot read the source: ") + DbErrorText(q.lastError()));
    }
    ~SourceSnapshot()
    {
        QSqlQuery q(m_c.db());
        q.exec(QStringLiteral("ROLLBACK"));
    }
private:
    DbConn &m_c;
};

// Where a connection's data lives: the file, or the server's own answer (its address, port
// and database), so that two spellings of one server are still seen as one.
QString location(DbConn &c)
{
    const ConnInfo i = ParseConnStr(c.connectionString());
    if (i.driver == ConnInfo::Driver::SQLite)
        return QStringLiteral("sqlite:") + QFileInfo(i.file).canonicalFilePath();
    QSqlQuery q = c.query(QStringLiteral("SELECT coalesce(host(inet_server_addr()), 'local'), inet_server_port(), current_database()"));
    return q.next() ? QStringLiteral("pg:%1:%2/%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()) : QString();
}
} // namespace

QString TableSum::hex() const
{
    return QStringLiteral("%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
}

QString SchemaSetName(SchemaSet set)
{
    switch (set) {
    case SchemaSet::Message: return QStringLiteral("msg");
    case SchemaSet::Rights: return QStringLiteral("rights");
    case SchemaSet::Stock: return QStringLiteral("stock");
    default: return QStringLiteral("booking");
    }
}

bool ParseSchemaSet(const QString &name, SchemaSet &set)
{
    for (SchemaSet s : {SchemaSet::Booking, SchemaSet::Message, SchemaSet::Rights, SchemaSet::Stock})
        if (SchemaSetName(s) == name) {
            set = s;
            return true;
        }
    return false;
}

QString KeyTableOf(SchemaSet set)
{
    switch (set) {
    case SchemaSet::Message: return QStringLiteral("Msg");
    case SchemaSet::Rights: return QStringLiteral("ID_User");
    case SchemaSet::Stock: return QStringLiteral("WNL");
    default: return QStringLiteral("RSVBOOK");
    }
}

bool SameDatabase(DbConn &a, DbConn &b) { return location(a) == location(b); }

PGconn *PgConnOf(DbConn &c)
{
    if (!c.isPg())
        return nullptr;
    const QVariant h = c.db().driver()->handle();
    // Qt names the type by the struct behind libpq's typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}

namespace {
// The text PostgreSQL's COPY writes for a value of the column's type on the server (numeric
// with four decimals, date "yyyy-MM-dd", timestamp "yyyy-MM-dd HH:mm:ss", the text escaped as
// COPY escapes it), appended to line; NULL is "\\N". Sent as it is, the server writes the same
// bytes back, so a hash of the lines checks the copy without parsing a value on either side.
// A number with more decimals than the server keeps stops the move.
void appendCopyText(QByteArray &line, const QVariant &v, ColType type, const QString &table, const QString &column)
{
    if (v.isNull()) {
        line += "\\N";
        return;
    }
    switch (type) {
    case ColType::Identity:
    case ColType::Integer: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok) {
            line += QByteArray::number(n);
            return;
        }
        break;
    }
    case ColType::Number:
    case ColType::Money: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            break;
        const double kept = std::round(d * 10000.0) / 10000.0;
        if (std::abs(d - kept) > 1e-9 * qMax(1.0, std::abs(d)))
            throw fail(QStringLiteral("%1.%2: the value %3 has more decimals than the server keeps (4); nothing was moved")
                           .arg(table, column, QString::number(d, 'g', 17)));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", kept == 0.0 ? 0.0 : kept); // no "-0.0000"
        line += buf;
        return;
    }
    case ColType::Date:
    case ColType::DateTime: {
        const QByteArray key = dateKey(v); // "yyyy-MM-dd HH:mm:ss"
        if (key.isEmpty())
            break;
        if (type == ColType::Date && key.endsWith(" 00:00:00"))
            line += key.left(10);
        else
            line += key; // a time in a date column: the server drops it, and the check says so
        return;
    }
    case ColType::Text:
    case ColType::KeyText:
        break;
    }
    const QByteArray text = v.toString().toUtf8();
    const auto escaped = [](char ch) { return ch == '\\' || (ch >= '\b' && ch <= '\r'); }; // \\ \b \t \n \v \f \r
    if (std::none_of(text.cbegin(), text.cend(), escaped)) {
        line += text;
        return;
    }
    for (char ch : text) {
        switch (ch) {
        case '\\': line += "\\\\"; break;
        case '\b': line += "\\b"; break;
        case '\f': line += "\\f"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        case '\v': line += "\\v"; break;
        default: line += ch;
        }
    }
}

// Rows into a PostgreSQL table by COPY FROM STDIN (text format), on the connection's own
// session, so inside the move's transaction; sent in pieces of about 1 MB. Each row's line is
// added to a checksum of lines, to be compared with the lines the server gives back.
class PgCopy
{
public:
    PgCopy(PGconn *pg, const Table &t, const QStringList &columns, const std::vector<ColType> &types)
        : m_pg(pg), m_table(t.name), m_columns(columns), m_types(types)
    {
        const QByteArray sql = (QStringLiteral("COPY ") + t.name + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                                + QStringLiteral(") FROM STDIN")).toUtf8();
        PGresult *r = PQexec(m_pg, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!ok)
            throw error();
        m_open = true;
        m_buf.reserve(kPiece + 4096);
    }
    ~PgCopy()
    {
        if (m_open) {
            PQputCopyEnd(m_pg, "move stopped");
            drain();
        }
    }
    void add(const QSqlQuery &q)
    {
        m_line.clear();
        for (size_t i = 0; i < m_types.size(); ++i) {
            if (i) m_line += '\t';
            appendCopyText(m_line, q.value(int(i)), m_types[i], m_table, m_columns[qsizetype(i)]);
        }
        addRow(m_sum, m_line);
        m_buf += m_line;
        m_buf += '\n';
        if (m_buf.size() >= kPiece)
            send();
    }
    const TableSum &sum() const { return m_sum; }
    void finish()
    {
        send();
        m_open = false;
        if (PQputCopyEnd(m_pg, nullptr) != 1)
            throw error();
        PGresult *r = PQgetResult(m_pg);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        QmpError e = ok ? QmpError(0, QString()) : error(r);
        PQclear(r);
        drain();
        if (!ok)
            throw e;
    }

private:
    static constexpr qsizetype kPiece = 1 << 20;
    void send()
    {
        if (!m_buf.isEmpty() && PQputCopyData(m_pg, m_buf.constData(), int(m_buf.size())) != 1)
            throw error();
        m_buf.clear();
    }
    void drain()
    {
        while (PGresult *r = PQgetResult(m_pg))
            PQclear(r);
    }
    QmpError error(const PGresult *r = nullptr) const
    {
        const QString why = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(m_pg)).trimmed();
        return fail(m_table + QStringLiteral(": the target refused the rows: ") + why);
    }
    PGconn *m_pg;
    QString m_table;
    QStringList m_columns;
    std::vector<ColType> m_types;
    QByteArray m_buf, m_line;
    TableSum m_sum;
    bool m_open = false;
};

// Reads a server table with COPY (SELECT columns) TO STDOUT, handing each line (without its
// line end) to onLine: one pass at the server's own pace, several times faster than row by
// row through the SQL classes.
void copyOut(PGconn *pg, const Table &t, const QStringList &columns, const std::function<void(const char *, int)> &onLine)
{
    const QByteArray sql = (QStringLiteral("COPY (") + selectSql(t, columns) + QStringLiteral(") TO STDOUT")).toUtf8();
    PGresult *r = PQexec(pg, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COPY_OUT;
    PQclear(r);
    if (!ok)
        throw fail(t.name + QStringLiteral(": cannot read the table back: ") + QString::fromUtf8(PQerrorMessage(pg)).trimmed());
    char *line = nullptr;
    int len = 0;
    while ((len = PQgetCopyData(pg, &line, 0)) > 0) {
        onLine(line, len - (line[len - 1] == '\n' ? 1 : 0));
        PQfreemem(line);
    }
    QString error;
    if (len == -2)
        error = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    while (PGresult *res = PQgetResult(pg)) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK && error.isEmpty())
            error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        PQclear(res);
    }
    if (!error.isEmpty())
        throw fail(t.name + QStringLiteral(": cannot read the table back: ") + error);
}

// The checksum of a server table's lines as COPY writes them (see appendCopyText).
TableSum pgLineSum(PGconn *pg, const Table &t, const QStringList &columns)
{
    TableSum sum;
    copyOut(pg, t, columns, [&](const char *line, int len) { addRow(sum, QByteArray::fromRawData(line, len)); });
    return sum;
}

// TableChecksum of a server table: its COPY lines taken apart into values.
TableSum pgChecksum(PGconn *pg, const Table &t, const QStringList &columns, const std::vector<ColType> &types)
{
    TableSum sum;
    QByteArray row, field;
    copyOut(pg, t, columns, [&](const char *line, int len) {
        row.clear();
        const char *p = line;
        const char *end = line + len;
        for (const ColType type : types) {
            const char *stop = static_cast<const char *>(memchr(p, '\t', size_t(end - p)));
            if (!stop) stop = end;
            if (stop - p == 2 && p[0] == '\\' && p[1] == 'N') {
                canonicalText(row, nullptr, type);
            } else {
                field.clear();
                for (const char *q = p; q < stop; ++q) {
                    if (*q != '\\' || q + 1 == stop) { field += *q; continue; }
                    switch (*++q) {
                    case 'b': field += '\b'; break;
                    case 'f': field += '\f'; break;
                    case 'n': field += '\n'; break;
                    case 'r': field += '\r'; break;
                    case 't': field += '\t'; break;
                    case 'v': field += '\v'; break;
                    default: field += *q; break;
                    }
                }
                canonicalText(row, &field, type);
            }
            p = stop < end ? stop + 1 : end;
        }
        addRow(sum, row);
    });
    return sum;
}

// Rows into a table by multi-row INSERTs with bound values (the SQLite target).
class BatchInsert
{
public:
    BatchInsert(DbConn &to, const Table &t, const QStringList &columns, int batchRows)
        : m_to(to), m_table(t.name), m_ncols(int(columns.size())),
          m_batch(batchRows > 0 ? batchRows : qMax(1, 8000 / m_ncols)),
          m_head(QStringLiteral("INSERT INTO ") + t.name + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ")),
          m_full(prepare(m_batch))
    {
        m_pending.reserve(m_batch * m_ncols);
    }
    void add(const QSqlQuery &q)
    {
        for (int i = 0; i < m_ncols; ++i)
            m_pending << m_to.bindValue(q.value(i));
        if (m_pending.size() == m_batch * m_ncols)
            flush(m_full);
    }
    void finish()
    {
        if (m_pending.isEmpty())
            return;
        QSqlQuery last = prepare(int(m_pending.size() / m_ncols));
        flush(last);
    }

private:
    QSqlQuery prepare(int rows)
    {
        const QString one = QStringLiteral("(") + QStringLiteral("?, ").repeated(m_ncols - 1) + QStringLiteral("?)");
        QStringList all;
        for (int i = 0; i < rows; ++i) all << one;
        QSqlQuery q(m_to.db());
        if (!q.prepare(m_head + all.join(QStringLiteral(", "))))
            throw fail(m_table + QStringLiteral(": ") + DbErrorText(q.lastError()));
        return q;
    }
    void flush(QSqlQuery &q)
    {
        for (const QVariant &v : m_pending)
            q.addBindValue(v);
        if (!q.exec())
            throw fail(m_table + QStringLiteral(": the target refused a row: ") + DbErrorText(q.lastError()));
        m_pending.clear();
    }
    DbConn &m_to;
    QString m_table;
    int m_ncols;
    int m_batch;
    QString m_head;
    QSqlQuery m_full;
    QVariantList m_pending;
};

// Copies one table inside the target's transaction and checks it; returns the source's sum.
TableSum copyTable(DbConn &from, DbConn &to, const Table &t, const MoveOptions &options)
{
    // The schema's columns the source has; a column the schema does not know would be lost.
    QStringList columns;
    QStringList unknown;
    {
        const QSqlRecord rec = from.query(QStringLiteral("SELECT * FROM ") + t.name + QStringLiteral(" WHERE 1 = 0")).record();
        for (int i = 0; i < rec.count(); ++i) {
            const Column *col = findColumn(t, rec.fieldName(i));
            if (col) columns << col->name;
            else unknown << rec.fieldName(i);
        }
    }
    if (!unknown.isEmpty())
        throw fail(QStringLiteral("the source table %1 has columns this version does not know (%2); nothing was moved")
                       .arg(t.name, unknown.join(QStringLiteral(", "))));
    const std::vector<ColType> types = typesOf(t, columns);
    if (columns.isEmpty())
        throw fail(QStringLiteral("the source table %1 has no columns").arg(t.name));

    QSqlQuery src = from.query(selectSql(t, columns));
    TableSum sourceSum;
    PGconn *pg = PgConnOf(to);
    if (pg) {
        // To the server: the rows' lines checked against the lines the server gives back.
        PgCopy copy(pg, t, columns, types);
        while (src.next())
            copy.add(src);
        if (src.lastError().isValid())
            throw fail(t.name + QStringLiteral(": cannot read the source: ") + DbErrorText(src.lastError()));
        copy.finish();
        sourceSum = copy.sum();
    } else {
        BatchInsert insert(to, t, columns, options.batchRows);
        sourceSum = sumQuery(src, types, [&](QSqlQuery &q) { insert.add(q); });
        insert.finish();
    }

    const QString identity = identityColumn(t);
    if (!identity.isEmpty())
        setHighWater(to, t, identity, highWater(from, t, identity));

    const TableSum targetSum = pg ? pgLineSum(pg, t, columns) : TableChecksum(to, t, columns);

    if (targetSum != sourceSum)
        throw fail(QStringLiteral("%1: the copy differs from the source (%2 rows read, %3 rows on the target, checksum %4 / %5); "
                                  "nothing was moved").arg(t.name).arg(sourceSum.rows).arg(targetSum.rows)
                       .arg(sourceSum.hex(), targetSum.hex()));
    return sourceSum;
}
} // namespace

TableSum TableChecksum(DbConn &c, const Table &t, const QStringList &columns)
{
    QStringList cols = columns;
    if (cols.isEmpty())
        for (const Column &col : t.columns)
            cols << col.name;
    if (PGconn *pg = PgConnOf(c))
        return pgChecksum(pg, t, cols, typesOf(t, cols));
    QSqlQuery q = c.query(selectSql(t, cols));
    return sumQuery(q, typesOf(t, cols));
}

std::vector<MovedTable> MoveSets(const std::vector<MoveSource> &sources, DbConn &to, const MoveOptions &options)
{
    for (const MoveSource &s : sources) {
        if (SameDatabase(*s.from, to))
            throw fail(QStringLiteral("source and target are the same database"));
        const QString keyTable = KeyTableOf(s.set);
        if (!TableExists(*s.from, keyTable))
            throw fail(QStringLiteral("the source is not a %1 database of a site (it has no table %2)").arg(SchemaSetName(s.set), keyTable));
    }
    // One read snapshot per source database.
    std::vector<std::unique_ptr<SourceSnapshot>> snapshots;
    std::vector<DbConn *> snapped;
    for (const MoveSource &s : sources)
        if (std::find(snapped.begin(), snapped.end(), s.from) == snapped.end()) {
            snapped.push_back(s.from);
            snapshots.push_back(std::make_unique<SourceSnapshot>(*s.from));
        }

    DbTransaction tx(to);
    for (const MoveSource &s : sources) {
        CreateSchema(to, s.set);
        // Refuse a target that already holds data of the set, unless it is to be replaced.
        for (const Table &t : SchemaTables(s.set)) {
            const qint64 n = to.scalar(QStringLiteral("SELECT count(*) FROM ") + t.name).toLongLong();
            if (n > 0 && !options.replace)
                throw fail(QStringLiteral("the target already holds data (%1: %2 rows); nothing was changed. "
                                          "Use --replace to replace it.").arg(t.name).arg(n));
            if (n > 0)
                to.exec(QStringLiteral("DELETE FROM ") + t.name);
        }
    }
    std::vector<MovedTable> moved;
    for (const MoveSource &s : sources) {
        for (const Table &t : SchemaTables(s.set)) {
            // An older site without the table: the target's stays empty.
            const TableSum sum = TableExists(*s.from, t.name) ? copyTable(*s.from, to, t, options) : TableSum{};
            if (options.progress)
                options.progress(t.name, sum);
            moved.push_back({t.name, sum});
        }
    }
    if (options.beforeCommit)
        options.beforeCommit(to);
    tx.commit();
    return moved;
}

} // namespace qmp
