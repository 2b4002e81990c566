// qmpbench move --bookings N --to CONN: a SQLite site with N bookings and their children
// (about 20 rows a booking) moved to PostgreSQL, beside the server's own floor: the same rows
// written to CSV and loaded with psql's \copy. CONN names a server role that may create
// databases; the run makes two scratch databases there and drops them at the end.
// Reports rows/s of both, their ratio, and the peak resident memory of the move (getrusage of
// this process; the source is made by a child process so its memory does not count).
#include "CommandRegistry.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/base/Globals.h"
#include "core/base/QmpError.h"
#include "core/data/Schema.h"
#include "core/data/SiteMove.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

int fail(const QString &text)
{
    // Returning 1 lets callers write return fail(...) directly.
    std::fprintf(stderr, "qmpbench move: %s\n", qUtf8Printable(text));
    return 1;
}

long peakRssKb()
{
    rusage u{};
    // On Linux ru_maxrss is in kilobytes and is the process's high-water mark, so it never goes
    // down during a run.
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Child mode: the demo booking database of N bookings, its children grown to about 20 rows a booking.
int makeSource(const QString &site, int bookings)
{
    QString error;
    if (!qmp::CreateDemoSite(site, QString(), &error, bookings))
        return fail(error);
    DbConn c(QStringLiteral("source"));
    if (!c.open(QStringLiteral("Provider=SQLite;Data Source=") + site + QStringLiteral("/DAT/QMPDATA.DB")))
        return fail(c.lastError());
    // The goal is 20 rows per booking across all booking tables, e.g. 100000 bookings give 2000000
    // rows.
    const qint64 goal = qint64(bookings) * 20;
    auto total = [&] {
        qint64 n = 0;
        // Sums count(*) over every table of the booking schema, not only the items.
        for (const qmp::Table &t : qmp::SchemaTables(qmp::SchemaSet::Booking))
            n += c.scalar(QStringLiteral("SELECT count(*) FROM ") + t.name).toLongLong();
        return n;
    };
    // More dishes per booking: copies of the dishes already there, until the goal is reached.
    for (qint64 n = total(); n < goal;) {
        const qint64 items = c.scalar(QStringLiteral("SELECT count(*) FROM RSVTRITEM")).toLongLong();
        // With no item rows to copy the loop could never reach the goal, so it stops short of it.
        if (items == 0) break;
        // Copies up to goal - n existing item rows with ItemNo raised by 100, so each round at
        // most doubles the table; e.g. at 1500000 of 2000000 it adds at most 500000 rows, and the
        // recount decides whether another round is needed.
        c.exec(QStringLiteral("INSERT INTO RSVTRITEM (StoreID, RsvCode, ItemNo, ItemName, ItemType, ForeignName, KPtype, ItemCode, Remark, "
                              "DscpName, FileDate) SELECT StoreID, RsvCode, ItemNo + 100, ItemName, ItemType, ForeignName, KPtype, ItemCode, "
                              "Remark, DscpName, FileDate FROM RSVTRITEM LIMIT ?"), {goal - n});
        n = total();
    }
    std::printf("source: %lld rows\n", static_cast<long long>(total()));
    return 0;
}

QString csvValue(const QVariant &v)
{
    // A null becomes an empty unquoted field, which PostgreSQL's CSV format loads as NULL, unlike
    // a quoted empty string.
    if (v.isNull())
        return {};
    // Doubles get 17 significant digits so the loaded value equals the read one.
    QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // Embedded quotes are doubled and the whole value quoted, e.g. a"b becomes "a""b".
    return QLatin1Char('"') + s + QLatin1Char('"');
}

int runMove(const QStringList &args)
{
    const int bookings = qmp::OptionValue(args, QStringLiteral("--bookings"), QStringLiteral("100000")).toInt();
    const QString makeDir = qmp::OptionValue(args, QStringLiteral("--make-source"));
    // Child mode: only builds the source and exits, without touching the server.
    if (!makeDir.isEmpty())
        return makeSource(makeDir, bookings);
    const QString server = qmp::OptionValue(args, QStringLiteral("--to"));
    const ConnInfo info = ParseConnStr(server);
    if (info.driver != ConnInfo::Driver::PostgreSQL)
        return fail(QStringLiteral("--to \"Provider=PostgreSQL;...\" (a role that may create databases) is required"));
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql.isEmpty())
        return fail(QStringLiteral("psql not found on PATH (Debian package postgresql-client)"));

    QTemporaryDir tmp;
    const QString site = tmp.path() + QStringLiteral("/site");
    std::printf("making a SQLite site with %d bookings (child process)...\n", bookings);
    std::fflush(stdout);
    {
        QProcess child;
        // Forwarded channels let the child's progress lines show in this process's output.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("move"), QStringLiteral("--make-source"), site, QStringLiteral("--bookings"), QString::number(bookings)});
        // -1 waits with no time limit; a failed wait or a non-zero exit stops the run before any
        // database is made.
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return fail(QStringLiteral("the source could not be made"));
    }
    gvErrFile = site + QStringLiteral("/LOG/QMPBENCH.ERR");

    // Two scratch databases on the server: one for the move, one for the floor.
    DbConn admin(QStringLiteral("bench_admin"));
    if (!admin.open(server))
        return fail(admin.lastError());
    // The process id keeps the scratch names of runs going at the same time apart.
    const QString base = QStringLiteral("qmpbench_move_%1").arg(QCoreApplication::applicationPid());
    const QString names[] = {base + QStringLiteral("_a"), base + QStringLiteral("_b")};
    auto dbOf = [&](const QString &name) {
        ConnInfo i = info;
        // The target connection is the parsed --to one with only the database name replaced; host,
        // user and password are passed through QuoteConnValue.
        return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
            .arg(qmp::QuoteConnValue(i.host)).arg(i.port).arg(name, qmp::QuoteConnValue(i.user), qmp::QuoteConnValue(i.password));
    };
    for (const QString &n : names)
        admin.exec(QStringLiteral("CREATE DATABASE ") + n); // a name of digits and letters made here
    struct Drop
    {
        DbConn &c;
        const QString *names;
        // The destructor drops both scratch databases on every return below, early failures and
        // the QmpError path included; the source and target connections in the try block are
        // closed before it runs, since PostgreSQL will not drop a database that is still in use.
        ~Drop() { for (int i = 0; i < 2; ++i) c.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + names[i]); }
    } drop{admin, names};

    int rc = 0;
    try {
        DbConn src(QStringLiteral("bench_src"));
        if (!src.open(QStringLiteral("Provider=SQLite;Data Source=") + site + QStringLiteral("/DAT/QMPDATA.DB")))
            return fail(src.lastError());
        const long rssBefore = peakRssKb();

        // The move.
        double moveSec = 0;
        qint64 rows = 0;
        {
            DbConn to(QStringLiteral("bench_to"));
            if (!to.open(dbOf(names[0])))
                return fail(to.lastError());
            qmp::MoveOptions o;
            QElapsedTimer t;
            qint64 last = 0;
            // Called once per table: it adds the table's rows to the total and prints the time
            // since the previous table.
            o.progress = [&](const QString &table, const qmp::TableSum &s) {
                rows += s.rows;
                const qint64 now = t.elapsed();
                std::printf("  %-12s %9lld rows %8.2f s\n", qUtf8Printable(table), static_cast<long long>(s.rows), double(now - last) / 1000.0);
                last = now;
                std::fflush(stdout);
            };
            // The timer starts just before the move, so the first table's interval begins there.
            t.start();
            qmp::MoveDatabase(src, to, qmp::SchemaSet::Booking, o);
            moveSec = double(t.nsecsElapsed()) / 1e9;
        }
        // Since ru_maxrss only rises, this peak covers everything up to now, the move included.
        const long rssPeak = peakRssKb();

        // The floor: the same rows as CSV, loaded by psql's \copy (CSV writing not timed).
        double copySec = 0;
        {
            DbConn to(QStringLiteral("bench_floor"));
            if (!to.open(dbOf(names[1])))
                return fail(to.lastError());
            qmp::CreateSchema(to, qmp::SchemaSet::Booking);
            // psql takes the server, role, password and database from these standard variables, so
            // none of them appears on its command line.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGHOST"), info.host);
            env.insert(QStringLiteral("PGPORT"), QString::number(info.port));
            env.insert(QStringLiteral("PGUSER"), info.user);
            env.insert(QStringLiteral("PGPASSWORD"), info.password);
            env.insert(QStringLiteral("PGDATABASE"), names[1]);
            for (const qmp::Table &t : qmp::SchemaTables(qmp::SchemaSet::Booking)) {
                QStringList cols;
                for (const qmp::Column &c : t.columns) cols << c.name;
                const QString csv = tmp.path() + QLatin1Char('/') + t.name + QStringLiteral(".csv");
                {
                    QFile f(csv);
                    if (!f.open(QIODevice::WriteOnly))
                        return fail(QStringLiteral("cannot write ") + csv);
                    // Columns follow the schema order, the same list given to \copy, so every CSV
                    // field lands in its column.
                    QSqlQuery q = src.query(QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t.name);
                    QString line;
                    while (q.next()) {
                        line.clear();
                        for (int i = 0; i < cols.size(); ++i) {
                            if (i) line += QLatin1Char(',');
                            line += csvValue(q.value(i));
                        }
                        line += QLatin1Char('\n');
                        f.write(line.toUtf8());
                    }
                }
                QProcess p;
                p.setProcessEnvironment(env);
                // Only psql's error output is forwarded; its standard output is left unforwarded.
                p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                // The timer covers only the psql run; writing the CSV above is outside it.
                QElapsedTimer t2;
                t2.start();
                // -X skips the startup file, -q keeps psql quiet, and ON_ERROR_STOP=1 makes a
                // failed \copy end with a non-zero exit code, which the check below turns into a
                // failure.
                p.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                               QStringLiteral("-c"), QStringLiteral("\\copy %1 (%2) FROM '%3' WITH (FORMAT csv)").arg(t.name, cols.join(QStringLiteral(", ")), csv)});
                if (!p.waitForFinished(-1) || p.exitCode() != 0)
                    return fail(QStringLiteral("psql \\copy of ") + t.name + QStringLiteral(" failed"));
                copySec += double(t2.nsecsElapsed()) / 1e9;
                QFile::remove(csv);
            }
        }
        // Both rates divide the row count reported by the move, so they compare the same amount of
        // data.
        std::printf("move       : %lld rows in %.2f s = %.0f rows/s (copied, identity counters set, every table read back and checksummed)\n",
                    static_cast<long long>(rows), moveSec, double(rows) / moveSec);
        std::printf("psql \\copy : %lld rows in %.2f s = %.0f rows/s (CSV load only)\n", static_cast<long long>(rows), copySec,
                    double(rows) / copySec);
        std::printf("ratio move / copy = %.2f (goal <= 2)\n", moveSec / copySec);
        std::printf("peak RSS: %.1f MB before the move, %.1f MB after it (goal <= 300 MB)\n", rssBefore / 1024.0, rssPeak / 1024.0);
        // 300 MB is 300 * 1024 KB; going over still prints every result but ends with exit code 2.
        if (rssPeak > 300 * 1024)
            rc = 2;
    } catch (const QmpError &e) {
        // Drop's destructor still removes both scratch databases on this path.
        return fail(e.description);
    }
    return rc;
}
} // namespace

static const qmp::RegisterCommand reg("move", "--bookings N --to \"<PostgreSQL connection string of a role that may create databases>\"", runMove);
