// qmpfeed --site DIR [--listen ADDR:PORT]: the site's read-only feed service (calendar feeds and
// the today board) over HTTP. It binds to 127.0.0.1:8460 unless the site INI ([FEED] Listen) or
// --listen names another address, and writes its log to the site's LOG folder.
// Each connection gets a bound on what it may cost: a client that has not sent a whole request
// within 15 s ([FEED] RequestTimeout) of connecting or of its last answer, or sends more than 64 KB for one request,
// is disconnected, and at most 256 connections are open at once; the others are served on.
#include "core/data/DbConn.h"
#include "core/feeds/FeedService.h"
#include "core/base/Globals.h"
#include "core/app/Site.h"
#include "core/app/Startup.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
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

constexpr qint64 kRequestBytes = 64 * 1024;
constexpr int kConnections = 256;
constexpr qsizetype kStreamedBytes = 64 * 1024;

// A connection with a deadline for its next whole request and a bound on the bytes it sends.
class GuardedSocket : public QTcpSocket
{
public:
    GuardedSocket(FeedLog &log, int seconds, QObject *parent) : QTcpSocket(parent), m_log(log)
    {
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(seconds * 1000);
        QObject::connect(&m_deadline, &QTimer::timeout, this, [this, seconds] { refuse(QStringLiteral("no whole request within %1 s").arg(seconds)); });
        // Connected before the HTTP server's own reader: sees each arrival before it is consumed.
        QObject::connect(this, &QIODevice::readyRead, this, [this] {
            m_received += bytesAvailable();
            if (m_received > kRequestBytes)
                refuse(QStringLiteral("request over %1 bytes").arg(kRequestBytes));
        });
        // A long answer read slowly is progress, not idleness.
        QObject::connect(this, &QIODevice::bytesWritten, this, [this] { m_deadline.start(); });
        m_deadline.start();
    }
    // A whole request was read: the next one has its own deadline and bound.
    void requestDone()
    {
        m_received = 0;
        m_deadline.start();
    }

private:
    void refuse(const QString &why)
    {
        if (m_refused)
            return;
        m_refused = true;
        m_deadline.stop();
        m_log.write(QStringLiteral("closed %1: %2").arg(peerAddress().toString(), why));
        // Deleted here as well: a connection the HTTP reader gave up on is no longer watched by it.
        QMetaObject::invokeMethod(this, [this] {
            abort();
            deleteLater();
        }, Qt::QueuedConnection);
    }
    FeedLog &m_log;
    QTimer m_deadline;
    qint64 m_received = 0;
    bool m_refused = false;
};

class GuardedServer : public QTcpServer
{
public:
    GuardedServer(FeedLog &log, int seconds) : m_log(log), m_seconds(seconds) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new GuardedSocket(m_log, m_seconds, this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (m_open >= kConnections) {
            if (!m_full)
                m_log.write(QStringLiteral("%1 connections open: new ones are closed").arg(m_open));
            m_full = true;
            socket->abort();
            socket->deleteLater();
            return;
        }
        m_full = false;
        ++m_open;
        QObject::connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        addPendingConnection(socket);
    }

private:
    FeedLog &m_log;
    int m_seconds;
    int m_open = 0;
    bool m_full = false;
};

// A large feed handed out a piece at a time as the client takes it, from the one copy the
// service keeps: many phones fetching it at once cost no copy each, and no more than a few
// pieces wait in a connection's buffer. The pieces are large: a socket write is a system call,
// and a feed of a big site is megabytes.
class BodyPump : public QObject
{
public:
    static void start(QHttpServerResponder &&responder, QTcpSocket *socket, const qmp::FeedReply &r)
    {
        responder.writeStatusLine(QHttpServerResponder::StatusCode(r.status));
        responder.writeHeader("Content-Type", r.contentType);
        responder.writeHeader("ETag", r.etag);
        responder.writeHeader("Cache-Control", "no-cache");
        responder.writeHeader("X-Content-Type-Options", "nosniff");
        responder.writeHeader("Content-Length", QByteArray::number(r.body.size()));
        auto *pump = new BodyPump(std::move(responder), socket, r.body);
        QObject::connect(socket, &QIODevice::bytesWritten, pump, &BodyPump::fill);
        QObject::connect(socket, &QAbstractSocket::disconnected, pump, &QObject::deleteLater);
        pump->fill();
    }

private:
    static constexpr qsizetype kPiece = 256 * 1024;
    BodyPump(QHttpServerResponder &&responder, QTcpSocket *socket, const QByteArray &body)
        : QObject(socket), m_responder(std::move(responder)), m_socket(socket), m_body(body)
    {
    }
    void fill()
    {
        while (m_at < m_body.size() && m_socket->bytesToWrite() < kPiece) {
            const qsizetype n = std::min(kPiece, m_body.size() - m_at);
            m_responder.writeBody(m_body.constData() + m_at, n);
            m_at += n;
        }
        if (m_at >= m_body.size()) {
            disconnect(m_socket, nullptr, this, nullptr);
            deleteLater();
        }
    }
    QHttpServerResponder m_responder;
    QTcpSocket *m_socket;
    QByteArray m_body;
    qsizetype m_at = 0;
};

class FeedServer : public QAbstractHttpServer
{
public:
    FeedServer(qmp::FeedService &service, FeedLog &log) : m_service(service), m_log(log) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        if (auto *guarded = dynamic_cast<GuardedSocket *>(socket))
            guarded->requestDone();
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
        if (r.body.size() > kStreamedBytes && !r.etag.isEmpty()) {
            BodyPump::start(std::move(responder), socket, r);
            return true;
        }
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
    auto *tcp = new GuardedServer(log, settings.requestSeconds);
    if (!tcp->listen(address, quint16(port))) {
        log.write(QStringLiteral("cannot listen on ") + listen);
        delete tcp;
        return 1;
    }
    server.bind(tcp);
    log.write(QStringLiteral("serving %1 on %2").arg(QDir(site).absolutePath(), listen));
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
