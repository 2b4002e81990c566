// The equipment of a booking without a window: the number forms the grid accepts, the
// checks of quantity, price and amount cells, the catalogue reads (single-item list,
// templates, suppliers) and the writer, on both database kinds.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/booking_items/RentItems.h"
#include "core/booking/BookingStore.h"
#include "TestSupport.h"
#include <QSqlQuery>
#include <QTest>

using namespace qmp;

namespace {
// Every item gets the unit 組. The department goes to MgtDept, the supplier to MContact, and the
// template markers to Remark.
void addEqpt(const QString &no, const QString &name, const QString &type, double price, const QVariant &remark,
             const QString &supplier = QString(), const QString &dept = QString())
{
    gvCnn.exec(QStringLiteral("INSERT INTO EQUIPTMENT (EqptNo, EqptName, EqptType, EqptUnit, Price1, MgtDept, MContact, Remark) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {no, name, type, QStringLiteral("組"), price, dept, supplier, remark});
}
// A small catalogue: two groups, templates marked "S1" and "s1", members marked "S2" or
// with a template's name, an item without remark, an item of another group marked "S2".
void seedCatalogue()
{
    addEqpt("ST00", "婚宴舞台組", "舞台", 20000, "S1", "大興舞台");
    addEqpt("ST01", "主舞台", "舞台", 8000, "S2", "大興舞台", "工程部");
    addEqpt("ST02", "伸展台", "舞台", 5000, "婚宴舞台組", "大興舞台", "工程部");
    addEqpt("ST03", "講台", "舞台", 1500, "其他", "大興舞台", "工程部");
    addEqpt("DC09", "O'Neil's 佈置組", "佈置", 3000, "s1");
    // A null QString variant leaves SN01 with no remark at all.
    addEqpt("SN01", "無線麥克風", "音響", 800, QVariant(QMetaType::fromType<QString>()), "聲海音響", "工程部");
    addEqpt("SN02", "喇叭", "音響", 1200, "S2", "聲海音響");
    addEqpt("ST04", "背板", "舞台", 2500, "s2", "大興舞台");
}
// Booking code, booking date, start time and end time; new rows copy these, as the template checks
// below show.
RentContext ctx() { return {QStringLiteral("202603-0007"), QStringLiteral("2026/03/20"), QStringLiteral("18:00"), QStringLiteral("21:30")}; }
QStringList codes(const std::vector<RentRow> &rows)
{
    QStringList l;
    for (const RentRow &r : rows)
        l << r[RentEqptNo];
    return l;
}
}

class tst_rent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InstallScriptedDialogs(); gvErrFile = testdb::TempDir() + QStringLiteral("/t.ERR"); gvLogFile = testdb::TempDir() + QStringLiteral("/t.LOG"); }

    // Blanks, full-width digits, minus and point, comma groups of three, a leading point and one
    // sign are accepted. The normal text drops the commas and turns "-0" into "0". Nine digits
    // pass and ten fail, as do "1,20", an exponent, five decimals and two signs.
    void numberForms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("normal");
        QTest::newRow("plain") << "12" << true << 12.0 << "12";
        QTest::newRow("blanks") << " 3 " << true << 3.0 << "3";
        QTest::newRow("full-width digits") << "１２" << true << 12.0 << "12";
        QTest::newRow("full-width minus and point") << "－３．５" << true << -3.5 << "-3.5";
        QTest::newRow("thousands") << "1,200" << true << 1200.0 << "1200";
        QTest::newRow("thousands twice, decimals") << "1,234,567.25" << true << 1234567.25 << "1234567.25";
        QTest::newRow("point first") << ".5" << true << 0.5 << "0.5";
        QTest::newRow("negative") << "-5" << true << -5.0 << "-5";
        QTest::newRow("minus zero") << "-0" << true << 0.0 << "0";
        QTest::newRow("nine digits") << "123456789" << true << 123456789.0 << "123456789";
        QTest::newRow("ten digits") << "1234567890" << false << 0.0 << "";
        QTest::newRow("empty") << "" << false << 0.0 << "";
        QTest::newRow("letters") << "abc" << false << 0.0 << "";
        QTest::newRow("digits then letters") << "12abc" << false << 0.0 << "";
        QTest::newRow("bad grouping") << "1,20" << false << 0.0 << "";
        QTest::newRow("exponent") << "1e5" << false << 0.0 << "";
        QTest::newRow("five decimals") << "0.12345" << false << 0.0 << "";
        QTest::newRow("two signs") << "--1" << false << 0.0 << "";
    }
    void numberForms()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        QFETCH(QString, normal);
        // v starts at -99 and is compared only when the text is accepted.
        double v = -99;
        QString n;
        QCOMPARE(ParseGridNumber(typed, v, &n), accepted);
        if (accepted) {
            QCOMPARE(v, value);
            QCOMPARE(n, normal);
        }
    }

    // Quantity times price gives the amount: 3 × 1500 = 4500, an empty price counts as 0, and a
    // price of 0.1 × 3 shows as "0.3". A negative price is allowed. Quantity 999999999 × price
    // 9999999, nearly 10^16, is refused with the limit message. A typed amount is kept without
    // recomputing, and the remark is not checked but comes back upper-cased.
    void cellChecks_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("amount");   // "-" = the amount stays
        QTest::newRow("quantity abc") << int(RentQty) << "abc" << "1" << "100" << "數量一定要是數字" << "" << "-";
        QTest::newRow("quantity empty") << int(RentQty) << "" << "1" << "100" << "數量一定要是數字" << "" << "-";
        QTest::newRow("quantity negative") << int(RentQty) << "-1" << "1" << "100" << "數量不可小於0" << "" << "-";
        QTest::newRow("quantity ten digits") << int(RentQty) << "1234567890" << "1" << "100" << "數量一定要是數字" << "" << "-";
        QTest::newRow("quantity 3 x price") << int(RentQty) << "3" << "1" << "1500" << "" << "3" << "4500";
        QTest::newRow("quantity full-width") << int(RentQty) << "１２" << "1" << "100" << "" << "12" << "1200";
        QTest::newRow("quantity x empty price") << int(RentQty) << "2" << "1" << "" << "" << "2" << "0";
        QTest::newRow("quantity too large a product") << int(RentQty) << "999999999" << "1" << "9999999" << "金額超過上限" << "" << "-";
        QTest::newRow("price with thousands") << int(RentPrice) << "1,200" << "3" << "0" << "" << "1200" << "3600";
        QTest::newRow("price cents") << int(RentPrice) << "0.1" << "3" << "0" << "" << "0.1" << "0.3";
        QTest::newRow("price discount") << int(RentPrice) << "-200" << "2" << "0" << "" << "-200" << "-400";
        QTest::newRow("price letters") << int(RentPrice) << "x" << "2" << "0" << "單價一定要是數字" << "" << "-";
        QTest::newRow("amount letters") << int(RentAmt) << "abc" << "2" << "5" << "金額一定要是數字" << "" << "-";
        QTest::newRow("amount as typed") << int(RentAmt) << "999" << "2" << "5" << "" << "999" << "-";
        QTest::newRow("remark is not checked") << int(RentRemark) << "abc" << "2" << "5" << "" << "ABC" << "-";
    }
    void cellChecks()
    {
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, error);
        QFETCH(QString, kept);
        QFETCH(QString, amount);
        RentRow row = NewRentRow(ctx());
        row[RentQty] = qty;
        row[RentPrice] = price;
        // When an error is returned, neither the kept text nor the amount is compared.
        const RentCellCheck c = CheckRentCell(col, typed, row);
        QCOMPARE(c.error, error);
        if (!error.isEmpty())
            return;
        QCOMPARE(c.cellText, kept);
        // The amount is set only when a quantity or price edit recomputes it.
        QCOMPARE(c.amount.has_value(), amount != u"-");
        if (c.amount)
            QCOMPARE(*c.amount, amount);
    }

    void editableColumns()
    {
        QList<int> editable;
        for (int c = 0; c < RentColCount; ++c)
            if (RentColEditable(c))
                editable << c;
        // There is one '|'-separated heading per column.
        QCOMPARE(editable, (QList<int>{5, 6, 7, 8, 9, 10}));
        QCOMPARE(RentGridHeading().split(QLatin1Char('|')).size(), int(RentColCount));
    }

    void catalogue_data() { testdb::AddKindRows(); }
    void catalogue()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        seedCatalogue();
        // The single-item list: no template ("S1" or "s1"), an item without remark included, by group and code.
        QStringList listed;
        // The list drops the S1 and s1 templates ST00 and DC09, but keeps SN01 with no remark and
        // ST04 marked s2. Items are grouped by type and then ordered by code.
        for (const EqptPickItem &it : EquipmentPickItems(gvCnn))
            listed << it.type + QLatin1Char('/') + it.code;
        QCOMPARE(listed, (QStringList{"舞台/ST01", "舞台/ST02", "舞台/ST03", "舞台/ST04", "音響/SN01", "音響/SN02"}));

        // Equipment into a row of quantity 3: amount is three times the new price, remark the department.
        RentRow row = NewRentRow(ctx());
        // The catalogue supplies price 8000, unit and department, and the amount becomes 3 × 8000
        // = 24000. The start time comes from the context.
        row[RentQty] = QStringLiteral("3");
        ApplyEquipment(row, QStringLiteral("ST01"), QStringLiteral("主舞台"), EquipmentInfo(gvCnn, QStringLiteral("ST01")));
        QCOMPARE(row[RentAmt], QStringLiteral("24000"));
        QCOMPARE(row[RentPrice], QStringLiteral("8000"));
        QCOMPARE(row[RentUnit], QStringLiteral("組"));
        QCOMPARE(row[RentRemark], QStringLiteral("工程部"));
        QCOMPARE(row[RentTimeB], QStringLiteral("18:00"));
        // A code no longer in the catalogue leaves unit, price and amount as they were.
        ApplyEquipment(row, QStringLiteral("GONE"), QStringLiteral("已刪除"), EquipmentInfo(gvCnn, QStringLiteral("GONE")));
        // The unknown code is still written into the row; unit, price and amount keep their
        // earlier values.
        QCOMPARE(row[RentEqptNo], QStringLiteral("GONE"));
        QCOMPARE(row[RentAmt], QStringLiteral("24000"));

        // A template: its own row (remark empty, quantity 1), then its group's "S2" rows and the rows
        // named after it, in catalogue order; "其他" and the other group's "S2" are not members.
        const std::vector<RentRow> set = EquipmentTemplateRows(gvCnn, QStringLiteral("ST00"), ctx());
        // ST01 (S2) and ST04 (s2) join as members of the same group, and ST02 joins because its
        // remark names the template. ST03 (其他) and SN02 (S2, another group) are left out. The
        // template row clears its remark and takes 1 × 20000 as its amount, while members keep
        // their catalogue remarks.
        QCOMPARE(codes(set), (QStringList{"ST00", "ST01", "ST02", "ST04"}));
        QCOMPARE(set[0][RentRemark], QString());
        QCOMPARE(set[0][RentAmt], QStringLiteral("20000"));
        QCOMPARE(set[1][RentRemark], QStringLiteral("S2"));
        QCOMPARE(set[2][RentRemark], QStringLiteral("婚宴舞台組"));
        for (const RentRow &r : set) {
            QCOMPARE(r[RentQty], QStringLiteral("1"));
            QCOMPARE(r[RentRsvCode], QStringLiteral("202603-0007"));
            QCOMPARE(r[RentBookDate], QStringLiteral("2026/03/20"));
        }
        // A template deleted meanwhile adds nothing; one with a quote in its name and no members adds itself.
        QVERIFY(EquipmentTemplateRows(gvCnn, QStringLiteral("NOPE"), ctx()).empty());
        // DC09 is marked s1 and its group has no members, so only its own row comes back despite
        // the apostrophe.
        QCOMPARE(codes(EquipmentTemplateRows(gvCnn, QStringLiteral("DC09"), ctx())), QStringList{"DC09"});

        // Suppliers and everything one of them offers, by code.
        QCOMPARE(EquipmentSuppliers(gvCnn), (QStringList{"大興舞台", "聲海音響"}));
        // EquipmentSuppliers lists each supplier once, and DC09's empty supplier is not listed. A
        // supplier's rows include its template ST00 and the 其他 item ST03, ordered by code, with
        // catalogue remarks kept.
        const std::vector<RentRow> supp = SupplierRows(gvCnn, QStringLiteral("大興舞台"), ctx());
        QCOMPARE(codes(supp), (QStringList{"ST00", "ST01", "ST02", "ST03", "ST04"}));
        QCOMPARE(supp[3][RentRemark], QStringLiteral("其他"));
        QVERIFY(SupplierRows(gvCnn, QStringLiteral("沒有這家"), ctx()).empty());
        // Column 0 of the template statement is the code; only the S1 and s1 items come back.
        const GridQuery t = EquipmentTemplates();
        QSqlQuery q = gvCnn.query(t.sql, t.params);
        QStringList templates;
        while (q.next())
            templates << q.value(0).toString();
        QCOMPARE(templates, (QStringList{"DC09", "ST00"}));
    }

    void writeRsvRent_data() { testdb::AddKindRows(); }
    void writeRsvRent()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        seedCatalogue();
        const QString code = QStringLiteral("202603-0007");
        // The template gives ST00, ST01, ST02 and ST04, and resize(3) drops ST04.
        std::vector<RentRow> rows = EquipmentTemplateRows(gvCnn, QStringLiteral("ST00"), ctx());
        rows.resize(3);
        rows[1][RentQty] = QStringLiteral("3");
        rows[1][RentAmt] = QStringLiteral("24000");
        rows[1][RentTimeB] = QStringLiteral("10:00");   // an edited time is not stored
        rows[2][RentRemark] = QStringLiteral("客人說 \"不要\" 紅色, it's fine");
        // Writing twice still leaves three rows, so each write replaces the booking's list.
        QVERIFY2(WriteRsvRent(gvCnn, rows, code, QStringLiteral("2026/03/20"), QStringLiteral("18:00"), QStringLiteral("21:30")), qPrintable(gvMsg));
        // Written again: the list replaces the old one.
        QVERIFY2(WriteRsvRent(gvCnn, rows, code, QStringLiteral("2026/03/20"), QStringLiteral("18:00"), QStringLiteral("21:30")), qPrintable(gvMsg));
        // Columns 2, 5, 7, 8, 9, 10 and 11 are code, quantity, amount, start, end, remark and
        // date. The times come from the call's arguments, so ST01 shows 18:00 rather than its
        // edited 10:00.
        const GridQuery back = RentRowsOf(code);
        QSqlQuery q = gvCnn.query(back.sql, back.params);
        QStringList seen;
        while (q.next())
            seen << QStringList{q.value(2).toString(), CellText(q.value(5)), CellText(q.value(7)), q.value(8).toString(),
                                q.value(9).toString(), q.value(10).toString(), DateValue(q.value(11)).toString(QStringLiteral("yyyy/MM/dd"))}
                        .join(QLatin1Char('|'));
        QCOMPARE(seen, (QStringList{"ST00|1|20000|18:00|21:30||2026/03/20", "ST01|3|24000|18:00|21:30|S2|2026/03/20",
                                    "ST02|1|5000|18:00|21:30|客人說 \"不要\" 紅色, it's fine|2026/03/20"}));

        // A row the writer refuses (a remark longer than its column) leaves the stored list as it was.
        std::vector<RentRow> bad = rows;
        // A 500-character remark makes the write fail and set gvMsg. The three stored rows
        // survive, so the earlier delete does not stand.
        bad[2][RentRemark] = QString(500, QChar(u'備'));
        QVERIFY(!WriteRsvRent(gvCnn, bad, code, QStringLiteral("2026/03/20"), QStringLiteral("18:00"), QStringLiteral("21:30")));
        QVERIFY(!gvMsg.isEmpty());
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVRENT WHERE RsvCode = ?"), {code}).toInt(), 3);
        // Inside the caller's transaction the writer joins it; the caller's rollback undoes it.
        {
            // Inside the open transaction the replacement shows one row. Leaving the scope without
            // a commit restores the three, as the count after the block shows.
            DbTransaction tx(gvCnn);
            QVERIFY(WriteRsvRent(gvCnn, {rows[0]}, code, QStringLiteral("2026/03/20"), QStringLiteral("18:00"), QStringLiteral("21:30")));
            QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVRENT WHERE RsvCode = ?"), {code}).toInt(), 1);
        }
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVRENT WHERE RsvCode = ?"), {code}).toInt(), 3);
        // An empty list empties the booking's equipment.
        QVERIFY(WriteRsvRent(gvCnn, {}, code, QStringLiteral("2026/03/20"), QString(), QString()));
        // An empty list with empty times removes every row of the booking.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVRENT WHERE RsvCode = ?"), {code}).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_rent)
#include "tst_rent.moc"
