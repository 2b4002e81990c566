// Dish costs from the stock database, exact to the cent: unit prices cut, dish costs
// rounded half up, a missing stock item costing nothing, a dish without a recipe costing
// its price; the cached list form equal to the per-row reads on both database kinds; the
// set-price check and the cost report.
#include "core/booking_items/Cost.h"
#include "core/data/DbConn.h"
#include "core/data/Schema.h"
#include "TestSupport.h"
#include <QSqlQuery>
#include <QTest>

using namespace qmp::cost;
using namespace qmp::menu;

namespace {
DishRow dish(const QString &name, const QString &kind, const QString &code = QString(), const QString &remark = QString())
{
    DishRow r = MakeDishRow({});
    r[ColName] = name;
    r[ColType] = kind;
    r[ColCode] = code;
    r[ColRemark] = remark;
    return r;
}
}

class tst_cost : public QObject
{
    Q_OBJECT
private slots:
    void unitPrice_data()
    {
        QTest::addColumn<QVariant>("avgPrice");
        QTest::addColumn<QVariant>("units");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("10 per 3 units is cut to 3.33") << QVariant(10) << QVariant(3) << qint64(333);
        QTest::newRow("2/3 cut, not rounded to 0.67") << QVariant(2) << QVariant(3) << qint64(66);
        QTest::newRow("units 0 = per purchase unit") << QVariant(99.99) << QVariant(0) << qint64(9999);
        QTest::newRow("units missing = per purchase unit") << QVariant(12.5) << QVariant() << qint64(1250);
        QTest::newRow("numeric text from a server") << QVariant(QStringLiteral("1.2500")) << QVariant(QStringLiteral("2.0000")) << qint64(62);
        QTest::newRow("a double that is not exact in binary") << QVariant(0.29) << QVariant(1) << qint64(29);
        QTest::newRow("fractional units") << QVariant(100) << QVariant(2.5) << qint64(4000);
    }
    void unitPrice()
    {
        QFETCH(QVariant, avgPrice);
        QFETCH(QVariant, units);
        QFETCH(qint64, cents);
        QCOMPARE(UnitPriceCents(avgPrice, units), cents);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << "120" << qint64(12000);
        QTest::newRow("a price with a unit after it") << " 1200元" << qint64(120000);
        QTest::newRow("third decimal rounds") << "12.345" << qint64(1235);
        QTest::newRow("text first counts 0") << "時價" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("negative") << "-5.5" << qint64(-550);
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(LeadingCents(text), cents);
    }

    void texts()
    {
        QCOMPARE(RoundToCents(166 * kSubPerCent + 5000), qint64(167));   // half a cent up
        QCOMPARE(RoundToCents(166 * kSubPerCent + 4999), qint64(166));
        QCOMPARE(CentsText(120000), QStringLiteral("1200.00"));
        QCOMPARE(CentsText(-5), QStringLiteral("-0.05"));
        QCOMPARE(PlainNumber(98483), QStringLiteral("984.83"));
        QCOMPARE(PlainNumber(98450), QStringLiteral("984.5"));
        QCOMPARE(PlainNumber(1200000), QStringLiteral("12000"));
        QCOMPARE(FormatAmount(1234567, QStringLiteral("#,##0")), QStringLiteral("12,346"));
        QCOMPARE(FormatAmount(1234567, QStringLiteral("#,##0.00")), QStringLiteral("12,345.67"));
        QCOMPARE(FormatAmount(99, QStringLiteral("0")), QStringLiteral("1"));
        const QStringList kinds{"", "1", "2", "3", "4", "5", "S1", "s2", "SN", " 3 ", "9", "X"};
        const QList<int> types{4, 1, 2, 3, 4, 5, 0, 5, 0, 3, 0, 0};
        for (int i = 0; i < kinds.size(); ++i)
            QCOMPARE(CostType(kinds[i]), types[i]);
    }

    void setPriceCheck_data()
    {
        QTest::addColumn<qint64>("setPrice");
        QTest::addColumn<QString>("warning");
        QTest::newRow("amount 0: status only") << qint64(0) << "";
        QTest::newRow("price above the dishes") << qint64(300000) << "";
        QTest::newRow("price equal to the dishes") << qint64(254050) << "";
        QTest::newRow("price below the dishes") << qint64(200000) << "桌菜: 2,541\r\n超過價格: 2,000";
    }
    void setPriceCheck()
    {
        QFETCH(qint64, setPrice);
        QFETCH(QString, warning);
        const DishList rows{dish("a", "", "", "1200"), dish("b", "", "", "1340.5"), dish("c", "", "", "-100"), dish("d", "", "", "時價")};
        const SetPriceCheck c = CalcSetCost(rows, setPrice, QStringLiteral("#,##0"));
        QCOMPARE(c.total, qint64(254050));
        QCOMPARE(c.status, QStringLiteral("桌菜: 2,541"));
        QCOMPARE(c.warning, warning);
    }

    void costReport_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("report");
        QTest::newRow("margin cut to whole percent") << qint64(100000) << "點餐成本:15.17\r\n點餐毛利:984.83\r\n毛利率:98%";
        QTest::newRow("amount 0") << qint64(0) << "點餐成本:15.17\r\n點餐毛利:-15.17\r\n毛利率:0%";
        QTest::newRow("loss: the cut goes down") << qint64(1000) << "點餐成本:15.17\r\n點餐毛利:-5.17\r\n毛利率:-52%";
    }
    void costReport()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, report);
        DishList rows{dish("a", ""), dish("b", ""), dish("head", "S1")};
        rows[0][ColCost] = QStringLiteral("5.18");
        rows[1][ColCost] = QStringLiteral("9.99");
        QCOMPARE(CostReport(rows, amount), report);
    }

    // ---- the stock database on both kinds ---------------------------------------------

    void stockCosts_data() { testdb::AddKindRows(); }
    void stockCosts()
    {
        QFETCH(QString, kind);
        const QString connStr = testdb::NewDatabase(kind);
        QVERIFY(!connStr.isEmpty());
        DbConn stock(QStringLiteral("tst_cost_stock_") + kind);
        QVERIFY2(stock.open(connStr, true), qPrintable(stock.lastError()));
        qmp::CreateSchema(stock, qmp::SchemaSet::Stock);
        const auto wnl = [&](const char *no, const QVariant &price, const QVariant &units) {
            stock.exec(QStringLiteral("INSERT INTO WNL (WNLNo, WNLName, AvgPrice, UQty) VALUES (?, ?, ?, ?)"),
                       {QString::fromLatin1(no), QStringLiteral("料"), price, units});
        };
        wnl("W1", 10, 3);       // 3.33 per unit (cut)
        wnl("W2", 99.99, 0);    // per purchase unit
        wnl("W3", 1.25, 2);     // 0.62 per unit (cut from 0.625)
        wnl("W1", 500, 1);      // a second stock row of a number: the first one counts
        const auto use = [&](const char *wnlNo, const QString &dishName, double q1, double q2, double q4, double q5) {
            stock.exec(QStringLiteral("INSERT INTO MATUSAGE (WNLNo, ItemName, UQty1, UQty2, UQty3, UQty4, UQty5) VALUES (?, ?, ?, ?, 0, ?, ?)"),
                       {QString::fromLatin1(wnlNo), dishName, q1, q2, q4, q5});
        };
        // 炒飯: 1.5 x 3.33 + 0.3 x 0.62 + 2 x (no stock row) = 5.181 -> 5.18
        use("W1", QStringLiteral("炒飯"), 0, 0, 1.5, 0);
        use("W3", QStringLiteral("炒飯"), 0, 0, 0.3, 0);
        use("WX", QStringLiteral("炒飯"), 0, 0, 2, 0);
        // 炒麵: kind 2 uses 3 units at the cut price 3.33 (9.99, not 10.00); kind 4 uses 0.5 (1.665 -> 1.67, half up).
        use("W1", QStringLiteral("炒麵"), 0, 3, 0.5, 0.5);
        // The same line twice counts once (distinct material lines).
        use("W1", QStringLiteral("炒麵"), 0, 3, 0.5, 0.5);
        // A recipe found by the dish code (stock number): 0.25 x 99.99 = 24.9975 -> 25.00 for a member.
        use("W2", QStringLiteral("別名"), 0, 0, 0, 0.25);
        // A recipe whose material has no stock row: found, costs 0, so the price is taken.
        use("WX", QStringLiteral("空料"), 0, 0, 1, 0);

        struct Case { DishRow row; QString cost; };
        const QList<Case> cases{
            {dish(QStringLiteral("炒飯"), QString()), QStringLiteral("5.18")},
            {dish(QStringLiteral("炒麵"), QStringLiteral("2")), QStringLiteral("9.99")},
            {dish(QStringLiteral("炒麵"), QStringLiteral(" 4 ")), QStringLiteral("1.67")},
            {dish(QStringLiteral("    海蜇"), QStringLiteral("S2"), QStringLiteral("W2")), QStringLiteral("25.00")},
            {dish(QStringLiteral("蛋糕"), QString(), QString(), QStringLiteral("120")), QStringLiteral("120.00")},
            {dish(QStringLiteral("茶"), QString()), QStringLiteral("0.00")},
            {dish(QStringLiteral("空料"), QString(), QString(), QStringLiteral("88.5")), QStringLiteral("88.50")},
            {dish(QStringLiteral("炒飯"), QStringLiteral("S1")), QString()},
            // A member is shown indented; its recipe is found by the name without the indent (0.5 x 3.33).
            {dish(QStringLiteral("    炒麵"), QStringLiteral("S2")), QStringLiteral("1.67")},
            {dish(QStringLiteral("炒飯"), QStringLiteral("SN")), QString()},
        };
        DishList rows;
        for (const Case &c : cases)
            rows << c.row;
        CostCache cache(&stock);
        QVERIFY(cache.available());
        QVERIFY(cache.fillCosts(rows));
        for (int i = 0; i < cases.size(); ++i) {
            QCOMPARE(rows[i][ColCost], cases[i].cost);
            // The per-row reads give the same cost.
            const int type = CostType(cases[i].row[ColType]);
            if (type == 0)
                continue;
            SubCents byCode = 0, byName = 0;
            const bool found = QryCostByItemCode(cases[i].row[ColCode], type, stock, byCode);
            if (!found)
                QryCost(RecipeName(cases[i].row), type, stock, byName);
            QCOMPARE(CentsText(*ItemRowCost(byCode, found, byName, LeadingCents(cases[i].row[ColRemark]))), cases[i].cost);
        }
        // A list costs one read, and what is known is not read again.
        QCOMPARE(cache.queries(), 1);
        const int before = cache.queries();
        DishList again{rows[0]};
        QVERIFY(cache.fillCosts(again));
        QCOMPARE(cache.queries(), before);
        QCOMPARE(again[0][ColCost], QStringLiteral("5.18"));

        // A whole catalogue at once: read in slices of 250 dishes, the same costs in every slice.
        DishList catalogue;
        for (int i = 0; i < 600; ++i)
            catalogue << dish(QStringLiteral("菜%1").arg(i), QString(), QStringLiteral("C%1").arg(i));
        catalogue[0][ColName] = catalogue[599][ColName] = QStringLiteral("炒飯");
        catalogue[300][ColCode] = QStringLiteral("W2");
        catalogue[300][ColType] = QStringLiteral("S2");
        CostCache whole(&stock);
        QVERIFY(whole.fillCosts(catalogue));
        QCOMPARE(whole.queries(), 3);
        QCOMPARE(catalogue[0][ColCost], QStringLiteral("5.18"));
        QCOMPARE(catalogue[599][ColCost], QStringLiteral("5.18"));
        QCOMPARE(catalogue[300][ColCost], QStringLiteral("25.00"));
        QCOMPARE(catalogue[1][ColCost], QStringLiteral("0.00"));

        // A dish without recipe rows: false and 0.
        SubCents none = 7;
        QVERIFY(!QryCost(QStringLiteral("沒有"), 4, stock, none));
        QCOMPARE(none, SubCents(0));

        // A lost stock connection: no cost, nothing raised; the costs stay empty.
        stock.close();
        QVERIFY(!cache.available());
        DishList lost{dish(QStringLiteral("炒飯"), QString())};
        QVERIFY(!cache.fillCosts(lost));
        QCOMPARE(lost[0][ColCost], QString());
    }
};

QTEST_GUILESS_MAIN(tst_cost)
#include "tst_cost.moc"
