/*
 * Turns one parsed HTTP request into a reply. answer checks, in order, the rate limit, the method,
 * the URI length and the path. It then asks dataChecked whether the database is reachable and
 * whether the kept feeds still match its data version, checks the token, and hands over to feed or
 * board. Both read through readWithRetry, which counts the read and tries once more after a
 * reconnect. feed keeps calendars by path and day until the version moves, and board keeps the
 * last read of each day to show while the database is away. answer then adds the ETag and handles
 * 304 and HEAD.
 */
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
    // A plain reply keeps its etag empty and is never a 200, so answer never adds a tag or a 304
    // to it.
    r.body = QByteArray(text) + "\n";
    r.log = log;
    return r;
}

QByteArray etagOf(const QByteArray &body)
{
    // The tag is the first 32 hex digits (128 bits) of the body's SHA-256 in double quotes, so
    // equal bodies always get equal tags.
    return '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32) + '"';
}

bool etagMatches(const QByteArray &header, const QByteArray &etag)
{
    // The header may list several tags separated by commas. Each is trimmed and a weak W/ prefix
    // is dropped, so W/"abc" matches "abc", and a lone * matches any body.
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
    : m_cnn(cnn), m_settings(std::move(settings)), m_reconnect(std::move(reconnect)), m_version(cnn)
{
}

bool qmp::FeedService::rateLimited(const QString &client, const QDateTime &now)
{
    // Counting is per client in fixed clock minutes. With rateLimit 60, the 61st request in one
    // minute is refused, and the count starts again when the minute turns.
    const qint64 minute = now.toSecsSinceEpoch() / 60;
    // Above 10000 entries, every client not seen in this minute is dropped.
    if (m_clients.size() > 10000)   // forget the clients of past minutes
        m_clients.removeIf([minute](const auto &it) { return it.value().minute != minute; });
    Window &w = m_clients[client];
    if (w.minute != minute)
        w = {minute, 0};
    // Refused requests raise the count too, so a client that keeps sending stays refused until the
    // minute turns.
    return ++w.count > m_settings.rateLimit;
}

// Makes sure the connection is there and learns whether the kept feeds still hold: a new data
// version forgets them. A lost connection is opened again and watched anew; what was kept
// from before is forgotten (a change made meanwhile sent its notice to nobody).
bool qmp::FeedService::dataChecked()
{
    std::optional<quint64> v = m_version.current();
    if (!v) {
        m_stamp.reset();
        // The watch is first restarted on the connection as it is. reconnect is called only when
        // that fails, and the watch is then started on the new connection.
        if (!m_version.start() && !(m_reconnect && m_reconnect() && m_version.start()))
            return false;
        v = m_version.current();
        if (!v)
            return false;
    }
    // Right after a reset m_stamp is empty, so any version differs from it: the kept feeds are
    // cleared and the new version taken. Kept boards are not touched here, because each one
    // compares its own stamp.
    if (v != m_stamp) {
        m_feeds.clear();
        m_feedBytes = 0;
        m_stamp = v;
    }
    return true;
}

template <class F> bool qmp::FeedService::readWithRetry(F &&read)
{
    // The count is per call, so a read that was retried counts once.
    ++m_reads;
    if (read())
        return true;
    if (!m_reconnect || !m_reconnect())
        return false;
    // The second read runs over a new connection whose version was not read, so the stamp is
    // cleared. feed then does not keep the result. If start fails, current() stays empty and the
    // next dataChecked starts again.
    m_stamp.reset();
    m_version.start();
    return read();
}

qmp::FeedReply qmp::FeedService::answer(const FeedRequest &request, const QDateTime &now)
{
    // The limit comes first, so every request counts against its client, even a malformed one.
    if (rateLimited(request.client, now))
        return plain(429, "too many requests", QStringLiteral("429 %1 over the limit").arg(request.client));
    if (request.method != "GET" && request.method != "HEAD")
        return plain(405, "method not allowed");
    if (request.path.size() > 2048 || request.query.size() > 256)
        return plain(414, "URI too long", QStringLiteral("414 %1 URI of %2 bytes").arg(request.client).arg(request.path.size()));
    // Splitting "/feeds/TOKEN/all.ics" gives "", "feeds", "TOKEN", "all.ics". The empty first part
    // shows the path began with a slash, and fewer than three parts means there is no token.
    QList<QByteArray> parts = request.path.split('/');
    if (parts.size() < 3 || !parts[0].isEmpty())
        return plain(404, "not found");
    const QByteArray area = parts[1];
    if (area != "feeds" && area != "board")
        return plain(404, "not found", QStringLiteral("404 %1 unknown path").arg(request.client));
    const QString token = QUrl::fromPercentEncoding(parts[2]);
    // Checking the token needs the database. When dataChecked fails, the token goes unchecked and
    // only the board rule below applies.
    const bool reachable = dataChecked();
    if (reachable && !FeedTokenValid(m_cnn, token)) {
        // A refused token loses its place among the board screens, so a later outage shows it
        // nothing.
        m_shownTo.remove(token);   // revoked
        return plain(404, "not found", QStringLiteral("404 %1 token refused").arg(request.client));
    }
    // With the database away only a board screen already let in gets the day it last saw.
    if (!reachable && (area != "board" || !m_shownTo.contains(token)))
        return plain(503, "database not available", QStringLiteral("503 database not available: ") + m_cnn.lastError());
    FeedReply r;
    if (area == "board") {
        if (parts.size() != 3)
            return plain(404, "not found");
        // Only a token checked just now is recorded, and no more than 1000 are held.
        if (reachable && m_shownTo.size() < 1000)
            m_shownTo.insert(token);
        r = board(request.query, now, reachable);
    } else {
        QStringList rest;
        for (qsizetype i = 3; i < parts.size(); ++i)
            rest << QUrl::fromPercentEncoding(parts[i]);
        QString what = rest.join(u'/');
        // rest is the path after the token: one part for all.ics, two for hall/HALL.ics or
        // sales/USER.ics. The suffix is cut off, so feed receives, for example, "hall/HALL".
        if (!what.endsWith(QStringLiteral(".ics")) || rest.size() < 1 || rest.size() > 2)
            return plain(404, "not found");
        what.chop(4);
        r = feed(what, now);
    }
    if (r.status == 200) {
        // The board reply carries no tag, so it is hashed from the page. Because the footer holds
        // readAt, the tag changes whenever readAt does.
        if (r.etag.isEmpty())
            r.etag = etagOf(r.body);
        if (!request.ifNoneMatch.isEmpty() && etagMatches(request.ifNoneMatch, r.etag)) {
            r.status = 304;
            r.body.clear();
        }
    }
    // HEAD drops the body only after status and tag are settled, so it reports the headers GET
    // would.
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
    r.contentType = "text/calendar; charset=utf-8";
    // BuildFeed is given now.date(), so the same path is a different feed on another day and the
    // day is part of the key.
    const QString key = what + u'\n' + now.date().toString(Qt::ISODate);
    if (const auto it = m_feeds.constFind(key); it != m_feeds.cend()) {
        r.body = it->body;
        r.etag = it->etag;
        return r;
    }
    if (!readWithRetry([&] { return BuildFeed(m_cnn, m_settings, filter, now.date(), r.body); }))
        return plain(503, "database not available", QStringLiteral("503 feed: ") + gvMsg);
    r.etag = etagOf(r.body);
    // Kept within a bound: names in the path are the client's choice, each a feed of its own.
    if (m_feeds.size() >= 256 || m_feedBytes + r.body.size() > 64 * 1024 * 1024) {
        // Past 256 feeds or 64 MiB of bodies, the whole store is emptied rather than single
        // entries.
        m_feeds.clear();
        m_feedBytes = 0;
    }
    // Without a stamp, as after a retried read, the feed is answered but not kept.
    if (m_stamp) {
        m_feeds.insert(key, {r.body, r.etag});
        m_feedBytes += r.body.size();
    }
    return r;
}

qmp::FeedReply qmp::FeedService::board(const QByteArray &query, const QDateTime &now, bool reachable)
{
    QDate day = now.date();
    // Without a date item the board shows the day of now. A given date not in yyyy-MM-dd form gets
    // 400 and does not fall back to today.
    const QString date = QUrlQuery(QString::fromLatin1(query)).queryItemValue(QStringLiteral("date"));
    if (!date.isEmpty()) {
        day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return plain(400, "date wants YYYY-MM-DD");
    }
    FeedReply r;
    // operator[] creates an empty entry for a new day. The failure path below removes it again, so
    // a failed first read keeps nothing.
    KeptBoard &kept = m_boards[day];
    // A board read at the data version just checked is still current, so only its read time moves.
    if (reachable && kept.stamp && kept.stamp == m_stamp) {
        kept.readAt = now;   // the data version was read just now: the board is current
    } else {
        BoardDay read;
        if (reachable && readWithRetry([&] { return ReadBoardDay(m_cnn, day, m_settings.site.zone, read); })) {
            kept = {std::move(read), now, m_stamp};
        } else {
            // gvMsg is logged when a read was tried and failed. The connection's last error is
            // logged when no read was tried because the database was unreachable.
            r.log = QStringLiteral("board: database not available: ") + (reachable ? gvMsg : m_cnn.lastError());
            // A board read before is shown as it was, with its footer telling when it was read.
            // Only a day that was never read gets 503.
            if (!kept.readAt.isValid()) {
                m_boards.remove(day);
                return plain(503, "database not available", r.log);
            }
        }
    }
    r.body = RenderBoard(m_boards[day].day, m_boards[day].readAt);
    // Past 60 days, every kept board except the one just shown is dropped.
    if (m_boards.size() > 60)   // days asked for long ago
        m_boards.removeIf([day](const auto &it) { return it.key() != day; });
    r.contentType = "text/html; charset=utf-8";
    return r;
}
