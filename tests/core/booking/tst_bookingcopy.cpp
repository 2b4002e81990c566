// Copying and moving bookings without a window: the single copy into another hall and its
// refusals, the many-day copy (own date left out, held days skipped and listed, bad ranges,
// cancelling), the change of date with the equipment rows and the change of hall with their
// activity rows, the slot re-checked inside the writing transaction, and the pickers' lists,
// on both database kinds.
#include "core/booking/BookingCheck.h"
#include "core/booking/BookingCopy.h"
#include "core/booking/BookingSave.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "TestSupport.h"
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

using namespace qmp;

namespace {

// Wraps QString::fromUtf8 so that the hall names, booking types and messages written as literals
// in this source compare equal to the text the code under test stores and returns.
QString u8(const char *s) { return QString::fromUtf8(s); }

// Day of the main booking in most cases, 3 March 2026. The many-day copies leave this day out: the
// range from the 1st to the 5th gives four copies, not five.
const QDate kDay(2026, 3, 3);
// Code of the main booking. Its copies are named by adding "-n", and a copy of a copy adds a
// further "-n". Its 11 characters are what manyDays checks as the kept prefix of a copy of a copy.
const QString kMain = QStringLiteral("202603-0001");

// Halls:   主廳 (area 1)          獨立廳 (area 1)      側廳 (area 2)
//           |
//          子廳
void addHalls()
{
    // Each row holds the name, the Remark and the AreaNo. For 子廳 the Remark is 主廳, matching the
    // tree above. The "parent hall taken" cases rely on this link: a booking in 主廳 blocks a copy
    // or move into 子廳.
    const char *halls[][3] = {{"主廳", "", "1"}, {"子廳", "主廳", "1"}, {"獨立廳", "", "1"}, {"側廳", "", "2"}};
    // TblNo runs 1 to 4 in array order, and every hall seats 100.
    int no = 1;
    for (const auto &h : halls)
        gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, Remark, TblType, AreaNo, TblNo, TblSeat) VALUES (?, ?, 'R', ?, ?, ?)"),
                   {u8(h[0]), u8(h[1]), QString::fromLatin1(h[2]), no++, 100});
}

// Inserts one booking with the slot 18:00–21:30 and type 已訂 unless the caller overrides them. It
// returns RNo by looking up the code, so each code is added at most once per test.
qint64 addBooking(const QString &code, const QDate &day, const QString &hall, const QString &type = u8("已訂"),
                  const QString &b = QStringLiteral("18:00"), const QString &e = QStringLiteral("21:30"))
{
    // The amounts (RsvCount 20, Amt 12000, DownPay 5000, FeePlace 30000), CycleFlag '3' and
    // PriceCode 'P1' are all nonzero or non-empty. This lets singleCopy tell which fields a copy
    // keeps and which it clears.
    gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType, TimeB, TimeE, TimeCode, TitlePrint, "
                              "CorpName, Contact, RsvName, SpecialNote, RsvCount, Amt, DownPay, FeePlace, CycleFlag, PriceCode) "
                              "VALUES (?, ?, ?, ?, ?, ?, '2', ?, ?, ?, ?, ?, 20, 12000, 5000, 30000, '3', 'P1')"),
               {code, day, hall, type, b, e, u8("王府喜宴"), u8("王府"), u8("王先生"), u8("陳業務"), u8("原備註")});
    return gvCnn.scalar(QStringLiteral("SELECT RNo FROM RSVBOOK WHERE RsvCode = ?"), {code}).toLongLong();
}

QString col(const QString &c, const QString &code)
{
    // The column name is spliced into the SQL rather than bound, so only the fixed column names
    // used in this file are passed. The value comes back as trimmed text.
    return CellText(gvCnn.scalar(QStringLiteral("SELECT %1 FROM RSVBOOK WHERE RsvCode = ?").arg(c), {code})).trimmed();
}
QDate dateOf(const QString &code)
{
    // Goes through ToDateTime and then date(), so the result compares to a plain QDate even if the
    // column comes back with a time part.
    return ToDateTime(gvCnn.scalar(QStringLiteral("SELECT BookDate FROM RSVBOOK WHERE RsvCode = ?"), {code})).date();
}
// Counts every booking. The refusal cases compare this count before and after a call to show that
// nothing was written.
int bookings() { return gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toInt(); }
QStringList codesLike(const QString &prefix)
{
    QStringList out;
    // The pattern is prefix + "-%", so kMain itself is not listed, only its copies and copies of
    // copies. Rows are ordered by BookDate first, which lets manyDays check that copy numbers
    // follow date order.
    QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE RsvCode LIKE ? ORDER BY BookDate, RsvCode"),
                              {prefix + QStringLiteral("-%")});
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}
QStringList logRemarks(const QString &code)
{
    QStringList out;
    // Returns the activity rows whose ActionID is the booking code, in RNo order, each as
    // "LogMsg|Remark".
    QSqlQuery q = gvCnn.query(QStringLiteral("SELECT LogMsg, Remark FROM xxAPLOG WHERE ActionID = ? ORDER BY RNo"), {code});
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return out;
}

// Every copy and move in these tests runs as user U7. moveDate checks that UpdUserID ends up as
// U7.
CopyContext ctx() { CopyContext c; c.userId = QStringLiteral("U7"); return c; }

void open(const QString &kind)
{
    // QFAIL ends the current test function if the database kind cannot be opened. Otherwise the
    // four halls are added, and no areas, which pickerLists adds itself.
    if (!testdb::OpenBookingDb(kind))
        QFAIL("test database not available");
    addHalls();
}

} // namespace

// Most tests take a "kind" row per database kind and call open first. They add the same booking
// codes again in every run, so each run relies on open giving it a database without the bookings
// of earlier runs.
class tst_bookingcopy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InstallScriptedDialogs();
        // Sets the error-file path under the test temporary directory once, before any test runs.
        gvErrFile = testdb::TempDir() + QStringLiteral("/t.ERR");
    }

    // Two copies of one main booking are numbered -1 and -2 in its group; a copy carries the
    // customer, event and time data but no amounts and no child rows; a code already in use is
    // passed over.
    void singleCopy_data() { testdb::AddKindRows(); }
    void singleCopy()
    {
        QFETCH(QString, kind);
        open(kind);
        addBooking(kMain, kDay, u8("獨立廳"));
        // A child row in RSVTRITEM for the main booking. The copy must not receive it, which the
        // count on the copy's code checks below.
        gvCnn.exec(QStringLiteral("INSERT INTO RSVTRITEM (RsvCode, ItemNo, ItemName) VALUES (?, 1, ?)"), {kMain, u8("佛跳牆")});
        const CopyResult first = CopyBookingToHall(gvCnn, kMain, u8("側廳"), ctx());
        QVERIFY2(first.ok(), qPrintable(first.message));
        QCOMPARE(first.code, kMain + QStringLiteral("-1"));
        QCOMPARE(col(QStringLiteral("TblName"), first.code), u8("側廳"));
        QCOMPARE(dateOf(first.code), kDay);
        // These customer, event, time and type fields must read the same on the copy as on the
        // main booking.
        for (const char *same : {"CorpName", "Contact", "RsvName", "TitlePrint", "TimeB", "TimeE", "TimeCode", "RsvType", "SpecialNote"})
            QCOMPARE(col(QString::fromLatin1(same), first.code), col(QString::fromLatin1(same), kMain));
        // The amounts are cleared on the copy: the source holds 20, 12000, 5000 and 30000, and the
        // copy must read 0 for each.
        for (const char *zero : {"RsvCount", "Amt", "DownPay", "FeePlace"})
            QCOMPARE(Val(col(QString::fromLatin1(zero), first.code)), 0.0);
        // CycleFlag is kept at 3 from the source, while PriceCode ('P1' on the source) is cleared.
        QCOMPARE(Val(col(QStringLiteral("CycleFlag"), first.code)), 3.0);
        QCOMPARE(col(QStringLiteral("PriceCode"), first.code), QString());
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVTRITEM WHERE RsvCode = ?"), {first.code}).toInt(), 0);

        // -2 is taken already (a booking made by hand): the next copy becomes -3.
        addBooking(kMain + QStringLiteral("-2"), kDay.addDays(9), u8("側廳"));
        // The second copy goes to 主廳, a different hall from the first copy. The existing -2 sits
        // on another date and in 側廳, yet it is still passed over, so the number depends only on
        // the code being taken.
        const CopyResult second = CopyBookingToHall(gvCnn, kMain, u8("主廳"), ctx());
        QVERIFY2(second.ok(), qPrintable(second.message));
        QCOMPARE(second.code, kMain + QStringLiteral("-3"));
    }

    // Every refusal writes nothing and says why; a slot taken after the user's checks is found
    // inside the transaction and the holder named.
    void singleCopyRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        for (const QString &kind : testdb::Kinds()) {
            const QByteArray k = kind.toLatin1();
            // kMain-1 exists as a copy (type 候補), so using it as the source is refused as NotMain.
            QTest::newRow(k + " copy of a copy") << kind << kMain + QStringLiteral("-1") << u8("側廳") << int(CopyOutcome::NotMain)
                                                 << u8("這不是 [主訂席記錄],無法再複製,請以原訂主廳房複製");
            // No booking has this code, so the call returns Missing with the code in its message.
            QTest::newRow(k + " source deleted") << kind << QStringLiteral("202603-0999") << u8("側廳") << int(CopyOutcome::Missing)
                                                 << u8("查不到指定的訂席記錄\n訂席編號:202603-0999");
            // The main booking is already in 獨立廳, so copying it to that same hall is refused as
            // SameHall.
            QTest::newRow(k + " same hall") << kind << kMain << u8("獨立廳") << int(CopyOutcome::SameHall)
                                            << u8("無法複製至同廳房,請檢查獨立廳");
            // 舊廳名 is not among the halls added by addHalls, so the target is refused as
            // HallMissing.
            QTest::newRow(k + " hall renamed") << kind << kMain << u8("舊廳名") << int(CopyOutcome::HallMissing) << u8("廳別不存在:舊廳名");
            // Booking 0050 holds 側廳 from 20:00 to 22:00, which overlaps the source's 18:00–21:30.
            // The kMain-1 copy, also in 側廳, holds only 08:00–09:00 and does not overlap, so 0050
            // is the holder named in the message.
            QTest::newRow(k + " hall taken meanwhile") << kind << kMain << u8("側廳") << int(CopyOutcome::Clash)
                                                       << u8("該廳已有確認的資料,訂席編號:202603-0050");
            // Booking 0060 holds 主廳 from 17:00 to 19:00. 主廳 is the parent of 子廳, so copying into
            // 子廳 clashes with 0060.
            QTest::newRow(k + " parent hall taken") << kind << kMain << u8("子廳") << int(CopyOutcome::Clash)
                                                    << u8("該廳已有保留的資料,訂席編號:202603-0060");
        }
    }
    void singleCopyRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        open(kind);
        addBooking(kMain, kDay, u8("獨立廳"));
        addBooking(kMain + QStringLiteral("-1"), kDay, u8("側廳"), u8("候補"), QStringLiteral("08:00"), QStringLiteral("09:00"));
        addBooking(QStringLiteral("202603-0050"), kDay, u8("側廳"), u8("確認"), QStringLiteral("20:00"), QStringLiteral("22:00"));
        addBooking(QStringLiteral("202603-0060"), kDay, u8("主廳"), u8("保留"), QStringLiteral("17:00"), QStringLiteral("19:00"));
        // The count is taken after setup, so any row written by a refused copy would show as a
        // difference.
        const int before = bookings();
        const CopyResult r = CopyBookingToHall(gvCnn, source, target, ctx());
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.message, message);
        QCOMPARE(bookings(), before);
        // A refusal found inside the writing transaction must still leave no transaction open on
        // the connection.
        QVERIFY(!gvCnn.inTransaction());
        if (r.outcome == CopyOutcome::Clash)
            QCOMPARE(r.clashCode, message.section(u8(":"), 1));
    }

    // From the 3rd, the 1st to the 5th: four copies (its own day left out) numbered in date
    // order, each and the source noting the range; a copy as source numbers its copies below it.
    void manyDays_data() { testdb::AddKindRows(); }
    void manyDays()
    {
        QFETCH(QString, kind);
        open(kind);
        addBooking(kMain, kDay, u8("獨立廳"));
        QList<int> seen;
        // The progress callback records each "done" count and returns true, so the copy goes on to
        // the end of the range.
        const CopyResult r = CopyBookingToDays(gvCnn, kMain, QDate(2026, 3, 1), QDate(2026, 3, 5), ctx(),
                                               [&seen](int done, int) { seen << done; return true; });
        QVERIFY2(r.ok(), qPrintable(r.message));
        const QStringList codes = {kMain + QStringLiteral("-1"), kMain + QStringLiteral("-2"), kMain + QStringLiteral("-3"),
                                   kMain + QStringLiteral("-4")};
        QCOMPARE(r.codes, codes);
        QCOMPARE(codesLike(kMain), codes);
        const QList<QDate> days = {QDate(2026, 3, 1), QDate(2026, 3, 2), QDate(2026, 3, 4), QDate(2026, 3, 5)};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(dateOf(codes[i]), days[i]);
            QCOMPARE(col(QStringLiteral("TblName"), codes[i]), u8("獨立廳"));
            // Each copy's SpecialNote holds only the range; the clerk's note of the source is not
            // carried over.
            QCOMPARE(col(QStringLiteral("SpecialNote"), codes[i]), QStringLiteral("2026/03/01 - 2026/03/05"));
        }
        // The source keeps the clerk's note; the range follows on a line of its own.
        QCOMPARE(col(QStringLiteral("SpecialNote"), kMain), u8("原備註") + QStringLiteral("\n2026/03/01 - 2026/03/05"));
        QVERIFY(r.skipped.isEmpty());
        // The range 1–5 is five days and yields four copies, yet the last progress count is 5.
        // Progress therefore counts every day of the range, including the source's own day that is
        // left out.
        QCOMPARE(seen.last(), 5);

        // The source is now the copy -1, so its copies are numbered below it, as -1-1 and -1-2.
        const CopyResult sub = CopyBookingToDays(gvCnn, codes[0], QDate(2026, 4, 1), QDate(2026, 4, 2), ctx());
        QVERIFY2(sub.ok(), qPrintable(sub.message));
        QCOMPARE(sub.codes, QStringList({codes[0] + QStringLiteral("-1"), codes[0] + QStringLiteral("-2")}));
        QCOMPARE(sub.codes[0].left(11), kMain);
    }

    // A day whose slot an occupying booking took after the pre-check (or whose parent hall is
    // taken) is skipped and listed with its holder; a waiting-list booking holds nothing.
    void manyDaysSkipsHeldDays_data() { testdb::AddKindRows(); }
    void manyDaysSkipsHeldDays()
    {
        QFETCH(QString, kind);
        open(kind);
        // The source is in 子廳 from 18:00 to 21:30 on the 3rd, a day outside the range 4–7.
        addBooking(kMain, kDay, u8("子廳"));
        // On the 4th, 0070 holds 子廳 itself in the same slot, so that day is skipped.
        addBooking(QStringLiteral("202603-0070"), QDate(2026, 3, 4), u8("子廳"), u8("確認"));
        // On the 6th, 0071 holds the parent 主廳 from 21:00 to 23:00. This overlaps 18:00–21:30 by
        // half an hour, so that day is skipped too.
        addBooking(QStringLiteral("202603-0071"), QDate(2026, 3, 6), u8("主廳"), u8("已訂"), QStringLiteral("21:00"),
                   QStringLiteral("23:00"));
        // On the 5th, 0072 is of type 候補 in the same slot. It does not block, so a copy is made
        // that day.
        addBooking(QStringLiteral("202603-0072"), QDate(2026, 3, 5), u8("子廳"), u8("候補"));
        const CopyResult r = CopyBookingToDays(gvCnn, kMain, QDate(2026, 3, 4), QDate(2026, 3, 7), ctx());
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.skipped, QList<QDate>({QDate(2026, 3, 4), QDate(2026, 3, 6)}));
        // skippedBy runs parallel to skipped: each holder code sits at the index of the day it
        // blocked.
        QCOMPARE(r.skippedBy, QStringList({QStringLiteral("202603-0070"), QStringLiteral("202603-0071")}));
        QCOMPARE(r.codes.size(), 2);
        QCOMPARE(dateOf(r.codes[0]), QDate(2026, 3, 5));
        QCOMPARE(dateOf(r.codes[1]), QDate(2026, 3, 7));
    }

    // Ranges that store nothing: the end before the start, more days than allowed, a source gone,
    // a hall gone, the user cancelling half-way. The source's note stays as it was.
    void manyDaysRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<int>("outcome");
        for (const QString &kind : testdb::Kinds()) {
            const QByteArray k = kind.toLatin1();
            // The end date comes before the start date, which is refused as BadRange.
            QTest::newRow(k + " end before start") << kind << kMain << QDate(2026, 3, 5) << QDate(2026, 3, 1) << -1
                                                   << int(CopyOutcome::BadRange);
            // The range from 1 March plus 399 days is 400 days counted inclusively. It is expected
            // to exceed the allowed maximum.
            QTest::newRow(k + " 400 days") << kind << kMain << QDate(2026, 3, 1) << QDate(2026, 3, 1).addDays(399) << -1
                                           << int(CopyOutcome::BadRange);
            QTest::newRow(k + " source deleted") << kind << QStringLiteral("202603-0999") << QDate(2026, 3, 1)
                                                 << QDate(2026, 3, 5) << -1 << int(CopyOutcome::Missing);
            // Booking 0002, added below, sits in 舊廳名, a hall that does not exist, so the source's
            // own hall is refused as HallMissing.
            QTest::newRow(k + " hall renamed") << kind << QStringLiteral("202603-0002") << QDate(2026, 3, 1) << QDate(2026, 3, 5)
                                               << -1 << int(CopyOutcome::HallMissing);
            // The callback returns false when done reaches 10 in a 31-day range. The result must
            // be Cancelled with no booking stored, including the days copied before the cancel.
            QTest::newRow(k + " cancelled") << kind << kMain << QDate(2026, 3, 1) << QDate(2026, 3, 31) << 10
                                            << int(CopyOutcome::Cancelled);
        }
    }
    void manyDaysRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, source);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, cancelAt);
        QFETCH(int, outcome);
        open(kind);
        addBooking(kMain, kDay, u8("獨立廳"));
        addBooking(QStringLiteral("202603-0002"), kDay, u8("舊廳名"));
        const int before = bookings();
        // With cancelAt -1 the callback never returns false for any non-negative count, so only
        // the range or source check can refuse.
        const CopyResult r =
            CopyBookingToDays(gvCnn, source, first, last, ctx(), [cancelAt](int done, int) { return done != cancelAt; });
        QCOMPARE(int(r.outcome), outcome);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(bookings(), before);
        // The source's note keeps only 原備註 after every refusal, so the range line is added only
        // when the copy succeeds.
        QCOMPARE(col(QStringLiteral("SpecialNote"), kMain), u8("原備註"));
        QVERIFY(!gvCnn.inTransaction());
    }

    // The longest range allowed is copied whole.
    void manyDaysLongestRange_data() { testdb::AddKindRows(); }
    void manyDaysLongestRange()
    {
        QFETCH(QString, kind);
        open(kind);
        addBooking(kMain, kDay, u8("獨立廳"));
        // The range is kMaxCopyDays days starting on 1 March and includes the source's own day,
        // the 3rd. It therefore yields kMaxCopyDays - 1 copies, the last one numbered
        // -(kMaxCopyDays - 1).
        const CopyResult r = CopyBookingToDays(gvCnn, kMain, QDate(2026, 3, 1), QDate(2026, 3, 1).addDays(kMaxCopyDays - 1), ctx());
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.codes.size(), kMaxCopyDays - 1);
        QCOMPARE(r.codes.last(), kMain + QStringLiteral("-%1").arg(kMaxCopyDays - 1));
    }

    // The many-day copy's lock covers every day of its range with the key a save of that day
    // takes (PostgreSQL; the file database serializes every writer by its write transaction).
    void rangeLockIsTheSaveLock()
    {
        if (!testdb::PgWanted())
            QSKIP("no PostgreSQL test server");
        open(QStringLiteral("pg"));
        // A second connection to the same server stands in for another workstation's save, because
        // advisory locks only block other sessions.
        DbConn other(QStringLiteral("other"));
        QVERIFY(other.open(gvCnn.connectionString()));
        // Tries the transaction-scoped advisory lock keyed by 460 and the day's Julian number,
        // then rolls back to release it. The result is false while another session holds that key.
        const auto saveCanLock = [&other](const QDate &d) {
            other.begin();
            const bool got = other.scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock(460, CAST(? AS integer))"),
                                          {qint64(d.toJulianDay())}).toBool();
            other.rollback();
            return got;
        };
        gvCnn.begin();
        // Locks 1–3 March inside an open transaction on the main connection. The probes then check
        // both ends of the range and the day after it.
        LockBookingDates(gvCnn, QDate(2026, 3, 1), QDate(2026, 3, 3));
        QVERIFY(!saveCanLock(QDate(2026, 3, 1)));
        QVERIFY(!saveCanLock(QDate(2026, 3, 3)));
        QVERIFY(saveCanLock(QDate(2026, 3, 4)));
        // Rolling back releases the transaction-scoped locks, so a day inside the range becomes
        // free again.
        gvCnn.rollback();
        QVERIFY(saveCanLock(QDate(2026, 3, 2)));
    }

    // A copy and a save of another workstation into the same hall and slot at once: the save reads
    // the slot free and lingers before writing; the copy waits for the same date lock and then
    // finds the save's booking (or writes first and the save finds the copy). One booking per slot.
    void copyRacesSave_data() { testdb::AddKindRows(); }
    void copyRacesSave()
    {
        QFETCH(QString, kind);
        open(kind);
        const QString connStr = gvCnn.connectionString();
        // Each round uses its own day and source code (202603-010, -011, -012), so the booking
        // stored in one round cannot clash with the next.
        for (int round = 0; round < 3; ++round) {
            const QDate day = kDay.addDays(round);
            const QString source = QStringLiteral("202603-01%1").arg(round);
            addBooking(source, day, u8("獨立廳"));
            // Both threads meet here before racing. A thread whose connection fails counts down
            // instead, so the other thread is not left waiting forever.
            std::latch start(2);
            // Each attempt lands in exactly one counter: stored on success, refused on Clash,
            // other for any other result.
            std::atomic<int> stored{0}, refused{0}, other{0};
            QString errors[2];
            std::thread saver([&] {
                // Each thread opens its own connection, named per round, because the race needs
                // two separate sessions.
                DbConn c(QStringLiteral("saver%1").arg(round));
                if (!c.open(connStr)) {
                    errors[0] = c.lastError();
                    ++other;
                    start.count_down();
                    return;
                }
                RsvBookRecord rec;
                rec.BookDate = day;
                rec.TblName = u8("側廳");
                rec.RsvType = u8("已訂");
                rec.TimeB = QStringLiteral("18:00");
                rec.TimeE = QStringLiteral("21:30");
                BookingChildren none;
                SaveContext sc;
                sc.userId = QStringLiteral("WS1");
                // This clash check reads the slot's holder and then sleeps 300 ms before returning
                // it. The wait widens the gap between reading the slot as free and writing, so the
                // copy arrives while the save is still running.
                const ClashCheck slow = [day](DbConn &cc, const RsvBookRecord &r) {
                    const QString holder = SlotHolder(cc, day, r.TblName, r.TimeB, r.TimeE, 0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    return holder;
                };
                start.arrive_and_wait();
                const SaveResult r = SaveNewBooking(c, rec, none, sc, slow, QDate(2026, 3, 1));
                (r.ok() ? stored : r.outcome == SaveOutcome::Clash ? refused : other)++;
                if (!r.ok() && r.outcome != SaveOutcome::Clash)
                    errors[0] = r.message;
                c.close();
            });
            std::thread copier([&] {
                DbConn c(QStringLiteral("copier%1").arg(round));
                if (!c.open(connStr)) {
                    errors[1] = c.lastError();
                    ++other;
                    start.count_down();
                    return;
                }
                start.arrive_and_wait();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));   // the save goes first
                // The copy targets the same hall 側廳 and the same 18:00–21:30 slot on the same day
                // as the save.
                const CopyResult r = CopyBookingToHall(c, source, u8("側廳"), ctx());
                (r.ok() ? stored : r.outcome == CopyOutcome::Clash ? refused : other)++;
                if (!r.ok() && r.outcome != CopyOutcome::Clash)
                    errors[1] = r.message;
                c.close();
            });
            saver.join();
            copier.join();
            QVERIFY2(other == 0, qPrintable(errors[0] + QStringLiteral(" | ") + errors[1]));
            // Exactly one of the two writers must succeed and the other must see a Clash,
            // whichever went first.
            QCOMPARE(stored.load(), 1);
            QCOMPARE(refused.load(), 1);
            // Confirms in the table itself that only one booking holds 側廳 on that day.
            QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK WHERE TblName = ? AND BookDate = ?"),
                                  {u8("側廳"), day}).toInt(), 1);
        }
    }

    // The change of date moves the booking and its equipment rows, stamps a new version (an
    // editor holding the old one can no longer overwrite the move) and logs the old date.
    void moveDate_data() { testdb::AddKindRows(); }
    void moveDate()
    {
        QFETCH(QString, kind);
        open(kind);
        const qint64 rno = addBooking(kMain, kDay, u8("獨立廳"));
        // An equipment row dated with the booking; the move must re-date it too.
        gvCnn.exec(QStringLiteral("INSERT INTO RSVRENT (RsvCode, BookDate, EqptNo) VALUES (?, ?, 'ST01')"), {kMain, kDay});
        // A child row with no date. It must still be there under the same code after the move.
        gvCnn.exec(QStringLiteral("INSERT INTO RSVTRITEM (RsvCode, ItemNo, ItemName) VALUES (?, 1, ?)"), {kMain, u8("佛跳牆")});
        // "?" stands in if no version is returned, so the comparison below fails unless a real,
        // different version exists after the move.
        const QString version = BookingVersion(gvCnn, rno).value_or(QStringLiteral("?"));
        const CopyResult r = MoveBookingToDate(gvCnn, kMain, QDate(2026, 3, 10), ctx());
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(dateOf(kMain), QDate(2026, 3, 10));
        QCOMPARE(ToDateTime(gvCnn.scalar(QStringLiteral("SELECT BookDate FROM RSVRENT WHERE RsvCode = ?"), {kMain})).date(),
                 QDate(2026, 3, 10));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVTRITEM WHERE RsvCode = ?"), {kMain}).toInt(), 1);
        // Exactly one log row is written, and its remark holds the old and new dates as
        // "old=>new".
        QCOMPARE(logRemarks(kMain), QStringList({u8("修改|原訂席日:2026/03/03=>2026/03/10")}));
        QCOMPARE(col(QStringLiteral("UpdUserID"), kMain), QStringLiteral("U7"));
        // value_or(version) makes a missing version after the move count as unchanged, so the
        // check then fails.
        QVERIFY(BookingVersion(gvCnn, rno).value_or(version) != version);
    }

    // A move onto a taken slot (the hall itself or its family) or of a booking deleted meanwhile
    // changes nothing: not the booking, not its equipment, no activity row.
    void moveRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hallMove");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("hall");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("holder");
        for (const QString &kind : testdb::Kinds()) {
            const QByteArray k = kind.toLatin1();
            QTest::newRow(k + " date taken") << kind << false << kMain << QString() << QDate(2026, 3, 9) << int(CopyOutcome::Clash)
                                             << QStringLiteral("202603-0080");
            QTest::newRow(k + " date: parent taken") << kind << false << QStringLiteral("202603-0002") << QString()
                                                     << QDate(2026, 3, 9) << int(CopyOutcome::Clash) << QStringLiteral("202603-0081");
            QTest::newRow(k + " date: deleted") << kind << false << QStringLiteral("202603-0999") << QString() << QDate(2026, 3, 9)
                                                << int(CopyOutcome::Missing) << QString();
            QTest::newRow(k + " hall taken") << kind << true << kMain << u8("側廳") << QDate() << int(CopyOutcome::Clash)
                                             << QStringLiteral("202603-0082");
            QTest::newRow(k + " hall: parent taken") << kind << true << kMain << u8("子廳") << QDate() << int(CopyOutcome::Clash)
                                                     << QStringLiteral("202603-0083");
            QTest::newRow(k + " hall renamed") << kind << true << kMain << u8("舊廳名") << QDate() << int(CopyOutcome::HallMissing)
                                               << QString();
            QTest::newRow(k + " date: cancelled meanwhile") << kind << false << QStringLiteral("202603-0003") << QString()
                                                            << QDate(2026, 3, 9) << int(CopyOutcome::Missing) << QString();
            QTest::newRow(k + " hall: cancelled meanwhile") << kind << true << QStringLiteral("202603-0003") << u8("側廳")
                                                            << QDate() << int(CopyOutcome::Missing) << QString();
            QTest::newRow(k + " hall: deleted") << kind << true << QStringLiteral("202603-0999") << u8("側廳") << QDate()
                                                << int(CopyOutcome::Missing) << QString();
        }
    }
    void moveRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, hallMove);
        QFETCH(QString, code);
        QFETCH(QString, hall);
        QFETCH(QDate, day);
        QFETCH(int, outcome);
        QFETCH(QString, holder);
        open(kind);
        addBooking(kMain, kDay, u8("獨立廳"));
        // 0002 holds 子廳 from 08:00 to 09:00. The "date: parent taken" rows move it.
        addBooking(QStringLiteral("202603-0002"), kDay, u8("子廳"), u8("已訂"), QStringLiteral("08:00"), QStringLiteral("09:00"));
        gvCnn.exec(QStringLiteral("INSERT INTO RSVRENT (RsvCode, BookDate, EqptNo) VALUES (?, ?, 'ST01')"), {kMain, kDay});
        // On the 9th, 0080 holds 獨立廳 from 21:00 to 22:00. This overlaps kMain's 18:00–21:30, so
        // moving kMain to the 9th clashes.
        addBooking(QStringLiteral("202603-0080"), QDate(2026, 3, 9), u8("獨立廳"), u8("確認"), QStringLiteral("21:00"), QStringLiteral("22:00"));
        // On the 9th, 0081 holds 主廳 from 07:00 to 12:00. This overlaps 0002's 08:00–09:00 in the
        // child hall 子廳.
        addBooking(QStringLiteral("202603-0081"), QDate(2026, 3, 9), u8("主廳"), u8("已訂"), QStringLiteral("07:00"), QStringLiteral("12:00"));
        // 0082 holds 側廳 on kDay in the default slot, the same as kMain's.
        addBooking(QStringLiteral("202603-0082"), kDay, u8("側廳"), u8("保留"));
        // 0083 holds 主廳 from 10:00 to 18:30, overlapping kMain from 18:00. It does not overlap
        // 0002's 08:00–09:00, so moving kMain to 子廳 names only 0083.
        addBooking(QStringLiteral("202603-0083"), kDay, u8("主廳"), u8("已訂"), QStringLiteral("10:00"), QStringLiteral("18:30"));
        // Booking 0003 has type 取消; both kinds of move report it as Missing and leave its date and
        // hall as stored.
        addBooking(QStringLiteral("202603-0003"), QDate(2009, 12, 12), u8("獨立廳"), u8("取消"));
        const CopyResult r = hallMove ? MoveBookingToHall(gvCnn, code, hall, ctx()) : MoveBookingToDate(gvCnn, code, day, ctx());
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.clashCode, holder);
        // A clash message ends with the holder's code.
        if (!holder.isEmpty())
            QVERIFY(r.message.endsWith(holder));
        QCOMPARE(dateOf(kMain), kDay);
        QCOMPARE(col(QStringLiteral("TblName"), kMain), u8("獨立廳"));
        QCOMPARE(ToDateTime(gvCnn.scalar(QStringLiteral("SELECT BookDate FROM RSVRENT WHERE RsvCode = ?"), {kMain})).date(), kDay);
        QCOMPARE(dateOf(QStringLiteral("202603-0003")), QDate(2009, 12, 12));
        QCOMPARE(col(QStringLiteral("TblName"), QStringLiteral("202603-0003")), u8("獨立廳"));
        // The log must stay empty, since no refused move may write an activity row.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG")).toInt(), 0);
        QVERIFY(!gvCnn.inTransaction());
    }

    // The change of hall, also to the hall it is in, is stored and logged.
    void moveHall_data() { testdb::AddKindRows(); }
    void moveHall()
    {
        QFETCH(QString, kind);
        open(kind);
        addBooking(kMain, kDay, u8("獨立廳"));
        QVERIFY(MoveBookingToHall(gvCnn, kMain, u8("側廳"), ctx()).ok());
        QCOMPARE(col(QStringLiteral("TblName"), kMain), u8("側廳"));
        // Moving to the hall the booking is already in still succeeds and writes its own log row,
        // 側廳=>側廳.
        QVERIFY(MoveBookingToHall(gvCnn, kMain, u8("側廳"), ctx()).ok());
        QCOMPARE(logRemarks(kMain), QStringList({u8("修改|原廳房:獨立廳=>側廳"), u8("修改|原廳房:側廳=>側廳")}));
    }

    // MoveRefusal needs no database, so these rows have no kind column. An empty expected string
    // means the move is allowed.
    void moveRefusal_data()
    {
        QTest::addColumn<bool>("hallMove");
        QTest::addColumn<QString>("custApp");
        QTest::addColumn<QString>("grp");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        const QString dateMsg = u8("該廳狀態:已訂/確認,無法更換");
        // The hall-move message differs from the date-move one by a space after the colon.
        const QString hallMsg = u8("該廳狀態: 已訂/確認,無法更換");
        QTest::newRow("wedding date booked") << false << "WEDDING" << "SALES" << u8("已訂") << dateMsg;
        // The group "sales" in lower case is refused the same as "SALES".
        QTest::newRow("party date confirmed") << false << "PARTY" << "sales" << u8("確認") << dateMsg;
        QTest::newRow("wedding hall booked") << true << "WEDDING" << "SALES" << u8("已訂") << hallMsg;
        // The same PARTY booking that is refused a date move in the row above gets no refusal for
        // a hall move.
        QTest::newRow("party hall booked") << true << "PARTY" << "SALES" << u8("已訂") << QString();
        QTest::newRow("admin") << false << "WEDDING" << "admin" << u8("已訂") << QString();
        QTest::newRow("adminK") << true << "WEDDING" << "ADMINK" << u8("確認") << QString();
        QTest::newRow("kept") << false << "WEDDING" << "SALES" << u8("保留") << QString();
        QTest::newRow("other edition") << false << "VX" << "SALES" << u8("已訂") << QString();
    }
    void moveRefusal()
    {
        QFETCH(bool, hallMove);
        QFETCH(QString, custApp);
        QFETCH(QString, grp);
        QFETCH(QString, status);
        QFETCH(QString, expected);
        QCOMPARE(MoveRefusal(hallMove, custApp, grp, status), expected);
    }

    // The copy-source list: a day of copies only lists nothing for main bookings, the copies
    // with theirs; the hall list: areas in order, each followed by its halls, an empty area alone.
    void pickerLists_data() { testdb::AddKindRows(); }
    void pickerLists()
    {
        QFETCH(QString, kind);
        open(kind);
        // Only copies exist on kDay at first: -1 and the copy of a copy -1-1.
        addBooking(kMain + QStringLiteral("-1"), kDay, u8("側廳"));
        addBooking(kMain + QStringLiteral("-1-1"), kDay, u8("主廳"));
        // Without copies included, a day holding only copies lists nothing.
        QVERIFY(CopySources(gvCnn, kDay, false).empty());
        const auto withCopies = CopySources(gvCnn, kDay, true);
        // Only -1 is listed; the copy of a copy -1-1 is not.
        QCOMPARE(int(withCopies.size()), 1);
        QCOMPARE(withCopies[0].rsvCode, kMain + QStringLiteral("-1"));
        QCOMPARE(withCopies[0].tblName, u8("側廳"));
        addBooking(kMain, kDay, u8("獨立廳"));
        QCOMPARE(int(CopySources(gvCnn, kDay, false).size()), 1);

        // Area 3 has no hall, so it must appear as an area row with nothing after it.
        const std::pair<const char *, const char *> areas[] = {{"1", "一樓"}, {"2", "二樓"}, {"3", "三樓"}};
        for (const auto &[no, name] : areas)
            gvCnn.exec(QStringLiteral("INSERT INTO TBLAREA (AreaNo, AreaName) VALUES (?, ?)"), {QString::fromLatin1(no), u8(name)});
        QStringList shown;
        for (const HallPickRow &r : HallPickRows(gvCnn))
            shown << (r.area ? QStringLiteral("X ") : QStringLiteral("I ")) + r.c0 + QLatin1Char('/') + r.c1;
        QCOMPARE(shown, QStringList({u8("X 一樓/1"), u8("I 一樓/主廳"), u8("I 一樓/子廳"), u8("I 一樓/獨立廳"), u8("X 二樓/2"),
                                     u8("I 二樓/側廳"), u8("X 三樓/3")}));
    }
};

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(tst_bookingcopy)
#include "tst_bookingcopy.moc"
