// The demo site's stock data: a believable stock list, a recipe of 3 to 10 materials for
// every catalogue dish, and banquet set menus whose dishes cost 35 to 50 % of the table price.
#include "core/booking_items/Cost.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "demo/DemoStock.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/booking_items/MenuItems.h"
#include "core/app/Site.h"
#include "TestSupport.h"
#include <QSqlQuery>
#include <QTest>

using namespace qmp;

class tst_demostock : public QObject
{
    Q_OBJECT
private slots:
    void demoMenusCostBelievably()
    {
        const QString site = testdb::TempDir() + QStringLiteral("/site");
        gvErrFile = site + QStringLiteral("/LOG/QMPADMIN.ERR");
        QString error;
        QVERIFY2(CreateDemoSite(site, QString(), &error, 40), qPrintable(error));
        QVERIFY(OpenSiteDb(site));
        DbConn stock(QStringLiteral("demo_stock"));
        QVERIFY2(stock.open(QStringLiteral("Provider=SQLite;Data Source=") + site + QStringLiteral("/DAT/WNL.DB")), qPrintable(stock.lastError()));
        // The window finds the stock database by its parameter.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'CntWNLStr'")).toString(),
                 QStringLiteral("Provider=SQLite;Data Source=../DAT/WNL.DB"));

        const int items = stock.scalar(QStringLiteral("SELECT count(*) FROM WNL")).toInt();
        QVERIFY2(items >= 150 && items <= 300, qPrintable(QString::number(items)));
        QCOMPARE(items, DemoStockItemCount());
        QCOMPARE(stock.scalar(QStringLiteral("SELECT count(*) FROM WNL WHERE AvgPrice <= 0 OR UQty <= 0")).toInt(), 0);
        // Every recipe line names a stock item; every catalogue dish has 3 to 10 lines.
        QCOMPARE(stock.scalar(QStringLiteral("SELECT count(*) FROM MATUSAGE m WHERE NOT EXISTS (SELECT 1 FROM WNL w WHERE w.WNLNo = m.WNLNo)")).toInt(), 0);
        QSqlQuery dishes = gvCnn.query(QStringLiteral("SELECT DISTINCT ItemName FROM TRSETITEM"));
        int dishCount = 0;
        while (dishes.next()) {
            ++dishCount;
            const int lines = stock.scalar(QStringLiteral("SELECT count(*) FROM MATUSAGE WHERE ItemName = ?"), {dishes.value(0)}).toInt();
            QVERIFY2(lines >= 3 && lines <= 10, qPrintable(dishes.value(0).toString() + QStringLiteral(": ") + QString::number(lines)));
        }
        QVERIFY(dishCount >= 10);

        // Every dish of the banquet set menus has a cost; those at 12,000 to 20,000 a table cost 35 to 50 % of it.
        cost::CostCache cache(&stock);
        QSqlQuery sets = gvCnn.query(QStringLiteral("SELECT PriceCode, Price FROM TRSET WHERE Price >= 8000 ORDER BY PriceCode"));
        int checked = 0;
        while (sets.next()) {
            menu::DishList rows = menu::SetItemsOf(gvCnn, sets.value(0).toString());
            QVERIFY(rows.size() >= 10);
            QVERIFY(cache.fillCosts(rows));
            cost::Cents total = 0;
            for (const menu::DishRow &r : rows) {
                QVERIFY2(cost::LeadingCents(r[menu::ColCost]) > 0, qPrintable(r[menu::ColName]));
                total += cost::LeadingCents(r[menu::ColCost]);
            }
            const double share = double(total) / (sets.value(1).toDouble() * 100);
            // The banquet menus at 12,000 to 20,000 a table (the ones a sales person shows with a wedding).
            if (sets.value(1).toInt() >= 12000 && sets.value(1).toInt() <= 20000)
                QVERIFY2(share >= 0.35 && share <= 0.50,
                         qPrintable(sets.value(0).toString() + QStringLiteral(" costs ") + cost::CentsText(total)));
            if (sets.value(1).toInt() >= 12000 && sets.value(1).toInt() <= 20000)
                ++checked;
        }
        QVERIFY(checked >= 2);
        gvCnn.close();
    }
};

QTEST_GUILESS_MAIN(tst_demostock)
#include "tst_demostock.moc"
