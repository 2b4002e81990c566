// qmpfeed --site DIR [--listen ADDR:PORT]: the site's read-only feed service (calendar feeds and
// the today board) over HTTP. It binds to 127.0.0.1:8460 unless the site INI ([FEED] Listen) or
// --listen names another address, and writes its log to the site's LOG folder.
#include "core/data/DbConn.h"
#include "core/feeds/FeedService.h"
#include "core/base/Globals.h"
#include "core/app/Site.h"
#include "core/app/Startup.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <csignal>
#include <cstdio>

namespace {

class FeedLog
{
public:
    explicit FeedLog(const QString &file) : m_file(file) {}
    void write(const QString &line)
    {
        const QByteArray text = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss ")) + line).toUtf8() + "\r\n";
        if (m_file.isOpen() || m_file.open(QIODevice::Append))
            m_file.write(text), m_file.flush();
        std::fputs(text.constData(), stderr);
    }
private:
    QFile m_file;
};

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Head: return "HEAD";
    default: return "OTHER";
    }
}

class FeedServer : public QAbstractHttpServer
{
public:
    FeedServer(qmp::FeedService &service, FeedLog &log) : m_service(service), m_log(log) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        qmp::FeedRequest in;
        in.method = methodName(request.method());
        in.path = request.url().path(QUrl::FullyEncoded).toUtf8();
        in.query = request.url().query(QUrl::FullyEncoded).toUtf8();
        in.ifNoneMatch = request.value("If-None-Match");
        in.client = request.remoteAddress().toString();
        const qmp::FeedReply r = m_service.answer(in, QDateTime::currentDateTime());
        if (!r.log.isEmpty())
            m_log.write(r.log);
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(QHttpServerResponder::StatusCode(r.status));
        if (!r.contentType.isEmpty())
            responder.writeHeader("Content-Type", r.contentType);
        if (!r.etag.isEmpty()) {
            responder.writeHeader("ETag", r.etag);
            responder.writeHeader("Cache-Control", "no-cache");
        }
        responder.writeHeader("X-Content-Type-Options", "nosniff");
        responder.writeHeader("Content-Length", QByteArray::number(r.body.size()));
        responder.writeBody(r.body);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    qmp::FeedService &m_service;
    FeedLog &m_log;
};

QString optionValue(const QStringList &args, const QString &name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qmp::SetProgramLocation(QCoreApplication::applicationDirPath(), QStringLiteral("QMPFEED"));
    const QStringList args = app.arguments().mid(1);
    const QString site = optionValue(args, QStringLiteral("--site"));
    if (site.isEmpty()) {
        std::fputs("usage: qmpfeed --site DIR [--listen ADDR:PORT]\n", stderr);
        return 64;
    }
    const qmp::FeedSettings settings = qmp::ReadFeedSettings(site);
    const QString listen = args.contains(QStringLiteral("--listen")) ? optionValue(args, QStringLiteral("--listen")) : settings.listen;
    const qsizetype colon = listen.lastIndexOf(u':');
    bool portOk = false;
    const int port = listen.mid(colon + 1).toInt(&portOk);
    const QHostAddress address(listen.left(colon).remove(u'[').remove(u']'));
    if (colon < 0 || !portOk || port <= 0 || port > 65535 || address.isNull()) {
        std::fprintf(stderr, "qmpfeed: --listen wants ADDR:PORT, not \"%s\"\n", qUtf8Printable(listen));
        return 64;
    }
    QDir(site).mkpath(QStringLiteral("LOG"));
    FeedLog log(QDir(site).filePath(QStringLiteral("LOG/qmpfeed.log")));
    if (!qmp::OpenSiteDb(site))
        return 1;
    const QString connStr = gvCnn.connectionString();
    qmp::FeedService service(gvCnn, settings, [&] {
        gvCnn.close();
        const bool ok = gvCnn.open(connStr);
        log.write(ok ? QStringLiteral("database connection opened again") : QStringLiteral("database not available: ") + gvCnn.lastError());
        return ok;
    });
    FeedServer server(service, log);
    if (server.listen(address, quint16(port)) == 0) {
        log.write(QStringLiteral("cannot listen on ") + listen);
        return 1;
    }
    log.write(QStringLiteral("serving %1 on %2").arg(QDir(site).absolutePath(), listen));
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
