// qmpbench scale --db CONN [--small-db CONN] [--halls 60] [--years 10] [--bookings N] [--small N]
//                [--runs R] [--rounds N] [--reuse] [--build-only] [--dump DIR] [--shots DIR] [--templates DIR]
// qmpbench scale --drop CONN
// Builds a site of many years (see qmpbench_scale.h) and a small twin (the same recent weeks
// without the older history: "<file>.small" or "<database>_small"), then times on both each path
// a clerk waits on, through the windows' own code: the start-up to the first paint with the hold
// reminder, a month of the calendar, the day grid of a busy day, a booking shown whole, a query
// for one customer and for a month, the status windows of a day and of 31 days for every hall,
// the monthly schedule, a save with its clash checks and a copy to 30 days. The two sites take
// turns, --rounds rounds of --runs runs on each, and a path's median is over all of its runs.
// The statements each path runs are captured as they run; the floor of a path is the same
// statements run bare (every value read as text; the start-up's adds a bare window drawn
// once). Prints per path
//   <path> <median ms> ratio <R> growth <G>
// (growth: the large site's median over the small one's) and last the sequential scans of the
// booking tables PostgreSQL plans for those statements (EXPLAIN of each), or "-" on SQLite.
// --dump writes the rows as COPY text files instead (to time psql's own load of them); --drop
// removes a server site and its twin. The paths' own writes are removed again, so --reuse
// finds the site as it was built.
#include "qmpbench_scale.h"
#include "qmpbench_support.h"
#include "core/booking/BookingCopy.h"
#include "core/booking/BookingRecord.h"
#include "core/booking/BookingSave.h"
#include "CommandRegistry.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/QmpError.h"
#include "core/data/SiteMove.h"
#include "core/data/StatementObserver.h"
#include "ui/booking/fmQMP460.h"
#include "ui/queries/fmQMP460Qry.h"
#include "ui/queries/fmQryBook1.h"
#include "ui/queries/fmQryBook2.h"
#include "ui/queries/fmShowKeep.h"
#include "ui/queries/fmViewSchedule.h"
#include "ui/booking/uiCalendarPages.h"
#include "ui/booking/uiQueryButtons.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

void say(const QString &s)
{
    std::fputs(qUtf8Printable(s + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}


struct Statement { QString sql; QVariantList params; };

// The statements run on gvCnn while capturing is on.
std::vector<Statement> g_captured;
bool g_capturing = false;

bool isTransactionControl(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(BEGIN|COMMIT|ROLLBACK|END)\\b"), QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

bool isRead(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(SELECT|WITH)\\b"), QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

// The write paths' floors commit as the paths do (a commit is most of a save's cost on a file
// database); the rows they add go with the paths' own.
bool g_commitFloor = false;

// The statements run bare, every value read as text; writes inside one transaction, rolled back
// unless g_commitFloor.
void runBare(const std::vector<Statement> &statements)
{
    const bool writes = std::any_of(statements.begin(), statements.end(),
                                    [](const Statement &s) { return !isRead(s.sql) && !isTransactionControl(s.sql); });
    if (writes)
        gvCnn.begin();
    qint64 cells = 0;
    for (const Statement &s : statements) {
        if (isTransactionControl(s.sql))
            continue;
        if (!isRead(s.sql)) {
            gvCnn.tryExec(s.sql, s.params);
            continue;
        }
        QSqlQuery q = gvCnn.query(s.sql, s.params);
        const int n = q.record().count();
        while (q.next())
            for (int i = 0; i < n; ++i)
                cells += q.value(i).toString().size() >= 0;
    }
    if (writes && g_commitFloor)
        gvCnn.commit();
    else if (writes)
        gvCnn.rollback();
}

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

struct PathResult
{
    QString name;
    bool wholeHistory = false;
    std::vector<double> times, floors;   // one per run, over every round
    std::vector<Statement> statements;
    double median() const { return bench::Median(times); }
    double floor() const { return bench::Median(floors); }
};

// One path: `prepare` runs untimed before each run (a fresh source for a write, say), `run` is
// timed; the statements of the last run are its floor's.
template <class Prep, class Run>
PathResult timePath(const QString &name, bool wholeHistory, int runs, Prep &&prepare, Run &&run, double extraFloorMs = 0)
{
    PathResult r{name, wholeHistory, {}, {}, {}};
    prepare(-1);
    run(-1);   // warms the statements, the file cache and the windows' first use
    std::vector<double> &t = r.times, &f = r.floors;
    for (int i = 0; i < runs; ++i) {
        prepare(i);
        g_captured.clear();
        g_capturing = true;
        QElapsedTimer e;
        e.start();
        run(i);
        t.push_back(ms(e));
        g_capturing = false;
        r.statements = g_captured;
        e.restart();
        runBare(r.statements);
        f.push_back(ms(e) + extraFloorMs);
    }
    return r;
}

// A round's runs of each path added to those of the rounds before.
void addRound(std::vector<PathResult> &all, std::vector<PathResult> &&round)
{
    if (all.empty()) {
        all = std::move(round);
        return;
    }
    for (size_t i = 0; i < all.size() && i < round.size(); ++i) {
        all[i].times.insert(all[i].times.end(), round[i].times.begin(), round[i].times.end());
        all[i].floors.insert(all[i].floors.end(), round[i].floors.begin(), round[i].floors.end());
        all[i].statements = std::move(round[i].statements);
    }
}

// A statement with "?" placeholders in PostgreSQL's "$n" form (none inside quoted text).
QByteArray dollarForm(const QString &sql)
{
    QString out;
    bool quoted = false;
    int n = 0;
    for (QChar ch : sql) {
        if (ch == u'\'')
            quoted = !quoted;
        if (ch == u'?' && !quoted)
            out += QLatin1Char('$') + QString::number(++n);
        else
            out += ch;
    }
    return out.toUtf8();
}

// EXPLAIN of each distinct statement on the server; the booking tables it would read whole.
QStringList seqScans(const std::vector<PathResult> &paths)
{
    QStringList found;
    PGconn *pg = qmp::PgConnOf(gvCnn);
    if (!pg)
        return found;
    static const QRegularExpression seq(QStringLiteral("Seq Scan on (rsvbook|rsvtritem|rsvrent|deptnote)\\b"), QRegularExpression::CaseInsensitiveOption);
    QSet<QString> seen;
    for (const PathResult &p : paths)
        for (const Statement &s : p.statements) {
            if (isTransactionControl(s.sql) || seen.contains(s.sql))
                continue;
            seen.insert(s.sql);
            std::vector<QByteArray> values;
            std::vector<const char *> ptrs;
            for (const QVariant &v : s.params) {
                const QVariant b = gvCnn.bindValue(v);
                values.push_back(b.isNull() ? QByteArray() : b.toString().toUtf8());
                ptrs.push_back(b.isNull() ? nullptr : values.back().constData());
            }
            // The pointers are taken after every value is in place (the vector may move them).
            for (size_t i = 0; i < values.size(); ++i)
                if (ptrs[i])
                    ptrs[i] = values[i].constData();
            PGresult *r = PQexecParams(pg, QByteArray("EXPLAIN " + dollarForm(s.sql)).constData(), int(ptrs.size()), nullptr,
                                       ptrs.data(), nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                say(QStringLiteral("  (no plan for: %1: %2)").arg(s.sql.simplified(), QString::fromUtf8(PQresultErrorMessage(r)).trimmed()));
            } else {
                for (int i = 0; i < PQntuples(r); ++i) {
                    const QString line = QString::fromUtf8(PQgetvalue(r, i, 0));
                    const auto m = seq.match(line);
                    if (m.hasMatch())
                        found << QStringLiteral("%1 in %2: %3").arg(m.captured(1).toUpper(), p.name, s.sql.simplified().left(160));
                }
            }
            PQclear(r);
        }
    return found;
}

// A bare window drawn once: what any program pays to show its first window.
double bareWindowMs()
{
    QElapsedTimer e;
    e.start();
    QMainWindow w;
    w.resize(1280, 860);
    w.show();
    w.grab();
    return ms(e);
}

// A path whose operation did not do its work (said on standard error); the run then fails.
bool g_failed = false;
// With --shots, the screens of the large site's paths as PNG files there.
QString g_shots;
void shot(QWidget *w, const QString &name)
{
    if (!g_shots.isEmpty())
        w->grab().save(g_shots + QLatin1Char('/') + name + QStringLiteral(".png"));
}
void need(bool done, const char *what)
{
    if (!done) {
        std::fprintf(stderr, "qmpbench scale: %s did not do its work\n", what);
        g_failed = true;
    }
}

std::vector<PathResult> timePaths(const bench::ScaleSite &site, int runs)
{
    std::vector<PathResult> out;
    const QString busyText = site.busyDay.toString(QStringLiteral("yyyy/MM/dd"));
    // The booking shown whole: the first of the busy day.
    // (Read whole and sorted: as min() or with LIMIT the server walks the code index of all years.)
    const QString shown = gvCnn.scalar(QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE BookDate = ? ORDER BY RsvCode"), {site.busyDay}).toString();
    const QString firstHall = gvCnn.scalar(QStringLiteral("SELECT TblName FROM TblInfo ORDER BY TblNo")).toString();

    fmShowKeep::execHook = [](fmShowKeep *) {};
    uiStatusFrame::execHook = [](uiStatusFrame *) {};
    const double bare = bench::Median([&] { std::vector<double> v; for (int i = 0; i < 5; ++i) v.push_back(bareWindowMs()); return v; }());

    std::unique_ptr<fmQMP460> w;
    auto noPrep = [](int) {};
    // Each start-up makes a new window; the one before is gone before it starts, as in a new process.
    out.push_back(timePath(QStringLiteral("start-up with the hold reminder"), false, runs, [&](int) { w.reset(); }, [&](int) {
        w = std::make_unique<fmQMP460>();
        w->resize(1280, 860);
        need(w->InitForm(), "the start-up");
        w->show();
        w->grab();
        need(w->queryButtons()->ShowKeepReminder(), "the hold reminder");
    }, bare));
    shot(w.get(), QStringLiteral("1-start"));
    uiCalendarPages *cal = w->calendarPages();
    out.push_back(timePath(QStringLiteral("calendar month"), false, runs, noPrep, [&](int i) {
        cal->DoCalendar(site.busyDay.addMonths(i % 2));
        need(!cal->month().days.isEmpty(), "the calendar");
    }));
    shot(w.get(), QStringLiteral("2-calendar"));
    // The busy day double-clicked in the calendar: the day page opens with its grid.
    out.push_back(timePath(QStringLiteral("day grid of a busy day"), false, runs,
                           [&](int) {
                               w->pages()->setCurrentIndex(fmQMP460::PageCalendar);
                               cal->DoCalendar(site.busyDay);
                               // The clerk sees the month (its day boxes placed) before the double click.
                               QCoreApplication::processEvents();
                           },
                           [&](int) {
                               const qmp::CalDay &d = cal->month().days[site.busyDay.day() - 1];
                               cal->fgCal_DblClick(d.row, d.col);
                               need(cal->procDate() == site.busyDay && cal->dayView().placedHalls.size() > 20, "the day grid");
                           }));
    shot(w.get(), QStringLiteral("3-day"));
    out.push_back(timePath(QStringLiteral("DataDisp"), false, runs, noPrep, [&](int) { need(w->DataDisp(shown), "DataDisp"); }));
    w->pages()->setCurrentIndex(fmQMP460::PageBooking);
    shot(w.get(), QStringLiteral("4-booking"));
    auto query = [&](const QHash<QString, QString> &boxes) {
        fmQMP460Qry::execHook = [boxes](fmQMP460Qry *q) {
            for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
                q->findChild<QLineEdit *>(it.key())->setText(it.value());
            q->cmdOK_Click();
        };
        need(w->ExecQuery() && w->resultList()->rows() > 1, "a query");
        fmQMP460Qry::execHook = nullptr;
    };
    out.push_back(timePath(QStringLiteral("query one customer"), true, runs, noPrep,
                           [&](int) { query({{QStringLiteral("txtCustNo"), site.someCustomer}}); }));
    shot(w.get(), QStringLiteral("5-query-customer"));
    const QDate monthStart(site.busyDay.year(), site.busyDay.month(), 1);
    out.push_back(timePath(QStringLiteral("query one month"), false, runs, noPrep, [&](int) {
        query({{QStringLiteral("txtDateB"), monthStart.toString(QStringLiteral("yyyy/MM/dd"))},
               {QStringLiteral("txtDateE"), monthStart.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy/MM/dd"))}});
    }));
    shot(w.get(), QStringLiteral("6-query-month"));
    {
        fmQryBook1 day;
        day.ShowForm(busyText);
        out.push_back(timePath(QStringLiteral("fmQryBook1 one day"), false, runs, noPrep, [&](int) { day.cmdQry_Click(); }));
        day.show();
        shot(&day, QStringLiteral("7-status-day"));
        // The period window of each hall in turn over the 31 days from the busy day.
        const QStringList halls = [] {
            QStringList h;
            QSqlQuery q = gvCnn.query(QStringLiteral("SELECT TblName FROM TblInfo ORDER BY TblNo"));
            while (q.next())
                h << q.value(0).toString();
            return h;
        }();
        fmQryBook2 period;
        const QString periodEnd = site.busyDay.addDays(30).toString(QStringLiteral("yyyy/MM/dd"));
        out.push_back(timePath(QStringLiteral("fmQryBook2 31 days x %1 halls").arg(halls.size()), false, runs, noPrep, [&](int) {
            for (const QString &h : halls)
                need(period.ShowForm(h, busyText, periodEnd) && period.fgList()->rows() > 1, "the period window");
        }));
        period.show();
        shot(&period, QStringLiteral("8-status-period"));
    }
    {
        fmViewSchedule schedule;
        out.push_back(timePath(QStringLiteral("monthly schedule"), false, runs, noPrep,
                               [&](int) { schedule.Fill(site.busyDay.year(), site.busyDay.month()); }));
        schedule.show();
        shot(&schedule, QStringLiteral("9-schedule"));
    }

    // Writes: each run into a day of its own far ahead, removed again afterwards.
    const QDate writeDay = site.plan.today.addDays(400);
    QStringList made;
    g_commitFloor = true;
    qmp::SaveContext ctx;
    ctx.userId = gvUserID;
    ctx.progId = QStringLiteral("QMP460");
    out.push_back(timePath(QStringLiteral("save with its clash checks"), false, runs, noPrep, [&](int i) {
        RsvBookRecord rec;
        rec.BookDate = writeDay.addDays(i + 1).toString(QStringLiteral("yyyy/MM/dd"));
        rec.TimeB = QStringLiteral("18:00");
        rec.TimeE = QStringLiteral("21:30");
        rec.TimeCode = QStringLiteral("2");
        rec.RsvType = QStringLiteral("已訂");
        rec.TblName = firstHall;
        rec.TitlePrint = QStringLiteral("規模測試");
        rec.CorpName = QStringLiteral("測試公司");
        rec.RsvName = gvUserID;
        qmp::BookingChildren kids;
        const qmp::SaveResult r = qmp::SaveNewBooking(gvCnn, rec, kids, ctx, qmp::SaveClashCheck());
        need(r.ok(), "the save");
        if (r.ok())
            made << r.code;
    }));
    QString source;
    out.push_back(timePath(QStringLiteral("copy to 30 days"), false, runs,
                           [&](int i) {
                               source = made.value(qMax(0, i + 1));
                           },
                           [&](int i) {
                               const QDate from = writeDay.addDays(100 + (i + 1) * 40);
                               qmp::CopyContext cc;
                               cc.userId = gvUserID;
                               const qmp::CopyResult r = qmp::CopyBookingToDays(gvCnn, source, from, from.addDays(29), cc);
                               need(r.ok() && r.codes.size() == 30, qUtf8Printable(QStringLiteral("the copy (%1)").arg(r.message)));
                               made << r.codes;
                           }));
    g_commitFloor = false;
    for (const QString &code : made)
        for (const char *t : {"RSVBOOK", "RSVTRITEM", "RSVRENT", "DEPTNOTE"})
            gvCnn.exec(QStringLiteral("DELETE FROM ") + QLatin1String(t) + QStringLiteral(" WHERE RsvCode = ?"), {code});
    // The server's housekeeping visits a small site's tables after a few hundred removed rows and
    // a large one's only after tens of thousands: without this the large site alone would carry
    // the rounds' removed rows, and its writes would slow over the rounds.
    if (gvCnn.isPg())
        gvCnn.exec(QStringLiteral("VACUUM RSVBOOK, RSVTRITEM, RSVRENT, DEPTNOTE, xxAPLOG, xxNO, CUST"));
    w.reset();
    fmShowKeep::execHook = nullptr;
    uiStatusFrame::execHook = nullptr;
    return out;
}

// The server database of a site and its small twin is made where missing (names of letters,
// digits and "_" only, as they are spliced into the statement).
bool serverDatabases(const QString &conn, bool drop)
{
    const ConnInfo info = ParseConnStr(conn);
    if (info.driver != ConnInfo::Driver::PostgreSQL)
        return !drop;
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!plain.match(info.database).hasMatch()) {
        std::fprintf(stderr, "qmpbench scale: the server database needs a plain lower-case name\n");
        return false;
    }
    DbConn admin(QStringLiteral("scale_admin"));
    if (!admin.open(conn + QStringLiteral(";Database=postgres"))) {
        std::fprintf(stderr, "qmpbench scale: %s\n", qUtf8Printable(admin.lastError()));
        return false;
    }
    try {
        if (drop)
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + info.database);
        else if (!admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {info.database}).isValid())
            admin.exec(QStringLiteral("CREATE DATABASE ") + info.database);
    } catch (const QmpError &e) {
        std::fprintf(stderr, "qmpbench scale: %s\n", qUtf8Printable(e.description));
        return false;
    }
    return true;
}

bool openDb(const QString &conn)
{
    gvCnn.close();
    if (!serverDatabases(conn, false) || !gvCnn.open(conn, true)) {
        std::fprintf(stderr, "qmpbench scale: %s\n", qUtf8Printable(gvCnn.lastError()));
        return false;
    }
    SetDBType(&gvCnn);
    return true;
}

// The small site's database beside the large one: "<file>.small" or "<database>_small".
QString smallConn(const QString &conn)
{
    const ConnInfo info = ParseConnStr(conn);
    if (info.driver == ConnInfo::Driver::SQLite)
        return QStringLiteral("Provider=SQLite;Data Source=") + info.file + QStringLiteral(".small");
    return conn + QStringLiteral(";Database=") + info.database + QStringLiteral("_small");
}

// A site's template folder, unless --templates names one: beside the file ("<file>.templates"),
// or for a server database in the temporary folder.
QString templateDir(const QString &conn)
{
    const ConnInfo info = ParseConnStr(conn);
    if (info.driver == ConnInfo::Driver::SQLite)
        return info.file + QStringLiteral(".templates");
    return QDir::tempPath() + QStringLiteral("/qmpbench-scale-") + info.database + QStringLiteral(".templates");
}

int runScale(const QStringList &args)
{
    if (args.contains(QStringLiteral("--drop"))) {   // the databases of a site and of its small twin
        const QString conn = qmp::OptionValue(args, QStringLiteral("--drop"));
        return serverDatabases(conn, true) && serverDatabases(smallConn(conn), true) ? 0 : 1;
    }
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    if (db.isEmpty()) {
        std::fprintf(stderr, "usage: qmpbench scale --db \"<connection string>\" [--bookings N] [--small N] [--halls H] [--years Y] [--runs R] [--rounds N] "
                             "[--reuse] [--build-only] [--dump DIR] [--templates DIR]\n");
        return 64;
    }
    bench::ScalePlan large;
    large.halls = qBound(16, qmp::OptionValue(args, QStringLiteral("--halls"), QStringLiteral("60")).toInt(), 64);
    large.years = qBound(1, qmp::OptionValue(args, QStringLiteral("--years"), QStringLiteral("10")).toInt(), 30);
    large.bookings = qMax(100, qmp::OptionValue(args, QStringLiteral("--bookings"), QStringLiteral("300000")).toInt());
    large.today = QDate::currentDate();
    bench::ScalePlan small = large;
    small.bookings = qMax(100, qmp::OptionValue(args, QStringLiteral("--small"), QStringLiteral("3000")).toInt());
    large.recent = small.recent = small.bookings;
    // --runs per site and round; --rounds alternate the small site and the large one.
    const int runs = qMax(1, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("3")).toInt());
    const int rounds = qMax(1, qmp::OptionValue(args, QStringLiteral("--rounds"), QStringLiteral("5")).toInt());
    const bool reuse = args.contains(QStringLiteral("--reuse"));
    const QString dump = qmp::OptionValue(args, QStringLiteral("--dump"));

    QTemporaryDir tmp;
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    qputenv("QMP_SETTINGS", (tmp.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    gvGrpID = QStringLiteral("ADMIN");
    gvUserID = QStringLiteral("sales1");
    gvAFlag = QStringLiteral("Y");

    if (!openDb(db))
        return 1;
    bench::ScaleSite largeSite, smallSite;
    say(QStringLiteral("database          %1").arg(gvCnn.provider()));
    const QString templates = qmp::OptionValue(args, QStringLiteral("--templates"), templateDir(db));
    if (!bench::BuildScaleSite(gvCnn, large, reuse, largeSite, templates, dump))
        return 1;
    if (largeSite.buildMs >= 0)
        say(QStringLiteral("built             %1 in %2 s (peak memory %3 MB)").arg(large.tag()).arg(largeSite.buildMs / 1000.0, 0, 'f', 1)
                .arg(bench::PeakMemoryKb() / 1024.0, 0, 'f', 1));
    if (!dump.isEmpty() || args.contains(QStringLiteral("--build-only")))
        return 0;
    const QString smallDb = qmp::OptionValue(args, QStringLiteral("--small-db"), smallConn(db));
    if (!openDb(smallDb) || !bench::BuildScaleSite(gvCnn, small, reuse, smallSite, templates))
        return 1;

    qmp::SetStatementObserver([](const DbConn &c, const QString &sql, const QVariantList &params) {
        if (g_capturing && &c == &gvCnn)
            g_captured.push_back({sql, params});
    });
    // The sites take turns, round by round, so that the machine's drift (other work, the file
    // cache, the server's own housekeeping) falls on both sides of the growth figure.
    std::vector<PathResult> s, l;
    const QString shots = qmp::OptionValue(args, QStringLiteral("--shots"));
    for (int round = 0; round < rounds; ++round) {
        if (round > 0 && !openDb(smallDb))
            return 1;
        g_shots.clear();
        addRound(s, timePaths(smallSite, runs));
        if (!openDb(db))
            return 1;
        g_shots = shots;
        addRound(l, timePaths(largeSite, runs));
    }
    qmp::SetStatementObserver(nullptr);

    say(QStringLiteral("sites             %1 and %2 bookings, %3 halls, %4 years; median of %5 runs in %6 rounds")
            .arg(small.bookings).arg(large.bookings).arg(large.halls).arg(large.years).arg(runs * rounds).arg(rounds));
    for (size_t i = 0; i < l.size(); ++i) {
        const PathResult &p = l[i];
        say(QStringLiteral("%1%2 %3 ratio %4 growth %5   (floor %6 ms, %7 statements; small site %8 ms, floor %9 ms)")
                .arg(p.name, p.wholeHistory ? QStringLiteral(" (whole history)") : QString())
                .arg(p.median(), 0, 'f', 2)
                .arg(p.floor() > 0 ? p.median() / p.floor() : 0, 0, 'f', 2)
                .arg(s[i].median() > 0 ? p.median() / s[i].median() : 0, 0, 'f', 2)
                .arg(p.floor(), 0, 'f', 2)
                .arg(p.statements.size())
                .arg(s[i].median(), 0, 'f', 2)
                .arg(s[i].floor(), 0, 'f', 2));
    }
    if (gvCnn.isPg()) {
        const QStringList scans = seqScans(l);
        for (const QString &x : scans)
            say(QStringLiteral("  sequential scan of ") + x);
        say(QStringLiteral("sequential scans %1").arg(scans.size()));
    } else {
        say(QStringLiteral("sequential scans -"));
    }
    say(QStringLiteral("peak memory       %1 MB").arg(bench::PeakMemoryKb() / 1024.0, 0, 'f', 1));
    for (const PathResult &p : l)
        need(!p.statements.empty(), "a path (no statement ran)");
    return g_failed ? 1 : 0;
}

}

static const qmp::RegisterCommand reg("scale",
                                      "--db \"<connection string>\" [--bookings N] [--small N] [--halls H] [--years Y] [--runs R] [--rounds N] [--reuse] "
                                      "[--build-only] [--dump DIR] [--small-db CONN] [--shots DIR] [--templates DIR] | --drop CONN",
                                      runScale);
