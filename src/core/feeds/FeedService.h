#pragma once
// What the feed service answers to one request, apart from the HTTP transport: the paths
//   /feeds/TOKEN/all.ics, /feeds/TOKEN/hall/HALL.ics, /feeds/TOKEN/sales/USER.ics,
//   /board/TOKEN[?date=YYYY-MM-DD]
// (names percent-encoded UTF-8), GET and HEAD only, 404 for a wrong token or an unknown path,
// an ETag on every feed and board with 304 for a matching If-None-Match, and a limit of
// requests per client. Every request reads the database again, so a save on any desk shows
// in the next answer. A read that fails is retried once over a new connection.
#include "core/feeds/CalendarFeed.h"
#include "core/feeds/TodayBoard.h"
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>

class DbConn;

namespace qmp {

struct FeedRequest
{
    QByteArray method;        // "GET", "HEAD", ...
    QByteArray path;          // as sent, still percent-encoded
    QByteArray query;         // as sent, without "?"
    QByteArray ifNoneMatch;   // the header's value
    QString client;           // the peer's address
};

struct FeedReply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArray etag;          // quoted; empty for an error
    QString log;              // a line for the service's log (empty: nothing worth saying)
};

class FeedService
{
public:
    // reconnect reopens cnn after a failed read (none: no second try).
    FeedService(DbConn &cnn, FeedSettings settings, std::function<bool()> reconnect = {});
    FeedReply answer(const FeedRequest &request, const QDateTime &now);
    // The requests one client may make in one minute; more get 429 until the minute is over.
    void setRateLimit(int perMinute) { m_perMinute = perMinute; }

private:
    bool rateLimited(const QString &client, const QDateTime &now);
    FeedReply feed(const QString &what, const QDateTime &now);
    FeedReply board(const QByteArray &query, const QDateTime &now);
    template <class F> bool readWithRetry(F &&read);

    DbConn &m_cnn;
    FeedSettings m_settings;
    std::function<bool()> m_reconnect;
    int m_perMinute = 120;
    struct Window { qint64 minute = -1; int count = 0; };
    QHash<QString, Window> m_clients;
    // The last board read of each day, shown with its read time while the database is away.
    QHash<QDate, std::pair<BoardDay, QDateTime>> m_boards;
};

}
