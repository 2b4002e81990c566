// The menu page of the booking window on both database kinds: a set menu's items with
// their costs, the list commands as a user drives them (select position, select all,
// heading removal, moves at the ends, numbering, memo, search with one and several hits),
// the dish picture (missing, unreadable and outside-the-folder files show nothing), the
// cost view, report and set-price warning, the copies to and from the booking page, and
// a lost stock connection.
#include "core/booking/BookingFormRules.h"
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/data/Schema.h"
#include "TestSupport.h"
#include "core/base/UserSettings.h"
#include "core/data/fdTRSET.h"
#include "core/data/fdTRSETITEM.h"
#include "ui/booking/uiMenuPage.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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

class tst_uiMenuPage : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    QString messages;
    QString openKind;
    QString stockConn;
    QString amount = QStringLiteral("0");

    bool useKind(const QString &kind)
    {
        if (openKind == kind && gvCnn.isOpen())
            return true;
        if (!testdb::OpenBookingDb(kind))
            return false;
        openKind = kind;
        fill();
        return true;
    }

    void addDish(const QString &set, int no, const QString &name, const QString &kind, const QString &code = QString(),
                 const QString &remark = QString(), const QString &img = QString())
    {
        TrSetItemRecord r;
        r.PriceCode = set;
        r.ItemNo = no;
        r.ItemName = name;
        r.ItemType = kind;
        r.ItemCode = code;
        r.Remark = remark;
        r.ImgFile = img;
        r.DscpName = QStringLiteral("說明") + name;
        QVERIFY2(ADD_TRSETITEM(r, gvCnn), qPrintable(gvMsg));
    }

    void fill()
    {
        for (const auto &[code, name] : {std::pair{"A", "囍宴A"}, std::pair{"B", "囍宴B"}}) {
            TrSetRecord s;
            s.PriceCode = QString::fromUtf8(code);
            s.SetName = QString::fromUtf8(name);
            s.Price = 12000;
            QVERIFY2(ADD_TRSET(s, gvCnn), qPrintable(gvMsg));
        }
        addDish("A", 1, "冷盤", "S1");
        addDish("A", 2, "海蜇", "S2", "", "", "jelly.png");
        addDish("A", 3, "烏魚子", "S2", "", "", "bad.png");
        addDish("A", 4, "佛跳牆", "", "", "1200", "../outside.png");
        addDish("A", 5, "炒飯", "", "", "", "none.png");
        addDish("B", 1, "佛跳牆", "", "", "900");
        addDish("B", 2, "紅蟳米糕 O'Neil 50%", "2");
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp) VALUES ('TRITEM', ?, ?)"), {QStringLiteral("少辣"), QStringLiteral("少辣")});

        // Pictures: one real, one unreadable, one outside the picture folder.
        gvProgDir = testdb::TempDir() + QStringLiteral("/BIN");
        QDir().mkpath(gvProgDir + QStringLiteral("/../DAT/image"));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(gvProgDir + QStringLiteral("/../DAT/image/jelly.png")));
        QFile bad(gvProgDir + QStringLiteral("/../DAT/image/bad.png"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        QVERIFY(img.save(gvProgDir + QStringLiteral("/../DAT/outside.png")));

        // The stock database: 炒飯 1.5 x 3.33 = 4.995 -> 5.00; 佛跳牆 has no recipe (its price counts).
        stockConn = testdb::NewDatabase(openKind);
        DbConn stock(QStringLiteral("tst_menu_fill"));
        QVERIFY(stock.open(stockConn, true));
        qmp::CreateSchema(stock, qmp::SchemaSet::Stock);
        stock.exec(QStringLiteral("INSERT INTO WNL (WNLNo, WNLName, AvgPrice, UQty) VALUES ('W1', '米', 10, 3)"));
        stock.exec(QStringLiteral("INSERT INTO MATUSAGE (WNLNo, ItemName, UQty1, UQty2, UQty3, UQty4, UQty5) VALUES ('W1', ?, 0, 0, 0, 1.5, 0.5)"),
                   {QStringLiteral("炒飯")});
        stock.exec(QStringLiteral("INSERT INTO MATUSAGE (WNLNo, ItemName, UQty1, UQty2, UQty3, UQty4, UQty5) VALUES ('W1', ?, 0, 0, 0, 0, 0.5)"),
                   {QStringLiteral("海蜇")});
    }

    std::unique_ptr<uiMenuPage> page(bool withStock, const QString &calc = QStringLiteral("N"))
    {
        auto p = std::make_unique<uiMenuPage>();
        p->dispMsg = [this](const QString &t) { messages = t; };
        p->tableAmount = [this] { return amount; };
        p->SetupGrids();
        p->LoadSetMenus();
        p->SetupCostControls(true, withStock ? stockConn : QString(), calc);
        p->resize(1400, 800);
        return p;
    }

    void chooseSet(uiMenuPage &p, const QString &code)
    {
        FlexGrid *s = p.setMenus();
        const int r = s->findRow(code, 1, 0);
        QVERIFY(r > 0);
        s->setRow(r);
    }

private slots:
    void initTestCase()
    {
        // The user's settings stay inside the test's folder.
        qputenv("QMP_SETTINGS", (testdb::TempDir() + QStringLiteral("/settings.ini")).toLocal8Bit());
        dialogs = InstallScriptedDialogs();
    }
    void init()
    {
        dialogs->asked.clear();
        messages.clear();
        amount = QStringLiteral("0");
    }

    void setItemsAndCosts_data() { testdb::AddKindRows(); }
    void setItemsAndCosts()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        auto p = page(true);
        QCOMPARE(col(p->setMenus(), 0), (QStringList{"A", "B"}));
        chooseSet(*p, QStringLiteral("A"));
        FlexGrid *items = p->setItems();
        QCOMPARE(p->findChild<QLineEdit *>(QStringLiteral("txtPriceCodeSet"))->text(), QStringLiteral("A"));
        QCOMPARE(col(items, ColName), (QStringList{"冷盤", "    海蜇", "    烏魚子", "佛跳牆", "炒飯"}));
        QCOMPARE(col(items, ColCost), (QStringList{"", "1.67", "0.00", "1200.00", "5.00"}));
        QCOMPARE(items->rowOutlineLevel(2), 1);
        QCOMPARE(items->rowOutlineLevel(1), 0);
        QVERIFY(p->findChild<QCheckBox *>(QStringLiteral("chkNotDispCost"))->isVisibleTo(p.get()));
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("cmdCalcCost"))->isVisibleTo(p.get()));

        // The cost view shows col 9 and hides the detail columns; pressed again, back.
        QVERIFY(items->colHidden(ColCost));
        p->cmdDispCost_Click();
        QVERIFY(!items->colHidden(ColCost));
        for (int c : {ColForeign, ColType, ColKPType, ColDscp, ColCode})
            QVERIFY(items->colHidden(c));
        QVERIFY(!items->colHidden(ColRemark));
        p->cmdDispCost_Click();
        QVERIFY(items->colHidden(ColCost));
        QVERIFY(!items->colHidden(ColDscp));
        p->cmdDispCost2_Click();
        QVERIFY(p->bookingDishes()->colHidden(ColRemark));
        QVERIFY(!p->bookingDishes()->colHidden(ColCost));

        // "不顯示" is saved at every click; checked, the next start hides the cost commands.
        auto *noCost = p->findChild<QCheckBox *>(QStringLiteral("chkNotDispCost"));
        noCost->click();
        QCOMPARE(GetSetting(QStringLiteral("QMP"), gvExeName, QStringLiteral("chkNotDispCost"), QStringLiteral("N")), QStringLiteral("Y"));
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("cmdDispCost"))->isVisibleTo(p.get()));   // takes effect at the next start
        auto hidden = page(true);
        QVERIFY(hidden->findChild<QCheckBox *>(QStringLiteral("chkNotDispCost"))->isChecked());
        for (const char *b : {"cmdCalcCost", "cmdDispCost", "cmdDispCost2"})
            QVERIFY2(!hidden->findChild<QPushButton *>(QString::fromLatin1(b))->isVisibleTo(hidden.get()), b);
        noCost->click();
        QCOMPARE(GetSetting(QStringLiteral("QMP"), gvExeName, QStringLiteral("chkNotDispCost"), QStringLiteral("Y")), QStringLiteral("N"));

        // Without a stock connection string the cost commands show but nothing is costed.
        auto noStock = page(false);
        chooseSet(*noStock, QStringLiteral("A"));
        QCOMPARE(col(noStock->setItems(), ColCost), (QStringList{"", "", "", "", ""}));
        QVERIFY(noStock->findChild<QPushButton *>(QStringLiteral("cmdDispCost"))->isVisibleTo(noStock.get()));
        QVERIFY(!noStock->findChild<QCheckBox *>(QStringLiteral("chkNotDispCost"))->isVisibleTo(noStock.get()));
    }

    void listCommands_data() { testdb::AddKindRows(); }
    void listCommands()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        auto p = page(true);
        FlexGrid *items = p->setItems();
        FlexGrid *list = p->bookingDishes();
        chooseSet(*p, QStringLiteral("A"));

        // No catalogue item current: told, nothing added.
        items->setRow(0);
        p->cmdSelectItem_Click();
        QCOMPARE(messages, QStringLiteral("請先選取菜式"));
        QCOMPARE(list->rows(), 1);

        // Empty list: appended; the catalogue moves on so that clicks take consecutive items.
        items->setRow(4);
        p->cmdSelectItem_Click();
        QCOMPARE(items->row(), 5);
        p->cmdSelectItem_Click();
        QCOMPARE(items->row(), 5);   // the last item stays current
        QCOMPARE(col(list, ColName), (QStringList{"佛跳牆", "炒飯"}));
        // A data row current: directly below it; the heading row current: at the end.
        list->setRow(1);
        items->setRow(1);
        p->cmdSelectItem_Click();
        QCOMPARE(col(list, ColName), (QStringList{"佛跳牆", "冷盤", "炒飯"}));
        QCOMPARE(list->row(), 2);
        list->setRow(0);
        items->setRow(2);
        p->cmdSelectItem_Click();
        QCOMPARE(col(list, ColName), (QStringList{"佛跳牆", "冷盤", "炒飯", "    海蜇"}));
        QCOMPARE(col(list, ColCost), (QStringList{"1200.00", "", "5.00", "1.67"}));

        // Select all replaces the list.
        p->cmdSelectAll_Click();
        QCOMPARE(col(list, ColName), col(items, ColName));
        QCOMPARE(list->rowOutlineLevel(3), 1);

        // Removing the heading takes its two members.
        list->setRow(1);
        p->cmdRemoveItem_Click();
        QCOMPARE(col(list, ColName), (QStringList{"佛跳牆", "炒飯"}));
        list->setRow(0);
        p->cmdRemoveItem_Click();
        QCOMPARE(list->rows(), 3);

        // Moves at the ends change nothing; numbers stay until numbered.
        list->setRow(1);
        p->cmdUp_Click();
        QCOMPARE(col(list, ColName), (QStringList{"佛跳牆", "炒飯"}));
        p->cmdDown_Click();
        QCOMPARE(col(list, ColName), (QStringList{"炒飯", "佛跳牆"}));
        QCOMPARE(list->row(), 2);
        p->cmdDown_Click();
        QCOMPARE(col(list, ColName), (QStringList{"炒飯", "佛跳牆"}));
        QCOMPARE(col(list, ColItemNo), (QStringList{"5", "4"}));
        p->cmdSetItemNo_Click();
        QCOMPARE(col(list, ColItemNo), (QStringList{"1", "2"}));

        // Memo: the row's memo in the box, typed text back into the row, a picked text appended.
        list->setRow(1);
        auto *remark = p->findChild<QLineEdit *>(QStringLiteral("txtItemRemark"));
        QCOMPARE(remark->text(), QStringLiteral("說明炒飯"));
        remark->setText(QStringLiteral("不要蔥 'x' 100%"));
        p->txtItemRemark_Change();
        QCOMPARE(list->textMatrix(1, ColDscp), QStringLiteral("不要蔥 'x' 100%"));
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("少辣"));
        p->cmdTrItemMemo_Click();
        QCOMPARE(list->textMatrix(1, ColDscp), QStringLiteral("不要蔥 'x' 100%/少辣"));
        QCOMPARE(remark->text(), list->textMatrix(1, ColDscp));
        QCOMPARE(dialogs->askedOf(QStringLiteral("pick")).value(0).title, QStringLiteral("選取項目"));
        p->cmdTrItemMemo_Click();   // left without a pick: unchanged
        QCOMPARE(list->textMatrix(1, ColDscp), QStringLiteral("不要蔥 'x' 100%/少辣"));

        // Cost report of the list: 5.00 + 1200.00 against 12,000 a table.
        amount = QStringLiteral("12,000");
        p->cmdCalcCost_Click();
        const auto msgs = dialogs->askedOf(QStringLiteral("msg"));
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0].text, QStringLiteral("點餐成本:1205\r\n點餐毛利:10795\r\n毛利率:89%"));
        QCOMPARE(msgs[0].seconds, 15);
    }

    void search_data() { testdb::AddKindRows(); }
    void search()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        auto p = page(false);
        FlexGrid *items = p->setItems();
        FlexGrid *list = p->bookingDishes();
        auto *find = p->findChild<QLineEdit *>(QStringLiteral("txtFindText"));
        chooseSet(*p, QStringLiteral("B"));
        p->cmdSelectAll_Click();

        // A name in two set menus is listed once, nothing added.
        find->setText(QStringLiteral("佛跳"));
        p->cmdFindItem_Click();
        QCOMPARE(col(items, ColName), (QStringList{"佛跳牆"}));
        // One distinct hit: added at the end of the list at once (the list's first row was current).
        QCOMPARE(col(list, ColName), (QStringList{"佛跳牆", "紅蟳米糕 O'Neil 50%", "佛跳牆"}));

        // The text is taken literally (quote and percent).
        list->setRow(1);
        find->setText(QStringLiteral("O'Neil 50%"));
        p->cmdFindItem_Click();
        QCOMPARE(col(list, ColName).last(), QStringLiteral("紅蟳米糕 O'Neil 50%"));

        // Several distinct hits: listed, none added.
        find->setText(QStringLiteral("米"));
        const int before = list->rows();
        p->cmdFindItem_Click();
        QCOMPARE(col(items, ColName), (QStringList{"紅蟳米糕 O'Neil 50%"}));
        QCOMPARE(list->rows(), before + 1);
        find->setText(QStringLiteral("海"));   // only "    海蜇" and none other
        p->cmdFindItem_Click();
        QCOMPARE(col(items, ColName), (QStringList{"    海蜇"}));

        // No hit: the confirmation window says so.
        find->setText(QStringLiteral("龍蝦"));
        p->cmdFindItem_Click();
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).value(0).text, QStringLiteral("沒有符合條件的項目"));
        // Blank text: nothing asked, nothing listed anew.
        dialogs->asked.clear();
        find->setText(QStringLiteral("   "));
        p->cmdFindItem_Click();
        QVERIFY(dialogs->asked.isEmpty());

        // Listing by name keeps repeated names and adds nothing.
        auto *listBox = p->findChild<QLineEdit *>(QStringLiteral("txtFindItem"));
        listBox->setText(QStringLiteral("佛跳牆"));
        const int rowsBefore = list->rows();
        p->txtFindItem_Enter();
        QCOMPARE(col(items, ColName), (QStringList{"佛跳牆", "佛跳牆"}));
        QCOMPARE(list->rows(), rowsBefore);
    }

    void picture_data() { testdb::AddKindRows(); }
    void picture()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        auto p = page(false);
        chooseSet(*p, QStringLiteral("A"));
        FlexGrid *items = p->setItems();
        auto *image = p->findChild<QLabel *>(QStringLiteral("Image1"));
        struct Case { int row; bool shown; const char *why; };
        const Case cases[] = {{2, true, "a picture in the folder"}, {3, false, "an unreadable file"},
                              {4, false, "a path outside the folder"}, {5, false, "a missing file"}, {1, false, "no picture"},
                              {2, true, "the picture again"}};
        for (const Case &c : cases) {
            items->setRow(c.row);
            QVERIFY2(p->imageFile().isEmpty() != c.shown, c.why);
            QVERIFY2(image->pixmap().isNull() != c.shown, c.why);
        }
        QVERIFY(p->imageFile().endsWith(QStringLiteral("/image/jelly.png")));
        QVERIFY(dialogs->asked.isEmpty());   // never an error box
    }

    void copiesAndSetPrice_data() { testdb::AddKindRows(); }
    void copiesAndSetPrice()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        auto p = page(true, QStringLiteral("y"));
        chooseSet(*p, QStringLiteral("A"));
        // The dishes (1,200) are worth more than a table at 1,000: status text and a 10-second warning.
        amount = QStringLiteral("1,000");
        p->cmdSelectAll_Click();
        QCOMPARE(messages, QStringLiteral("桌菜: 1,200"));
        const auto warn = dialogs->askedOf(QStringLiteral("msg"));
        QCOMPARE(warn.size(), 1);
        QCOMPARE(warn[0].text, QStringLiteral("桌菜: 1,200\r\n超過價格: 1,000"));
        QCOMPARE(warn[0].seconds, 10);
        // Amount 0: only the status text.
        amount = QStringLiteral("0");
        p->bookingDishes()->setRow(1);
        p->cmdRemoveItem_Click();
        QCOMPARE(dialogs->askedOf(QStringLiteral("msg")).size(), 1);

        // Leaving for the booking page: the list and the price code go over; opening takes fg1 back.
        FlexGrid fg1;
        fg1.setFormatString(qmp::DishGridHeading());
        fg1.setRows(1);
        QLineEdit priceCode;
        p->CopyToBooking(&fg1, &priceCode);
        QCOMPARE(priceCode.text(), QStringLiteral("A"));
        QCOMPARE(col(&fg1, ColName), col(p->bookingDishes(), ColName));
        QCOMPARE(fg1.rowOutlineLevel(1), 0);
        fg1.removeItem(1);
        p->TakeFromBooking(&fg1);
        QCOMPARE(col(p->bookingDishes(), ColName), (QStringList{"炒飯"}));
        QCOMPARE(col(p->bookingDishes(), ColCost), (QStringList{"5.00"}));

        // A lost stock connection: the list still works, costs stay empty, said once.
        p->costCache().connection()->close();
        messages.clear();
        chooseSet(*p, QStringLiteral("B"));
        QVERIFY(messages.contains(QStringLiteral("成本資料無法讀取")));
        QCOMPARE(col(p->setItems(), ColCost), (QStringList{"", ""}));
        messages.clear();
        chooseSet(*p, QStringLiteral("A"));
        QVERIFY(!messages.contains(QStringLiteral("成本資料無法讀取")));
        p->setItems()->setRow(1);
        p->cmdSelectItem_Click();
        QCOMPARE(p->bookingDishes()->rows(), 3);
    }
};

QTEST_MAIN(tst_uiMenuPage)
#include "tst_uiMenuPage.moc"
