/*
 * Issues and consumes one-time login tickets that carry a launcher login over to a started
 * program. When ServerLogins reports server-kept logins, both steps go to ServerIssueTicket and
 * ServerConsumeTicket. Otherwise the rights database's ID_LoginTicket table holds the SHA-256 hex
 * of each token, with its user, program, workstation and an expiry that the database clock sets
 * and checks. The local path purges expired rows of every user on each issue and consume.
 * TakeLoginTicket reads the token out of the per-user settings and blanks the hand-off values
 * there.
 */
#include "core/app/LoginTicket.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "core/data/Schema.h"
#include "core/app/ServerLogins.h"
#include "core/app/Startup.h"
#include "core/base/UserSettings.h"
#include <QByteArray>
#include <QCryptographicHash>
#include <QSqlQuery>
#include <openssl/rand.h>

namespace {
// Raw token length: base64url without padding turns 32 bytes into 43 characters, which tokenBytes
// checks.
constexpr int kTokenBytes = 32;
const QString kTable = QStringLiteral("ID_LoginTicket");

// The database's own clock, in UTC: the launcher and the started program may differ in
// time zone settings, and neither can move the expiry by its local clock.
QString nowUtc(const DbConn &c)
{
    // Returns SQL text that is spliced into statements, not a value. PostgreSQL converts now() to
    // a UTC timestamp and SQLite's datetime('now') is already UTC, so Expires is written and
    // compared in one time base.
    return c.isPg() ? QStringLiteral("(now() AT TIME ZONE 'UTC')") : QStringLiteral("datetime('now')");
}

// The token as raw bytes; empty when it is not the base64url form of 32 bytes.
QByteArray tokenBytes(const QString &token)
{
    // Only 43 characters can decode to 32 bytes without padding: ten 3-byte groups make 40
    // characters and the last 2 bytes make 3. Any other length, empty included, yields an empty
    // array, which callers read as Unknown.
    const QByteArray text = token.trimmed().toLatin1();
    if (text.size() != 43)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                                                  | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kTokenBytes)
        return {};
    return decoded.decoded;
}

QString hashOf(const QByteArray &bytes)
{
    // Issue and consume both hash the decoded bytes, so spaces around the token text do not change
    // the key that is looked up.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool ticketTableExists(DbConn &rights)
{
    // The table counts as present when its TicketHash column is. Issue then creates it from the
    // Rights schema, while consume treats a missing table as no ticket.
    return qmp::ColumnExists(rights, QStringLiteral("TicketHash"), kTable);
}

void removeExpired(DbConn &rights)
{
    rights.exec(QStringLiteral("DELETE FROM ID_LoginTicket WHERE Expires <= ") + nowUtc(rights));
}
}

QString qmp::TicketWorkstation()
{
    // Falls back to the computer name while gvWorkstation is still empty, so launcher and started
    // program can name the same workstation.
    return gvWorkstation.isEmpty() ? GetComputerName() : gvWorkstation;
}

QString qmp::IssueLoginTicket(DbConn &rights, const QString &userID, const QString &progID, const QString &workstation,
                              int validSeconds, const QString &session)
{
    // With server-kept logins, an empty session or an empty reply ends in QmpError, and userID is
    // not used on this path.
    if (ServerLogins(rights)) {
        const QString token = session.isEmpty() ? QString() : ServerIssueTicket(rights, session, progID, workstation, validSeconds);
        if (token.isEmpty())
            throw QmpError(-1, QStringLiteral("登入已失效，請重新登入。"));
        return token;
    }
    if (!ticketTableExists(rights))
        CreateSchema(rights, SchemaSet::Rights);
    QByteArray bytes(kTokenBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), kTokenBytes) != 1)
        throw QmpError(-1, QStringLiteral("no random bytes for the login ticket"));
    const QString token =
        QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QString hash = hashOf(bytes);
    // Wipes the raw bytes once the token text and the hash are derived.
    bytes.fill('\0');

    removeExpired(rights);
    // The expiry is the database's now plus validSeconds. SQLite gets a modifier such as "+60
    // seconds" for 60, or "-5 seconds" for -5, which makes a ticket that is already expired.
    if (rights.isPg())
        rights.exec(QStringLiteral("INSERT INTO ID_LoginTicket (TicketHash, UserID, ProgID, Workstation, Expires) "
                                   "VALUES (?, ?, ?, ?, (now() AT TIME ZONE 'UTC') + CAST(? AS integer) * interval '1 second')"),
                    {hash, userID.trimmed(), progID.trimmed(), workstation, validSeconds});
    else
        rights.exec(QStringLiteral("INSERT INTO ID_LoginTicket (TicketHash, UserID, ProgID, Workstation, Expires) "
                                   "VALUES (?, ?, ?, ?, datetime('now', ?))"),
                    {hash, userID.trimmed(), progID.trimmed(), workstation,
                     (validSeconds < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(qAbs(validSeconds)) + QStringLiteral(" seconds")});
    return token;
}

qmp::TicketCheck qmp::ConsumeLoginTicket(DbConn &rights, const QString &token, const QString &progID, const QString &workstation)
{
    TicketCheck out;
    // A malformed token is answered Unknown before either path touches the database.
    const QByteArray bytes = tokenBytes(token);
    if (bytes.isEmpty())
        return out;
    if (ServerLogins(rights)) {
        QString user;
        // The server's integer reply is taken as a Status. A number outside Ok..OtherWorkstation
        // becomes Unknown, and only Ok carries the user.
        out.status = TicketCheck::Status(ServerConsumeTicket(rights, token.trimmed(), progID, workstation, &user));
        if (out.status < TicketCheck::Ok || out.status > TicketCheck::OtherWorkstation)
            out.status = TicketCheck::Unknown;
        if (out.status == TicketCheck::Ok)
            out.userID = user;
        return out;
    }
    if (!ticketTableExists(rights))
        return out;
    // One statement takes the ticket away and tells what it was: of two starts with the
    // same token only one can get the row.
    QString user, prog, station;
    bool live = false, found = false;
    {
        // Expiry is decided inside the same statement by the database clock, so the row is gone
        // even when the answer is Expired.
        QSqlQuery q = rights.query(QStringLiteral("DELETE FROM ID_LoginTicket WHERE TicketHash = ? "
                                                  "RETURNING UserID, ProgID, Workstation, CASE WHEN Expires > ")
                                       + nowUtc(rights) + QStringLiteral(" THEN 1 ELSE 0 END"),
                                   {hashOf(bytes)});
        if (q.next()) {
            found = true;
            user = q.value(0).toString().trimmed();
            prog = q.value(1).toString().trimmed();
            // The workstation stays untrimmed and is later compared exactly, with letter case,
            // while the program id is trimmed and compared without case.
            station = q.value(2).toString();
            live = q.value(3).toInt() == 1;
        }
        // SQLite ends the statement's own transaction only when the statement is finished.
        q.finish();
    }
    removeExpired(rights);
    if (!found)
        return out;
    // The checks run in this order, so a ticket that is both expired and drawn for another program
    // reports Expired.
    if (!live)
        out.status = TicketCheck::Expired;
    else if (prog.compare(progID.trimmed(), Qt::CaseInsensitive) != 0)
        out.status = TicketCheck::OtherProgram;
    else if (station != workstation)
        out.status = TicketCheck::OtherWorkstation;
    else {
        out.status = TicketCheck::Ok;
        out.userID = user;
    }
    return out;
}

QString qmp::TicketStatusText(TicketCheck::Status status)
{
    switch (status) {
    case TicketCheck::Ok: return QStringLiteral("valid");
    case TicketCheck::Unknown: return QStringLiteral("unknown or used");
    case TicketCheck::Expired: return QStringLiteral("expired");
    case TicketCheck::OtherProgram: return QStringLiteral("drawn for another program");
    case TicketCheck::OtherWorkstation: return QStringLiteral("drawn on another workstation");
    }
    // Reached only for an integer outside the enumeration; the log text is then empty.
    return {};
}

QString qmp::TakeLoginTicket()
{
    const QString sys = QStringLiteral("SYS"), id = QStringLiteral("ID");
    const QString token = GetSetting(sys, id, QStringLiteral("Ticket"));
    for (const char *key : {"Ticket", "UserID", "GrpID", "IDMENUCNTSTR"})
        SaveSetting(sys, id, QString::fromLatin1(key), QString());
    return token;
}
