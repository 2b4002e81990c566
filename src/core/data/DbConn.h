#pragma once
// One database connection, opened from a connection string of the forms
//   Provider=SQLite;Data Source=FILE
//   Provider=Microsoft.Jet.OLEDB.4.0;Data Source=FILE      (the file database is SQLite here)
//   Provider=PostgreSQL;Host=...;Port=...;Database=...;User ID=...;Password=...
// Statements are executed with bound values only; failures raise QmpError for
// the caller's common error handler.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <unordered_map>

struct ConnInfo
{
    enum class Driver { None, SQLite, PostgreSQL };
    Driver driver = Driver::None;
    QString provider;  // as named in the string
    QString file;      // SQLite: data source
    QString host, database, user, password;
    int port = 5432;
    QString error;     // why the string cannot be opened on this platform
};

ConnInfo ParseConnStr(const QString &connStr);
// The connection string with every password value (quotes included) replaced by "****" (for boxes and logs).
QString MaskConnStr(const QString &connStr);
namespace qmp {
// The connection string without its password pairs (kept apart, scrambled, in a site's INI).
QString StripPassword(const QString &connStr);
// A value as it must stand in a connection string: wrapped in double quotes (inner ones doubled)
// when it holds ";" or "=", begins with a quote or has blanks at either end; else as it is.
QString QuoteConnValue(const QString &value);
}

class DbConn
{
public:
    explicit DbConn(QString name);
    ~DbConn();
    DbConn(const DbConn &) = delete;
    DbConn &operator=(const DbConn &) = delete;

    // Opens the connection; create = allow a new SQLite file. On failure returns false with lastError().
    bool open(const QString &connStr, bool create = false);
    void close();
    bool isOpen() const;
    QString lastError() const { return m_error; }
    QString connectionString() const { return m_connStr; }
    // The provider that actually serves the connection ("SQLite" or "PostgreSQL"; empty when closed).
    QString provider() const;
    bool isPg() const { return m_info.driver == ConnInfo::Driver::PostgreSQL; }
    bool isSqlite() const { return m_info.driver == ConnInfo::Driver::SQLite; }
    QSqlDatabase db() const;
    // The dialect of this connection, whatever kind gvCnn is: "SQLITE" or "PG_SQL" (empty when
    // never opened), the SQL expression of the server's clock, and a value (date, date-time or
    // date text) as a date literal of this database ("NULL" when it is not a date).
    QString kind() const;
    QString nowExpr() const;
    QString dateLiteral(const QVariant &value) const;
    QString name() const { return m_name; }

    // Forward-only result of a statement; raises QmpError when it fails.
    QSqlQuery query(const QString &sql, const QVariantList &params = {});
    // Runs a statement and returns the affected-row count; raises QmpError when it fails.
    int exec(const QString &sql, const QVariantList &params = {});
    // Continue-on-error form: false when the statement fails, nothing raised or reported.
    bool tryExec(const QString &sql, const QVariantList &params = {}, int *affected = nullptr);
    // First column of the first row, or an invalid value when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // A statement that returns rows, run on a prepared statement kept on this connection
    // (the next run of the same text costs one round trip on the server): read gets the
    // rows, which are closed again when it returns. read must not run the same text again.
    void readKept(const QString &sql, const QVariantList &params, const std::function<void(QSqlQuery &)> &read);
    // Runs an INSERT and returns the new row's key: on PostgreSQL the statement ends in
    // "RETURNING <key>" and the key is its value, on SQLite it is the row id. Raises QmpError.
    QVariant insertReturningKey(const QString &sql, const QVariantList &params);

    // Transactions. On SQLite the transaction takes the write lock at once, so
    // a read-then-update inside it cannot interleave with another workstation.
    void begin();
    // A commit that fails rolls the transaction back (so no lock stays held) and raises QmpError.
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTx; }

    // Canonical stored form of a value for this database (dates as ISO text).
    QVariant bindValue(const QVariant &v) const;

private:
    QSqlQuery prepare(const QString &sql, const QVariantList &params);
    QSqlQuery &runKept(const QString &sql, const QVariantList &params);
    bool finishOpen(QSqlDatabase &d, const QString &firstStatement);
    // Statements with bound values, prepared once per connection and run again: the writers
    // insert many rows with one statement text each; readKept's lookups repeat theirs.
    std::unordered_map<QString, QSqlQuery> m_kept;
    QString m_name;
    QString m_connStr;
    QString m_error;
    ConnInfo m_info;
    bool m_inTx = false;
};

// Rolls back on scope exit unless committed.
class DbTransaction
{
public:
    explicit DbTransaction(DbConn &c) : m_c(c) { m_c.begin(); }
    ~DbTransaction() { if (!m_done) { try { m_c.rollback(); } catch (...) {} } }
    void commit() { m_c.commit(); m_done = true; }
private:
    DbConn &m_c;
    bool m_done = false;
};

namespace qmp {
// Reads a date or date-time column value (QDate, QDateTime or stored text) as a QDateTime; invalid when NULL or unreadable.
QDateTime ToDateTime(const QVariant &v);
QString DbErrorText(const QSqlError &e);
// A column value as the lists show it: NULL empty, numbers plain, dates "yyyy/MM/dd[ HH:mm:ss]".
QString CellText(const QVariant &v);
}
