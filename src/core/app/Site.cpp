/*
 * Reads and writes a site's database entries in DAT/IDPARAM.INI. The booking connection string is
 * stored split: DBCNT holds it without its password, and DBPWD holds the password scrambled under
 * the DBPWDKEY key or a fixed default. Reading merges the two and writing splits them again.
 * OpenSiteDb moves the process's current folder to BIN before opening, so relative data sources
 * resolve there and stay that way afterwards.
 */
#include "core/app/Site.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/app/Passwords.h"
#include <QDir>
#include <cstdio>

QString qmp::SiteIniFile(const QString &site)
{
    return site + QStringLiteral("/DAT/IDPARAM.INI");
}

QString qmp::SiteBookingConnStr(const QString &site)
{
    const QString ini = SiteIniFile(site);
    // An empty DBCNT gives an empty string, which OpenSiteDb reports as a site with no booking
    // database.
    const QString cs = ReadProfileString(ini, QStringLiteral("PARAM"), QStringLiteral("DBCNT"));
    if (cs.isEmpty())
        return {};
    QString key = ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBPWDKEY"));
    // The same default key is used by SetSiteConnStr and CreateEmptySite, so a password scrambled
    // by either is unscrambled here.
    if (key.isEmpty()) key = QStringLiteral("QX_VEN");
    return MergePassword(cs, UnscrambleDbPwd(ReadProfileString(ini, QStringLiteral("PARAM"), QStringLiteral("DBPWD")), key));
}

bool qmp::OpenSiteDb(const QString &site, const QString &db)
{
    // Relative data sources are relative to BIN, as for the programs themselves.
    if (!site.isEmpty())
        QDir::setCurrent(site + QStringLiteral("/BIN"));
    const QString cs = db.isEmpty() ? SiteBookingConnStr(site) : db;
    if (cs.isEmpty()) {
        std::fprintf(stderr, "no booking database: %s has no PARAM/DBCNT\n", qUtf8Printable(SiteIniFile(site)));
        return false;
    }
    // The kind settings are set only after a successful open; on failure the password is masked in
    // the message.
    if (!gvCnn.open(cs)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qUtf8Printable(MaskConnStr(cs)), qUtf8Printable(gvCnn.lastError()));
        return false;
    }
    SetDBType(&gvCnn);
    return true;
}

QString qmp::SiteConnStr(const QString &site, SchemaSet set)
{
    const QString ini = SiteIniFile(site);
    switch (set) {
    case SchemaSet::Booking:
        return SiteBookingConnStr(site);
    case SchemaSet::Message: {
        // A value without "Provider=" (in any case) is a SQLite file name: "IDMSG.MDB" becomes
        // "Provider=SQLite;Data Source=IDMSG.MDB".
        QString name = ReadProfileString(ini, QStringLiteral("PARAM"), QStringLiteral("IDMSG"));
        if (name.isEmpty())
            name = QStringLiteral("IDMSG.MDB");
        return name.contains(QLatin1String("Provider="), Qt::CaseInsensitive) ? name : QStringLiteral("Provider=SQLite;Data Source=") + name;
    }
    case SchemaSet::Rights:
        return ReadProfileString(ini, QStringLiteral("PARAM"), QStringLiteral("IDMENUCNT"));
    case SchemaSet::Stock:
        return ReadProfileString(ini, QStringLiteral("PARAM"), QStringLiteral("WNLCNT"));
    }
    // Reached only for a value outside the four sets.
    return {};
}

bool qmp::SetSiteConnStr(const QString &site, SchemaSet set, const QString &connStr)
{
    const QString ini = SiteIniFile(site);
    const QString param = QStringLiteral("PARAM");
    switch (set) {
    case SchemaSet::Booking: {
        QString key = ReadINI(ini, param, QStringLiteral("DBPWDKEY"));
        if (key.isEmpty()) key = QStringLiteral("QX_VEN");
        // Because of &&, DBPWD is left untouched when DBCNT cannot be written.
        return WriteINIKeepOld(ini, param, QStringLiteral("DBCNT"), StripPassword(connStr))
               && WriteINIKeepOld(ini, param, QStringLiteral("DBPWD"), ScrambleDbPwd(ParseConnStr(connStr).password, key));
    }
    case SchemaSet::Message: return WriteINIKeepOld(ini, param, QStringLiteral("IDMSG"), connStr);
    case SchemaSet::Rights: return WriteINIKeepOld(ini, param, QStringLiteral("IDMENUCNT"), connStr);
    case SchemaSet::Stock: return WriteINIKeepOld(ini, param, QStringLiteral("WNLCNT"), connStr);
    }
    return false;
}
