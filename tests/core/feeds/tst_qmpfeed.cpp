// The feed service as a phone and a board screen meet it: the program started on a demo site
// of each database kind on a free port, fetched over HTTP: the feed (200 with an ETag), a wrong
// token (404), a conditional request (304), a write method (405), a change made in the
// database showing in the next answer, and the board page.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/feeds/FeedTokens.h"
#include "core/base/Globals.h"
#include "core/app/Site.h"
#include "TestSupport.h"
#include <QElapsedTimer>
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
        const QString db = kind == u"pg" ? testdb::NewDatabase(kind) : QString();
        QVERIFY(kind != u"pg" || !db.isEmpty());
        QString error;
        QVERIFY2(qmp::CreateDemoSite(site, db, &error, 120), qPrintable(error));
        QVERIFY(qmp::OpenSiteDb(site));
        DbConn &cnn = gvCnn;
        QString token;
        QVERIFY(qmp::NewFeedToken(cnn, QStringLiteral("phone"), token));

        const quint16 port = freePort();
        QProcess server;
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral(QMPFEED_EXE), {QStringLiteral("--site"), site, QStringLiteral("--listen"),
                                                   QStringLiteral("127.0.0.1:%1").arg(port)});
        QVERIFY(server.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += server.readAllStandardOutput()).contains("serving") || server.state() != QProcess::Running, 20000);
        QVERIFY2(server.state() == QProcess::Running, said.constData());

        QNetworkAccessManager nam;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        const QUrl all(base + QStringLiteral("/feeds/") + token + QStringLiteral("/all.ics"));
        const Got first = fetch(nam, all);
        QCOMPARE(first.status, 200);
        QVERIFY(first.type.startsWith("text/calendar"));
        QVERIFY(first.body.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(first.body.count("BEGIN:VEVENT") > 10);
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

        server.terminate();
        QVERIFY(server.waitForFinished(5000));
        QFile log(site + QStringLiteral("/LOG/qmpfeed.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("token refused"));
    }
};

QTEST_GUILESS_MAIN(tst_qmpfeed)
#include "tst_qmpfeed.moc"
