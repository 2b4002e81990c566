// The site's calendar feeds and today board on both database kinds: what a feed holds and what it
// never holds (private customer fields), statuses, the time zone, escaping and folding of hostile
// texts, a booking moved through the save path keeping its UID and raising its SEQUENCE, the
// tokens (stored hashed, refused when wrong or revoked, the table added to an older site), the
// board's content and escaping, the service's kept answers against changes committed on another
// desk's connection (and over a lost connection), and the feeds of the demo site and of a site of
// 20,000 bookings read by two independent parsers.
#include "core/booking/BookingSave.h"
#include "core/feeds/CalendarFeed.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/feeds/FeedService.h"
#include "core/feeds/FeedTokens.h"
#include "core/base/Globals.h"
#include "core/calendar/LunarCalendar.h"
#include "core/data/Schema.h"
#include "TestSupport.h"
#include "core/feeds/TodayBoard.h"
#include "core/data/fdRSVBOOK.h"
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>

using namespace qmp;

namespace {
const QDate kDay(2026, 3, 20);
const QString kHostile = QStringLiteral("王府;喜宴,\\晚宴\r\n<script>alert('x')</script>&\"");

void addCode(const QString &dscp, const QString &remark)
{
    gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("RsvType"), dscp, dscp, remark});
}
struct Bk
{
    QString code, hall, status, title;
    QDate day = kDay;
    QString sales = QStringLiteral("sales1");
    QString timeB = QStringLiteral("18:00"), timeE = QStringLiteral("21:30");
};
// Every private field carries a value that must never appear in a feed or on the board.
void addBooking(const Bk &b)
{
    const bool cancelled = b.status.startsWith(QStringLiteral("取消"));
    gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, DocDate, TblName, RsvType, TimeB, TimeE, TitlePrint, CorpName,"
                              " RsvName, RsvCount, Tel, Mobil, WedTel, FAX, Email, EMail2, Remark, Amt, DownPay, RealAmt, UpdDate)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {b.code, gvCnn.bindValue(cancelled ? QDate(2009, 12, 12) : b.day), gvCnn.bindValue(cancelled ? b.day : QDate(2026, 1, 5)),
                b.hall, b.status, b.timeB, b.timeE, b.title, QStringLiteral("客戶公司"), b.sales, 12,
                QStringLiteral("02-2555-0101"), QStringLiteral("0912-345-678"), QStringLiteral("02-2555-0102"),
                QStringLiteral("02-2555-0103"), QStringLiteral("secret@example.com"), QStringLiteral("other@example.com"),
                QStringLiteral("台北市中山區民生東路二段99號"), 987654, 543210, 876543,
                gvCnn.bindValue(QDateTime(QDate(2026, 2, 1), QTime(10, 0)))});
}
void seed()
{
    addCode(QStringLiteral("已訂"), QStringLiteral("G"));
    addCode(QStringLiteral("確認"), QStringLiteral("R"));
    addCode(QStringLiteral("保留"), QStringLiteral("Y"));
    addCode(QStringLiteral("候補"), QStringLiteral("C"));
    addCode(QStringLiteral("取消"), QStringLiteral("W"));
    addBooking({QStringLiteral("202603-0001"), QStringLiteral("A廳"), QStringLiteral("已訂"), kHostile});
    addBooking({QStringLiteral("202603-0002"), QStringLiteral("B廳"), QStringLiteral("確認"), QStringLiteral("陳林聯姻")});
    addBooking({QStringLiteral("202603-0003"), QStringLiteral("A廳"), QStringLiteral("保留"), QStringLiteral("尾牙"),
                kDay, QStringLiteral("sales2"), QStringLiteral("11:30"), QStringLiteral("14:00")});
    addBooking({QStringLiteral("202603-0004"), QStringLiteral("C廳"), QStringLiteral("候補"), QStringLiteral("謝師宴")});
    addBooking({QStringLiteral("202603-0005"), QStringLiteral("B廳"), QStringLiteral("取消"), QStringLiteral("取消的壽宴")});
    // Outside the feed's window and the board's day.
    addBooking({QStringLiteral("202609-0001"), QStringLiteral("A廳"), QStringLiteral("已訂"), QStringLiteral("遠期喜宴"), QDate(2027, 9, 1)});
    gvCnn.exec(QStringLiteral("INSERT INTO RSVNote (BookDate, NoteText) VALUES (?, ?)"),
               {gvCnn.bindValue(kDay), QStringLiteral("<b>廚房</b> & 外場 15:00 集合")});
}
FeedSettings settings()
{
    FeedSettings s;
    s.site.id = QStringLiteral("hotel-1");
    s.site.name = QStringLiteral("晴川;飯店");
    return s;
}
QByteArray feed(const FeedFilter &f = {})
{
    QByteArray out;
    if (!BuildFeed(gvCnn, settings(), f, kDay.addDays(-3), out))
        qWarning() << gvMsg;
    return out;
}
// The content lines with the folding undone.
QStringList unfolded(const QByteArray &ics)
{
    QByteArray joined = ics;
    joined.replace("\r\n ", "");
    QStringList lines = QString::fromUtf8(joined).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
// A booking as the window hands it to the save path.
RsvBookRecord deskBooking(const QString &hall, const QString &title)
{
    RsvBookRecord rec;
    rec.BookDate = QStringLiteral("2026/03/20");
    rec.TimeCode = QStringLiteral("D");
    rec.RsvType = QStringLiteral("已訂");
    rec.TblName = hall;
    rec.RsvCount = 10;
    rec.RsvName = QStringLiteral("sales1");
    rec.TitlePrint = title;
    rec.TimeB = QStringLiteral("18:00");
    rec.TimeE = QStringLiteral("21:30");
    return rec;
}
SaveResult saveNew(DbConn &cnn, RsvBookRecord &rec)
{
    BookingChildren kids;
    SaveContext ctx;
    ctx.userId = QStringLiteral("U1");
    return SaveNewBooking(cnn, rec, kids, ctx, [](DbConn &, const RsvBookRecord &) { return QString(); }, QDate(2026, 3, 1));
}
// Property values of each event, keyed by UID.
QHash<QString, QHash<QString, QString>> events(const QByteArray &ics)
{
    QHash<QString, QHash<QString, QString>> out;
    QHash<QString, QString> cur;
    for (const QString &l : unfolded(ics)) {
        if (l == u"BEGIN:VEVENT")
            cur.clear();
        else if (l == u"END:VEVENT")
            out.insert(cur.value(QStringLiteral("UID")), cur);
        else
            cur.insert(l.section(u':', 0, 0).section(u';', 0, 0), l.section(u':', 1));
    }
    return out;
}
}  // namespace

class tst_feeds : public QObject
{
    Q_OBJECT
private slots:
    void feedContent_data() { testdb::AddKindRows(); }
    void feedContent()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        seed();
        const QByteArray ics = feed();
        QVERIFY(ics.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(ics.endsWith("END:VCALENDAR\r\n"));
        // Every line ends in CRLF, none is longer than 75 octets, each is whole UTF-8.
        for (const QByteArray &line : ics.chopped(1).split('\n')) {
            QVERIFY2(line.endsWith('\r'), line.constData());
            QVERIFY2(line.size() - 1 <= 75, line.constData());
            QVERIFY(QString::fromUtf8(line).toUtf8() == line);
        }
        const QStringList lines = unfolded(ics);
        QVERIFY(lines.contains(QStringLiteral("TZID:Asia/Taipei")));
        QVERIFY(lines.contains(QStringLiteral("TZOFFSETTO:+0800")));
        QVERIFY(lines.contains(QStringLiteral("X-WR-CALNAME:晴川\\;飯店")));

        const auto ev = events(ics);
        QCOMPARE(ev.size(), 5);   // the far booking lies outside 30 days back, 400 ahead
        const QHash<QString, QString> want{{"202603-0001@hotel-1", "CONFIRMED"}, {"202603-0002@hotel-1", "CONFIRMED"},
                                           {"202603-0003@hotel-1", "TENTATIVE"}, {"202603-0004@hotel-1", "TENTATIVE"},
                                           {"202603-0005@hotel-1", "CANCELLED"}};
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            QCOMPARE(ev.value(it.key()).value(QStringLiteral("STATUS")), it.value());
        const auto &first = ev.value(QStringLiteral("202603-0001@hotel-1"));
        QCOMPARE(first.value(QStringLiteral("DTSTART")), QStringLiteral("20260320T180000"));
        QCOMPARE(first.value(QStringLiteral("DTEND")), QStringLiteral("20260320T213000"));
        QVERIFY(lines.contains(QStringLiteral("DTSTART;TZID=Asia/Taipei:20260320T180000")));
        // The hostile name stays one escaped TEXT value (its line break included).
        QCOMPARE(first.value(QStringLiteral("SUMMARY")),
                 QStringLiteral("王府\\;喜宴\\,\\\\晚宴\\n<script>alert('x')</script>&\" - A廳"));
        QCOMPARE(first.value(QStringLiteral("DESCRIPTION")),
                 QStringLiteral("桌數: 12\\n狀態: 已訂\\n業務: sales1\\n農曆: %1\\n日類: C").arg(CLunarText(kDay)));
        // The cancelled booking stands on the day it was cancelled from.
        QCOMPARE(ev.value(QStringLiteral("202603-0005@hotel-1")).value(QStringLiteral("DTSTART")), QStringLiteral("20260320T180000"));

        // Private fields of the customer never reach a feed, whatever the filter.
        for (const QByteArray &one : {ics, feed({FeedFilter::Kind::Hall, QStringLiteral("A廳")}),
                                      feed({FeedFilter::Kind::Sales, QStringLiteral("sales2")})}) {
            const QString text = unfolded(one).join(u'\n');
            for (const char *secret : {"2555", "0912", "secret@", "other@", "民生東路", "987654", "543210", "876543", "客戶公司"})
                QVERIFY2(!text.contains(QString::fromUtf8(secret)), secret);
        }
        // The filters: one hall, one sales person; a hostile name is a value, never SQL.
        QCOMPARE(events(feed({FeedFilter::Kind::Hall, QStringLiteral("A廳")})).keys().size(), 2);
        QCOMPARE(events(feed({FeedFilter::Kind::Sales, QStringLiteral("sales2")})).keys(), QList<QString>{"202603-0003@hotel-1"});
        QCOMPARE(events(feed({FeedFilter::Kind::Hall, QStringLiteral("A廳' OR '1'='1")})).size(), 0);
    }

    void movedBookingKeepsUid_data() { testdb::AddKindRows(); }
    void movedBookingKeepsUid()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        RsvBookRecord rec = deskBooking(QStringLiteral("A廳"), QStringLiteral("林府喜宴"));
        const SaveResult made = saveNew(gvCnn, rec);
        QVERIFY2(made.ok(), qPrintable(made.message));
        const QString uid = made.code + QStringLiteral("@hotel-1");
        const auto before = events(feed()).value(uid);
        QCOMPARE(before.value(QStringLiteral("DTSTART")), QStringLiteral("20260320T180000"));

        // Versions are stamped to the second in SEQUENCE: the move comes a second later.
        QTest::qWait(1100);
        rec.BookDate = QStringLiteral("2026/03/22");
        rec.TblName = QStringLiteral("B廳");
        BookingChildren kids;
        SaveContext ctx;
        ctx.userId = QStringLiteral("U1");
        const auto noClash = [](DbConn &, const RsvBookRecord &) { return QString(); };
        const SaveResult moved = SaveChangedBooking(gvCnn, rec, kids, made.version, BookingOldValues{}, ctx, noClash);
        QVERIFY2(moved.ok(), qPrintable(moved.message));
        const auto after = events(feed()).value(uid);
        QCOMPARE(after.value(QStringLiteral("UID")), uid);
        QCOMPARE(after.value(QStringLiteral("DTSTART")), QStringLiteral("20260322T180000"));
        QVERIFY(after.value(QStringLiteral("SUMMARY")).endsWith(QStringLiteral("B廳")));
        QVERIFY2(after.value(QStringLiteral("SEQUENCE")).toLongLong() > before.value(QStringLiteral("SEQUENCE")).toLongLong(),
                 qPrintable(before.value(QStringLiteral("SEQUENCE")) + u' ' + after.value(QStringLiteral("SEQUENCE"))));
        QVERIFY(events(feed({FeedFilter::Kind::Hall, QStringLiteral("A廳")})).isEmpty());
        QVERIFY(events(feed({FeedFilter::Kind::Hall, QStringLiteral("B廳")})).contains(uid));
    }

    // The service keeps what it read and answers it again (same ETag, 304 when asked so) until
    // another desk commits a change; the next request then reads again and shows it. A change
    // rolled back is not one. On the server a lost connection is opened again and watched
    // anew: changes made while it was away and after it came back both show.
    void keptUntilChanged_data() { testdb::AddKindRows(); }
    void keptUntilChanged()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        QMP_REQUIRE_THROWAWAY(gvCnn);
        seed();
        QString token;
        QVERIFY(NewFeedToken(gvCnn, QStringLiteral("phone"), token));
        DbConn desk(QStringLiteral("another_desk"));
        QVERIFY2(desk.open(gvCnn.connectionString()), qPrintable(desk.lastError()));
        const QString connStr = gvCnn.connectionString();
        FeedService service(gvCnn, settings(), [&] {
            gvCnn.close();
            return gvCnn.open(connStr);
        });
        const QDateTime now(kDay.addDays(-3), QTime(9, 0));
        auto get = [&](const QString &path, const QByteArray &etag = {}) {
            FeedRequest r;
            r.method = "GET";
            r.path = (QStringLiteral("/feeds/") + token + path).toUtf8();
            r.ifNoneMatch = etag;
            r.client = QStringLiteral("10.0.0.7");
            return service.answer(r, now);
        };
        const FeedReply first = get(QStringLiteral("/all.ics"));
        QCOMPARE(first.status, 200);
        QCOMPARE(service.reads(), 1);
        const FeedReply again = get(QStringLiteral("/all.ics"));
        QCOMPARE(again.etag, first.etag);
        QCOMPARE(again.body, first.body);
        QCOMPARE(get(QStringLiteral("/all.ics"), first.etag).status, 304);
        QCOMPARE(service.reads(), 1);

        // Another desk saves a new booking through the save path.
        RsvBookRecord rec = deskBooking(QStringLiteral("D廳"), QStringLiteral("新訂的滿月酒"));
        const SaveResult made = saveNew(desk, rec);
        QVERIFY2(made.ok(), qPrintable(made.message));
        const FeedReply changed = get(QStringLiteral("/all.ics"), first.etag);
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.etag != first.etag);
        QVERIFY(events(changed.body).contains(made.code + QStringLiteral("@hotel-1")));
        QCOMPARE(get(QStringLiteral("/all.ics"), changed.etag).status, 304);

        // A change rolled back on the other desk leaves the answer as it was.
        desk.begin();
        desk.exec(QStringLiteral("UPDATE RSVBOOK SET TitlePrint = ? WHERE RsvCode = ?"), {QStringLiteral("未存的名字"), made.code});
        desk.rollback();
        QCOMPARE(get(QStringLiteral("/all.ics"), changed.etag).status, 304);

        // The board sees a day note added on the other desk.
        FeedRequest b;
        b.method = "GET";
        b.path = (QStringLiteral("/board/") + token).toUtf8();
        b.query = "date=2026-03-20";
        b.client = QStringLiteral("10.0.0.8");
        QVERIFY(!QString::fromUtf8(service.answer(b, now).body).contains(QStringLiteral("二樓走廊施工")));
        desk.exec(QStringLiteral("INSERT INTO RSVNote (BookDate, NoteText) VALUES (?, ?)"), {desk.bindValue(kDay), QStringLiteral("二樓走廊施工")});
        QVERIFY(QString::fromUtf8(service.answer(b, now).body).contains(QStringLiteral("二樓走廊施工")));

        if (kind != u"pg")
            return;
        // The server ends the service's session; a change is saved while it is away.
        desk.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND pid <> pg_backend_pid()"));
        desk.exec(QStringLiteral("UPDATE RSVBOOK SET TitlePrint = ? WHERE RsvCode = ?"), {QStringLiteral("斷線時改的"), made.code});
        const FeedReply back = get(QStringLiteral("/all.ics"));
        QCOMPARE(back.status, 200);
        QVERIFY(QString::fromUtf8(back.body).contains(QStringLiteral("斷線時改的")));
        // Listening again: the next change shows too.
        desk.exec(QStringLiteral("UPDATE RSVBOOK SET TitlePrint = ? WHERE RsvCode = ?"), {QStringLiteral("重連後改的"), made.code});
        QVERIFY(QString::fromUtf8(get(QStringLiteral("/all.ics")).body).contains(QStringLiteral("重連後改的")));
    }

    // The values a feed writes by hand, against what the general formatting makes of them:
    // tables with a fraction or many digits, a day without times, an end after midnight, a
    // version before the sequence's base and none at all.
    void renderedValues()
    {
        const FeedSite site{QStringLiteral("s"), "Asia/Taipei", QString()};
        const QDateTime base = FeedSequenceBase(site.zone);
        auto event = [](const char *code, double tables, const char *b, const char *e, QDateTime version) {
            FeedEvent ev;
            ev.code = QString::fromLatin1(code);
            ev.hall = QStringLiteral("A廳");
            ev.title = QStringLiteral("壽宴");
            ev.status = QStringLiteral("已訂");
            ev.timeB = QString::fromLatin1(b);
            ev.timeE = QString::fromLatin1(e);
            ev.day = QDate(2026, 3, 20);
            ev.tables = tables;
            ev.version = version;
            ev.dayClass = u'A';
            return ev;
        };
        const QDateTime v(QDate(2026, 3, 1), QTime(23, 59, 58), QTimeZone::utc());
        const std::vector<FeedEvent> in{event("F1", 12.5, "18:00", "21:30", v), event("F2", 1234567, "", "", base.addSecs(-5)),
                                        event("F3", 30, "22:00", "01:30", QDateTime())};
        const auto ev = events(RenderCalendar(in, site, QDate(2026, 3, 1), QDate(2026, 3, 31)));
        QCOMPARE(ev.size(), 3);
        const auto f1 = ev.value(QStringLiteral("F1@s")), f2 = ev.value(QStringLiteral("F2@s")), f3 = ev.value(QStringLiteral("F3@s"));
        QCOMPARE(f1.value(QStringLiteral("DESCRIPTION")).section(QStringLiteral("\\n"), 0, 0), QStringLiteral("桌數: 12.5"));
        QCOMPARE(f2.value(QStringLiteral("DESCRIPTION")).section(QStringLiteral("\\n"), 0, 0),
                 QStringLiteral("桌數: ") + QString::number(1234567.0));
        QCOMPARE(f1.value(QStringLiteral("DTSTAMP")), QStringLiteral("20260301T235958Z"));
        QCOMPARE(f1.value(QStringLiteral("LAST-MODIFIED")), QStringLiteral("20260301T235958Z"));
        QCOMPARE(f1.value(QStringLiteral("SEQUENCE")).toLongLong(), base.secsTo(v));
        QCOMPARE(f2.value(QStringLiteral("SEQUENCE")), QStringLiteral("0"));
        QCOMPARE(f2.value(QStringLiteral("DTSTART")), QStringLiteral("20260320"));
        QCOMPARE(f2.value(QStringLiteral("DTEND")), QStringLiteral("20260321"));
        QCOMPARE(f3.value(QStringLiteral("DTEND")), QStringLiteral("20260321T013000"));
        QCOMPARE(f3.value(QStringLiteral("DTSTAMP")), base.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
        QCOMPARE(f3.value(QStringLiteral("SEQUENCE")), QStringLiteral("0"));
    }

    void icsText_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "壽宴" << "壽宴";
        QTest::newRow("separators") << "a,b;c\\d" << "a\\,b\\;c\\\\d";
        QTest::newRow("line breaks of every kind") << "a\r\nb\nc\rd" << "a\\nb\\nc\\nd";
        QTest::newRow("control characters dropped, tab a blank") << QStringLiteral("a\x01\x1b[31mb\tc\x7f") << "a[31mb c";
        QTest::newRow("a property lookalike stays text") << "x\r\nEND:VCALENDAR" << "x\\nEND:VCALENDAR";
        QTest::newRow("four-octet characters beside separators") << QString::fromUtf8("𠀋,𠀋;") << QString::fromUtf8("𠀋\\,𠀋\\;");
        QTest::newRow("a lone surrogate becomes the replacement character")
            << QString(QChar(0xD800)) + QStringLiteral("廳") + QChar(0xDC00) << QStringLiteral("\uFFFD廳\uFFFD");
    }
    void icsText()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(IcsText(in), out);
    }
    void folding_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("short") << "SUMMARY:喜宴";
        QTest::newRow("exactly 75 octets") << QString(75, u'x');
        QTest::newRow("76 octets") << QString(76, u'x');
        QTest::newRow("three-octet characters across a fold") << QStringLiteral("DESCRIPTION:x") + QString(60, QChar(u'廳'));
        QTest::newRow("four-octet characters") << QStringLiteral("SUMMARY:") + QString::fromUtf8("𠀋").repeated(50);
    }
    void folding()
    {
        QFETCH(QString, line);
        const QByteArray folded = IcsLine(line);
        QVERIFY(folded.endsWith("\r\n"));
        for (const QByteArray &part : folded.chopped(2).split('\n')) {
            const QByteArray p = part.endsWith('\r') ? part.chopped(1) : part;
            QVERIFY(p.size() <= 75);
            QCOMPARE(QString::fromUtf8(p).toUtf8(), p);   // never cut inside a character
        }
        QByteArray joined = folded.chopped(2);
        joined.replace("\r\n ", "");
        QCOMPARE(QString::fromUtf8(joined), line);
    }

    void tokens_data() { testdb::AddKindRows(); }
    void tokens()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        QMP_REQUIRE_THROWAWAY(gvCnn);
        // A site made before the service has no token table: the first token adds it.
        gvCnn.exec(QStringLiteral("DROP TABLE xxFeedToken"));
        QVERIFY(!TableExists(gvCnn, QStringLiteral("xxFeedToken")));
        QVERIFY(!FeedTokenValid(gvCnn, QString(43, u'a')));
        QString lobby, kitchen;
        QVERIFY2(NewFeedToken(gvCnn, QStringLiteral("lobby"), lobby), qPrintable(gvMsg));
        QVERIFY(NewFeedToken(gvCnn, QStringLiteral("廚房"), kitchen));
        QCOMPARE(lobby.size(), 43);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(lobby).hasMatch());
        QVERIFY(lobby != kitchen);
        QString again;
        QVERIFY(!NewFeedToken(gvCnn, QStringLiteral("lobby"), again));
        QVERIFY(again.isEmpty());
        QVERIFY(!NewFeedToken(gvCnn, QStringLiteral("  "), again));
        QCOMPARE(FeedTokenNames(gvCnn), (QStringList{"lobby", "廚房"}));
        // Only hashes are stored.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT TokenHash FROM xxFeedToken"));
        while (q.next()) {
            QVERIFY(q.value(0).toString() != lobby && q.value(0).toString() != kitchen);
            QCOMPARE(q.value(0).toString().size(), 64);
        }
        QVERIFY(FeedTokenValid(gvCnn, lobby));
        QVERIFY(FeedTokenValid(gvCnn, kitchen));
        QString near = lobby;
        near[42] = near[42] == u'A' ? u'B' : u'A';
        for (const QString &wrong : {near, lobby.left(42), lobby + u'x', QString(), lobby.toUpper() == lobby ? lobby.toLower() : lobby.toUpper(),
                                     QStringLiteral("' OR '1'='1"), QString(43, u'%')})
            QVERIFY2(!FeedTokenValid(gvCnn, wrong), qPrintable(wrong));
        QVERIFY(RevokeFeedToken(gvCnn, QStringLiteral("lobby")));
        QVERIFY(!FeedTokenValid(gvCnn, lobby));
        QVERIFY(FeedTokenValid(gvCnn, kitchen));
        QVERIFY(!RevokeFeedToken(gvCnn, QStringLiteral("lobby")));
    }

    void board_data() { testdb::AddKindRows(); }
    void board()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        seed();
        BoardDay day;
        QVERIFY2(ReadBoardDay(gvCnn, kDay, "Asia/Taipei", day), qPrintable(gvMsg));
        QCOMPARE(day.events.size(), size_t(4));   // the cancelled one is not on the board
        QCOMPARE(day.events.front().hall, QStringLiteral("A廳"));
        QCOMPARE(day.events.front().timeB, QStringLiteral("11:30"));   // by hall, then time
        const QString html = QString::fromUtf8(RenderBoard(day, QDateTime(kDay, QTime(9, 41, 5)), 30));
        QVERIFY(html.contains(QStringLiteral("<meta http-equiv=\"refresh\" content=\"30\">")));
        QVERIFY(html.contains(QStringLiteral("2026/03/20 09:41:05")));
        QVERIFY(html.contains(QStringLiteral("陳林聯姻")));
        QVERIFY(html.contains(QStringLiteral("謝師宴")));
        QVERIFY(!html.contains(QStringLiteral("取消的壽宴")));
        QVERIFY(!html.contains(QStringLiteral("遠期喜宴")));
        // Hostile texts are escaped: the only elements are the board's own.
        QVERIFY(!html.contains(QStringLiteral("<script")));
        QVERIFY(html.contains(QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;")));
        QVERIFY(html.contains(QStringLiteral("<li>&lt;b&gt;廚房&lt;/b&gt; &amp; 外場 15:00 集合</li>")));
        // The day grid's colours: G (已訂) green, R (確認) light red, Y (保留) yellow.
        QVERIFY(html.contains(QStringLiteral("background:#00ff00\">已訂")));
        QVERIFY(html.contains(QStringLiteral("background:#ffc0c0\">確認")));
        QVERIFY(html.contains(QStringLiteral("background:#ffff00\">保留")));
        // Nothing is loaded from elsewhere, nothing private is shown.
        for (const char *absent : {"http:", "https:", "src=", "<link", "2555", "secret@", "民生東路", "987654", "客戶公司"})
            QVERIFY2(!html.contains(QString::fromUtf8(absent)), absent);
        // A day without functions says so.
        BoardDay empty;
        QVERIFY(ReadBoardDay(gvCnn, kDay.addDays(1), "Asia/Taipei", empty));
        QVERIFY(QString::fromUtf8(RenderBoard(empty, QDateTime())).contains(QStringLiteral("本日無宴會")));
    }

    // Two readers independent of the writer and of each other (Debian's python3-icalendar and
    // libical) read the demo site's feed and the year's feed of a site of 20,000 bookings
    // without an error: every event there, each UID once, every time with its zone.
    void parsers_data()
    {
        QTest::addColumn<int>("bookings");
        QTest::newRow("demo site") << 0;
        QTest::newRow("20,000 bookings") << 20000;
    }
    void parsers()
    {
        QFETCH(int, bookings);
        const bool required = qgetenv("QMP_TEST_REQUIRE_FEEDCHECKS") == "1";
        const auto missing = [&](const char *what) {
            if (required)
                QFAIL(qPrintable(QStringLiteral("QMP_TEST_REQUIRE_FEEDCHECKS=1 but %1 is missing").arg(QString::fromUtf8(what))));
            QSKIP(what);
        };
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import icalendar")}) != 0)
            return missing("python3-icalendar is not installed");
        if (QStringLiteral(ICALCHECK_EXE).isEmpty())
            return missing("libical-dev was not found when this was built");
        const QString file = testdb::TempDir() + QStringLiteral("/feed_%1.ics").arg(bookings);
        if (bookings == 0) {
            QMP_OPEN_DB(QStringLiteral("sqlite"));
            FillDemoBookingDb(gvCnn, QDate::currentDate());
            QByteArray ics;
            QVERIFY(BuildFeed(gvCnn, settings(), FeedFilter{}, QDate::currentDate(), ics));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ics);
        } else {
            if (QStringLiteral(QMPBENCH_EXE).isEmpty())
                return missing("qmpbench (built with the feed service)");
            QProcess bench;
            bench.setProcessChannelMode(QProcess::ForwardedChannels);
            bench.start(QStringLiteral(QMPBENCH_EXE), {QStringLiteral("feed"), QStringLiteral("--bookings"), QString::number(bookings),
                                                       QStringLiteral("--clients"), QStringLiteral("0"), QStringLiteral("--runs"),
                                                       QStringLiteral("1"), QStringLiteral("--ics"), file});
            QVERIFY(bench.waitForFinished(300000));
            QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
            QVERIFY(QFile::exists(file));
        }
        const QString script = QStringLiteral(
            "import sys, icalendar\n"
            "c = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
            "bad = [x.name for x in c.walk() if getattr(x, 'errors', None)]\n"
            "ev = c.walk('VEVENT')\n"
            "uids = [str(e['UID']) for e in ev]\n"
            "assert not bad, bad\n"
            "assert len(ev) > 100 and len(set(uids)) == len(uids)\n"
            "assert all(e.decoded('DTSTART').tzinfo is not None or 'VALUE' in e['DTSTART'].params for e in ev)\n"
            "print(len(ev))\n");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const int events = python.readAllStandardOutput().trimmed().toInt();
        QVERIFY(events > (bookings ? bookings / 2 : 100));
        QProcess ical;
        ical.start(QStringLiteral(ICALCHECK_EXE), {file});
        QVERIFY(ical.waitForFinished(120000));
        const QByteArray said = ical.readAllStandardOutput().trimmed();
        QVERIFY2(ical.exitCode() == 0, (said + '\n' + ical.readAllStandardError().left(4000)).constData());
        QCOMPARE(said, QStringLiteral("%1 events, 0 errors").arg(events).toUtf8());
    }
};

QTEST_GUILESS_MAIN(tst_feeds)
#include "tst_feeds.moc"
