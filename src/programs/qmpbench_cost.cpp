// qmpbench cost [--dishes N] [--materials M] [--db CONN] [--stock CONN] [--repeat R]:
// the cost of a booking's dishes (M materials each) on the stock database, three ways:
// the per-row reads (one recipe read per dish by code and by name, one stock read per
// material), the window's price cache (one recipe read and one stock read per list), and
// the floor: one joined query computing the same costs. The three must agree to the cent.
// Then the booking's dishes shown on the menu page (DataDisp's part) with and without costs.
// Without --db / --stock the databases are temporary SQLite files; given ones get the
// tables made when missing and rows named BENCH... replaced.
#include "CommandRegistry.h"
#include "core/booking_items/Cost.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/booking_items/MenuItems.h"
#include "core/data/Schema.h"
#include "demo/DemoData.h"
#include "core/app/Site.h"
#include "ui/app/uiApplication.h"
#include "core/app/Startup.h"
#include "ui/booking/fmQMP460.h"
#include "ui/booking/uiMenuPage.h"
#include <QApplication>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace qmp;
using namespace qmp::menu;

namespace {

// Sorts its own copy and takes the upper middle for even sizes: {4, 1, 3, 2} gives 3; an empty
// vector gives 0.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Runs f once and returns the elapsed wall time in milliseconds.
template <class F> double timeMs(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The floor: one joined query over the recipes and stock prices of the list, the same arithmetic.
QStringList joinedCosts(DbConn &stock, const DishList &rows)
{
    // Builds one placeholder per dish, so three dishes give "?, ?, ?"; names are bound in the same
    // order.
    QVariantList names;
    QString marks;
    for (const DishRow &r : rows) {
        names << cost::RecipeName(r);
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    QHash<QString, cost::SubCents> byName;
    // The DISTINCT subquery counts identical usage rows of a recipe only once. The LEFT JOIN keeps
    // materials that have no WNL row, with a null price.
    QSqlQuery q = stock.query(QStringLiteral("SELECT m.ItemName, m.UQty1, m.UQty2, m.UQty3, m.UQty4, m.UQty5, w.AvgPrice, w.UQty"
                                             " FROM (SELECT DISTINCT ItemName, WNLNo, UQty1, UQty2, UQty3, UQty4, UQty5 FROM MATUSAGE"
                                             " WHERE ItemName IN (") + marks + QStringLiteral(")) m LEFT JOIN WNL w ON w.WNLNo = m.WNLNo"),
                              names);
    // Maps a recipe name to its materials, each stored as the five usage values scaled by
    // cost::Scaled plus one unit price in cents.
    QHash<QString, QVector<std::pair<QVector<qint64>, cost::Cents>>> lines;
    while (q.next()) {
        QVector<qint64> usage;
        for (int i = 1; i <= 5; ++i)
            usage << cost::Scaled(q.value(i), 4);
        // A material without a stock row (null AvgPrice) contributes unit price 0.
        lines[q.value(0).toString()].push_back({usage, q.value(6).isNull() ? 0 : cost::UnitPriceCents(q.value(6), q.value(7))});
    }
    QStringList out;
    for (const DishRow &r : rows) {
        // Type 0 yields an empty cost text; types 1..5 pick usage column type-1, e.g. type 3 uses
        // UQty3.
        const int type = cost::CostType(r[menu::ColType]);
        if (type == 0) {
            out << QString();
            continue;
        }
        cost::SubCents c = 0;
        for (const auto &[usage, unit] : lines.value(cost::RecipeName(r)))
            c += usage[type - 1] * unit;
        // ItemRowCost is called with no code cost (0, not found) and the name sum, plus the
        // remark's leading cents, which is the same call shape perRowCosts uses when the code
        // lookup fails.
        out << cost::CentsText(*cost::ItemRowCost(0, false, c, cost::LeadingCents(r[ColRemark])));
    }
    return out;
}

// Per dish, one lookup by item code. The lookup by recipe name runs only when the code finds
// nothing, so byName stays 0 otherwise.
QStringList perRowCosts(DbConn &stock, const DishList &rows)
{
    QStringList out;
    for (const DishRow &r : rows) {
        const int type = cost::CostType(r[menu::ColType]);
        if (type == 0) {
            out << QString();
            continue;
        }
        cost::SubCents byCode = 0, byName = 0;
        const bool found = cost::QryCostByItemCode(r[ColCode], type, stock, byCode);
        if (!found)
            cost::QryCost(cost::RecipeName(r), type, stock, byName);
        out << cost::CentsText(*cost::ItemRowCost(byCode, found, byName, cost::LeadingCents(r[ColRemark])));
    }
    return out;
}

// The menu page of a demo site's booking with its dishes and costs, saved as a picture.
int shot(const QString &file)
{
    // tmp holds the demo site and the error and log files, all removed on return after the picture
    // is saved.
    QTemporaryDir tmp;
    const QString site = tmp.path() + QStringLiteral("/site");
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    QString error;
    // The error text is printed even when OpenSiteDb fails after a successful CreateDemoSite, in
    // which case it may be empty.
    if (!CreateDemoSite(site, QString(), &error, 200) || !OpenSiteDb(site)) {
        std::fprintf(stderr, "qmpbench cost --shot: %s\n", qUtf8Printable(error));
        return 1;
    }
    SetupUiApplication(*qApp);
    // A wedding booking of the demo whose dishes are stored.
    const QString code = gvCnn.scalar(QStringLiteral("SELECT b.RsvCode FROM RSVBOOK b WHERE b.PriceCode LIKE 'W%' AND EXISTS "
                                                     "(SELECT 1 FROM RSVTRITEM i WHERE i.RsvCode = b.RsvCode) ORDER BY b.RsvCode")).toString();
    const QString corp = gvCnn.scalar(QStringLiteral("SELECT CorpName FROM RSVBOOK WHERE RsvCode = ?"), {code}).toString();
    const QString contact = gvCnn.scalar(QStringLiteral("SELECT Contact FROM RSVBOOK WHERE RsvCode = ?"), {code}).toString();
    const QString setCode = gvCnn.scalar(QStringLiteral("SELECT PriceCode FROM RSVBOOK WHERE RsvCode = ?"), {code}).toString();
    uiMenuPage page;
    page.SetupGrids();
    page.LoadSetMenus();
    // Costs are read from the demo site's own DAT/WNL.DB.
    page.SetupCostControls(true, QStringLiteral("Provider=SQLite;Data Source=") + site + QStringLiteral("/DAT/WNL.DB"));
    page.ShowBookingDishes(code);
    page.LoadCustomerBookings(corp, contact, code);
    // When findRow gives no row above 0, row 1 is selected instead.
    const int r = page.setMenus()->findRow(setCode, 1, 0);
    page.setMenus()->setRow(r > 0 ? r : 1);
    page.setItems()->setRow(2);
    // Both cost buttons are pressed so both grids show costs before the grab.
    page.cmdDispCost_Click();
    page.cmdDispCost2_Click();
    page.bookingDishes()->setRow(1);
    page.resize(1500, 860);
    page.show();
    // Lets pending layout and paint events run, so the grabbed picture shows the filled page.
    QApplication::processEvents();
    std::printf("booking %s (%s), set menu %s\n", qUtf8Printable(code), qUtf8Printable(corp), qUtf8Printable(setCode));
    // Exit code 1 when the PNG cannot be written.
    return page.grab().save(file) ? 0 : 1;
}

// With --shot it only saves the picture. Otherwise it builds the bench dishes and times three cost
// forms that must agree as text (exit 2 otherwise). It then times the menu page with and without
// costs and, with --window, the booking window.
int runCost(const QStringList &args)
{
    if (args.contains(QStringLiteral("--shot")))
        return shot(OptionValue(args, QStringLiteral("--shot")));
    const int dishes = OptionValue(args, QStringLiteral("--dishes"), QStringLiteral("30")).toInt();
    const int materials = OptionValue(args, QStringLiteral("--materials"), QStringLiteral("8")).toInt();
    // Repeat is at least 1, so each median has data.
    const int repeat = qMax(1, OptionValue(args, QStringLiteral("--repeat"), QStringLiteral("15")).toInt());
    QTemporaryDir tmp;
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    QString db = OptionValue(args, QStringLiteral("--db"));
    QString stockStr = OptionValue(args, QStringLiteral("--stock"));
    // Without --db or --stock, both databases are SQLite files inside tmp and vanish on return.
    if (db.isEmpty())
        db = QStringLiteral("Provider=SQLite;Data Source=") + tmp.path() + QStringLiteral("/bench.db");
    if (stockStr.isEmpty())
        stockStr = QStringLiteral("Provider=SQLite;Data Source=") + tmp.path() + QStringLiteral("/stock.db");
    if (!gvCnn.open(db, true)) {
        std::fprintf(stderr, "qmpbench cost: %s\n", qUtf8Printable(gvCnn.lastError()));
        return 1;
    }
    SetDBType(&gvCnn);
    // The stock database is read through its own connection, separate from gvCnn.
    DbConn stock(QStringLiteral("bench_stock"));
    if (!stock.open(stockStr, true)) {
        std::fprintf(stderr, "qmpbench cost: %s\n", qUtf8Printable(stock.lastError()));
        return 1;
    }

    // The data: dishes BENCH001.. with their materials; every tenth material has no stock row.
    CreateSchema(gvCnn, SchemaSet::Booking);
    // Both schemas are created when missing, before any delete or insert below.
    CreateSchema(stock, SchemaSet::Stock);
    const QString code = QStringLiteral("BENCH0-0001");
    {
        DbTransaction tx(stock);
        // Earlier BENCH rows are removed so that reruns on a given database start from the same
        // data.
        stock.exec(QStringLiteral("DELETE FROM MATUSAGE WHERE ItemName LIKE 'BENCH%'"));
        stock.exec(QStringLiteral("DELETE FROM WNL WHERE WNLNo LIKE 'BENCH%'"));
        // m numbers materials across all dishes: with 8 materials, dish 2's second material has m
        // = 10, becomes BENCHM00010, and gets no WNL row since 10 % 10 == 0.
        int m = 0;
        for (int d = 1; d <= dishes; ++d)
            for (int k = 0; k < materials; ++k) {
                const QString no = QStringLiteral("BENCHM%1").arg(++m, 5, 10, QLatin1Char('0'));
                if (m % 10 != 0)
                    stock.exec(QStringLiteral("INSERT INTO WNL (WNLNo, WNLName, AvgPrice, UQty) VALUES (?, ?, ?, ?)"),
                               {no, QStringLiteral("材料%1").arg(m), 37.7 + m % 97 * 3.13, 1 + m % 7});
                // The usage row is inserted even when the material has no stock row, so every dish
                // keeps all its materials in MATUSAGE.
                stock.exec(QStringLiteral("INSERT INTO MATUSAGE (WNLNo, ItemName, UQty1, UQty2, UQty3, UQty4, UQty5) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {no, QStringLiteral("BENCH%1").arg(d, 3, 10, QLatin1Char('0')), 0.35 + k * 0.1, 1.25, 0.5 + d % 3 * 0.15, 1.05 + k * 0.01, 0.33});
            }
        tx.commit();
    }
    {
        DbTransaction tx(gvCnn);
        gvCnn.exec(QStringLiteral("DELETE FROM RSVTRITEM WHERE RsvCode = ?"), {code});
        gvCnn.exec(QStringLiteral("DELETE FROM TRSETITEM WHERE PriceCode = 'BENCH'"));
        for (int d = 1; d <= dishes; ++d) {
            const QString name = QStringLiteral("BENCH%1").arg(d, 3, 10, QLatin1Char('0'));
            // Every sixth dish is S2; the others cycle through 2, 3, 4, 5, 1, e.g. d = 5 gives
            // "1".
            const QString kind = d % 6 == 0 ? QStringLiteral("S2") : QString::number(1 + d % 5);
            // Only the booking copy indents S2 names by four spaces. The set copy keeps the bare
            // name and stores 100 + d as its remark.
            gvCnn.exec(QStringLiteral("INSERT INTO RSVTRITEM (RsvCode, ItemNo, ItemName, ItemType, ItemCode, Remark) VALUES (?, ?, ?, ?, ?, '')"),
                       {code, d, kind == u"S2" ? QStringLiteral("    ") + name : name, kind, QStringLiteral("BD%1").arg(d)});
            gvCnn.exec(QStringLiteral("INSERT INTO TRSETITEM (PriceCode, ItemNo, ItemName, ItemType, ItemCode, Remark) VALUES ('BENCH', ?, ?, ?, ?, ?)"),
                       {d, name, kind, QStringLiteral("BD%1").arg(d), QString::number(100 + d)});
        }
        tx.commit();
    }
    // The set's dishes are read back once, and all three cost forms price this same list.
    const DishList rows = SetItemsOf(gvCnn, QStringLiteral("BENCH"));
    const bool withWindow = args.contains(QStringLiteral("--window"));

    // Warm the statements and file caches once on each side.
    perRowCosts(stock, rows);
    joinedCosts(stock, rows);

    QStringList perRow, cached, joined;
    QVector<double> tPerRow, tCached, tJoined, tWarm;
    int cacheQueries = 0;
    // Each round times the per-row form, a cold fill of a new cache, a warm refill of that same
    // cache, and the joined query.
    for (int i = 0; i < repeat; ++i) {
        tPerRow << timeMs([&] { perRow = perRowCosts(stock, rows); });
        cost::CostCache cache(&stock);   // a window opened afresh: nothing known yet
        DishList r = rows;
        tCached << timeMs([&] { cache.fillCosts(r); });
        // Only the last round's query count is reported.
        cacheQueries = cache.queries();
        cached.clear();
        for (const DishRow &x : r)
            cached << x[ColCost];
        DishList again = rows;
        tWarm << timeMs([&] { cache.fillCosts(again); });
        tJoined << timeMs([&] { joined = joinedCosts(stock, rows); });
    }
    // Compared as text lists, so the forms must match row by row, empty texts included.
    if (perRow != joined || cached != joined) {
        std::fprintf(stderr, "qmpbench cost: the costs differ\n  per row: %s\n  cached:  %s\n  joined:  %s\n", qUtf8Printable(perRow.join(u' ')),
                     qUtf8Printable(cached.join(u' ')), qUtf8Printable(joined.join(u' ')));
        return 2;
    }

    // The booking's dishes on the menu page, with and without costs (the page's part of DataDisp).
    uiMenuPage withCost, without;
    // Two pages: one given the stock connection, one given an empty string.
    for (uiMenuPage *p : {&withCost, &without})
        p->SetupGrids();
    withCost.SetupCostControls(true, stockStr);
    without.SetupCostControls(true, QString());
    // If the costed page has no stock connection, exit 1 before anything is timed.
    if (!withCost.hasStock()) {
        std::fprintf(stderr, "qmpbench cost: the menu page did not open the stock database\n");
        return 1;
    }
    QVector<double> tShowCost, tShowPlain, tShowWarm;
    for (int i = 0; i < repeat; ++i) {
        // The cache is emptied each round, so the first show is cold and the second, on the same
        // page, is warm.
        withCost.costCache().clear();
        tShowCost << timeMs([&] { withCost.ShowBookingDishes(code); });
        tShowWarm << timeMs([&] { withCost.ShowBookingDishes(code); });
        tShowPlain << timeMs([&] { without.ShowBookingDishes(code); });
    }
    // Reads the cost column back from the costed page's grid after the last round.
    const QStringList shown = [&] {
        QStringList s;
        for (const DishRow &r : uiMenuPage::RowsOf(withCost.bookingDishes()))
            s << r[ColCost];
        return s;
    }();

    // The whole display of a booking (DataDisp) in the booking window, with and without costs:
    // a demo booking given the bench dishes. Needs halls and bookings: the demo's are added to a
    // booking database that has none.
    double windowCold = 0, windowWarm = 0, windowPlain = 0;
    if (withWindow) {
        // Demo halls and bookings are added only when TblInfo is empty.
        if (gvCnn.scalar(QStringLiteral("SELECT count(*) FROM TblInfo")).toInt() == 0)
            FillDemoBookingDb(gvCnn, QDate::currentDate(), 200);
        // The first booking in code order with that RsvType; its dishes are replaced by the bench
        // booking's.
        const QString demoCode = gvCnn.scalar(QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE RsvType = ? ORDER BY RsvCode"),
                                              {QStringLiteral("確認")}).toString();
        gvCnn.exec(QStringLiteral("DELETE FROM RSVTRITEM WHERE RsvCode = ?"), {demoCode});
        gvCnn.exec(QStringLiteral("INSERT INTO RSVTRITEM (RsvCode, ItemNo, ItemName, ItemType, ItemCode, Remark) "
                                  "SELECT ?, ItemNo, ItemName, ItemType, ItemCode, '' FROM RSVTRITEM WHERE RsvCode = ?"),
                   {demoCode, code});
        gvGrpID = QStringLiteral("ACC");
        gvUserID = QStringLiteral("bench");
        gvAFlag = QStringLiteral("Y");
        // CntWNLStr is set before the costed window's InitForm and cleared before the plain one's;
        // the check below confirms each window opened the stock database as set at its own
        // InitForm.
        SetParamValue(QStringLiteral("CntWNLStr"), stockStr);
        fmQMP460 costed;
        costed.InitForm();
        SetParamValue(QStringLiteral("CntWNLStr"), QString());
        fmQMP460 plain;
        plain.InitForm();
        if (!costed.menuPage()->hasStock() || plain.menuPage()->hasStock()) {
            std::fprintf(stderr, "qmpbench cost: the windows did not open the stock database as asked\n");
            return 1;
        }
        QVector<double> cold, warm, none;
        for (int i = 0; i < repeat; ++i) {
            // Same cold/warm pattern as the page rounds: clear, display twice, then the window
            // without costs.
            costed.menuPage()->costCache().clear();
            cold << timeMs([&] { costed.DataDisp(demoCode); });
            warm << timeMs([&] { costed.DataDisp(demoCode); });
            none << timeMs([&] { plain.DataDisp(demoCode); });
        }
        windowCold = median(cold);
        windowWarm = median(warm);
        windowPlain = median(none);
    }

    // The total is taken from the joined form, which the check above showed equals the other two.
    cost::Cents total = 0;
    for (const QString &c : joined)
        total += cost::LeadingCents(c);
    std::printf("qmpbench cost: %d dishes x %d materials, booking db %s, stock db %s, median of %d runs\n", dishes, materials,
                qUtf8Printable(gvCnn.provider()), qUtf8Printable(stock.provider()), repeat);
    std::printf("  total cost %s, the three forms agree to the cent\n", qUtf8Printable(cost::CentsText(total)));
    std::printf("  per-row reads        %8.2f ms\n", median(tPerRow));
    // The ratio divides the medians, unlike a per-round ratio.
    std::printf("  price cache (cold)   %8.2f ms  (%d queries)   ratio to joined %.2f\n", median(tCached), cacheQueries, median(tCached) / median(tJoined));
    std::printf("  price cache (warm)   %8.3f ms\n", median(tWarm));
    std::printf("  one joined query     %8.2f ms\n", median(tJoined));
    std::printf("  per-row / joined     %8.2f\n", median(tPerRow) / median(tJoined));
    std::printf("  menu page show: no costs %.2f ms, costs cold %.2f ms (ratio %.2f), costs warm %.2f ms (ratio %.2f)\n", median(tShowPlain),
                median(tShowCost), median(tShowCost) / median(tShowPlain), median(tShowWarm), median(tShowWarm) / median(tShowPlain));
    // This line only compares row counts; the value comparison follows just after it.
    std::printf("  page costs equal the joined costs: %s\n", shown.size() == joined.size() ? "checked" : "row count differs");
    if (withWindow)
        std::printf("  booking window DataDisp: no costs %.2f ms, costs with the cache emptied %.2f ms (ratio %.2f),"
                    " costs with the catalogue read at start %.2f ms (ratio %.2f)\n",
                    windowPlain, windowCold, windowCold / windowPlain, windowWarm, windowWarm / windowPlain);
    // The page prices a stored dish by its catalogue row; here that is the same remark as the joined form's.
    if (shown != joined) {
        // Exit 2 when the page's cost texts differ from the joined form's, after all timings have
        // been printed.
        std::fprintf(stderr, "qmpbench cost: the menu page shows other costs\n  page:   %s\n  joined: %s\n", qUtf8Printable(shown.join(u' ')),
                     qUtf8Printable(joined.join(u' ')));
        return 2;
    }
    return 0;
}

// --shot FILE.png is an alternative to the timing options, handled first in runCost.
const RegisterCommand reg("cost", "[--dishes 30] [--materials 8] [--db CONN] [--stock CONN] [--repeat 15] [--window] | --shot FILE.png", runCost);

}
