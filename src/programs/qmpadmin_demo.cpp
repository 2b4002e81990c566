// qmpadmin demo --site DIR [--db CONN] [--msg-db CONN] [--rights-db CONN] [--stock-db CONN]
#include "CommandRegistry.h"
#include "demo/DemoData.h"
#include "core/base/Globals.h"
#include <QDir>
#include <cstdio>

// Needs --site; it makes the site's LOG folder under the absolute path and points the global log
// and error files there before anything is created. The exit status is 64 for a missing argument,
// 1 with the returned error text when creation fails, and 0 otherwise.
static int runDemo(const QStringList &args)
{
    const QString site = qmp::OptionValue(args, QStringLiteral("--site"));
    if (site.isEmpty()) {
        std::fprintf(stderr, "qmpadmin demo: --site DIR is required\n");
        return 64;
    }
    const QString dir = QDir(site).absolutePath();
    QDir().mkpath(dir + QStringLiteral("/LOG"));
    gvLogFile = dir + QStringLiteral("/LOG/QMPADMIN.LOG");
    gvErrFile = dir + QStringLiteral("/LOG/QMPADMIN.ERR");
    QString error;
    // --db puts all four databases there; --msg-db, --rights-db, --stock-db name other ones.
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    // Each of the three other databases falls back to the --db value: "--db A --stock-db B" puts
    // booking, message and rights on A and stock on B.
    const qmp::DemoDatabases dbs{db, qmp::OptionValue(args, QStringLiteral("--msg-db"), db),
                                 qmp::OptionValue(args, QStringLiteral("--rights-db"), db), qmp::OptionValue(args, QStringLiteral("--stock-db"), db)};
    if (!qmp::CreateDemoSite(dir, dbs, &error)) {
        std::fprintf(stderr, "qmpadmin demo: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::printf("demo site ready in %s\n", qUtf8Printable(dir));
    return 0;
}

static const qmp::RegisterCommand reg("demo", "--site DIR [--db \"<connection string>\"] [--msg-db|--rights-db|--stock-db \"<conn>\"]", runDemo);
