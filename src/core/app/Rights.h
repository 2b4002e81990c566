#pragma once
// Users, rights groups and passwords: the start-up rights check of a program
// started by the menu launcher (SetRight), the launcher's own login and hand-off,
// the supervisor approval and the upkeep of users and rights.
//
// The rights database holds ID_User (UserID, UserPwd, GrpID, UserName),
// ID_Right (GrpID, ProgID and the flags R A D U Q P) and ID_LoginFail (failed
// logins per user id).
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class DbConn;
class QObject;

// Takes over the menu launcher's hand-off: consumes the one-time login ticket whose
// token is in the per-user store ("SYS"/"ID"/"Ticket", see LoginTicket.h) in the rights
// database of the site (INI "PARAM"/"IDMENUCNT"), takes the user from the ticket and the
// group from ID_User, and checks that the group may run progID. Fills gvUserID, gvGrpID,
// gvMenuCntStr and gvAFlag and hides the command buttons of window that the group may
// not use. False with the reason in msg when the program must not run: no, unknown,
// used, expired or other-program ticket, unknown user, no right.
// This form takes the hand-off out of the store itself (TakeLoginTicket).
bool SetRight(const QString &progID, QString &msg, QObject *window = nullptr);
// The same with the token that start-up already took out of the store.
bool SetRight(const QString &progID, const QString &ticket, QString &msg, QObject *window = nullptr);

namespace qmp {

// The flags of one ID_Right row (NULL reads as empty).
struct RightFlags { QString r, a, d, u, q, p; };

// Hides the command buttons (by objectName: cmdAddNew, cmdQuery, cmdBrowse, cmdUpdate,
// cmdDelete, cmdPrint) that the flags do not allow; buttons the window lacks are skipped.
void HideCommandButtons(QObject *window, const RightFlags &flags);

// Start-up step of a program: SetRight with gvMsg; on refusal the stop box with the reason
// and, on the next line, the text of "ProgStopRun". True when the program may go on.
bool CheckStartRight(const QString &progID, QObject *window);
bool CheckStartRight(const QString &progID, const QString &ticket, QObject *window);

// The rights database of a development run: INI "PARAM"/"DEVMENUCNT", or the suite's
// development database when the key is not set.
QString DevMenuCntStr();

// Administrator groups ("ADMIN", "ADMINK"; exact texts).
bool IsAdminGroup(const QString &grpID);

// Supervisor approval: true when typed is the password of a user of group "ADMIN" or
// "ADMINK"; approver receives that user's id. Old-form passwords that match are
// replaced by their hash.
bool CheckSupervisorPwd(DbConn &rights, const QString &typed, QString *approver = nullptr);
// The same on the rights database of the running program (gvMenuCntStr).
bool CheckSupervisorPwd(const QString &typed, QString *approver = nullptr);

// ---- the menu launcher ------------------------------------------------------------

// Failed logins slow the next try of the same user id down: after the n-th failure in
// a row the answer waits min(base * 2^(n-1), max) ms, and until that time has passed
// since the failure every try of that id is refused without looking at the password.
struct LoginPolicy
{
    int baseDelayMs = 1000;
    int maxDelayMs = 30000;
    std::function<void(int ms)> sleep;       // default: the thread sleeps
    std::function<QDateTime()> now;          // default: the clock of this workstation
    int delayAfter(int failures) const;
};

struct LoginResult
{
    enum Status { Ok, Refused, Locked, Failed };
    Status status = Failed;
    QString userID;       // as stored in ID_User
    QString grpID;
    QString userName;
    QString message;      // what the user is told when not Ok
    int waitSeconds = 0;  // Locked: how long until the next try is looked at
    QString session;      // Ok, where the server keeps the logins: draws this login's program tickets
};

// Checks user id and password against ID_User. A wrong password and an unknown user
// get the same answer. A right password stored in the old form is replaced by its hash.
LoginResult CheckLogin(DbConn &rights, const QString &userID, const QString &password, const LoginPolicy &policy = {});

// The failures in a row recorded for a user id (0 after a successful login).
int LoginFailures(DbConn &rights, const QString &userID);

struct ProgramEntry { QString progID; QString caption; };
// The programs a group may run (ID_Right rows whose RFlag is not "N"), by program id.
QList<ProgramEntry> AllowedPrograms(DbConn &rights, const QString &grpID);
// A program's caption for the menu ("訂席登錄作業" for QMP460; else the id).
QString ProgramCaption(const QString &progID);
// The executable of a program id in binDir (id in lower case); empty when the id is not
// a plain name or no such executable exists.
QString ProgramExecutable(const QString &binDir, const QString &progID);

// The rights database named by a site's INI ("PARAM"/"IDMENUCNT"). The started programs
// read it from there too: a rights database named in the per-user store could be one
// the user made.
QString SiteMenuCntStr(const QString &iniFile);
// Writes the hand-off of a login into the per-user settings store: "SYS"/"ID" APID,
// Ticket (the token of a login ticket), IDMENUCNTSTR and "QX_VEN"/"ADOCntStr" and "DBPWD"
// of the APID, from the site's INI (APID from "PARAM"/"APID", "QMP" when not set); the
// user and group values there are emptied, nothing reads them. False with the reason in error.
bool WriteHandOff(const QString &iniFile, const QString &ticket, const QString &menuCntStr, QString *error = nullptr);
// After a good login: draws a login ticket for userID to start progID on this workstation
// and writes the hand-off with it. False with the reason in error.
bool HandOffLogin(DbConn &rights, const QString &iniFile, const QString &userID, const QString &progID,
                  QString *error = nullptr);
// The same for a login of CheckLogin: where the server keeps the logins, the ticket is drawn on
// the login's session.
bool HandOffLogin(DbConn &rights, const QString &iniFile, const LoginResult &login, const QString &progID,
                  QString *error = nullptr);
// Ends the session of a login (the launcher's log-out); nothing to do where there is none.
void EndLogin(DbConn &rights, const LoginResult &login);
// A user's own password, changed with the present one (a wrong one counts as a failed login).
bool ChangeOwnPassword(DbConn &rights, const QString &userID, const QString &oldPassword, const QString &newPassword,
                       QString *error);

// ---- upkeep of users and rights (qmpadmin user) ------------------------------------

bool AddUser(DbConn &rights, const QString &userID, const QString &grpID, const QString &userName,
             const QString &password, QString *error);
bool SetUserPassword(DbConn &rights, const QString &userID, const QString &password, QString *error);
// flags: six letters Y/N for R A D U Q P.
bool GrantRight(DbConn &rights, const QString &grpID, const QString &progID, const QString &flags, QString *error);
}
