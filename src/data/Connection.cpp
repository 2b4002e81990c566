/*
 * Opens the shared connection gvCnn and sets the globals that adapt SQL to its database kind.
 * InitGCNT picks the connection string: the INI file on a development machine, otherwise the
 * per-application settings with the unscrambled password merged in. It connects through ConnectADO
 * and then calls SetDBType. SetDBType derives a kind from the provider and connection string and
 * copies that kind's settings into gvDBType, gvNowFunc, gvDateQuote and gvLikeChar. getCodeDscp
 * and DelByRNo then run on gvCnn.
 */
#include "Connection.h"
#include "DbConn.h"
#include "DialogService.h"
#include "Globals.h"
#include "IniFile.h"
#include "Logs.h"
#include "Passwords.h"
#include "Startup.h"
#include "UserSettings.h"
#include <QRegularExpression>
#include <QSqlQuery>

QString qmp::MergePassword(const QString &connStr, const QString &password)
{
    // A string that already carries a password, in any letter case, is returned unchanged.
    if (connStr.contains(QLatin1String("Password="), Qt::CaseInsensitive))
        return connStr;
    // ".Jet." at the very start of the string does not make it a Jet string.
    if (connStr.indexOf(QLatin1String(".Jet."), 1, Qt::CaseInsensitive) >= 1)
        return connStr + QStringLiteral(";Jet OLEDB:Database Password=") + password + QStringLiteral(";");
    return connStr + QStringLiteral(";Password=") + password + QStringLiteral(";");
}

QString qmp::DetectDBKind(const QString &provider, const QString &connStr)
{
    // The string counts as PostgreSQL when the name appears anywhere after the first character.
    // Otherwise the kind is the provider's first seven letters in upper case, so "SQLOLEDB.1"
    // gives "SQLOLED".
    if (connStr.indexOf(QLatin1String("PostgreSQL"), 1, Qt::CaseInsensitive) >= 1)
        return QStringLiteral("POSTGRE");
    return provider.left(7).toUpper();
}

qmp::KindSettings qmp::SettingsForKind(const QString &kind)
{
    if (kind == u"SQLOLED") return {"MS_SQL", "getDate()", "'", "%"};
    if (kind == u"MSDAORA") return {"ORACLE", "SYSDATE", "TO_DATE", "%"};
    if (kind == u"MSDASQL") return {"PG_SQL", "now()", "'", "%"};
    if (kind == u"MICROSO") return {"ACCESS", "now()", "#", "%"};
    if (kind == u"POSTGRE") return {"PG_SQL", "now()", "'", "%"};
    // The embedded file database: local time of the workstation, ISO text dates.
    if (kind == u"SQLITE") return {"SQLITE", "datetime('now','localtime')", "'", "%"};
    // Any other kind, an empty one included, gets getDate() and the generic "SQL_DB" type.
    return {"SQL_DB", "getDate()", "'", "%"};
}

bool ConnectADO(const QString &connStr, DbConn &cnn)
{
    return qmp::Guard(QStringLiteral("ConnectADO"), Reporter::Log, [&] {
        if (!cnn.open(connStr))
            throw QmpError(-2147467259, cnn.lastError() + QStringLiteral(" [") + MaskConnStr(connStr) + QStringLiteral("]"));
        return true;
    });
}

void SetDBType(DbConn *cnn, const QString &kind)
{
    qmp::Guard(QStringLiteral("basADODB_SetDBType"), Reporter::Msg, [&] {
        // A null connection means the shared gvCnn; a non-empty kind overrides the detected one.
        DbConn &c = cnn ? *cnn : gvCnn;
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

bool InitGCNT(const QString &apid)
{
    return qmp::Guard(QStringLiteral("basADODB_InitGCNT"), Reporter::Msg, [&] {
        const QString crlf = QStringLiteral("\r\n");
        // On a development machine the INI string is used as it stands, with no stored password
        // merged, and the program ID is fixed.
        if (ChkDevEnv()) {
            gvCntStr = ReadINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT"));
            if (!ConnectADO(gvCntStr, gvCnn)) {
                Dialogs().messageBox(DialogService::Icon::None, AppTitle(),
                                     QStringLiteral("連線失敗!") + crlf + MaskConnStr(gvCntStr));
                return false;
            }
            SetDBType(&gvCnn);
            gvAPID = QStringLiteral("ZR");
            return true;
        }
        // An empty apid falls back to the ID stored in the system settings, and that ID selects
        // which connection string and password are read.
        gvAPID = apid.isEmpty() ? GetSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID")) : apid;
        gvCntStr = GetSetting(QStringLiteral("QX_VEN"), QStringLiteral("ADOCntStr"), gvAPID);
        gvDBPwd = qmp::UnscrambleDbPwd(GetSetting(QStringLiteral("QX_VEN"), QStringLiteral("DBPWD"), gvAPID), qmp::DbPwdKey());
        if (gvCntStr.trimmed().isEmpty()) {
            gvMsg = QStringLiteral("未設定連線字串!") + crlf + QStringLiteral("請系統管理人員檢查主選單系統設定");
            Dialogs().messageBox(DialogService::Icon::Critical, AppTitle(), gvMsg);
            return false;
        }
        // The password is merged only after the emptiness check, so a blank string is never padded
        // into a non-empty one.
        gvCntStr = qmp::MergePassword(gvCntStr, gvDBPwd);
        if (!ConnectADO(gvCntStr, gvCnn)) {
            // The password never reaches a box or a log.
            gvMsg = QStringLiteral("連線失敗!") + crlf + MaskConnStr(gvCntStr) + crlf;
            Dialogs().messageBox(DialogService::Icon::Critical, AppTitle(), gvMsg);
            WriteLog(gvMsg);
            return false;
        }
        SetDBType(&gvCnn);
        return true;
    });
}

bool getCodeDscp(const QString &codeType, const QString &code, QString &dscp)
{
    return qmp::Guard(QStringLiteral("getCodeDscp"), Reporter::Msg, [&] {
        QSqlQuery q = gvCnn.query(QStringLiteral("Select *  from xxCODE  WHERE CodeType = ?   AND Code = ?"),
                                  {codeType.trimmed(), code.trimmed()});
        // When no code matches, dscp is left untouched and the result is false; when several rows
        // match, the first one read is used.
        if (!q.next())
            return false;
        dscp = q.value(QStringLiteral("Dscp")).toString();
        return true;
    });
}

bool DelByRNo(const QString &table, qint64 rno)
{
    // Row numbers start at 1, so zero or a negative number never reaches the database.
    if (rno < 1)
        return false;
    return qmp::Guard(QStringLiteral("DelByRNo"), Reporter::Msg, [&] {
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // The table name is joined into the SQL text, so only a plain identifier is accepted.
        if (!ident.match(table).hasMatch())
            throw QmpError(-1, QStringLiteral("不正確的資料表名稱: ") + table);
        gvRecAffected = gvCnn.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE RNo = ?"), {rno});
        // The result is true only when exactly one row was deleted; gvRecAffected keeps the count
        // either way.
        return gvRecAffected == 1;
    });
}
