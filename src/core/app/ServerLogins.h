#pragma once
// Logins kept by the server on a PostgreSQL site.
//
// The desks' role is known to every desk user (its password is in the site INI), so on a
// server it must not be able to mint a login. There, checking a password, recording a failed
// login, renewing a stored hash, changing one's own password, drawing a ticket (only for a
// login the server itself checked) and consuming it are SECURITY DEFINER functions owned by
// the administrator's role with a fixed search_path; the desks' role may only execute them and
// reads neither password hashes nor tickets. PBKDF2 runs in the server with pgcrypto's hmac
// and keeps the stored form "pbkdf2-sha256$<n>$<salt>$<hash>", so a site moves without a
// password reset.
//
// The client functions in Rights.cpp and LoginTicket.cpp call these when the rights database
// has them (ServerLogins) and keep their own SQL for SQLite and for a server not yet set up.
#include <QString>

class DbConn;

namespace qmp {

// True when c is a PostgreSQL database with the login functions.
bool ServerLogins(DbConn &c);

// Creates (or replaces) the login functions, owned by adminRole, and lets deskRole execute
// the ones a desk needs. Revokes every direct right of deskRole on ID_LoginFail and
// ID_LoginTicket and on ID_User beyond reading its user ids, groups and names. Runs in the
// caller's transaction on a superuser's connection (pgcrypto is created when missing).
void CreateServerLogins(DbConn &c, const QString &adminRole, const QString &deskRole);

// Server-side calls (only where ServerLogins). Statuses: see the SQL in ServerLogins.cpp.
struct ServerLogin
{
    int status = 1;       // 0 right, 1 refused, 2 locked
    QString userID, grpID, userName;
    int failures = 0;     // refused: failures in a row now
    int waitMs = 0;       // locked: until the next try is looked at
    QString session;      // right: the token that draws program tickets for this login
};
ServerLogin ServerCheckLogin(DbConn &c, const QString &userID, const QString &password, const QString &workstation);
// A program ticket for the login of session; empty when the session is unknown, ended or
// of another workstation.
QString ServerIssueTicket(DbConn &c, const QString &session, const QString &progID, const QString &workstation,
                          int validSeconds);
// Consumes a ticket: status as TicketCheck::Status, the user on 0.
int ServerConsumeTicket(DbConn &c, const QString &token, const QString &progID, const QString &workstation,
                        QString *userID);
// The approving supervisor's user id, empty when typed is no supervisor's password.
QString ServerCheckSupervisor(DbConn &c, const QString &typed);
bool ServerChangePassword(DbConn &c, const QString &userID, const QString &oldPassword, const QString &newPassword);
int ServerLoginFailures(DbConn &c, const QString &userID);
void ServerEndLogin(DbConn &c, const QString &session);
}
