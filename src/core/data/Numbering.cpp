/*
 * Hands out the next number of a counter identified by code and group on a given connection,
 * choosing one of three paths by database kind. PostgreSQL uses a server function, the file
 * database reads and advances the xxNO row under a lock, and any other kind uses the getNoNext
 * procedure. getXXNo trims its inputs, picks the path with NumberingPath, and turns any failure
 * into gvMsg plus an xxAPLOG row on the same connection; DrawNumbers repeats it. A busy file
 * database is told apart through BusyText, so callers can show that instead of the generic failure
 * text.
 */
#include "core/data/Numbering.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "core/data/APLog.h"
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The counter row read and advanced inside one transaction that holds the write lock from the
// read to the update (BEGIN IMMEDIATE on the file database, a row lock on a server).
qint64 drawFromTable(DbConn &c, const QString &code, const QString &by)
{
    qint64 n = 0;
    auto work = [&] {
        const QDateTime now = QDateTime::currentDateTime();
        // On PostgreSQL, FOR UPDATE locks the counter row until the transaction ends; on the file
        // database the lock already comes from begin().
        QSqlQuery q = c.query(QStringLiteral("Select RNo, NoNext From xxNO Where NoCode = ?   And NoBy = ?")
                                  + (c.isPg() ? QStringLiteral(" FOR UPDATE") : QString()),
                              {code, by});
        if (q.next()) {
            const qint64 rno = q.value(0).toLongLong();
            // A stored NoNext of 0, below 0 or NULL is handed out as 1, and the row then holds 2.
            n = std::max<qint64>(q.value(1).toLongLong(), 1);
            q.finish();
            c.exec(QStringLiteral("Update xxNO Set NoNext = ?, UpdDate = ? Where RNo = ?"), {n + 1, now, rno});
        } else {
            q.finish();
            // The first draw of a new counter creates its row holding 2 and hands out 1.
            c.exec(QStringLiteral("INSERT INTO xxNO (NoCode, NoBy, NoNext, FileDate, UpdDate) VALUES (?, ?, 2, ?, ?)"),
                   {code, by, now, now});
            n = 1;
        }
    };
    if (c.inTransaction()) {
        work(); // a booking save: its transaction already holds the lock and commits the counter with the booking
    } else {
        DbTransaction tx(c);
        work();
        tx.commit();
    }
    return n;
}

// The database's own numbering object, read as one row of (pnonext, pnonextstr).
bool drawFromFunction(DbConn &c, const QString &function, const QString &code, const QString &by, qint64 &n, QString &str)
{
    // Only the code and the group are bound values; the function name is joined into the SQL text.
    // No row gives false.
    QSqlQuery q = c.query(QStringLiteral("Select * From ") + function + QStringLiteral("( ?, ? )"), {code, by});
    if (!q.next())
        return false;
    const QSqlRecord r = q.record();
    // Each column is looked up by its lower-case name first, then by its @-prefixed name. A column
    // missing under both names, or a NULL number, raises.
    auto col = [&](const char *a, const char *b) {
        int i = r.indexOf(QLatin1String(a));
        if (i < 0) i = r.indexOf(QLatin1String(b));
        return i;
    };
    const int iNo = col("pnonext", "@pNoNext"), iStr = col("pnonextstr", "@pNoStr");
    if (iNo < 0 || iStr < 0 || q.value(iNo).isNull())
        throw QmpError(-1, function + QStringLiteral(" 未傳回 pnonext, pnonextstr"));
    n = q.value(iNo).toLongLong();
    str = q.value(iStr).toString();
    return true;
}

bool noNextOn(DbConn &c, const QString &code, const QString &by, QString &str, qint64 *num)
{
    // A draw that returns no row gives false. num is written only on success; str is filled by
    // drawFromFunction.
    return qmp::Guard(QStringLiteral("getNoNext"), Reporter::Msg, [&] {
        qint64 n = 0;
        if (!drawFromFunction(c, QStringLiteral("getNoNext"), code, by, n, str))
            return false;
        if (num) *num = n;
        return true;
    });
}

bool noMDBOn(DbConn &c, const QString &code, const QString &by, qint64 &num, QString *str, bool *busy = nullptr)
{
    return qmp::Guard(QStringLiteral("getNoMDB"), Reporter::Msg, [&] {
        try {
            // A busy error is swallowed only when the caller passed busy; every other error goes
            // on to Guard.
            num = drawFromTable(c, code, by);
        } catch (const QmpError &e) {
            // A file held by another desk's write is told as such, not as a fault of the numbering.
            if (!busy || !qmp::IsBusyError(e))
                throw;
            *busy = true;
            return false;
        }
        if (str) *str = qmp::NoString(by, num);
        return true;
    });
}

void logFailure(DbConn &c, const QString &actionID, const QString &msg)
{
    // On the connection that failed, with its own clock expression.
    WriteAPLog(c, gvExeName, actionID, msg);
}
}

QString qmp::NoString(const QString &noBy, qint64 n)
{
    // Example: group A with 7 gives "A-007", with 999 gives "A-999", with 1000 gives "A1000";
    // numbers above 9999 simply get longer.
    return n > 999 ? noBy + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'))
                   : noBy + QLatin1Char('-') + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString qmp::NumberingPath(const DbConn &cnn)
{
    if (&cnn == &gvCnn)
        return NumberingPath(); // gvCnn's kind may have been set explicitly (SetDBType)
    // A connection other than gvCnn never takes the getNoNext path: PostgreSQL or the file path.
    return cnn.isPg() ? QStringLiteral("getNo_PGSQL") : QStringLiteral("getNoMDB");
}

QString qmp::NumberingPath()
{
    if (gvDBType == u"PG_SQL") return QStringLiteral("getNo_PGSQL");
    if (gvDBType == u"SQLITE" || gvDBType == u"ACCESS") return QStringLiteral("getNoMDB");
    // Any other gvDBType value, empty included, falls to the getNoNext procedure.
    return QStringLiteral("getNoNext");
}

bool getXXNo(DbConn &cnn, const QString &noCode, const QString &noBy, qint64 &pnonext, QString &pnonextstr)
{
    const QString code = noCode.trimmed(), by = noBy.trimmed();
    const QString path = qmp::NumberingPath(cnn);
    bool ok = false;
    qint64 n = 0;
    QString str;
    // The PostgreSQL function is called by its lower-case name and reported under
    // basADODB_getXXNo.
    if (path == u"getNo_PGSQL") {
        ok = qmp::Guard(QStringLiteral("basADODB_getXXNo"), Reporter::Msg,
                        [&] { return drawFromFunction(cnn, QStringLiteral("getnonext"), code, by, n, str); });
    } else if (path == u"getNoMDB") {
        bool busy = false;
        ok = noMDBOn(cnn, code, by, n, &str, &busy);
        // A busy file returns false with gvMsg set to BusyText() and writes no log row, which is
        // what lets NumberingFailText tell the two cases apart.
        if (busy) {
            gvMsg = qmp::BusyText();
            return false;
        }
    } else {
        ok = noNextOn(cnn, code, by, str, &n);
    }
    if (!ok) {
        gvMsg = QStringLiteral("編號程序錯誤-") + QStringLiteral("NoCode:") + code + QStringLiteral("/NoBy:") + by;
        // The failure row is written on cnn itself, naming the path that was taken.
        logFailure(cnn, path, gvMsg);
        return false;
    }
    pnonext = n;
    pnonextstr = str;
    return true;
}

bool qmp::DrawNumbers(DbConn &cnn, const QString &noCode, const QString &noBy, int count, QList<qint64> &out)
{
    // Each number is its own getXXNo call. Outside a transaction on the file database, each draw
    // commits by itself, so numbers drawn before a failure stay in out and their counter stays
    // advanced.
    for (int i = 0; i < count; ++i) {
        qint64 n = 0;
        QString s;
        if (!getXXNo(cnn, noCode, noBy, n, s))
            return false;
        out.append(n);
    }
    return true;
}

QString qmp::BusyText()
{
    return QStringLiteral("資料庫忙碌中…");
}

QString qmp::NumberingFailText()
{
    // Depends on gvMsg being exactly BusyText(); any other gvMsg gives the generic text.
    return gvMsg == BusyText() ? BusyText() : QStringLiteral("產生編號錯誤");
}
