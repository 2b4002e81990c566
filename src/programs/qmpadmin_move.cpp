// qmpadmin move: a site's databases to another database (as a site grows: from the embedded
// files to a shared PostgreSQL server).
//   qmpadmin move --from CONN --to CONN [--set booking|msg|rights|stock] [--replace]
//   qmpadmin move --site DIR [--from CONN] --to CONN [--set S] [--desk-conn CONN] [--replace]
// With --site (and no --from) the sources are the site's own databases, all four unless --set
// names one, and after the move the site's IDPARAM.INI names the target (the previous entries
// kept as comments) — or --desk-conn, the same database as the desks' role reaches it.
#include "CommandRegistry.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/QmpError.h"
#include "core/app/Site.h"
#include "core/app/SiteAdmin.h"
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

static int runMove(const QStringList &args)
{
    qmp::SiteMoveRequest r;
    const QString siteArg = qmp::OptionValue(args, QStringLiteral("--site"));
    r.site = siteArg.isEmpty() ? QString() : QDir(siteArg).absolutePath();
    r.from = qmp::OptionValue(args, QStringLiteral("--from"));
    r.to = qmp::OptionValue(args, QStringLiteral("--to"));
    r.deskConn = qmp::OptionValue(args, QStringLiteral("--desk-conn"));
    r.options.replace = args.contains(QStringLiteral("--replace"));
    const QString setArg = qmp::OptionValue(args, QStringLiteral("--set"));
    if (r.to.isEmpty() || (r.site.isEmpty() && r.from.isEmpty())) {
        std::fprintf(stderr, "qmpadmin move: --to \"<connection string>\" and --from \"<connection string>\" or --site DIR are required\n");
        return 64;
    }
    if (!setArg.isEmpty()) {
        qmp::SchemaSet s;
        if (!qmp::ParseSchemaSet(setArg, s)) {
            std::fprintf(stderr, "qmpadmin move: --set is one of booking, msg, rights, stock\n");
            return 64;
        }
        r.sets = {s};
    } else if (!r.from.isEmpty()) {
        r.sets = {qmp::SchemaSet::Booking};
    } else {
        r.sets = {qmp::SchemaSet::Booking, qmp::SchemaSet::Message, qmp::SchemaSet::Rights, qmp::SchemaSet::Stock};
    }
    if (!r.site.isEmpty()) {
        gvLogFile = r.site + QStringLiteral("/LOG/QMPADMIN.LOG");
        gvErrFile = r.site + QStringLiteral("/LOG/QMPADMIN.ERR");
    }

    QElapsedTimer timer;
    timer.start();
    qint64 rows = 0;
    r.options.progress = [&](const QString &table, const qmp::TableSum &sum) {
        rows += sum.rows;
        std::printf("  %-14s %9lld rows  checksum %s  ok\n", qUtf8Printable(table), static_cast<long long>(sum.rows),
                    qUtf8Printable(sum.hex()));
        std::fflush(stdout);
    };
    std::printf("moving to %s\n", qUtf8Printable(MaskConnStr(r.to)));
    std::fflush(stdout);
    try {
        qmp::MoveSiteData(r);
    } catch (const QmpError &e) {
        std::fprintf(stderr, "qmpadmin move: %s\nNothing was moved: the target holds what it held before, the source is unchanged.\n",
                     qUtf8Printable(e.description));
        return 1;
    }
    std::printf("moved %lld rows in %.1f s; every table's row count and checksum verified\n", static_cast<long long>(rows),
                double(timer.elapsed()) / 1000.0);
    if (!r.site.isEmpty()) {
        if (!qmp::PointSiteAt(r)) {
            std::fprintf(stderr, "qmpadmin move: the data was moved, but %s could not be written: point its entries at the target by hand\n",
                         qUtf8Printable(qmp::SiteIniFile(r.site)));
            return 1;
        }
        std::printf("%s now names %s (the previous entries are kept as comments)\n", qUtf8Printable(qmp::SiteIniFile(r.site)),
                    qUtf8Printable(MaskConnStr(r.deskConn.isEmpty() ? r.to : r.deskConn)));
    }
    return 0;
}

static const qmp::RegisterCommand reg(
    "move", "(--from \"<connection string>\" [--set booking|msg|rights|stock] | --site DIR [--set S] [--desk-conn \"<conn>\"]) "
            "--to \"<connection string>\" [--replace]",
    runMove);
