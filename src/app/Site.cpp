/*
 * Finds a site's booking database through DAT/IDPARAM.INI below the site folder and opens it on
 * the global connection.
 */
#include "Site.h"
#include "Connection.h"
#include "DbConn.h"
#include "Globals.h"
#include "IniFile.h"
#include "Passwords.h"
#include <QDir>
#include <cstdio>

QString qmp::SiteIniFile(const QString &site)
{
    return site + QStringLiteral("/DAT/IDPARAM.INI");
}

QString qmp::SiteBookingConnStr(const QString &site)
{
    const QString ini = SiteIniFile(site);
    const QString cs = ReadProfileString(ini, QStringLiteral("PARAM"), QStringLiteral("DBCNT"));
    if (cs.isEmpty())
        return {};
    // The key comes from the site's own INI here, not from gvIniFile as in DbPwdKey.
    QString key = ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBPWDKEY"));
    if (key.isEmpty()) key = QStringLiteral("QX_VEN");
    return MergePassword(cs, UnscrambleDbPwd(ReadProfileString(ini, QStringLiteral("PARAM"), QStringLiteral("DBPWD")), key));
}

bool qmp::OpenSiteDb(const QString &site, const QString &db)
{
    // Relative data sources are relative to BIN, as for the programs themselves.
    if (!site.isEmpty())
        QDir::setCurrent(site + QStringLiteral("/BIN"));
    // An explicit db string is used as given, without the INI lookup.
    const QString cs = db.isEmpty() ? SiteBookingConnStr(site) : db;
    if (cs.isEmpty()) {
        std::fprintf(stderr, "no booking database: %s has no PARAM/DBCNT\n", qUtf8Printable(SiteIniFile(site)));
        return false;
    }
    if (!gvCnn.open(cs)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qUtf8Printable(MaskConnStr(cs)), qUtf8Printable(gvCnn.lastError()));
        return false;
    }
    // Runs only after the open succeeded.
    SetDBType(&gvCnn);
    return true;
}
