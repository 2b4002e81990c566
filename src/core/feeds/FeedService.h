#pragma once
// What the feed service answers to one request, apart from the HTTP transport: the paths
//   /feeds/TOKEN/all.ics, /feeds/TOKEN/hall/HALL.ics, /feeds/TOKEN/sales/USER.ics,
//   /board/TOKEN[?date=YYYY-MM-DD]
// (names percent-encoded UTF-8), GET and HEAD only, 404 for a wrong token or an unknown path,
// an ETag on every feed and board with 304 for a matching If-None-Match, and a limit of
// requests per client. What was read is kept and answered again while the database's data
// version says nothing changed (a change committed on any desk is seen by the next request);
// a lost connection is opened again before the request is answered, and a read that fails
// is retried once over a new connection.
#include "core/feeds/CalendarFeed.h"
#include "core/feeds/FeedFreshness.h"
#include "core/feeds/TodayBoard.h"
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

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
    // reconnect reopens cnn after a failed read or a lost connection (none: no second try).
    FeedService(DbConn &cnn, FeedSettings settings, std::function<bool()> reconnect = {});
    FeedReply answer(const FeedRequest &request, const QDateTime &now);
    // How many times the rows of a feed or a board were read from the database.
    int reads() const { return m_reads; }

private:
    bool rateLimited(const QString &client, const QDateTime &now);
    bool dataChecked();
    FeedReply feed(const QString &what, const QDateTime &now);
    FeedReply board(const QByteArray &query, const QDateTime &now, bool reachable);
    template <class F> bool readWithRetry(F &&read);

    DbConn &m_cnn;
    FeedSettings m_settings;
    std::function<bool()> m_reconnect;
    DataVersion m_version;
    std::optional<quint64> m_stamp;   // the data version the kept feeds were read at
    int m_reads = 0;
    struct Window { qint64 minute = -1; int count = 0; };
    QHash<QString, Window> m_clients;
    struct KeptFeed { QByteArray body, etag; };
    QHash<QString, KeptFeed> m_feeds;   // by feed and day
    qsizetype m_feedBytes = 0;
    // The last board read of each day; shown with its read time while the database is away.
    struct KeptBoard { BoardDay day; QDateTime readAt; std::optional<quint64> stamp; };
    QHash<QDate, KeptBoard> m_boards;
    QSet<QString> m_shownTo;   // tokens a board was shown to

};

}
