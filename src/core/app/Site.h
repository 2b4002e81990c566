#pragma once
// A site folder as installed at a hotel:
//   BIN/  the programs and the message database IDMSG.MDB
//   DAT/  IDPARAM.INI, the database files, templates
//   LOG/  activity and error logs
// IDPARAM.INI names the shared databases for the administrator tools and the
// menu launcher: "PARAM"/"DBCNT" (booking database, without password),
// "PARAM"/"DBPWD" (its password, scrambled), "PARAM"/"IDMENUCNT" (rights database)
// and "PARAM"/"WNLCNT" (stock database). Relative file names in them are taken
// from the BIN folder, which is the programs' working folder.
#include "core/data/Schema.h"
#include <QString>

class DbConn;

namespace qmp {
QString SiteIniFile(const QString &site);
// Booking connection string of a site with its password merged in.
QString SiteBookingConnStr(const QString &site);
// Connection string of one of the site's four databases as its INI names them: booking (DBCNT with
// the password of DBPWD merged), message (IDMSG: a file in BIN, or a connection string), rights
// (IDMENUCNT) and stock (WNLCNT). Relative file names are relative to BIN.
QString SiteConnStr(const QString &site, SchemaSet set);
// Points the site's INI entry of the set at connStr, keeping the previous entry as a comment; the
// booking password goes scrambled into DBPWD, apart from DBCNT. False when the INI cannot be written.
bool SetSiteConnStr(const QString &site, SchemaSet set, const QString &connStr);
// Opens gvCnn on the site's booking database (or on db when not empty), sets
// the kind settings; prints the reason to stderr and returns false on failure.
bool OpenSiteDb(const QString &site, const QString &db = QString());
}
