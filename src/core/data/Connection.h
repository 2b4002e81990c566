#pragma once
// Opening a connection, the database-kind settings and the small shared SQL operations, each on
// the connection it is given. Opening the desk's connection gvCnn from the hand-off, with its
// message boxes, is start-up's work (InitGCNT, Startup.h).
#include <QString>

class DbConn;
struct QmpError;

bool ConnectADO(const QString &connStr, DbConn &cnn);
// Sets gvDBType, gvNowFunc, gvDateQuote and gvLikeChar for a connection; kind overrides the detection.
void SetDBType(DbConn *cnn, const QString &kind = QString());
// The description (Dscp) of a code of xxCODE on cnn; false when there is none.
bool getCodeDscp(DbConn &cnn, const QString &codeType, const QString &code, QString &dscp);
// Deletes the row of table with record number rno on cnn: true only when exactly one row went;
// otherwise nothing is deleted (gvRecAffected says how many matched, gvMsg why).
bool DelByRNo(DbConn &cnn, const QString &table, qint64 rno);

namespace qmp {
// Appends the password in the form the provider expects unless the string already has one.
QString MergePassword(const QString &connStr, const QString &password);
// The provider's first 7 letters in upper case (the provider of the string when none is given);
// only a string without a provider is taken as "POSTGRE" when "PostgreSQL" appears after its first character.
QString DetectDBKind(const QString &provider, const QString &connStr);
// True when both strings name a PostgreSQL server and it is the same one (host and port).
bool SameServer(const QString &a, const QString &b);
// A statement refused because another connection holds the embedded database's file.
bool IsBusyError(const QmpError &e);
struct KindSettings { QString dbType, nowFunc, dateQuote, likeChar; };
KindSettings SettingsForKind(const QString &kind);
// The escape character of the LIKE patterns (written " ESCAPE '!'" after the pattern's mark).
inline constexpr char16_t kLikeEscape = u'!';
// text with the escape character, "%", "_" and gvLikeChar escaped, so that it matches itself.
QString LikeLiteral(const QString &text);
}
