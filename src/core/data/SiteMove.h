#pragma once
// Moving the tables of one database set (booking, message, rights or stock) from one database
// to another — from the embedded file to a shared server as a site grows, or back — and the
// per-table checksums that prove the copy.
//
// The copy streams every table (never a whole table in memory), keeps every RNo, sets the
// identity counters past the copied values (or the source's own high-water mark, so deleted
// numbers are never handed out again), and carries xxNO with the rest, so the next document
// number continues. Everything written to the target happens in one transaction that is
// committed only after the row count and checksum of every table read back from the target
// equal the source's; a failure anywhere leaves the target as it was. The source is only read.
#include "core/data/Schema.h"
#include <QString>
#include <functional>
#include <vector>

class DbConn;
typedef struct pg_conn PGconn;

namespace qmp {

// Row count and an order-independent 128-bit checksum of a table's rows, computed from a
// canonical form of each value, so the same rows read the same on SQLite and PostgreSQL.
struct TableSum
{
    qint64 rows = 0;
    quint64 a = 0, b = 0;
    bool operator==(const TableSum &o) const { return rows == o.rows && a == o.a && b == o.b; }
    bool operator!=(const TableSum &o) const { return !(*this == o); }
    QString hex() const;
};

// "booking", "msg", "rights", "stock".
QString SchemaSetName(SchemaSet set);
bool ParseSchemaSet(const QString &name, SchemaSet &set);
// The table whose presence makes a database one of the set (RSVBOOK, Msg, ID_User, WNL).
QString KeyTableOf(SchemaSet set);

// Checksum of the table's schema columns that exist on c (all when columns is empty: those of t).
TableSum TableChecksum(DbConn &c, const Table &t, const QStringList &columns = {});
// The server connection under a Qt connection, for COPY (which QSqlQuery cannot drive); null
// when the connection is not PostgreSQL's.
PGconn *PgConnOf(DbConn &c);
// True when both connections reach the same database (same file, or same server and database).
bool SameDatabase(DbConn &a, DbConn &b);

struct MoveOptions
{
    bool replace = false;   // delete the set's rows on the target first instead of refusing
    int batchRows = 0;      // rows per INSERT (0 = as many as fit in about 8,000 bound values)
    // Called after each table was copied and verified (before the commit), and may throw to stop;
    // sum as in MovedTable.
    std::function<void(const QString &table, const TableSum &sum)> progress;
    // Last writes on the target inside the move's transaction (after every table was verified).
    std::function<void(DbConn &to)> beforeCommit;
};

// sum: the rows as checked — on a PostgreSQL target a checksum of the rows' COPY lines (the
// server's own text form), elsewhere TableChecksum's.
struct MovedTable { QString table; TableSum sum; };
struct MoveSource { DbConn *from; SchemaSet set; };

// Copies the sets from their sources to `to` as described above, all in one transaction on
// the target. Raises QmpError with a message for the administrator on every failure (not a
// site database, target already holding data, unknown source columns, a value the target
// refuses, a checksum that differs, a lost server); the target then holds what it held before.
std::vector<MovedTable> MoveSets(const std::vector<MoveSource> &sources, DbConn &to, const MoveOptions &options = {});
inline std::vector<MovedTable> MoveDatabase(DbConn &from, DbConn &to, SchemaSet set, const MoveOptions &options = {})
{
    return MoveSets({{&from, set}}, to, options);
}

}
