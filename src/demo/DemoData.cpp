/*
 * Builds a complete demo site: its folders, the IDPARAM.INI parameter file and four databases
 * (messages, rights, stock and booking). Each database is created from its schema and filled only
 * when its first table is empty. FillDemoBookingDb writes areas, halls, codes, parameters,
 * auspicious days, set menus, equipment, note templates, customers and bookings in one
 * transaction, then calls FillDemoChildren and FillDemoQueryData. A seeded generator keeps the
 * content the same for one seed and date, while FileDate stamps take the current time. Occupying
 * bookings never share a hall family, day and slot, and the TR counters in xxNO are set past the
 * generated codes.
 */
#include "demo/DemoData.h"
#include "demo/DemoChildren.h"
#include "demo/DemoQueryData.h"
#include "demo/DemoStock.h"
#include "demo/DemoTemplates.h"
#include "core/data/DbConn.h"
#include "core/data/Messages.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/base/Logs.h"
#include "core/app/Passwords.h"
#include "core/data/Schema.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <vector>

namespace qmp {

// Each user is id, group, plain password and name. FillDemoRights hashes the password before
// storing it, and the group must match a GrpID in the rights rows.
const DemoUser kDemoUsers[] = {
    {"admin", "ADMIN", "admin460", "系統管理員"},
    {"sales1", "SALES", "sales460", "王美玲"},
    {"sales2", "SALES", "sales460", "陳志明"},
    {"sales3", "SALES", "sales460", "林雅婷"},
    {"mgr1", "MGR1", "mgr460", "張經理"},
};
const int kDemoUserCount = int(sizeof(kDemoUsers) / sizeof(kDemoUsers[0]));

namespace {
using Row = std::vector<std::pair<const char *, QVariant>>;

// Builds one parameterised INSERT from the column and value pairs in row order. Table and column
// names go into the SQL text as they are, and the values are bound through the ? marks.
void insert(DbConn &c, const QString &table, const Row &row)
{
    QStringList cols, marks;
    QVariantList values;
    for (const auto &[col, v] : row) {
        cols << QString::fromLatin1(col);
        marks << QStringLiteral("?");
        values << v;
    }
    c.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
               + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
           values);
}

QString u(const char *s) { return QString::fromUtf8(s); }

// parent names another hall in kHalls, or is empty for a top hall. area must be one of the AreaNo
// values inserted into TBLAREA.
struct Hall { const char *name; const char *area; int seats; const char *parent; };
// The order sets TblNo, and the parent links form the families used by familyOf, for example 國際A1廳
// under 國際A廳 under 國際廳.
const Hall kHalls[] = {
    {"國際廳", "A", 600, ""},
    {"國際A廳", "A", 240, "國際廳"},
    {"國際B廳", "A", 200, "國際廳"},
    {"國際C廳", "A", 160, "國際廳"},
    {"國際A1廳", "A", 120, "國際A廳"},
    {"國際A2廳", "A", 120, "國際A廳"},
    {"金龍廳", "B", 360, ""},
    {"鳳凰廳", "B", 300, ""},
    {"牡丹廳", "B", 180, ""},
    {"玫瑰廳", "B", 120, ""},
    {"蘭花廳", "C", 100, ""},
    {"翡翠廳", "C", 80, ""},
    {"珍珠廳", "C", 60, ""},
    {"貴賓一室", "C", 24, ""},
    {"貴賓二室", "C", 24, ""},
    {"庭園草坪", "D", 400, ""},
};

// One xxCode row: type, code, description and remark.
struct Code { const char *type; const char *code; const char *dscp; const char *remark; };
// The FuncType and RsvType descriptions are the same texts written into RSVBOOK below, so lookups
// by description find them.
const Code kCodes[] = {
    {"TimeCode", "0", "早上", ""}, {"TimeCode", "1", "中午", ""}, {"TimeCode", "2", "晚上", ""},
    {"BookTime", "08:00", "早上八點", ""}, {"BookTime", "10:00", "早上十點", ""}, {"BookTime", "12:00", "中午", ""},
    {"BookTime", "14:00", "下午兩點", ""}, {"BookTime", "16:00", "下午四點", ""}, {"BookTime", "18:00", "晚上六點", ""},
    {"BookTime", "20:00", "晚上八點", ""}, {"BookTime", "22:00", "晚上十點", ""},
    {"RsvType", "1", "已訂", "G"}, {"RsvType", "2", "確認", "R"}, {"RsvType", "3", "保留", "Y"},
    {"RsvType", "4", "候補", "C"}, {"RsvType", "5", "延期", "M"}, {"RsvType", "6", "取消", "W"},
    {"FuncType", "01", "婚宴", ""}, {"FuncType", "02", "訂婚宴", ""}, {"FuncType", "03", "壽宴", ""},
    {"FuncType", "04", "尾牙", ""}, {"FuncType", "05", "春酒", ""}, {"FuncType", "06", "會議", ""},
    {"FuncType", "07", "謝師宴", ""}, {"FuncType", "08", "彌月", ""}, {"FuncType", "09", "家族聚餐", ""},
    {"ServiceRate", "10%", "一成服務費", ""}, {"ServiceRate", "15%", "一成五服務費", ""}, {"ServiceRate", "0%", "免服務費", ""},
    {"LayoutType", "01", "圓桌", ""}, {"LayoutType", "02", "課桌式", ""}, {"LayoutType", "03", "劇院式", ""},
    {"LayoutType", "04", "U字型", ""}, {"LayoutType", "05", "雞尾酒會", ""},
    {"PayTypeDscp", "01", "現金", ""}, {"PayTypeDscp", "02", "信用卡", ""}, {"PayTypeDscp", "03", "匯款", ""},
    {"PayTypeDscp", "04", "支票", ""},
    {"ComeFrom", "01", "網路", ""}, {"ComeFrom", "02", "親友介紹", ""}, {"ComeFrom", "03", "舊客戶", ""},
    {"ComeFrom", "04", "婚紗展", ""}, {"ComeFrom", "05", "路過", ""},
    {"OptionRmk", "01", "交通便利", ""}, {"OptionRmk", "02", "價格合理", ""}, {"OptionRmk", "03", "菜色精緻", ""},
    {"OptionRmk", "04", "場地氣派", ""}, {"OptionRmk", "05", "服務親切", ""},
    {"CancelRmk", "01", "改期", ""}, {"CancelRmk", "02", "預算考量", ""}, {"CancelRmk", "03", "選擇其他場地", ""},
    {"CancelRmk", "04", "其他原因", ""},
    {"Captain", "P01", "早鳥婚宴專案", ""}, {"Captain", "P02", "尾牙春酒專案", ""}, {"Captain", "P03", "平日午宴專案", ""},
    {"PRJName", "W01", "周婉如", ""}, {"PRJName", "W02", "許家豪", ""}, {"PRJName", "W03", "鄭佩君", ""},
    {"ROOM", "1201", "標準雙人房", ""}, {"ROOM", "1202", "標準雙人房", ""}, {"ROOM", "1501", "豪華套房", ""},
    {"ROOM", "1808", "新娘房", ""},
    {"SPECFLAG", "01", "一般", ""}, {"SPECFLAG", "02", "VIP", ""}, {"SPECFLAG", "03", "常客", ""},
    {"KPType", "K1", "新菜", ""}, {"KPType", "K2", "中廚房", ""}, {"KPType", "K3", "西廚房", ""},
    {"KPType", "K4", "點心房", ""}, {"KPType", "K5", "冷盤", ""},
    {"TRITEM", "01", "少油少鹽", ""}, {"TRITEM", "02", "不加味精", ""}, {"TRITEM", "03", "素食另備", ""},
    {"Dept", "01", "餐飲部", "fb@hotel.example;banquet@hotel.example"}, {"Dept", "02", "廚房", "kitchen@hotel.example"},
    {"Dept", "03", "工程部", "eng@hotel.example"}, {"Dept", "04", "房務部", "hk@hotel.example"},
    {"Dept", "05", "花房", "florist@hotel.example"}, {"Dept", "06", "音響燈光", "av@hotel.example"},
    // A note's department is its name (the kitchen's notes are found by it, the templates' notes
    // carry it): the code of a department is its name.
    {"rsvDept", "餐飲部", "餐飲部", ""}, {"rsvDept", "廚房", "廚房", ""}, {"rsvDept", "工程部", "工程部", ""},
    {"rsvDept", "房務部", "房務部", ""}, {"rsvDept", "花房", "花房", ""}, {"rsvDept", "音響燈光", "音響燈光", ""},
    {"EO_FORM", "EO01.docx", "宴會通知單", ""}, {"EO_FORM", "TF021810標楷體.docx", "菜單 (置中)", ""},
    {"QMPTM", "TM01", "直式菜單", "TM01.docx"}, {"QMPTCARD", "TC01", "桌卡", "TC01.docx"},
    {"QMPDOOR", "DR01", "門口立牌", "DR01.docx"},
    {"EO_FORM", "EO02.xlsx", "宴會通知單 (試算表)", ""}, {"EO_FORM", "EO03.pptx", "宴會看板 (簡報)", ""},
    {"QMPTCARD", "TC02.xlsx", "桌卡 (試算表)", ""},
    {"QMP460RPT", "01", "業務簡表", "1|2|4|5|6|10|11|17"}, {"QMP460RPT", "02", "金額明細", "1|2|4|5|17|18|19|20"},
    {"rsvsign", "sales1", "0912-345-678", "王美玲 敬上"}, {"rsvsign", "sales2", "0922-456-789", "陳志明 敬上"},
    {"rsvsign", "sales3", "0933-567-890", "林雅婷 敬上"},
    {"prjsign", "W01", "0955-111-222", "婚禮企劃 周婉如"}, {"capsign", "P01", "早鳥專案", "專案說明"},
    {"RsvName", "sales1", "王美玲", ""}, {"RsvName", "sales2", "陳志明", ""}, {"RsvName", "sales3", "林雅婷", ""},
    {"RsvName", "admin", "系統管理員", ""},
};

// kp must be one of the KPType codes listed in kCodes; type is stored as ItemType.
struct Dish { const char *name; const char *type; const char *kp; const char *foreign; };
const Dish kDishes[] = {
    {"鴻運八寶拼盤", "1", "K5", "Deluxe Cold Platter"}, {"金湯燴魚翅", "2", "K2", "Braised Shark Fin Soup"},
    {"XO醬炒龍蝦球", "2", "K2", "Wok-fried Lobster in XO Sauce"}, {"北平烤鴨", "3", "K2", "Peking Duck"},
    {"清蒸石斑", "2", "K2", "Steamed Grouper"}, {"蒜香排骨", "3", "K2", "Garlic Spare Ribs"},
    {"干貝蘆筍", "1", "K2", "Scallops with Asparagus"}, {"佛跳牆", "2", "K2", "Buddha Jumps Over the Wall"},
    {"櫻花蝦米糕", "3", "K4", "Sakura Shrimp Sticky Rice"}, {"時令鮮蔬", "1", "K2", "Seasonal Vegetables"},
    {"精緻點心雙拼", "4", "K4", "Dim Sum Duo"}, {"季節水果盤", "5", "K5", "Fresh Fruit Platter"},
    {"紅豆湯圓", "4", "K4", "Red Bean Dumpling Soup"}, {"烏魚子拼盤", "1", "K5", "Mullet Roe Platter"},
    {"花雕醉雞", "1", "K5", "Drunken Chicken"}, {"鮑魚燉雞湯", "2", "K2", "Abalone Chicken Soup"},
};

struct SetMenu { const char *code; const char *name; int price; const char *type; };
// The order matters: bookings take kSets[3], [4] and [5] by position and draw weddings from the
// first three.
const SetMenu kSets[] = {
    {"W12800", "囍宴套餐", 12800, "婚宴"}, {"W16800", "金囍套餐", 16800, "婚宴"}, {"W22800", "鑽囍套餐", 22800, "婚宴"},
    {"B9800", "尾牙春酒套餐", 9800, "尾牙"}, {"S8800", "壽宴套餐", 8800, "壽宴"}, {"M600", "會議餐盒", 600, "會議"},
};

// Each character is one UTF-16 unit after decoding, so mid(i, 1) yields a whole surname.
const char *kSurnames = "陳林黃張李王吳劉蔡楊許鄭謝郭洪曾邱廖賴周";
const char *kGiven[] = {"志明", "美玲", "家豪", "雅婷", "建宏", "淑芬", "俊傑", "怡君", "冠宇", "佳蓉", "宗翰", "欣怡", "承恩", "詩涵", "柏翰", "靜宜"};
const char *kCorpHead[] = {"宏達", "聯發", "華新", "統益", "永豐", "大同", "新光", "台鑫", "鼎泰", "晶華"};
const char *kCorpTail[] = {"科技股份有限公司", "電子股份有限公司", "建設股份有限公司", "貿易有限公司", "食品股份有限公司", "國際股份有限公司"};

struct Rng
{
    // Seeded once, so the same seed gives the same sequence of draws.
    QRandomGenerator g;
    explicit Rng(quint32 seed) : g(seed) {}
    // Returns a value in [0, n); n must be positive.
    int operator()(int n) { return int(g.bounded(n)); }
    // Takes the array by reference, so N is its true length and each element is equally likely.
    template <class T, size_t N> const T &pick(const T (&a)[N]) { return a[g.bounded(int(N))]; }
};

// One surname character plus one given name; for example index 0 and 志明 give 陳志明.
QString personName(Rng &r)
{
    const QString s = u(kSurnames);
    return s.mid(r(s.size()), 1) + u(r.pick(kGiven));
}

// Gives "02-" plus 2000 to 9999 and 1000 to 9999. The zero padding never applies, since the second
// part is at least 1000; draws of 0 and 0 give 02-2000-1000.
QString phone(Rng &r) { return QStringLiteral("02-%1-%2").arg(2000 + r(8000)).arg(1000 + r(9000), 4, 10, QLatin1Char('0')); }
// Gives "09" plus 10 to 99, then two groups of 100 to 999.
QString mobile(Rng &r) { return QStringLiteral("09%1-%2-%3").arg(10 + r(90)).arg(100 + r(900)).arg(100 + r(900)); }

// Occupation of a hall family in one slot, so that the demo holds no clash:
// a hall and its parent and child halls share one key.
QString familyOf(const QString &hall)
{
    // Climbs the parent links to the top hall, so 國際A1廳 maps to 國際A廳 and then to 國際廳. A name not
    // in kHalls maps to itself, and a cycle in the parents would recurse without end.
    for (const Hall &h : kHalls)
        if (u(h.name) == hall && *h.parent)
            return familyOf(u(h.parent));
    return hall;
}
} // namespace

// Adds the demo users and each group's flags on the programs in one transaction.
void FillDemoRights(DbConn &c)
{
    DbTransaction tx(c);
    for (int i = 0; i < kDemoUserCount; ++i)
        insert(c, QStringLiteral("ID_User"), {{"UserID", u(kDemoUsers[i].id)}, {"UserPwd", HashPassword(u(kDemoUsers[i].password))},
                                              {"GrpID", u(kDemoUsers[i].group)}, {"UserName", u(kDemoUsers[i].name)}});
    // After the group and the program come six Y/N flags, stored in this order as RFlag, AFlag,
    // DFlag, UFlag, QFlag and PFlag.
    struct Right { const char *grp, *prog, *r, *a, *d, *up, *q, *p; };
    const Right rights[] = {
        {"ADMIN", "QMP460", "Y", "Y", "Y", "Y", "Y", "Y"}, {"SALES", "QMP460", "Y", "Y", "N", "Y", "Y", "Y"},
        {"MGR1", "QMP460", "Y", "N", "N", "N", "Y", "Y"},  {"ADMIN", "QMP160", "Y", "Y", "Y", "Y", "Y", "Y"},
    };
    for (const Right &x : rights)
        insert(c, QStringLiteral("ID_Right"), {{"GrpID", u(x.grp)}, {"ProgID", u(x.prog)}, {"RFlag", u(x.r)}, {"AFlag", u(x.a)},
                                               {"DFlag", u(x.d)}, {"UFlag", u(x.up)}, {"QFlag", u(x.q)}, {"PFlag", u(x.p)}});
    tx.commit();
}

// Passes the menu's dish names to FillDemoRecipes, so the stock recipes carry the same names as
// the set-menu items.
void FillDemoStock(DbConn &c)
{
    QStringList names;
    for (const Dish &d : kDishes)
        names << u(d.name);
    FillDemoRecipes(c, names);
}

// Draws are taken in a fixed order through the whole function, so the same seed and today give the
// same halls, customers and bookings.
void FillDemoBookingDb(DbConn &c, const QDate &today, int bookings, quint32 seed)
{
    Rng r(seed);
    const QDateTime stamp = QDateTime::currentDateTime();
    DbTransaction tx(c);

    // The areas go in before the halls, which name them in AreaNo.
    insert(c, QStringLiteral("TBLAREA"), {{"AreaNo", u("A")}, {"AreaName", u("國際宴會廳")}, {"Remark", u("一樓")}});
    insert(c, QStringLiteral("TBLAREA"), {{"AreaNo", u("B")}, {"AreaName", u("二樓宴會廳")}, {"Remark", u("二樓")}});
    insert(c, QStringLiteral("TBLAREA"), {{"AreaNo", u("C")}, {"AreaName", u("三樓包廂")}, {"Remark", u("三樓")}});
    insert(c, QStringLiteral("TBLAREA"), {{"AreaNo", u("D")}, {"AreaName", u("戶外場地")}, {"Remark", u("花園")}});
    // TblNo numbers the halls from 1 in kHalls order.
    int tblNo = 0;
    for (const Hall &h : kHalls) {
        insert(c, QStringLiteral("TblInfo"), {{"TblName", u(h.name)}, {"TblType", u("R")}, {"AreaNo", u(h.area)},
                                              {"TblNo", ++tblNo}, {"TblSeat", h.seats}, {"Remark", u(h.parent)}});
        // Every limit scales with the seats: 600 seats give a base of 480000, A90UP 1440000, A90IN
        // 1200000, B90IN 720000, C90IN 360000 and C60IN 240000.
        const int base = h.seats * 800;
        insert(c, QStringLiteral("TBLLIMIT"), {{"TblName", u(h.name)}, {"A90UP", base * 3}, {"A90IN", base * 5 / 2},
                                               {"A60IN", base * 2}, {"B90UP", base * 2}, {"B90IN", base * 3 / 2},
                                               {"B60IN", base}, {"C90UP", base}, {"C90IN", base * 3 / 4}, {"C60IN", base / 2}});
    }
    for (const Code &k : kCodes)
        insert(c, QStringLiteral("xxCode"), {{"CodeType", u(k.type)}, {"Code", u(k.code)}, {"Dscp", u(k.dscp)}, {"Remark", u(k.remark)}});

    // CreateDemoSite later overwrites CntWNLStr when a separate stock database is given.
    const std::pair<const char *, const char *> params[] = {
        {"CCLDATE", "2009/12/12"}, {"DEFRSVTYPE", "已訂"}, {"ReportHeader", "晴川國際大飯店"}, {"LimitAmt", "Y"},
        {"GoodDateColorA", "12632319"}, {"GoodDateColorB", "12648384"}, {"GoodDateColorC", "16769216"}, {"TAmt_Service", "Y"},
        {"CntWNLStr", "Provider=SQLite;Data Source=../DAT/WNL.DB"}, {"KitchenList", "KL01.xlsx"},
    };
    for (const auto &[id, v] : params)
        insert(c, QStringLiteral("xxPARAM"), {{"ParamID", u(id)}, {"ParamValue", u(v)}, {"FileDate", stamp}});

    // Auspicious days of this year and the next.
    const char *classTexts[][2] = {{"A", "A 大吉 宜嫁娶"}, {"B", "B 吉 宜宴客"}, {"C", "C 平 諸事不宜"}};
    // Covers every day from 1 January of today's year through 31 December of the next year.
    for (QDate d(today.year(), 1, 1); d.year() <= today.year() + 1; d = d.addDays(1)) {
        const int roll = r(10);
        // A roll of 0 or 1 marks any day as class A. On weekends a roll of 2 to 4 gives class B
        // and 5 gives class C, so about six weekend days in ten are marked against two weekdays in
        // ten.
        if (roll < 2 || (d.dayOfWeek() >= 6 && roll < 6))
            insert(c, QStringLiteral("CGoodDate"), {{"GoodDate", d}, {"Remark", u(classTexts[roll < 2 ? 0 : roll < 5 ? 1 : 2][1])}});
    }

    // Set menus and their dishes.
    QHash<QString, QList<int>> setDishes;
    for (const SetMenu &s : kSets) {
        insert(c, QStringLiteral("TRSET"), {{"PriceCode", u(s.code)}, {"SetName", u(s.name)}, {"SetDscp", u(s.name) + u("（每桌十人）")},
                                            {"SetType", u(s.type)}, {"Price", s.price}, {"Remark", QString()}, {"FileDate", stamp}});
        // The meeting box gets 4 dishes and the other sets 10 to 12. All are distinct, drawn from
        // 16 dishes, so the loop below always ends.
        const int n = QString::fromLatin1(s.code) == u("M600") ? 4 : 10 + r(3);
        QList<int> picked;
        // Redraws until n different dish indices are collected.
        while (picked.size() < n) {
            const int i = r(int(sizeof(kDishes) / sizeof(kDishes[0])));
            if (!picked.contains(i)) picked << i;
        }
        setDishes[u(s.code)] = picked;
        int itemNo = 0;
        for (int i : picked) {
            const Dish &d = kDishes[i];
            // ItemCode is D plus the dish index plus one in four digits, so index 0 gives D0001.
            // Remark is price / n / 10, for example 12800 over 10 dishes gives 128.
            insert(c, QStringLiteral("TRSETITEM"), {{"PriceCode", u(s.code)}, {"ItemNo", ++itemNo}, {"ItemType", u(d.type)},
                                                    {"ItemName", u(d.name)}, {"ForeignName", u(d.foreign)}, {"KPtype", u(d.kp)},
                                                    {"ImgFile", QString()}, {"ItemCode", QStringLiteral("D%1").arg(i + 1, 4, 10, QLatin1Char('0'))},
                                                    {"Remark", QString::number(s.price / n / 10)}, {"DscpName", QString()},
                                                    {"FileDate", stamp}});
        }
    }

    // The booking database's own catalogue. The two S1 rows come last, at price 0, and are never
    // rented below.
    struct Eqpt { const char *no, *name, *type, *unit; int price; const char *remark; };
    const Eqpt eqpts[] = {
        {"E001", "單槍投影機", "視聽設備", "台", 3000, ""}, {"E002", "投影布幕", "視聽設備", "面", 800, ""},
        {"E003", "無線麥克風", "視聽設備", "支", 500, ""}, {"E004", "舞台", "場地佈置", "座", 6000, ""},
        {"E005", "紅地毯", "場地佈置", "條", 1500, ""}, {"E006", "追蹤燈", "燈光", "組", 2500, ""},
        {"E007", "乾冰機", "燈光", "台", 2000, ""}, {"E008", "講台", "會議設備", "座", 500, ""},
        {"E009", "婚宴基本佈置", "場地佈置", "式", 0, "S1"}, {"E010", "會議基本設備", "會議設備", "式", 0, "S1"},
    };
    for (const Eqpt &e : eqpts)
        insert(c, QStringLiteral("EQUIPTMENT"), {{"EqptNo", u(e.no)}, {"EqptName", u(e.name)}, {"EqptType", u(e.type)},
                                                 {"EqptUnit", u(e.unit)}, {"Qty", 10}, {"RQty", 0}, {"MgtDept", u("工程部")},
                                                 {"MContact", u("宴會設備組")}, {"Price1", e.price}, {"Price2", e.price * 9 / 10},
                                                 {"Price3", e.price * 8 / 10}, {"Price4", 0}, {"Price5", 0}, {"Remark", u(e.remark)},
                                                 {"FileDate", stamp}});

    // colour is stored in Remark1 of each template.
    struct Pre { const char *flag; int day; const char *title, *dept, *colour; };
    const Pre pres[] = {
        {"婚宴", 60, "確認菜單與桌數", "餐飲部", "R"}, {"婚宴", 30, "試菜安排", "廚房", "G"},
        {"婚宴", 14, "場地佈置確認", "花房", "Y"}, {"婚宴", 7, "音響燈光彩排", "音響燈光", "B"},
        {"婚宴", 1, "新娘房準備", "房務部", "C"}, {"尾牙", 30, "確認抽獎舞台", "工程部", "R"},
        {"尾牙", 7, "確認菜單", "廚房", "G"}, {"會議", 7, "會議設備測試", "工程部", "B"}, {"會議", 1, "茶點準備", "餐飲部", "Y"},
        {"壽宴", 14, "壽桃壽麵準備", "廚房", "M"},
    };
    for (const Pre &p : pres)
        insert(c, QStringLiteral("RSVPRE"), {{"SpecFlag", u(p.flag)}, {"PreDay", p.day}, {"PreTitle", u(p.title)},
                                             {"Dept", u(p.dept)}, {"Remark", QString()}, {"Remark1", u(p.colour)}});

    // Customers.
    struct Cust { QString no, name, contact, tel, mobile; };
    std::vector<Cust> custs;
    // Creates 80 customers, and every third one is a company.
    for (int i = 1; i <= 80; ++i) {
        const bool corp = i % 3 == 0;
        Cust cu;
        // CustNO is "0", then the date today minus 400 plus 4i days, then i % 7 + 1 padded to
        // three digits. For i = 1 this is the date 396 days back and 001 becomes 002. Each i has
        // its own date, so the numbers never repeat.
        cu.no = QStringLiteral("0%1-%2").arg(today.addDays(-400 + i * 4).toString(QStringLiteral("yyyyMMdd"))).arg(i % 7 + 1, 3, 10, QLatin1Char('0'));
        cu.contact = personName(r);
        // A company gets a made-up name from two parts; a person's customer name is the contact.
        cu.name = corp ? u(r.pick(kCorpHead)) + u(r.pick(kCorpTail)) : cu.contact;
        cu.tel = phone(r);
        cu.mobile = mobile(r);
        custs.push_back(cu);
        insert(c, QStringLiteral("CUST"), {{"CustNO", cu.no}, {"CustName", cu.name}, {"Contact", cu.contact}, {"Tel", cu.tel},
                                           {"Remark1", cu.mobile}, {"Zip", QStringLiteral("10%1").arg(r(9))},
                                           {"BillAddr1", u("台北市中山區民生東路") + QString::number(1 + r(3)) + u("段") + QString::number(1 + r(200)) + u("號")},
                                           {"CSales", QStringLiteral("sales%1").arg(1 + r(3))}, {"UserID", u("admin")},
                                           {"TotalAmt", 0}, {"RecvAmt", 0}, {"CreditAmt", 0}, {"DiscRate", 0}, {"PreAmt", 0},
                                           {"FileDate", stamp}});
    }

    // Bookings.
    const char *statuses[] = {"已訂", "已訂", "已訂", "確認", "確認", "確認", "保留", "保留", "候補", "延期", "取消", "取消"};
    const char *funcs[] = {"婚宴", "婚宴", "婚宴", "訂婚宴", "壽宴", "尾牙", "春酒", "會議", "謝師宴", "彌月", "家族聚餐"};
    const char *layouts[] = {"圓桌", "圓桌", "圓桌", "課桌式", "劇院式"};
    // Holds the occupied keys (day, slot, hall family), so that no two occupying bookings clash.
    QSet<QString> occupied;
    // Counts the bookings per document month; it makes the codes and seeds the xxNO counters.
    QHash<QString, int> monthCount;
    int made = 0;
    // Every pass ends in ++made, so exactly `bookings` bookings are written, and the attempt limit
    // never stops the loop first.
    for (int attempt = 0; made < bookings && attempt < bookings * 4; ++attempt) {
        const Hall &hall = kHalls[r(int(sizeof(kHalls) / sizeof(kHalls[0])))];
        // Booking dates run from 45 days back to 239 days ahead.
        const QDate bookDate = today.addDays(-45 + r(285));
        // Uses two separate draws: slot 0 with 20%, slot 1 with 80% × 50% = 40%, and slot 2 with
        // the other 40%.
        const int slot = r(10) < 2 ? 0 : r(10) < 5 ? 1 : 2;
        QString status = u(statuses[r(12)]);
        const QString func = u(funcs[r(int(sizeof(funcs) / sizeof(funcs[0])))]);
        // Booked, confirmed and held bookings take the hall; the other statuses do not.
        const bool occupies = status.startsWith(u("已")) || status.startsWith(u("確")) || status.startsWith(u("保"));
        const QString key = bookDate.toString(Qt::ISODate) + QString::number(slot) + familyOf(u(hall.name));
        // A clash is not skipped: the booking is still written, as a waitlisted one, so it takes
        // no slot.
        if (occupies && occupied.contains(key))
            status = u("候補");
        else if (occupies)
            occupied.insert(key);

        // The document date is 1 to 180 days before the earlier of today and the booking date, so
        // it is never later than either.
        const QDate docDate = qMin(today, bookDate).addDays(-(1 + r(180)));
        const QString month = docDate.toString(QStringLiteral("yyyyMM"));
        const int seq = ++monthCount[month];
        // The code is the document month, a dash and the month's sequence in four digits; the
        // third booking of a month ends in -0003.
        const QString rsvCode = month + QStringLiteral("-") + QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0'));
        const Cust &cu = custs[r(int(custs.size()))];
        // Meetings take the meeting box, year-end and spring parties the party set, and birthdays
        // the birthday set. All other kinds draw one of the three wedding sets.
        const SetMenu &set = func == u("會議") ? kSets[5] : func == u("尾牙") || func == u("春酒") ? kSets[3]
                           : func == u("壽宴") ? kSets[4] : kSets[r(3)];
        // Tables are seats / 10 minus 0 to seats / 20, at least 1, and 0 for meetings. For
        // example, 240 seats give 24 - r(13), that is 12 to 24.
        const int tables = func == u("會議") ? 0 : qMax(1, hall.seats / 10 - r(hall.seats / 20 + 1));
        const QString timeB = slot == 0 ? u("09:00") : slot == 1 ? u("11:30") : u("18:00");
        const QString timeE = slot == 0 ? u("12:00") : slot == 1 ? u("14:30") : u("21:30");
        const bool wedding = func.contains(u("婚"));
        const QString man = wedding ? personName(r) : QString();
        const QString woman = wedding ? personName(r) : QString();
        // A wedding title takes the first character of each partner's name; other titles join the
        // customer name and the function.
        const QString title = wedding ? man.left(1) + woman.left(1) + u("府聯姻喜宴") : cu.name + func;
        const QString sales = QStringLiteral("sales%1").arg(1 + r(3));
        // A held booking's take date falls within the last 11 days.
        const QDate takeDate = status == u("保留") ? today.addDays(-r(12)) : docDate;
        const bool cancelled = status == u("取消");
        // A cancelled booking is stored with the fixed date 2009/12/12, the same value as the
        // CCLDATE parameter. Its real booking date goes into DocDate.
        const QDate storedDate = cancelled ? QDate(2009, 12, 12) : bookDate;

        // Confirmed bookings get a SignDate and a CfmDate no later than today. addSecs(36000) puts
        // CfmDate at 10:00 and addSecs(40000) puts CancelDate at 11:06:40.
        insert(c, QStringLiteral("RSVBOOK"), {
            {"BookDate", storedDate}, {"TimeCode", QString::number(slot)}, {"RsvType", status}, {"RsvCode", rsvCode},
            {"DocDate", cancelled ? bookDate : docDate}, {"DocCode", r(2) ? QStringLiteral("D%1").arg(10000 + made) : QString()},
            {"RsvCount", tables}, {"TblName", u(hall.name)}, {"TblNum", func == u("會議") ? 0 : 10},
            {"CustNo", cu.no}, {"CorpName", cu.name}, {"Contact", cu.contact}, {"Tel", cu.tel}, {"Mobil", cu.mobile},
            {"Amt", set.price}, {"RsvName", sales}, {"RsvDate", r(2) ? QVariant(docDate.addDays(r(10))) : QVariant()},
            {"DownPay", r(2) ? 20000 + 10000 * r(5) : 0}, {"SpecialNote", r(3) ? QString() : u("主桌需加高，素食一桌另備")},
            {"TitlePrint", title}, {"PriceCode", u(set.code)}, {"CycleFlag", QString()}, {"SpecFlag", u("一般")},
            {"StoreID", QString()}, {"Remark", u("台北市中山區民生東路二段") + QString::number(1 + r(200)) + u("號")},
            {"RealAmt", set.price}, {"TimeB", timeB}, {"TimeE", timeE}, {"FuncType", func},
            {"RsvCountMax", tables + r(4)}, {"TblNumMax", 12}, {"DiscountDscp", QString()}, {"ServiceRate", u("10%")},
            {"LayoutType", func == u("會議") ? u("課桌式") : u(layouts[r(3)])}, {"RoomNo", wedding ? u("1808") : QString()},
            {"RsvSeatMax", func == u("會議") ? hall.seats / 2 : 0}, {"RsvSeat", func == u("會議") ? hall.seats / 3 : 0},
            {"FeeA", 0}, {"FeeB", r(3) ? 0 : 3000}, {"FeeC", 0}, {"FeeS", 0}, {"PayTypeDscp", u("現金")}, {"VegCount", r(4) ? 0 : 1},
            {"CorpBNo", QString()}, {"Captain", QString()}, {"RoomNoDscp", QString()},
            {"KeepDay", status == u("保留") ? 7 + 7 * r(2) : 0}, {"PRJNAME", wedding ? u("周婉如") : QString()},
            {"UserID", sales}, {"Man", man}, {"WoMan", woman}, {"WedTel", wedding ? mobile(r) : QString()},
            {"WedTel1", wedding ? mobile(r) : QString()}, {"FAX", QString()}, {"Email", QString()},
            {"TestingDate", QVariant()}, {"TestingNo", QString()}, {"TakeDate", takeDate}, {"TestingP", QString()},
            {"FeeOver", 0}, {"FeeClean", 0}, {"FeeLow", 0}, {"FeePlace", func == u("會議") ? 20000 : 0},
            {"SignDate", status == u("確認") ? QVariant(qMin(today, docDate.addDays(3))) : QVariant()}, {"ComeFrom", u("網路")},
            {"OptionRmk", u("交通便利")},
            {"CfmDate", status == u("確認") ? QVariant(qMin(today, docDate.addDays(3)).startOfDay().addSecs(36000)) : QVariant()},
            {"CfmUserID", status == u("確認") ? sales : QString()},
            {"CancelDate", cancelled ? QVariant(today.addDays(-r(30)).startOfDay().addSecs(40000)) : QVariant()},
            {"CancelUserID", cancelled ? sales : QString()}, {"FeePlaceNet", 0}, {"PaperOut", 0}, {"UpdUserID", QString()},
            {"CancelRmk", cancelled ? u("預算考量") : QString()}, {"BirthDate", QVariant()}, {"BirthDate2", QVariant()},
            {"EMail2", QString()}, {"RefMan", QString()}, {"APPNo", QString()}, {"TimeCapsule", QString()},
            {"FileDate", docDate.startOfDay().addSecs(32400 + r(30000))}});

        // Half of the uncancelled bookings get their set menu copied item by item, with the same
        // ItemCode as the set's rows.
        if (!cancelled && r(2)) {
            int itemNo = 0;
            for (int i : setDishes[u(set.code)]) {
                const Dish &d = kDishes[i];
                insert(c, QStringLiteral("RSVTRITEM"), {{"StoreID", QString()}, {"RsvCode", rsvCode}, {"ItemNo", ++itemNo},
                                                        {"ItemName", u(d.name)}, {"ItemType", u(d.type)}, {"ForeignName", u(d.foreign)},
                                                        {"KPtype", u(d.kp)}, {"ItemCode", QStringLiteral("D%1").arg(i + 1, 4, 10, QLatin1Char('0'))},
                                                        {"Remark", QString()}, {"DscpName", QString()}, {"FileDate", stamp}});
            }
        }
        // The bound 1 + r(3) is drawn again on each pass, so the rental count is not fixed in
        // advance. Only the first eight items, those with a price, can be drawn.
        if (!cancelled && r(3) == 0) {
            for (int k = 0; k < 1 + r(3); ++k) {
                const Eqpt &e = eqpts[r(8)];
                const int qty = 1 + r(3);
                insert(c, QStringLiteral("RSVRENT"), {{"RsvCode", rsvCode}, {"BookDate", bookDate}, {"EqptNo", u(e.no)},
                                                      {"EqptName", u(e.name)}, {"RentUnit", u(e.unit)}, {"RentQty", qty},
                                                      {"RentPrice", e.price}, {"RentAmt", qty * e.price}, {"RentTimeB", timeB},
                                                      {"RentTimeE", timeE}, {"Remark", QString()}, {"FileDate", stamp}});
            }
        }
        if (!cancelled && r(3) == 0) {
            // A template applies when the function starts with its flag, so a wedding matches the
            // wedding templates but an engagement banquet does not.
            for (const Pre &p : pres)
                if (func.startsWith(u(p.flag)))
                    insert(c, QStringLiteral("DEPTNOTE"), {{"RsvCode", rsvCode}, {"PreDay", p.day}, {"DeptNo", u(p.dept)},
                                                           {"DeptName", u(p.dept)}, {"DeptRmk", u(p.title)}, {"Remark", QString()},
                                                           {"UserID", sales}, {"FileDate", stamp}});
            // Every booking that reaches this branch also gets one NOTE row with PreDay 0.
            insert(c, QStringLiteral("DEPTNOTE"), {{"RsvCode", rsvCode}, {"PreDay", 0}, {"DeptNo", u("NOTE")}, {"DeptName", u("NOTE")},
                                                   {"DeptRmk", u("請於宴前三天再次確認桌數")}, {"Remark", QString()},
                                                   {"UserID", sales}, {"FileDate", stamp}});
        }
        ++made;
    }
    // The counters continue after the demo's booking codes.
    for (auto it = monthCount.cbegin(); it != monthCount.cend(); ++it)
        insert(c, QStringLiteral("xxNO"), {{"NoCode", u("TR")}, {"NoBy", it.key()}, {"NoNext", it.value() + 1}, {"FileDate", stamp}, {"UpdDate", stamp}});

    // Adds twelve front-desk notes dated within the next 60 days.
    for (int i = 0; i < 12; ++i)
        insert(c, QStringLiteral("RSVNote"), {{"BookDate", today.addDays(r(60))}, {"RecDate", stamp},
                                              {"NoteText", u(i % 2 ? "大廳花藝更換，請各廳配合" : "當日停車場部分施工，請提醒客人")},
                                              {"Remark", QString()}, {"UserID", u("admin")}, {"FileDate", stamp}});
    // Commits before FillDemoChildren, which reads RSVBOOK and opens its own transaction. Its seed
    // is offset by 52 so that it draws a different sequence.
    tx.commit();
    FillDemoChildren(c, seed + 52);
    FillDemoQueryData(c, today);
}

bool CreateDemoSite(const QString &site, const QString &bookingDb, QString *error, int bookings)
{
    // Passes the one connection string for every member of DemoDatabases. An empty string
    // therefore falls back to the default SQLite files below.
    return CreateDemoSite(site, DemoDatabases{bookingDb, bookingDb, bookingDb, bookingDb}, error, bookings);
}

bool CreateDemoSite(const QString &site, const DemoDatabases &dbs, QString *error, int bookings)
{
    const QString &bookingDb = dbs.booking;
    // An empty member means the default SQLite file; the relative paths resolve from the site's
    // BIN folder once the working folder is changed below.
    const QString msgStr = dbs.message.isEmpty() ? QStringLiteral("Provider=SQLite;Data Source=IDMSG.MDB") : dbs.message;
    const QString rightsStr = dbs.rights.isEmpty() ? QStringLiteral("Provider=SQLite;Data Source=../DAT/IDMENU.DB") : dbs.rights;
    const QString stockStr = dbs.stock.isEmpty() ? QStringLiteral("Provider=SQLite;Data Source=../DAT/WNL.DB") : dbs.stock;
    // With Reporter::Log a failure is logged and Guard returns false instead of raising, so a
    // single ok result covers every step.
    const bool ok = Guard(QStringLiteral("CreateDemoSite"), Reporter::Log, [&] {
        for (const char *sub : {"BIN", "DAT", "LOG", "BAK", "RSVBAK", "DAT/TEMPLATE", "DAT/EO"})
            if (!QDir().mkpath(site + QLatin1Char('/') + QLatin1String(sub)))
                throw QmpError(76, QStringLiteral("cannot create ") + site + QLatin1Char('/') + QLatin1String(sub));
        const QString ini = site + QStringLiteral("/DAT/IDPARAM.INI");
        const QString bookingStr = bookingDb.isEmpty() ? QStringLiteral("Provider=SQLite;Data Source=../DAT/QMPDATA.DB") : bookingDb;
        // The parsed password is scrambled for DBPWD.
        const ConnInfo info = ParseConnStr(bookingStr);
        // The password is kept scrambled, apart from the connection string.
        QString withoutPwd = bookingStr;
        // Removes each password or pwd pair together with its leading semicolon, so "Data
        // Source=x;Password=abc;User=y" becomes "Data Source=x;User=y".
        withoutPwd.remove(QRegularExpression(QStringLiteral(";?\\s*(password|pwd)\\s*=[^;]*"), QRegularExpression::CaseInsensitiveOption));
        // Written into the PARAM section of IDPARAM.INI. DBCNT holds the string without the
        // password and DBPWD the scrambled password.
        const std::pair<const char *, QString> values[] = {
            {"CustName", QStringLiteral("晴川國際大飯店")}, {"Calendar", QStringLiteral("YYYY/MM/DD")}, {"DateSep", QStringLiteral("/")},
            {"AmtFmt", QStringLiteral("#,##0")}, {"IDMSG", dbs.message.isEmpty() ? QStringLiteral("IDMSG.MDB") : dbs.message},
            {"LogoFile", QString()}, {"DBCNT", withoutPwd}, {"DBPWD", ScrambleDbPwd(info.password, QStringLiteral("QX_VEN"))},
            {"IDMENUCNT", rightsStr}, {"WNLCNT", stockStr}, {"APID", QStringLiteral("QMP")},
        };
        for (const auto &[k, v] : values)
            if (!WriteINI(ini, QStringLiteral("PARAM"), QString::fromLatin1(k), v))
                throw QmpError(75, QStringLiteral("cannot write ") + ini);

        // Opens the database and creates the schema of the set. It then fills the database only
        // when the set's first table is empty, so running again over a filled database adds no
        // duplicates.
        auto makeDb = [&](const QString &connStr, SchemaSet set, auto fill) {
            DbConn c(QStringLiteral("demo"));
            if (!c.open(connStr, true))
                throw QmpError(-1, c.lastError() + QStringLiteral(" [") + MaskConnStr(connStr) + QStringLiteral("]"));
            CreateSchema(c, set);
            const Table &first = SchemaTables(set).front();
            if (c.scalar(QStringLiteral("SELECT count(*) FROM ") + first.name).toInt() == 0)
                fill(c);
        };
        const QString bin = site + QStringLiteral("/BIN/");
        const QString previous = QDir::currentPath();
        // Relative sources such as ../DAT/QMPDATA.DB then resolve to the site's DAT folder.
        QDir::setCurrent(bin); // relative data sources are relative to BIN
        // The destructor restores the previous working folder on return and also when a step
        // throws.
        struct Restore { QString dir; ~Restore() { QDir::setCurrent(dir); } } restore{previous};
        makeDb(msgStr, SchemaSet::Message, [](DbConn &c) { FillDemoMessages(c); });
        makeDb(rightsStr, SchemaSet::Rights, [](DbConn &c) { FillDemoRights(c); });
        makeDb(stockStr, SchemaSet::Stock, [](DbConn &c) { FillDemoStock(c); });
        // Writes the booking data, then points CntWNLStr at the chosen stock database when one was
        // given.
        makeDb(bookingStr, SchemaSet::Booking, [&](DbConn &c) {
            FillDemoBookingDb(c, QDate::currentDate(), bookings);
            // The desk's costing reads the stock database named in the parameters.
            if (!dbs.stock.isEmpty())
                c.exec(QStringLiteral("UPDATE xxPARAM SET ParamValue = ? WHERE ParamID = 'CntWNLStr'"), {stockStr});
        });
        QString why;
        if (!WriteDemoTemplates(site + QStringLiteral("/DAT"), &why))
            throw QmpError(77, QStringLiteral("demo templates: ") + why);
        return true;
    });
    if (!ok && error)
        *error = QStringLiteral("demo site not created; see ") + gvErrFile;
    return ok;
}

} // namespace qmp
