/*
 * Builds an iCalendar feed of bookings. ReadFeedEvents selects a fixed set of RSVBOOK columns
 * within a day window and an optional hall or sales filter, turns each row into a FeedEvent with
 * its day, version instant, lunar text and day class, and sorts them. RenderCalendar writes the
 * calendar header, a VTIMEZONE covering the window, and one VEVENT per event, escaping TEXT values
 * and folding lines at 75 octets. ReadFeedSettings reads the site's FEED section, ParseFeedPath
 * turns a request path into a filter, and BuildFeed joins them for a window around today.
 */
#include "CalendarFeed.h"
#include "DbConn.h"
#include "GoodDate.h"
#include "Globals.h"
#include "LunarCalendar.h"
#include "IniFile.h"
#include "QmpError.h"
#include "Site.h"
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Column i as trimmed text. NULL gives an empty string.
QString text(const QSqlQuery &q, int i) { return q.value(i).toString().trimmed(); }

QTime hhmm(const QString &t)
{
    const QString s = t.trimmed();
    // Only the exact form "HH:MM" is accepted, for example "18:30". Any other text, and digits out
    // of range such as "25:00", give an invalid time, and that makes the event all-day.
    if (s.size() != 5 || s[2] != u':' || !s[0].isDigit() || !s[1].isDigit() || !s[3].isDigit() || !s[4].isDigit())
        return {};
    return QTime(s[0].digitValue() * 10 + s[1].digitValue(), s[3].digitValue() * 10 + s[4].digitValue());
}

// A stored date or date-time as its calendar date and wall-clock time, read without a
// QDateTime in the machine's zone (its conversions are slow, and the times belong to the
// site's zone anyway). Text is "yyyy-MM-dd[ HH:mm:ss[.zzz]]" (or with "/"); an invalid date
// when NULL or unreadable.
std::pair<QDate, QTime> storedAt(const QVariant &v)
{
    if (v.isNull())
        return {};
    // A plain date is taken as midnight.
    if (v.typeId() == QMetaType::QDate)
        return {v.toDate(), QTime(0, 0)};
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return {dt.date(), dt.time()};
    }
    const QString s = v.toString().trimmed();
    // The first ten characters are the date, and slashes become dashes, so "yyyy/MM/dd ..." reads
    // as "yyyy-MM-dd".
    QString day = s.left(10);
    day.replace(u'/', u'-');
    const QDate d = QDate::fromString(day, Qt::ISODate);
    // Date-only text, and text whose date cannot be read, end here. An invalid date is passed on
    // as invalid.
    if (!d.isValid() || s.size() == 10)
        return {d, QTime(0, 0)};
    // The time is read from characters 11 to 18 only when they are all there. Any fraction after
    // them is ignored.
    const QTime t = s.size() >= 19 ? QTime::fromString(s.mid(11, 8), Qt::ISODate) : QTime();
    if (t.isValid())
        return {d, t};
    const QDateTime any = qmp::ToDateTime(v);   // a form of its own: the general reader
    return {any.date(), any.time()};
}

// Stored local times of the site's zone as UTC instants. A zone conversion is slow next to
// the rest of a feed's work, so each day's offset is learnt once; a day on which the offset
// changes is converted time by time.
class SiteClock
{
public:
    explicit SiteClock(const QTimeZone &zone) : m_zone(zone) {}
    QDateTime utc(const QVariant &stored)
    {
        const auto [d, time] = storedAt(stored);
        if (!d.isValid())
            return {};
        auto it = m_offsets.constFind(d);
        if (it == m_offsets.cend()) {
            // The offsets at the start and at the end of the day are compared. When they are equal
            // the day's single offset is kept; otherwise nullopt marks the day as one on which the
            // offset changes.
            const int first = m_zone.offsetFromUtc(d.startOfDay(m_zone)), last = m_zone.offsetFromUtc(d.endOfDay(m_zone));
            it = m_offsets.insert(d, first == last ? std::optional<int>(first) : std::nullopt);
        }
        if (!*it)
            return QDateTime(d, time, m_zone).toUTC();
        // The wall-clock time is read as UTC and moved back by the offset, so 18:00 at +28800 s
        // becomes 10:00 UTC.
        return QDateTime(d, time, QTimeZone::utc()).addSecs(-**it);
    }

private:
    QTimeZone m_zone;
    // One entry per calendar date seen: its fixed offset in seconds, or nullopt for a day with a
    // change.
    QHash<QDate, std::optional<int>> m_offsets;
};

// DATE and DATE-TIME values written digit by digit: a feed writes several per event, and
// formatting through a pattern costs more than the rest of the event.
QString dateStamp(QDate d)
{
    char buf[16];
    // The year modulo 10000 keeps the text to eight digits.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year() % 10000, d.month(), d.day());
    return QString::fromLatin1(buf);
}
QString localStamp(QDate d, QTime t)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", d.year() % 10000, d.month(), d.day(), t.hour(), t.minute(), t.second());
    return QString::fromLatin1(buf);
}
QString utcStamp(const QDateTime &t)
{
    // The instant is converted to UTC first, and "Z" then marks it as UTC.
    const QDateTime u = t.toUTC();
    return localStamp(u.date(), u.time()) + u'Z';
}

QString offsetText(int seconds)
{
    const int a = std::abs(seconds);
    // 28800 gives "+0800", and -12600 gives "-0330": 12600 s is 3 hours and 210 minutes, and 210 %
    // 60 is 30.
    return QString(seconds < 0 ? u'-' : u'+') + QStringLiteral("%1%2").arg(a / 3600, 2, 10, QChar(u'0')).arg(a / 60 % 60, 2, 10, QChar(u'0'));
}

// The zone's rules over the feed's days: one component per offset change inside them (with
// the offset before it), or a single STANDARD when the offset does not change there.
void appendTimeZone(QByteArray &out, const QTimeZone &zone, QDate from, QDate to)
{
    out += qmp::IcsLine(QStringLiteral("BEGIN:VTIMEZONE"));
    out += qmp::IcsLine(QStringLiteral("TZID:") + QString::fromLatin1(zone.id()));
    // The window is widened by one day on each side, so changes next to its edges are covered too.
    const QDateTime start = from.addDays(-1).startOfDay(zone), end = to.addDays(1).endOfDay(zone);
    const QTimeZone::OffsetDataList changes = zone.transitions(start, end);
    auto component = [&](bool daylight, QDateTime at, int before, int after, const QString &abbrev) {
        const QString kind = daylight ? QStringLiteral("DAYLIGHT") : QStringLiteral("STANDARD");
        out += qmp::IcsLine(QStringLiteral("BEGIN:") + kind);
        // DTSTART is the local time under the offset in force before the change.
        const QDateTime local = at.toUTC().addSecs(before);
        out += qmp::IcsLine(QStringLiteral("DTSTART:") + localStamp(local.date(), local.time()));
        out += qmp::IcsLine(QStringLiteral("TZOFFSETFROM:") + offsetText(before));
        out += qmp::IcsLine(QStringLiteral("TZOFFSETTO:") + offsetText(after));
        if (!abbrev.isEmpty())
            out += qmp::IcsLine(QStringLiteral("TZNAME:") + qmp::IcsText(abbrev));
        out += qmp::IcsLine(QStringLiteral("END:") + kind);
    };
    if (changes.isEmpty()) {
        const int off = zone.offsetFromUtc(start);
        // With no change in the window, the instant is chosen so that DTSTART comes out as local
        // midnight, 19700101T000000, with both offsets equal.
        component(false, QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(-off), off, off,
                  zone.abbreviation(start));
    } else {
        // Each change's new offset becomes the previous offset of the next one.
        int before = zone.offsetFromUtc(start);
        for (const QTimeZone::OffsetData &d : changes) {
            // A change counts as DAYLIGHT when its daylight part is not zero.
            component(d.daylightTimeOffset != 0, d.atUtc, before, d.offsetFromUtc, d.abbreviation);
            before = d.offsetFromUtc;
        }
    }
    out += qmp::IcsLine(QStringLiteral("END:VTIMEZONE"));
}

}  // namespace

bool qmp::ReadFeedEvents(DbConn &cnn, QDate from, QDate to, const FeedFilter &filter, const QByteArray &zoneId,
                         std::vector<FeedEvent> &out)
{
    out.clear();
    const QTimeZone zone(zoneId);
    // The reason is left in gvMsg, and out stays empty.
    if (!zone.isValid() || !from.isValid() || !to.isValid() || to < from) {
        gvMsg = QStringLiteral("invalid time zone or days");
        return false;
    }
    // Only these columns are read: nothing private can reach a feed.
    QString sql = QStringLiteral(
        "SELECT RsvCode, TblName, TitlePrint, RsvType, RsvName, TimeB, TimeE, RsvCount, BookDate, DocDate, UpdDate, FileDate "
        "FROM RSVBOOK WHERE ((BookDate >= ? AND BookDate <= ? AND RsvType NOT LIKE ?) "
        "OR (DocDate >= ? AND DocDate <= ? AND RsvType LIKE ?))");
    // The values follow the placeholders in order. Bookings whose status does not start with "取消"
    // are matched on BookDate; those that do are matched on DocDate.
    QVariantList params{cnn.bindValue(from), cnn.bindValue(to), QStringLiteral("取消%"), cnn.bindValue(from), cnn.bindValue(to),
                        QStringLiteral("取消%")};
    // A hall filter adds TblName and a sales filter adds RsvName. Any other kind adds nothing.
    if (filter.kind == FeedFilter::Kind::Hall) {
        sql += QStringLiteral(" AND TblName = ?");
        params << filter.value;
    } else if (filter.kind == FeedFilter::Kind::Sales) {
        sql += QStringLiteral(" AND RsvName = ?");
        params << filter.value;
    }
    SiteClock clock(zone);
    try {
        QSqlQuery q = cnn.query(sql, params);
        while (q.next()) {
            FeedEvent e;
            e.code = text(q, 0);
            e.hall = text(q, 1);
            e.title = text(q, 2);
            e.status = text(q, 3);
            e.sales = text(q, 4);
            e.timeB = text(q, 5);
            e.timeE = text(q, 6);
            e.tables = q.value(7).toDouble();
            e.cancelled = e.status.startsWith(QStringLiteral("取消"));
            // A cancelled booking is placed on its DocDate (column 9); any other on its BookDate
            // (column 8).
            e.day = storedAt(q.value(e.cancelled ? 9 : 8)).first;
            // The version is UpdDate, or FileDate when UpdDate gives no instant. It can stay
            // invalid.
            e.version = clock.utc(q.value(10));
            if (!e.version.isValid())
                e.version = clock.utc(q.value(11));
            out.push_back(e);
        }
        QList<GoodDay> days;
        if (!ReadGoodDays(from, to, days, cnn))
            return false;
        QHash<QDate, QString> lunar;   // the days are few next to the bookings
        // Each distinct day's lunar text is computed once and shared by every booking on that day.
        for (FeedEvent &e : out) {
            auto it = lunar.constFind(e.day);
            if (it == lunar.cend())
                it = lunar.insert(e.day, CLunarText(e.day));
            e.lunar = *it;
            // The day is looked up by its distance from the first day of the window, for example
            // from + 3 reads days[3]. A day outside the list gets class 'C'.
            const qint64 i = from.daysTo(e.day);
            e.dayClass = i >= 0 && i < days.size() ? days[i].dayClass() : QChar(u'C');
        }
    } catch (const QmpError &err) {
        gvMsg = err.description;
        return false;
    }
    // Events sort by day, then by start time as text ("HH:MM" sorts in time order), then hall,
    // then code.
    std::sort(out.begin(), out.end(), [](const FeedEvent &a, const FeedEvent &b) {
        return std::tie(a.day, a.timeB, a.hall, a.code) < std::tie(b.day, b.timeB, b.hall, b.code);
    });
    return true;
}

QString qmp::FeedStatus(const FeedEvent &e)
{
    // Cancellation wins over whatever the status text says.
    if (e.cancelled)
        return QStringLiteral("CANCELLED");
    // A status starting with 已 or 確 is confirmed. Any other status, including an empty one, is
    // tentative.
    if (e.status.startsWith(u'已') || e.status.startsWith(u'確'))
        return QStringLiteral("CONFIRMED");
    return QStringLiteral("TENTATIVE");
}

QDateTime qmp::FeedSequenceBase(const QByteArray &zoneId)
{
    // Midnight at the start of this fixed day in the site's zone, as a UTC instant, is the zero
    // point for sequence numbers.
    return QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone(zoneId)).toUTC();
}

qint64 qmp::FeedSequence(const FeedEvent &e, const QDateTime &base)
{
    if (!e.version.isValid())
        return 0;
    // The number of seconds from the base to the version, so a version 90 s after the base gives
    // 90. Versions before the base and missing versions give 0.
    return std::max<qint64>(0, base.secsTo(e.version));
}

namespace {

// A TEXT value's escaping done on its UTF-8 form, appended to out (only ASCII is changed).
void appendText(QByteArray &out, QByteArrayView utf8)
{
    // Backslash, semicolon and comma get a backslash. CR, LF and CRLF become "\n", a tab becomes a
    // space, and other control bytes are dropped. Bytes from 0x80 up are copied, so UTF-8 text
    // passes unchanged.
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        if (ch == '\\' || ch == ';' || ch == ',') {
            out += '\\';
            out += ch;
        } else if (ch == '\r') {
            out += "\\n";
            // A CR followed by LF is one line break, so the LF is skipped.
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (uchar(ch) >= 0x20 && ch != 0x7F) {
            out += ch;
        } else if (ch == '\t') {
            out += ' ';
        }
    }
}
void appendText(QByteArray &out, const QString &text) { appendText(out, QByteArrayView(text.toUtf8())); }

// One content line (without its end) appended folded at 75 octets, never inside a UTF-8
// sequence, with CRLF at the end.
void appendFolded(QByteArray &out, QByteArrayView line)
{
    qsizetype used = 0;   // octets on the current physical line
    for (qsizetype i = 0; i < line.size();) {
        // The rest is written in one piece when it fits on the current physical line.
        if (line.size() - i + used <= 75) {
            out.append(line.data() + i, line.size() - i);
            break;
        }
        // The cut is placed at the line's 75th octet and moved back over UTF-8 continuation bytes
        // (10xxxxxx), so a multi-byte character is never split.
        qsizetype cut = i + 75 - used;
        while (cut > i && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.data() + i, cut - i);
        out += "\r\n ";
        // Each continuation line starts with a space, which counts toward its 75 octets. A
        // 200-byte ASCII line therefore splits 75 + 74 + 51.
        used = 1;
        i = cut;
    }
    out += "\r\n";
}

}  // namespace

QString qmp::IcsText(const QString &text)
{
    QByteArray out;
    appendText(out, text);
    return QString::fromUtf8(out);
}

QByteArray qmp::IcsLine(const QString &line)
{
    QByteArray out;
    appendFolded(out, QByteArrayView(line.toUtf8()));
    return out;
}

QByteArray qmp::RenderCalendar(const std::vector<FeedEvent> &events, const FeedSite &site, QDate from, QDate to)
{
    const QTimeZone zone(site.zone);
    const QString tzid = QString::fromLatin1(zone.id());
    QByteArray out;
    out += IcsLine(QStringLiteral("BEGIN:VCALENDAR"));
    out += IcsLine(QStringLiteral("VERSION:2.0"));
    out += IcsLine(QStringLiteral("PRODID:-//QMP460//Booking feed//ZH-TW"));
    out += IcsLine(QStringLiteral("CALSCALE:GREGORIAN"));
    if (!site.name.isEmpty())
        out += IcsLine(QStringLiteral("X-WR-CALNAME:") + IcsText(site.name));
    out += IcsLine(QStringLiteral("X-WR-TIMEZONE:") + tzid);
    appendTimeZone(out, zone, from, to);
    const QDateTime base = FeedSequenceBase(site.zone);
    // zoneParam is put between the property name and each local time, so those times refer to the
    // VTIMEZONE written above.
    const QByteArray siteId = '@' + site.id.toUtf8(), zoneParam = ";TZID=" + zone.id() + ':';
    // About 420 bytes per event are reserved ahead.
    out.reserve(out.size() + qsizetype(events.size()) * 420);
    // Each line is put together in one buffer and appended folded: a feed of a large site
    // holds many thousands of events, so no line takes allocations of its own.
    QByteArray line;
    line.reserve(1024);
    const auto put = [&] { appendFolded(out, line); line.resize(0); };
    for (const FeedEvent &e : events) {
        // These fixed lines are short enough to be written without folding.
        out += "BEGIN:VEVENT\r\n";
        // The booking code followed by "@" and the site id, so the same code at two sites gives
        // two UIDs.
        line += "UID:";
        appendText(line, e.code);
        appendText(line, QByteArrayView(siteId));
        put();
        // Without a version, DTSTAMP and LAST-MODIFIED use the sequence base instead.
        const QByteArray stamp = utcStamp(e.version.isValid() ? e.version : base).toLatin1();
        line += "DTSTAMP:" + stamp;
        put();
        line += "LAST-MODIFIED:" + stamp;
        put();
        line += "SEQUENCE:" + QByteArray::number(FeedSequence(e, base));
        put();
        const QTime b = hhmm(e.timeB), en = hhmm(e.timeE);
        if (b.isValid()) {
            line += "DTSTART" + zoneParam + localStamp(e.day, b).toLatin1();
            put();
            // An end at or before the start ends the function after midnight.
            if (en.isValid()) {
                // An end at or before the start falls on the next day, so 18:00 to 01:00 ends at
                // 01:00 the following day, and equal times give 24 hours.
                line += "DTEND" + zoneParam + localStamp(en > b ? e.day : e.day.addDays(1), en).toLatin1();
                put();
            }
        } else {
            // Without a readable start time the event is all-day. Its DATE end is the next day
            // because DTEND is exclusive.
            line += "DTSTART;VALUE=DATE:" + dateStamp(e.day).toLatin1();
            put();
            line += "DTEND;VALUE=DATE:" + dateStamp(e.day.addDays(1)).toLatin1();
            put();
        }
        line += "STATUS:" + FeedStatus(e).toLatin1();
        put();
        const QByteArray hall = e.hall.toUtf8();
        line += "SUMMARY:";
        appendText(line, e.title);
        line += " - ";
        appendText(line, QByteArrayView(hall));
        put();
        line += "LOCATION:";
        appendText(line, QByteArrayView(hall));
        put();
        // One item a line (the line breaks already in their escaped form).
        line += "DESCRIPTION:桌數: " + QByteArray::number(e.tables) + "\\n狀態: ";
        appendText(line, e.status);
        line += "\\n業務: ";
        appendText(line, e.sales);
        line += "\\n農曆: ";
        appendText(line, e.lunar);
        line += "\\n日類: ";
        appendText(line, QString(e.dayClass));
        put();
        out += "END:VEVENT\r\n";
    }
    out += IcsLine(QStringLiteral("END:VCALENDAR"));
    return out;
}

qmp::FeedSettings qmp::ReadFeedSettings(const QString &siteDir)
{
    FeedSettings s;
    const QString ini = SiteIniFile(siteDir);
    // Each key is read from the FEED section of the site's ini file and trimmed. An empty or
    // out-of-range value leaves the FeedSettings default.
    auto value = [&](const char *key) { return ReadINI(ini, QStringLiteral("FEED"), QString::fromLatin1(key)).trimmed(); };
    s.site.id = value("SiteID");
    if (s.site.id.isEmpty())
        s.site.id = QFileInfo(siteDir).absoluteFilePath().section(u'/', -1);
    if (const QString zone = value("TimeZone"); !zone.isEmpty())
        s.site.zone = zone.toLatin1();
    s.site.name = value("Name");
    if (const QString listen = value("Listen"); !listen.isEmpty())
        s.listen = listen;
    bool ok = false;
    // DaysBack and DaysAhead are kept only when they are whole numbers from 0 to 3660.
    if (const int back = value("DaysBack").toInt(&ok); ok && back >= 0 && back <= 3660)
        s.daysBack = back;
    if (const int ahead = value("DaysAhead").toInt(&ok); ok && ahead >= 0 && ahead <= 3660)
        s.daysAhead = ahead;
    if (const int limit = value("RateLimit").toInt(&ok); ok && limit > 0)
        s.rateLimit = limit;
    // RequestTimeout is kept only from 1 to 3600 seconds. RateLimit needs only to be above zero.
    if (const int seconds = value("RequestTimeout").toInt(&ok); ok && seconds > 0 && seconds <= 3600)
        s.requestSeconds = seconds;
    return s;
}

bool qmp::ParseFeedPath(const QString &path, FeedFilter &filter)
{
    // "all" clears the filter. Only the first slash splits the rest, so "hall/A/B" filters on hall
    // "A/B".
    if (path == u"all") {
        filter = FeedFilter{};
        return true;
    }
    const qsizetype slash = path.indexOf(u'/');
    if (slash < 0)
        return false;
    const QString head = path.left(slash), name = path.mid(slash + 1);
    // A name that is empty or only spaces is rejected, and the filter is left unchanged.
    if (name.trimmed().isEmpty())
        return false;
    if (head == u"hall")
        filter = FeedFilter{FeedFilter::Kind::Hall, name};
    else if (head == u"sales")
        filter = FeedFilter{FeedFilter::Kind::Sales, name};
    else
        return false;
    return true;
}

bool qmp::BuildFeed(DbConn &cnn, const FeedSettings &settings, const FeedFilter &filter, QDate today, QByteArray &out)
{
    // The window runs from daysBack before today to daysAhead after it, and both ends are included
    // by the query.
    const QDate from = today.addDays(-settings.daysBack), to = today.addDays(settings.daysAhead);
    std::vector<FeedEvent> events;
    if (!ReadFeedEvents(cnn, from, to, filter, settings.site.zone, events))
        return false;
    out = RenderCalendar(events, settings.site, from, to);
    return true;
}
