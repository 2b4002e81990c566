/*
 * Brings the program up in a fixed order. InitGlobal fills the program folder, the log and INI
 * paths and the INI-derived globals. InitGCNT then opens the shared connection gvCnn, by one of
 * two paths: the development path uses INI key GCNT and is taken only when ChkDevEnv allows it,
 * and the site path uses DBCNT with the unscrambled DBPWD. Each step runs inside qmp::Guard under
 * its own name and a Reporter kind: Msg for the start-up steps and the parameter write, Log for
 * the parameter read. The xxPARAM helpers read or upsert one system parameter by ParamID, on a
 * given connection or on gvCnn.
 */
#include "core/app/Startup.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/base/Logs.h"
#include "core/app/Passwords.h"
#include "core/base/UserSettings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

// Values set here win over the running application's, because ensureProgramLocation only fills
// gvProgDir while it is still empty.
void qmp::SetProgramLocation(const QString &dir, const QString &exeName)
{
    gvProgDir = dir;
    gvExeName = exeName;
}

// Falls back in two steps: first the running QCoreApplication's folder and base name, then the
// current directory. When no application object exists, gvExeName is left as it was.
static void ensureProgramLocation()
{
    if (gvProgDir.isEmpty() && QCoreApplication::instance()) {
        gvProgDir = QCoreApplication::applicationDirPath();
        gvExeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    }
    if (gvProgDir.isEmpty())
        gvProgDir = QDir::currentPath();
}

// The USER variable wins; the password entry of the real user id is read only when USER is unset
// or empty. Either result is cut to 255 characters.
QString GetUserName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) {
        if (const passwd *pw = getpwuid(getuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name.left(255);
}

QString GetComputerName()
{
    return QSysInfo::machineHostName().left(255);
}

bool qmp::IsDevBuild()
{
#ifdef QMP_DEV_BUILD
    return true;
#else
    return false;
#endif
}

// All three conditions must hold. A GCNT value of only blanks counts as unset, and the answer is
// false while gvIniFile is still empty, that is, before InitGlobal has run.
bool ChkDevEnv()
{
    // A development run skips the login: a program built for a site must not offer that to
    // whoever can set an environment variable.
    if (!qmp::IsDevBuild() || qEnvironmentVariable("QMP_DEVRUN") != u"1")
        return false;
    return !gvIniFile.isEmpty() && !ReadINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT")).trimmed().isEmpty();
}

// Order matters: the program location and the current directory come first, so the derived paths
// exist before TrimLog and the INI reads use them. Example: program folder /opt/q/BIN, exe QMP and
// no folder give /opt/q/BIN/../DAT/IDPARAM.INI, /opt/q/BIN/../LOG/QMP.LOG and QMP.ERR. An empty
// iniName also means IDPARAM.INI.
void InitGlobal(const QString &iniName, const QString &folder)
{
    qmp::Guard(QStringLiteral("InitGlobal"), Reporter::Msg, [&] {
        ensureProgramLocation();
        // From here on, relative paths used by the process resolve against the program folder.
        QDir::setCurrent(gvProgDir);
        const QString ini = iniName.isEmpty() ? QStringLiteral("IDPARAM.INI") : iniName;
        if (folder.isEmpty()) {
            gvIniFile = gvProgDir + QStringLiteral("/../DAT/") + ini;
            gvLogFile = gvProgDir + QStringLiteral("/../LOG/") + gvExeName + QStringLiteral(".LOG");
            gvErrFile = gvProgDir + QStringLiteral("/../LOG/") + gvExeName + QStringLiteral(".ERR");
        } else {
            gvIniFile = folder + QLatin1Char('/') + ini;
            gvLogFile = folder + QLatin1Char('/') + gvExeName + QStringLiteral(".LOG");
            gvErrFile = folder + QLatin1Char('/') + gvExeName + QStringLiteral(".ERR");
        }
        // A missing log folder would silently swallow every log line and error record.
        QDir().mkpath(QFileInfo(gvLogFile).absolutePath());
        qmp::TrimLog(gvLogFile);
        qmp::TrimLog(gvErrFile);
        const QString sec = QStringLiteral("PARAM");
        // When a key reads back empty, Calendar, DateSep and AmtFmt fall back to the same defaults
        // ResetGlobals uses, while CustName and LogoFile stay empty.
        gvCustName = ReadINI(gvIniFile, sec, QStringLiteral("CustName"));
        gvCalendar = ReadINI(gvIniFile, sec, QStringLiteral("Calendar"));
        if (gvCalendar.isEmpty()) gvCalendar = QStringLiteral("YYYY/MM/DD");
        gvDateSep = ReadINI(gvIniFile, sec, QStringLiteral("DateSep"));
        if (gvDateSep.isEmpty()) gvDateSep = QStringLiteral("/");
        gvLogoFile = ReadINI(gvIniFile, sec, QStringLiteral("LogoFile"));
        // DefUserID overrides the login name. The login-name fallback is cut to 20 characters,
        // shorter than GetUserName's 255.
        gvUserID = ReadINI(gvIniFile, sec, QStringLiteral("DefUserID"));
        if (gvUserID.isEmpty())
            gvUserID = GetUserName().left(20);
        gvWorkstation = GetComputerName();
        gvAmtFmt = ReadINI(gvIniFile, sec, QStringLiteral("AmtFmt"));
        if (gvAmtFmt.isEmpty()) gvAmtFmt = QStringLiteral("#,##0");
        gvDateQuote = QStringLiteral("'");
        return true;
    });
}

// Only the first row with the trimmed ParamID is read. A stored empty value returns false with
// value set to empty text; when no row matches, value is left untouched.
bool getParamValue(DbConn &cnn, const QString &paramID, QString &value)
{
    return qmp::Guard(QStringLiteral("getParamValue"), Reporter::Log, [&] {
        QSqlQuery q = cnn.query(QStringLiteral("Select *  from xxPARAM WHERE ParamID = ?"), {paramID.trimmed()});
        if (!q.next())
            return false;
        value = q.value(QStringLiteral("ParamValue")).toString();
        return !value.isEmpty();
    });
}

// An upsert in two statements: the UPDATE runs first and stamps UpdDate, and only when it touches
// no row is a new row inserted, stamped in FileDate instead. Both ID and value are trimmed, so " A
// " and "A" name the same parameter.
bool SetParamValue(DbConn &cnn, const QString &paramID, const QString &value)
{
    return qmp::Guard(QStringLiteral("SetParamValue"), Reporter::Msg, [&] {
        const QString id = paramID.trimmed(), v = value.trimmed();
        if (cnn.exec(QStringLiteral("Update xxPARAM  Set ParamValue = ? , UpdDate = ") + cnn.nowExpr()
                         + QStringLiteral(" WHERE ParamID = ?"), {v, id}) >= 1)
            return true;
        return cnn.exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate)  VALUES ( ? , ? , ")
                            + cnn.nowExpr() + QStringLiteral(")"), {id, v}) >= 1;
    });
}

// Same as the overloads above, on the shared connection gvCnn.
bool getParamValue(const QString &paramID, QString &value) { return getParamValue(gvCnn, paramID, value); }
bool SetParamValue(const QString &paramID, const QString &value) { return SetParamValue(gvCnn, paramID, value); }

// The boxes of a failed start are shown here, by start-up; the connection layer only opens and reports.
bool InitGCNT(const QString &apid)
{
    // A development run takes the connection string straight from GCNT with no password merge, and
    // sets gvAPID to ZR whatever apid says. Otherwise gvAPID comes from apid, then the INI key
    // APID, then QMP; for example, an empty apid and no APID key give QMP.
    return qmp::Guard(QStringLiteral("basADODB_InitGCNT"), Reporter::Msg, [&] {
        const QString crlf = QStringLiteral("\r\n");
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
        // The booking database comes from the site's INI beside the program, the same file that
        // names the rights database the login ticket is consumed in: a copy of the program beside
        // a DAT folder of one's own must not pair a rights file of one's own with the real bookings
        // named in the per-user store.
        const QString sec = QStringLiteral("PARAM");
        gvAPID = apid;
        if (gvAPID.isEmpty())
            gvAPID = ReadINI(gvIniFile, sec, QStringLiteral("APID"));
        if (gvAPID.isEmpty())
            gvAPID = QStringLiteral("QMP");
        // With no INI path, both the connection string and the password stay empty, so the start
        // stops at the unset-connection box below.
        gvCntStr = gvIniFile.isEmpty() ? QString() : qmp::ReadProfileString(gvIniFile, sec, QStringLiteral("DBCNT"));
        gvDBPwd = gvIniFile.isEmpty() ? QString()
                                      : qmp::UnscrambleDbPwd(qmp::ReadProfileString(gvIniFile, sec, QStringLiteral("DBPWD")), qmp::DbPwdKey());
        if (gvCntStr.trimmed().isEmpty()) {
            gvMsg = QStringLiteral("未設定連線字串!") + crlf + QStringLiteral("請系統管理人員檢查主選單系統設定");
            Dialogs().messageBox(DialogService::Icon::Critical, AppTitle(), gvMsg);
            return false;
        }
        // The password joins the connection string only here, after the emptiness check.
        gvCntStr = qmp::MergePassword(gvCntStr, gvDBPwd);
        if (!ConnectADO(gvCntStr, gvCnn)) {
            // The password never reaches a box or a log.
            gvMsg = QStringLiteral("連線失敗!") + crlf + MaskConnStr(gvCntStr) + crlf;
            Dialogs().messageBox(DialogService::Icon::Critical, AppTitle(), gvMsg);
            WriteLog(gvMsg);
            return false;
        }
        // SetDBType runs in both paths, and only once ConnectADO has reported success.
        SetDBType(&gvCnn);
        return true;
    });
}

