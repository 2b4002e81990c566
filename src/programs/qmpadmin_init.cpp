// qmpadmin init --db CONN [--set booking|msg|rights|stock]
#include "CommandRegistry.h"
#include "core/data/DbConn.h"
#include "core/base/Logs.h"
#include "core/data/Schema.h"
#include <cstdio>

// --set defaults to booking, and msg, rights and stock pick the other schema sets. Any other word
// exits with 64 before a connection is opened.
static int runInit(const QStringList &args)
{
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const QString which = qmp::OptionValue(args, QStringLiteral("--set"), QStringLiteral("booking"));
    if (db.isEmpty()) {
        std::fprintf(stderr, "qmpadmin init: --db \"<connection string>\" is required\n");
        return 64;
    }
    qmp::SchemaSet set = qmp::SchemaSet::Booking;
    if (which == u"msg") set = qmp::SchemaSet::Message;
    else if (which == u"rights") set = qmp::SchemaSet::Rights;
    else if (which == u"stock") set = qmp::SchemaSet::Stock;
    else if (which != u"booking") {
        std::fprintf(stderr, "qmpadmin init: unknown --set %s\n", qUtf8Printable(which));
        return 64;
    }
    // Both the open failure and the success line print the connection through MaskConnStr rather
    // than as given. An open or schema failure exits with 1.
    DbConn c(QStringLiteral("init"));
    if (!c.open(db, true)) {
        std::fprintf(stderr, "qmpadmin init: cannot open %s: %s\n", qUtf8Printable(MaskConnStr(db)), qUtf8Printable(c.lastError()));
        return 1;
    }
    try {
        // CreateSchema reports failure by throwing QmpError, and its description becomes the
        // printed reason.
        qmp::CreateSchema(c, set);
    } catch (const QmpError &e) {
        std::fprintf(stderr, "qmpadmin init: %s\n", qUtf8Printable(e.description));
        return 1;
    }
    std::printf("schema %s ready on %s\n", qUtf8Printable(which), qUtf8Printable(MaskConnStr(db)));
    return 0;
}

static const qmp::RegisterCommand reg("init", "--db \"<connection string>\" [--set booking|msg|rights|stock]", runInit);
