#pragma once
// Administration of a whole site: moving its databases to another database (as a site grows,
// from the embedded files to a shared server) and pointing its INI at them.
#include "core/data/SiteMove.h"
#include <QString>
#include <vector>

class DbConn;

namespace qmp {

struct SiteMoveRequest
{
    QString site;                 // site folder; empty = only `from` → `to`, no INI to rewrite
    QString from;                 // source connection string; empty = the site's own databases
    std::vector<SchemaSet> sets;  // the sets to move (with `from`: exactly one)
    QString to;                   // target connection string (the administrator's role)
    QString deskConn;             // what the site's INI is to name (the desks' role); empty = to
    MoveOptions options;
};

// Moves the sets in one transaction on the target; when booking and stock data of a site move
// together, the stock connection in the booking database's parameters (CntWNLStr) is pointed
// at the target in the same transaction. Relative file names are taken from the site's BIN.
// Raises QmpError with the reason; the target is then unchanged.
std::vector<MovedTable> MoveSiteData(const SiteMoveRequest &request);
// After the move: the site's IDPARAM.INI names the target (deskConn) for the moved sets, the
// previous entries kept as comments. False when the INI cannot be written.
bool PointSiteAt(const SiteMoveRequest &request);

// A new, empty site for a real hotel: the folders, its INI (hotel name, date form, the four
// databases), the schemas, the message texts, and one user ADMIN (group ADMIN, every right on
// the desk and the catalogue) with the given password. dbConn empty: SQLite files in the site;
// else all four databases there. Refuses a folder that already holds a site. Raises QmpError.
void CreateEmptySite(const QString &site, const QString &hotelName, const QString &dbConn, const QString &adminPassword);

// PostgreSQL roles of a site, on a connection of a superuser (or a role with CREATEROLE that
// owns the database) to the site's database, in one transaction:
//  - adminRole (LOGIN) owns the four schemas (created here as that role when missing; tables
//    of an earlier owner are handed over) and may create objects: qmpadmin init/move/backup;
//  - deskRole (LOGIN) for the workstations: read and write the booking tables, read the
//    messages and the stock, read rights and the users' ids, groups and names — and no DDL,
//    no read of password hashes, no write of users, rights, failed logins or tickets: logins
//    go through the administrator's functions (ServerLogins.h), which the role may execute.
// A role that exists gets the new password. Role names: lower-case letters, digits, "_".
// Passwords never appear in an error message. Raises QmpError.
void SetupPgRoles(DbConn &c, const QString &adminRole, const QString &adminPassword, const QString &deskRole,
                  const QString &deskPassword);
// The same for a site set up by an earlier version, whose roles exist: the login functions are
// created and the desks' role loses its direct rights on users, failed logins and tickets.
// Stored passwords stay as they are. Raises QmpError.
void UpgradePgSite(DbConn &c, const QString &adminRole, const QString &deskRole);

}
