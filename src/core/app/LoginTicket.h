#pragma once
// The one-time login ticket that carries a login of the menu launcher over to the
// program it starts.
//
// The launcher, after a good login, draws 32 random bytes, keeps only their SHA-256
// in the rights database (ID_LoginTicket: hash, user, program, workstation, expiry
// by the database's clock) and leaves the token itself in the per-user settings
// store. The started program takes the token out of the store and consumes the
// ticket in one statement: a ticket serves one start only, of the program and on
// the workstation it was drawn for, and only until it expires. Who the user is
// comes from the ticket; the group then comes from ID_User, never from the store.
#include <QString>

class DbConn;

namespace qmp {

// How long a ticket may wait for its program, in seconds.
constexpr int kLoginTicketSeconds = 60;

// The workstation name that tickets are drawn for and checked against (gvWorkstation,
// or the computer name before InitGlobal has run).
QString TicketWorkstation();

// Draws a ticket for userID to start progID on workstation and returns its token (43
// characters, base64url of 32 random bytes). Expired tickets of every user are removed
// on the way. Creates the ticket table when the rights database lacks it. Raises QmpError.
// Where the server keeps the logins (ServerLogins.h) a ticket is drawn only for the login
// session the server handed out after checking the password (LoginResult::session); userID
// is then taken from that session, and without one the draw is refused.
QString IssueLoginTicket(DbConn &rights, const QString &userID, const QString &progID, const QString &workstation,
                         int validSeconds = kLoginTicketSeconds, const QString &session = QString());

struct TicketCheck
{
    enum Status {
        Ok,
        Unknown,           // no such ticket: never drawn, already used, or no token at all
        Expired,
        OtherProgram,
        OtherWorkstation
    };
    Status status = Unknown;
    QString userID;        // Ok: the user the ticket was drawn for
};

// Consumes the ticket of token: whatever the outcome, a ticket presented once is gone.
// Expired tickets of every user are removed as well. Raises QmpError.
TicketCheck ConsumeLoginTicket(DbConn &rights, const QString &token, const QString &progID, const QString &workstation);

// A short text of a status for the activity log.
QString TicketStatusText(TicketCheck::Status status);

// Takes the launcher's hand-off out of the per-user store: returns the token and
// clears the token, user, group and rights-database values there, so that nothing of
// it survives this start, whatever ends it.
QString TakeLoginTicket();
}
