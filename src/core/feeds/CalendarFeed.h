#pragma once
// The read-only calendar feeds of a site (iCalendar, RFC 5545): the bookings of a window of
// days, for all halls, one hall or one sales person. A feed carries what a captain or a cook
// may see on a phone: event name, hall, times, tables, status, sales person, lunar date and
// day class. The customer's telephone, address, e-mail, the amounts and the deposit are never
// read, so no feed can carry them.
#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

class DbConn;

namespace qmp {

struct FeedFilter
{
    enum class Kind { All, Hall, Sales };
    Kind kind = Kind::All;
    QString value;   // the hall (TblName) or the sales person (RsvName)
};

// One booking as the feeds and the today board show it.
struct FeedEvent
{
    QString code, hall, title, status, sales, timeB, timeE;
    QDate day;              // the booking's day (for a cancelled booking the day it was cancelled from)
    double tables = 0;
    bool cancelled = false;
    QDateTime version;      // UpdDate (else FileDate), stored in the site's zone, as UTC; invalid when neither is set
    QString lunar;          // lunar month and day of the day
    QChar dayClass;         // A, B or C
};

// The bookings whose day lies in from..to (both included) that match the filter, by day, start
// time and code; cancelled bookings count on the day they were cancelled from. zoneId names the
// zone the stored times are in. On failure returns false with the reason in gvMsg.
bool ReadFeedEvents(DbConn &cnn, QDate from, QDate to, const FeedFilter &filter, const QByteArray &zoneId,
                    std::vector<FeedEvent> &out);

struct FeedSite
{
    QString id;                          // names the site in every UID: "<code>@<id>"
    QByteArray zone = "Asia/Taipei";     // IANA zone of the site's times
    QString name;                        // the calendar's name (X-WR-CALNAME)
};

// STATUS of an event: CONFIRMED for 已../確.., CANCELLED for a cancelled booking, else TENTATIVE.
QString FeedStatus(const FeedEvent &e);
// SEQUENCE of an event: the seconds from base (2020-01-01 00:00 in the site's zone, from
// FeedSequenceBase) to the booking's version. Every save stamps a later version, so every
// change raises it. 0 without a version.
QDateTime FeedSequenceBase(const QByteArray &zoneId);
qint64 FeedSequence(const FeedEvent &e, const QDateTime &base);
// A TEXT value: backslash, semicolon and comma escaped, line breaks as \n, other control characters dropped.
QString IcsText(const QString &text);
// One content line folded at 75 octets (CRLF + space), never inside a UTF-8 sequence, CRLF at the end.
QByteArray IcsLine(const QString &line);
// The whole calendar (UTF-8, CRLF line ends) with a VTIMEZONE for the site's zone.
QByteArray RenderCalendar(const std::vector<FeedEvent> &events, const FeedSite &site, QDate from, QDate to);

// The feed settings of a site, section [FEED] of its IDPARAM.INI: SiteID (default the site
// folder's name), TimeZone (default Asia/Taipei), Name, Listen (default 127.0.0.1:8460),
// DaysBack (30), DaysAhead (400), RateLimit (120 requests a minute from one address) and
// RequestTimeout (15 s a connection may take to send a whole request).
struct FeedSettings
{
    FeedSite site;
    QString listen = QStringLiteral("127.0.0.1:8460");
    int daysBack = 30, daysAhead = 400;
    int rateLimit = 120;
    int requestSeconds = 15;
};
FeedSettings ReadFeedSettings(const QString &siteDir);
// The feed a path names: "all", "hall/<hall>" or "sales/<user>" (names already decoded).
// False for any other path or an empty name.
bool ParseFeedPath(const QString &path, FeedFilter &filter);
// The feed of the filter over the settings' window around today; false with gvMsg on failure.
bool BuildFeed(DbConn &cnn, const FeedSettings &settings, const FeedFilter &filter, QDate today, QByteArray &out);

}
