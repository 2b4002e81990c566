// qmpadmin pg-setup --db CONN [--admin-role NAME] [--desk-role NAME] [--upgrade]
// --upgrade: a site set up by an earlier version gets the server's login functions; no passwords asked.
// The PostgreSQL roles of a site: one for the administrator (owns the schemas) and one for the
// desks (reads and writes bookings, no DDL). CONN: a superuser's connection to the site's
// database. The two passwords are read from standard input (administrator's first), never
// from the command line.
#include "CommandRegistry.h"
#include "core/data/DbConn.h"
#include "core/app/Passwords.h"
#include "core/base/QmpError.h"
#include "core/app/SiteAdmin.h"
#include <cstdio>
#include <unistd.h>

static int runPgSetup(const QStringList &args)
{
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const QString admin = qmp::OptionValue(args, QStringLiteral("--admin-role"), QStringLiteral("qmp_admin"));
    const QString desk = qmp::OptionValue(args, QStringLiteral("--desk-role"), QStringLiteral("qmp_desk"));
    if (db.isEmpty()) {
        std::fprintf(stderr, "qmpadmin pg-setup: --db \"<connection string of a superuser to the site's database>\" is required\n");
        return 64;
    }
    if (args.contains(QStringLiteral("--upgrade"))) {
        // A site set up by an earlier version: its roles and passwords stay, logins move into the server.
        DbConn c(QStringLiteral("pgsetup"));
        if (!c.open(db)) {
            std::fprintf(stderr, "qmpadmin pg-setup: cannot open %s: %s\n", qUtf8Printable(MaskConnStr(db)), qUtf8Printable(c.lastError()));
            return 1;
        }
        try {
            qmp::UpgradePgSite(c, admin, desk);
        } catch (const QmpError &e) {
            std::fprintf(stderr, "qmpadmin pg-setup: %s\n", qUtf8Printable(e.description));
            return 1;
        }
        std::printf("site upgraded: logins are checked by the server's functions (owned by %s); %s may only execute them\n",
                    qUtf8Printable(admin), qUtf8Printable(desk));
        return 0;
    }
    if (args.contains(QStringLiteral("--password"))) {
        std::fprintf(stderr, "qmpadmin pg-setup: passwords are read from standard input, never from the command line\n");
        return 64;
    }
    QString adminPwd, deskPwd;
    if (!qmp::ReadSecretLine(QStringLiteral("password of %1: ").arg(admin), &adminPwd)
        || !qmp::ReadSecretLine(QStringLiteral("password of %1: ").arg(desk), &deskPwd)) {
        std::fprintf(stderr, "qmpadmin pg-setup: two passwords on standard input are needed (administrator's, then the desks')\n");
        return 1;
    }
    DbConn c(QStringLiteral("pgsetup"));
    if (!c.open(db)) {
        std::fprintf(stderr, "qmpadmin pg-setup: cannot open %s: %s\n", qUtf8Printable(MaskConnStr(db)), qUtf8Printable(c.lastError()));
        return 1;
    }
    try {
        qmp::SetupPgRoles(c, admin, adminPwd, desk, deskPwd);
    } catch (const QmpError &e) {
        std::fprintf(stderr, "qmpadmin pg-setup: %s\n", qUtf8Printable(e.description));
        return 1;
    }
    std::printf("roles ready: %s (administrator, owns the schemas) and %s (desks: data only, no DDL)\n", qUtf8Printable(admin),
                qUtf8Printable(desk));
    return 0;
}

static const qmp::RegisterCommand reg("pg-setup", "--db \"<superuser connection string>\" [--admin-role NAME] [--desk-role NAME] [--upgrade]  "
                                                  "(two passwords on standard input; none with --upgrade)",
                                      runPgSetup);
