// Reading a booking and the lists of the booking window, on both database kinds:
// the stored row, the other halls of its group, the child-row statements, the
// code lookups and the report layouts.
#include "core/booking/BookingStore.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "TestSupport.h"
#include <QSqlQuery>
#include <QTest>

using namespace qmp;

namespace {
// Inserts one RSVBOOK row where only the code, hall, date and status vary. TakeDate, KeepDay and
// the Amt of 12000.5 are fixed, so the amount check reads back this value.
void addBooking(const QString &code, const QString &hall, const QDate &day, const QString &status)
{
    gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType, TakeDate, KeepDay, Amt) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {code, day, hall, status, QDate(2026, 4, 1), 7, 12000.5});
}
// Runs a GridQuery's statement with its own bound parameters and counts rows by stepping next()
// until it fails, so a statement that matches nothing gives 0.
int rowsOf(const GridQuery &q)
{
    QSqlQuery r = gvCnn.query(q.sql, q.params);
    int n = 0;
    while (r.next())
        ++n;
    return n;
}
}

class tst_bookingstore : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all test slots: installs the scripted dialogs and sets gvErrFile to t.ERR
    // inside the temporary directory.
    void initTestCase() { InstallScriptedDialogs(); gvErrFile = testdb::TempDir() + QStringLiteral("/t.ERR"); }

    // Each row added here names one database kind, fetched as kind, so the test runs once per
    // kind.
    void bookingAndGroup_data() { testdb::AddKindRows(); }
    void bookingAndGroup()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // A group: the booking itself, hall A on two dates, hall B, and a cancelled sibling.
        addBooking(QStringLiteral("202605-0001"), QStringLiteral("C"), QDate(2026, 5, 1), QStringLiteral("確認"));
        // The suffixes -1 to -4 share the base code 202605-0001 and form its group; 202605-0002
        // stands outside it.
        addBooking(QStringLiteral("202605-0001-1"), QStringLiteral("A"), QDate(2026, 5, 1), QStringLiteral("確認"));
        addBooking(QStringLiteral("202605-0001-2"), QStringLiteral("A"), QDate(2026, 5, 2), QStringLiteral("保留"));
        addBooking(QStringLiteral("202605-0001-3"), QStringLiteral("B"), QDate(2026, 5, 1), QStringLiteral("確認"));
        addBooking(QStringLiteral("202605-0001-4"), QStringLiteral("D"), QDate(2026, 5, 1), QStringLiteral("取消"));
        addBooking(QStringLiteral("202605-0002"), QStringLiteral("E"), QDate(2026, 5, 1), QStringLiteral("確認"));

        const auto rec = LoadBooking(gvCnn, QStringLiteral("202605-0001"));
        QVERIFY(rec.has_value());
        // Column names compare without regard to case on both kinds (PostgreSQL folds them).
        QCOMPARE(rec->value(QStringLiteral("TblName")).toString(), QStringLiteral("C"));
        QCOMPARE(rec->value(QStringLiteral("AMT")).toDouble(), 12000.5);
        QCOMPARE(ToDateTime(rec->value(QStringLiteral("BookDate"))).date(), QDate(2026, 5, 1));
        // A code with no stored row gives an empty optional.
        QVERIFY(!LoadBooking(gvCnn, QStringLiteral("209901-0001")).has_value());
        // A code with a LIKE wildcard finds nothing rather than a neighbour.
        QVERIFY(!LoadBooking(gvCnn, QStringLiteral("202605-000_")).has_value());

        // Traced from the rows above: hall A comes once, followed by 05/02, which is the only
        // sibling date that differs from the booking's 05/01. Then comes B. The cancelled D and
        // the booking's own hall C are not listed.
        QCOMPARE(OtherHallsOfGroup(gvCnn, QStringLiteral("202605-0001")), QStringLiteral("A,05/02,B"));
        // A booking with no suffixed rows gives an empty string.
        QCOMPARE(OtherHallsOfGroup(gvCnn, QStringLiteral("202605-0002")), QString());
    }

    void childRowsAndLists_data() { testdb::AddKindRows(); }
    void childRowsAndLists()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // ItemNo runs 3, 2, 1 while the names run 菜1, 菜2, 菜3, so insert order and item order
        // differ. The first row read back must be 菜3, whose item number is 1.
        for (int i = 1; i <= 3; ++i)
            gvCnn.exec(QStringLiteral("INSERT INTO RSVTRITEM (RsvCode, ItemNo, ItemName, ItemType) VALUES (?, ?, ?, ?)"),
                       {QStringLiteral("202605-0001"), QString::number(4 - i), QStringLiteral("菜%1").arg(i), QStringLiteral("4")});
        gvCnn.exec(QStringLiteral("INSERT INTO RSVRENT (RsvCode, EqptNo, EqptName, RentQty, RentPrice, RentAmt) VALUES (?, ?, ?, ?, ?, ?)"),
                   {QStringLiteral("202605-0001"), QStringLiteral("E1"), QStringLiteral("投影機"), 2, 500, 1000});
        QCOMPARE(rowsOf(DishRowsOf(QStringLiteral("202605-0001"))), 3);
        // A code with no child rows gives a statement that returns no rows.
        QCOMPARE(rowsOf(DishRowsOf(QStringLiteral("202605-0009"))), 0);
        QCOMPARE(rowsOf(RentRowsOf(QStringLiteral("202605-0001"))), 1);
        // Binds the code directly as the only parameter; field 1 of the first row is the item
        // name.
        QSqlQuery dishes = gvCnn.query(DishRowsOf(QStringLiteral("202605-0001")).sql, {QStringLiteral("202605-0001")});
        QVERIFY(dishes.next());
        // The column count is pinned at 10 here and 14 for the rent statement, so a change to
        // either select list fails the test.
        QCOMPARE(dishes.record().count(), 10);
        QCOMPARE(dishes.value(1).toString(), QStringLiteral("菜3")); // by item number
        QSqlQuery rent = gvCnn.query(RentRowsOf(QStringLiteral("202605-0001")).sql, {QStringLiteral("202605-0001")});
        QVERIFY(rent.next());
        QCOMPARE(rent.record().count(), 14);

        // B is inserted before A, so reading A first shows that the set menus come sorted by code,
        // not in insert order.
        gvCnn.exec(QStringLiteral("INSERT INTO TRSET (PriceCode, SetName, Price) VALUES ('B', '乙', 8000), ('A', '甲', 6000)"));
        QSqlQuery sets = gvCnn.query(SetMenus().sql);
        QVERIFY(sets.next());
        QCOMPARE(sets.value(0).toString(), QStringLiteral("A"));
        QCOMPARE(sets.record().count(), 5);

        // The QMP460RPT remarks hold column numbers split by "|", and layout 02 is inserted before
        // 01.
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES ('TIMECODE', '1', '午餐', ''),"
                                  " ('TIMECODE', '2', '晚餐', ''), ('RsvType', '01', '確認', 'R'),"
                                  " ('QMP460RPT', '02', '二', '5|x|7'), ('QMP460RPT', '01', '一', '1|3')"));
        const auto times = CodeDescriptions(gvCnn, QStringLiteral("TIMECODE"));
        QCOMPARE(times.size(), 2);
        QCOMPARE(times.value(QStringLiteral("2")), QStringLiteral("晚餐"));
        QCOMPARE(StatusRemarks(gvCnn).value(QStringLiteral("確認")), QStringLiteral("R"));
        const auto layouts = ReportLayouts(gvCnn);
        QCOMPARE(int(layouts.size()), 2);
        // Layout 01 comes first although it was inserted second, so the layouts are ordered by
        // code.
        QCOMPARE(layouts[0].code, QStringLiteral("01"));
        QCOMPARE(layouts[0].columns, (QList<int>{1, 3}));
        QCOMPARE(layouts[1].columns, (QList<int>{5, 7})); // a mark that is no number is skipped

        // 0 on the empty table, then 1 after one TblInfo insert.
        QCOMPARE(HallCount(gvCnn), 0);
        gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType) VALUES ('A', '1')"));
        QCOMPARE(HallCount(gvCnn), 1);
    }
};

QTEST_MAIN(tst_bookingstore)
#include "tst_bookingstore.moc"
