// The booking window with its menu page on a demo database and a demo stock database:
// a shown booking's dishes with their costs, the dish list handed between the booking
// page (fg1) and the menu page in both directions with the chosen set menu's price code,
// the customer's earlier bookings, and the cost controls of the cost groups.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/booking_items/MenuItems.h"
#include "core/data/Schema.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "ui/booking/fmQMP460.h"
#include "ui/app/uiApplication.h"
#include "ui/booking/uiMenuPage.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace qmp;
using namespace qmp::menu;

namespace {
QStringList col(const FlexGrid *g, int c)
{
    QStringList out;
    for (int r = g->fixedRows(); r < g->rows(); ++r)
        out << g->textMatrix(r, c);
    return out;
}
}

class tst_fmQMP460Menu : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    QString bookingCode;

    std::unique_ptr<fmQMP460> openWindow(const QString &group) { return testdb::OpenDeskWindow(group); }

private slots:
    void initTestCase()
    {
        testdb::StartWindowTest();
        dialogs = InstallScriptedDialogs();
        QMP_OPEN_DEMO_DESK(testdb::DemoDesk());
        // The stock database of the same kind, with the demo's recipes.
        const QString stockConn = testdb::NewDatabase(testdb::RunKind());
        QVERIFY(!stockConn.isEmpty());
        {
            DbConn stock(QStringLiteral("menu_stock_fill"));
            QVERIFY(stock.open(stockConn, true));
            CreateSchema(stock, SchemaSet::Stock);
            FillDemoStock(stock);
        }
        QVERIFY(SetParamValue(QStringLiteral("CntWNLStr"), stockConn));
        // A booking with stored dishes and a company name.
        bookingCode = gvCnn.scalar(QStringLiteral("SELECT b.RsvCode FROM RSVBOOK b WHERE b.CorpName <> '' AND EXISTS "
                                                  "(SELECT 1 FROM RSVTRITEM i WHERE i.RsvCode = b.RsvCode) ORDER BY b.RsvCode")).toString();
        QVERIFY(!bookingCode.isEmpty());
    }
    void init() { dialogs->asked.clear(); }

    void shownBookingHasCosts()
    {
        auto w = openWindow(QStringLiteral("ACC"));
        uiMenuPage *menu = w->menuPage();
        QVERIFY(menu->hasStock());
        QVERIFY(!w->control("chkNotDispCost")->isHidden());
        QVERIFY(!w->control("cmdCalcCost")->isHidden());
        QVERIFY(w->DataDisp(bookingCode));
        FlexGrid *list = menu->bookingDishes();
        FlexGrid *fg1 = w->control<FlexGrid>("fg1");
        QVERIFY(list->rows() > 1);
        QCOMPARE(col(list, ColName), col(fg1, ColName));
        // Every demo dish has a recipe: a cost above 0 with two decimals.
        for (const QString &c : col(list, ColCost))
            QVERIFY2(c.contains(QLatin1Char('.')) && c.section(QLatin1Char('.'), 1).size() == 2 && c != u"0.00", qPrintable(c));

        // An ordinary group sees no cost commands and no costs are worked out.
        auto sales = openWindow(QStringLiteral("SALES"));
        QVERIFY(!sales->menuPage()->hasStock());
        QVERIFY(sales->control("cmdCalcCost")->isHidden());
        QVERIFY(sales->DataDisp(bookingCode));
        for (const QString &c : col(sales->menuPage()->bookingDishes(), ColCost))
            QCOMPARE(c, QString());
    }

    void listTravelsBetweenPages()
    {
        auto w = openWindow(QStringLiteral("ACC"));
        QVERIFY(w->ShowResultList(QStringLiteral(" WHERE RsvCode = ?"), {bookingCode}));
        w->SetBrowseMode();
        w->SetUpdateMode();
        QCOMPARE(w->mode(), FormMode::Update);
        QCOMPARE(w->pages()->currentIndex(), int(fmQMP460::PageBooking));
        FlexGrid *fg1 = w->control<FlexGrid>("fg1");
        uiMenuPage *menu = w->menuPage();
        const QStringList stored = col(fg1, ColName);
        QVERIFY(!stored.isEmpty());

        // A change on the booking page's copy reaches the menu page when it is opened.
        fg1->removeItem(fg1->rows() - 1);
        w->pages()->setCurrentIndex(fmQMP460::PageMenu);
        QCOMPARE(w->pages()->currentIndex(), int(fmQMP460::PageMenu));
        QCOMPARE(col(menu->bookingDishes(), ColName), stored.mid(0, stored.size() - 1));
        QVERIFY(!col(menu->bookingDishes(), ColCost).contains(QString()));
        // The customer's earlier bookings are listed, this booking left out.
        QVERIFY(!col(menu->customerBookings(), 7).contains(bookingCode));

        // A set menu chosen and taken whole: back on the booking page fg1 and the price code follow.
        FlexGrid *sets = menu->setMenus();
        const int r = sets->findRow(QStringLiteral("W16800"), 1, 0);
        QVERIFY(r > 0);
        sets->setRow(r);
        menu->cmdSelectAll_Click();
        const QStringList chosen = col(menu->setItems(), ColName);
        w->pages()->setCurrentIndex(fmQMP460::PageBooking);
        QCOMPARE(col(fg1, ColName), chosen);
        QCOMPARE(w->control<QLineEdit>("txtPriceCode")->text(), QStringLiteral("W16800"));
        w->cmdCancel_Click();
    }
};

QTEST_MAIN(tst_fmQMP460Menu)
#include "tst_fmQMP460Menu.moc"
