#include "core/feeds/CalendarFeed.h"
#include "core/data/DbConn.h"
#include "core/calendar/GoodDate.h"
#include "core/base/Globals.h"
#include "core/calendar/LunarCalendar.h"
#include "core/base/IniFile.h"
#include "core/base/QmpError.h"
#include "core/app/Site.h"
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>

namespace {

QString text(const QSqlQuery &q, int i) { return q.value(i).toString().trimmed(); }

QTime hhmm(const QString &t) { return QTime::fromString(t.trimmed(), QStringLiteral("HH:mm")); }

QDateTime inZone(const QVariant &v, const QTimeZone &zone)
{
    const QDateTime stored = qmp::ToDateTime(v);
    return stored.isValid() ? QDateTime(stored.date(), stored.time(), zone) : QDateTime();
}

QByteArray utcStamp(const QDateTime &t) { return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1(); }
QString localStamp(QDate d, QTime t) { return d.toString(QStringLiteral("yyyyMMdd")) + t.toString(QStringLiteral("'T'HHmmss")); }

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
            e.day = ToDateTime(q.value(e.cancelled ? 9 : 8)).date();
            e.version = inZone(q.value(10), zone);
            if (!e.version.isValid())
                e.version = inZone(q.value(11), zone);
            out.push_back(e);
        }
        QList<GoodDay> days;
        if (!ReadGoodDays(from, to, days, cnn))
            return false;
        for (FeedEvent &e : out) {
            e.lunar = CLunarText(e.day);
            const qint64 i = from.daysTo(e.day);
            e.dayClass = i >= 0 && i < days.size() ? days[i].dayClass() : QChar(u'C');
        }
    } catch (const QmpError &err) {
        gvMsg = err.description;
        return false;
    }
    std::sort(out.begin(), out.end(), [](const FeedEvent &a, const FeedEvent &b) {
        return std::tie(a.day, a.timeB, a.hall, a.code) < std::tie(b.day, b.timeB, b.hall, b.code);
    });
    return true;
}

QString qmp::FeedStatus(const FeedEvent &e)
{
    if (e.cancelled)
        return QStringLiteral("CANCELLED");
    if (e.status.startsWith(u'已') || e.status.startsWith(u'確'))
        return QStringLiteral("CONFIRMED");
    return QStringLiteral("TENTATIVE");
}

qint64 qmp::FeedSequence(const FeedEvent &e)
{
    if (!e.version.isValid())
        return 0;
    const QDateTime base(QDate(2020, 1, 1), QTime(0, 0), e.version.timeZone());
    return std::max<qint64>(0, base.secsTo(e.version));
}

QString qmp::IcsText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\\' || ch == u';' || ch == u',') {
            out += u'\\';
            out += ch;
        } else if (ch == u'\r') {
            out += QStringLiteral("\\n");
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (ch == u'\n') {
            out += QStringLiteral("\\n");
        } else if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F) {
            out += ch;
        } else if (ch == u'\t') {
            out += u' ';
        }
    }
    return out;
}

QByteArray qmp::IcsLine(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 70 * 3 + 2);
    qsizetype lineLen = 0;
    for (qsizetype i = 0; i < utf8.size();) {
        // Length of the UTF-8 sequence that starts here.
        const uchar lead = uchar(utf8[i]);
        qsizetype n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        n = std::min(n, utf8.size() - i);
        if (lineLen + n > 75) {
            out += "\r\n ";
            lineLen = 1;
        }
        out += utf8.mid(i, n);
        lineLen += n;
        i += n;
    }
    out += "\r\n";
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
    const QDateTime unversioned(QDate(2020, 1, 1), QTime(0, 0), zone);
    for (const FeedEvent &e : events) {
        out += IcsLine(QStringLiteral("BEGIN:VEVENT"));
        out += IcsLine(QStringLiteral("UID:") + IcsText(e.code + u'@' + site.id));
        const QDateTime stamp = e.version.isValid() ? e.version : unversioned;
        out += IcsLine(QStringLiteral("DTSTAMP:") + QString::fromLatin1(utcStamp(stamp)));
        out += IcsLine(QStringLiteral("LAST-MODIFIED:") + QString::fromLatin1(utcStamp(stamp)));
        out += IcsLine(QStringLiteral("SEQUENCE:") + QString::number(FeedSequence(e)));
        const QTime b = hhmm(e.timeB), en = hhmm(e.timeE);
        if (b.isValid()) {
            out += IcsLine(QStringLiteral("DTSTART;TZID=") + tzid + u':' + localStamp(e.day, b));
            // An end at or before the start ends the function after midnight.
            if (en.isValid())
                out += IcsLine(QStringLiteral("DTEND;TZID=") + tzid + u':' + localStamp(en > b ? e.day : e.day.addDays(1), en));
        } else {
            out += IcsLine(QStringLiteral("DTSTART;VALUE=DATE:") + e.day.toString(QStringLiteral("yyyyMMdd")));
            out += IcsLine(QStringLiteral("DTEND;VALUE=DATE:") + e.day.addDays(1).toString(QStringLiteral("yyyyMMdd")));
        }
        out += IcsLine(QStringLiteral("STATUS:") + FeedStatus(e));
        out += IcsLine(QStringLiteral("SUMMARY:") + IcsText(e.title + QStringLiteral(" - ") + e.hall));
        out += IcsLine(QStringLiteral("LOCATION:") + IcsText(e.hall));
        const QString description = QStringLiteral("桌數: %1\n狀態: %2\n業務: %3\n農曆: %4\n日類: %5")
                                        .arg(QString::number(e.tables), e.status, e.sales, e.lunar, QString(e.dayClass));
        out += IcsLine(QStringLiteral("DESCRIPTION:") + IcsText(description));
        out += IcsLine(QStringLiteral("END:VEVENT"));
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
