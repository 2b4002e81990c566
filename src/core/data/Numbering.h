#pragma once
// Document numbers: one counter per number code (NoCode, the kind of
// document) and number group (NoBy, usually a period), kept in xxNO. Every
// call hands out the next number of its counter; a new counter starts at 1.
//  - PostgreSQL: the database function getnonext advances the counter in one statement.
//  - The file database (SQLite, standing where the Access file stood): the counter row is read
//    and advanced inside one write-locking transaction (getNoMDB); a transaction that is already
//    open on the connection (a booking save) is used instead of a new one.
//  - Other server kinds: the database's procedure getNoNext (getNoNext).
// The number string is the group followed by the number: "-" and three digits up to 999,
// at least four digits above.
#include <QList>
#include <QString>

class DbConn;

// Next number of the counter on cnn (each thread its own connection). On failure gvMsg =
// "編號程序錯誤-NoCode:<code>/NoBy:<group>", one xxAPLOG row names the path that failed
// ("getNo_PGSQL": the server's procedure getNoNext; "getNoMDB": the counter row of xxNO read and
// advanced under the write lock; "getNoNext"), and false.
bool getXXNo(DbConn &cnn, const QString &noCode, const QString &noBy, qint64 &pnonext, QString &pnonextstr);

namespace qmp {
// What a desk is told when the embedded database file stays locked by another desk's write.
QString BusyText();
// The refusal of a failed code draw: BusyText() when the file was busy (getXXNo leaves it in
// gvMsg), else "產生編號錯誤".
QString NumberingFailText();
// "<group>-001" .. "<group>-999", "<group>1000", ...
QString NoString(const QString &noBy, qint64 n);
// Which path getXXNo takes for the current database kind: "getNo_PGSQL", "getNoMDB" or "getNoNext".
QString NumberingPath();
// The same for a connection: gvCnn by the kind settings above, any other by its own kind.
QString NumberingPath(const DbConn &cnn);
// Draws count numbers of one counter on cnn, one after the other, appending them to out;
// false (with gvMsg) at the first failure.
bool DrawNumbers(DbConn &cnn, const QString &noCode, const QString &noBy, int count, QList<qint64> &out);
}
