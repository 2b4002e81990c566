/*
 * Helpers for connection strings and database kinds, plus small shared SQL operations. SetDBType
 * chains DetectDBKind into SettingsForKind and stores the result in gvDBType, gvNowFunc,
 * gvDateQuote and gvLikeChar. LikeLiteral later reads gvLikeChar, so its escaping follows
 * whichever kind was last set. Most operations run inside qmp::Guard with a named reporter, and
 * errors inside are thrown as QmpError.
 */
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/QmpError.h"
#include <QRegularExpression>
#include <QSqlQuery>
#include <optional>

QString qmp::MergePassword(const QString &connStr, const QString &password)
{
    // The case-insensitive match also catches Jet's "Database Password=" key, so any string
    // already carrying a password comes back unchanged.
    if (connStr.contains(QLatin1String("Password="), Qt::CaseInsensitive))
        return connStr;
    // A password holding ";" or "=" is quoted, so that it arrives whole.
    const QString value = QuoteConnValue(password);
    // ".Jet." at the very start of the string does not make it a Jet string.
    if (connStr.indexOf(QLatin1String(".Jet."), 1, Qt::CaseInsensitive) >= 1)
        return connStr + QStringLiteral(";Jet OLEDB:Database Password=") + value + QStringLiteral(";");
    // E.g. the password a;b gives ...;Password="a;b"; because QuoteConnValue wraps a value holding
    // ";" in double quotes.
    return connStr + QStringLiteral(";Password=") + value + QStringLiteral(";");
}

QString qmp::DetectDBKind(const QString &provider, const QString &connStr)
{
    // A provider named decides alone; only a string without one is searched for the word.
    const QString named = provider.trimmed().isEmpty() ? ParseConnStr(connStr).provider.trimmed() : provider.trimmed();
    // E.g. "PostgreSQL" gives "POSTGRE" and "SQLite" gives "SQLITE", the keys SettingsForKind
    // compares against.
    if (!named.isEmpty())
        return named.left(7).toUpper();
    if (connStr.indexOf(QLatin1String("PostgreSQL"), 1, Qt::CaseInsensitive) >= 1)
        return QStringLiteral("POSTGRE");
    // An empty kind falls through to the SQL_DB fallback of SettingsForKind.
    return {};
}

bool qmp::IsBusyError(const QmpError &e)
{
    // SQLITE_BUSY (5) and SQLITE_LOCKED (6), as the driver reports them.
    return e.number == 5 || e.number == 6 || e.description.contains(QLatin1String("database is locked"));
}

bool qmp::SameServer(const QString &a, const QString &b)
{
    const ConnInfo x = ParseConnStr(a), y = ParseConnStr(b);
    // ParseConnStr fills port 5432 when none is written, so a missing port equals an explicit
    // 5432.
    return x.driver == ConnInfo::Driver::PostgreSQL && y.driver == ConnInfo::Driver::PostgreSQL
           && x.host.compare(y.host, Qt::CaseInsensitive) == 0 && x.port == y.port;
}

qmp::KindSettings qmp::SettingsForKind(const QString &kind)
{
    // Fields follow KindSettings' order: dbType, nowFunc, dateQuote, likeChar. MSDASQL and POSTGRE
    // share the PG_SQL settings.
    if (kind == u"SQLOLED") return {"MS_SQL", "getDate()", "'", "%"};
    if (kind == u"MSDAORA") return {"ORACLE", "SYSDATE", "TO_DATE", "%"};
    if (kind == u"MSDASQL") return {"PG_SQL", "now()", "'", "%"};
    if (kind == u"MICROSO") return {"ACCESS", "now()", "#", "%"};
    if (kind == u"POSTGRE") return {"PG_SQL", "now()", "'", "%"};
    // The embedded file database: local time of the workstation, ISO text dates.
    if (kind == u"SQLITE") return {"SQLITE", "datetime('now','localtime')", "'", "%"};
    return {"SQL_DB", "getDate()", "'", "%"};
}

bool ConnectADO(const QString &connStr, DbConn &cnn)
{
    return qmp::Guard(QStringLiteral("ConnectADO"), Reporter::Log, [&] {
        // The thrown message carries the connection string with its password values replaced by
        // ****.
        if (!cnn.open(connStr))
            throw QmpError(-2147467259, cnn.lastError() + QStringLiteral(" [") + MaskConnStr(connStr) + QStringLiteral("]"));
        return true;
    });
}

void SetDBType(DbConn *cnn, const QString &kind)
{
    qmp::Guard(QStringLiteral("basADODB_SetDBType"), Reporter::Msg, [&] {
        DbConn &c = *cnn;
        // On an open connection, provider() is "PostgreSQL" or "SQLite", so detection yields
        // POSTGRE or SQLITE. A non-empty kind then replaces the detected one.
        QString k = qmp::DetectDBKind(c.provider(), c.connectionString());
        if (!kind.isEmpty())
            k = kind;
        const qmp::KindSettings s = qmp::SettingsForKind(k);
        gvDBType = s.dbType;
        gvNowFunc = s.nowFunc;
        gvDateQuote = s.dateQuote;
        gvLikeChar = s.likeChar;
        return true;
    });
}

bool getCodeDscp(DbConn &cnn, const QString &codeType, const QString &code, QString &dscp)
{
    return qmp::Guard(QStringLiteral("getCodeDscp"), Reporter::Msg, [&] {
        // Only the first matching row is read, and both keys are trimmed before binding.
        QSqlQuery q = cnn.query(QStringLiteral("Select *  from xxCODE  WHERE CodeType = ?   AND Code = ?"),
                                {codeType.trimmed(), code.trimmed()});
        // With no row, dscp is left as the caller passed it.
        if (!q.next())
            return false;
        dscp = q.value(QStringLiteral("Dscp")).toString();
        return true;
    });
}

bool DelByRNo(DbConn &cnn, const QString &table, qint64 rno)
{
    // Record numbers below 1 return false without touching gvRecAffected or gvMsg.
    if (rno < 1)
        return false;
    return qmp::Guard(QStringLiteral("DelByRNo"), Reporter::Msg, [&] {
        // The table name is concatenated into the SQL, so only a plain identifier passes.
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!ident.match(table).hasMatch())
            throw QmpError(-1, QStringLiteral("不正確的資料表名稱: ") + table);
        // Exactly one row or none: a record number that matches several rows deletes nothing.
        // Inside a caller's transaction the delete is undone on its own (a savepoint).
        const bool own = !cnn.inTransaction();
        std::optional<DbTransaction> tx;
        if (own)
            tx.emplace(cnn);
        else
            cnn.exec(QStringLiteral("SAVEPOINT qmp_delbyrno"));
        gvRecAffected = cnn.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE RNo = ?"), {rno});
        // E.g. RNo=7 matching two rows gives gvRecAffected 2, a message naming 2 rows, and the
        // delete undone.
        if (gvRecAffected != 1) {
            gvMsg = gvRecAffected == 0 ? QStringLiteral("資料已不存在 (%1 RNo=%2)").arg(table).arg(rno)
                                       : QStringLiteral("RNo=%1 在 %2 有 %3 筆, 未刪除").arg(rno).arg(table).arg(gvRecAffected);
            if (!own) {
                // Rolling back to the savepoint undoes only this delete. Releasing it afterwards
                // leaves the caller's transaction open as before.
                cnn.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qmp_delbyrno"));
                cnn.exec(QStringLiteral("RELEASE SAVEPOINT qmp_delbyrno"));
            }
            return false; // an own transaction rolls back as it goes out of scope
        }
        if (tx)
            tx->commit();
        else
            cnn.exec(QStringLiteral("RELEASE SAVEPOINT qmp_delbyrno"));
        return true;
    });
}

namespace qmp {
QString LikeLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar ch : text) {
        // A one-character gvLikeChar is escaped too, while an empty or longer one is ignored. E.g.
        // 50%_a! becomes 50!%!_a!!.
        if (ch == QChar(kLikeEscape) || ch == u'%' || ch == u'_' || (gvLikeChar.size() == 1 && ch == gvLikeChar.at(0)))
            out += QChar(kLikeEscape);
        out += ch;
    }
    return out;
}
}
