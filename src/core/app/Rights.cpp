/*
 * Decides who may run a program and with which buttons, and runs the menu launcher's login. At
 * start-up a program consumes the launcher's one-time ticket in the site's rights database, reads
 * the user's current group from ID_User and that group's ID_Right row, then fills the gv globals
 * and hides the buttons the group may not use. The launcher side checks passwords with a growing
 * wait after failures recorded in ID_LoginFail, draws tickets and writes the hand-off into the
 * per-user store. Where ServerLogins finds the server functions, logins, tickets, supervisor
 * checks and password changes go through them instead of the local tables.
 */
#include "core/app/Rights.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/app/LoginTicket.h"
#include "core/base/Logs.h"
#include "core/data/Messages.h"
#include "core/app/Passwords.h"
#include "core/data/Schema.h"
#include "core/app/ServerLogins.h"
#include "core/app/Startup.h"
#include "core/base/UserSettings.h"
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <cmath>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

QString text(const QSqlQuery &q, const char *column)
{
    // Reads a column by its name, so a query only has to select that column, in any position.
    return q.value(QString::fromLatin1(column)).toString();
}

// Leading and trailing blanks are ignored, so " Y" counts as yes, while an empty or NULL flag
// counts as no.
bool isY(const QString &flag) { return flag.trimmed() == u"Y"; }

// A plain name: program ids become file names, user and group ids are keys.
bool isPlainName(const QString &s, int maxLen)
{
    // The first character may not be '.' or '-', so a name can never start with "." or "..", or
    // with a dash.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    return !s.isEmpty() && s.size() <= maxLen && re.match(s).hasMatch();
}

// Replaces a right password kept in the old form (or with too few iterations) by its hash.
void upgradeStoredPassword(DbConn &rights, const QVariant &rno, const QString &password)
{
    try {
        // The row is addressed by RNo, the key read along with the password that matched, and not
        // by UserID.
        rights.exec(QStringLiteral("UPDATE ID_User SET UserPwd = ? WHERE RNo = ?"), {qmp::HashPassword(password), rno});
    } catch (const QmpError &e) {
        // The login stands; the next one tries again.
        ErrLog(QStringLiteral("UpgradeUserPwd"), e);
    }
}

const QString kWrongLogin = QStringLiteral("使用者代號或密碼錯誤。");

QString lockedText(int seconds)
{
    return QStringLiteral("登入失敗次數過多，請於 %1 秒後再試。").arg(seconds);
}

// The login as the server checks it: the lock after failures runs by the server's clock.
qmp::LoginResult serverLogin(DbConn &rights, const QString &id, const QString &password, const qmp::LoginPolicy &policy)
{
    // The server answers 0 for right, 1 for refused (with the failure already recorded) and 2 for
    // locked; the branches below follow those codes.
    const qmp::ServerLogin s = qmp::ServerCheckLogin(rights, id, password, qmp::TicketWorkstation());
    qmp::LoginResult r;
    if (s.status == 2) {
        r.status = qmp::LoginResult::Locked;
        // Rounds up to whole seconds, so a wait of 1500 ms is shown as 2 s and a wait of 1 ms as 1
        // s.
        r.waitSeconds = int(std::ceil(double(s.waitMs) / 1000.0));
        r.message = lockedText(r.waitSeconds);
        return r;
    }
    if (s.status != 0) {
        // The server counts the failures, and this side does the waiting, with the same doubling
        // rule the server uses for its lock.
        const int delay = policy.delayAfter(s.failures);
        if (policy.sleep)
            policy.sleep(delay);
        else
            QThread::msleep(ulong(delay));
        r.status = qmp::LoginResult::Refused;
        r.message = kWrongLogin;
        return r;
    }
    r.status = qmp::LoginResult::Ok;
    r.userID = s.userID;
    r.grpID = s.grpID;
    r.userName = s.userName;
    r.session = s.session;
    return r;
}

void ensureLoginFailTable(DbConn &rights)
{
    // Checks for the FailCount column; when it is missing, the whole Rights schema set is created.
    if (!qmp::ColumnExists(rights, QStringLiteral("FailCount"), QStringLiteral("ID_LoginFail")))
        qmp::CreateSchema(rights, qmp::SchemaSet::Rights);
}
}

// ---- start-up rights check ----------------------------------------------------------

QString qmp::DevMenuCntStr()
{
    // Without an INI file the key cannot be read, and the built-in development connection is used.
    const QString s = gvIniFile.isEmpty() ? QString()
                                          : ReadProfileString(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("DEVMENUCNT"));
    return s.isEmpty() ? QStringLiteral("PROVIDER=SQLOLEDB;DATA SOURCE=(local);INITIAL CATALOG=ZR88MENU;USER ID=SA;Password=;") : s;
}

void qmp::HideCommandButtons(QObject *window, const RightFlags &flags)
{
    if (!window)
        return;
    // Hides every descendant with that objectName, not just the first. Objects that have no
    // "visible" property are left alone.
    auto hide = [window](const char *name) {
        for (QObject *o : window->findChildren<QObject *>(QString::fromLatin1(name)))
            if (o->metaObject()->indexOfProperty("visible") >= 0)
                o->setProperty("visible", false);
    };
    if (!isY(flags.a)) hide("cmdAddNew");
    // One query right controls both the query and the browse buttons.
    if (!isY(flags.q)) { hide("cmdQuery"); hide("cmdBrowse"); }
    if (!isY(flags.u)) hide("cmdUpdate");
    if (!isY(flags.d)) hide("cmdDelete");
    if (!isY(flags.p)) hide("cmdPrint");
}

bool SetRight(const QString &progID, QString &msg, QObject *window)
{
    return SetRight(progID, qmp::TakeLoginTicket(), msg, window);
}

bool SetRight(const QString &progID, const QString &ticket, QString &msg, QObject *window)
{
    return qmp::Guard(QStringLiteral("SetRight"), Reporter::Msg, [&] {
        msg.clear();
        if (ChkDevEnv()) {
            // A development run skips the ticket and takes the framework's own user and group,
            // with the add right, on the development rights database.
            gvGrpID = QStringLiteral("QXVEN");
            gvUserID = QStringLiteral("QXVEN");
            gvAFlag = QStringLiteral("Y");
            gvMenuCntStr = qmp::DevMenuCntStr();
            return true;
        }
        // Who runs the program is known only from a ticket the launcher drew after a login.
        gvUserID.clear();
        // The globals are emptied first, so any early return leaves no user or group from an
        // earlier call behind.
        gvGrpID.clear();
        gvAFlag.clear();
        // The rights database always comes from the site's INI, never from the per-user store that
        // the hand-off writes.
        gvMenuCntStr = qmp::SiteMenuCntStr(gvIniFile);

        // Without a ticket there is nothing to look up: the program was not started by the launcher.
        if (ticket.trimmed().isEmpty()) {
            WriteLog(QStringLiteral("沒有登入憑證: ") + progID);
            msg = LocalMsg(QStringLiteral("ErrorNoUserRec"));
            return false;
        }
        DbConn rights(QStringLiteral("SetRight"));
        if (!ConnectADO(gvMenuCntStr, rights)) {
            gvMsg = LocalMsg(QStringLiteral("Connect_IDMENU_Fail")) + kCrLf + MaskConnStr(gvMenuCntStr);
            msg = gvMsg;
            Dialogs().messageBox(DialogService::Icon::Critical, AppTitle(), gvMsg);
            return false;
        }
        // On a server site the ticket is consumed on the server that holds the bookings: a rights
        // database elsewhere (a file of one's own beside a copied program) proves nothing there.
        if (gvCnn.isOpen() && gvCnn.isPg() && !qmp::SameServer(gvCnn.connectionString(), gvMenuCntStr)) {
            WriteLog(QStringLiteral("權限資料庫不在訂席資料庫的伺服器上: ") + MaskConnStr(gvMenuCntStr));
            msg = LocalMsg(QStringLiteral("ErrorNoUserRec"));
            return false;
        }
        // Consuming the ticket removes it, so a second start with the same token is refused.
        const qmp::TicketCheck check = qmp::ConsumeLoginTicket(rights, ticket, progID, qmp::TicketWorkstation());
        if (check.status != qmp::TicketCheck::Ok) {
            WriteLog(QStringLiteral("登入憑證無效 (%1): %2").arg(qmp::TicketStatusText(check.status), progID));
            msg = LocalMsg(QStringLiteral("ErrorNoUserRec"));
            return false;
        }
        // The user comes from the ticket, not from anything the caller passed.
        QSqlQuery user = rights.query(QStringLiteral("Select UserID, GrpID from ID_User  Where UserID = ?"), {check.userID});
        if (!user.next()) {
            msg = LocalMsg(QStringLiteral("ErrorNoUserRec"));
            return false;
        }
        // The group as the rights database has it now, not as the launcher saw it.
        gvUserID = text(user, "UserID").trimmed();
        gvGrpID = text(user, "GrpID").trimmed();
        // The program id is trimmed, and the lookup uses the group just read, so a changed group
        // takes effect on the next start.
        QSqlQuery right = rights.query(QStringLiteral("Select * from ID_Right  Where GrpID = ? And ProgID = ?"),
                                       {gvGrpID, progID.trimmed()});
        if (!right.next()) {
            msg = LocalMsg(QStringLiteral("ErrorNoRightRec"));
            return false;
        }
        // Only "N" stops the program; an empty or any other RFlag lets it run, with its buttons
        // still following the other flags.
        if (text(right, "RFlag").trimmed() == u"N") {
            msg = LocalMsg(QStringLiteral("ErrorNoRunRight"));
            return false;
        }
        // The field order is r, a, d, u, q, p, and the RFlag is kept untrimmed here because
        // HideCommandButtons trims through isY.
        const qmp::RightFlags flags{text(right, "RFlag"), text(right, "AFlag"), text(right, "DFlag"),
                                    text(right, "UFlag"), text(right, "QFlag"), text(right, "PFlag")};
        // The framework's own user always may add; its buttons still follow the group.
        gvAFlag = gvUserID == u"QXVEN" ? QStringLiteral("Y") : flags.a;
        qmp::HideCommandButtons(window, flags);
        return true;
    });
}

bool qmp::CheckStartRight(const QString &progID, QObject *window)
{
    return CheckStartRight(progID, TakeLoginTicket(), window);
}

bool qmp::CheckStartRight(const QString &progID, const QString &ticket, QObject *window)
{
    // The reason lands in gvMsg, which the stop box below shows.
    if (SetRight(progID, ticket, gvMsg, window)) {
        WriteLog(QStringLiteral("啟動 %1: %2 (%3)").arg(progID, gvUserID, gvGrpID));
        return true;
    }
    // The message box is shown only on refusal; success writes a start line to the log instead.
    Dialogs().messageBox(DialogService::Icon::Critical, AppTitle(), gvMsg + kCrLf + LocalMsg(QStringLiteral("ProgStopRun")));
    return false;
}

// ---- administrators and supervisor approval -------------------------------------------

bool qmp::IsAdminGroup(const QString &grpID)
{
    // Compares case-sensitively and without trimming, so "admin" or "ADMIN " do not count.
    return grpID == u"ADMIN" || grpID == u"ADMINK";
}

bool qmp::CheckSupervisorPwd(DbConn &rights, const QString &typed, QString *approver)
{
    if (typed.isEmpty())
        return false;
    return Guard(QStringLiteral("CheckSupervisorPwd"), Reporter::Msg, [&] {
        // With server logins the password check and any rehash happen in qmp_check_supervisor, and
        // only the approver's id comes back.
        if (ServerLogins(rights)) {
            const QString who = ServerCheckSupervisor(rights, typed);
            if (who.isEmpty())
                return false;
            if (approver)
                *approver = who;
            return true;
        }
        QSqlQuery q = rights.query(QStringLiteral("Select RNo, UserID, UserPwd, GrpID From ID_User Where GrpID IN (?, ?)"),
                                   {QStringLiteral("ADMIN"), QStringLiteral("ADMINK")});
        while (q.next()) {
            // The database compares group ids without regard to case; the rule wants the exact texts.
            if (!IsAdminGroup(text(q, "GrpID").trimmed()))
                continue;
            // RightUpgrade means the password matched, so it is handled like Right, with the
            // stored hash renewed afterwards.
            const PwdCheck check = VerifyPassword(typed, text(q, "UserPwd"));
            if (check == PwdCheck::Wrong)
                continue;
            if (check == PwdCheck::RightUpgrade)
                upgradeStoredPassword(rights, q.value(QStringLiteral("RNo")), typed);
            if (approver)
                *approver = text(q, "UserID").trimmed();
            // The first matching administrator wins. Without an ORDER BY, which one that is
            // depends on the database's row order.
            return true;
        }
        return false;
    });
}

bool qmp::CheckSupervisorPwd(const QString &typed, QString *approver)
{
    DbConn rights(QStringLiteral("CheckSupervisorPwd"));
    if (!ConnectADO(gvMenuCntStr, rights)) {
        Dialogs().messageBox(DialogService::Icon::Critical, AppTitle(),
                             LocalMsg(QStringLiteral("Connect_IDMENU_Fail")) + kCrLf + MaskConnStr(gvMenuCntStr));
        return false;
    }
    return CheckSupervisorPwd(rights, typed, approver);
}

// ---- the menu launcher ---------------------------------------------------------------

int qmp::LoginPolicy::delayAfter(int failures) const
{
    // Example with the defaults: 1 failure gives 1000 ms, 3 failures give 1000<<2 = 4000 ms, and 6
    // failures give 32000 ms, capped to 30000.
    if (failures <= 0)
        return 0;
    // Anything above 20 returns the cap directly, which keeps the shift below from growing without
    // bound.
    if (failures > 20)
        return maxDelayMs;
    return int(qMin<qint64>(qint64(baseDelayMs) << (failures - 1), maxDelayMs));
}

int qmp::LoginFailures(DbConn &rights, const QString &userID)
{
    if (ServerLogins(rights))
        return ServerLoginFailures(rights, userID);
    ensureLoginFailTable(rights);
    return rights.scalar(QStringLiteral("Select FailCount From ID_LoginFail Where UserID = ?"), {userID.trimmed()}).toInt();
}

qmp::LoginResult qmp::CheckLogin(DbConn &rights, const QString &userID, const QString &password, const LoginPolicy &policy)
{
    LoginResult result = Guard(QStringLiteral("CheckLogin"), Reporter::Msg, [&] {
        LoginResult r;
        const QString id = userID.trimmed();
        if (id.isEmpty()) {
            r.status = LoginResult::Refused;
            r.message = QStringLiteral("請輸入使用者代號。");
            return r;
        }
        if (ServerLogins(rights))
            return serverLogin(rights, id, password, policy);
        // The clock can be swapped in the policy, so the lock can be tested without real waiting.
        const QDateTime now = policy.now ? policy.now() : QDateTime::currentDateTime();
        ensureLoginFailTable(rights);

        // A user id that failed lately waits before any password of it is looked at.
        {
            // A user id with no ID_LoginFail row, or with no LastFail, is never locked.
            QSqlQuery f = rights.query(QStringLiteral("Select FailCount, LastFail From ID_LoginFail Where UserID = ?"), {id});
            if (f.next()) {
                const int failures = f.value(0).toInt();
                const QDateTime last = ToDateTime(f.value(1));
                // The lock ends at LastFail plus the delay for the recorded count: after 2
                // failures, 2000 ms after the last one.
                const QDateTime until = last.isValid() ? last.addMSecs(policy.delayAfter(failures)) : QDateTime();
                if (until.isValid() && now < until) {
                    r.status = LoginResult::Locked;
                    r.waitSeconds = int(std::ceil(double(now.msecsTo(until)) / 1000.0));
                    r.message = lockedText(r.waitSeconds);
                    return r;
                }
            }
        }

        QVariant rno;
        // Starts as Wrong, so an unknown user id takes the same failure path as a wrong password.
        PwdCheck check = PwdCheck::Wrong;
        {
            QSqlQuery u = rights.query(QStringLiteral("Select RNo, UserID, UserPwd, GrpID, UserName From ID_User Where UserID = ?"), {id});
            if (u.next()) {
                check = VerifyPassword(password, text(u, "UserPwd"));
                rno = u.value(QStringLiteral("RNo"));
                r.userID = text(u, "UserID").trimmed();
                r.grpID = text(u, "GrpID").trimmed();
                r.userName = text(u, "UserName").trimmed();
            } else {
                DummyPasswordCheck(password); // an unknown id answers as slowly as a wrong password
            }
        }

        if (check == PwdCheck::Wrong) {
            // Update first. If no row exists, insert one. If the insert fails because another
            // login inserted the row at the same moment, update again, so each failure is counted
            // once.
            if (rights.exec(QStringLiteral("Update ID_LoginFail Set FailCount = FailCount + 1, LastFail = ? Where UserID = ?"), {now, id}) < 1
                && !rights.tryExec(QStringLiteral("Insert Into ID_LoginFail (UserID, FailCount, LastFail) Values (?, 1, ?)"), {id, now}))
                rights.exec(QStringLiteral("Update ID_LoginFail Set FailCount = FailCount + 1, LastFail = ? Where UserID = ?"), {now, id});
            // The count is read back after the increment, so the wait matches what was stored,
            // including failures from other workstations.
            const int failures = rights.scalar(QStringLiteral("Select FailCount From ID_LoginFail Where UserID = ?"), {id}).toInt();
            const int delay = policy.delayAfter(failures);
            if (policy.sleep)
                policy.sleep(delay);
            else
                QThread::msleep(ulong(delay));
            // Replaces r so that no user, group or name read from ID_User goes back with a
            // refusal.
            r = LoginResult{};
            r.status = LoginResult::Refused;
            r.message = kWrongLogin;
            return r;
        }
        // A good login clears the failure row, which resets the waiting to zero.
        rights.exec(QStringLiteral("Delete From ID_LoginFail Where UserID = ?"), {id});
        if (check == PwdCheck::RightUpgrade)
            upgradeStoredPassword(rights, rno, password);
        r.status = LoginResult::Ok;
        return r;
    });
    // The lambda itself never returns Failed, so a Failed result with no text gets a generic one
    // about reading the rights database.
    if (result.status == LoginResult::Failed && result.message.isEmpty())
        result.message = QStringLiteral("無法讀取權限資料庫。");
    return result;
}

QList<qmp::ProgramEntry> qmp::AllowedPrograms(DbConn &rights, const QString &grpID)
{
    return Guard(QStringLiteral("AllowedPrograms"), Reporter::Msg, [&] {
        QList<ProgramEntry> out;
        QSqlQuery q = rights.query(QStringLiteral("Select ProgID, RFlag From ID_Right Where GrpID = ? Order By ProgID"), {grpID.trimmed()});
        while (q.next()) {
            // Only rows with RFlag "N" are left out, so rows with an empty or NULL RFlag still
            // appear in the menu.
            if (text(q, "RFlag").trimmed() == u"N")
                continue;
            const QString prog = text(q, "ProgID").trimmed();
            out.append({prog, ProgramCaption(prog)});
        }
        return out;
    });
}

QString qmp::ProgramCaption(const QString &progID)
{
    // The match ignores case; every other id is shown as it is.
    if (progID.compare(QLatin1String("QMP460"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("訂席登錄作業");
    return progID;
}

QString qmp::ProgramExecutable(const QString &binDir, const QString &progID)
{
    // The dot allowed by isPlainName is refused here, so the id can only name a plain file inside
    // binDir, with no extension.
    if (!isPlainName(progID, 30) || progID.contains(QLatin1Char('.')))
        return {};
    // The file looked up is the lower-cased id, and it must exist as an executable file.
    const QFileInfo fi(QDir(binDir).filePath(progID.toLower()));
    return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
}

QString qmp::SiteMenuCntStr(const QString &iniFile)
{
    return ReadProfileString(iniFile, QStringLiteral("PARAM"), QStringLiteral("IDMENUCNT"));
}

bool qmp::WriteHandOff(const QString &iniFile, const QString &ticket, const QString &menuCntStr, QString *error)
{
    const QString param = QStringLiteral("PARAM");
    QString apid = ReadINI(iniFile, param, QStringLiteral("APID"));
    if (apid.isEmpty())
        apid = QStringLiteral("QMP");
    const QString sys = QStringLiteral("SYS"), id = QStringLiteral("ID"), ven = QStringLiteral("QX_VEN");
    // The saves stop at the first one that fails, so the settings after it keep their old values.
    const bool ok = SaveSetting(sys, id, QStringLiteral("APID"), apid)
                    && SaveSetting(sys, id, QStringLiteral("Ticket"), ticket)
                    && SaveSetting(sys, id, QStringLiteral("UserID"), QString())
                    && SaveSetting(sys, id, QStringLiteral("GrpID"), QString())
                    && SaveSetting(sys, id, QStringLiteral("IDMENUCNTSTR"), menuCntStr)
                    && SaveSetting(ven, QStringLiteral("ADOCntStr"), apid, ReadProfileString(iniFile, param, QStringLiteral("DBCNT")))
                    && SaveSetting(ven, QStringLiteral("DBPWD"), apid, ReadProfileString(iniFile, param, QStringLiteral("DBPWD")));
    if (!ok && error)
        *error = QStringLiteral("無法寫入使用者設定檔: ") + UserSettingsFile();
    return ok;
}

bool qmp::HandOffLogin(DbConn &rights, const QString &iniFile, const QString &userID, const QString &progID, QString *error)
{
    LoginResult login;
    login.status = LoginResult::Ok;
    login.userID = userID;
    // This form has no session, so on a server site HandOffLogin draws the ticket without one.
    return HandOffLogin(rights, iniFile, login, progID, error);
}

void qmp::EndLogin(DbConn &rights, const LoginResult &login)
{
    // Only server logins carry a session, and the local path has nothing to end.
    if (login.session.isEmpty())
        return;
    try {
        if (ServerLogins(rights))
            ServerEndLogin(rights, login.session);
    } catch (const QmpError &e) {
        ErrLog(QStringLiteral("EndLogin"), e); // the session ends by itself at its expiry
    }
}

bool qmp::ChangeOwnPassword(DbConn &rights, const QString &userID, const QString &oldPassword, const QString &newPassword,
                            QString *error)
{
    if (newPassword.isEmpty()) {
        *error = QStringLiteral("the password must not be empty");
        return false;
    }
    try {
        bool ok = false;
        if (ServerLogins(rights)) {
            ok = ServerChangePassword(rights, userID, oldPassword, newPassword);
        } else {
            LoginPolicy noWait;
            // The wait is skipped, but CheckLogin still records a wrong old password as a failure
            // and still refuses while the id is locked.
            noWait.sleep = [](int) {};
            ok = CheckLogin(rights, userID, oldPassword, noWait).status == LoginResult::Ok
                 && SetUserPassword(rights, userID.trimmed(), newPassword, error);
        }
        // A reason already set by SetUserPassword is kept, and only an empty one becomes the
        // wrong-login text.
        if (!ok && error && error->isEmpty())
            *error = kWrongLogin;
        return ok;
    } catch (const QmpError &e) {
        *error = e.description;
        return false;
    }
}

bool qmp::HandOffLogin(DbConn &rights, const QString &iniFile, const LoginResult &login, const QString &progID, QString *error)
{
    QString ticket;
    try {
        // The login's session is passed through, so on a server site the ticket is drawn on that
        // session.
        ticket = IssueLoginTicket(rights, login.userID, progID, TicketWorkstation(), kLoginTicketSeconds, login.session);
    } catch (const QmpError &e) {
        ErrLog(QStringLiteral("HandOffLogin"), e);
        if (error)
            *error = QStringLiteral("無法寫入登入憑證: ") + e.description;
        return false;
    }
    // The connection string written for the started program is the site's INI value.
    return WriteHandOff(iniFile, ticket, SiteMenuCntStr(iniFile), error);
}

// ---- upkeep of users and rights -------------------------------------------------------

bool qmp::AddUser(DbConn &rights, const QString &userID, const QString &grpID, const QString &userName,
                  const QString &password, QString *error)
{
    if (!isPlainName(userID, 20) || !isPlainName(grpID, 20)) {
        *error = QStringLiteral("user and group ids are 1 to 20 letters, digits, '_', '.' or '-'");
        return false;
    }
    if (password.isEmpty()) {
        *error = QStringLiteral("the password must not be empty");
        return false;
    }
    try {
        // An existing user id is refused rather than overwritten; passwords are changed with
        // SetUserPassword.
        if (rights.scalar(QStringLiteral("Select count(*) From ID_User Where UserID = ?"), {userID}).toInt() > 0) {
            *error = QStringLiteral("user %1 exists already (use passwd)").arg(userID);
            return false;
        }
        rights.exec(QStringLiteral("Insert Into ID_User (UserID, UserPwd, GrpID, UserName) Values (?, ?, ?, ?)"),
                    {userID, HashPassword(password), grpID, userName});
        return true;
    } catch (const QmpError &e) {
        *error = e.description;
        return false;
    }
}

bool qmp::SetUserPassword(DbConn &rights, const QString &userID, const QString &password, QString *error)
{
    if (password.isEmpty()) {
        *error = QStringLiteral("the password must not be empty");
        return false;
    }
    try {
        // No updated row means no such user; the failure table is then left untouched.
        if (rights.exec(QStringLiteral("Update ID_User Set UserPwd = ? Where UserID = ?"), {HashPassword(password), userID}) < 1) {
            *error = QStringLiteral("no user %1").arg(userID);
            return false;
        }
        // A new password also ends the waiting after failed logins.
        ensureLoginFailTable(rights);
        rights.exec(QStringLiteral("Delete From ID_LoginFail Where UserID = ?"), {userID});
        return true;
    } catch (const QmpError &e) {
        *error = e.description;
        return false;
    }
}

bool qmp::GrantRight(DbConn &rights, const QString &grpID, const QString &progID, const QString &flags, QString *error)
{
    static const QRegularExpression six(QStringLiteral("^[YN]{6}$"));
    // Program ids follow the same rule as ProgramExecutable, so every granted id can map to an
    // executable.
    if (!isPlainName(grpID, 20) || !isPlainName(progID, 30) || progID.contains(QLatin1Char('.'))) {
        *error = QStringLiteral("group and program ids are plain names (letters, digits, '_')");
        return false;
    }
    if (!six.match(flags).hasMatch()) {
        *error = QStringLiteral("flags are six letters Y or N for run, add, delete, update, query, print (e.g. YYNYYY)");
        return false;
    }
    QVariantList f;
    // Each letter becomes its own value, in R A D U Q P order, matching the column lists below.
    // For example, "YYNYYY" lets the group run, add, update, query and print, but not delete.
    for (QChar c : flags)
        f << QString(c);
    try {
        // Updates the existing row for the group and program, and inserts one when none was there.
        if (rights.exec(QStringLiteral("Update ID_Right Set RFlag = ?, AFlag = ?, DFlag = ?, UFlag = ?, QFlag = ?, PFlag = ? "
                                       "Where GrpID = ? And ProgID = ?"),
                        f + QVariantList{grpID, progID}) < 1)
            rights.exec(QStringLiteral("Insert Into ID_Right (GrpID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) "
                                       "Values (?, ?, ?, ?, ?, ?, ?, ?)"),
                        QVariantList{grpID, progID} + f);
        return true;
    } catch (const QmpError &e) {
        *error = e.description;
        return false;
    }
}
