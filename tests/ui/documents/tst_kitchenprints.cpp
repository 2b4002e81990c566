// Kitchen production order tickets (layouts, headings, the dishes on every ticket, paging in
// the preview) and the cost sheet (costs in whole cents, totals, the margin).
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/documents/KitchenPrints.h"
#include "ui/widgets/PageDocument.h"
#include "TestSupport.h"
#include "ui/dialogs/frmPrint.h"
#include "ui/documents/uiKitchenPrints.h"
#include <QApplication>
#include <QTest>

using namespace qmp;

namespace {
// Every stored dish row uses this booking code, the same one Booking puts in txtRsvCode, so
// BuildKitchenTickets finds those rows.
const QString kCode = QStringLiteral("202008-0009");

// A booking form snapshot keyed by the names of its text boxes: 20 tables, 22 estimated, 10 people
// per table, an amount of 1000 per table, and meal code 2.
DocSnapshot Booking()
{
    DocSnapshot s;
    s.boxes = {{"txtRsvCode", kCode}, {"txtTblName", "牡丹廳"}, {"txtTitlePrint", "謝師宴"}, {"txtCorpName", "王大明"},
               {"txtContact", "王大明"}, {"txtRsvCount", "20"}, {"txtRsvCountMax", "22"}, {"txtTblNum", "10"}, {"txtAmt", "1000"},
               {"txtTimeCode", "2"}, {"txtBookDate", "2020/08/13"}, {"txtSpecialNote", "不吃牛"}};
    return s;
}

// Builds one menu row from its number and name, then fills in code, remark and cost. costSheet
// relies on the remark holding a price when the cost is 0.
menu::DishRow Dish(const char *no, const char *name, const char *code, const char *remark, const char *cost)
{
    menu::DishRow r = menu::MakeDishRow({QString::fromUtf8(no), QString::fromUtf8(name)});
    r[menu::ColCode] = QString::fromUtf8(code);
    r[menu::ColRemark] = QString::fromUtf8(remark);
    r[menu::ColCost] = QString::fromUtf8(cost);
    return r;
}
} // namespace

class tst_KitchenPrints : public QObject
{
    Q_OBJECT

    void addDish(int no, const char *name, const char *dscp, const char *kitchen)
    {
        // Stores one dish of the booking with its item number, name, description and kitchen code.
        gvCnn.exec(QStringLiteral("insert into RSVTRITEM (RsvCode, ItemNo, ItemName, DscpName, KPType) values (?, ?, ?, ?, ?)"),
                   {kCode, no, QString::fromUtf8(name), QString::fromUtf8(dscp), QString::fromUtf8(kitchen)});
    }
    // Adds kitchen codes 1 to n to the code list as 廚1 to 廚n, the names used for headings when
    // both layout boxes are ticked.
    void addKitchens(int n)
    {
        for (int i = 1; i <= n; ++i)
            gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp) values ('KPType', ?, ?)"),
                       {QString::number(i), QStringLiteral("廚%1").arg(i)});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!testdb::MakeProgramFolder().isEmpty());
        // The show hook does nothing, so writing tickets never opens a window.
        frmPrint::showHook() = [](frmPrint &) {};
    }

    void layouts()
    {
        struct Case { bool six, four; int tickets; bool landscape; int cols; const char *format; };
        // Six wins over four when both boxes are ticked, giving six tickets. With neither box
        // ticked, five tickets go side by side on a landscape page in five columns with a narrower
        // format. specialFirst holds exactly on the portrait layouts.
        for (const Case &c : {Case{true, true, 6, false, 2, "^1200|<3400;"}, Case{true, false, 6, false, 2, "^1200|<3400;"},
                              Case{false, true, 4, false, 2, "^1200|<3400;"}, Case{false, false, 5, true, 5, "^600|<2400;"}}) {
            const TicketLayout l = ChooseTicketLayout(c.six, c.four);
            QCOMPARE(l.tickets, c.tickets);
            QCOMPARE(l.landscape, c.landscape);
            QCOMPARE(l.pageColumns, c.cols);
            QCOMPARE(l.format, QString::fromLatin1(c.format));
            QCOMPARE(l.specialFirst, !c.landscape);
        }
    }

    // Headings by layout and edition, the kitchen names from the code list, every dish on every ticket.
    void ticketsAndHeadings_data() { testdb::AddKindRows(); }
    void ticketsAndHeadings()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // Dishes go in out of order with item numbers 2, 1, 10 and come back as 1, 2, 10 rather
        // than in text order 1, 10, 2. Kitchen 9 has no ticket, yet its dish still appears on
        // every ticket.
        addDish(2, "XO醬炒龍蝦球", "鮮甜彈牙", "2");
        addDish(1, "鴻運八寶拼盤", "  ", "1");
        addDish(10, "紅豆湯圓", "", "9");
        DocSnapshot s = Booking();

        // No 'KPType' codes, five kitchens: the defaults, the fifth empty.
        KitchenTicketSet set = BuildKitchenTickets(s, gvCnn, {});
        QCOMPARE(int(set.tickets.size()), 5);
        QStringList heads;
        for (const KitchenTicket &t : set.tickets)
            heads << t.heading;
        QCOMPARE(heads, (QStringList{QStringLiteral("中廚"), QStringLiteral("點心"), QStringLiteral("燒腊"), QStringLiteral("吧台"), QString()}));
        const KitchenTicket &t = set.tickets[0];
        // Meal code 2 prints as (晚) after the date. The table line brackets the room and gives
        // tables, estimate and people per table; the notes give the amount before the special
        // request.
        QCOMPARE(t.dateLine, QStringLiteral("用餐日期: 2020/08/13(晚)"));
        QCOMPARE(t.tableLine, QStringLiteral("席設: [牡丹廳] 20桌 ~預估:22桌  10人/桌"));
        QCOMPARE(t.customerLine, QStringLiteral("客戶名稱: 王大明"));
        QCOMPARE(t.notes, (QStringList{QStringLiteral("菜金: 1000"), QStringLiteral("特殊: 不吃牛")}));
        // Every ticket lists all the stored dishes in item order, whatever their kitchen.
        const QVector<QStringList> all{{QStringLiteral("1"), QStringLiteral("鴻運八寶拼盤")}, {QStringLiteral("2"), QStringLiteral("XO醬炒龍蝦球")},
                                       {QStringLiteral("10"), QStringLiteral("紅豆湯圓")}};
        for (const KitchenTicket &k : set.tickets)
            QCOMPARE(k.dishes, all);
        // The CSV rows drop the brackets around the room, put each kitchen heading after a "."
        // cell, and end with an empty cell followed by 經手人:.
        QCOMPARE(set.csvRows.first(), QStringList{QStringLiteral("席設: 牡丹廳20桌 ~預估:22桌  10人/桌")});
        QVERIFY(set.csvRows.contains(QStringList{QStringLiteral("."), QStringLiteral("中廚")}));
        QCOMPARE(set.csvRows.last(), (QStringList{QString(), QStringLiteral("經手人:")}));

        // Edition TARN, six kitchens: fixed stations, the sixth again "蒸籠"; both boxes: kitchen names.
        set = BuildKitchenTickets(s, gvCnn, {true, false, QStringLiteral("TARN"), QString()});
        heads.clear();
        for (const KitchenTicket &k : set.tickets)
            heads << k.heading;
        QCOMPARE(heads, (QStringList{QStringLiteral("冷檯"), QStringLiteral("菜口"), QStringLiteral("櫃檯"), QStringLiteral("中廚"),
                                     QStringLiteral("蒸籠"), QStringLiteral("蒸籠")}));
        // With edition TARN, the special note comes first on the ticket.
        QCOMPARE(set.tickets[0].notes.first(), QStringLiteral("特殊: 不吃牛"));
        // There are seven codes but only six tickets, so only the first six names are used.
        addKitchens(7);
        set = BuildKitchenTickets(s, gvCnn, {true, true, QStringLiteral("TARN"), QString()});
        heads.clear();
        for (const KitchenTicket &k : set.tickets)
            heads << k.heading;
        QCOMPARE(heads, (QStringList{QStringLiteral("廚1"), QStringLiteral("廚2"), QStringLiteral("廚3"), QStringLiteral("廚4"),
                                     QStringLiteral("廚5"), QStringLiteral("廚6")}));

        // KitList "4": descriptions in brackets, a blank one left off; other meal codes and contacts.
        s.boxes[QStringLiteral("txtTimeCode")] = QStringLiteral("3");
        s.boxes[QStringLiteral("txtContact")] = QStringLiteral(" 林小美 ");
        set = BuildKitchenTickets(s, gvCnn, {false, true, QString(), QStringLiteral("4")});
        QCOMPARE(int(set.tickets.size()), 4);
        QCOMPARE(set.tickets[0].dishes[0][1], QStringLiteral("鴻運八寶拼盤"));
        QCOMPARE(set.tickets[0].dishes[1][1], QStringLiteral("XO醬炒龍蝦球(鮮甜彈牙)"));
        QCOMPARE(set.tickets[0].dateLine, QStringLiteral("用餐日期: 2020/08/133"));
        QCOMPARE(set.tickets[0].customerLine, QStringLiteral("客戶名稱: 王大明　聯絡人: 林小美"));
        QVERIFY(set.csvRows.contains(QStringList{QStringLiteral("客戶名稱: 王大明　聯絡人: 林小美")}));
    }

    // The tickets fill the page columns in order: five on one landscape page, six in two
    // columns over three portrait pages, four over two.
    void ticketPaging()
    {
        QMP_OPEN_DB(QStringLiteral("sqlite"));
        addDish(1, "鴻運八寶拼盤", "", "1");
        addDish(2, "紅豆湯圓", "", "2");
        frmPrint &w = frmPrint::instance();
        // Portrait layouts put two tickets on a page, so six tickets need three pages and four
        // need two. The count of 經手人: on page 1 equals the number of tickets on it.
        for (const auto &[six, four, pages] : {std::tuple{false, false, 1}, std::tuple{true, false, 3}, std::tuple{false, true, 2}}) {
            const KitchenTicketSet set = BuildKitchenTickets(Booking(), gvCnn, {six, four, QString(), QString()});
            uiKitchenPrints::WriteTickets(w, set);
            QCOMPARE(w.vsp()->pageCount(), pages);
            QCOMPARE(w.vsp()->orientation(), six || four ? PageDocument::Portrait : PageDocument::Landscape);
            const QStringList first = w.vsp()->pageTexts(1);
            QCOMPARE(first.count(QStringLiteral("經手人:")), six || four ? 2 : 5);
            // Writing the tickets also fills the list grid.
            QCOMPARE(w.fgList()->rows() > 0, true);
        }
        // PDFs are written only when QMP_SHOTS names a folder.
        if (qEnvironmentVariableIsSet("QMP_SHOTS")) {
            w.vsp()->exportPdf(qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/kitchen-tickets.pdf"));
            uiKitchenPrints::WriteTickets(w, BuildKitchenTickets(Booking(), gvCnn, {}));
            w.vsp()->exportPdf(qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/kitchen-tickets-5.pdf"));
        }
    }

    // A long menu flows on over further columns and pages: on every ticket every dish is
    // printed once, inside the printable area, and every ticket reaches its closing line.
    void longTicketsFlowOn()
    {
        QMP_OPEN_DB(QStringLiteral("sqlite"));
        // All 100 dishes belong to kitchen 1, yet each must be printed once on every ticket.
        for (int i = 1; i <= 100; ++i)
            gvCnn.exec(QStringLiteral("insert into RSVTRITEM (RsvCode, ItemNo, ItemName, KPType) values (?, ?, ?, '1')"),
                       {kCode, i, QStringLiteral("佳餚%1").arg(i)});
        frmPrint &w = frmPrint::instance();
        for (const auto &[six, four] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
            const KitchenTicketSet set = BuildKitchenTickets(Booking(), gvCnn, {six, four, QString(), QString()});
            uiKitchenPrints::WriteTickets(w, set);
            const PageDocument *doc = w.vsp();
            QVERIFY(doc->pageCount() > 1);
            // The printable area is the page less its four margins. It is widened by one unit on
            // each side before each dish's rectangle is checked against it.
            const QRectF area(doc->marginLeft(), doc->marginTop(), doc->pageWidth() - doc->marginLeft() - doc->marginRight(),
                              doc->pageHeight() - doc->marginTop() - doc->marginBottom());
            QHash<QString, int> seen;
            int ends = 0;
            for (int p = 1; p <= doc->pageCount(); ++p)
                for (const PageDocument::TextItem &item : doc->textItems(p)) {
                    if (item.text.startsWith(QStringLiteral("佳餚"))) {
                        ++seen[item.text];
                        QVERIFY2(area.adjusted(-1, -1, 1, 1).contains(item.rect), qPrintable(item.text));
                    }
                    // Each ticket prints 經手人: once at its close, so the count must equal the
                    // number of tickets.
                    ends += item.text == QStringLiteral("經手人:");
                }
            QCOMPARE(int(seen.size()), 100);
            for (auto it = seen.cbegin(); it != seen.cend(); ++it)
                QVERIFY2(it.value() == int(set.tickets.size()), qPrintable(it.key()));
            QCOMPARE(ends, int(set.tickets.size()));
        }
    }

    void costSheet()
    {
        DocSnapshot s = Booking();
        s.dishes << Dish("1", "鴻運八寶拼盤", "A01", "", "100.10") << Dish("2", "XO醬炒龍蝦球", "A02", "150", "0")
                 << Dish("3", "紅豆湯圓", "A03", "", "83.23");
        CostSheet c = BuildCostSheet(s);
        QCOMPARE(c.lines[1].costCents, 15000);    // no cost: the remark's price
        // Per table, 100.10 plus 150 (the remark price, since the cost is 0) plus 83.23 gives
        // 333.33, that is 33333 cents. Times 20 tables this is 666660 cents; the amount is 1000 ×
        // 20, giving 20,000. The margin is (20000 − 6666.60) / 20000 = 66.67.
        QCOMPARE(c.tableCostCents, 33333);
        QCOMPARE(CostSheet::Money(c.tableCostCents), QStringLiteral("333.33"));
        QCOMPARE(c.totalCostCents, 666660);
        QCOMPARE(CostSheet::Money(c.totalCostCents), QStringLiteral("6,666.60"));
        QCOMPARE(CostSheet::Whole(c.totalAmountCents), QStringLiteral("20,000"));
        QCOMPARE(c.marginText(), QStringLiteral("66.67"));
        // Sums of many small costs stay exact.
        s.dishes.clear();
        // Ten costs of 0.1 must total exactly 100 cents; summed in binary floating point they
        // would not come to exactly 1.0.
        for (int i = 0; i < 10; ++i)
            s.dishes << Dish("1", "x", "", "", "0.1");
        QCOMPARE(BuildCostSheet(s).tableCostCents, 100);
        struct M { const char *amt, *cost; const char *margin; };
        // The margin is (amount − cost) / amount in percent, with trailing zeros dropped. 1000
        // against 500 gives 50, against 1250 gives −25; 3 against 1 gives 66.67; 0.05 of 800 is
        // 0.00625 and rounds to 0.01. An amount of 0 gives 0.
        for (const M &m : {M{"0", "10", "0"}, M{"1000", "500", "50"}, M{"1000", "1250", "-25"}, M{"3", "1", "66.67"}, M{"800", "799.95", "0.01"},
                           M{"1000", "666.5", "33.35"}}) {
            s.dishes = {Dish("1", "x", "", "", m.cost)};
            s.boxes[QStringLiteral("txtAmt")] = QString::fromLatin1(m.amt);
            QCOMPARE(BuildCostSheet(s).marginText(), QString::fromLatin1(m.margin));
        }
        // Money groups thousands and keeps two decimals. Whole rounds to whole units, so 12,800.50
        // becomes 12,801.
        QCOMPARE(CostSheet::Money(123456780), QStringLiteral("1,234,567.80"));
        QCOMPARE(CostSheet::Whole(1280050), QStringLiteral("12,801"));

        // In the preview: the totals under the dish table, the margin before "%".
        QMP_OPEN_DB(QStringLiteral("sqlite"));
        s = Booking();
        s.dishes << Dish("1", "鴻運八寶拼盤", "A01", "", "333.33");
        frmPrint &w = frmPrint::instance();
        // One dish at 333.33 gives the same per-table cost, and so the same totals, as the first
        // sheet above. The preview writes labels with full-width colons and follows the margin
        // with %.
        uiKitchenPrints::WriteCostSheet(w, s, BuildCostSheet(s));
        const QStringList texts = w.vsp()->pageTexts(1);
        for (const char *t : {"單桌成本：333.33", "實收金額：1,000", "  總成本：6,666.60", "  總金額：20,000", "  毛利率：66.67%", "菜 式 名 稱", "鴻運八寶拼盤"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        // fvHeader becomes 訂席成本單, which DefaultCsvName uses to name the CSV.
        QCOMPARE(w.fvHeader, QStringLiteral("訂席成本單"));
        if (qEnvironmentVariableIsSet("QMP_SHOTS"))
            w.vsp()->exportPdf(qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/cost-sheet.pdf"));
    }
};

// QTEST_MAIN supplies main with a QApplication. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(tst_KitchenPrints)
#include "tst_kitchenprints.moc"
