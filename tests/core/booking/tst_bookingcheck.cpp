// The checks before a booking is stored, without a window: the hall tree (with a cycle in the
// data), clashes across parent and child halls (strict and not), the one-hour fill-in, the
// field and status rules with their messages, the minimum spend with the supervisor
// approval and the age limits, on both database kinds where SQL runs.
#include "core/booking/BookingCheck.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/app/Rights.h"
#include "core/data/Schema.h"
#include "TestSupport.h"
#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace qmp;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QDate kDay(2026, 12, 20);    // listed in CGOODDATE as an "A" day
const QDate kDay2(2026, 12, 21);   // not listed: a "C" day

// Hall tree:            大宴會廳
//                      /        \.
//                 宴會廳A      宴會廳B
//                    |
//                宴會廳A1
// and 獨立廳 alone, 環1 <-> 環2 naming each other, 自己 naming itself.
void addHalls()
{
    // Each pair is a hall name and its parent, stored in the Remark column of TblInfo; an empty
    // parent marks a hall with no parent.
    const char *halls[][2] = {{"大宴會廳", ""},  {"宴會廳A", "大宴會廳"}, {"宴會廳B", "大宴會廳"}, {"宴會廳A1", "宴會廳A"},
                              {"獨立廳", ""},    {"環1", "環2"},           {"環2", "環1"},           {"自己", "自己"}};
    for (const auto &h : halls)
        gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, Remark) VALUES (?, ?)"),
                   {QString::fromUtf8(h[0]), QString::fromUtf8(h[1])});
}

// Stores one booking and returns the RNo the database gave it, found again by RsvCode, so each
// code must be unique within a test.
qint64 addBooking(const QString &code, const QDate &day, const QString &hall, const QString &type, const QString &b,
                  const QString &e, const QString &title = QStringLiteral("主題"))
{
    gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType, TimeB, TimeE, TitlePrint) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {code, day, hall, type, b, e, title});
    return gvCnn.scalar(QStringLiteral("Select RNo From RSVBOOK Where RsvCode = ?"), {code}).toLongLong();
}

// Turns the UTF-8 literals of the case tables into QString.
QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Each test whose _data calls testdb::AddKindRows runs once per database kind, opening a database
// of that kind with QMP_OPEN_DB before adding its own rows.
class tst_BookingCheck : public QObject
{
    Q_OBJECT

private slots:
    void hallTree_data() { testdb::AddKindRows(); }
    void hallTree()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        addHalls();
        // Parents are expected nearest first; children in the order the expected strings give.
        struct Case { const char *hall; const char *parents; const char *children; };
        // A hall in a cycle lists the other hall as both parent and child and stops there, since
        // the walk reaches the hall itself; a hall naming itself lists nothing, as does an unknown
        // hall.
        const Case cases[] = {
            {"宴會廳A1", "宴會廳A,大宴會廳", ""},
            {"宴會廳A", "大宴會廳", "宴會廳A1"},
            {"大宴會廳", "", "宴會廳A,宴會廳A1,宴會廳B"},
            {"獨立廳", "", ""},
            {"沒有這廳", "", ""},
            {"環1", "環2", "環2"},      // the cycle ends the walk at the hall itself
            {"環2", "環1", "環1"},
            {"自己", "", ""},
        };
        for (const Case &c : cases) {
            const QString hall = u8(c.hall);
            // Both lists are joined with commas to compare with the expected text.
            QCOMPARE(GetParentTbl(gvCnn, hall).join(QLatin1Char(',')), u8(c.parents));
            QCOMPARE(GetChildTbl(gvCnn, hall).join(QLatin1Char(',')), u8(c.children));
        }
    }

    void fillOneHour_data()
    {
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("e");
        QTest::addColumn<QString>("wantB");
        QTest::addColumn<QString>("wantE");
        // A missing start is set one hour before the end and a missing end one hour after the
        // start, kept within the day: an end of 00:30 gives a start of 00:00 and a start of 23:30
        // an end of 23:59. With both or neither given nothing changes.
        QTest::newRow("end only") << "" << "18:30" << "17:30" << "18:30";
        QTest::newRow("start only") << "10:15" << "" << "10:15" << "11:15";
        QTest::newRow("end in hour 00") << "" << "00:30" << "00:00" << "00:30";
        QTest::newRow("start in hour 23") << "23:30" << "" << "23:30" << "23:59";
        QTest::newRow("start in hour 09") << "09:05" << "" << "09:05" << "10:05";
        QTest::newRow("both") << "10:00" << "12:00" << "10:00" << "12:00";
        QTest::newRow("none") << "" << "" << "" << "";
    }
    void fillOneHour()
    {
        QFETCH(QString, b);
        QFETCH(QString, e);
        // The two strings are changed in place.
        FillOneHour(b, e);
        QTEST(b, "wantB");
        QTEST(e, "wantE");
    }

    void checkTblTime_data() { testdb::AddKindRows(); }
    void checkTblTime()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        addHalls();
        // x1 is kept so one case can leave this booking out of the check by its RNo.
        const qint64 x1 = addBooking(QStringLiteral("202612-0001"), kDay, u8("大宴會廳"), u8("已訂"), QStringLiteral("11:00"), QStringLiteral("14:00"));
        // On kDay the top hall is booked 11:00-14:00, the B hall wait-listed 18:00-21:00 and A1 on
        // hold 18:00-20:00; on kDay2 A1 is cancelled 11:00-14:00 and one hall of the cycle is
        // confirmed 11:00-14:00.
        addBooking(QStringLiteral("202612-0002"), kDay, u8("宴會廳B"), u8("候補"), QStringLiteral("18:00"), QStringLiteral("21:00"));
        addBooking(QStringLiteral("202612-0003"), kDay, u8("宴會廳A1"), u8("保留"), QStringLiteral("18:00"), QStringLiteral("20:00"));
        addBooking(QStringLiteral("202612-0004"), kDay2, u8("宴會廳A1"), u8("取消"), QStringLiteral("11:00"), QStringLiteral("14:00"));
        addBooking(QStringLiteral("202612-0005"), kDay2, u8("環2"), u8("確認"), QStringLiteral("11:00"), QStringLiteral("14:00"));

        // sure: empty = no answer queued (and the check must not ask); "Y"/"N" = the answer.
        struct Case { const char *name; QDate day; const char *hall; const char *b; const char *e; qint64 skip; bool strict;
                      // want is the expected result; asked is the message text after the date,
                      // nullptr when no question may be shown.
                      const char *answer; bool want; const char *asked; };
        // The B hall from 14:00 to 15:00 meets its parent's booking ending at 14:00 and still
        // clashes, so touching ends count. A1 with only an end of 15:00 is checked as 14:00-15:00
        // and clashes the same way; a start of 10:30 becomes 10:30-11:30 and overlaps 11:00, while
        // 09:00 becomes 09:00-10:00 and is clear. The top hall from 20:30 is clear because A1's
        // hold ended at 20:00 and B's overlapping entry is only wait-listed.
        const Case cases[] = {
            {"parent busy, strict", kDay, "宴會廳A", "12:00", "13:00", 0, true, "", false, "主廳同時段已有訂位"},
            {"grandparent busy, strict", kDay, "宴會廳A1", "13:00", "15:00", 0, true, "", false, "主廳同時段已有訂位"},
            {"free span", kDay, "宴會廳A", "15:00", "16:00", 0, true, "", true, nullptr},
            {"child on hold, strict", kDay, "宴會廳A", "19:00", "22:00", 0, true, "", false, "子廳同時段已有訂位"},
            {"grandchild on hold", kDay, "大宴會廳", "19:00", "22:00", 0, true, "", false, "子廳同時段已有訂位"},
            {"wait-listed child does not hold", kDay, "大宴會廳", "20:30", "22:00", 0, true, "", true, nullptr},
            {"cancelled child does not hold", kDay2, "宴會廳A", "12:00", "13:00", 0, true, "", true, nullptr},
            {"touching end counts", kDay, "宴會廳B", "14:00", "15:00", 0, true, "", false, "主廳同時段已有訂位"},
            {"parent, not strict, go on", kDay, "宴會廳A", "12:00", "13:00", 0, false, "Y", true, "主廳同時段已有訂位\r\n是否要繼續?"},
            {"parent, not strict, stop", kDay, "宴會廳A", "12:00", "13:00", 0, false, "N", false, "主廳同時段已有訂位\r\n是否要繼續?"},
            {"child, not strict, go on", kDay, "宴會廳A", "19:00", "22:00", 0, false, "Y", true, "子廳同時段已有訂位\r\n是否要繼續?"},
            {"child, not strict, stop", kDay, "宴會廳A", "19:00", "22:00", 0, false, "N", false, "子廳同時段已有訂位\r\n是否要繼續?"},
            {"end only: an hour before it", kDay, "宴會廳A1", "", "15:00", 0, true, "", false, "主廳同時段已有訂位"},
            {"start only: an hour after it", kDay, "宴會廳A1", "10:30", "", 0, true, "", false, "主廳同時段已有訂位"},
            {"start only, clear of it", kDay, "宴會廳A1", "09:00", "", 0, true, "", true, nullptr},
            {"own booking left out", kDay, "宴會廳A", "12:00", "13:00", x1, true, "", true, nullptr},
            {"no family", kDay, "獨立廳", "12:00", "13:00", 0, true, "", true, nullptr},
            {"cycle: stops and finds", kDay2, "環1", "12:00", "13:00", 0, true, "", false, "主廳同時段已有訂位"},
            {"self-named hall", kDay2, "自己", "12:00", "13:00", 0, true, "", true, nullptr},
        };
        for (const Case &c : cases) {
            // A new scripted set per case, so answers and recorded questions do not carry over
            // from the case before.
            ScriptedDialogs *dlg = InstallScriptedDialogs();
            if (*c.answer)
                dlg->sureAnswers << (QByteArray(c.answer) == "Y");
            const bool got = CheckTblTime(gvCnn, *dlg, c.day, u8(c.hall), u8(c.b), u8(c.e), c.skip, c.strict);
            QVERIFY2(got == c.want, c.name);
            const auto sure = dlg->askedOf(QStringLiteral("sure"));
            // A clash is never shown as an error box, only through the single question checked
            // below.
            QVERIFY2(dlg->askedOf(QStringLiteral("box")).isEmpty(), c.name);   // no error box
            if (!c.asked) {
                QVERIFY2(sure.isEmpty(), c.name);
                continue;
            }
            QVERIFY2(sure.size() == 1, c.name);
            QCOMPARE(sure[0].title, u8("訊息視窗"));
            // The question starts with the day in yyyy/MM/dd form followed by the message; in the
            // not-strict cases the message also asks whether to go on.
            QCOMPARE(sure[0].text, c.day.toString(QStringLiteral("yyyy/MM/dd")) + u8(c.asked));
            // A strict check only informs, with an OK button alone; a not-strict one lets the
            // answer decide the result.
            QVERIFY2(sure[0].sure.okOnly() == c.strict, c.name);
        }
    }

    // What the save path runs again inside its transaction: the occupying holder of the slot.
    void slotHolder_data() { testdb::AddKindRows(); }
    void slotHolder()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        addHalls();
        const qint64 x1 = addBooking(QStringLiteral("202612-0001"), kDay, u8("大宴會廳"), u8("已訂"), QStringLiteral("11:00"), QStringLiteral("14:00"));
        addBooking(QStringLiteral("202612-0002"), kDay, u8("宴會廳B"), u8("候補"), QStringLiteral("18:00"), QStringLiteral("21:00"));
        // Here the A1 booking is confirmed, not on hold as in checkTblTime, so it holds the slot.
        const qint64 x3 = addBooking(QStringLiteral("202612-0003"), kDay, u8("宴會廳A1"), u8("確認"), QStringLiteral("18:00"), QStringLiteral("20:00"));
        struct Case { const char *hall; const char *b; const char *e; qint64 skip; const char *holder; };
        // 13:59-15:00 overlaps the parent's booking by the minute before 14:00; leaving a booking
        // out by RNo hides it even from its own hall, and a hall with only a wait-listed entry has
        // no holder.
        const Case cases[] = {
            {"大宴會廳", "12:00", "12:30", 0, "202612-0001"},    // the hall itself
            {"大宴會廳", "12:00", "12:30", x1, ""},              // its own booking
            {"宴會廳A", "13:59", "15:00", 0, "202612-0001"},     // the parent
            {"大宴會廳", "19:00", "19:30", 0, "202612-0003"},    // a grandchild
            {"宴會廳A1", "19:00", "19:30", x3, ""},
            {"宴會廳B", "19:00", "19:30", 0, ""},                // only a wait-list entry there
            {"獨立廳", "12:00", "12:30", 0, ""},
        };
        for (const Case &c : cases)
            QVERIFY2(SlotHolder(gvCnn, kDay, u8(c.hall), u8(c.b), u8(c.e), c.skip) == u8(c.holder), c.hall);
        // The transaction is opened on the same connection and not committed; the holder found
        // inside it is the same.
        DbTransaction tx(gvCnn);   // the same query inside a writing transaction
        QCOMPARE(SlotHolder(gvCnn, kDay, u8("宴會廳A"), QStringLiteral("12:00"), QStringLiteral("13:00")), QStringLiteral("202612-0001"));
    }

    void dataCheck_data() { testdb::AddKindRows(); }
    void dataCheck()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        addHalls();
        addBooking(QStringLiteral("202612-0001"), kDay, u8("大宴會廳"), u8("已訂"), QStringLiteral("11:00"), QStringLiteral("14:00"));
        addBooking(QStringLiteral("202612-0101"), kDay2, u8("獨立廳"), u8("確認"), QStringLiteral("15:30"), QStringLiteral("17:00"),
                   u8("李府壽宴"));
        // A wait-listed booking holds nothing: it never stands in the way of a save.
        addBooking(QStringLiteral("202612-0103"), kDay, u8("獨立廳"), u8("候補"), QStringLiteral("15:30"), QStringLiteral("17:00"));
        // ownRNo lets a change of this booking be checked against itself.
        const qint64 ownRNo = addBooking(QStringLiteral("202612-0102"), kDay2, u8("宴會廳B"), u8("已訂"), QStringLiteral("15:00"),
                                         QStringLiteral("16:00"));

        // The base record passes every check, as the first case shows; each case changes only what
        // its set lambda touches.
        BookingCheckRecord base;
        base.addNew = true;
        base.bookDate = QStringLiteral("2026/12/20");
        base.timeB = QStringLiteral("15:00");
        base.timeE = QStringLiteral("16:00");
        base.timeCode = u8("午");
        base.docDate = QStringLiteral("2026/09/30");
        base.rsvType = u8("已訂");
        base.funcType = u8("喜宴");
        base.rsvDate = QStringLiteral("2026/11/01");
        base.takeDate = QStringLiteral("2026/10/01");
        base.amt = QStringLiteral("12,000");
        base.rsvCount = QStringLiteral("10");
        base.custNo = QStringLiteral("C001");
        base.corpName = u8("王大明");
        base.contact = u8("王");
        base.rsvName = QStringLiteral("S1");
        base.tblName = u8("獨立廳");
        base.titlePrint = u8("王府喜宴");
        CheckParams baseP;
        baseP.mustInputTime = QStringLiteral("N");
        baseP.custNeed = QStringLiteral("Y");
        // today supplies the document date when it is left empty and the date part of a generated
        // customer number.
        baseP.today = QDate(2026, 12, 1);

        using Rec = BookingCheckRecord;
        using P = CheckParams;
        // The cases show these rules: the deposit date is needed for booked and confirmed but not
        // for a hold; a contact date after the banquet is refused except for a hold and for
        // banquets up to a cut-over day in 2015; cancelled is refused only in a new booking; a
        // code with a suffix after the second dash skips the date checks; a simple site skips
        // deposit, contact date, customer, sales and amount, but still needs a hall; a meal fee
        // stands in for a missing amount.
        struct Case
        {
            const char *name;
            std::function<void(Rec &, P &)> set;
            bool want;
            const char *panel;       // status panel text, "" = none
            const char *box;         // box text, nullptr = none
            const char *focus;       // "" = none
            const char *sure;        // question text, nullptr = none
            const char *answer;      // "" = none queued
            std::function<bool(const Rec &)> after;   // nullptr = nothing to look at
        };
        // On kDay the record's hall holds only a wait-listed booking at 15:30-17:00, so the base
        // passes; on kDay2 it meets the confirmed 15:30-17:00 booking. A new confirmed booking
        // that goes on after the question is stored as wait-listed, a changed one keeps its
        // status, and a hold is stored with no question. An end of 16:30 alone is filled to
        // 15:30-16:30 and still clashes; with no times the clash check is skipped. Under VX the
        // clash is refused whatever the answer, with date, slot and title named.
        const Case cases[] = {
            {"all given", [](Rec &, P &) {}, true, "", nullptr, "", nullptr, "", nullptr},
            {"both times required", [](Rec &r, P &p) { p.mustInputTime = QStringLiteral("Y"); r.timeE.clear(); }, false,
             "一定要輸入宴會的起迄時間!!", nullptr, "txtTimeB", nullptr, "", nullptr},
            {"start with empty end", [](Rec &r, P &) { r.timeB = QStringLiteral("10:00"); r.timeE.clear(); }, false, "",
             "迄的時間必須大於起的時間", "txtTimeE", nullptr, "", nullptr},
            {"start after end", [](Rec &r, P &) { r.timeB = QStringLiteral("17:00"); }, false, "", "迄的時間必須大於起的時間",
             "txtTimeE", nullptr, "", nullptr},
            {"no slot", [](Rec &r, P &) { r.timeCode.clear(); }, false, "一定要輸入宴會的時段!!", nullptr, "txtTimeCode", nullptr, "", nullptr},
            {"empty document date becomes today", [](Rec &r, P &) { r.docDate.clear(); }, true, "", nullptr, "", nullptr, "",
             [](const Rec &r) { return r.docDate == u"2026/12/01"; }},
            {"no status", [](Rec &r, P &) { r.rsvType = QStringLiteral(" "); }, false, "一定要輸入宴會的狀態!!", nullptr, "txtRsvType", nullptr, "", nullptr},
            {"no function type", [](Rec &r, P &) { r.funcType.clear(); }, false, "一定要輸入宴會型態!!", nullptr, "txtFuncType", nullptr, "", nullptr},
            {"booked without deposit date", [](Rec &r, P &) { r.rsvDate.clear(); }, false, "一定要輸入付訂日期!!", nullptr, "txtRsvDate", nullptr, "", nullptr},
            {"confirmed without deposit date", [](Rec &r, P &) { r.rsvType = u8("確認"); r.rsvDate.clear(); }, false,
             "一定要輸入付訂日期!!", nullptr, "txtRsvDate", nullptr, "", nullptr},
            {"hold needs no deposit date", [](Rec &r, P &) { r.rsvType = u8("保留"); r.rsvDate.clear(); }, true, "", nullptr, "", nullptr, "", nullptr},
            {"deposit after the banquet", [](Rec &r, P &) { r.rsvDate = QStringLiteral("2026/12/25"); }, false,
             "付訂日期不可以晚於宴席日期!!", nullptr, "txtRsvDate", nullptr, "", nullptr},
            {"a copy is not held to the dates", [](Rec &r, P &) { r.rsvCode = QStringLiteral("202612-0001-1"); r.rsvDate = QStringLiteral("2026/12/25"); r.takeDate.clear(); },
             true, "", nullptr, "", nullptr, "", nullptr},
            {"no contact date", [](Rec &r, P &) { r.takeDate.clear(); }, false, "一定要輸入接洽日期!!", nullptr, "txtTakeDate", nullptr, "", nullptr},
            {"contact after the banquet", [](Rec &r, P &) { r.takeDate = QStringLiteral("2026/12/22"); }, false,
             "接洽日期不可以晚於宴席日期!!", nullptr, "txtTakeDate", nullptr, "", nullptr},
            {"contact after the banquet, hold", [](Rec &r, P &) { r.rsvType = u8("保留"); r.takeDate = QStringLiteral("2026/12/22"); },
             true, "", nullptr, "", nullptr, "", nullptr},
            {"contact after the banquet of 2015/01/01", [](Rec &r, P &) { r.bookDate = QStringLiteral("2015/01/01"); r.rsvDate = QStringLiteral("2014/12/01"); r.takeDate = QStringLiteral("2015/02/01"); },
             true, "", nullptr, "", nullptr, "", nullptr},
            {"contact after the banquet of 2015/01/02", [](Rec &r, P &) { r.bookDate = QStringLiteral("2015/01/02"); r.rsvDate = QStringLiteral("2014/12/01"); r.takeDate = QStringLiteral("2015/02/01"); },
             false, "接洽日期不可以晚於宴席日期!!", nullptr, "txtTakeDate", nullptr, "", nullptr},
            {"no amount at all", [](Rec &r, P &) { r.amt = QStringLiteral("0"); }, false, "一定要輸入每桌金額 OR 餐費活動 !!", nullptr, "txtAmt", nullptr, "", nullptr},
            {"meal fee instead of amount", [](Rec &r, P &) { r.amt.clear(); r.feeA = QStringLiteral("800"); }, true, "", nullptr, "", nullptr, "", nullptr},
            {"cancelled in a new booking", [](Rec &r, P &) { r.rsvType = u8("取消"); }, false, "在新增模式下不可以將狀態設成'取消'",
             nullptr, "txtRsvType", nullptr, "", nullptr},
            {"cancelled when changing", [](Rec &r, P &) { r.rsvType = u8("取消"); r.addNew = false; }, true, "", nullptr, "", nullptr, "", nullptr},
            {"customer number required", [](Rec &r, P &) { r.custNo.clear(); }, false, "", "請輸入客戶編號,客戶編號不可以空白",
             "txtCustNo", nullptr, "", nullptr},
            {"customer number not required", [](Rec &r, P &p) { r.custNo.clear(); p.custNeed = QStringLiteral("N"); }, true, "", nullptr, "", nullptr, "", nullptr},
            {"customer numbered on the way", [](Rec &r, P &p) { r.custNo.clear(); p.custNeed = QStringLiteral("N"); p.autoCustNo = QStringLiteral("Y"); },
             true, "", nullptr, "", nullptr, "", [](const Rec &r) {
                 // The number is 0 plus today's two-digit year, month and day, then a three-digit
                 // counter starting at 001; the new customer row carries the record's corporate
                 // name.
                 return r.custNo == u"0261201-001"
                     && gvCnn.scalar(QStringLiteral("Select CustName From CUST Where CustNO = ?"), {r.custNo}).toString() == u8("王大明");
             }},
            {"no sales person", [](Rec &r, P &) { r.rsvName.clear(); }, false, "一定要輸入訂席業務", nullptr, "txtRsvName", nullptr, "", nullptr},
            {"simple site skips deposit, contact, customer, sales", [](Rec &r, P &p) { p.qmpSimple = QStringLiteral("Y"); r.rsvDate.clear(); r.takeDate.clear(); r.custNo.clear(); r.rsvName.clear(); r.amt.clear(); },
             true, "", nullptr, "", nullptr, "", nullptr},
            {"simple site still needs the hall", [](Rec &r, P &p) { p.qmpSimple = QStringLiteral("Y"); r.tblName.clear(); }, false, "",
             "請選擇桌名", "txtRsvCount", nullptr, "", nullptr},
            {"no hall", [](Rec &r, P &) { r.tblName.clear(); }, false, "", "請選擇桌名", "txtRsvCount", nullptr, "", nullptr},
            {"no contact", [](Rec &r, P &) { r.contact.clear(); }, false, "", "需輸入連絡人", "txtContact", nullptr, "", nullptr},
            {"no contact, VX takes the customer name", [](Rec &r, P &p) { r.contact.clear(); p.custApp = QStringLiteral("VX"); }, true, "",
             nullptr, "", nullptr, "", [](const Rec &r) { return r.contact == u8("王大明"); }},
            {"no title", [](Rec &r, P &) { r.titlePrint.clear(); }, false, "", "需輸入宴客主題(桌卡及立牌列印用)", "txtTitlePrint", nullptr, "", nullptr},
            // The same hall on kDay2 holds 202612-0101 (確認, 15:30-17:00); on kDay only a 候補 overlaps.
            {"same hall, wait-listed only: no question", [](Rec &, P &) {}, true, "", nullptr, "", nullptr, "", nullptr},
            {"same hall, booked: refused, the holder's status named", [](Rec &r, P &) { r.bookDate = QStringLiteral("2026/12/21"); }, false, "", nullptr, "",
             "該廳已有確認的資料,訂席編號:202612-0101", "", nullptr},
            {"same hall, hold: stored without a question", [](Rec &r, P &) { r.bookDate = QStringLiteral("2026/12/21"); r.rsvType = u8("保留"); },
             true, "", nullptr, "", nullptr, "", [](const Rec &r) { return r.rsvType == u8("保留"); }},
            {"same hall, confirmed, go on: wait-listed", [](Rec &r, P &) { r.bookDate = QStringLiteral("2026/12/21"); r.rsvType = u8("確認"); },
             true, "", nullptr, "", "時段重覆,訂席編號:202612-0101\r\n要繼續存檔嗎?", "Y", [](const Rec &r) { return r.rsvType == u8("候補"); }},
            {"same hall, confirmed, stop", [](Rec &r, P &) { r.bookDate = QStringLiteral("2026/12/21"); r.rsvType = u8("確認"); }, false, "",
             nullptr, "", "時段重覆,訂席編號:202612-0101\r\n要繼續存檔嗎?", "N", [](const Rec &r) { return r.rsvType == u8("確認"); }},
            {"same hall, changing, go on: status kept", [](Rec &r, P &) { r.bookDate = QStringLiteral("2026/12/21"); r.rsvType = u8("確認"); r.addNew = false; },
             true, "", nullptr, "", "時段重覆,訂席編號:202612-0101\r\n要繼續存檔嗎?", "Y", [](const Rec &r) { return r.rsvType == u8("確認"); }},
            {"same hall, VX: refused whatever the answer", [](Rec &r, P &p) { r.bookDate = QStringLiteral("2026/12/21"); p.custApp = QStringLiteral("VX"); },
             false, "", nullptr, "", "時段重覆,訂席編號:202612-0101\r\n日期:2026/12/21\r\n時段:15:30-17:00\r\n宴客主題:李府壽宴", "Y", nullptr},
            {"same hall, end only inside it", [](Rec &r, P &) { r.bookDate = QStringLiteral("2026/12/21"); r.timeB.clear(); r.timeE = QStringLiteral("16:30"); },
             false, "", nullptr, "", "該廳已有確認的資料,訂席編號:202612-0101", "", nullptr},
            {"same hall, no times: no clash check at all", [](Rec &r, P &) { r.bookDate = QStringLiteral("2026/12/21"); r.timeB.clear(); r.timeE.clear(); r.tblName = u8("宴會廳A"); },
             true, "", nullptr, "", nullptr, "", nullptr},
            {"own booking is no clash", [ownRNo](Rec &r, P &) { r.rno = ownRNo; r.bookDate = QStringLiteral("2026/12/21"); r.tblName = u8("宴會廳B"); r.addNew = false; },
             true, "", nullptr, "", nullptr, "", nullptr},
            {"parent hall busy", [](Rec &r, P &) { r.tblName = u8("宴會廳A"); r.timeB = QStringLiteral("12:00"); r.timeE = QStringLiteral("13:00"); },
             false, "", nullptr, "", "2026/12/20主廳同時段已有訂位", "", nullptr},
        };
        for (const Case &c : cases) {
            // Copies are made per case, so one case's changes never reach the next.
            Rec rec = base;
            P p = baseP;
            c.set(rec, p);
            ScriptedDialogs *dlg = InstallScriptedDialogs();
            if (*c.answer)
                dlg->sureAnswers << (QByteArray(c.answer) == "Y");
            // DataCheck may change the record: it fills an empty document date, a generated
            // customer number, a missing contact under VX and a wait-listed status, which the
            // after checks read.
            const CheckResult r = DataCheck(gvCnn, *dlg, rec, p);
            QVERIFY2(r.ok == c.want, c.name);
            // The panel text is compared exactly; an empty expected string means the panel stayed
            // empty.
            QVERIFY2(r.panelMsg == u8(c.panel), qPrintable(QString::fromUtf8(c.name) + QStringLiteral(": ") + r.panelMsg));
            QVERIFY2(r.focusField == QString::fromLatin1(c.focus), c.name);
            const auto boxes = dlg->askedOf(QStringLiteral("box"));
            if (c.box) {
                // Exactly one error box may appear, and only when the case names one.
                QVERIFY2(boxes.size() == 1 && boxes[0].text == u8(c.box), c.name);
            } else {
                QVERIFY2(boxes.isEmpty(), qPrintable(QString::fromUtf8(c.name) + (boxes.isEmpty() ? QString() : boxes[0].text)));
            }
            const auto sure = dlg->askedOf(QStringLiteral("sure"));
            if (c.sure) {
                QVERIFY2(sure.size() == 1, c.name);
                QVERIFY2(sure[0].text == u8(c.sure), qPrintable(sure[0].text));
            } else {
                QVERIFY2(sure.isEmpty(), qPrintable(QString::fromUtf8(c.name) + (sure.isEmpty() ? QString() : sure[0].text)));
            }
            if (c.after)
                QVERIFY2(c.after(rec), c.name);
        }
    }

    void splitAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::newRow("five-digit zip") << u8(" 10491台北市中山區南京東路1號 ") << "10491" << u8("台北市中山區") << u8("南京東路1號");
        QTest::newRow("three-digit zip, blank") << u8("104 台北市中山區南京東路") << "104" << u8("台北市中山區") << u8("南京東路");
        QTest::newRow("county and township") << u8("宜蘭縣礁溪鄉溫泉路") << "" << u8("宜蘭縣礁溪鄉") << u8("溫泉路");
        QTest::newRow("the other 市") << u8("台中巿西屯路") << "" << u8("台中巿") << u8("西屯路");
        QTest::newRow("mark past the 7th character") << u8("台北忠孝東路四段區") << "" << "" << u8("台北忠孝東路四段區");
        QTest::newRow("mark at the 1st character only") << u8("市民大道") << "" << "" << u8("市民大道");
        QTest::newRow("short") << u8("台北市") << "" << u8("台北市") << "";
        QTest::newRow("four digits: the first three") << u8("1234台北市") << "123" << u8("4台北市") << "";
        QTest::newRow("empty") << "" << "" << "" << "";
    }
    void splitAddress()
    {
        QFETCH(QString, address);
        const AddressParts a = SplitAddress(address);
        QTEST(a.zip, "zip");
        QTEST(a.line1, "line1");
        QTEST(a.line2, "line2");
    }

    void custNoDatePart_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("part");
        // The part is 0 and then the year, month and day: the western calendar uses the last two
        // digits of the year, so 2026 gives 026; the ROC calendar uses the year minus 1911, so
        // 2026 gives 0115 and 2009 gives 098. Calendar letters match in either case.
        QTest::newRow("western") << QDate(2026, 3, 7) << "YYYY/MM/DD" << "0260307";
        QTest::newRow("ROC") << QDate(2026, 3, 7) << "CYY/MM/DD" << "01150307";
        QTest::newRow("ROC, lower case") << QDate(2009, 12, 31) << "cyy/mm/dd" << "0981231";
    }
    void custNoDatePart()
    {
        QFETCH(QDate, day);
        QFETCH(QString, calendar);
        QTEST(CustNoDatePart(day, calendar), "part");
    }

    void keepCustomer_data() { testdb::AddKindRows(); }
    void keepCustomer()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // The existing customer carries a sales person, which the update must keep.
        gvCnn.exec(QStringLiteral("INSERT INTO CUST (CustNO, CustName, Tel, CSales) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("C001"), u8("舊名"), QStringLiteral("02-0000"), QStringLiteral("S9")});
        // The counter's first number of the day is taken already: the next one is drawn.
        gvCnn.exec(QStringLiteral("INSERT INTO CUST (CustNO, CustName) VALUES (?, ?)"), {QStringLiteral("0261201-001"), u8("手打")});
        BookingCheckRecord rec;
        rec.bookDate = QStringLiteral("2026/12/20");
        rec.corpName = u8("王大明");
        rec.contact = u8("王");
        rec.titlePrint = u8("王府喜宴");
        rec.tel = QStringLiteral("02-1234");
        rec.mobil = QStringLiteral("0912");
        rec.fax = QStringLiteral("02-9999");
        rec.email = QStringLiteral("a@b.tw");
        rec.corpBNo = QStringLiteral("12345678");
        rec.specialNote = u8("素食");
        rec.cycleFlag = QStringLiteral("3");
        // The mail address is split into Zip, BillAddr1 and BillAddr2 as in splitAddress.
        rec.mailAddress = u8("10491台北市中山區南京東路1號");
        CheckParams p;
        p.today = QDate(2026, 12, 1);
        p.calendar = QStringLiteral("YYYY/MM/DD");
        p.userID = QStringLiteral("u1");

        struct Case { const char *name; const char *custNo; const char *corp; const char *autoNo; CustKeep want; const char *custNoAfter; };
        // An empty number with auto-numbering on (lower-case y accepted too) draws the next free
        // number: 001 is taken, so 002 and then 003. With neither name nor number nothing is
        // stored and the number stays empty.
        const Case cases[] = {
            {"existing customer updated", "C001", "王大明", "N", CustKeep::Updated, "C001"},
            {"new customer added", "C777", "王大明", "N", CustKeep::Added, "C777"},
            {"numbered, the taken number skipped", "", "陳小華", "y", CustKeep::Added, "0261201-002"},
            {"numbered again", "", "林先生", "Y", CustKeep::Added, "0261201-003"},
            {"neither name nor number", "", "", "Y", CustKeep::Skipped, ""},
        };
        for (const Case &c : cases) {
            BookingCheckRecord r = rec;
            r.custNo = u8(c.custNo);
            r.corpName = u8(c.corp);
            p.autoCustNo = u8(c.autoNo);
            // The returned value tells whether a row was updated, added or nothing was stored.
            QVERIFY2(KeepCustomer(gvCnn, r, p) == c.want, c.name);
            QVERIFY2(r.custNo == u8(c.custNoAfter), qPrintable(r.custNo));
            if (c.want == CustKeep::Skipped)
                continue;
            // In order the columns receive the name, telephone, banquet day as last date, contact,
            // special note, title, cycle flag, the three address parts, mobile, fax, e-mail,
            // business number and sales person.
            QSqlQuery q = gvCnn.query(QStringLiteral("Select CustName, Tel, LastDate, Contact, CustMark, Remark, CycleFlag, Zip, BillAddr1, BillAddr2, "
                                                     "Remark1, Fax, EMail, BNo1, CSales From CUST Where CustNO = ?"), {r.custNo});
            QVERIFY2(q.next(), c.name);
            QStringList got;
            // LastDate is read through ToDateTime and compared by day only.
            for (int i = 0; i < 15; ++i)
                got << (i == 2 ? qmp::ToDateTime(q.value(i)).date().toString(QStringLiteral("yyyy/MM/dd")) : q.value(i).toString());
            // An added customer gets no sales person; an updated one keeps the one it had.
            const QString sales = c.want == CustKeep::Updated ? QStringLiteral("S9") : QString();   // left as it was
            QCOMPARE(got.join(QLatin1Char('|')), u8(c.corp) + u8("|02-1234|2026/12/20|王|素食|王府喜宴|3|10491|台北市中山區|南京東路1號|0912|02-9999|a@b.tw|12345678|") + sales);
            QVERIFY2(!q.next(), c.name);
        }
        // Five rows: the two inserted first plus C777 and the two numbered ones; the update added
        // none.
        QCOMPARE(gvCnn.scalar(QStringLiteral("Select count(*) From CUST")).toInt(), 5);
    }

    void limitColumn_data() { testdb::AddKindRows(); }
    void limitColumn()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // The class of a day is the first letter of its remark, upper-cased: A, B, and D from d;
        // an empty remark or an unlisted day counts as C.
        gvCnn.exec(QStringLiteral("INSERT INTO CGoodDate (GoodDate, Remark) VALUES (?, ?)"), {kDay, u8("A大吉")});
        gvCnn.exec(QStringLiteral("INSERT INTO CGoodDate (GoodDate, Remark) VALUES (?, ?)"), {QDate(2026, 12, 22), u8("B")});
        gvCnn.exec(QStringLiteral("INSERT INTO CGoodDate (GoodDate, Remark) VALUES (?, ?)"), {QDate(2026, 12, 23), QString()});
        gvCnn.exec(QStringLiteral("INSERT INTO CGoodDate (GoodDate, Remark) VALUES (?, ?)"), {QDate(2026, 12, 24), QStringLiteral("d")});
        struct Case { QDate day; int lead; const char *col; };
        const Case cases[] = {
            {kDay, 120, "A90UP"}, {kDay, 90, "A90UP"}, {kDay, 89, "A90IN"}, {kDay, 61, "A90IN"}, {kDay, 60, "A60IN"},
            {kDay, 0, "A60IN"},   {kDay2, 90, "C90UP"}, {kDay2, 75, "C90IN"}, {QDate(2026, 12, 22), 10, "B60IN"},
            {QDate(2026, 12, 23), 100, "C90UP"}, {QDate(2026, 12, 24), 30, "D60IN"},
        };
        // The lead is the days from the contact date to the banquet: 90 or more gives 90UP, 61 to
        // 89 gives 90IN and 60 or less gives 60IN, so 90 is A90UP, 89 is A90IN and 60 is A60IN.
        for (const Case &c : cases)
            QCOMPARE(LimitColumn(gvCnn, c.day, c.day.addDays(-c.lead)), QString::fromLatin1(c.col));

        // Only the nine class columns are ever read: a day remark cannot put SQL text into the query.
        gvCnn.exec(QStringLiteral("INSERT INTO TBLLIMIT (TblName, A90UP, C60IN) VALUES (?, 300000, 100000)"), {u8("獨立廳")});
        struct Limit { const char *hall; const char *col; qint64 want; };
        // A column left unset, a hall without a row, D60IN (not one of the nine) and text that is
        // no column name all read as 0.
        const Limit limits[] = {
            {"獨立廳", "A90UP", 300000}, {"獨立廳", "C60IN", 100000}, {"獨立廳", "B90UP", 0}, {"宴會廳A", "A90UP", 0},
            {"獨立廳", "D60IN", 0},      {"獨立廳", "7 as LimitAmt From TBLLIMIT --", 0},
        };
        for (const Limit &l : limits)
            QVERIFY2(HallLimit(gvCnn, u8(l.hall), QString::fromLatin1(l.col)) == l.want, l.col);
    }

    void checkLimitAmt_data() { testdb::AddKindRows(); }
    void checkLimitAmt()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        gvCnn.exec(QStringLiteral("INSERT INTO CGoodDate (GoodDate, Remark) VALUES (?, ?)"), {kDay, u8("A")});
        gvCnn.exec(QStringLiteral("INSERT INTO CGoodDate (GoodDate, Remark) VALUES (?, ?)"), {QDate(2026, 12, 24), u8("吉")});
        // Limits for the one hall by class and lead: A 300,000, 250,000 and 200,000; B 1
        // throughout; C 150,000, 120,000 and 100,000.
        gvCnn.exec(QStringLiteral("INSERT INTO TBLLIMIT (TblName, A90UP, A90IN, A60IN, B90UP, B90IN, B60IN, C90UP, C90IN, C60IN) "
                                  "VALUES (?, 300000, 250000, 200000, 1, 1, 1, 150000, 120000, 100000)"),
                   {u8("獨立廳")});
        const QString rightsCs = testdb::NewDatabase(kind);
        QVERIFY(!rightsCs.isEmpty());
        DbConn rights(QStringLiteral("tst_bookingcheck_rights"));
        QVERIFY(rights.open(rightsCs, true));
        CreateSchema(rights, SchemaSet::Rights);
        QString error;
        // Only the ADMIN group user's password approves; the MGR1 user's password is treated like
        // an unknown one.
        QVERIFY2(AddUser(rights, QStringLiteral("boss"), QStringLiteral("ADMIN"), u8("主管"), QStringLiteral("1234"), &error), qPrintable(error));
        QVERIFY2(AddUser(rights, QStringLiteral("mgr"), QStringLiteral("MGR1"), u8("經理"), QStringLiteral("5678"), &error), qPrintable(error));
        // Never opened: with it no password is asked and the booking is refused after the notice.
        DbConn closed(QStringLiteral("tst_bookingcheck_closed"));

        // Ten tables at 10,000 make 100,000 against the A90UP limit of 300,000, the lead being
        // over 90 days; amounts carry thousands separators from the format.
        const QString below = u8("本訂單總金額低於最低金額\r\n 訂席總金額:100,000\r\n 最低總金額:300,000");
        // keypad: nullptr = left; else the typed text. notices: the notices shown, joined by "|".
        struct Case { const char *name; const char *book; const char *take; const char *hall; const char *tables; const char *amt;
                      DbConn *rights; const char *keypad; bool want; QString notices; bool askedPwd; };
        // Ten tables at 30,000 make exactly 300,000, which passes; 29,999.5 is rounded to 30,000
        // before multiplying, since 299,995 would fall short. With a lead under 60 days the limit
        // drops to A60IN, 200,000, which ten at 20,000 reach. On an unlisted day the class is C:
        // ten at 9,999 make 99,990 against 100,000. A day whose remark gives no known column, or a
        // hall without limits, never blocks; a missing date gives its notice before any password.
        const Case cases[] = {
            {"reaches the limit", "2026/12/20", "2026/08/01", "獨立廳", "10", "30000", &rights, nullptr, true, {}, false},
            {"amount rounded first", "2026/12/20", "2026/08/01", "獨立廳", "10", "29999.5", &rights, nullptr, true, {}, false},
            {"below, keypad left", "2026/12/20", "2026/08/01", "獨立廳", "10", "10,000", &rights, nullptr, false, below, true},
            {"below, supervisor", "2026/12/20", "2026/08/01", "獨立廳", "10", "10000", &rights, "1234", true, below, true},
            {"below, manager's password", "2026/12/20", "2026/08/01", "獨立廳", "10", "10000", &rights, "5678", false,
             below + u8("|密碼錯誤,沒有對應的使用者"), true},
            {"below, unknown password", "2026/12/20", "2026/08/01", "獨立廳", "10", "10000", &rights, "0000", false,
             below + u8("|密碼錯誤,沒有對應的使用者"), true},
            {"below, empty password", "2026/12/20", "2026/08/01", "獨立廳", "10", "10000", &rights, "", false,
             below + u8("|密碼不可以是空的"), true},
            {"below, no rights database", "2026/12/20", "2026/08/01", "獨立廳", "10", "10000", &closed, "1234", false, below, false},
            {"short lead: lower limit reached", "2026/12/20", "2026/11/01", "獨立廳", "10", "20000", &rights, nullptr, true, {}, false},
            {"ordinary day, short lead", "2026/12/21", "2026/11/01", "獨立廳", "10", "9999", &rights, nullptr, false,
             u8("本訂單總金額低於最低金額\r\n 訂席總金額:99,990\r\n 最低總金額:100,000"), true},
            {"day class without a column never blocks", "2026/12/24", "2026/12/01", "獨立廳", "1", "1", &rights, nullptr, true, {}, false},
            {"hall not listed never blocks", "2026/12/20", "2026/08/01", "宴會廳A", "1", "1", &rights, nullptr, true, {}, false},
            {"no banquet date", "", "2026/08/01", "獨立廳", "10", "30000", &rights, nullptr, false, u8("請指定宴席/活動日期"), false},
            {"no contact date", "2026/12/20", "", "獨立廳", "10", "30000", &rights, nullptr, false, u8("請指定接洽日期"), false},
        };
        for (const Case &c : cases) {
            ScriptedDialogs *dlg = InstallScriptedDialogs();
            // One keypad answer per case; nullopt means the keypad was left without input.
            dlg->keypadAnswers << (c.keypad ? std::optional<QString>(u8(c.keypad)) : std::nullopt);
            LimitInput in;
            in.bookDate = u8(c.book);
            in.takeDate = u8(c.take);
            in.tblName = u8(c.hall);
            in.rsvCount = u8(c.tables);
            in.amt = u8(c.amt);
            in.amountFormat = QStringLiteral("#,##0");
            QList<int> waits;
            // The wait is recorded instead of slept, so its length can be checked without delay.
            in.delay.sleep = [&waits](int ms) { waits << ms; };
            QVERIFY2(CheckLimitAmt(gvCnn, c.rights, *dlg, in) == c.want, c.name);
            // Only a wrong password waits, as long as a login's first failure does.
            const bool wrongPwd = c.notices.endsWith(u8("密碼錯誤,沒有對應的使用者"));
            // A wrong password waits once, as long as LoginPolicy's delay after one failure; an
            // empty password, a left keypad or a closed rights database wait not at all.
            QVERIFY2(waits == (wrongPwd ? QList<int>{LoginPolicy{}.delayAfter(1)} : QList<int>{}), c.name);
            QStringList notices;
            for (const auto &a : dlg->askedOf(QStringLiteral("sure"))) {
                // Every message here is a notice with an OK button only.
                QVERIFY2(a.sure.okOnly(), c.name);
                notices << a.text;
            }
            QVERIFY2(notices.join(QLatin1Char('|')) == c.notices, qPrintable(QString::fromUtf8(c.name) + QStringLiteral(": ") + notices.join(QLatin1Char('|'))));
            // askedPwd says whether a password prompt was recorded.
            QVERIFY2(dlg->askedOf(QStringLiteral("pwd")).isEmpty() != c.askedPwd, c.name);
        }
    }

    // Wrong supervisor passwords one after another wait longer each time, as failed logins do;
    // an approval ends the series and names the approver, the hall and the amounts in the
    // activity log of the booking database, with the booking's code.
    void limitApprovalDelayAndLog_data() { testdb::AddKindRows(); }
    void limitApprovalDelayAndLog()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // Only class C has a real limit here, 50,000; one table at 100 on an unlisted day falls
        // below it on every call.
        gvCnn.exec(QStringLiteral("INSERT INTO TBLLIMIT (TblName, A90UP, A90IN, A60IN, B90UP, B90IN, B60IN, C90UP, C90IN, C60IN) "
                                  "VALUES (?, 1, 1, 1, 1, 1, 1, 50000, 50000, 50000)"),
                   {u8("獨立廳")});
        const QString rightsCs = testdb::NewDatabase(kind);
        QVERIFY(!rightsCs.isEmpty());
        DbConn rights(QStringLiteral("tst_bookingcheck_rights2"));
        QVERIFY(rights.open(rightsCs, true));
        CreateSchema(rights, SchemaSet::Rights);
        QString error;
        QVERIFY2(AddUser(rights, QStringLiteral("boss"), QStringLiteral("ADMIN"), u8("主管"), QStringLiteral("admin460"), &error), qPrintable(error));
        ScriptedDialogs *dlg = InstallScriptedDialogs();
        // The failure count lives in the test and reaches each call through approvalFailures, so
        // the series carries over between calls.
        int failures = 0;
        QList<int> waits;
        LimitInput in;
        in.bookDate = QStringLiteral("2026/12/21");
        in.takeDate = QStringLiteral("2026/12/01");
        in.tblName = u8("獨立廳");
        in.rsvCount = QStringLiteral("1");
        in.amt = QStringLiteral("100");
        in.rsvCode = QStringLiteral("261221-0007");
        in.approvalFailures = &failures;
        in.delay.sleep = [&waits](int ms) { waits << ms; };
        const LoginPolicy login;
        // The four keypad answers are used one per call: two wrong, the right one, then another
        // wrong.
        dlg->keypadAnswers = {QStringLiteral("460"), QStringLiteral("admin"), QStringLiteral("admin460"), QStringLiteral("x")};
        QVERIFY(!CheckLimitAmt(gvCnn, &rights, *dlg, in));
        QVERIFY(!CheckLimitAmt(gvCnn, &rights, *dlg, in));
        // Each further wrong answer waits longer: delayAfter(1), then delayAfter(2).
        QCOMPARE(waits, (QList<int>{login.delayAfter(1), login.delayAfter(2)}));
        QVERIFY(login.delayAfter(2) > login.delayAfter(1));
        QVERIFY(CheckLimitAmt(gvCnn, &rights, *dlg, in));   // letters and digits: the demo's supervisor password
        // The approval resets the shared count to zero, so the next wrong password waits only
        // delayAfter(1) again.
        QCOMPARE(failures, 0);
        QVERIFY(!CheckLimitAmt(gvCnn, &rights, *dlg, in));
        QCOMPARE(waits.last(), login.delayAfter(1));   // the series started again
        // Log rows are found by the booking code in ActionID and read in the order of RNo.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT LogMsg, Remark, ProgID FROM xxAPLOG WHERE ActionID = ? ORDER BY RNo"), {in.rsvCode});
        QStringList log;
        while (q.next())
            log << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
        // The remark shows the amounts unformatted, as no amountFormat is set, and ProgID the
        // program name; the approval row also names the approving user.
        const QString what = u8("廳別:獨立廳 日期:2026/12/21 訂席總金額:100 最低總金額:50000|QMP460");
        QCOMPARE(log, (QStringList{u8("主管密碼錯誤|") + what, u8("主管密碼錯誤|") + what,
                                   u8("低於最低金額主管核准|主管:boss ") + what, u8("主管密碼錯誤|") + what}));
    }

    void ageLimits_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("grp");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("hall");
        QTest::addColumn<QDate>("book");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("del");
        // today is 2026/12/01
        const QString m = u8("30天前的資料不可修改"), d = u8("30天前的資料不可刪除");
        // With N at 30, a booking 31 days back is old and one exactly 30 days back is not. Editing
        // is refused for any old booking that is not confirmed; storing is refused unless the
        // group is exactly ADMIN or ADMINK or the hall is 百寶廳; deleting is refused unless the
        // group is one of those two. N of 0 turns every limit off, and future days are never old.
        QTest::newRow("old booked, sales") << 30 << "SALES" << u8("已訂") << u8("獨立廳") << QDate(2026, 10, 31) << m << m << d;
        QTest::newRow("exactly N days, sales") << 30 << "SALES" << u8("已訂") << u8("獨立廳") << QDate(2026, 11, 1) << "" << "" << "";
        QTest::newRow("old, admin") << 30 << "ADMIN" << u8("已訂") << u8("獨立廳") << QDate(2026, 10, 1) << m << "" << "";
        QTest::newRow("old, adminK") << 30 << "ADMINK" << u8("已訂") << u8("獨立廳") << QDate(2026, 10, 1) << m << "" << "";
        QTest::newRow("old, admin in lower case is no admin") << 30 << "admin" << u8("已訂") << u8("獨立廳") << QDate(2026, 10, 1) << m << m << d;
        QTest::newRow("old confirmed: may open") << 30 << "SALES" << u8("確認") << u8("獨立廳") << QDate(2026, 10, 1) << "" << m << d;
        QTest::newRow("old, 百寶廳") << 30 << "SALES" << u8("已訂") << u8("百寶廳") << QDate(2026, 10, 1) << m << "" << d;
        QTest::newRow("no limit") << 0 << "SALES" << u8("已訂") << u8("獨立廳") << QDate(2020, 1, 1) << "" << "" << "";
        QTest::newRow("future") << 30 << "SALES" << u8("已訂") << u8("獨立廳") << QDate(2027, 1, 1) << "" << "" << "";
    }
    void ageLimits()
    {
        QFETCH(int, days);
        QFETCH(QString, grp);
        QFETCH(QString, type);
        QFETCH(QString, hall);
        QFETCH(QDate, book);
        const QDate today(2026, 12, 1);
        // Each refusal returns its message text, or an empty string when the action is allowed.
        QTEST(EditAgeRefusal(days, type, book, today), "edit");
        QTEST(StoreAgeRefusal(days, grp, hall, book, today), "store");
        QTEST(DeleteAgeRefusal(days, grp, book, today), "del");
    }
};

QTEST_GUILESS_MAIN(tst_BookingCheck)
#include "tst_bookingcheck.moc"
