#pragma once
// The demo site: a hotel's settings, message texts, rights, stock data and a
// booking database with halls, codes, set menus and several hundred bookings.
#include <QDate>
#include <QString>

class DbConn;

namespace qmp {
struct DemoUser { const char *id; const char *group; const char *password; const char *name; };
// The demo users (also written in the README).
extern const DemoUser kDemoUsers[];
extern const int kDemoUserCount;

// Creates the site folder (BIN, DAT, LOG, BAK), its INI, message, rights and
// stock databases, and the booking database (SQLite in DAT unless bookingDb is
// given). Returns false with the reason in error.
bool CreateDemoSite(const QString &site, const QString &bookingDb, QString *error, int bookings = 400);
// The site's four databases: empty = the embedded file of the demo site. CreateDemoSite with a
// bookingDb puts all four there (a shared server holds the users and stock of every desk too).
struct DemoDatabases { QString booking, message, rights, stock; };
bool CreateDemoSite(const QString &site, const DemoDatabases &dbs, QString *error, int bookings = 400);
// Fills an empty booking database (schema already made) with the demo data of
// the given day; seed makes it repeatable. Raises QmpError on failure.
void FillDemoBookingDb(DbConn &c, const QDate &today, int bookings = 400, quint32 seed = 460);
// Fills rights and stock databases (the message texts: FillDemoMessages, core/data/Messages.h).
void FillDemoRights(DbConn &c);
void FillDemoStock(DbConn &c);
}
