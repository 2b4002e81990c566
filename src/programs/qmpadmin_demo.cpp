// qmpadmin demo --site DIR [--db CONN]
#include "CommandRegistry.h"
#include "DemoData.h"
#include "Globals.h"
#include <QDir>
#include <cstdio>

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
    if (!qmp::CreateDemoSite(dir, qmp::OptionValue(args, QStringLiteral("--db")), &error)) {
        std::fprintf(stderr, "qmpadmin demo: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::printf("demo site ready in %s\n", qUtf8Printable(dir));
    return 0;
}

static const qmp::RegisterCommand reg("demo", "--site DIR [--db \"<connection string>\"]", runDemo);
