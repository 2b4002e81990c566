// The feed service as a phone and a board screen meet it: the program started on a demo site
// of each database kind on a free port, fetched over HTTP: the feed (200 with an ETag), a wrong
// token (404), a conditional request (304), a write method (405), a change made in the
// database showing in the next answer, and the board page. Then as a hostile network meets it:
// a slow client, an oversized and a malformed request, a long URL and 1,000 wrong tokens from
// one address while a phone from another is served; and the busiest day's board in a browser.
#include "core/feeds/CalendarFeed.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/feeds/FeedTokens.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/app/Site.h"
#include "TestSupport.h"
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {
struct Got
{
    int status = 0;
    QByteArray etag;
    QByteArray body;
    QByteArray type;
};
Got fetch(QNetworkAccessManager &nam, const QUrl &url, const QByteArray &verb = "GET", const QByteArray &ifNoneMatch = {})
{
    QNetworkRequest req(url);
    if (!ifNoneMatch.isEmpty())
        req.setRawHeader("If-None-Match", ifNoneMatch);
    QNetworkReply *reply = nam.sendCustomRequest(req, verb);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    Got g;
    g.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    g.etag = reply->rawHeader("ETag");
    g.type = reply->rawHeader("Content-Type");
    g.body = reply->readAll();
    reply->deleteLater();
    return g;
}
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
// qmpfeed started on a site, until the test ends.
struct Service
{
    QProcess process;
    quint16 port = 0;
    bool start(const QString &site)
    {
        port = freePort();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(QMPFEED_EXE), {QStringLiteral("--site"), site, QStringLiteral("--listen"),
                                                    QStringLiteral("127.0.0.1:%1").arg(port)});
        if (!process.waitForStarted())
            return false;
        QByteArray said;
        QElapsedTimer t;
        t.start();
        while (!(said += process.readAllStandardOutput()).contains("serving") && process.state() == QProcess::Running && t.elapsed() < 20000)
            process.waitForReadyRead(200);
        if (process.state() != QProcess::Running)
            qWarning() << said;
        return process.state() == QProcess::Running;
    }
    ~Service()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
};
// A demo site of the kind with one token ("phone"); false after a failed check.
bool demoSite(const QString &kind, const QString &site, QString &token, int bookings = 120)
{
    const QString db = kind == u"pg" ? testdb::NewDatabase(kind) : QString();
    QString error;
    if ((kind == u"pg" && db.isEmpty()) || !qmp::CreateDemoSite(site, db, &error, bookings) || !qmp::OpenSiteDb(site)) {
        qWarning() << error << gvMsg;
        return false;
    }
    return qmp::NewFeedToken(gvCnn, QStringLiteral("phone"), token);
}
// One request on a raw connection, as written; the answer's status, or 0 when the connection
// closed or nothing whole came within the time.
int exchange(QTcpSocket &s, const QByteArray &request, int ms = 10000)
{
    s.write(request);
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const qsizetype end = got.indexOf("\r\n\r\n");
        if (end >= 0) {
            qint64 length = 0;
            for (const QByteArray &l : got.left(end).split('\n'))
                if (l.toLower().startsWith("content-length:"))
                    length = l.mid(15).trimmed().toLongLong();
            if (got.size() >= end + 4 + length)
                return got.split(' ').value(1).toInt();
        }
        if (s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            return 0;
        s.waitForReadyRead(100);
        got += s.readAll();
    }
    return 0;
}
bool connectFrom(QTcpSocket &s, const char *from, quint16 port)
{
    return s.bind(QHostAddress(QString::fromLatin1(from))) && (s.connectToHost(QHostAddress::LocalHost, port), s.waitForConnected(5000));
}
QByteArray get(const QString &path) { return "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }
// The browser for the board, when installed (skipped only where allowed).
QString chromium()
{
    for (const char *exe : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (QFile::exists(QString::fromLatin1(exe)))
            return QString::fromLatin1(exe);
    return QString();
}
}  // namespace

class tst_qmpfeed : public QObject
{
    Q_OBJECT
private slots:
    void serves_data() { testdb::AddKindRows(); }
    void serves()
    {
        QFETCH(QString, kind);
        const QString site = testdb::TempDir() + QStringLiteral("/site_") + kind;
        QString token;
        QVERIFY(demoSite(kind, site, token, 900));
        DbConn &cnn = gvCnn;
        Service server;
        QVERIFY(server.start(site));

        QNetworkAccessManager nam;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port);
        const QUrl all(base + QStringLiteral("/feeds/") + token + QStringLiteral("/all.ics"));
        const Got first = fetch(nam, all);
        QCOMPARE(first.status, 200);
        QVERIFY(first.type.startsWith("text/calendar"));
        QVERIFY(first.body.startsWith("BEGIN:VCALENDAR\r\n"));
        // Large enough to be handed out in several pieces (of 256 KB), and whole.
        QVERIFY(first.body.size() > 256 * 1024);
        QVERIFY(first.body.endsWith("END:VCALENDAR\r\n"));
        QByteArray direct;
        QVERIFY(qmp::BuildFeed(cnn, qmp::ReadFeedSettings(site), qmp::FeedFilter{}, QDate::currentDate(), direct));
        QCOMPARE(first.body, direct);
        QVERIFY(!first.etag.isEmpty());

        QString wrong = token;
        wrong[0] = wrong[0] == u'A' ? u'B' : u'A';
        QCOMPARE(fetch(nam, QUrl(base + QStringLiteral("/feeds/") + wrong + QStringLiteral("/all.ics"))).status, 404);
        QCOMPARE(fetch(nam, QUrl(base + QStringLiteral("/feeds/") + token + QStringLiteral("/nothing.ics"))).status, 404);
        QCOMPARE(fetch(nam, QUrl(base + QStringLiteral("/etc/passwd"))).status, 404);
        QCOMPARE(fetch(nam, all, "POST").status, 405);
        const Got same = fetch(nam, all, "GET", first.etag);
        QCOMPARE(same.status, 304);
        QVERIFY(same.body.isEmpty());

        // A hall's feed by its percent-encoded name.
        const QString hall = cnn.scalar(QStringLiteral("SELECT TblName FROM RSVBOOK WHERE RsvType = ? ORDER BY RNo"),
                                        {QStringLiteral("已訂")}).toString().trimmed();
        const Got hallFeed = fetch(nam, QUrl(base + QStringLiteral("/feeds/") + token + QStringLiteral("/hall/")
                                             + QString::fromLatin1(QUrl::toPercentEncoding(hall)) + QStringLiteral(".ics")));
        QCOMPARE(hallFeed.status, 200);
        QVERIFY(QString::fromUtf8(hallFeed.body).contains(QStringLiteral("LOCATION:") + hall));

        // A change made on a desk shows in the next answer (well within 2 s), under a new ETag.
        const QString code = cnn.scalar(QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE RsvType = ? ORDER BY RNo"),
                                        {QStringLiteral("已訂")}).toString().trimmed();
        cnn.exec(QStringLiteral("UPDATE RSVBOOK SET TitlePrint = ? WHERE RsvCode = ?"), {QStringLiteral("改名的喜宴"), code});
        QElapsedTimer t;
        t.start();
        const Got changed = fetch(nam, all, "GET", first.etag);
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.etag != first.etag);
        QVERIFY(QString::fromUtf8(changed.body).contains(QStringLiteral("SUMMARY:改名的喜宴")));
        QVERIFY(t.elapsed() < 2000);

        // The board of a day with functions.
        const QDate day = qmp::ToDateTime(cnn.scalar(QStringLiteral("SELECT BookDate FROM RSVBOOK WHERE RsvCode = ?"), {code})).date();
        const Got board = fetch(nam, QUrl(base + QStringLiteral("/board/") + token + QStringLiteral("?date=")
                                          + day.toString(QStringLiteral("yyyy-MM-dd"))));
        QCOMPARE(board.status, 200);
        QVERIFY(board.type.startsWith("text/html"));
        QVERIFY(QString::fromUtf8(board.body).contains(QStringLiteral("改名的喜宴")));
        QCOMPARE(fetch(nam, QUrl(base + QStringLiteral("/board/") + token + QStringLiteral("?date=2026-13-40"))).status, 400);

        QFile log(site + QStringLiteral("/LOG/qmpfeed.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("token refused"));
    }

    // Hostile and careless clients cost a bounded amount and never hold up the others: a client
    // that sends half a request and waits is cut off after the request time (2 s here) while a
    // phone is answered at once; a request of more than 64 KB and a malformed one are cut off;
    // a long URL gets 414; 1,000 requests with wrong tokens from one address get 404 up to the
    // limit (30 a minute here) and 429 after it, while a phone at another address is served.
    // The service still runs and its log tells each.
    void hostileClients()
    {
        const QString site = testdb::TempDir() + QStringLiteral("/site_hostile");
        QString token;
        QVERIFY(demoSite(QStringLiteral("sqlite"), site, token));
        QVERIFY(WriteINI(qmp::SiteIniFile(site), QStringLiteral("FEED"), QStringLiteral("RateLimit"), QStringLiteral("30")));
        QVERIFY(WriteINI(qmp::SiteIniFile(site), QStringLiteral("FEED"), QStringLiteral("RequestTimeout"), QStringLiteral("2")));
        Service server;
        QVERIFY(server.start(site));
        const QString feed = QStringLiteral("/feeds/") + token + QStringLiteral("/all.ics");

        QTcpSocket slow;
        QVERIFY(connectFrom(slow, "127.0.0.3", server.port));
        slow.write("GET " + feed.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Wait: ");
        QVERIFY(slow.waitForBytesWritten(2000));
        QElapsedTimer t;
        t.start();
        QTcpSocket phone;
        QVERIFY(connectFrom(phone, "127.0.0.2", server.port));
        QCOMPARE(exchange(phone, get(feed)), 200);
        QVERIFY(t.elapsed() < 1500);
        QVERIFY(slow.state() == QAbstractSocket::ConnectedState);
        QTRY_VERIFY_WITH_TIMEOUT((slow.waitForReadyRead(100), slow.state() == QAbstractSocket::UnconnectedState), 6000);
        QVERIFY(t.elapsed() >= 1500);

        QTcpSocket big;
        QVERIFY(connectFrom(big, "127.0.0.4", server.port));
        QCOMPARE(exchange(big, "GET " + feed.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + QByteArray(70000, 'a') + "\r\n\r\n"), 0);
        QTcpSocket garbage;
        QVERIFY(connectFrom(garbage, "127.0.0.4", server.port));
        QCOMPARE(exchange(garbage, QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 NOT HTTP\r\n\r\n", 27), 3000), 0);
        QTcpSocket longUrl;
        QVERIFY(connectFrom(longUrl, "127.0.0.4", server.port));
        QCOMPARE(exchange(longUrl, get(feed + QStringLiteral("?x=") + QString(3000, u'x'))), 414);

        QTcpSocket hostile;
        QVERIFY(connectFrom(hostile, "127.0.0.5", server.port));
        QMap<int, int> statuses;
        int first429 = -1;
        for (int i = 0; i < 1000; ++i) {
            QString wrong = token;
            wrong[i % 43] = wrong[i % 43] == u'A' ? u'B' : u'A';
            const int status = exchange(hostile, get(QStringLiteral("/feeds/") + wrong + QStringLiteral("/all.ics")));
            ++statuses[status];
            if (status == 429 && first429 < 0)
                first429 = i;
        }
        // A new minute may begin during the run and grant the address its 30 again once.
        QVERIFY2(statuses.value(404) >= 30 && statuses.value(404) <= 60, qPrintable(QString::number(statuses.value(404))));
        QCOMPARE(statuses.value(404) + statuses.value(429), 1000);
        QVERIFY(first429 >= 30 && first429 <= 60);
        QTcpSocket later;
        QVERIFY(connectFrom(later, "127.0.0.2", server.port));
        QCOMPARE(exchange(later, get(feed)), 200);
        QCOMPARE(server.process.state(), QProcess::Running);

        QFile log(site + QStringLiteral("/LOG/qmpfeed.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        for (const char *line : {"closed 127.0.0.3: no whole request within 2 s", "closed 127.0.0.4: request over 65536 bytes",
                                 "414 127.0.0.4", "404 127.0.0.5 token refused", "429 127.0.0.5 over the limit"})
            QVERIFY2(logged.contains(line), line);
    }

    // The board of the demo's busiest day opened in headless Chromium as a board screen opens
    // it: every function of the day is in the page the browser built, and a screenshot at 1080p
    // is left beside the test's files for a person to look at.
    void boardInBrowser()
    {
        const QString browser = chromium();
        if (browser.isEmpty()) {
            if (qgetenv("QMP_TEST_REQUIRE_FEEDCHECKS") == "1")
                QFAIL("QMP_TEST_REQUIRE_FEEDCHECKS=1 but chromium is not installed");
            QSKIP("chromium is not installed");
        }
        const QString site = testdb::TempDir() + QStringLiteral("/site_board");
        QString token;
        QVERIFY(demoSite(QStringLiteral("sqlite"), site, token, 400));
        QSqlQuery busiest = gvCnn.query(QStringLiteral("SELECT BookDate, COUNT(*) FROM RSVBOOK WHERE RsvType NOT LIKE ? "
                                                       "GROUP BY BookDate ORDER BY COUNT(*) DESC, BookDate"), {QStringLiteral("取消%")});
        QVERIFY(busiest.next());
        const QDate day = qmp::ToDateTime(busiest.value(0)).date();
        busiest.finish();
        QStringList titles;
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT TitlePrint FROM RSVBOOK WHERE BookDate = ? AND RsvType NOT LIKE ?"),
                                  {gvCnn.bindValue(day), QStringLiteral("取消%")});
        while (q.next())
            titles << q.value(0).toString().trimmed();
        QVERIFY(titles.size() >= 5);
        Service server;
        QVERIFY(server.start(site));
        const QString url = QStringLiteral("http://127.0.0.1:%1/board/%2?date=%3").arg(server.port).arg(token, day.toString(Qt::ISODate));
        const QString profile = testdb::TempDir() + QStringLiteral("/chromium");
        const QStringList common{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                 QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--window-size=1920,1080"),
                                 QStringLiteral("--hide-scrollbars")};
        QProcess dom;
        dom.start(browser, common + QStringList{QStringLiteral("--dump-dom"), url});
        QVERIFY(dom.waitForFinished(120000));
        const QString page = QString::fromUtf8(dom.readAllStandardOutput());
        QVERIFY2(page.contains(QStringLiteral("<h1>") + day.toString(QStringLiteral("yyyy/MM/dd"))), qPrintable(page.left(400)));
        for (const QString &title : titles)
            QVERIFY2(page.contains(title.toHtmlEscaped()), qPrintable(title));
        const QString shot = testdb::TempDir() + QStringLiteral("/board_busiest.png");
        QProcess screenshot;
        screenshot.start(browser, common + QStringList{QStringLiteral("--screenshot=") + shot, url});
        QVERIFY(screenshot.waitForFinished(120000));
        QVERIFY(QFileInfo(shot).size() > 10000);
        qInfo("board of %s: %s", qPrintable(day.toString(Qt::ISODate)), qPrintable(shot));
    }
};

QTEST_GUILESS_MAIN(tst_qmpfeed)
#include "tst_qmpfeed.moc"
