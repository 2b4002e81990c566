// The menu catalogue's rules on both database kinds: cell edits (values, refusals,
// the dishes following a set's price code), adding and deleting set menus and
// dishes, item-code widening, picture names and the picture board.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/catalogue/MenuCatalogue.h"
#include "core/data/Schema.h"
#include "TestSupport.h"
#include <QDir>
#include <QImage>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <thread>
#include <tuple>

using namespace qmp::catalogue;
using Outcome = CellEdit::Outcome;

// Sheet and Outcome are used as test-data columns and in QFETCH, which need them registered as
// metatypes.
Q_DECLARE_METATYPE(Sheet)
Q_DECLARE_METATYPE(Outcome)

namespace {
QStringList kinds()
{
    return testdb::Kinds();
}

// Seeds a set with price 1000, as the editCell rows assume. Returns the RNo filled in by
// ADD_TRSET, or -1 if the insert failed.
qint64 addSet(const QString &code, const QString &name = QString())
{
    TrSetRecord r;
    r.PriceCode = code;
    r.SetName = name;
    r.Price = 1000;
    if (!ADD_TRSET(r, gvCnn))
        return -1;
    return r.RNo;
}

// Every seeded dish has kitchen K1, which the "dish kitchen same code" row relies on.
qint64 addDish(const QString &code, int no, const QString &name, const QString &img = QString())
{
    TrSetItemRecord r;
    r.PriceCode = code;
    r.ItemNo = no;
    r.ItemName = name;
    r.ImgFile = img;
    r.KPtype = QStringLiteral("K1");
    if (!ADD_TRSETITEM(r, gvCnn))
        return -1;
    return r.RNo;
}

// The table and column names are pasted into the SQL text because placeholders carry only values;
// the RNo is bound.
QVariant field(const QString &table, const QString &column, qint64 rno)
{
    return gvCnn.scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE RNo = ?"), {rno});
}

// Returns the dishes' current price codes in the same order as the given record numbers.
QStringList dishCodes(const QList<qint64> &rnos)
{
    QStringList out;
    for (qint64 r : rnos)
        out << field(QStringLiteral("TRSETITEM"), QStringLiteral("PriceCode"), r).toString();
    return out;
}
}

class tst_menucatalogue : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    // The kind whose database is open now; concurrentAddDish and failedStatement clear it so the
    // next useKind call reopens a fresh database.
    QString openKind;

    // One database per kind, opened when the kind changes (each test uses its own price codes).
    bool useKind(const QString &kind)
    {
        // Reuses the open connection for the same kind, so tests of one kind share one database
        // and rely on distinct price codes.
        if (openKind == kind && gvCnn.isOpen())
            return true;
        if (!testdb::OpenBookingDb(kind))
            return false;
        openKind = kind;
        return true;
    }

private slots:
    void initTestCase()
    {
        dialogs = InstallScriptedDialogs();
        const QString dir = testdb::TempDir();
        gvProgDir = dir + QStringLiteral("/prog");
        gvErrFile = dir + QStringLiteral("/QMP160.ERR");
        gvLogFile = dir + QStringLiteral("/QMP160.LOG");
        // The fish subfolder must exist before pictureBoard saves fish/p0.jpg, because
        // QImage::save does not create directories.
        QVERIFY(QDir().mkpath(PictureFolder() + QStringLiteral("fish")));
    }

    void priceCodeEditMovesDishes_data() { testdb::AddKindRows(); }
    void priceCodeEditMovesDishes()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        // Column 1 of the set sheet is the price code. The second PA1 set shares the same dishes,
        // because dishes belong to a code, not to a set row.
        const qint64 setA = addSet(QStringLiteral("PA1"));
        const qint64 twin = addSet(QStringLiteral("PA1"));   // shares the dishes of PA1
        const qint64 setB = addSet(QStringLiteral("PB1"));
        const QList<qint64> dishesA{addDish(QStringLiteral("PA1"), 1, QStringLiteral("冷盤")), addDish(QStringLiteral("PA1"), 2, QStringLiteral("魚翅"))};
        const qint64 dishB = addDish(QStringLiteral("PB1"), 1, QStringLiteral("甜湯"));

        // The typed text is trimmed. All dishes of the old code, including those the twin set
        // shared, move to the new code and get UpdDate stamped. Dishes of other codes, and the
        // twin row, stay as they were.
        const CellEdit r = EditCell(gvCnn, Sheet::Sets, setA, 1, QStringLiteral("PA1"), QStringLiteral(" PC1 "));
        QCOMPARE(r.outcome, Outcome::Written);
        QCOMPARE(r.text, QStringLiteral("PC1"));
        QCOMPARE(field(QStringLiteral("TRSET"), QStringLiteral("PriceCode"), setA).toString(), QStringLiteral("PC1"));
        QVERIFY(!field(QStringLiteral("TRSET"), QStringLiteral("UpdDate"), setA).isNull());
        // Every dish of the old code follows, also those the twin set shared; the twin keeps its code.
        QCOMPARE(dishCodes(dishesA), (QStringList{"PC1", "PC1"}));
        QVERIFY(!field(QStringLiteral("TRSETITEM"), QStringLiteral("UpdDate"), dishesA[0]).isNull());
        QCOMPARE(field(QStringLiteral("TRSET"), QStringLiteral("PriceCode"), twin).toString(), QStringLiteral("PA1"));
        QCOMPARE(dishCodes({dishB}), QStringList{"PB1"});
        QVERIFY(field(QStringLiteral("TRSETITEM"), QStringLiteral("UpdDate"), dishB).isNull());

        // A price code that does not fit: neither the set nor its dishes change.
        const CellEdit tooLong = EditCell(gvCnn, Sheet::Sets, setB, 1, QStringLiteral("PB1"), QString(21, QLatin1Char('X')));
        // A 21-character code is refused before anything is written, so the dishes keep PB1 as
        // well.
        QCOMPARE(tooLong.outcome, Outcome::Refused);
        QCOMPARE(field(QStringLiteral("TRSET"), QStringLiteral("PriceCode"), setB).toString(), QStringLiteral("PB1"));
        QCOMPARE(dishCodes({dishB}), QStringList{"PB1"});

        // A dish's own price code moves that dish alone.
        QCOMPARE(EditCell(gvCnn, Sheet::Dishes, dishesA[1], 1, QStringLiteral("PC1"), QStringLiteral("PB1")).outcome, Outcome::Written);
        QCOMPARE(dishCodes(dishesA), (QStringList{"PC1", "PB1"}));
    }

    // Sets columns used: 0 record number, 1 price code, 2 name, 5 price. Dishes columns used: 2
    // position, 3 name, 5 picture, 7 type, 8 kitchen, 9 item code, 11 created date. Refused rows
    // keep the seed value. Read-only rows are checked on the name column.
    void editCell_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Sheet>("sheet");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("shown");    // the cell text after the edit
        QTest::addColumn<QString>("stored");   // the column's value afterwards (CellText)
        const QString quoteName = QStringLiteral("王's \"特\" 宴 '');--");
        const QString hundred = QString(100, QChar(0x5BB4));   // 宴 x 100
        for (const QString &kind : kinds()) {
            // Row names are prefixed with the kind so they stay unique across kinds. The lambda
            // returns a pointer because an auto return type would copy the QTestData instead of
            // filling the registered row.
            auto row = [&](const char *name) { return &QTest::newRow(qPrintable(kind + QLatin1Char('/') + QLatin1String(name))); };
            // Set menus: the seed row holds name "舊名", price 1000.
            *row("set name with quotes") << kind << Sheet::Sets << 2 << quoteName << Outcome::Written << quoteName << quoteName;
            *row("set name trimmed") << kind << Sheet::Sets << 2 << QStringLiteral("  新名  ") << Outcome::Written << QStringLiteral("新名") << QStringLiteral("新名");
            *row("set name same text") << kind << Sheet::Sets << 2 << QStringLiteral("舊名") << Outcome::Unchanged << QStringLiteral("舊名") << QStringLiteral("舊名");
            *row("set name 100 characters") << kind << Sheet::Sets << 2 << hundred << Outcome::Written << hundred << hundred;
            *row("set name 101 characters") << kind << Sheet::Sets << 2 << hundred + QLatin1Char('x') << Outcome::Refused << hundred + QLatin1Char('x') << QStringLiteral("舊名");
            *row("set price grouped") << kind << Sheet::Sets << 5 << QStringLiteral("1,250") << Outcome::Written << QStringLiteral("1,250") << QStringLiteral("1250");
            *row("set price decimals") << kind << Sheet::Sets << 5 << QStringLiteral("99.5") << Outcome::Written << QStringLiteral("99.5") << QStringLiteral("99.5");
            *row("set price same number") << kind << Sheet::Sets << 5 << QStringLiteral("1000.00") << Outcome::Unchanged << QStringLiteral("1000.00") << QStringLiteral("1000");
            *row("set price not a number") << kind << Sheet::Sets << 5 << QStringLiteral("12元") << Outcome::Refused << QStringLiteral("12元") << QStringLiteral("1000");
            *row("set price too large") << kind << Sheet::Sets << 5 << QStringLiteral("1e20") << Outcome::Refused << QStringLiteral("1e20") << QStringLiteral("1000");
            *row("set record number") << kind << Sheet::Sets << 0 << QStringLiteral("5") << Outcome::Refused << QStringLiteral("舊名") << QStringLiteral("舊名");
            // Dishes: the seed row holds name "舊名", position 1, kitchen "K1".
            *row("dish name with quotes") << kind << Sheet::Dishes << 3 << quoteName << Outcome::Written << quoteName << quoteName;
            *row("dish position") << kind << Sheet::Dishes << 2 << QStringLiteral("7") << Outcome::Written << QStringLiteral("7") << QStringLiteral("7");
            *row("dish position negative") << kind << Sheet::Dishes << 2 << QStringLiteral("-1") << Outcome::Refused << QStringLiteral("-1") << QStringLiteral("1");
            *row("dish position fraction") << kind << Sheet::Dishes << 2 << QStringLiteral("2.5") << Outcome::Refused << QStringLiteral("2.5") << QStringLiteral("1");
            *row("dish position text") << kind << Sheet::Dishes << 2 << QStringLiteral("abc") << Outcome::Refused << QStringLiteral("abc") << QStringLiteral("1");
            *row("dish kitchen lower case") << kind << Sheet::Dishes << 8 << QStringLiteral("k2") << Outcome::Written << QStringLiteral("K2") << QStringLiteral("K2");
            *row("dish kitchen same code") << kind << Sheet::Dishes << 8 << QStringLiteral("k1") << Outcome::Unchanged << QStringLiteral("K1") << QStringLiteral("K1");
            *row("dish type") << kind << Sheet::Dishes << 7 << QStringLiteral("s1") << Outcome::Written << QStringLiteral("S1") << QStringLiteral("S1");
            *row("dish item code 12") << kind << Sheet::Dishes << 9 << QStringLiteral("ABCDEFGHIJ12") << Outcome::Written << QStringLiteral("ABCDEFGHIJ12") << QStringLiteral("ABCDEFGHIJ12");
            *row("dish item code 13") << kind << Sheet::Dishes << 9 << QStringLiteral("ABCDEFGHIJ123") << Outcome::Refused << QStringLiteral("ABCDEFGHIJ123") << QString();
            *row("dish picture below folder") << kind << Sheet::Dishes << 5 << QStringLiteral("fish/a.jpg") << Outcome::Written << QStringLiteral("fish/a.jpg") << QStringLiteral("fish/a.jpg");
            *row("dish picture outside folder") << kind << Sheet::Dishes << 5 << QStringLiteral("../../etc/passwd") << Outcome::Refused << QStringLiteral("../../etc/passwd") << QString();
            *row("dish picture absolute") << kind << Sheet::Dishes << 5 << QStringLiteral("/etc/passwd") << Outcome::Refused << QStringLiteral("/etc/passwd") << QString();
            *row("dish created date") << kind << Sheet::Dishes << 11 << QStringLiteral("2020/01/01") << Outcome::Refused << QStringLiteral("舊名") << QStringLiteral("舊名");
        }
    }
    // Each row seeds a fresh record under code E1, reads its current text with CellText as the old
    // value, applies the edit, then checks the outcome, the cell text, the stored value and the
    // UpdDate stamp.
    void editCell()
    {
        QFETCH(QString, kind);
        QFETCH(Sheet, sheet);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(Outcome, outcome);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QVERIFY(useKind(kind));
        const bool sets = sheet == Sheet::Sets;
        const QString table = sets ? QStringLiteral("TRSET") : QStringLiteral("TRSETITEM");
        const qint64 rno = sets ? addSet(QStringLiteral("E1"), QStringLiteral("舊名")) : addDish(QStringLiteral("E1"), 1, QStringLiteral("舊名"));
        QVERIFY(rno > 0);
        // The column a read-only edit is checked on: the name.
        const int checkCol = IsEditable(sheet, col) ? col : (sets ? 2 : 3);
        const QString column = QString::fromLatin1(Columns(sheet)[checkCol].field);
        const QString old = qmp::CellText(field(table, column, rno));
        const CellEdit r = EditCell(gvCnn, sheet, rno, col, old, typed);
        QCOMPARE(r.outcome, outcome);
        if (IsEditable(sheet, col))
            QCOMPARE(r.text, shown);
        QCOMPARE(qmp::CellText(field(table, column, rno)), stored);
        // Seed rows have no UpdDate, so it must be stamped exactly when the outcome is Written;
        // Unchanged and Refused leave it null.
        QCOMPARE(field(table, QStringLiteral("UpdDate"), rno).isNull(), outcome != Outcome::Written);
        if (outcome == Outcome::Refused)
            QVERIFY(!r.reason.isEmpty());
    }

    void addAndDeleteSet_data() { testdb::AddKindRows(); }
    void addAndDeleteSet()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        TrSetRecord rec;
        // A new set gets price code AA, description 每席特價, price 0, empty name, type and remark,
        // and a FileDate; AddSet fills rec.RNo.
        QVERIFY(AddSet(gvCnn, rec));
        QVERIFY(rec.RNo > 0);
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT PriceCode, SetName, SetDscp, SetType, Price, Remark, FileDate FROM TRSET WHERE RNo = ?"), {rec.RNo});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("AA"));
        QCOMPARE(q.value(1).toString(), QString());
        QCOMPARE(q.value(2).toString(), QStringLiteral("每席特價"));
        QCOMPARE(q.value(3).toString(), QString());
        QCOMPARE(q.value(4).toDouble(), 0.0);
        QCOMPARE(q.value(5).toString(), QString());
        QVERIFY(!q.value(6).isNull());

        // Deleting a set leaves its dishes.
        const qint64 set = addSet(QStringLiteral("D1"));
        const qint64 dish = addDish(QStringLiteral("D1"), 1, QStringLiteral("烤鴨"));
        // Deleting a set does not cascade: the dish of D1 keeps its code until DeleteDish removes
        // it.
        QVERIFY(DeleteSet(gvCnn, set));
        QVERIFY(!gvCnn.scalar(QStringLiteral("SELECT RNo FROM TRSET WHERE RNo = ?"), {set}).isValid());
        QCOMPARE(dishCodes({dish}), QStringList{"D1"});
        QVERIFY(DeleteDish(gvCnn, dish));
        QVERIFY(!gvCnn.scalar(QStringLiteral("SELECT RNo FROM TRSETITEM WHERE RNo = ?"), {dish}).isValid());
    }

    // Rows deleted meanwhile by another workstation: every change says it did not happen.
    void goneRowsAreNotWritten_data() { testdb::AddKindRows(); }
    void goneRowsAreNotWritten()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        const qint64 set = addSet(QStringLiteral("G1"));
        const qint64 dish = addDish(QStringLiteral("G1"), 1, QStringLiteral("雞湯"));
        gvCnn.exec(QStringLiteral("DELETE FROM TRSET WHERE RNo = ?"), {set});
        gvCnn.exec(QStringLiteral("DELETE FROM TRSETITEM WHERE RNo = ?"), {dish});
        const qint64 other = addDish(QStringLiteral("G1"), 2, QStringLiteral("別的"));
        // Covers a name edit, a price-code edit and a dish name edit on rows deleted beforehand.
        // Each must report Failed with the record number in the reason.
        for (const auto &[sheet, rno, col, old, typed] : {std::tuple{Sheet::Sets, set, 2, QString(), QStringLiteral("新名")},
                                                        std::tuple{Sheet::Sets, set, 1, QStringLiteral("G1"), QStringLiteral("G2")},
                                                        std::tuple{Sheet::Dishes, dish, 3, QStringLiteral("雞湯"), QStringLiteral("魚湯")}}) {
            const CellEdit r = EditCell(gvCnn, sheet, rno, col, old, typed);
            QCOMPARE(r.outcome, Outcome::Failed);
            QVERIFY(r.reason.contains(QString::number(rno)));
        }
        // The set row is gone, so its price-code edit must not move the dishes of G1 that still
        // exist.
        QCOMPARE(dishCodes({other}), QStringList{"G1"}); // the failed price-code change moved nothing
        QVERIFY(!DeleteSet(gvCnn, set));
        QVERIFY(gvMsg.contains(QString::number(set)));
        QVERIFY(!DeleteDish(gvCnn, dish));
        QVERIFY(gvMsg.contains(QString::number(dish)));
        QVERIFY(!SetDishPicture(gvCnn, dish, QStringLiteral("soup.jpg")));
        // Failures come back through return values and gvMsg: no transaction is left open and no
        // dialog is shown.
        QVERIFY(!gvCnn.inTransaction());
        QVERIFY(dialogs->asked.isEmpty());
    }

    // The window showed an old price code (another workstation changed it meanwhile): the
    // dishes that move are those of the code stored now.
    void priceCodeEditFromStaleCode_data() { testdb::AddKindRows(); }
    void priceCodeEditFromStaleCode()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        const qint64 set = addSet(QStringLiteral("S1"));
        const QList<qint64> dishes{addDish(QStringLiteral("S1"), 1, QStringLiteral("前菜")), addDish(QStringLiteral("S1"), 2, QStringLiteral("主菜"))};
        // The old text passed in is S0, but the set stores S1; the dishes that move are those
        // under the stored S1, not under the displayed code.
        const CellEdit r = EditCell(gvCnn, Sheet::Sets, set, 1, QStringLiteral("S0"), QStringLiteral("S2"));
        QCOMPARE(r.outcome, Outcome::Written);
        QCOMPARE(field(QStringLiteral("TRSET"), QStringLiteral("PriceCode"), set).toString(), QStringLiteral("S2"));
        QCOMPARE(dishCodes(dishes), (QStringList{"S2", "S2"}));
    }

    // Two workstations adding dishes to one set at the same time get different positions.
    void concurrentAddDish_data() { testdb::AddKindRows(); }
    void concurrentAddDish()
    {
        QFETCH(QString, kind);
        // Opens a fresh database of its own and clears openKind so the next useKind reopens.
        QVERIFY(testdb::OpenBookingDb(kind));
        openKind.clear();
        const QString cs = gvCnn.connectionString();
        constexpr int perWorker = 25;
        std::atomic<int> failures{0};
        auto work = [&](int id) {
            // Each thread opens its own connection under a distinct name, since a Qt SQL
            // connection may only be used from the thread that created it.
            DbConn c(QStringLiteral("adddish_%1").arg(id));
            if (!c.open(cs)) {
                ++failures;
                return;
            }
            for (int i = 0; i < perWorker; ++i) {
                TrSetItemRecord rec;
                if (!AddDish(c, QStringLiteral("C1"), rec))
                    ++failures;
            }
        };
        std::thread a(work, 1), b(work, 2);
        a.join();
        b.join();
        QCOMPARE(failures.load(), 0);
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT ItemNo FROM TRSETITEM WHERE PriceCode = 'C1' ORDER BY ItemNo"));
        QList<int> positions;
        while (q.next())
            positions << q.value(0).toInt();
        QList<int> expected;
        for (int i = 1; i <= 2 * perWorker; ++i)
            expected << i;
        // Fifty inserts across both workers must give positions 1..50 with no duplicate and no
        // gap, so AddDish must pick the next position without racing the other workstation.
        QCOMPARE(positions, expected);
    }

    void addDishPosition_data() { testdb::AddKindRows(); }
    void addDishPosition()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        TrSetItemRecord first;
        // A first dish of a new code gets position 1, kitchen K1 and an empty name.
        QVERIFY(AddDish(gvCnn, QStringLiteral("N1"), first));
        QCOMPARE(qmp::Val(field(QStringLiteral("TRSETITEM"), QStringLiteral("ItemNo"), first.RNo)), 1.0);
        QCOMPARE(field(QStringLiteral("TRSETITEM"), QStringLiteral("KPtype"), first.RNo).toString(), QStringLiteral("K1"));
        QCOMPARE(field(QStringLiteral("TRSETITEM"), QStringLiteral("ItemName"), first.RNo).toString(), QString());
        // The next position follows the highest, not the count; another set does not count.
        QCOMPARE(EditCell(gvCnn, Sheet::Dishes, first.RNo, 2, QStringLiteral("1"), QStringLiteral("7")).outcome, Outcome::Written);
        addDish(QStringLiteral("N2"), 40, QStringLiteral("別的"));
        TrSetItemRecord second;
        QVERIFY(AddDish(gvCnn, QStringLiteral("N1"), second));
        QCOMPARE(qmp::Val(second.ItemNo), 8.0);
        QCOMPARE(qmp::Val(field(QStringLiteral("TRSETITEM"), QStringLiteral("ItemNo"), second.RNo)), 8.0);
        QCOMPARE(field(QStringLiteral("TRSETITEM"), QStringLiteral("PriceCode"), second.RNo).toString(), QStringLiteral("N1"));
        QVERIFY(!gvCnn.inTransaction());
    }

    void widenItemCode_data() { testdb::AddKindRows(); }
    void widenItemCode()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        // Only on PostgreSQL are the item-code columns narrowed to 6 first, to stand for an older
        // database.
        if (gvCnn.isPg()) {
            // A database made when the code held fewer characters.
            gvCnn.exec(QStringLiteral("ALTER TABLE TRSETITEM ALTER COLUMN ITEMCODE TYPE varchar(6)"));
            gvCnn.exec(QStringLiteral("ALTER TABLE RSVTRITEM ALTER COLUMN ITEMCODE TYPE varchar(6)"));
        }
        // The second call must find the columns already wide and change nothing; PostgreSQL folds
        // unquoted names to lower case, hence the lower-case names in the catalogue query.
        WidenItemCode(gvCnn);
        WidenItemCode(gvCnn);   // running it again changes nothing and raises nothing
        if (gvCnn.isPg()) {
            for (const char *t : {"trsetitem", "rsvtritem"})
                QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                                     "WHERE table_name = ? AND column_name = 'itemcode'"),
                                      {QString::fromLatin1(t)})
                             .toInt(),
                         12);
        }
        const qint64 dish = addDish(QStringLiteral("W1"), 1, QStringLiteral("蝦"));
        // A 12-character code is then accepted and stored whole.
        QCOMPARE(EditCell(gvCnn, Sheet::Dishes, dish, 9, QString(), QStringLiteral("123456789012")).outcome, Outcome::Written);
        QCOMPARE(field(QStringLiteral("TRSETITEM"), QStringLiteral("ItemCode"), dish).toString(), QStringLiteral("123456789012"));
    }

    void failedStatement_data() { testdb::AddKindRows(); }
    void failedStatement()
    {
        QFETCH(QString, kind);
        // A database of its own: the dish table goes missing.
        QVERIFY(testdb::OpenBookingDb(kind));
        openKind.clear();
        const qint64 set = addSet(QStringLiteral("F1"));
        const qint64 dish = addDish(QStringLiteral("F1"), 1, QStringLiteral("湯"));
        // The table is dropped on a database used by this test alone, so later tests reopen
        // through useKind.
        QMP_REQUIRE_THROWAWAY(gvCnn);
        gvCnn.exec(QStringLiteral("DROP TABLE TRSETITEM"));
        // With the dish table gone, the name edit fails, but the returned text is still the
        // trimmed input.
        const CellEdit d = EditCell(gvCnn, Sheet::Dishes, dish, 3, QStringLiteral("湯"), QStringLiteral(" 羹 "));
        QCOMPARE(d.outcome, Outcome::Failed);
        QCOMPARE(d.text, QStringLiteral("羹"));
        QVERIFY(!d.reason.isEmpty());
        // The set's price code and its dishes change together or not at all.
        const CellEdit s = EditCell(gvCnn, Sheet::Sets, set, 1, QStringLiteral("F1"), QStringLiteral("F2"));
        QCOMPARE(s.outcome, Outcome::Failed);
        QCOMPARE(field(QStringLiteral("TRSET"), QStringLiteral("PriceCode"), set).toString(), QStringLiteral("F1"));
        QVERIFY(!gvCnn.inTransaction());
        // Adding a dish fails without leaving a transaction open.
        TrSetItemRecord rec;
        QVERIFY(!AddDish(gvCnn, QStringLiteral("F1"), rec));
        QVERIFY(!gvCnn.inTransaction());
        // The connection stays usable after the failures: a plain set name edit still writes.
        QCOMPARE(EditCell(gvCnn, Sheet::Sets, set, 2, QString(), QStringLiteral("仍可修改")).outcome, Outcome::Written);
    }

    // Paths under the picture folder keep their relative part. A Windows path is cut after its
    // IMAGE folder. Any other path keeps only its file name, even if a folder is named images or
    // the file name contains image. A name that climbs out or holds a control character gives an
    // empty result.
    void storedPictureName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        QTest::newRow("picture folder") << PictureFolder() + QStringLiteral("a.jpg") << QStringLiteral("a.jpg");
        QTest::newRow("subfolder") << PictureFolder() + QStringLiteral("fish/b.jpg") << QStringLiteral("fish/b.jpg");
        QTest::newRow("windows path") << QStringLiteral("C:\\QMP\\DAT\\IMAGE\\soup\\c.bmp") << QStringLiteral("soup/c.bmp");
        QTest::newRow("elsewhere") << QStringLiteral("/home/chef/Pictures/d.jpg") << QStringLiteral("d.jpg");
        QTest::newRow("folder images is not image") << QStringLiteral("/srv/images/e.jpg") << QStringLiteral("e.jpg");
        QTest::newRow("image in the file name") << QStringLiteral("/tmp/myimage.jpg") << QStringLiteral("myimage.jpg");
        QTest::newRow("climbs out") << QStringLiteral("/x/image/../../etc/passwd") << QString();
        QTest::newRow("control character") << QStringLiteral("/x/image/a\nb.jpg") << QString();
    }
    void storedPictureName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        QCOMPARE(StoredPictureName(chosen), stored);
        // Every non-empty stored name must map back to the same file under the picture folder.
        if (!stored.isEmpty())
            QCOMPARE(PicturePath(stored), PictureFolder() + stored);
    }

    // Backslashes become slashes. Shell-like text is only a file name. Parent steps, absolute
    // paths and drive prefixes give an empty path.
    void picturePathStaysInFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("backslashes") << QStringLiteral("fish\\a.jpg") << QStringLiteral("fish/a.jpg");
        QTest::newRow("shell text stays a name") << QStringLiteral("$(touch x);a.jpg") << QStringLiteral("$(touch x);a.jpg");
        QTest::newRow("parent") << QStringLiteral("..\\..\\a.jpg") << QString();
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QString();
        QTest::newRow("drive") << QStringLiteral("C:a.jpg") << QString();
    }
    void picturePathStaysInFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(PicturePath(name), path.isEmpty() ? QString() : PictureFolder() + path);
    }

    void setDishPicture_data() { testdb::AddKindRows(); }
    void setDishPicture()
    {
        QFETCH(QString, kind);
        QVERIFY(useKind(kind));
        const qint64 dish = addDish(QStringLiteral("G1"), 1, QStringLiteral("魚"));
        // A quote in the name is stored verbatim and UpdDate is stamped. An absolute path is
        // refused and the previous name stays.
        QVERIFY(SetDishPicture(gvCnn, dish, QStringLiteral("fish/it's.jpg")));
        QCOMPARE(field(QStringLiteral("TRSETITEM"), QStringLiteral("ImgFile"), dish).toString(), QStringLiteral("fish/it's.jpg"));
        QVERIFY(!field(QStringLiteral("TRSETITEM"), QStringLiteral("UpdDate"), dish).isNull());
        QVERIFY(!SetDishPicture(gvCnn, dish, QStringLiteral("/etc/passwd")));
        QCOMPARE(field(QStringLiteral("TRSETITEM"), QStringLiteral("ImgFile"), dish).toString(), QStringLiteral("fish/it's.jpg"));
    }

    void pictureBoard()
    {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(PictureFolder() + QStringLiteral("fish/p0.jpg")));
        QVERIFY(img.save(PictureFolder() + QStringLiteral("p2.bmp")));
        QVector<DishPicture> dishes;
        for (int i = 0; i < 20; ++i)
            dishes.push_back({QStringLiteral("菜%1").arg(i), QStringLiteral("說明%1").arg(i), QString()});
        dishes[0].imgFile = QStringLiteral("fish\\p0.jpg");
        dishes[1].imgFile = QStringLiteral("missing.jpg");
        dishes[2].imgFile = QStringLiteral("p2.bmp");
        dishes[3].imgFile = QStringLiteral("../prog/p2.bmp");
        dishes[19].imgFile = QStringLiteral("p2.bmp");   // beyond the board
        // One frame per board slot, whatever the number of dishes. A missing file and a name that
        // leaves the folder both give an empty path, while captions and descriptions still come
        // through. Dish 19 lies beyond the board, and an empty list gives no frames.
        const QVector<BoardFrame> frames = PictureBoard(dishes);
        QCOMPARE(frames.size(), BoardSize);
        QCOMPARE(frames[0].path, PictureFolder() + QStringLiteral("fish/p0.jpg"));
        QCOMPARE(frames[1].path, QString());
        QCOMPARE(frames[2].path, PictureFolder() + QStringLiteral("p2.bmp"));
        QCOMPARE(frames[3].path, QString());
        QCOMPARE(frames[17].caption, QStringLiteral("菜17"));
        QCOMPARE(frames[17].description, QStringLiteral("說明17"));
        QVERIFY(PictureBoard({}).isEmpty());
    }
};

QTEST_MAIN(tst_menucatalogue)
#include "tst_menucatalogue.moc"
