#include "core/feeds/CalendarFeed.h"
#include "core/data/DbConn.h"
#include "core/calendar/GoodDate.h"
#include "core/base/Globals.h"
#include "core/calendar/LunarCalendar.h"
#include "core/base/IniFile.h"
#include "core/base/QmpError.h"
#include "core/app/Site.h"
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

const char *statusName(const qmp::FeedEvent &e)
{
    if (e.cancelled)
        return "CANCELLED";
    if (e.status.startsWith(u'已') || e.status.startsWith(u'確'))
        return "CONFIRMED";
    return "TENTATIVE";
}

QString text(const QSqlQuery &q, int i) { return q.value(i).toString().trimmed(); }

// A "HH:MM" start or end time; invalid for anything else. Read for every event of a feed twice.
QTime hhmm(const QString &t)
{
    const QStringView s = QStringView(t).trimmed();
    if (s.size() != 5 || s[2] != u':')
        return {};
    const auto digit = [&s](int i) { return s[i].isDigit() ? s[i].digitValue() : -100; };
    const int h = digit(0) * 10 + digit(1), m = digit(3) * 10 + digit(4);
    return h < 0 || m < 0 ? QTime() : QTime(h, m);
}

// Two to four digits of s from i as a number; -1 unless all are digits.
int digits(QStringView s, qsizetype i, qsizetype n)
{
    int v = 0;
    for (qsizetype k = i; k < i + n; ++k) {
        const char16_t c = s[k].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// A stored date or date-time as its calendar date and wall-clock time, read without a
// QDateTime in the machine's zone (its conversions are slow, and the times belong to the
// site's zone anyway). Text is "yyyy-MM-dd[ HH:mm:ss[.zzz]]" (or with "/" or a "T"), read
// digit by digit: a feed reads two of them for each of thousands of bookings. An invalid date
// when NULL or unreadable.
std::pair<QDate, QTime> storedAt(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return {v.toDate(), QTime(0, 0)};
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return {dt.date(), dt.time()};
    }
    const QString text = v.toString();
    const QStringView s = QStringView(text).trimmed();
    if (s.size() < 10 || (s[4] != u'-' && s[4] != u'/') || s[7] != s[4])
        return {};
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    const QDate day = y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
    if (!day.isValid() || s.size() == 10)
        return {day, QTime(0, 0)};
    if (s.size() >= 19 && s[13] == u':' && s[16] == u':') {
        const int h = digits(s, 11, 2), mi = digits(s, 14, 2), se = digits(s, 17, 2);
        const QTime t = h < 0 || mi < 0 || se < 0 ? QTime() : QTime(h, mi, se);
        if (t.isValid())
            return {day, t};
    }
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
            const int first = m_zone.offsetFromUtc(d.startOfDay(m_zone)), last = m_zone.offsetFromUtc(d.endOfDay(m_zone));
            it = m_offsets.insert(d, first == last ? std::optional<int>(first) : std::nullopt);
        }
        if (!*it)
            return QDateTime(d, time, m_zone).toUTC();
        // Kept as plain UTC (not as a zone named UTC, whose date-times are slow to work with).
        const qint64 ms = ((d.toJulianDay() - 2440588) * 86400 - **it) * 1000 + time.msecsSinceStartOfDay();
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }

private:
    QTimeZone m_zone;
    QHash<QDate, std::optional<int>> m_offsets;
};

// A local DATE-TIME of the zone's rules.
QString localStamp(QDate d, QTime t)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", d.year() % 10000, d.month(), d.day(), t.hour(), t.minute(), t.second());
    return QString::fromLatin1(buf);
}

QString offsetText(int seconds)
{
    const int a = std::abs(seconds);
    return QString(seconds < 0 ? u'-' : u'+') + QStringLiteral("%1%2").arg(a / 3600, 2, 10, QChar(u'0')).arg(a / 60 % 60, 2, 10, QChar(u'0'));
}

// The zone's rules over the feed's days: one component per offset change inside them (with
// the offset before it), or a single STANDARD when the offset does not change there.
void appendTimeZone(QByteArray &out, const QTimeZone &zone, QDate from, QDate to)
{
    out += qmp::IcsLine(QStringLiteral("BEGIN:VTIMEZONE"));
    out += qmp::IcsLine(QStringLiteral("TZID:") + QString::fromLatin1(zone.id()));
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
        component(false, QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(-off), off, off,
                  zone.abbreviation(start));
    } else {
        int before = zone.offsetFromUtc(start);
        for (const QTimeZone::OffsetData &d : changes) {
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
    if (!zone.isValid() || !from.isValid() || !to.isValid() || to < from) {
        gvMsg = QStringLiteral("invalid time zone or days");
        return false;
    }
    // Only these columns are read: nothing private can reach a feed.
    QString sql = QStringLiteral(
        "SELECT RsvCode, TblName, TitlePrint, RsvType, RsvName, TimeB, TimeE, RsvCount, BookDate, DocDate, UpdDate, FileDate "
        "FROM RSVBOOK WHERE ((BookDate >= ? AND BookDate <= ? AND RsvType NOT LIKE ?) "
        "OR (DocDate >= ? AND DocDate <= ? AND RsvType LIKE ?))");
    QVariantList params{cnn.bindValue(from), cnn.bindValue(to), QStringLiteral("取消%"), cnn.bindValue(from), cnn.bindValue(to),
                        QStringLiteral("取消%")};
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
            e.day = storedAt(q.value(e.cancelled ? 9 : 8)).first;
            e.version = clock.utc(q.value(10));
            if (!e.version.isValid())
                e.version = clock.utc(q.value(11));
            out.push_back(std::move(e));
        }
        QList<GoodDay> days;
        if (!ReadGoodDays(from, to, days, cnn))
            return false;
        // The lunar date and the day class belong to the day: learnt once a day, not once a booking.
        struct DayText { QString lunar; QChar dayClass; bool known = false; };
        std::vector<DayText> perDay(size_t(from.daysTo(to) + 1));
        for (FeedEvent &e : out) {
            const qint64 i = from.daysTo(e.day);
            if (!e.day.isValid() || i < 0 || i >= qint64(perDay.size())) {   // a stored day outside the asked days
                e.lunar = CLunarText(e.day);
                e.dayClass = u'C';
                continue;
            }
            DayText &t = perDay[size_t(i)];
            if (!t.known)
                t = {CLunarText(e.day), i < days.size() ? days[i].dayClass() : QChar(u'C'), true};
            e.lunar = t.lunar;
            e.dayClass = t.dayClass;
        }
    } catch (const QmpError &err) {
        gvMsg = err.description;
        return false;
    }
    // Sorted by day, start, hall and code. Day and start are packed in one number (a start
    // that is no "HH:MM" goes first, those among themselves by text); the events are sorted by
    // position and moved once into place, as one is too large to be swapped about.
    std::vector<std::pair<qint64, quint32>> order(out.size());
    for (quint32 i = 0; i < order.size(); ++i) {
        const QTime start = hhmm(out[i].timeB);
        order[i] = {out[i].day.toJulianDay() * 2048 + (start.isValid() ? start.msecsSinceStartOfDay() / 60000 + 1 : 0), i};
    }
    std::sort(order.begin(), order.end(), [&out](const auto &x, const auto &y) {
        if (x.first != y.first)
            return x.first < y.first;
        const FeedEvent &a = out[x.second], &b = out[y.second];
        if (const int c = a.timeB.compare(b.timeB))
            return c < 0;
        if (const int c = a.hall.compare(b.hall))
            return c < 0;
        return a.code < b.code;
    });
    std::vector<FeedEvent> sorted;
    sorted.reserve(out.size());
    for (const auto &[key, i] : order)
        sorted.push_back(std::move(out[i]));
    out = std::move(sorted);
    return true;
}

QString qmp::FeedStatus(const FeedEvent &e) { return QString::fromLatin1(statusName(e)); }

QDateTime qmp::FeedSequenceBase(const QByteArray &zoneId)
{
    return QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone(zoneId)).toUTC();
}

qint64 qmp::FeedSequence(const FeedEvent &e, const QDateTime &base)
{
    if (!e.version.isValid())
        return 0;
    return std::max<qint64>(0, base.secsTo(e.version));
}

namespace {

// A TEXT value's escaping done on its UTF-8 form, appended to out (only ASCII is changed).
void appendText(QByteArray &out, QByteArrayView utf8)
{
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        if (ch == '\\' || ch == ';' || ch == ',') {
            out += '\\';
            out += ch;
        } else if (ch == '\r') {
            out += "\\n";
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
// The same escaping done while the text is written as UTF-8: no converted copy of each value.
// A lone surrogate becomes U+FFFD, as a conversion would make it.
void appendText(QByteArray &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size() * 3 + 2);   // the most either form takes: 3 octets a unit, or 2 for an escape
    char *p = out.data() + at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            if (c == u'\\' || c == u';' || c == u',') {
                *p++ = '\\';
                *p++ = char(c);
            } else if (c == u'\r' || c == u'\n') {
                *p++ = '\\';
                *p++ = 'n';
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
            } else if (c >= 0x20 && c != 0x7F) {
                *p++ = char(c);
            } else if (c == u'\t') {
                *p++ = ' ';
            }
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = char(0x80 | (c & 0x3F));
    }
    out.resize(p - out.constData());
}

// Numbers, dates and times written digit by digit: a feed writes several per event, and
// formatting through a pattern or a QString costs more than the rest of the event.
void appendNumber(QByteArray &out, qint64 n)
{
    char buf[24];
    char *end = buf + sizeof buf, *p = end;
    const bool negative = n < 0;
    quint64 u = negative ? 0 - quint64(n) : quint64(n);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        *--p = '-';
    out.append(p, end - p);
}
void appendDigits(char *&p, int value, int width)
{
    for (int k = width - 1; k >= 0; --k, value /= 10)
        p[k] = char('0' + value % 10);
    p += width;
}
void appendDate(QByteArray &out, QDate d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    char buf[8], *p = buf;
    appendDigits(p, y % 10000, 4);
    appendDigits(p, m, 2);
    appendDigits(p, day, 2);
    out.append(buf, p - buf);
}
void appendLocal(QByteArray &out, QDate d, QTime t)
{
    appendDate(out, d);
    char buf[7], *p = buf;
    *p++ = 'T';
    appendDigits(p, t.hour(), 2);
    appendDigits(p, t.minute(), 2);
    appendDigits(p, t.second(), 2);
    out.append(buf, p - buf);
}
// An instant as a UTC DATE-TIME, worked out from its seconds since the epoch.
void appendUtc(QByteArray &out, const QDateTime &t)
{
    const qint64 secs = t.toSecsSinceEpoch();
    const qint64 days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const int rest = int(secs - days * 86400);
    appendLocal(out, QDate::fromJulianDay(2440588 + days), QTime(rest / 3600, rest / 60 % 60, rest % 60));
    out += 'Z';
}
void appendTables(QByteArray &out, double tables)
{
    if (tables == std::floor(tables) && std::abs(tables) < 1e6)   // what the general form writes for them
        appendNumber(out, qint64(tables));
    else
        out += QByteArray::number(tables);
}

// One content line (without its end) appended folded at 75 octets, never inside a UTF-8
// sequence, with CRLF at the end.
void appendFolded(QByteArray &out, QByteArrayView line)
{
    qsizetype used = 0;   // octets on the current physical line
    for (qsizetype i = 0; i < line.size();) {
        if (line.size() - i + used <= 75) {
            out.append(line.data() + i, line.size() - i);
            break;
        }
        qsizetype cut = i + 75 - used;
        while (cut > i && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.data() + i, cut - i);
        out += "\r\n ";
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
    const QByteArray siteId = '@' + site.id.toUtf8(), zoneParam = ";TZID=" + zone.id() + ':';
    out.reserve(out.size() + qsizetype(events.size()) * 420);
    // Each line is written straight into the calendar and folded where it stands: a feed of a
    // large site holds many thousands of events, so no line takes a copy or an allocation of its
    // own. Only a line longer than a fold is moved out and put back folded.
    QByteArray &line = out;
    QByteArray longLine;
    qsizetype lineAt = out.size();
    const auto put = [&] {
        if (out.size() - lineAt > 75) {
            longLine.resize(0);
            longLine.append(out.constData() + lineAt, out.size() - lineAt);
            out.resize(lineAt);
            appendFolded(out, longLine);
        } else {
            out += "\r\n";
        }
        lineAt = out.size();
    };
    const qint64 baseSecs = base.toSecsSinceEpoch();
    for (const FeedEvent &e : events) {
        out += "BEGIN:VEVENT\r\n";
        lineAt = out.size();
        line += "UID:";
        appendText(line, e.code);
        appendText(line, QByteArrayView(siteId));
        put();
        // SEQUENCE as FeedSequence counts it, from the seconds already at hand.
        const qint64 versionSecs = e.version.isValid() ? e.version.toSecsSinceEpoch() : baseSecs;
        const QDateTime &stamp = e.version.isValid() ? e.version : base;
        line += "DTSTAMP:";
        appendUtc(line, stamp);
        put();
        line += "LAST-MODIFIED:";
        appendUtc(line, stamp);
        put();
        line += "SEQUENCE:";
        appendNumber(line, std::max<qint64>(0, versionSecs - baseSecs));
        put();
        const QTime b = hhmm(e.timeB), en = hhmm(e.timeE);
        if (b.isValid()) {
            line += "DTSTART";
            line += zoneParam;
            appendLocal(line, e.day, b);
            put();
            // An end at or before the start ends the function after midnight.
            if (en.isValid()) {
                line += "DTEND";
                line += zoneParam;
                appendLocal(line, en > b ? e.day : e.day.addDays(1), en);
                put();
            }
        } else {
            line += "DTSTART;VALUE=DATE:";
            appendDate(line, e.day);
            put();
            line += "DTEND;VALUE=DATE:";
            appendDate(line, e.day.addDays(1));
            put();
        }
        line += "STATUS:";
        line += statusName(e);
        put();
        line += "SUMMARY:";
        appendText(line, e.title);
        line += " - ";
        appendText(line, e.hall);
        put();
        line += "LOCATION:";
        appendText(line, e.hall);
        put();
        // One item a line (the line breaks already in their escaped form).
        line += "DESCRIPTION:桌數: ";
        appendTables(line, e.tables);
        line += "\\n狀態: ";
        appendText(line, e.status);
        line += "\\n業務: ";
        appendText(line, e.sales);
        line += "\\n農曆: ";
        appendText(line, e.lunar);
        line += "\\n日類: ";
        appendText(line, QStringView(&e.dayClass, 1));
        put();
        out += "END:VEVENT\r\n";
        lineAt = out.size();
    }
    out += IcsLine(QStringLiteral("END:VCALENDAR"));
    return out;
}

qmp::FeedSettings qmp::ReadFeedSettings(const QString &siteDir)
{
    FeedSettings s;
    const QString ini = SiteIniFile(siteDir);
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
    if (const int back = value("DaysBack").toInt(&ok); ok && back >= 0 && back <= 3660)
        s.daysBack = back;
    if (const int ahead = value("DaysAhead").toInt(&ok); ok && ahead >= 0 && ahead <= 3660)
        s.daysAhead = ahead;
    if (const int limit = value("RateLimit").toInt(&ok); ok && limit > 0)
        s.rateLimit = limit;
    if (const int seconds = value("RequestTimeout").toInt(&ok); ok && seconds > 0 && seconds <= 3600)
        s.requestSeconds = seconds;
    return s;
}

bool qmp::ParseFeedPath(const QString &path, FeedFilter &filter)
{
    if (path == u"all") {
        filter = FeedFilter{};
        return true;
    }
    const qsizetype slash = path.indexOf(u'/');
    if (slash < 0)
        return false;
    const QString head = path.left(slash), name = path.mid(slash + 1);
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
    const QDate from = today.addDays(-settings.daysBack), to = today.addDays(settings.daysAhead);
    std::vector<FeedEvent> events;
    if (!ReadFeedEvents(cnn, from, to, filter, settings.site.zone, events))
        return false;
    out = RenderCalendar(events, settings.site, from, to);
    return true;
}
