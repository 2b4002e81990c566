/*
 * Fills the booking database with a demo equipment catalogue, department-note templates and, for
 * the stored bookings that are not cancelled, rented equipment and department notes, all in one
 * transaction. Codes, catalogue and templates go in first. Then the booking codes already in
 * RSVRENT and DEPTNOTE are read, so that a booking which already has equipment or notes gets no
 * more of that kind. Last, every booking is visited in RNo order. A seeded generator decides which
 * bookings get rows and which rows they get, so the same seed over the same bookings gives the
 * same rows apart from the FileDate stamp.
 */
#include "demo/DemoChildren.h"
#include "core/data/DbConn.h"
#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <vector>

namespace qmp {

namespace {
// Turns a UTF-8 literal into a QString, because the tables below hold Chinese text as raw bytes.
QString u(const char *s) { return QString::fromUtf8(s); }

// One catalogue row: price goes into Price1, and Price2 and Price3 are derived from it at insert
// time.
struct Eqpt { const char *no, *name, *type, *unit; int price; const char *dept, *supplier, *remark; };
// Templates are the "S1" rows; a member is an "S2" row of the template's group or a row
// whose remark names the template.
const Eqpt kEqpts[] = {
    {"ST100", "婚宴舞台組", "舞台", "式", 18000, "工程部", "大興舞台工程", "S1"},
    {"ST101", "主舞台 4x8米", "舞台", "座", 9000, "工程部", "大興舞台工程", "S2"},
    {"ST102", "伸展台 12米", "舞台", "座", 6000, "工程部", "大興舞台工程", "婚宴舞台組"},
    {"ST103", "舞台階梯", "舞台", "組", 800, "工程部", "大興舞台工程", "S2"},
    {"ST104", "講台", "舞台", "座", 600, "工程部", "大興舞台工程", ""},
    {"SN100", "無線麥克風", "音響", "支", 500, "音響燈光", "聲海音響", ""},
    {"SN101", "主喇叭組", "音響", "組", 4000, "音響燈光", "聲海音響", ""},
    {"SN102", "混音台與音控人員", "音響", "場", 6000, "音響燈光", "聲海音響", ""},
    {"LT100", "追蹤燈", "燈光", "組", 2500, "音響燈光", "光譜燈光", ""},
    {"LT101", "泡泡機", "燈光", "台", 1200, "音響燈光", "光譜燈光", ""},
    {"LT102", "乾冰機", "燈光", "台", 2000, "音響燈光", "光譜燈光", ""},
    {"LT103", "LED 染色燈", "燈光", "盞", 600, "音響燈光", "光譜燈光", ""},
    {"PJ100", "會議標準", "投影", "式", 4500, "工程部", "視界影音", "S1"},
    {"PJ101", "單槍投影機 5000流明", "投影", "台", 3000, "工程部", "視界影音", "S2"},
    {"PJ102", "電動布幕 150吋", "投影", "面", 1000, "工程部", "視界影音", "S2"},
    {"PJ103", "簡報筆", "投影", "支", 200, "工程部", "視界影音", "會議標準"},
    {"PJ104", "視訊會議設備", "投影", "組", 5000, "工程部", "視界影音", ""},
    {"FL100", "主桌花", "花藝", "盆", 2500, "花房", "花漾花藝", ""},
    {"FL101", "迎賓花拱門", "花藝", "座", 8000, "花房", "花漾花藝", ""},
    {"FL102", "賓客桌花", "花藝", "盆", 600, "花房", "花漾花藝", ""},
    {"DC100", "婚宴基本", "佈置", "式", 12000, "花房", "喜悅佈置", "S1"},
    {"DC101", "紅地毯", "佈置", "條", 1500, "花房", "喜悅佈置", "S2"},
    {"DC102", "收禮桌佈置", "佈置", "組", 1800, "花房", "喜悅佈置", "婚宴基本"},
    {"DC103", "照片展示架", "佈置", "組", 1000, "花房", "喜悅佈置", "婚宴基本"},
    {"DC104", "氣球佈置", "佈置", "式", 3500, "花房", "喜悅佈置", ""},
    {"DR100", "果汁暢飲", "酒水套餐", "桌", 800, "餐飲部", "本館餐飲部", ""},
    {"DR101", "啤酒暢飲", "酒水套餐", "桌", 1500, "餐飲部", "本館餐飲部", ""},
    {"DR102", "紅白酒套餐", "酒水套餐", "桌", 3000, "餐飲部", "本館餐飲部", ""},
    {"DR103", "開瓶費", "酒水套餐", "瓶", 300, "餐飲部", "本館餐飲部", ""},
};

// A department-note template: flag groups the templates by event kind and day is stored as PreDay.
struct Pre { const char *flag; int day; const char *title, *dept, *remark; };
// The flags here must equal the strings chosen for a booking's FuncType further down, or that
// booking gets no template notes.
const Pre kPres[] = {
    {"婚宴標準", 30, "試菜安排與菜單定稿", "廚房", "新人試菜兩位"},
    {"婚宴標準", 21, "桌型圖與主桌位置確認", "宴會外場", ""},
    {"婚宴標準", 14, "花藝與佈置樣式確認", "花房", "色系依新人指定"},
    {"婚宴標準", 7, "舞台燈光音響彩排時段", "工程部", ""},
    {"婚宴標準", 3, "最終桌數與素食桌數", "廚房", ""},
    {"婚宴標準", 1, "新娘房與貴賓停車安排", "櫃檯", ""},
    {"會議標準", 7, "議程與場地動線確認", "宴會外場", ""},
    {"會議標準", 3, "投影與麥克風測試", "工程部", ""},
    {"會議標準", 2, "茶點數量與時段", "廚房", ""},
    {"會議標準", 1, "報到桌與指引牌", "櫃檯", ""},
    {"尾牙春酒", 30, "抽獎舞台與背板", "工程部", ""},
    {"尾牙春酒", 14, "表演節目音響需求", "音響燈光", ""},
    {"尾牙春酒", 7, "菜單與酒水確認", "廚房", ""},
    {"尾牙春酒", 5, "桌型圖與入場動線", "宴會外場", ""},
    {"尾牙春酒", 1, "停車證與接待", "櫃檯", ""},
};

// A small repeatable generator (the demo must be the same on every run).
struct Rng
{
    quint64 s;
    // Advances the 64-bit state by a multiply-add that wraps modulo 2^64, then takes the top 31
    // bits (s >> 33) modulo n, so r(10) yields 0 to 9; n must be positive.
    int operator()(int n) { s = s * 6364136223846793005ULL + 1442695040888963407ULL; return int((s >> 33) % quint64(n)); }
};

void exec(DbConn &c, const char *sql, const QVariantList &v) { c.exec(QString::fromUtf8(sql), v); }
}

void FillDemoChildren(DbConn &c, quint32 seed)
{
    // Every later pick depends on the order of the r() calls, so adding or moving a draw changes
    // all the demo rows after it.
    Rng r{seed};
    const QDateTime stamp = QDateTime::currentDateTime();
    // All inserts of this function are committed together at the end.
    DbTransaction tx(c);
    for (const char *dept : {"宴會外場", "櫃檯"})
        exec(c, "INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES ('rsvDept', ?, ?, '')", {u(dept), u(dept)});
    // Price2 and Price3 use integer division, for example 18000 gives 16200 and 14400.
    for (const Eqpt &e : kEqpts)
        exec(c, "INSERT INTO EQUIPTMENT (EqptNo, EqptName, EqptType, EqptUnit, Qty, RQty, MgtDept, MContact, Price1, Price2, Price3, "
                "Price4, Price5, Remark, FileDate) VALUES (?, ?, ?, ?, 10, 0, ?, ?, ?, ?, ?, 0, 0, ?, ?)",
             {u(e.no), u(e.name), u(e.type), u(e.unit), u(e.dept), u(e.supplier), e.price, e.price * 9 / 10, e.price * 8 / 10, u(e.remark), stamp});
    for (const Pre &p : kPres)
        exec(c, "INSERT INTO RSVPRE (SpecFlag, PreDay, PreTitle, Dept, Remark, Remark1) VALUES (?, ?, ?, ?, ?, '')",
             {u(p.flag), p.day, u(p.title), u(p.dept), u(p.remark)});

    // The bookings without equipment or notes yet.
    QSet<QString> withRent, withNotes;
    // Each pair holds a query and the set it fills, so both lookups share one loop.
    for (auto [sql, set] : {std::pair{"SELECT DISTINCT RsvCode FROM RSVRENT", &withRent}, std::pair{"SELECT DISTINCT RsvCode FROM DEPTNOTE", &withNotes}}) {
        QSqlQuery q = c.query(QString::fromUtf8(sql));
        while (q.next())
            set->insert(q.value(0).toString());
    }
    // The booking date stays a QVariant, so the value read from RSVBOOK is passed unchanged into
    // RSVRENT.BookDate.
    struct Booking { QString code, func, sales, timeB, timeE; QVariant date; };
    std::vector<Booking> bookings;
    // The NOT LIKE pattern with wildcards drops every booking whose RsvType contains the cancel
    // text. Ordering by RNo pairs the generator's draws with the same bookings on every run.
    QSqlQuery q = c.query(QStringLiteral("SELECT RsvCode, FuncType, RsvName, TimeB, TimeE, BookDate FROM RSVBOOK "
                                         "WHERE RsvType NOT LIKE ? ORDER BY RNo"),
                          {u("%取消%")});
    while (q.next())
        bookings.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5)});
    const int items = int(sizeof(kEqpts) / sizeof(kEqpts[0]));
    for (const Booking &b : bookings) {
        // Four of the ten values skip the booking, so about six in ten get anything. The draw is
        // taken even for bookings that already have both kinds of rows.
        if (r(10) >= 6)
            continue;
        if (!withRent.contains(b.code)) {
            // Adds one to four rentals; the same catalogue item may be drawn twice.
            const int n = 1 + r(4);
            for (int k = 0; k < n; ++k) {
                const Eqpt &e = kEqpts[r(items)];
                // Items rented per table get 10 to 39 units and all others 1 to 3. For example,
                // qty 20 of a 1500 item gives a RentAmt of 30000. The check compares the UTF-8
                // bytes of the unit.
                const int qty = QByteArray(e.unit) == "桌" ? 10 + r(30) : 1 + r(3);
                // The rental copies the booking's time range and puts the item's department in
                // Remark.
                exec(c, "INSERT INTO RSVRENT (RsvCode, BookDate, EqptNo, EqptName, RentUnit, RentQty, RentPrice, RentAmt, RentTimeB, "
                        "RentTimeE, Remark, FileDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {b.code, b.date, u(e.no), u(e.name), u(e.unit), qty, e.price, qty * e.price, b.timeB, b.timeE, u(e.dept), stamp});
            }
        }
        // Equipment was handled above whatever the notes are; only the notes stop here.
        if (withNotes.contains(b.code))
            continue;
        // Any FuncType containing the wedding character takes the wedding templates. Meeting,
        // year-end and spring parties match exactly. Every other FuncType gets a null flag, so it
        // receives no template notes but can still get the free note below.
        const char *flag = b.func.contains(u("婚")) ? "婚宴標準" : b.func == u("會議") ? "會議標準"
                         : (b.func == u("尾牙") || b.func == u("春酒")) ? "尾牙春酒" : nullptr;
        if (flag)
            for (const Pre &p : kPres)
                if (QByteArray(p.flag) == flag)
                    exec(c, "INSERT INTO DEPTNOTE (RsvCode, PreDay, DeptNo, DeptName, DeptRmk, Remark, UserID, FileDate) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                         {b.code, p.day, u(p.dept), u(p.dept), u(p.title), p.remark[0] ? u(p.remark) : u("."), b.sales, stamp});
        // Half of the bookings get one extra NOTE row with PreDay 0; a second draw picks its text.
        if (r(2) == 0)
            exec(c, "INSERT INTO DEPTNOTE (RsvCode, PreDay, DeptNo, DeptName, DeptRmk, Remark, UserID, FileDate) VALUES (?, 0, 'NOTE', 'NOTE', ?, '.', ?, ?)",
                 {b.code, u(r(2) ? "貴賓致詞時間約十分鐘，請控制上菜節奏" : "請於宴前三天再次確認桌數"), b.sales, stamp});
    }
    tx.commit();
}

}
