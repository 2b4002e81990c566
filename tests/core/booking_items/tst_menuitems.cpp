// The booking's dish list: where a selected dish goes, removing a combo heading with its
// members, moving at the ends, numbering after moves, memo texts and the name search; and
// the catalogue reads behind the menu page on both database kinds.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/booking_items/MenuItems.h"
#include "TestSupport.h"
#include "core/data/fdDEPTNOTE.h"
#include "core/data/fdRSVTRITEM.h"
#include "core/data/fdTRSETITEM.h"
#include <QTest>

using namespace qmp::menu;

namespace {
// A list from "name:kind" texts; item numbers 10, 20, 30 ... so that numbering shows.
DishList listOf(const QStringList &specs)
{
    DishList l;
    int no = 10;
    for (const QString &s : specs) {
        // A spec without a colon yields an empty kind, because value(1) falls back to an empty
        // string.
        const QStringList p = s.split(QLatin1Char(':'));
        DishRow r = MakeDishRow({});
        r[ColItemNo] = QString::number(no);
        no += 10;
        r[ColName] = p.value(0);
        r[ColType] = p.value(1);
        l << r;
    }
    return l;
}

// Trimming lets indented members compare by their bare names.
QStringList namesOf(const DishList &l)
{
    QStringList out;
    for (const DishRow &r : l)
        out << r[ColName].trimmed();
    return out;
}

QStringList column(const DishList &l, int col)
{
    QStringList out;
    for (const DishRow &r : l)
        out << r[col];
    return out;
}

// Each dish is added through ADD_TRSETITEM, and gvMsg explains any failed insert.
void addDish(const QString &code, int no, const QString &name, const QString &kind, const QString &img = QString(),
             const QString &remark = QString(), const QString &itemCode = QString())
{
    TrSetItemRecord r;
    r.PriceCode = code;
    r.ItemNo = no;
    r.ItemName = name;
    r.ItemType = kind;
    r.ImgFile = img;
    r.Remark = remark;
    r.ItemCode = itemCode;
    QVERIFY2(ADD_TRSETITEM(r, gvCnn), qPrintable(gvMsg));
}
}

class tst_menuitems : public QObject
{
    Q_OBJECT
private slots:
    // The insert position is current + 1. When there is no current row (-1) or it lies past the
    // end, the dish is appended at size.
    void insertBelow_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty list, no current row") << 0 << -1 << 0;
        QTest::newRow("no current row appends") << 3 << -1 << 3;
        QTest::newRow("first row current: directly below") << 3 << 0 << 1;
        QTest::newRow("middle row current") << 3 << 1 << 2;
        QTest::newRow("last row current") << 3 << 2 << 3;
        QTest::newRow("stale current row past the end appends") << 3 << 7 << 3;
    }
    void insertBelow()
    {
        QFETCH(int, size);
        QFETCH(int, current);
        QFETCH(int, expected);
        // mid(0, size) takes the first size names, so size 0 gives an empty list.
        DishList l = listOf(QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}.mid(0, size));
        // The dish is built from just an item number and a name, which contains a quote, a percent
        // sign and a supplementary character. It must still come back padded to DishCols.
        const DishRow dish = MakeDishRow({QStringLiteral("9"), QStringLiteral("新菜 '50%' 𠀋")});
        QCOMPARE(InsertBelow(l, current, dish), expected);
        QCOMPARE(l.size(), size + 1);
        QCOMPARE(l[expected], dish);
        QCOMPARE(l[expected].size(), int(DishCols));
    }

    // A heading of kind S1, matched in either case, also removes the rows after it whose kind is
    // exactly "S2", stopping at the first row of any other kind. A plain dish or a member removes
    // only itself, and an index of -1 or past the end removes nothing.
    void removeWithMembers_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("left");
        const QStringList combo{"前菜:", "拼盤:S1", "海蜇:S2", "烏魚子:S2", "魚翅:", "甜湯:S2"};
        QTest::newRow("plain dish alone") << combo << 0 << QStringList{"拼盤", "海蜇", "烏魚子", "魚翅", "甜湯"};
        QTest::newRow("heading takes its members up to the next other row")
            << combo << 1 << QStringList{"前菜", "魚翅", "甜湯"};
        QTest::newRow("a member alone") << combo << 2 << QStringList{"前菜", "拼盤", "烏魚子", "魚翅", "甜湯"};
        QTest::newRow("heading as the last row removes only itself")
            << QStringList{"前菜:", "拼盤:S1"} << 1 << QStringList{"前菜"};
        QTest::newRow("heading in lower case still takes members")
            << QStringList{"拼盤:s1", "海蜇:S2", "魚翅:"} << 0 << QStringList{"魚翅"};
        QTest::newRow("member in lower case is not taken (exact S2)")
            << QStringList{"拼盤:S1", "海蜇:s2", "魚翅:"} << 0 << QStringList{"海蜇", "魚翅"};
        QTest::newRow("heading followed by members to the end")
            << QStringList{"前菜:", "拼盤:S1", "海蜇:S2", "烏魚子:S2"} << 1 << QStringList{"前菜"};
        QTest::newRow("no current row: nothing") << combo << -1 << QStringList{"前菜", "拼盤", "海蜇", "烏魚子", "魚翅", "甜湯"};
        QTest::newRow("past the end: nothing") << combo << 6 << QStringList{"前菜", "拼盤", "海蜇", "烏魚子", "魚翅", "甜湯"};
    }
    void removeWithMembers()
    {
        QFETCH(QStringList, list);
        QFETCH(int, index);
        QFETCH(QStringList, left);
        DishList l = listOf(list);
        const int removed = RemoveWithMembers(l, index);
        QCOMPARE(namesOf(l), left);
        // The return value is the count removed. Removing the heading at index 1 of the six-row
        // combo leaves three rows, so three are removed: the heading and two members.
        QCOMPARE(removed, int(list.size() - left.size()));
    }

    // A move swaps the row with its neighbour and updates the index passed by reference. At either
    // end, or with index -1, it returns false and leaves both the list and the index unchanged.
    void moves_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("newIndex");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("up on the first row") << true << 0 << false << 0 << QStringList{"甲", "乙", "丙"};
        QTest::newRow("up on the second row") << true << 1 << true << 0 << QStringList{"乙", "甲", "丙"};
        QTest::newRow("up on the last row") << true << 2 << true << 1 << QStringList{"甲", "丙", "乙"};
        QTest::newRow("down on the last row") << false << 2 << false << 2 << QStringList{"甲", "乙", "丙"};
        QTest::newRow("down on the first row") << false << 0 << true << 1 << QStringList{"乙", "甲", "丙"};
        QTest::newRow("down with no current row") << false << -1 << false << -1 << QStringList{"甲", "乙", "丙"};
        QTest::newRow("up with no current row") << true << -1 << false << -1 << QStringList{"甲", "乙", "丙"};
    }
    void moves()
    {
        QFETCH(bool, up);
        QFETCH(int, index);
        QFETCH(bool, moved);
        QFETCH(int, newIndex);
        QFETCH(QStringList, order);
        DishList l = listOf({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        int i = index;
        QCOMPARE(up ? MoveUp(l, i) : MoveDown(l, i), moved);
        QCOMPARE(i, newIndex);
        QCOMPARE(namesOf(l), order);
    }

    // Item numbers travel with their dishes until the list is numbered again.
    void numberingAfterMoves()
    {
        // Moving 丁 (number 40) up twice gives the numbers 10, 40, 20, 30. Renumber then assigns 1
        // to 4 by position without reordering.
        DishList l = listOf({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")});
        int i = 3;
        QVERIFY(MoveUp(l, i));
        QVERIFY(MoveUp(l, i));
        QCOMPARE(namesOf(l), (QStringList{"甲", "丁", "乙", "丙"}));
        QCOMPARE(column(l, ColItemNo), (QStringList{"10", "40", "20", "30"}));
        Renumber(l);
        QCOMPARE(column(l, ColItemNo), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(namesOf(l), (QStringList{"甲", "丁", "乙", "丙"}));
    }

    // The existing memo is trimmed, and blanks count as none. A picked text is joined with "/",
    // and an empty pick leaves the memo as it was. A 500-character memo is not cut.
    void combineMemo_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("result");
        QTest::newRow("no memo yet") << "" << "少辣" << "少辣";
        QTest::newRow("blanks only count as none") << "   " << "少辣" << "少辣";
        QTest::newRow("appended with a slash, trimmed") << " 不要蔥 " << "少辣" << "不要蔥/少辣";
        QTest::newRow("cancelled pick leaves the memo") << "不要蔥" << "" << "不要蔥";
        QTest::newRow("quotes and percent kept") << "O'Neil 50%" << "\"全素\"" << "O'Neil 50%/\"全素\"";
        const QString longMemo = QString(500, QChar(0x7897)) + QStringLiteral("𠀋");
        QTest::newRow("500 characters and a rare character kept") << longMemo << "少辣" << longMemo + QStringLiteral("/少辣");
    }
    void combineMemo()
    {
        QFETCH(QString, existing);
        QFETCH(QString, picked);
        QFETCH(QString, result);
        QCOMPARE(CombineMemo(existing, picked), result);
    }

    void displayNameAndDistinct()
    {
        // Members of kind S2, in either case, get four leading spaces. An already indented name is
        // not indented again, and S1 names stay flush.
        QCOMPARE(DisplayName(QStringLiteral("海蜇"), QStringLiteral("s2")), QStringLiteral("    海蜇"));
        QCOMPARE(DisplayName(QStringLiteral("    海蜇"), QStringLiteral("S2")), QStringLiteral("    海蜇"));
        QCOMPARE(DisplayName(QStringLiteral("海蜇"), QStringLiteral("S1")), QStringLiteral("海蜇"));
        DishList hits = listOf({QStringLiteral("佛跳牆"), QStringLiteral("佛跳牆"), QStringLiteral("    佛跳牆:S2"), QStringLiteral("紅燒佛跳牆")});
        hits[0][ColDscp] = QStringLiteral("first");
        // DistinctNames keeps the first row of each exact name in list order. Leading spaces
        // count, so "    佛跳牆" stays separate, and the kept first row still carries "first".
        const DishList d = DistinctNames(hits);
        QCOMPARE(column(d, ColName), (QStringList{"佛跳牆", "    佛跳牆", "紅燒佛跳牆"}));
        QCOMPARE(d[0][ColDscp], QStringLiteral("first"));
    }

    // ---- reads on both kinds -------------------------------------------------------------

    void reads_data() { testdb::AddKindRows(); }
    void reads()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        const QString longName = QString(90, QChar(0x7897));   // a name near the column's 100 characters
        addDish(QStringLiteral("A"), 2, QStringLiteral("海蜇"), QStringLiteral("S2"), QStringLiteral("a/jelly.png"), QStringLiteral("80"));
        addDish(QStringLiteral("A"), 1, QStringLiteral("冷盤"), QStringLiteral("S1"));
        addDish(QStringLiteral("A"), 10, QStringLiteral("佛跳牆 50%"), QString(), QStringLiteral("fo.jpg"), QStringLiteral("1200元"), QStringLiteral("FO01"));
        addDish(QStringLiteral("B"), 1, QStringLiteral("佛跳牆 50%"), QString(), QStringLiteral("fo2.jpg"), QStringLiteral("900"), QStringLiteral("FO01"));
        addDish(QStringLiteral("B"), 2, QStringLiteral("佛跳牆 500"), QString());
        addDish(QStringLiteral("B"), 3, QStringLiteral("O'Neil 𠀋") + longName, QString());

        // A set menu in item-number order (numbers, not texts), members indented.
        const DishList a = SetItemsOf(gvCnn, QStringLiteral("A"));
        // Dishes are ordered numerically by item number, 1, 2, 10; a text order would put 10
        // before 2. 海蜇, of kind S2, comes back indented.
        QCOMPARE(column(a, ColName), (QStringList{"冷盤", "    海蜇", "佛跳牆 50%"}));
        QCOMPARE(column(a, ColItemNo), (QStringList{"1", "2", "10"}));
        QCOMPARE(a[1][ColImgFile], QStringLiteral("a/jelly.png"));
        QCOMPARE(a[2][ColCode], QStringLiteral("FO01"));
        QCOMPARE(a[2][ColRemark], QStringLiteral("1200元"));
        QCOMPARE(a[0].size(), int(DishCols));

        // The name search takes the text literally: "%" is no wildcard; quotes and rare characters match.
        QCOMPARE(column(ItemsNamed(gvCnn, QStringLiteral("50%")), ColName), (QStringList{"佛跳牆 50%", "佛跳牆 50%"}));
        // The catalogue holds three 佛跳牆 dishes: two named "佛跳牆 50%" and one "佛跳牆 500". Searching
        // "50%" matches only the first two, so "%" matches only itself, and DistinctNames reduces
        // the three hits to two names.
        QCOMPARE(column(DistinctNames(ItemsNamed(gvCnn, QStringLiteral("佛跳牆"))), ColName), (QStringList{"佛跳牆 50%", "佛跳牆 500"}));
        // The long name returns whole, and "_" in the next line matches nothing, so it is not a
        // one-character wildcard.
        QCOMPARE(ItemsNamed(gvCnn, QStringLiteral("O'Neil 𠀋")).value(0).value(ColName), QStringLiteral("O'Neil 𠀋") + longName);
        QVERIFY(ItemsNamed(gvCnn, QStringLiteral("_")).isEmpty());

        // A past booking's dishes with the catalogue pictures of their names, and its general note.
        const QString code = QStringLiteral("202601-0001");
        // Three booking dishes get item numbers 1 to 3; the indented one is stored as kind S2.
        int no = 1;
        for (const QString &n : {QStringLiteral("佛跳牆 50%"), QStringLiteral("    海蜇"), QStringLiteral("自備蛋糕")}) {
            RsvTrItemRecord r;
            r.RSVCODE = code;
            r.ItemNo = no++;
            r.ItemName = n;
            r.ItemType = n.startsWith(u' ') ? QStringLiteral("S2") : QString();
            r.DscpName = QStringLiteral("少辣");
            QVERIFY2(ADD_RSVTRITEM(r, gvCnn), qPrintable(gvMsg));
        }
        // All three dishes come back. "佛跳牆 50%" gets fo.jpg rather than B's fo2.jpg. The indented
        // "    海蜇" finds no picture even though 海蜇 has one, and 自備蛋糕 is not in the catalogue.
        const DishList past = BookingDishesWithPictures(gvCnn, code);
        QCOMPARE(past.size(), 3);
        QCOMPARE(column(past, ColImgFile), (QStringList{"fo.jpg", "", ""}));
        QCOMPARE(past[0][ColDscp], QStringLiteral("少辣"));
        QVERIFY(BookingDishesWithPictures(gvCnn, QStringLiteral("nope")).isEmpty());

        QCOMPARE(GeneralNoteOf(gvCnn, code), QString());
        // Both notes have DeptName NOTE, but only the one whose DeptNo is NOTE supplies the
        // general note.
        for (const auto &[no_, name, rmk] : {std::tuple{"KIT", "NOTE", "廚房"}, std::tuple{"NOTE", "NOTE", "新娘吃素 100%"}}) {
            DeptNoteRecord n;
            n.RsvCode = code;
            n.DeptNo = QString::fromUtf8(no_);
            n.DeptName = QString::fromUtf8(name);
            n.DeptRmk = QString::fromUtf8(rmk);
            QVERIFY2(ADD_DEPTNOTE(n, gvCnn), qPrintable(gvMsg));
        }
        QCOMPARE(GeneralNoteOf(gvCnn, code), QStringLiteral("新娘吃素 100%"));

        // Catalogue prices by dish code: the first dish of a code, its remark read as a number.
        const auto prices = CataloguePricesCents(gvCnn, {QStringLiteral("FO01"), QStringLiteral("NONE"), QString()});
        // Of the two FO01 dishes, A's remark "1200元" is used: it is read as 1200 despite the
        // trailing character, giving 120000 cents. B's 900 is ignored.
        QCOMPARE(prices.value(QStringLiteral("FO01")), qint64(120000));
        QVERIFY(!prices.contains(QStringLiteral("NONE")));
        // A code that is not in the batch result reads as 0 in a single lookup.
        QCOMPARE(CataloguePriceCents(gvCnn, QStringLiteral("NONE")), qint64(0));
    }
};

QTEST_GUILESS_MAIN(tst_menuitems)
#include "tst_menuitems.moc"
