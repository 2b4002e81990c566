// qmpbench feed: the feed service on a site of N bookings over the coming year.
//   qmpbench feed [--bookings 20000] [--db "<empty PostgreSQL database>"] [--clients 50] [--seconds 10]
//                 [--runs 5] [--ics FILE]
// A demo site is made in a temporary folder (its booking database the one given, else a SQLite
// file) and filled up to N bookings spread over the 365 days from today.
// 1. The all-halls feed of that year as the service builds it, against the floor of running the
//    same statement over the same rows and reading every value: the ratio of the medians over the
//    runs (goal <= 2). --ics writes the feed to FILE.
// 2. qmpfeed (beside this program) started on the site; C clients on keep-alive connections for
//    S seconds, each asking in turn for the all-halls feed (conditionally, with the ETag it last
//    got, as a subscribed phone does), one hall's feed and the board, while a desk commits a change
//    every second. Reports requests per second, median and p99 latency, the answers by status and
//    the service's peak memory (VmHWM; goal <= 100 MB).
// Exit code 1 when a goal is missed or a request was not answered 200 or 304.
#include "core/feeds/CalendarFeed.h"
#include "CommandRegistry.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/feeds/FeedTokens.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/base/QmpError.h"
#include "core/app/Site.h"
#include "qmpbench_support.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

void out(const QString &s) { fputs(qUtf8Printable(s + QLatin1Char('\n')), stdout); }
void err(const QString &s) { fputs(qUtf8Printable(s + QLatin1Char('\n')), stderr); }

// Bookings added to the site until it holds n in the year from today: the demo's halls in
// turn, three sittings a day, a status mix like the demo's; no customer data.
bool fillYear(DbConn &c, int n, const QDate &today)
{
    QStringList halls;
    QSqlQuery h = c.query(QStringLiteral("SELECT DISTINCT TblName FROM RSVBOOK ORDER BY TblName"));
    while (h.next())
        halls << h.value(0).toString().trimmed();
    if (halls.isEmpty())
        halls << QStringLiteral("宴會廳");
    const int have = c.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toInt();
    const char *statuses[] = {"已訂", "已訂", "確認", "確認", "保留", "候補", "取消"};
    const char *titles[] = {"婚宴", "訂婚宴", "壽宴", "尾牙", "春酒", "會議", "謝師宴", "彌月"};
    const char *sittings[][2] = {{"11:30", "14:00"}, {"14:30", "17:00"}, {"18:00", "21:30"}};
    DbTransaction tx(c);
    for (int i = 0; i < n - have; ++i) {
        const QDate day = today.addDays(i % 365);
        const QString status = QString::fromUtf8(statuses[i % 7]);
        const bool cancelled = status == u"取消";
        const auto &sit = sittings[i / 365 % 3];
        c.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, DocDate, TblName, RsvType, TimeB, TimeE, TitlePrint, RsvName,"
                              " RsvCount, UpdDate, FileDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("FB%1").arg(i, 6, 10, QLatin1Char('0')), c.bindValue(day), c.bindValue(cancelled ? day : today.addDays(-10)),
                halls[i / 1095 % halls.size()], status, QString::fromLatin1(sit[0]), QString::fromLatin1(sit[1]),
                QStringLiteral("%1 %2號").arg(QString::fromUtf8(titles[i % 8])).arg(i), QStringLiteral("sales%1").arg(i % 5 + 1),
                10 + i % 40, c.bindValue(today.startOfDay().addSecs(-i)), c.bindValue(today.startOfDay().addSecs(-i))});
    }
    tx.commit();
    return true;
}

// The floor: the feed's statement over the same days, every value read, nothing built.
qint64 readRowsMs(DbConn &c, const QDate &from, const QDate &to, int *rows)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q = c.query(QStringLiteral("SELECT RsvCode, TblName, TitlePrint, RsvType, RsvName, TimeB, TimeE, RsvCount, BookDate, DocDate, "
                                         "UpdDate, FileDate FROM RSVBOOK WHERE ((BookDate >= ? AND BookDate <= ? AND RsvType NOT LIKE ?) "
                                         "OR (DocDate >= ? AND DocDate <= ? AND RsvType LIKE ?))"),
                          {c.bindValue(from), c.bindValue(to), QStringLiteral("取消%"), c.bindValue(from), c.bindValue(to),
                           QStringLiteral("取消%")});
    *rows = 0;
    qint64 sink = 0;
    while (q.next()) {
        for (int i = 0; i < 12; ++i)
            sink += q.value(i).toString().size();
        ++*rows;
    }
    return sink < 0 ? -1 : t.elapsed();
}

// One client on one keep-alive connection, asking in turn for the paths; the all-halls feed
// conditionally with the ETag it last got.
struct Client
{
    QTcpSocket socket;
    QByteArray buffer;
    qint64 needed = -1;   // the whole answer's size, once its head is in
    int status = 0;
    QElapsedTimer started;
    QByteArray etag;
    int next = 0;
    bool waiting = false;
};

struct Load
{
    std::vector<qint64> latenciesUs;
    QMap<int, int> byStatus;
    int broken = 0;
};

void ask(Client &c, const QStringList &paths)
{
    const QString path = paths[c.next++ % paths.size()];
    QByteArray req = "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (path.endsWith(QStringLiteral("all.ics")) && !c.etag.isEmpty())
        req += "If-None-Match: " + c.etag + "\r\n";
    req += "\r\n";
    c.buffer.clear();
    c.needed = -1;
    c.waiting = true;
    c.started.start();
    c.socket.write(req);
}

// True when the buffer holds one whole answer; its status and ETag are taken out.
bool answered(Client &c, int *status)
{
    if (c.needed < 0) {
        const qsizetype end = c.buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = c.buffer.left(end).split('\n');
        qint64 length = 0;
        QByteArray etag;
        for (const QByteArray &l : lines) {
            const QByteArray lower = l.trimmed().toLower();
            if (lower.startsWith("content-length:"))
                length = lower.mid(15).trimmed().toLongLong();
            else if (lower.startsWith("etag:"))
                etag = l.trimmed().mid(5).trimmed();
        }
        c.needed = end + 4 + length;
        c.status = lines.value(0).split(' ').value(1).toInt();
        if (!etag.isEmpty() && c.next % 3 == 1)   // the answer to the all-halls feed
            c.etag = etag;
    }
    *status = c.status;
    return c.buffer.size() >= c.needed;
}

qint64 peakKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int runFeed(const QStringList &args)
{
    const int bookings = qmp::OptionValue(args, QStringLiteral("--bookings"), QStringLiteral("20000")).toInt();
    const int clients = qmp::OptionValue(args, QStringLiteral("--clients"), QStringLiteral("50")).toInt();
    const int seconds = qmp::OptionValue(args, QStringLiteral("--seconds"), QStringLiteral("10")).toInt();
    const int runs = qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const QString icsFile = qmp::OptionValue(args, QStringLiteral("--ics"));
    if (bookings < 1 || clients < 0 || seconds < 1 || runs < 1) {
        err(QStringLiteral("usage: qmpbench feed [--bookings N] [--db \"<empty PostgreSQL database>\"] [--clients C] [--seconds S] "
                           "[--runs R] [--ics FILE]"));
        return 64;
    }
    QTemporaryDir tmp;
    const QString site = tmp.path() + QStringLiteral("/site");
    QString error;
    if (!qmp::CreateDemoSite(site, db, &error, 400) || !qmp::OpenSiteDb(site)) {
        err(QStringLiteral("feed: cannot make the site: ") + error + gvMsg);
        return 2;
    }
    const QDate today = QDate::currentDate();
    QString token;
    try {
        fillYear(gvCnn, bookings, today);
    } catch (const QmpError &e) {
        err(QStringLiteral("feed: cannot fill the site: ") + e.description);
        return 2;
    }
    if (!qmp::NewFeedToken(gvCnn, QStringLiteral("bench"), token)) {
        err(QStringLiteral("feed: no token: ") + gvMsg);
        return 2;
    }

    // 1. The year's feed against reading its rows.
    qmp::FeedSettings year = qmp::ReadFeedSettings(site);
    year.daysBack = 0;
    year.daysAhead = 364;
    std::vector<qint64> built, floor, read, rendered;
    QByteArray ics;
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        floor.push_back(readRowsMs(gvCnn, today, today.addDays(364), &rows));
        QElapsedTimer t;
        t.start();
        if (!qmp::BuildFeed(gvCnn, year, qmp::FeedFilter{}, today, ics)) {
            err(QStringLiteral("feed: ") + gvMsg);
            return 2;
        }
        built.push_back(t.elapsed());
        // The reading part alone, to tell where the time goes.
        std::vector<qmp::FeedEvent> events;
        t.restart();
        qmp::ReadFeedEvents(gvCnn, today, today.addDays(364), qmp::FeedFilter{}, year.site.zone, events);
        read.push_back(t.elapsed());
        t.restart();
        const QByteArray again = qmp::RenderCalendar(events, year.site, today, today.addDays(364));
        rendered.push_back(again.isEmpty() ? -1 : t.elapsed());
    }
    const double ratio = bench::Median(built) / std::max(1.0, bench::Median(floor));
    out(QStringLiteral("feed: %1 bookings on %2, the year's all-halls feed: %3 events, %4 KB")
            .arg(bookings).arg(gvCnn.provider()).arg(ics.count("BEGIN:VEVENT")).arg(ics.size() / 1024));
    out(QStringLiteral("  built %1 ms (reading the events %2 ms, rendering them %3 ms), reading the %4 rows %5 ms (medians of %6): ratio %7 (goal <= 2)")
            .arg(bench::Median(built)).arg(bench::Median(read)).arg(bench::Median(rendered)).arg(rows).arg(bench::Median(floor)).arg(runs).arg(ratio, 0, 'f', 2));
    if (!icsFile.isEmpty()) {
        QFile f(icsFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(ics) != ics.size()) {
            err(QStringLiteral("feed: cannot write ") + icsFile);
            return 2;
        }
    }
    bool ok = ratio <= 2.0;
    if (clients == 0)
        return ok ? 0 : 1;

    // 2. The service under load.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    WriteINI(qmp::SiteIniFile(site), QStringLiteral("FEED"), QStringLiteral("RateLimit"), QStringLiteral("100000000"));
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qmpfeed"),
                  {QStringLiteral("--site"), site, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)});
    if (!service.waitForStarted()) {
        err(QStringLiteral("feed: cannot start qmpfeed beside this program"));
        return 2;
    }
    QTcpSocket up;
    QElapsedTimer wait;
    wait.start();
    for (up.connectToHost(QHostAddress::LocalHost, port); !up.waitForConnected(200) && wait.elapsed() < 20000;)
        up.connectToHost(QHostAddress::LocalHost, port);
    up.abort();

    const QString hall = gvCnn.scalar(QStringLiteral("SELECT TblName FROM RSVBOOK ORDER BY RNo")).toString().trimmed();
    const QStringList paths{QStringLiteral("/feeds/%1/all.ics").arg(token),
                            QStringLiteral("/feeds/%1/hall/%2.ics").arg(token, QString::fromLatin1(QUrl::toPercentEncoding(hall))),
                            QStringLiteral("/board/%1").arg(token)};
    Load load;
    std::vector<std::unique_ptr<Client>> all;
    bool running = true;
    for (int i = 0; i < clients; ++i) {
        auto c = std::make_unique<Client>();
        c->next = i % 3;
        Client *raw = c.get();
        QObject::connect(&raw->socket, &QTcpSocket::connected, [raw, &paths] { ask(*raw, paths); });
        QObject::connect(&raw->socket, &QTcpSocket::readyRead, [raw, &paths, &load, &running] {
            raw->buffer += raw->socket.readAll();
            int status = 0;
            if (!raw->waiting || !answered(*raw, &status))
                return;
            raw->waiting = false;
            load.latenciesUs.push_back(raw->started.nsecsElapsed() / 1000);
            ++load.byStatus[status];
            if (running)
                ask(*raw, paths);
        });
        QObject::connect(&raw->socket, &QTcpSocket::disconnected, [raw, &load, &running] {
            if (running && raw->waiting)
                ++load.broken;
            raw->waiting = false;
        });
        raw->socket.connectToHost(QHostAddress::LocalHost, port);
        all.push_back(std::move(c));
    }
    // A desk commits a change every second, on a connection and thread of its own (a write
    // may wait for the service's reads; the clients must not wait with it).
    std::atomic<int> changes = 0;
    std::atomic<bool> deskRuns = true;
    const QString connStr = gvCnn.connectionString();
    std::thread desk([&] {
        DbConn cnn(QStringLiteral("bench_desk"));
        if (!cnn.open(connStr))
            return;
        for (QElapsedTimer since; deskRuns; QThread::msleep(50)) {
            if (since.isValid() && since.elapsed() < 1000)
                continue;
            since.start();
            try {
                cnn.exec(QStringLiteral("UPDATE RSVBOOK SET TitlePrint = ? WHERE RsvCode = ?"),
                         {QStringLiteral("改過 %1 次").arg(++changes), QStringLiteral("FB000000")});
            } catch (const QmpError &) {
                --changes;
            }
        }
    });
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, [&] {
        running = false;
        loop.quit();
    });
    loop.exec();
    const double elapsed = clock.elapsed() / 1000.0;
    deskRuns = false;
    desk.join();
    for (auto &c : all)
        c->socket.abort();
    const qint64 peak = peakKb(service.processId());
    service.terminate();
    service.waitForFinished(5000);

    std::vector<qint64> lat = load.latenciesUs;
    std::sort(lat.begin(), lat.end());
    const auto pct = [&](double p) { return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, size_t(p * double(lat.size())))] / 1000.0; };
    QStringList statuses;
    int failed = load.broken;
    for (auto it = load.byStatus.cbegin(); it != load.byStatus.cend(); ++it) {
        statuses << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
        if (it.key() != 200 && it.key() != 304)
            failed += it.value();
    }
    out(QStringLiteral("  %1 clients for %2 s, %3 changes committed: %4 requests, %5 per second; latency median %6 ms, p99 %7 ms")
            .arg(clients).arg(elapsed, 0, 'f', 1).arg(changes.load()).arg(lat.size()).arg(double(lat.size()) / elapsed, 0, 'f', 0)
            .arg(pct(0.5), 0, 'f', 1).arg(pct(0.99), 0, 'f', 1));
    out(QStringLiteral("  answers %1; broken connections %2; qmpfeed peak memory %3 MB (goal <= 100)")
            .arg(statuses.join(QStringLiteral(", "))).arg(load.broken).arg(peak / 1024.0, 0, 'f', 1));
    ok = ok && failed == 0 && peak > 0 && peak <= 100 * 1024 && !lat.empty();
    return ok ? 0 : 1;
}

const qmp::RegisterCommand reg("feed", "[--bookings N] [--db CONN] [--clients C] [--seconds S] [--runs R] [--ics FILE]", runFeed);

}  // namespace
