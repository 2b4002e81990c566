#include "core/feeds/FeedService.h"
#include "core/data/DbConn.h"
#include "core/feeds/FeedTokens.h"
#include "core/base/Globals.h"
#include <QCryptographicHash>
#include <QList>
#include <QUrl>
#include <QUrlQuery>

namespace {

qmp::FeedReply plain(int status, const char *text, const QString &log = QString())
{
    qmp::FeedReply r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = QByteArray(text) + "\n";
    r.log = log;
    return r;
}

QByteArray etagOf(const QByteArray &body)
{
    return '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32) + '"';
}

bool etagMatches(const QByteArray &header, const QByteArray &etag)
{
    for (QByteArray one : header.split(',')) {
        one = one.trimmed();
        if (one.startsWith("W/"))
            one = one.mid(2);
        if (one == "*" || one == etag)
            return true;
    }
    return false;
}

}  // namespace

qmp::FeedService::FeedService(DbConn &cnn, FeedSettings settings, std::function<bool()> reconnect)
    : m_cnn(cnn), m_settings(std::move(settings)), m_reconnect(std::move(reconnect))
{
}

bool qmp::FeedService::rateLimited(const QString &client, const QDateTime &now)
{
    const qint64 minute = now.toSecsSinceEpoch() / 60;
    if (m_clients.size() > 10000)   // forget the clients of past minutes
        m_clients.removeIf([minute](const auto &it) { return it.value().minute != minute; });
    Window &w = m_clients[client];
    if (w.minute != minute)
        w = {minute, 0};
    return ++w.count > m_perMinute;
}

template <class F> bool qmp::FeedService::readWithRetry(F &&read)
{
    if (read())
        return true;
    return m_reconnect && m_reconnect() && read();
}

qmp::FeedReply qmp::FeedService::answer(const FeedRequest &request, const QDateTime &now)
{
    if (rateLimited(request.client, now))
        return plain(429, "too many requests", QStringLiteral("429 %1 over the limit").arg(request.client));
    if (request.method != "GET" && request.method != "HEAD")
        return plain(405, "method not allowed");
    if (request.path.size() > 2048 || request.query.size() > 256)
        return plain(414, "URI too long");
    QList<QByteArray> parts = request.path.split('/');
    if (parts.size() < 3 || !parts[0].isEmpty())
        return plain(404, "not found");
    const QByteArray area = parts[1];
    const QString token = QUrl::fromPercentEncoding(parts[2]);
    if ((area != "feeds" && area != "board") || !FeedTokenValid(m_cnn, token)) {
        // A failed check of a good token (database away) reads as a wrong one; the log tells.
        return plain(404, "not found", QStringLiteral("404 %1 %2").arg(request.client, area == "feeds" || area == "board"
                                                                                           ? QStringLiteral("token refused")
                                                                                           : QStringLiteral("unknown path")));
    }
    FeedReply r;
    if (area == "board") {
        if (parts.size() != 3)
            return plain(404, "not found");
        r = board(request.query, now);
    } else {
        QStringList rest;
        for (qsizetype i = 3; i < parts.size(); ++i)
            rest << QUrl::fromPercentEncoding(parts[i]);
        QString what = rest.join(u'/');
        if (!what.endsWith(QStringLiteral(".ics")) || rest.size() < 1 || rest.size() > 2)
            return plain(404, "not found");
        what.chop(4);
        r = feed(what, now);
    }
    if (r.status == 200) {
        r.etag = etagOf(r.body);
        if (!request.ifNoneMatch.isEmpty() && etagMatches(request.ifNoneMatch, r.etag)) {
            r.status = 304;
            r.body.clear();
        }
    }
    if (request.method == "HEAD")
        r.body.clear();
    return r;
}

qmp::FeedReply qmp::FeedService::feed(const QString &what, const QDateTime &now)
{
    FeedFilter filter;
    if (!ParseFeedPath(what, filter))
        return plain(404, "not found");
    FeedReply r;
    if (!readWithRetry([&] { return BuildFeed(m_cnn, m_settings, filter, now.date(), r.body); }))
        return plain(503, "database not available", QStringLiteral("503 feed: ") + gvMsg);
    r.contentType = "text/calendar; charset=utf-8";
    return r;
}

qmp::FeedReply qmp::FeedService::board(const QByteArray &query, const QDateTime &now)
{
    QDate day = now.date();
    const QString date = QUrlQuery(QString::fromLatin1(query)).queryItemValue(QStringLiteral("date"));
    if (!date.isEmpty()) {
        day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return plain(400, "date wants YYYY-MM-DD");
    }
    BoardDay read;
    FeedReply r;
    if (readWithRetry([&] { return ReadBoardDay(m_cnn, day, m_settings.site.zone, read); })) {
        if (m_boards.size() > 60)
            m_boards.clear();
        m_boards.insert(day, {read, now});
    } else {
        r.log = QStringLiteral("board: database not available: ") + gvMsg;
        if (!m_boards.contains(day))
            return plain(503, "database not available", r.log);
    }
    const auto &[shown, readAt] = m_boards[day];
    r.body = RenderBoard(shown, readAt);
    r.contentType = "text/html; charset=utf-8";
    return r;
}
