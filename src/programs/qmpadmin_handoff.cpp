// qmpadmin handoff --site DIR --user ID: writes the start-up hand-off of the
// menu launcher into the per-user settings store (for scripted starts).
#include "CommandRegistry.h"
#include "IniFile.h"
#include "Site.h"
#include "UserSettings.h"
#include <QDir>
#include <cstdio>

// Copies the site INI's application id, menu connection string, database connection string and
// password into the per-user settings store, along with the user and group given. The id, user,
// group and menu string go under SYS/ID; the connection string and password go under QX_VEN, keyed
// by the application id.
static int runHandoff(const QStringList &args)
{
    const QString site = QDir(qmp::OptionValue(args, QStringLiteral("--site"))).absolutePath();
    const QString user = qmp::OptionValue(args, QStringLiteral("--user"));
    const QString group = qmp::OptionValue(args, QStringLiteral("--group"));
    const QString ini = qmp::SiteIniFile(site);
    // QDir of an empty string is the current directory, so without --site the check passes only if
    // the current directory holds the INI.
    if (user.isEmpty() || !QFile::exists(ini)) {
        std::fprintf(stderr, "qmpadmin handoff: --site DIR (with DAT/IDPARAM.INI) and --user ID are required\n");
        return 64;
    }
    QString apid = ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("APID"));
    // An INI without APID falls back to QMP, and that same id is the key the connection string and
    // password are stored under below.
    if (apid.isEmpty()) apid = QStringLiteral("QMP");
    const QString sys = QStringLiteral("SYS"), id = QStringLiteral("ID"), ven = QStringLiteral("QX_VEN");
    // The writes are chained with &&, so the first failure skips the rest and those already saved
    // stay. GrpID is written even without --group, as an empty value.
    const bool ok = SaveSetting(sys, id, QStringLiteral("APID"), apid)
                    && SaveSetting(sys, id, QStringLiteral("UserID"), user)
                    && SaveSetting(sys, id, QStringLiteral("GrpID"), group)
                    && SaveSetting(sys, id, QStringLiteral("IDMENUCNTSTR"), qmp::ReadProfileString(ini, QStringLiteral("PARAM"), QStringLiteral("IDMENUCNT")))
                    && SaveSetting(ven, QStringLiteral("ADOCntStr"), apid, qmp::ReadProfileString(ini, QStringLiteral("PARAM"), QStringLiteral("DBCNT")))
                    && SaveSetting(ven, QStringLiteral("DBPWD"), apid, qmp::ReadProfileString(ini, QStringLiteral("PARAM"), QStringLiteral("DBPWD")));
    if (!ok) {
        std::fprintf(stderr, "qmpadmin handoff: cannot write %s\n", qUtf8Printable(qmp::UserSettingsFile()));
        return 1;
    }
    return 0;
}

static const qmp::RegisterCommand reg("handoff", "--site DIR --user ID [--group GRP]", runHandoff);
