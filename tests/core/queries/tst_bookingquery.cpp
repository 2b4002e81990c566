// The booking query's condition on both database kinds: every kind of box
// (begins with, contains, exact, text and date ranges, the whole end day, the
// amount pair, the telephone and any-text groups), AND/OR joining and the
// dropped trailing word, typed quotes and wildcards matching literally, the
// readable form of the condition, the end-date rule and the QMPUPDATE window.
#include "core/queries/BookingQuery.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "TestSupport.h"
#include <QTest>

using namespace qmp;

namespace {

// Each data-driven test repeats its rows once per database kind in this list, so a kind that
// cannot be opened fails its own rows.
QStringList kinds()
{
    return testdb::Kinds();
}

// One RSVBOOK row as written by openWithBookings; each text field is a UTF-8 literal, and fileDate
// is bound to both FileDate and UpdDate.
struct Booking
{
    const char *code;
    QDate bookDate;
    const char *custNo, *corpName, *titlePrint, *corpBNo, *tblName, *funcType, *contact, *docCode, *captain, *rsvName,
        *rsvType, *tel, *mobil, *remark, *serviceRate, *comeFrom;
    // The amount pair the txtAmtT box checks: "1200" matches 202403-0001 through amt and
    // 202403-0002 through feeA.
    double amt, feeA;
    QDateTime fileDate;
};

// The four rows every matches case is checked against; its size is also the row total that check
// expects the table to keep.
const QList<Booking> &bookings()
{
    // Built once on first call, so the returned reference stays valid. Some rows test edge cases:
    // "C0010" begins with "C001", so begins-with "C001" returns 202403-0001 and 202404-0001.
    // 202403-0001-1 shares its date and title with 202403-0001, so an exact booking number must
    // not match it as a prefix.
    static const QList<Booking> rows = {
        {"202403-0001", QDate(2024, 3, 10), "C001", "王大明公司", "春酒", "12345678", "金廳", "婚宴", "林小姐", "D100", "P1",
         "U01", "已訂", "0223456789", "0911000111", "", "10%", "網路", 1200, 0, QDateTime(QDate(2024, 1, 5), QTime(10, 0))},
        {"202403-0002", QDate(2024, 3, 15), "C002", "50%折扣會", "O'Brien night", "87654321", "銀廳", "尾牙", "O'Neil", "D200",
         "Q2", "U02", "確認", "0912345678", "", "a_b", "", "介紹", 0, 1200, QDateTime(QDate(2024, 2, 10), QTime(9, 0))},
        {"202404-0001", QDate(2024, 4, 1), "C0010", "王氏500強集團", "壽宴", "", "金廳A", "婚宴", "abc", "D300", "", "U01", "取消",
         "", "", "axb", "", "", 800, 0, QDateTime(QDate(2024, 3, 20), QTime(23, 30))},
        {"202403-0001-1", QDate(2024, 3, 10), "C003", "林記", "春酒", "", "玉廳", "會議", "", "D400", "", "U03", "保留", "", "",
         "", "", "", 0, 0, QDateTime(QDate(2024, 3, 21), QTime(8, 0))},
    };
    return rows;
}

// The kind whose four rows are loaded in gvCnn; empty when gvCnn holds no such rows or holds other
// rows.
QString openKind;

void openWithBookings(const QString &kind)
{
    // Consecutive rows of the same kind reuse the loaded database instead of opening and inserting
    // again.
    if (openKind == kind && gvCnn.isOpen())
        return;
    // Cleared before opening, so a failed open or insert leaves no stale kind and the next call
    // tries again.
    openKind.clear();
    if (!testdb::OpenBookingDb(kind))
        QFAIL("test database not available");
    // Converts a UTF-8 literal to a QString variant, so the Chinese text is bound as text and not
    // as raw bytes.
    const auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    // One parameterised insert per row, with 22 placeholders for 22 values. fileDate also fills
    // UpdDate, so "update date" from 2024/03/21 matches only 202403-0001-1, whose time is
    // 2024-03-21 08:00.
    for (const Booking &b : bookings())
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, CustNo, CorpName, TitlePrint, CorpBNo, TblName, FuncType, "
                                  "Contact, DocCode, Captain, RsvName, RsvType, Tel, Mobil, Remark, ServiceRate, ComeFrom, Amt, FeeA, "
                                  "FileDate, UpdDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {s(b.code), b.bookDate, s(b.custNo), s(b.corpName), s(b.titlePrint), s(b.corpBNo), s(b.tblName), s(b.funcType),
                    s(b.contact), s(b.docCode), s(b.captain), s(b.rsvName), s(b.rsvType), s(b.tel), s(b.mobil), s(b.remark),
                    s(b.serviceRate), s(b.comeFrom), b.amt, b.feeA, b.fileDate, b.fileDate});
    // Set only after every row is in, so the next call can skip loading.
    openKind = kind;
}

// Appends the condition's where part, which is empty or begins " Where ", to a plain select. It
// binds c.values by position and orders by RsvCode. The expected lists follow that order:
// "202403-0001" < "202403-0001-1" < "202403-0002".
QStringList matching(const BookingCondition &c)
{
    QSqlQuery q = gvCnn.query(QStringLiteral("Select RsvCode From RSVBOOK") + c.where + QStringLiteral(" Order By RsvCode"), c.values);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// "txtCorpName=王;cboCustNo=OR" -> boxes
QueryBoxes boxesOf(const QString &pairs)
{
    QueryBoxes b;
    for (const QString &pair : pairs.split(u';', Qt::SkipEmptyParts)) {
        // Only the first '=' splits a pair, so "cboCustNo=OR 1=1) DROP TABLE RSVBOOK --" keeps the
        // whole tail as the joining word. With no '=' at all, eq is -1 and both left(-1) and
        // mid(0) give the whole pair.
        const qsizetype eq = pair.indexOf(u'=');
        b.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return b;
}

} // namespace

// Builds booking conditions from box values, runs them on each database kind and checks the rows,
// counts, readable and log forms, the date rules and the captain list.
class tst_bookingquery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InstallScriptedDialogs();
        // The error and log files are pointed into the test's temporary directory before any test
        // runs.
        gvErrFile = testdb::TempDir() + QStringLiteral("/t.ERR");
        gvLogFile = testdb::TempDir() + QStringLiteral("/t.LOG");
    }

    void matches_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("expected");   // RsvCodes in order, comma separated

        // Three UTF-8 literals per case; an empty boxes string is the empty window, and an empty
        // expected string means no row.
        struct Case { const char *name, *boxes, *expected; };
        // Worked cases: "end day taken whole" matches 202404-0001 at 2024-03-20 23:30 against an
        // end of 2024/03/20. "come from exact" with 網 misses 網路. "amount zero" and "amount not a
        // number" add no condition and return all four rows. "booking number percent" treats %
        // literally and finds nothing. "junk joining word" falls back to AND and finds nothing.
        static const Case cases[] = {
            {"empty window", "", "202403-0001,202403-0001-1,202403-0002,202404-0001"},
            {"blank boxes", "txtCustNo=  ;cboCustNo=OR", "202403-0001,202403-0001-1,202403-0002,202404-0001"},
            {"date from", "txtDateB=2024/03/15", "202403-0002,202404-0001"},
            {"date range", "txtDateB=2024/03/10;txtDateE=2024/03/15", "202403-0001,202403-0001-1,202403-0002"},
            {"date typed without separators", "txtDateB=20240315;txtDateE=20240315", "202403-0002"},
            {"end day taken whole", "txtDocDateB=2024/03/20;txtDocDateE=2024/03/20", "202404-0001"},
            {"end date only", "txtDocDateE=2024/02/10", "202403-0001,202403-0002"},
            {"update date", "txtUPDdateB=2024/03/21", "202403-0001-1"},
            {"begins with", "txtCustNo=C001", "202403-0001,202404-0001"},
            {"contains", "txtCorpName=王", "202403-0001,202404-0001"},
            {"percent is literal", "txtCorpName=50%", "202403-0002"},
            {"underscore is literal", "txtAnyText=a_b", "202403-0002"},
            {"escape character is literal", "txtCorpName=!", ""},
            {"quote in contains", "txtTitlePrint=O'Brien", "202403-0002"},
            {"quote begins with", "txtContact=O'N", "202403-0002"},
            {"injection stays a value", "txtCorpName=x' OR '1'='1", ""},
            {"injection in begins with", "txtCustNo=C%' OR 1=1 --", ""},
            {"booking number exact", "txtRSVCodeB=202403-0001", "202403-0001"},
            {"booking number percent", "txtRSVCodeB=2024%", ""},
            {"hall begins with", "txtTblName=金廳", "202403-0001,202404-0001"},
            {"function type", "txtFuncType=婚", "202403-0001,202404-0001"},
            {"status contains", "txtRsvType=訂", "202403-0001"},
            {"come from exact", "txtComeFrom=網", ""},
            {"come from", "txtComeFrom=網路", "202403-0001"},
            {"service rate exact", "txtServiceRate=10%", "202403-0001"},
            {"amount or fee", "txtAmtT=1200", "202403-0001,202403-0002"},
            {"amount with grouping", "txtAmtT=1,200", "202403-0001,202403-0002"},
            {"amount zero", "txtAmtT=0", "202403-0001,202403-0001-1,202403-0002,202404-0001"},
            {"amount not a number", "txtAmtT=abc", "202403-0001,202403-0001-1,202403-0002,202404-0001"},
            {"document code range", "txtDocCodeB=D100;txtDocCodeE=D200", "202403-0001,202403-0002"},
            {"document code from", "txtDocCodeB=D300", "202403-0001-1,202404-0001"},
            {"sales person", "txtRsvName=U01", "202403-0001,202404-0001"},
            {"telephone", "txtTel=0912", "202403-0002"},
            {"mobile", "txtTel=0911", "202403-0001"},
            {"telephone group remark", "txtTel=xb", "202404-0001"},
            {"captain", "txtCaptain=P", "202403-0001"},
            {"captain after others", "txtCaptain=Q;txtCustNo=C00", "202403-0002"},
            {"and by default", "txtCustNo=C002;txtCorpName=王氏", ""},
            {"or joins", "txtCustNo=C002;cboCustNo=OR;txtCorpName=王氏", "202403-0002,202404-0001"},
            {"or in lower case", "txtCustNo=C002;cboCustNo=or;txtCorpName=王氏", "202403-0002,202404-0001"},
            {"trailing or dropped", "txtCustNo=C002;cboCustNo=OR", "202403-0002"},
            {"trailing and dropped", "txtCustNo=C002;cboCustNo=AND", "202403-0002"},
            {"or before any text", "txtCustNo=C002;cboCustNo=OR;txtAnyText=林", "202403-0001,202403-0001-1,202403-0002"},
            {"junk joining word is AND", "txtCustNo=C002;cboCustNo=OR 1=1) DROP TABLE RSVBOOK --;txtCorpName=王氏", ""},
            {"date then or", "txtDateB=2024/04/01;cboBookDate=OR;txtCustNo=C002", "202403-0002,202404-0001"},
            {"any text begins-with columns", "txtAnyText=D4", "202403-0001-1"},
            {"any text contains columns", "txtAnyText=Brien", "202403-0002"},
            {"any text with captain", "txtAnyText=王;txtCaptain=P1", "202403-0001"},
        };
        // Row names are "kind/case", so every case is reported separately for each database kind.
        for (const QString &kind : kinds())
            for (const Case &c : cases)
                QTest::newRow(qPrintable(kind + QLatin1Char('/') + QString::fromUtf8(c.name)))
                    << kind << QString::fromUtf8(c.boxes) << QString::fromUtf8(c.expected);
    }

    void matches()
    {
        QFETCH(QString, kind);
        QFETCH(QString, boxes);
        QFETCH(QString, expected);
        // Loads the four rows only when the kind changes.
        openWithBookings(kind);
        // A QmpError from building or running the condition becomes a test failure carrying its
        // description instead of ending the run.
        try {
            check(boxes, expected);
        } catch (const QmpError &e) {
            QFAIL(qPrintable(e.description));
        }
    }

private:
    static void check(const QString &boxes, const QString &expected)
    {
        const BookingCondition c = BuildBookingCondition(boxesOf(boxes));
        // Every '?' in the where part needs exactly one bound value; with a mismatch the values
        // would bind to the wrong places.
        QCOMPARE(c.where.count(u'?'), c.values.size());
        QCOMPARE(matching(c).join(u','), expected);
        // The count must agree with the listed rows: "202403-0001,202404-0001" has one comma and
        // so gives 2, and an empty list gives 0.
        QCOMPARE(CountBookings(gvCnn, QStringLiteral("RSVBook"), c), expected.isEmpty() ? 0 : int(expected.count(u',')) + 1);
        // An empty box set must give an empty condition. Blank boxes may also give one, hence the
        // else-if; any other non-empty condition must start with " Where " so it can follow the
        // table name directly.
        if (boxes.isEmpty())
            QVERIFY(c.isEmpty());
        else if (!c.isEmpty())
            QVERIFY(c.where.startsWith(QStringLiteral(" Where ")));
        // The table is still whole after any typed text.
        QCOMPARE(gvCnn.scalar(QStringLiteral("Select count(*) From RSVBOOK")).toInt(), int(bookings().size()));
    }

private slots:
    // The readable form: the values written in as literals, quotes doubled, the statement
    // words as built.
    void display()
    {
        // The literal forms checked below are those for the SQLITE database type; the type is
        // cleared at the end.
        gvDBType = QStringLiteral("SQLITE");
        const BookingCondition c =
            BuildBookingCondition(boxesOf(QStringLiteral("txtDateB=1999/01/01;txtDateE=2024/03/10;txtCorpName=O'Brien;txtAmtT=1200")));
        const QString d = c.display();
        QVERIFY2(!d.contains(u'?'), qPrintable(d));
        QVERIFY2(d.contains(QStringLiteral(" BookDate >= '1999-01-01'")), qPrintable(d));
        // A bare end date is widened to the last second of that day.
        QVERIFY2(d.contains(QStringLiteral(" BookDate <= '2024-03-10 23:59:59'")), qPrintable(d));
        QVERIFY2(d.contains(QStringLiteral(" CorpName Like '%O''Brien%'")), qPrintable(d));
        // The amount box matches either column, written as one bracketed pair.
        QVERIFY2(d.contains(QStringLiteral("( AMT = 1200 or FeeA = 1200 )")), qPrintable(d));
        // The joining word left after the last condition is dropped.
        QVERIFY2(!d.trimmed().endsWith(QStringLiteral("AND")), qPrintable(d));
        gvDBType.clear();
    }

    void endDateRule_data()
    {
        QTest::addColumn<int>("qmpUpdate");
        QTest::addColumn<QString>("rsvType");
        QTest::addColumn<QString>("dateB");
        QTest::addColumn<QString>("dateE");
        QTest::addColumn<QString>("message");
        const QString noStart = QStringLiteral("起的日期,不可以空值");
        const QString before = QStringLiteral("迄的日期不可於小於起日期");
        // With a window of 0 days no rule applies, even with no start date.
        QTest::newRow("no window") << 0 << QString() << QString() << QStringLiteral("2024/03/01") << QString();
        QTest::newRow("start missing") << 30 << QString() << QString() << QStringLiteral("2024/03/01") << noStart;
        QTest::newRow("end before start") << 30 << QString() << QStringLiteral("2024/03/02") << QStringLiteral("2024/03/01") << before;
        // "20240301" is read as a date before the comparison, so it still comes before 2024/03/02.
        QTest::newRow("end typed without separators") << 30 << QString() << QStringLiteral("2024/03/02") << QStringLiteral("20240301")
                                                      << before;
        QTest::newRow("same day") << 30 << QString() << QStringLiteral("2024/03/01") << QStringLiteral("2024/03/01") << QString();
        // Status 已訂 is exempt from needing a start date, while 確認 in the next row is not.
        QTest::newRow("booked status exempt") << 30 << QStringLiteral("已訂") << QString() << QStringLiteral("2024/03/01") << QString();
        QTest::newRow("other status") << 30 << QStringLiteral("確認") << QString() << QStringLiteral("2024/03/01") << noStart;
        // An empty end date needs no start date, even with a 30-day window.
        QTest::newRow("empty end") << 30 << QString() << QString() << QString() << QString();
    }
    void endDateRule()
    {
        QFETCH(int, qmpUpdate);
        QFETCH(QString, rsvType);
        QFETCH(QString, dateB);
        QFETCH(QString, dateE);
        QFETCH(QString, message);
        QCOMPARE(CheckEndDateRange(qmpUpdate, rsvType, dateB, dateE), message);
    }

    void updateWindow_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("rsvType");
        QTest::addColumn<QDate>("bookDate");
        QTest::addColumn<bool>("hidden");
        // The same fixed today is passed to HiddenByUpdateWindow, so the results do not depend on
        // the day the test runs.
        const QDate today(2024, 6, 30);
        QTest::newRow("sales, old booked row") << "SALES" << 30 << "已訂" << today.addDays(-31) << true;
        // The limit is inclusive: 30 days back stays visible, 31 is hidden.
        QTest::newRow("sales, on the limit") << "SALES" << 30 << "已訂" << today.addDays(-30) << false;
        // Only 已訂 rows are hidden by age; 確認 stays visible at 100 days.
        QTest::newRow("sales, confirmed") << "SALES" << 30 << "確認" << today.addDays(-100) << false;
        // The ADMIN and ADMINK groups are never hidden by the window.
        QTest::newRow("admin sees all") << "ADMIN" << 30 << "已訂" << today.addDays(-100) << false;
        QTest::newRow("adminK sees all") << "ADMINK" << 30 << "已訂" << today.addDays(-100) << false;
        QTest::newRow("no window") << "SALES" << 0 << "已訂" << today.addDays(-100) << false;
        // A booking date after today is never hidden.
        QTest::newRow("future booking") << "SALES" << 30 << "已訂" << today.addDays(5) << false;
    }
    void updateWindow()
    {
        QFETCH(QString, group);
        QFETCH(int, days);
        QFETCH(QString, rsvType);
        QFETCH(QDate, bookDate);
        QFETCH(bool, hidden);
        QCOMPARE(HiddenByUpdateWindow(group, days, rsvType, bookDate, QDate(2024, 6, 30)), hidden);
    }

    // A NUL typed into a box is refused with a message naming the box, before any statement
    // is sent; the other boxes' condition is not sent in part either.
    void nulRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("box");
        // Four boxes of different forms: contains, exact, any-text and date.
        for (const QString &kind : kinds())
            for (const char *box : {"txtCorpName", "txtRSVCodeB", "txtAnyText", "txtDateB"})
                QTest::newRow(qPrintable(kind + QLatin1Char('/') + QLatin1String(box))) << kind << QString::fromLatin1(box);
    }
    void nulRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, box);
        openWithBookings(kind);
        // An OR-joined telephone box stands beside the refused box, so the test checks that no
        // part of the condition survives.
        QueryBoxes boxes = boxesOf(QStringLiteral("txtTel=0912;cboTel=OR"));
        // The NUL sits between ordinary characters, not at either end.
        boxes.insert(box, QStringLiteral("王") + QChar(u'\0') + QStringLiteral("x"));
        const BookingCondition c = BuildBookingCondition(boxes);
        QVERIFY(!c.refusal.isEmpty());
        QCOMPARE(c.refusedBox, box);
        // No where part and no values means nothing can reach the database.
        QVERIFY(c.where.isEmpty());
        QVERIFY(c.values.isEmpty());
        // Counting a refused condition must throw a QmpError whose description begins with the
        // refusal text; reaching QFAIL means the count went ahead.
        try {
            CountBookings(gvCnn, QStringLiteral("RSVBook"), c);
            QFAIL("a refused condition was counted");
        } catch (const QmpError &e) {
            QVERIFY2(e.description.startsWith(c.refusal), qPrintable(e.description));
        }
        // Without the NUL the same boxes count.
        boxes.insert(box, QStringLiteral("王x"));
        // The same boxes without the NUL must build and count, so the refusal comes from the NUL
        // alone.
        const BookingCondition ok = BuildBookingCondition(boxes);
        QVERIFY(ok.refusal.isEmpty());
        QVERIFY(!ok.isEmpty());
        QVERIFY(CountBookings(gvCnn, QStringLiteral("RSVBook"), ok) >= 0);
    }

    // The log form names every condition with a placeholder: the statement as it runs, with
    // no typed name or telephone number in it.
    void logText()
    {
        const BookingCondition c = BuildBookingCondition(
            boxesOf(QStringLiteral("txtDateB=2024/03/01;txtCorpName=王大明;txtTel=0223456789;txtAmtT=1200;txtCaptain=P1")));
        // The log form keeps the placeholders; only display writes the values in.
        const QString log = c.logText();
        QVERIFY2(log.startsWith(QStringLiteral(" Where ")), qPrintable(log));
        QCOMPARE(log.count(u'?'), c.values.size());
        // Checks that none of the typed values appears in the log text: the name, the telephone
        // number, the amount, the captain, or the year of the date.
        for (const char *typed : {"王大明", "0223456789", "1200", "P1", "2024"})
            QVERIFY2(!log.contains(QString::fromUtf8(typed)), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral(" CorpName Like ?")), qPrintable(log));
        // By contrast, the readable form holds the typed name.
        QVERIFY2(c.display().contains(QStringLiteral("王大明")), qPrintable(c.display()));
    }

    // The captain pick list's rows on both kinds: distinct, sorted, a missing captain first.
    void distinctCaptains_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void distinctCaptains()
    {
        QFETCH(QString, kind);
        // Cleared because this test opens a database with different rows, so the next matches row
        // reloads its four bookings.
        openKind.clear();
        QMP_OPEN_DB(kind);
        // Numbers the booking codes 202405-0001 to 202405-0004.
        int n = 0;
        // Four captains: 乙組, a null, and A1 twice, to test that duplicates and nulls are handled.
        for (const QVariant &captain : {QVariant(QStringLiteral("乙組")), QVariant(), QVariant(QStringLiteral("A1")),
                                        QVariant(QStringLiteral("A1"))})
            gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, Captain) VALUES (?, ?, ?)"),
                       {QStringLiteral("202405-%1").arg(++n, 4, 10, QLatin1Char('0')), QDate(2024, 5, 1),
                        captain.isValid() ? captain : QVariant(QMetaType(QMetaType::QString))});
        // The duplicate A1 is collapsed, and the null becomes an empty string sorted first, ahead
        // of A1 and then 乙組.
        QCOMPARE(DistinctCaptains(gvCnn), (QStringList{QString(), QStringLiteral("A1"), QStringLiteral("乙組")}));
    }
};

// Runs every private slot without creating a GUI application; the moc include that follows is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_bookingquery)
#include "tst_bookingquery.moc"
