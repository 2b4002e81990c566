// Rules of the calendar and day pages on both database kinds: month layout and
// day classes, hall tree order, placing bookings in slot columns, the hold list
// and its reasons, the day tip's order, colours and kitchen notes.
#include "core/booking/DayViews.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "TestSupport.h"
#include <QTest>

using namespace qmp;

namespace {
// Inserts one TblInfo row with 100 seats; Remark carries the parent hall's name, empty for a
// top-level hall.
void addHall(const QString &name, const QString &type, const QString &area, int no, const QString &parent)
{
    gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, TblNo, TblSeat, Remark) VALUES (?, ?, ?, ?, ?, ?)"),
               {name, type, area, no, 100, parent});
}
// Inserts one xxCode row; for RsvType the remark is a colour letter, and for BookTime it is empty.
void addCode(const QString &type, const QString &code, const QString &dscp, const QString &remark)
{
    gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES (?, ?, ?, ?)"), {type, code, dscp, remark});
}
// Brace initialisation fills code, hall, status, timeB, timeE and bookDate in that order; docDate,
// slot and title keep their defaults unless set.
struct Bk
{
    QString code, hall, status, timeB, timeE;
    QDate bookDate;
    QDate docDate = QDate(2026, 1, 1);
    QString slot = QStringLiteral("1");
    QString title = QStringLiteral("宴會");
};
// Customer, sales name, counts 10 of 12, zero seats, Amt 12000 and FeeA 0 are fixed, which is why
// hold rows show 10, 12 and 12000.
void addBooking(const Bk &b)
{
    gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, DocDate, TblName, RsvType, TimeB, TimeE, TimeCode, TitlePrint,"
                              " CorpName, RsvName, RsvCount, RsvCountMax, RsvSeat, RsvSeatMax, Amt, FeeA) VALUES"
                              " (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {b.code, b.bookDate, b.docDate, b.hall, b.status, b.timeB, b.timeE, b.slot, b.title, QStringLiteral("客戶"),
                QStringLiteral("sales1"), 10, 12, 0, 0, 12000, 0});
}
// Slot indexes in the tests refer to this list: 08:00 is 0 and 20:00 is 6.
const QStringList kSlots{"08:00", "10:00", "12:00", "14:00", "16:00", "18:00", "20:00"};
// Backgrounds for day classes A, B and C, in that order.
const std::array<int, 3> kColors{0x0000FF, 0x008000, 0xFF0000};
}

class tst_dayviews : public QObject
{
    Q_OBJECT
private slots:
    // Columns run from 0 for Sunday to 6 for Saturday. August 2026 starts on a Saturday, so day 1
    // sits at (1,6), day 2 at (2,0), and days 30 and 31 at (6,0) and (6,1). February 2026 fills
    // exactly four rows, yet weekRows is 5.
    void monthLayout_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("firstCol");
        QTest::addColumn<int>("weeks");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<int>("lastCol");
        QTest::newRow("Saturday start, 31 days: six weeks") << QDate(2026, 8, 17) << 6 << 6 << 6 << 1;
        QTest::newRow("Sunday start, 28 days: four filled, five counted") << QDate(2026, 2, 1) << 0 << 5 << 4 << 6;
        QTest::newRow("Tuesday start, 31 days") << QDate(2026, 12, 13) << 2 << 5 << 5 << 4;
    }
    void monthLayout()
    {
        QFETCH(QDate, date);
        QFETCH(int, firstCol);
        QFETCH(int, weeks);
        QFETCH(int, lastRow);
        QFETCH(int, lastCol);
        const CalMonth m = LayoutMonth(date, {}, kColors);
        QCOMPARE(m.days.size(), date.daysInMonth());
        QCOMPARE(m.days.first().row, 1);
        QCOMPARE(m.days.first().col, firstCol);
        QCOMPARE(m.days.last().row, lastRow);
        QCOMPARE(m.days.last().col, lastCol);
        QCOMPARE(m.weekRows, weeks);
        QCOMPARE(m.dayAt(1, firstCol), 1);
        QCOMPARE(m.dayAt(lastRow, lastCol), date.daysInMonth());
        // Where day 1 is not in column 0, the cell to its left must read 0.
        QCOMPARE(m.dayAt(1, firstCol) && firstCol > 0 ? m.dayAt(1, firstCol - 1) : 0, 0);
        QCOMPARE(m.tag(), date.toString(QStringLiteral("yyyy/MM")));
        QCOMPARE(m.caption(), QStringLiteral("%1年 %2月").arg(date.year()).arg(date.month()));
        // Days run on after Saturday in the next week row.
        for (int i = 1; i < m.days.size(); ++i) {
            const CalDay &a = m.days[i - 1], &b = m.days[i];
            // The index row*7+col rises by one from each day to the next; in August, (1,6) gives
            // 13 and (2,0) gives 14.
            QCOMPARE(b.row * 7 + b.col, a.row * 7 + a.col + 1);
        }
    }

    void dayClassesFromTable_data()
    {
        testdb::AddKindRows();
    }
    void dayClassesFromTable()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // Expected below: a leading letter A, B or C, after trimming and upper-casing, gives that
        // class's kColors background with fore 0xFF0000 and a "(A)" suffix. Another letter or an
        // empty remark gives 0x00FFFF on 0x0000FF and no suffix. An unlisted day stays 0xFFFFFF on
        // 0x000000. Day numbers are padded to two characters.
        const std::pair<int, const char *> listed[] = {{1, "A 大吉"}, {2, " b 吉"}, {3, "c"}, {4, "X 特別"}, {5, ""}};
        for (const auto &[day, remark] : listed)
            gvCnn.exec(QStringLiteral("INSERT INTO CGoodDate (GoodDate, Remark) VALUES (?, ?)"),
                       {QDate(2020, 6, day), QString::fromUtf8(remark)});
        CalMonth m;
        // Any day of June reads the whole month: days[0] is 1 June and days[20] is 21 June.
        QVERIFY(ReadCalMonth(QDate(2020, 6, 21), kColors, m, gvCnn));
        struct Want { int day; quint32 back, fore; const char *text; };
        const Want want[] = {{1, 0x0000FF, 0xFF0000, " 1(A)"}, {2, 0x008000, 0xFF0000, " 2(B)"}, {3, 0xFF0000, 0xFF0000, " 3(C)"},
                             {4, 0x00FFFF, 0x0000FF, " 4"}, {5, 0x00FFFF, 0x0000FF, " 5"}, {6, 0xFFFFFF, 0x000000, " 6"}};
        for (const Want &w : want) {
            const CalDay &d = m.days[w.day - 1];
            QCOMPARE(d.text, QString::fromUtf8(w.text));
            QCOMPARE(d.back, w.back);
            QCOMPARE(d.fore, w.fore);
        }
        QCOMPARE(m.days[20].lunar, QStringLiteral("五.初一"));   // 2020/06/21
        QCOMPARE(m.days[0].col, 1);                               // 1 June 2020 was a Monday
    }

    // c1 and c2 are the first and last slots filled. 11:30 to 15:59 starts inside the 10:00 slot
    // and ends inside the 14:00 slot, giving 1 and 3. A start before 08:00 or after 20:00, an end
    // later than 20:00, or an end before the start leaves the booking unplaced; 20:00 to 20:00
    // still fills slot 6.
    void slotSpans_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("c1");   // -1: not placed
        QTest::addColumn<int>("c2");
        QTest::newRow("on slot starts") << "10:00" << "14:00" << 1 << 3;
        QTest::newRow("inside slots") << "11:30" << "15:59" << 1 << 3;
        QTest::newRow("one slot") << "18:00" << "19:00" << 5 << 5;
        QTest::newRow("start at the last slot") << "20:00" << "20:00" << 6 << 6;
        QTest::newRow("before the first slot") << "07:30" << "09:00" << -1 << -1;
        QTest::newRow("after the last slot start") << "20:30" << "21:00" << -1 << -1;
        QTest::newRow("end after the last slot start") << "18:00" << "21:30" << -1 << -1;
        QTest::newRow("end before start") << "16:00" << "10:00" << -1 << -1;
    }
    void slotSpans()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, c1);
        QFETCH(int, c2);
        // One hall row and seven slot columns; DispRec takes the row, code, text, colour, start
        // and end, and reports whether the booking was placed.
        DayPlan plan(1, kSlots);
        const bool placed = plan.DispRec(0, QStringLiteral("X"), QStringLiteral("t"), 0x00FF00, start, end);
        QCOMPARE(placed, c1 >= 0);
        // With c1 at -1 every cell must stay empty, so a refused booking writes nothing.
        for (int s = 0; s < kSlots.size(); ++s)
            QCOMPARE(plan.cell(0, s).code, (s >= c1 && s <= c2 && c1 >= 0) ? QStringLiteral("X") : QString());
        if (placed) {
            // A second booking touching any of those slots cannot go there; one beside them can.
            QVERIFY(!plan.DispRec(0, QStringLiteral("Y"), QStringLiteral("u"), 0, kSlots[c2], kSlots[c2]));
            QVERIFY(!plan.DispRec(0, QStringLiteral("Y"), QStringLiteral("u"), 0, kSlots[c1], kSlots[c1]));
            QCOMPARE(plan.cell(0, c1).code, QStringLiteral("X"));
            if (c2 + 1 < kSlots.size())
                QVERIFY(plan.DispRec(0, QStringLiteral("Z"), QStringLiteral("v"), 0, kSlots[c2 + 1], kSlots[c2 + 1]));
        }
    }

    // Without custApp the text is the title plus the code's last four characters, or the four
    // before a dash plus the suffix (2026120001-12 gives 0001-12). With WEDDINGS it shows tables
    // T, persons P and the amount, or @ with the per-person fee when the amount is 0.
    void cellTexts_data()
    {
        QTest::addColumn<QString>("custApp");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("tail of 4") << "" << "202612-0001" << 12000.0 << "喜宴 0001";
        QTest::newRow("dash before last") << "" << "2026120001-1" << 12000.0 << "喜宴 0001-1";
        QTest::newRow("dash before last two") << "" << "2026120001-12" << 12000.0 << "喜宴 0001-12";
        QTest::newRow("weddings with amount") << "WEDDINGS" << "202612-0001" << 12000.0 << "喜宴 (12T 120P 12000)";
        QTest::newRow("weddings per person") << "WEDDINGS" << "202612-0001" << 0.0 << "喜宴 (12T 120P@850)";
    }
    void cellTexts()
    {
        QFETCH(QString, custApp);
        QFETCH(QString, code);
        QFETCH(double, amount);
        QFETCH(QString, text);
        DayBooking b;
        b.code = code;
        b.title = QStringLiteral("喜宴");
        b.maxTables = 12;
        b.maxPersons = 120;
        b.amount = amount;
        b.feePerPerson = 850;
        QCOMPARE(DayCellText(b, custApp), text);
    }

    void hallTree_data() { testdb::AddKindRows(); }
    void hallTree()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // Children are inserted before their parents, so the expected order is not the insert
        // order.
        addHall(QStringLiteral("金龍廳"), QStringLiteral("R"), QStringLiteral("B"), 7, QString());
        addHall(QStringLiteral("國際A1廳"), QStringLiteral("R"), QStringLiteral("A"), 5, QStringLiteral("國際A廳"));
        addHall(QStringLiteral("國際廳"), QStringLiteral("R"), QStringLiteral("A"), 1, QString());
        addHall(QStringLiteral("國際B廳"), QStringLiteral("R"), QStringLiteral("A"), 3, QStringLiteral("國際廳"));
        addHall(QStringLiteral("國際A廳"), QStringLiteral("R"), QStringLiteral("A"), 2, QStringLiteral("國際廳"));
        addHall(QStringLiteral("露台"), QStringLiteral("T"), QStringLiteral("D"), 1, QString());
        addHall(QStringLiteral("倉庫"), QStringLiteral("X"), QStringLiteral("A"), 9, QString());     // not a hall type
        addHall(QStringLiteral("甲"), QStringLiteral("R"), QStringLiteral("E"), 1, QStringLiteral("乙")); // parents in a loop
        addHall(QStringLiteral("乙"), QStringLiteral("R"), QStringLiteral("E"), 2, QStringLiteral("甲"));
        const std::vector<HallNode> t = ReadHallTree(gvCnn);
        QStringList names;
        QList<int> levels, parents;
        for (const HallNode &h : t) {
            names << h.name;
            levels << h.level;
            parents << h.parent;
        }
        // Depth-first from 國際廳, with siblings taken by TblNo (國際A廳 at 2, with its child, before
        // 國際B廳 at 3). Then come 金龍廳 and 露台. The type X row and both halls of the loop are dropped.
        QCOMPARE(names, (QStringList{"國際廳", "國際A廳", "國際A1廳", "國際B廳", "金龍廳", "露台"}));
        QCOMPARE(levels, (QList<int>{0, 1, 2, 1, 0, 0}));
        // parent is the index in the returned list, -1 for a root; 國際A1廳 points to 1, which is
        // 國際A廳.
        QCOMPARE(parents, (QList<int>{-1, 0, 1, 0, -1, -1}));
        // Sort keys of the day tip.
        QCOMPARE(HallSortKey(QStringLiteral("3"), 7), QStringLiteral("03007"));
        QCOMPARE(HallSortKey(QStringLiteral("A"), 12), QStringLiteral("A012"));
    }

    void placingAndHoldList_data() { testdb::AddKindRows(); }
    void placingAndHoldList()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        addHall(QStringLiteral("國際廳"), QStringLiteral("R"), QStringLiteral("A"), 1, QString());
        addHall(QStringLiteral("國際A廳"), QStringLiteral("R"), QStringLiteral("A"), 2, QStringLiteral("國際廳"));
        addHall(QStringLiteral("金龍廳"), QStringLiteral("R"), QStringLiteral("B"), 3, QString());
        for (const QString &s : kSlots)
            addCode(QStringLiteral("BookTime"), s, s, QString());
        addCode(QStringLiteral("RsvType"), QStringLiteral("1"), QStringLiteral("已訂"), QStringLiteral("G"));
        addCode(QStringLiteral("RsvType"), QStringLiteral("2"), QStringLiteral("確認"), QStringLiteral("r"));
        addCode(QStringLiteral("RsvType"), QStringLiteral("4"), QStringLiteral("候補"), QStringLiteral("C"));
        addCode(QStringLiteral("RsvType"), QStringLiteral("6"), QStringLiteral("取消"), QStringLiteral("G"));
        QCOMPARE(ReadTimeSlots(gvCnn), kSlots);
        const QDate day(2026, 12, 20);
        const QString booked = QStringLiteral("已訂"), sure = QStringLiteral("確認");
        // Expected: 0001 fills slots 1 to 3. 0002 overlaps it and is held with an overlap reason.
        // 0003 is held for its status, with no reason. 0004 names an unknown hall, 0005 has no
        // times, and 0006 fills slots 5 and 6 of the sub-hall. 0007 starts before 08:00.
        addBooking({QStringLiteral("202612-0001"), QStringLiteral("國際廳"), booked, "10:00", "14:00", day});
        addBooking({QStringLiteral("202612-0002"), QStringLiteral("國際廳"), sure, "13:00", "15:00", day});     // touches 12:00 and 14:00
        addBooking({QStringLiteral("202612-0003"), QStringLiteral("金龍廳"), QStringLiteral("候補"), "18:00", "20:00", day});  // free, but waiting
        addBooking({QStringLiteral("202612-0004"), QStringLiteral("月亮廳"), booked, "18:00", "20:00", day});
        addBooking({QStringLiteral("202612-0005"), QStringLiteral("金龍廳"), booked, "", "", day});
        addBooking({QStringLiteral("202612-0006"), QStringLiteral("國際A廳"), sure, "18:00", "20:00", day});
        addBooking({QStringLiteral("202612-0007"), QStringLiteral("金龍廳"), booked, "07:00", "09:00", day});
        // bookDate is 2009/12/12 and only docDate is the day, yet this cancelled row is listed for
        // the day.
        addBooking({QStringLiteral("202612-0008"), QStringLiteral("金龍廳"), QStringLiteral("取消"), "12:00", "14:00",
                    QDate(2009, 12, 12), day});                                                                 // cancelled from the day
        // The next day's booking appears nowhere.
        addBooking({QStringLiteral("202612-0009"), QStringLiteral("金龍廳"), booked, "12:00", "14:00", day.addDays(1)}); // another day

        const std::vector<HallNode> halls = ReadHallTree(gvCnn);
        QCOMPARE(int(halls.size()), 3);
        DayView v;
        QryData(day, halls, kSlots, QString(), 0xFFFFFF, v, gvCnn);
        // 國際廳 (row 0): 0001 over 10:00..14:00 in the booked colour.
        for (int s = 0; s < kSlots.size(); ++s) {
            const bool in = s >= 1 && s <= 3;
            QCOMPARE(v.plan.cell(0, s).code, in ? QStringLiteral("202612-0001") : QString());
            if (in) {
                // Remark G gives 0x00FF00 in the plan.
                QCOMPARE(v.plan.cell(0, s).color, 0x00FF00u);
                QCOMPARE(v.plan.cell(0, s).text, QStringLiteral("宴會 0001"));
            }
        }
        // The sub-hall's confirmed booking (remark "r": lower case is read too).
        QCOMPARE(v.plan.cell(1, 5).code, QStringLiteral("202612-0006"));
        QCOMPARE(v.plan.cell(1, 6).color, 0xC0C0FFu);
        // 金龍廳 at row 2 is not listed, as every one of its bookings ends in the hold list.
        QCOMPARE(v.placedHalls, (QList<int>{0, 1}));
        for (int s = 0; s < kSlots.size(); ++s)
            QVERIFY(v.plan.cell(2, s).empty());

        QHash<QString, QStringList> hold;
        QStringList order;
        for (const HoldRow &h : v.hold) {
            hold.insert(h.cells[0], h.cells);
            order << h.cells[0];
        }
        // The expected order is ascending by code.
        QCOMPARE(order, (QStringList{"202612-0002", "202612-0003", "202612-0004", "202612-0005", "202612-0007", "202612-0008"}));
        QCOMPARE(hold["202612-0002"].value(11), QStringLiteral("時段重複"));
        QCOMPARE(hold["202612-0003"].value(11), QString());
        QCOMPARE(hold["202612-0003"].size(), 12);
        QCOMPARE(hold["202612-0004"].value(11), QStringLiteral("廳別不存在"));
        QCOMPARE(hold["202612-0005"].value(11), QStringLiteral("時段未輸入"));
        QCOMPARE(hold["202612-0005"].value(4), QStringLiteral("      "));
        QCOMPARE(hold["202612-0007"].value(11), QStringLiteral("時段重複"));
        QCOMPARE(hold["202612-0008"].size(), 11);   // cancelled rows carry no reason
        QCOMPARE(hold["202612-0008"].value(10), QStringLiteral("取消"));
        // Cells 6 to 8 are the count, the max count and the amount fixed by addBooking.
        QCOMPARE(hold["202612-0002"].mid(6, 3), (QStringList{"10", "12", "12000"}));
        // Colours: own status colour; the cancelled row in the list palette ("G" is pale there).
        QCOMPARE(v.hold[0].color, 0xC0C0FFu);
        // Remark C gives 0xFFFF00.
        QCOMPARE(v.hold[1].color, 0xFFFF00u);
        QCOMPARE(v.hold[5].color, 0xC0FFC0u);

        // A day without bookings gives an empty plan and list.
        QryData(day.addDays(5), halls, kSlots, QString(), 0xFFFFFF, v, gvCnn);
        // The same DayView is passed again, so the call must drop the previous day's rows.
        QVERIFY(v.hold.empty());
        QVERIFY(v.placedHalls.isEmpty());
    }

    void dayTip_data() { testdb::AddKindRows(); }
    void dayTip()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // Areas 1 and 2 with numbers 1 and 3 give the keys 01001 and 02003.
        addHall(QStringLiteral("國際廳"), QStringLiteral("R"), QStringLiteral("1"), 1, QString());
        addHall(QStringLiteral("金龍廳"), QStringLiteral("R"), QStringLiteral("2"), 3, QString());
        const QDate day(2026, 12, 24);
        Bk a{QStringLiteral("A1"), QStringLiteral("金龍廳"), QStringLiteral("已訂"), "11:00", "14:00", day};
        a.slot = QStringLiteral("1");
        Bk b{QStringLiteral("B1"), QStringLiteral("國際廳"), QStringLiteral("已訂"), "18:00", "21:00", day};
        b.slot = QStringLiteral("2");
        Bk c{QStringLiteral("C1"), QStringLiteral("花園"), QStringLiteral("已訂"), "09:00", "10:00", day};
        c.slot = QStringLiteral("0");
        // D1 is on the next day and stays out of both lists.
        Bk d{QStringLiteral("D1"), QStringLiteral("國際廳"), QStringLiteral("已訂"), "11:30", "13:00", day.addDays(1)};
        for (const Bk &x : {a, b, c, d})
            addBooking(x);
        gvCnn.exec(QStringLiteral("INSERT INTO DEPTNOTE (RsvCode, DeptName, DeptRmk) VALUES (?, ?, ?)"),
                   {QStringLiteral("A1"), QStringLiteral("入廚單"), QStringLiteral("已送廚房")});
        // Only notes of department 入廚單 reach the tip, so B1's note leaves its cell empty.
        gvCnn.exec(QStringLiteral("INSERT INTO DEPTNOTE (RsvCode, DeptName, DeptRmk) VALUES (?, ?, ?)"),
                   {QStringLiteral("B1"), QStringLiteral("外場"), QStringLiteral("不是入廚單")});
        gvCnn.exec(QStringLiteral("INSERT INTO RSVNote (BookDate, NoteText) VALUES (?, ?)"), {day, QStringLiteral("平安夜加派人手")});
        gvCnn.exec(QStringLiteral("INSERT INTO RSVNote (BookDate, NoteText) VALUES (?, ?)"), {day, QStringLiteral("十點進貨")});
        QHash<QString, QString> keys;
        for (const HallEntry &h : ReadHallList(gvCnn))
            keys.insert(h.name, h.key);
        QCOMPARE(keys.value(QStringLiteral("金龍廳")), QStringLiteral("02003"));

        auto codes = [](const std::vector<TipRow> &rows) {
            QStringList l;
            for (const TipRow &r : rows) l << r.cells[0];
            return l;
        };
        // Hover sorts by slot: C1 is 0, A1 is 1 and B1 is 2. Click sorts by hall key, so 01001 for
        // B1 comes before 02003 for A1.
        const std::vector<TipRow> hover = ReadDayTip(day, false, keys, gvCnn);
        QCOMPARE(codes(hover), (QStringList{"C1", "A1", "B1"}));   // by time slot first
        const std::vector<TipRow> click = ReadDayTip(day, true, keys, gvCnn);
        QCOMPARE(codes(click), (QStringList{"B1", "A1", "C1"}));   // by hall key first; unknown hall last
        QCOMPARE(hover[1].cells.size(), 14);
        QCOMPARE(hover[1].cells[12], QStringLiteral("已送廚房"));
        QCOMPARE(hover[2].cells[12], QString());
        // The unknown hall's key is 99999, followed by the start and end times.
        QCOMPARE(click[2].cells[13], QStringLiteral("99999009:0010:00"));
        QCOMPARE(hover[0].color, kNoCellColor);     // slot 0 is coloured on the click path only
        QCOMPARE(click[2].color, 0x00FFFFu);
        // Slot 1 gives 0xFFFF00 and slot 2 gives 0xFF00FF.
        QCOMPARE(hover[1].color, 0xFFFF00u);
        QCOMPARE(hover[2].color, 0xFF00FFu);
        // Notes come back in the order they were inserted.
        QCOMPARE(ReadDayNotes(day, gvCnn), (QStringList{"平安夜加派人手", "十點進貨"}));
        QVERIFY(ReadDayTip(day.addDays(2), false, keys, gvCnn).empty());
    }
};

QTEST_GUILESS_MAIN(tst_dayviews)
#include "tst_dayviews.moc"
