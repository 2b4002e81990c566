/*
 * Copies whole schema sets from one or more source databases into a target and checks that each
 * table arrived intact. MoveSets checks every source and opens one read snapshot per distinct
 * source connection. Then, inside one target transaction, it creates the schemas, empties or
 * refuses non-empty tables and runs copyTable for each table. copyTable streams source rows into
 * batched multi-row INSERTs while summing them, carries the identity high-water mark over, then
 * sums the target table and throws on any difference. The commit is reached only after every table
 * matched and the beforeCommit hook returned.
 */
#include "SiteMove.h"
#include "Connection.h"
#include "DbConn.h"
#include "QmpError.h"
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <memory>

namespace qmp {
namespace {

QmpError fail(const QString &text) { return QmpError(-1, text); }

// Appends the canonical form of one value: a tag and the value's text, length-prefixed so no
// two different rows can run together into the same bytes.
void canonical(QByteArray &out, const QVariant &v, ColType type)
{
    QByteArray text;
    char tag = 'S';
    // A null value is tagged 'N' with empty text whatever the column type, so it never equals an
    // empty string, which gives "S0:".
    if (v.isNull()) {
        tag = 'N';
    } else {
        switch (type) {
        case ColType::Identity:
        case ColType::Integer: {
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            // A value that converts gets its own tag, so 42 becomes "I2:42"; one that does not
            // convert is hashed as its text under tag 'S'.
            if (ok) { tag = 'I'; text = QByteArray::number(n); }
            else text = v.toString().toUtf8();
            break;
        }
        case ColType::Number:
        case ColType::Money: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok) { tag = 'D'; text = QByteArray::number(d, 'g', 17); }
            else text = v.toString().toUtf8();
            break;
        }
        case ColType::Date:
        case ColType::DateTime: {
            const QDateTime dt = ToDateTime(v);
            // Dates are compared to the second; fractional seconds do not reach the sum.
            if (dt.isValid()) { tag = 'T'; text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1(); }
            else text = v.toString().toUtf8();
            break;
        }
        case ColType::Text:
        case ColType::KeyText:
            text = v.toString().toUtf8();
            break;
        }
    }
    out += tag;
    // The length before the text keeps "a","bc" and "ab","c" apart: S1:aS2:bc versus S2:abS1:c.
    out += QByteArray::number(text.size());
    out += ':';
    out += text;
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
    // A read that stops on an error throws rather than returning the sum of a partial table.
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
    // Takes the larger of the column's maximum and the sequence's last value, so an id handed out
    // to a row that has since been deleted is still counted.
    qint64 top = c.scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(identity, t.name)).toLongLong();
    if (c.isPg()) {
        // Unquoted PostgreSQL names are stored in lower case, hence the lower-cased table and
        // column names.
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
        // With is_called true the next generated value is value+1, so a high-water mark of 500
        // makes the next row 501.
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
        // PostgreSQL gets a read-only repeatable-read transaction whose snapshot holds for every
        // later query on the connection; SQLite gets a plain BEGIN.
        if (!q.exec(c.isPg() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") : QStringLiteral("BEGIN")))
            throw fail(QStringLiteral("cannot read the source: ") + DbErrorText(q.lastError()));
    }
    ~SourceSnapshot()
    {
        QSqlQuery q(m_c.db());
        // The transaction is rolled back, never committed, so nothing is written to the source.
        q.exec(QStringLiteral("ROLLBACK"));
    }
private:
    DbConn &m_c;
};

// Two connections name the same database when these strings match. For SQLite that is the
// canonical file path, so relative paths or links to one file agree; for PostgreSQL it is the host
// (in any case), port and database.
QString location(const DbConn &c)
{
    const ConnInfo i = ParseConnStr(c.connectionString());
    if (i.driver == ConnInfo::Driver::SQLite)
        return QStringLiteral("sqlite:") + QFileInfo(i.file).canonicalFilePath();
    return QStringLiteral("pg:%1:%2/%3").arg(i.host.toLower()).arg(i.port).arg(i.database);
}
} // namespace

QString TableSum::hex() const
{
    // Gives 32 hex digits: a then b, each zero-padded to 16.
    return QStringLiteral("%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
}

QString SchemaSetName(SchemaSet set)
{
    switch (set) {
    case SchemaSet::Message: return QStringLiteral("msg");
    case SchemaSet::Rights: return QStringLiteral("rights");
    case SchemaSet::Stock: return QStringLiteral("stock");
    // Booking, and any other value, maps to "booking".
    default: return QStringLiteral("booking");
    }
}

bool ParseSchemaSet(const QString &name, SchemaSet &set)
{
    // This is the inverse of SchemaSetName; set is left unchanged when the name matches none.
    for (SchemaSet s : {SchemaSet::Booking, SchemaSet::Message, SchemaSet::Rights, SchemaSet::Stock})
        if (SchemaSetName(s) == name) {
            set = s;
            return true;
        }
    return false;
}

// The table whose presence marks a source database as holding the set.
QString KeyTableOf(SchemaSet set)
{
    switch (set) {
    case SchemaSet::Message: return QStringLiteral("Msg");
    case SchemaSet::Rights: return QStringLiteral("ID_User");
    case SchemaSet::Stock: return QStringLiteral("WNL");
    default: return QStringLiteral("RSVBOOK");
    }
}

bool SameDatabase(const DbConn &a, const DbConn &b) { return location(a) == location(b); }

TableSum TableChecksum(DbConn &c, const Table &t, const QStringList &columns)
{
    QStringList cols = columns;
    // No columns means every schema column, in schema order.
    if (cols.isEmpty())
        for (const Column &col : t.columns)
            cols << col.name;
    QSqlQuery q = c.query(selectSql(t, cols));
    return sumQuery(q, typesOf(t, cols));
}

namespace {
// Copies one table inside the target's transaction and checks it; returns the source's sum.
TableSum copyTable(DbConn &from, DbConn &to, const Table &t, const MoveOptions &options)
{
    // The schema's columns the source has; a column the schema does not know would be lost.
    QStringList columns;
    QStringList unknown;
    {
        // Columns come in the source's record order, named as the schema spells them.
        const QSqlRecord rec = from.db().record(t.name);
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
    const int ncols = int(columns.size());
    // Without a set size, the batch keeps each statement near 8000 parameters: 7 columns give 1142
    // rows, or 7994 parameters.
    const int batch = options.batchRows > 0 ? options.batchRows : qMax(1, 8000 / ncols);

    QString placeholders = QStringLiteral("(") + QStringLiteral("?, ").repeated(ncols - 1) + QStringLiteral("?)");
    const QString insertHead = QStringLiteral("INSERT INTO ") + t.name + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                               + QStringLiteral(") VALUES ");
    auto prepareInsert = [&](int rows) {
        QSqlQuery q(to.db());
        QStringList rowsSql;
        for (int i = 0; i < rows; ++i) rowsSql << placeholders;
        if (!q.prepare(insertHead + rowsSql.join(QStringLiteral(", "))))
            throw fail(t.name + QStringLiteral(": ") + DbErrorText(q.lastError()));
        return q;
    };
    // One full-size statement is prepared once and reused for every full batch.
    QSqlQuery full = prepareInsert(batch);
    QVariantList pending;
    pending.reserve(batch * ncols);
    auto flush = [&](QSqlQuery &q) {
        for (const QVariant &v : pending)
            q.addBindValue(v);
        if (!q.exec())
            throw fail(t.name + QStringLiteral(": the target refused a row: ") + DbErrorText(q.lastError()));
        pending.clear();
    };

    QSqlQuery src = from.query(selectSql(t, columns));
    const TableSum sourceSum = sumQuery(src, types, [&](QSqlQuery &q) {
        for (int i = 0; i < ncols; ++i)
            pending << to.bindValue(q.value(i));
        if (pending.size() == batch * ncols)
            flush(full);
    });
    if (!pending.isEmpty()) {
        // Leftover rows get a statement sized to them: 2500 rows in batches of 1142 flush twice in
        // full, then once with 216 rows.
        QSqlQuery last = prepareInsert(int(pending.size() / ncols));
        flush(last);
    }

    const QString identity = identityColumn(t);
    // The mark is set after the rows, so new rows on the target continue above the source's
    // highest id, including the ids of deleted rows.
    if (!identity.isEmpty())
        setHighWater(to, t, identity, highWater(from, t, identity));

    // The target is re-read with the same column list inside the open transaction, so the
    // comparison sees the rows just written.
    const TableSum targetSum = TableChecksum(to, t, columns);
    if (targetSum != sourceSum)
        throw fail(QStringLiteral("%1: the copy differs from the source (%2 rows read, %3 rows on the target, checksum %4 / %5); "
                                  "nothing was moved").arg(t.name).arg(sourceSum.rows).arg(targetSum.rows)
                       .arg(sourceSum.hex(), targetSum.hex()));
    return sourceSum;
}
} // namespace

std::vector<MovedTable> MoveSets(const std::vector<MoveSource> &sources, DbConn &to, const MoveOptions &options)
{
    // Every source is checked before any snapshot is opened or anything is written.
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
    // The tables of all sets are created and checked before any copy, so a refusal on a later set
    // stops the move before any rows are copied.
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
