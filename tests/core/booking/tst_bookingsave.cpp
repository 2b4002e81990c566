// Storing bookings without a window: a new booking with its dishes, equipment and notes, a
// fault in any writer leaving nothing, the clash found inside the save, a change made on another
// workstation never overwritten, cancellation and the change log, deleting, and two
// workstations saving the same hall and slot at once, on both database kinds.
#include "core/booking/BookingCheck.h"
#include "core/booking/BookingSave.h"
#include "core/data/DbConn.h"
#include "core/booking_items/RentItems.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "TestSupport.h"
#include "core/data/fdRSVBOOK.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

using namespace qmp;

namespace {

// A fixed day handed to every SaveNewBooking call, so results such as the drawn booking code do
// not change from run to run.
const QDate kToday(2026, 3, 5);

// Builds a booked record in the given hall and slot with fixed values. Two calls with the defaults
// occupy the same date, hall and slot, which the clash tests rely on. The deposit date, status,
// deposit, table counts, amount, sales name and slot match the old values that cancelAndLog and
// changeLogTexts compare against.
RsvBookRecord booking(const QString &hall = QStringLiteral("A廳"), const QString &slot = QStringLiteral("D"))
{
    RsvBookRecord r;
    r.BookDate = QStringLiteral("2026/03/20");
    r.TimeCode = slot;
    r.RsvType = QStringLiteral("已訂");
    r.TblName = hall;
    r.RsvCount = 10;
    r.RsvCountMax = 12;
    r.Amt = 12000;
    r.DownPay = 5000;
    r.RsvDate = QStringLiteral("2026/03/01");
    r.CustNo = QStringLiteral("C001");
    r.CorpName = QStringLiteral("王府");
    r.RsvName = QStringLiteral("王小明");
    r.FuncType = QStringLiteral("婚宴");
    r.TimeB = QStringLiteral("18:00");
    r.TimeE = QStringLiteral("21:30");
    return r;
}

// Two dishes, two equipment rows and two department notes, which is why the save, delete and
// concurrency tests expect a count of 2 in each child table.
BookingChildren sampleChildren()
{
    BookingChildren k;
    k.dishes << menu::MakeDishRow({"1", "佛跳牆", "", "", "", "K1", "D01"})
             << menu::MakeDishRow({"2", "清蒸石斑", "", "", "", "K2", "D02"});
    // Each equipment row gets its own number and a name derived from it, on the booking's day and
    // times.
    for (const char *e : {"ST01", "SN01"}) {
        RentRow r = NewRentRow({QString(), QStringLiteral("2026/03/20"), QStringLiteral("18:00"), QStringLiteral("21:30")});
        r[RentEqptNo] = QString::fromLatin1(e);
        r[RentEqptName] = QStringLiteral("設備") + QString::fromLatin1(e);
        k.rents.push_back(r);
    }
    // One note per department, each stamped with user U1 and a lead-day value of 3.
    for (const QString &d : {QStringLiteral("廚房"), QStringLiteral("外場")}) {
        NoteRow n = NewNoteRow(d, QStringLiteral("U1"));
        n[NotePreDay] = QStringLiteral("3");
        n[NoteDeptRmk] = d + QStringLiteral("備妥");
        k.notes.push_back(n);
    }
    return k;
}

// cclDate is the date a cancelled booking is moved to; cancelAndLog checks BookDate against it.
SaveContext context(const QString &user = QStringLiteral("U1"))
{
    SaveContext c;
    c.userId = user;
    c.cclDate = QStringLiteral("2009/12/12");
    return c;
}

// The code of another booking of the same date, hall and slot that occupies it.
QString slotHolder(DbConn &c, const RsvBookRecord &r)
{
    // On the kind where isPg() holds, the bound date must be cast explicitly. The other kind binds
    // the value as is.
    const QString date = c.isPg() ? QStringLiteral("CAST(? AS date)") : QStringLiteral("?");
    // BookDate is normalised by DBDateSave, parsed as yyyy/MM/dd, then passed through bindValue so
    // each database kind gets a value it can compare.
    const QDate d = QDate::fromString(DBDateSave(r.BookDate.toString()), QStringLiteral("yyyy/MM/dd"));
    // RNo <> ? keeps a changed booking from clashing with its own row. The NOT LIKE on the cancel
    // prefix lets cancelled bookings free the slot.
    QSqlQuery q = c.query(QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE BookDate = %1 AND TblName = ? AND TimeCode = ? "
                                         "AND RNo <> ? AND RsvType NOT LIKE ?").arg(date),
                          {c.bindValue(d), r.TblName, r.TimeCode, r.RNo, QStringLiteral("取消%")});
    // Only the first holder is returned. An empty string means the slot is free.
    return q.next() ? q.value(0).toString() : QString();
}

// Number of rows in the given table carrying this booking code. The table name is spliced into the
// SQL, so only the test's fixed names are passed here.
int count(const QString &table, const QString &code)
{
    return gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RsvCode = ?").arg(table), {code}).toInt();
}
// Counts every booking regardless of code, so it also catches rows saved under a code the caller
// never learned.
int bookings() { return gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toInt(); }
// One column of the booking with this code, read as text through CellText.
QString column(const QString &col, const QString &code)
{
    return CellText(gvCnn.scalar(QStringLiteral("SELECT %1 FROM RSVBOOK WHERE RsvCode = ?").arg(col), {code}));
}
// Customer C001 starts with empty CSales and Remark2, so saveNew can see the save write the
// booking's sales name into CSales.
void addCustomer()
{
    gvCnn.exec(QStringLiteral("INSERT INTO CUST (CustNO, CustName, CSales, Remark2) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("C001"), QStringLiteral("王府"), QString(), QString()});
}
// A stored booking to change, with its version.
SaveResult stored(RsvBookRecord &rec, BookingChildren &kids)
{
    // rec and kids are filled through the references. After the save, rec carries the drawn code
    // and RNo, and the returned version is the base a later SaveChangedBooking must quote.
    rec = booking();
    kids = sampleChildren();
    return SaveNewBooking(gvCnn, rec, kids, context(), slotHolder, kToday);
}

// Large enough that the child's save takes measurable time, so a kill can land part-way through.
// It is also the dish count expected when the save finished.
constexpr int kManyDishes = 10000;

// The child process of the kill test: saves one booking with many dishes on the database given,
// saying "saving" just before the save begins.
int ChildSave(const QString &connStr)
{
    // The child opens its own named connection. Exit codes: 2 when the database can't be opened, 1
    // when the save fails, 0 when it is saved; killedSave checks for 0 only in the run it lets
    // finish.
    DbConn c(QStringLiteral("child"));
    if (!c.open(connStr))
        return 2;
    RsvBookRecord rec = booking();
    BookingChildren k = sampleChildren();
    // The two sample dishes are replaced by kManyDishes numbered ones; equipment and notes stay at
    // two each.
    k.dishes.clear();
    for (int i = 1; i <= kManyDishes; ++i)
        k.dishes << menu::MakeDishRow({QString::number(i), QStringLiteral("菜%1").arg(i)});
    // Flushed at once so the parent sees the marker before the save starts and times its kill from
    // there. Without the flush the text could sit in the buffer until exit.
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
    const SaveResult r = SaveNewBooking(c, rec, k, context(), slotHolder, kToday);
    return r.ok() ? 0 : 1;
}

} // namespace

class tst_bookingsave : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every test: the global error and log file paths are pointed into the test
    // temp directory.
    void initTestCase()
    {
        InstallScriptedDialogs();
        gvErrFile = testdb::TempDir() + QStringLiteral("/t.ERR");
        gvLogFile = testdb::TempDir() + QStringLiteral("/t.LOG");
    }

    // AddKindRows adds one row per database kind, so every test fed this way runs once on each
    // kind.
    void saveNew_data() { testdb::AddKindRows(); }
    void saveNew()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        addCustomer();
        RsvBookRecord rec = booking();
        BookingChildren kids = sampleChildren();
        const SaveResult r = SaveNewBooking(gvCnn, rec, kids, context(), slotHolder, kToday);
        QVERIFY2(r.ok(), qPrintable(r.message));
        // The first code drawn in the month ends in -0001. The save writes the code and record
        // number back into rec, and also returns them in r.
        QCOMPARE(r.code, QStringLiteral("202603-0001"));
        QCOMPARE(rec.RSVCODE, r.code);
        QVERIFY(rec.RNo > 0);
        QCOMPARE(r.rno, rec.RNo);
        QCOMPARE(column(QStringLiteral("TblName"), r.code), QStringLiteral("A廳"));
        QCOMPARE(column(QStringLiteral("UserID"), r.code), QStringLiteral("U1"));
        QCOMPARE(count(QStringLiteral("RSVTRITEM"), r.code), 2);
        QCOMPARE(count(QStringLiteral("RSVRENT"), r.code), 2);
        QCOMPARE(count(QStringLiteral("DEPTNOTE"), r.code), 2);
        // The save also fills each note row's RNo in the caller's children.
        for (const NoteRow &n : kids.notes)
            QVERIFY(n[NoteRNo].toLongLong() > 0);
        // Saving a booking stamps the customer's CSales with the booking's sales name.
        QCOMPARE(CellText(gvCnn.scalar(QStringLiteral("SELECT CSales FROM CUST WHERE CustNO = ?"), {QStringLiteral("C001")})),
                 QStringLiteral("王小明"));
        // Exactly one "新增" activity row is logged, keyed by the new booking code.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ActionID = ? AND LogMsg = ?"),
                              {r.code, QStringLiteral("新增")}).toInt(), 1);

        // A code already in use (written by hand) is skipped.
        RsvBookRecord manual = booking(QStringLiteral("C廳"));
        // Written directly through ADD_RSVBOOK, bypassing numbering, and placed in hall C so it
        // cannot clash with the next save.
        manual.RSVCODE = QStringLiteral("202603-0002");
        QVERIFY(ADD_RSVBOOK(manual, gvCnn));
        RsvBookRecord next = booking(QStringLiteral("B廳"));
        BookingChildren none;
        const SaveResult r2 = SaveNewBooking(gvCnn, next, none, context(), slotHolder, kToday);
        QVERIFY2(r2.ok(), qPrintable(r2.message));
        // -0002 is already taken by the hand-written row, so the draw moves on: -0001, then -0003.
        QCOMPARE(r2.code, QStringLiteral("202603-0003"));
    }

    // No code can be drawn: nothing stored, and the numbering's activity row stays.
    void numberingFails_data() { testdb::AddKindRows(); }
    void numberingFails()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // The test drops a schema object, so it runs only where QMP_REQUIRE_THROWAWAY accepts the
        // database.
        QMP_REQUIRE_THROWAWAY(gvCnn);
        // Removes what each kind draws codes from: the getnonext function on one kind, the xxNO
        // table on the other. This makes the code draw fail.
        gvCnn.exec(gvCnn.isPg() ? QStringLiteral("DROP FUNCTION getnonext(varchar, varchar)") : QStringLiteral("DROP TABLE xxNO"));
        RsvBookRecord rec = booking();
        BookingChildren k = sampleChildren();
        const SaveResult r = SaveNewBooking(gvCnn, rec, k, context(), slotHolder, kToday);
        QCOMPARE(r.outcome, SaveOutcome::NumberingFailed);
        QVERIFY(r.message.startsWith(QStringLiteral("產生編號錯誤")));
        // Neither the booking nor any of its dishes were written.
        QCOMPARE(bookings(), 0);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVTRITEM")).toInt(), 0);
        // The numbering step's own activity row survives the failed save, under getNo_PGSQL or
        // getNoMDB depending on the kind.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ActionID = ?"),
                              {gvCnn.isPg() ? QStringLiteral("getNo_PGSQL") : QStringLiteral("getNoMDB")}).toInt(), 1);
    }

    // Another desk's write holds the embedded file past the wait: the desk is told the database
    // is busy, not that numbering failed; nothing is stored.
    void busyFileIsNamed()
    {
        // Only the embedded file database has this behaviour. busy_timeout of 200 ms makes the
        // blocked save give up quickly instead of waiting out the default.
        QMP_OPEN_DB(QStringLiteral("sqlite"));
        gvCnn.exec(QStringLiteral("PRAGMA busy_timeout = 200"));
        DbConn other(QStringLiteral("other_desk"));
        QVERIFY(other.open(gvCnn.connectionString()));
        // BEGIN IMMEDIATE takes the file's write lock on the second connection and holds it until
        // the ROLLBACK after the save returns.
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        RsvBookRecord rec = booking();
        BookingChildren k = sampleChildren();
        const SaveResult r = SaveNewBooking(gvCnn, rec, k, context(), slotHolder, kToday);
        // Released before the checks, so a failing QCOMPARE does not leave the file locked for the
        // queries that follow.
        other.exec(QStringLiteral("ROLLBACK"));
        // The outcome is still NumberingFailed, but the message is the busy text rather than the
        // numbering-error prefix tested in numberingFails.
        QCOMPARE(r.outcome, SaveOutcome::NumberingFailed);
        QCOMPARE(r.message, QStringLiteral("資料庫忙碌中…"));
        QCOMPARE(bookings(), 0);
    }

    // A fault in any table of the save leaves no booking and no child row, new or changed.
    void faultLeavesNothing_data()
    {
        // For each kind: four broken tables times new or changed, giving eight rows per kind.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("broken");
        QTest::addColumn<bool>("change");
        for (const QString &k : testdb::Kinds())
            for (const char *t : {"RSVTRITEM", "RSVRENT", "DEPTNOTE", "CUST"})
                for (bool change : {false, true})
                    QTest::addRow("%s-%s-%s", qPrintable(k), t, change ? "change" : "new") << k << QString::fromLatin1(t) << change;
    }
    void faultLeavesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, broken);
        QFETCH(bool, change);
        QMP_OPEN_DB(kind);
        QMP_REQUIRE_THROWAWAY(gvCnn);
        addCustomer();
        RsvBookRecord rec;
        BookingChildren kids;
        QString version;
        if (change) {
            // In change mode the booking is stored before anything is broken, and its version is
            // kept for the change.
            const SaveResult first = stored(rec, kids);
            QVERIFY2(first.ok(), qPrintable(first.message));
            version = first.version;
        }
        // Dropping the table makes that writer fail. For CUST it is the customer write inside the
        // save; the customer row was added before the drop.
        gvCnn.exec(QStringLiteral("DROP TABLE ") + broken);
        // Sums the booking row and its child rows for a code, skipping the dropped table, which
        // can no longer be queried.
        const auto left = [&](const QString &code) {
            int n = count(QStringLiteral("RSVBOOK"), code);
            for (const QString &t : {QStringLiteral("RSVTRITEM"), QStringLiteral("RSVRENT"), QStringLiteral("DEPTNOTE")})
                if (t != broken)
                    n += count(t, code);
            return n;
        };
        if (!change) {
            RsvBookRecord fresh = booking();
            BookingChildren k = sampleChildren();
            const SaveResult r = SaveNewBooking(gvCnn, fresh, k, context(), slotHolder, kToday);
            // A drawn code may come back in r.code, but no row under it and no booking at all may
            // remain.
            QCOMPARE(r.outcome, SaveOutcome::Failed);
            QCOMPARE(left(r.code), 0);
            QCOMPARE(bookings(), 0);
        } else {
            // For example, with RSVTRITEM dropped, before is 1 booking + 2 rents + 2 notes = 5,
            // and a failed change must leave exactly 5.
            const int before = left(rec.RSVCODE);
            RsvBookRecord changed = rec;
            changed.TblName = QStringLiteral("B廳");
            // Every child table is touched: all dishes removed, one rent removed, a note added.
            // Any partly applied write would change left().
            BookingChildren k = kids;
            k.dishes.clear();
            k.rents.pop_back();
            k.notes.push_back(NewNoteRow(QStringLiteral("工程"), QStringLiteral("U2")));
            // Empty old values, so no change-log texts are involved.
            const SaveResult r = SaveChangedBooking(gvCnn, changed, k, version, {}, context(QStringLiteral("U2")), slotHolder);
            QCOMPARE(r.outcome, SaveOutcome::Failed);
            QCOMPARE(column(QStringLiteral("TblName"), rec.RSVCODE), QStringLiteral("A廳"));
            QCOMPARE(column(QStringLiteral("UpdUserID"), rec.RSVCODE), QStringLiteral("U1"));   // its creator's stamp stays
            QCOMPARE(left(rec.RSVCODE), before);
            // A failed change does not move the stored version.
            QCOMPARE(*BookingVersion(gvCnn, rec.RNo), version);
        }
        // The failure's activity row stays.
        QVERIFY(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ActionID = ?"), {QStringLiteral("寫入訂席資料")}).toInt() >= 1);
    }

    // The customer row is written inside the save: a save refused or rolled back leaves none.
    void customerGoesWithTheSave_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        for (const QString &k : testdb::Kinds())
            for (const char *f : {"none", "clash", "dish"})
                QTest::addRow("%s-%s", qPrintable(k), f) << k << QString::fromLatin1(f);
    }
    void customerGoesWithTheSave()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QMP_OPEN_DB(kind);
        // The stored default booking holds hall A's slot, so the save below clashes with it.
        if (fault == u"clash") {
            RsvBookRecord held;
            BookingChildren heldKids;
            QVERIFY(stored(held, heldKids).ok());
        }
        BookingCheckRecord cust;
        cust.custNo = QStringLiteral("C900");
        cust.corpName = QStringLiteral("新客戶");
        cust.bookDate = QStringLiteral("2026/03/20");
        CheckParams p;
        p.userID = QStringLiteral("U1");
        SaveContext ctx = context();
        // The customer writer is handed the save's own connection. It reports failure only when
        // WriteCustomer returns AddFailed. The absence of C900 after a refused save shows it ran
        // inside the save.
        ctx.customer = [&](DbConn &c) { return WriteCustomer(c, cust, p) != CustKeep::AddFailed; };
        RsvBookRecord rec = booking();
        rec.CustNo = cust.custNo;
        BookingChildren k = sampleChildren();
        if (fault == u"dish")
            k.dishes << menu::MakeDishRow({"3", QString(101, QChar(u'菜'))});   // longer than ItemName holds
        const SaveResult r = SaveNewBooking(gvCnn, rec, k, ctx, slotHolder, kToday);
        // Counted after the save, so a clash or rollback must have removed or never kept the new
        // customer.
        const int customers = gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM CUST WHERE CustNO = ?"), {cust.custNo}).toInt();
        if (fault == u"none") {
            QVERIFY2(r.ok(), qPrintable(r.message));
            QCOMPARE(customers, 1);
            // A new customer gets its CSales from the booking's sales name, just as an existing
            // one does in saveNew.
            QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT CSales FROM CUST WHERE CustNO = ?"), {cust.custNo}).toString(), QStringLiteral("王小明"));
        } else {
            // A clash gives Clash and an overlong dish gives Failed. In both cases there is no
            // customer and no booking.
            QCOMPARE(r.outcome, fault == u"clash" ? SaveOutcome::Clash : SaveOutcome::Failed);
            QCOMPARE(customers, 0);
            QCOMPARE(count(QStringLiteral("RSVBOOK"), r.code), 0);
            if (fault == u"dish")
                QVERIFY2(r.message.contains(QStringLiteral("ItemName")), qPrintable(r.message));
        }
    }

    // A booking found in the slot inside the save: nothing written, the holder named.
    void clash_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("change");
        for (const QString &k : testdb::Kinds())
            for (bool change : {false, true})
                QTest::addRow("%s-%s", qPrintable(k), change ? "change" : "new") << k << change;
    }
    void clash()
    {
        QFETCH(QString, kind);
        QFETCH(bool, change);
        QMP_OPEN_DB(kind);
        RsvBookRecord held;
        BookingChildren heldKids;
        const SaveResult first = stored(held, heldKids);
        QVERIFY2(first.ok(), qPrintable(first.message));
        if (!change) {
            RsvBookRecord rec = booking();
            BookingChildren k = sampleChildren();
            // A second default booking: same date, hall and slot as the stored one.
            const SaveResult r = SaveNewBooking(gvCnn, rec, k, context(), slotHolder, kToday);
            QCOMPARE(r.outcome, SaveOutcome::Clash);
            QCOMPARE(r.clashCode, first.code);
            // The message ends with the holder's code, as does clashCode.
            QCOMPARE(r.message, QStringLiteral("該廳已有已訂的資料,訂席編號:") + first.code);
            QCOMPARE(bookings(), 1);
            // Whatever code was drawn, no dish or note rows were written under it.
            QCOMPARE(count(QStringLiteral("RSVTRITEM"), r.code), 0);
            QCOMPARE(count(QStringLiteral("DEPTNOTE"), r.code), 0);
        } else {
            // Change case: a booking in hall B is saved, then moved into hall A, where the first
            // booking already holds the slot.
            RsvBookRecord other = booking(QStringLiteral("B廳"));
            BookingChildren k = sampleChildren();
            const SaveResult second = SaveNewBooking(gvCnn, other, k, context(), slotHolder, kToday);
            QVERIFY2(second.ok(), qPrintable(second.message));
            RsvBookRecord moved = other;
            moved.TblName = QStringLiteral("A廳");
            BookingChildren k2 = k;
            // Dishes are cleared in the move, so the count of 2 below also proves no child write
            // happened.
            k2.dishes.clear();
            const SaveResult r = SaveChangedBooking(gvCnn, moved, k2, second.version, {}, context(), slotHolder);
            QCOMPARE(r.outcome, SaveOutcome::Clash);
            QCOMPARE(r.clashCode, first.code);
            QCOMPARE(column(QStringLiteral("TblName"), second.code), QStringLiteral("B廳"));
            QCOMPARE(count(QStringLiteral("RSVTRITEM"), second.code), 2);
        }
    }

    // A change is written only over the version it was made from.
    void version_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("outcome");
        for (const QString &k : testdb::Kinds()) {
            // The expected outcome is stored as an int and compared against int(r.outcome).
            QTest::addRow("%s-current", qPrintable(k)) << k << "current" << int(SaveOutcome::Saved);
            QTest::addRow("%s-changed-elsewhere", qPrintable(k)) << k << "changed" << int(SaveOutcome::Stale);
            QTest::addRow("%s-deleted-elsewhere", qPrintable(k)) << k << "deleted" << int(SaveOutcome::Missing);
        }
    }
    void version()
    {
        QFETCH(QString, kind);
        QFETCH(QString, situation);
        QFETCH(int, outcome);
        QMP_OPEN_DB(kind);
        RsvBookRecord rec;
        BookingChildren kids;
        const SaveResult first = stored(rec, kids);
        QVERIFY2(first.ok(), qPrintable(first.message));
        // The version as the desk read it when the edit began; both the other workstation and this
        // desk save from it.
        const QString readAtEdit = *BookingVersion(gvCnn, rec.RNo);

        // A second connection plays the other workstation and is closed before this desk saves.
        DbConn other(QStringLiteral("other_ws"));
        QVERIFY2(other.open(gvCnn.connectionString()), qPrintable(other.lastError()));
        if (situation == QLatin1String("changed")) {
            RsvBookRecord theirs = rec;
            theirs.RsvCount = 30;
            BookingChildren tk = kids;
            // The other workstation saves first from the same version, with 30 tables, which moves
            // the stored version.
            const SaveResult t = SaveChangedBooking(other, theirs, tk, readAtEdit, {}, context(QStringLiteral("OTHER")), slotHolder);
            QVERIFY2(t.ok(), qPrintable(t.message));
            QVERIFY(t.version != readAtEdit);
        } else if (situation == QLatin1String("deleted")) {
            // The other workstation deletes the booking before this desk saves.
            QVERIFY(DeleteBooking(other, rec.RNo, rec.RSVCODE, context(QStringLiteral("OTHER"))).ok());
        }
        other.close();

        RsvBookRecord mine = rec;
        mine.RsvCount = 12;
        BookingChildren mk = kids;
        mk.dishes.pop_back();
        // This desk's change: 12 tables and one dish removed, quoting the version read at edit
        // time.
        const SaveResult r = SaveChangedBooking(gvCnn, mine, mk, readAtEdit, {}, context(QStringLiteral("ME")), slotHolder);
        QCOMPARE(int(r.outcome), outcome);
        if (situation == QLatin1String("current")) {
            QCOMPARE(column(QStringLiteral("RsvCount"), rec.RSVCODE).toDouble(), 12.0);
            QCOMPARE(column(QStringLiteral("UpdUserID"), rec.RSVCODE), QStringLiteral("ME"));
            // Applied in full: one dish remains and the saver is stamped ME.
            QCOMPARE(count(QStringLiteral("RSVTRITEM"), rec.RSVCODE), 1);
            // Saving again over the old version is refused: the first save made a new one.
            RsvBookRecord again = mine;
            BookingChildren ak = mk;
            // Quoting readAtEdit again fails because the accepted save moved the version.
            QCOMPARE(SaveChangedBooking(gvCnn, again, ak, readAtEdit, {}, context(QStringLiteral("ME")), slotHolder).outcome,
                     SaveOutcome::Stale);
        } else if (situation == QLatin1String("changed")) {
            // A Stale result names the user of the newer save, in changedBy and in the message.
            QCOMPARE(r.changedBy, QStringLiteral("OTHER"));
            QVERIFY(r.message.contains(QStringLiteral("OTHER")));
            QCOMPARE(column(QStringLiteral("RsvCount"), rec.RSVCODE).toDouble(), 30.0);
            // The other workstation's values stand: 30 tables and both dishes.
            QCOMPARE(count(QStringLiteral("RSVTRITEM"), rec.RSVCODE), 2);
        } else {
            // A Missing result recreates nothing: no booking and no dishes.
            QCOMPARE(bookings(), 0);
            QCOMPARE(count(QStringLiteral("RSVTRITEM"), rec.RSVCODE), 0);
        }
    }

    // "確認" stamps the confirmation; any other status clears it; the group follows the status.
    void confirmStamp_data() { testdb::AddKindRows(); }
    void confirmStamp()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        RsvBookRecord rec;
        BookingChildren kids;
        const SaveResult first = stored(rec, kids);
        QVERIFY2(first.ok(), qPrintable(first.message));
        // A copy of the booking in its group, on another day.
        const QString copy = rec.RSVCODE + QStringLiteral("-1");
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType, FuncType) VALUES (?, ?, ?, ?, ?)"),
                   {copy, QDate(2026, 3, 21), QStringLiteral("A廳"), QStringLiteral("已訂"), QStringLiteral("婚宴")});
        QString version = first.version;
        // First "確認", then "已訂". version is carried forward because each accepted save moves it.
        for (const QString &status : {QStringLiteral("確認"), QStringLiteral("已訂")}) {
            RsvBookRecord changed = rec;
            changed.RsvType = status;
            BookingChildren k = kids;
            const SaveResult r = SaveChangedBooking(gvCnn, changed, k, version, {}, context(QStringLiteral("U2")), slotHolder);
            QVERIFY2(r.ok(), qPrintable(r.message));
            version = r.version;
            const QVariant cfm = gvCnn.scalar(QStringLiteral("SELECT CfmDate FROM RSVBOOK WHERE RsvCode = ?"), {rec.RSVCODE});
            if (status == u"確認") {
                // Confirming sets CfmDate to a valid date-time and CfmUserID to the saving user.
                QVERIFY(ToDateTime(cfm).isValid());
                QCOMPARE(column(QStringLiteral("CfmUserID"), rec.RSVCODE), QStringLiteral("U2"));
            } else {
                // Any other status leaves CfmDate NULL.
                QVERIFY2(cfm.isNull(), qPrintable(cfm.toString()));
            }
            // The group copy's status follows the saved booking's status each time.
            QCOMPARE(column(QStringLiteral("RsvType"), copy), status);
        }
    }

    // Cancelling moves the booking and its group to the cancellation date once; the change log.
    void cancelAndLog_data() { testdb::AddKindRows(); }
    void cancelAndLog()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        RsvBookRecord rec;
        BookingChildren kids;
        const SaveResult first = stored(rec, kids);
        QVERIFY2(first.ok(), qPrintable(first.message));
        // A group member, using the first code plus "-1", in hall B on the same day.
        RsvBookRecord copy = booking(QStringLiteral("B廳"));
        copy.RSVCODE = first.code + QStringLiteral("-1");
        QVERIFY(ADD_RSVBOOK(copy, gvCnn));
        RentRow screen;
        screen[RentEqptNo] = QStringLiteral("E01");
        screen[RentQty] = QStringLiteral("1");
        // Gives the group member an equipment row on the booking day, to see it move along with
        // the cancellation.
        QVERIFY(WriteRsvRent(gvCnn, {screen}, copy.RSVCODE, QStringLiteral("2026/03/20"), copy.TimeB, copy.TimeE));
        // An unrelated booking on the same day: its code does not share the prefix, so it must
        // stay untouched.
        RsvBookRecord stranger = booking(QStringLiteral("C廳"));
        stranger.RSVCODE = QStringLiteral("202603-0009");
        QVERIFY(ADD_RSVBOOK(stranger, gvCnn));

        // The values as loaded for the edit, equal to what booking() stored.
        BookingOldValues old{QStringLiteral("2026/03/01"), QStringLiteral("已訂"), QStringLiteral("5000"), QStringLiteral("10"),
                             QStringLiteral("12"), QStringLiteral("12000"), QStringLiteral("王小明"), QStringLiteral("D")};
        RsvBookRecord cancel = rec;
        cancel.RsvType = QStringLiteral("取消");
        // Against the old values, two things differ (status and table count 10 to 12), which gives
        // the two log texts checked below.
        cancel.RsvCount = 12;
        BookingChildren ck = kids;
        const SaveResult r = SaveChangedBooking(gvCnn, cancel, ck, first.version, old, context(QStringLiteral("U9")), slotHolder);
        QVERIFY2(r.ok(), qPrintable(r.message));
        // relatedChanged counts the group member only, not the unrelated booking.
        QCOMPARE(r.relatedChanged, 1);
        // BookDate moves to the context's cclDate, while DocDate keeps the day the booking was
        // really for.
        QCOMPARE(column(QStringLiteral("BookDate"), first.code), QStringLiteral("2009/12/12"));
        QCOMPARE(column(QStringLiteral("DocDate"), first.code), QStringLiteral("2026/03/20"));
        QCOMPARE(column(QStringLiteral("CancelUserID"), first.code), QStringLiteral("U9"));
        QVERIFY(!column(QStringLiteral("CancelDate"), first.code).isEmpty());
        QCOMPARE(column(QStringLiteral("RsvType"), copy.RSVCODE), QStringLiteral("取消"));
        QCOMPARE(column(QStringLiteral("BookDate"), copy.RSVCODE), QStringLiteral("2009/12/12"));
        QCOMPARE(column(QStringLiteral("DocDate"), copy.RSVCODE), QStringLiteral("2026/03/20"));
        // The cancelled group member's equipment leaves its old day with it.
        QCOMPARE(CellText(gvCnn.scalar(QStringLiteral("SELECT BookDate FROM RSVRENT WHERE RsvCode = ?"), {copy.RSVCODE})),
                 QStringLiteral("2009/12/12"));
        // The unrelated booking keeps its status and day.
        QCOMPARE(column(QStringLiteral("RsvType"), stranger.RSVCODE), QStringLiteral("已訂"));
        QCOMPARE(column(QStringLiteral("BookDate"), stranger.RSVCODE), QStringLiteral("2026/03/20"));
        // Change-log remarks for this code, in write order by RNo, skipping empty ones.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT Remark FROM xxAPLOG WHERE ActionID = ? AND LogMsg = ? AND Remark IS NOT NULL "
                                                 "AND Remark <> '' ORDER BY RNo"),
                                  {first.code, QStringLiteral("修改")});
        QStringList logged;
        while (q.next())
            logged << q.value(0).toString();
        // The activity table keeps its texts trimmed.
        QCOMPARE(logged, QStringList({QStringLiteral("(已訂 ) =>取消"), QStringLiteral("原桌數:10=>12")}));

        // Saving the cancelled booking again does not move it again: its real date stays in DocDate.
        RsvBookRecord again = cancel;
        BookingChildren ak = ck;
        // Saved again from the new version with no old values. The booking is already cancelled,
        // so DocDate is not overwritten with the cancellation date.
        const SaveResult r2 = SaveChangedBooking(gvCnn, again, ak, r.version, {}, context(QStringLiteral("U9")), slotHolder);
        QVERIFY2(r2.ok(), qPrintable(r2.message));
        QCOMPARE(column(QStringLiteral("DocDate"), first.code), QStringLiteral("2026/03/20"));
        QCOMPARE(column(QStringLiteral("DocDate"), copy.RSVCODE), QStringLiteral("2026/03/20"));
    }

    void changeLogTexts_data()
    {
        // One row per field changed alone, plus a row changing nothing that must give an empty
        // list.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("deposit date") << "rsvDate" << "原付訂日:2026/03/01=>2026/03/02";
        QTest::newRow("status") << "rsvType" << " (已訂 ) =>確認";
        QTest::newRow("deposit") << "downPay" << "原訂金:5000=>6000";
        QTest::newRow("tables") << "rsvCount" << "原桌數:10=>11";
        QTest::newRow("estimated") << "rsvCountMax" << "原預估桌數:12=>15";
        // The amount text keeps the decimal as entered.
        QTest::newRow("amount") << "amt" << "原桌金:12000=>12500.5";
        QTest::newRow("sales") << "rsvName" << "原組員:王小明=>李大同";
        QTest::newRow("slot") << "timeCode" << "原時段:D=>N";
        QTest::newRow("no change") << "" << "";
    }
    void changeLogTexts()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const BookingOldValues old{QStringLiteral("2026/03/01"), QStringLiteral("已訂"), QStringLiteral("5000"), QStringLiteral("10"),
                                   QStringLiteral("12"), QStringLiteral("12000"), QStringLiteral("王小明"), QStringLiteral("D")};
        RsvBookRecord r = booking();
        r.Amt = QStringLiteral("12000");   // as typed: the same number
        if (field == QLatin1String("rsvDate")) r.RsvDate = QStringLiteral("2026/03/02");
        if (field == QLatin1String("rsvType")) r.RsvType = QStringLiteral("確認");
        if (field == QLatin1String("downPay")) r.DownPay = 6000;
        if (field == QLatin1String("rsvCount")) r.RsvCount = 11;
        if (field == QLatin1String("rsvCountMax")) r.RsvCountMax = 15;
        if (field == QLatin1String("amt")) r.Amt = QStringLiteral("12500.5");
        if (field == QLatin1String("rsvName")) r.RsvName = QStringLiteral("李大同");
        if (field == QLatin1String("timeCode")) r.TimeCode = QStringLiteral("N");
        // Compares old values with the record only; no database is opened, so there are no kind
        // rows.
        const QStringList texts = ChangeLogTexts(old, r);
        QCOMPARE(texts, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    void deleteBooking_data() { testdb::AddKindRows(); }
    void deleteBooking()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        RsvBookRecord a;
        BookingChildren ak;
        const SaveResult first = stored(a, ak);
        QVERIFY2(first.ok(), qPrintable(first.message));
        RsvBookRecord b = booking(QStringLiteral("B廳"));
        BookingChildren bk = sampleChildren();
        const SaveResult second = SaveNewBooking(gvCnn, b, bk, context(), slotHolder, kToday);
        QVERIFY2(second.ok(), qPrintable(second.message));

        // A wrong code for the record number deletes nothing.
        QCOMPARE(DeleteBooking(gvCnn, a.RNo, second.code, context()).outcome, SaveOutcome::Missing);
        QCOMPARE(bookings(), 2);

        const SaveResult d = DeleteBooking(gvCnn, a.RNo, a.RSVCODE, context());
        QVERIFY2(d.ok(), qPrintable(d.message));
        for (const QString &t : {QStringLiteral("RSVBOOK"), QStringLiteral("RSVTRITEM"), QStringLiteral("RSVRENT"), QStringLiteral("DEPTNOTE")}) {
            QCOMPARE(count(t, a.RSVCODE), 0);
            // b keeps its booking row and two rows in each child table.
            QCOMPARE(count(t, b.RSVCODE), t == QLatin1String("RSVBOOK") ? 1 : 2);
        }
        // The delete's activity row keeps the booking's day in Remark.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT Remark FROM xxAPLOG WHERE ActionID = ? AND LogMsg = ?"),
                              {a.RSVCODE, QStringLiteral("刪除")}).toString(), QStringLiteral("2026/03/20"));
        // Once the booking is gone, deleting again returns Missing with this message.
        const SaveResult again = DeleteBooking(gvCnn, a.RNo, a.RSVCODE, context());
        QCOMPARE(again.outcome, SaveOutcome::Missing);
        QCOMPARE(again.message, QStringLiteral("無法刪除??"));
    }

    // Two workstations save the same hall and slot at once: exactly one booking per slot.
    void concurrentSaves_data() { testdb::AddKindRows(); }
    void concurrentSaves()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        const QString connStr = gvCnn.connectionString();
        // Four separate races in hall A, one per slot. The database is not reset between them, so
        // the totals below add up across slots.
        const QStringList slotCodes{QStringLiteral("D"), QStringLiteral("N"), QStringLiteral("M"), QStringLiteral("E")};
        for (const QString &slot : slotCodes) {
            // Both threads must reach arrive_and_wait before either saves, so the two saves
            // overlap.
            std::latch start(2);
            std::atomic<int> saved{0}, clashed{0}, other{0};
            QStringList errors[2];
            const auto worker = [&](int id) {
                // Connection names are unique per slot and thread.
                DbConn c(QStringLiteral("ws_%1_%2").arg(slot).arg(id));
                if (!c.open(connStr)) {
                    errors[id] << c.lastError();
                    ++other;
                    // Counting down on a failed open keeps the other thread's arrive_and_wait from
                    // blocking forever.
                    start.count_down();
                    return;
                }
                RsvBookRecord rec = booking(QStringLiteral("A廳"), slot);
                BookingChildren k = sampleChildren();
                // The slot is read free by both, then each lingers before writing: only the
                // save lock keeps the second from booking the slot again.
                const ClashCheck slow = [](DbConn &cc, const RsvBookRecord &r) {
                    const QString holder = slotHolder(cc, r);
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    return holder;
                };
                start.arrive_and_wait();
                // Each thread saves as its own user.
                const SaveResult r = SaveNewBooking(c, rec, k, context(QStringLiteral("WS%1").arg(id)), slow, kToday);
                if (r.outcome == SaveOutcome::Saved)
                    ++saved;
                else if (r.outcome == SaveOutcome::Clash)
                    ++clashed;
                else {
                    errors[id] << r.message;
                    ++other;
                }
                c.close();
            };
            // The workers capture the counters and errors by reference; both are joined before
            // those are read.
            std::thread t0(worker, 0), t1(worker, 1);
            t0.join();
            t1.join();
            // An outcome that is neither Saved nor Clash fails the test with the collected
            // messages.
            QVERIFY2(other == 0, qPrintable((errors[0] + errors[1]).join(QStringLiteral(" | "))));
            QCOMPARE(saved.load(), 1);
            QCOMPARE(clashed.load(), 1);
            // Exactly one booking per slot, because the loser got Clash.
            QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK WHERE TblName = ? AND TimeCode = ?"),
                                  {QStringLiteral("A廳"), slot}).toInt(), 1);
        }
        // Every accepted save is complete; codes are distinct.
        QCOMPARE(bookings(), int(slotCodes.size()));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(DISTINCT RsvCode) FROM RSVBOOK")).toInt(), int(slotCodes.size()));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVTRITEM")).toInt(), 2 * int(slotCodes.size()));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM DEPTNOTE")).toInt(), 2 * int(slotCodes.size()));
    }

    // A workstation killed in the middle of a save leaves the whole booking or nothing.
    void killedSave_data()
    {
        QTest::addColumn<QString>("kind");
        // 0, 30, 120 and 500 ms after the marker probe different points of the save.
        QTest::addColumn<int>("killAfterMs");   // -1: let it finish
        for (const QString &k : testdb::Kinds())
            for (int ms : {0, 30, 120, 500, -1})
                QTest::addRow("%s-%d", qPrintable(k), ms) << k << ms;
    }
    void killedSave()
    {
        QFETCH(QString, kind);
        QFETCH(int, killAfterMs);
        QMP_OPEN_DB(kind);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The connection string travels in an environment variable. main sees it and runs
        // ChildSave instead of the tests.
        env.insert(QStringLiteral("QMP_SAVE_CHILD"), gvCnn.connectionString());
        child.setProcessEnvironment(env);
        // The same test program is started as the child.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QElapsedTimer t;
        t.start();
        // Waits up to 20 s for the "saving" marker before starting the kill timer.
        while (!child.readAllStandardOutput().contains("saving") && t.elapsed() < 20000)
            child.waitForReadyRead(100);
        bool killedRunning = false;
        if (killAfterMs >= 0) {
            QTest::qWait(killAfterMs);
            // Recorded only for the log line, since the save may already have finished.
            killedRunning = child.state() == QProcess::Running;
            child.kill();   // SIGKILL
        }
        // Waits up to 60 s for the child to end, whether it was killed or left to run.
        if (child.state() != QProcess::NotRunning)
            QVERIFY(child.waitForFinished(60000));
        // Left unkilled, the child must have saved successfully.
        if (killAfterMs < 0)
            QCOMPARE(child.exitCode(), 0);
        // What the next workstation sees after the kill: the booking with all its dishes, or nothing.
        DbConn after(QStringLiteral("after_kill"));
        QVERIFY2(after.open(gvCnn.connectionString()), qPrintable(after.lastError()));
        const int books = after.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toInt();
        const int dishes = after.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVTRITEM")).toInt();
        const int rents = after.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVRENT")).toInt();
        const int notes = after.scalar(QStringLiteral("SELECT COUNT(*) FROM DEPTNOTE")).toInt();
        after.close();
        qInfo("killed while running: %s; bookings %d, dishes %d", killedRunning ? "yes" : "no", books, dishes);
        // An empty result is allowed only when the child was killed, and then no child rows may
        // remain. Otherwise the booking must be whole: 1 booking, kManyDishes dishes, 2 rents, 2
        // notes.
        if (books == 0) {
            QVERIFY(killAfterMs >= 0);
            QCOMPARE(dishes + rents + notes, 0);
        } else {
            QCOMPARE(books, 1);
            QCOMPARE(dishes, kManyDishes);
            QCOMPARE(rents, 2);
            QCOMPARE(notes, 2);
        }
    }
};

// One program, two roles: with QMP_SAVE_CHILD set it only saves and exits with ChildSave's code;
// otherwise it runs the test class.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("QMP_SAVE_CHILD"))
        return ChildSave(qEnvironmentVariable("QMP_SAVE_CHILD"));
    tst_bookingsave tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_bookingsave.moc"
