// The placeholder vocabulary over a snapshot of the booking window, text filling and the
// Word list tags.
#include "core/data/DbConn.h"
#include "core/documents/DocPlaceholders.h"
#include "DocTestUtil.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "TestSupport.h"
#include "core/documents/WordDocument.h"
#include <QElapsedTimer>
#include <QTest>

using namespace qmp;
using doctest::MakeDocx;
using doctest::P;

namespace {
// Builds a dish row through menu::MakeDishRow from six strings in a fixed order: item number,
// name, description, an empty fourth field, type and the last argument. Every dish made here gets
// item number "1", so no expectation in these tests depends on telling dishes apart by number.
menu::DishRow Dish(const QString &name, const QString &dscp = QString(), const QString &type = QString(), const QString &kp = QString())
{
    return menu::MakeDishRow({QStringLiteral("1"), name, dscp, QString(), type, kp});
}
// Fills a RentRow field by field through its index constants, with the remark empty by default;
// the projector row in Booking is the only one given a remark ("EQ") and the only row [EQ] prints.
RentRow Rent(const QString &name, const QString &unit, const QString &qty, const QString &price, const QString &amt,
             const QString &remark = QString())
{
    RentRow r;
    r[RentEqptName] = name;
    r[RentUnit] = unit;
    r[RentQty] = qty;
    r[RentPrice] = price;
    r[RentAmt] = amt;
    r[RentRemark] = remark;
    return r;
}
// One note: its preDay value as text, the department name and the note text. The tags order notes
// by preDay, so [BMEMO] prints the 3 note before the 7 note although Booking lists them the other
// way round.
NoteRow Note(const QString &preDay, const QString &dept, const QString &text)
{
    NoteRow n;
    n[NotePreDay] = preDay;
    n[NoteDeptName] = dept;
    n[NoteDeptRmk] = text;
    return n;
}

// The fixture every test starts from, set up so the tags meet edge cases: txtRsvSeat "0", a padded
// txtWedTel, a zero-quantity rent row, a rent row with no name that no list prints, and notes out
// of preDay order.
DocSnapshot Booking()
{
    DocSnapshot s;
    s.boxes = {{"txtRsvCode", "202008-0007"}, {"txtTblName", "牡丹廳"}, {"txtTitlePrint", "王林聯姻喜宴"}, {"txtCorpName", "王大明"},
               {"txtFeePlaceNet", "30000"}, {"txtRsvSeat", "0"}, {"txtRsvCount", "20"}, {"txtRsvCountMax", "22"}, {"txtVegCount", "2"},
               {"txtAmt", "12800.5"}, {"txtTimeB", "18:30"}, {"txtTimeCode", "2"}, {"txtBookDate", "2020/08/13"},
               {"txtTakeDate", "2020/01/02 10:11:12"}, {"txtRsvDate", "2020/02/03"}, {"txtWedTel", "  0912 "}, {"txtRsvName", "sales1"}};
    // 套餐A has type S1 and is missing from every expected dish list; XO龍蝦 alone carries a last
    // argument, K2, which only the database test resolves.
    s.dishes = {Dish(QStringLiteral("主廚拼盤"), QStringLiteral("五味")), Dish(QStringLiteral("套餐A"), QString(), QStringLiteral("S1")),
                Dish(QStringLiteral("XO龍蝦"), QString(), QString(), QStringLiteral("K2")), Dish(QStringLiteral("甜湯"))};
    s.rent = {Rent(QStringLiteral("[酒水]紅酒"), QStringLiteral("瓶"), QStringLiteral("2"), QStringLiteral("800"), QStringLiteral("1600")),
              Rent(QStringLiteral("[V]素肉"), QStringLiteral("份"), QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("0")),
              Rent(QStringLiteral("投影機"), QStringLiteral("台"), QStringLiteral("1"), QStringLiteral("3000"), QStringLiteral("3000"), QStringLiteral("EQ")),
              Rent(QStringLiteral("[花藝]玫瑰"), QStringLiteral("盆"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0")),
              Rent(QString(), QStringLiteral("個"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"))};
    // Sorted by preDay the notes run 0,1,2,3,5,7, the order [RSVDEPT] numbers them 1 to 6.
    s.notes = {Note(QStringLiteral("7"), QStringLiteral("宴會備註"), QStringLiteral("晚到")), Note(QStringLiteral("3"), QStringLiteral("宴會備註"), QStringLiteral("早到")),
               Note(QStringLiteral("1"), QStringLiteral("新郎父親"), QStringLiteral("王")), Note(QStringLiteral("0"), QStringLiteral("新郎父親"), QStringLiteral("先生")),
               Note(QStringLiteral("2"), QStringLiteral("EO備註"), QStringLiteral(" 舞台 ")), Note(QStringLiteral("5"), QStringLiteral("菜式備註"), QStringLiteral("不辣"))};
    return s;
}
} // namespace

class tst_DocPlaceholders : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test, so the CC/MM/DD mode set by rocCalendar never reaches a later test's
    // date expectations.
    void init() { gvCalendar = QStringLiteral("YYYY/MM/DD"); }

    void tagValues_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        const QString cr(QChar(13));
        // Each row pairs a tag with the exact text GetChangeText must return, list lines split by
        // CR (char 13). Worked values: [TOLAMT] 256010 is txtAmt 12800.5 times txtRsvCount 20,
        // [CY] 109 is 2020 less 1911, 2020/08/13 was a Thursday, [HH] and [SS] split txtTimeB
        // "18:30", and [DATE] and [TIME] come from the clock given below, not from a box.
        const std::pair<const char *, QString> rows[] = {
            {"[rsvcode]", "202008-0007"},                 // lower case in a template
            {"[FPNet]", "30000"},                         // hall rental list price
            {"[RS]", "  "},                               // 0 guaranteed persons: two spaces
            {"[FAX]", "  "},                              // empty box: two spaces
            {"[NOSUCHTAG]", ""},                          // unknown: nothing
            {"[ube]", "  "},
            {"[WTEL]", "0912"},
            {"[CUT]", "2"}, {"[PV]", "24"}, {"[CV]", "22"}, {"[TOLAMT]", "256010"}, {"[COUNT]", "20"},
            {"[HH]", "18"}, {"[SS]", "30"}, {"[TIMECODE]", "晚"}, {"[NOON]", "下"},
            {"[BOOKDATE]", "2020年08月13日"}, {"[TDATE]", "2020年01月02日"}, {"[DATE]", "2021年03月04日"},
            {"[YY]", "2020"}, {"[MM]", "08"}, {"[DD]", "13"}, {"[CY]", "109"}, {"[WEEK]", "星期四"},
            {"[RSVDATEC]", "2020年02月03日"}, {"[TIME]", "09:05"}, {"[LOGID]", "sales1"},
            {"[RSVITEMW]", QStringLiteral("主廚拼盤") + cr + QStringLiteral("XO龍蝦") + cr + QStringLiteral("甜湯")},
            {"[RSVITEML]", QStringLiteral("主廚拼盤五味") + cr + QStringLiteral("XO龍蝦") + cr + QStringLiteral("甜湯")},
            // Vertical: one line per character position, Latin letters after a space, two spaces for a missing character.
            {"[RSVITEM]", cr + QStringLiteral("主 X甜") + cr + QStringLiteral("廚 O湯") + cr + QStringLiteral("拼龍  ") + cr + QStringLiteral("盤蝦  ")},
            {"[DRINK]", QStringLiteral("紅酒  2瓶  ＠800")},
            {"[VEG1]", QStringLiteral("素肉")},
            {"[RENT]", QStringLiteral("投影機  1台   3000") + cr + QStringLiteral("[花藝]玫瑰  10盆   0")},
            {"[RENTS]", QStringLiteral("投影機") + cr + QStringLiteral("[花藝]玫瑰")},
            {"[DRINKC]", cr + QStringLiteral("紅酒  2瓶  ＠800")},
            {"[FLOWER]", cr + QStringLiteral("玫瑰  10盆")},
            {"[FLOWC]", "  "},
            {"[EQ]", cr + QStringLiteral("投影機  1台   3000")},
            {"[EQPT]", cr + QStringLiteral("[酒水]紅酒 2瓶 ＠800") + cr + QStringLiteral("[V]素肉 ＠100") + cr + QStringLiteral("投影機 1台 ＠3000") + cr +
                           QStringLiteral("[花藝]玫瑰 10盆 ＠0")},
            // Notes by lead time; [M1] runs together.
            {"[BMEMO]", QStringLiteral("早到") + cr + QStringLiteral("晚到") + cr},
            {"[M1]", QStringLiteral("先生王")},
            {"[EONOTE_L]", QStringLiteral("備註1:舞台")},
            {"[FOOD]", QStringLiteral("[不辣] ")},
            {"[DMEMO]", "  "},                             // notes exist, none of that department
            {"[RSVDEPT]", QStringLiteral("1.新郎父親:先生") + cr + QStringLiteral("2.新郎父親:王") + cr + QStringLiteral("3.EO備註:舞台") + cr +
                              QStringLiteral("4.宴會備註:早到") + cr + QStringLiteral("5.菜式備註:不辣") + cr + QStringLiteral("6.宴會備註:晚到")},
        };
        // Each row is named by its tag, so a failure report names the tag it concerns.
        for (const auto &[tag, value] : rows)
            QTest::newRow(tag) << QString::fromUtf8(tag) << value;
    }
    void tagValues()
    {
        QFETCH(QString, tag);
        QFETCH(QString, value);
        const DocSnapshot s = Booking();
        // No connection is passed, so every expected value here comes from the snapshot, the user
        // "sales1" (what [LOGID] returns) and the fixed 2021-03-04 09:05 clock.
        const DocPlaceholders tags(s, nullptr, QStringLiteral("sales1"), QDateTime(QDate(2021, 3, 4), QTime(9, 5)));
        QCOMPARE(tags.GetChangeText(tag), value);
    }

    void noNotesAtAllIsEmpty()
    {
        DocSnapshot s = Booking();
        // With no notes at all [BMEMO] and [M1] give an empty string, while [DMEMO] in tagValues
        // gives two spaces because other notes exist.
        s.notes.clear();
        const DocPlaceholders tags(s, nullptr, QString());
        QCOMPARE(tags.GetChangeText(QStringLiteral("[BMEMO]")), QString());
        QCOMPARE(tags.GetChangeText(QStringLiteral("[M1]")), QString());
    }

    void rocCalendar()
    {
        gvCalendar = QStringLiteral("CC/MM/DD");
        DocSnapshot s = Booking();
        // In CC/MM/DD mode the year 89 is already an ROC year, so [YY] and [CY] both return it
        // unchanged.
        s.boxes[QStringLiteral("txtBookDate")] = QStringLiteral("89/12/12");
        const DocPlaceholders tags(s, nullptr, QString());
        QCOMPARE(tags.GetChangeText(QStringLiteral("[BOOKDATE]")), QStringLiteral("89年12月12日"));
        QCOMPARE(tags.GetChangeText(QStringLiteral("[YY]")), QStringLiteral("89"));
        QCOMPARE(tags.GetChangeText(QStringLiteral("[CY]")), QStringLiteral("89"));
        // The take date box in the site's calendar, with and without its time.
        for (const char *take : {"115/01/02 10:11:12", "115/01/02"}) {
            // The three-digit ROC year 115 must parse with and without the time part and give the
            // same [TDATE].
            s.boxes[QStringLiteral("txtTakeDate")] = QString::fromLatin1(take);
            QCOMPARE(DocPlaceholders(s, nullptr, QString()).GetChangeText(QStringLiteral("[TDATE]")), QStringLiteral("115年01月02日"));
        }
    }

    void replaceStringInText()
    {
        const DocSnapshot s = Booking();
        const DocPlaceholders tags(s, nullptr, QString());
        // Unknown bracketed text disappears from a text (an Excel cell); brackets a value brings
        // in are printed as they stand.
        QCOMPARE(tags.ReplaceString(QStringLiteral("廳:[TBLS] [who] 菜:[FOOD]!")), QStringLiteral("廳:牡丹廳  菜:[不辣] !"));
        // Text with no brackets comes back as given.
        QCOMPARE(tags.ReplaceString(QStringLiteral("no tags")), QStringLiteral("no tags"));
        // The expected "] ]x[" shows the span from the first [ to the first ] taken as one unknown
        // tag and dropped, so the [TBLS] inside it is never filled, while the unmatched ] and [
        // after it stay.
        QCOMPARE(tags.ReplaceString(QStringLiteral("[a[TBLS]] ]x[")), QStringLiteral("] ]x["));
        // A value naming its own tag or another one is never filled again.
        DocSnapshot loop = Booking();
        // The title value holds its own tag, and the hall value holds another tag plus [tbls], the
        // hall's own tag in lower case.
        loop.boxes[QStringLiteral("txtTitlePrint")] = QStringLiteral("[TITLEPRINT]");
        loop.boxes[QStringLiteral("txtTblName")] = QStringLiteral("[RSVCODE][tbls]");
        const DocPlaceholders loopTags(loop, nullptr, QString());
        QCOMPARE(loopTags.ReplaceString(QStringLiteral("x[TITLEPRINT]")), QStringLiteral("x[TITLEPRINT]"));
        // Each tag written in the text is replaced once: [tbls] becomes the raw hall value and
        // [RSVCODE] the code, with no second pass over the tags that value brought in.
        QCOMPARE(loopTags.ReplaceString(QStringLiteral("[tbls]/[RSVCODE]")), QStringLiteral("[RSVCODE][tbls]/202008-0007"));
    }

    void wordUnknownTagStaysLongValueArrivesWhole()
    {
        DocSnapshot s = Booking();
        // 200 + 200 + 50 = 450 characters in three runs of one CJK character each, so any cut or
        // reordering changes the compared paragraph.
        const QString note = QString(200, QChar(0x7532)) + QString(200, QChar(0x4E59)) + QString(50, QChar(0x4E19));
        // Its preDay of 1 puts it before Booking's EO note, which has preDay 2.
        s.notes.push_back(Note(QStringLiteral("1"), QStringLiteral("EO備註"), note));
        const DocPlaceholders tags(s, nullptr, QString());
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(P(QStringLiteral("[who] [EONOTE] 止")))));
        // ChangeTextWord returns false when the tag has no value, and "[who] " stays in the
        // paragraph.
        QVERIFY(!tags.ChangeTextWord(doc, QStringLiteral("[who]")));   // found, but no value: nothing filled
        // The lower-case tag still matches. Each EO note becomes its own paragraph: the first
        // joins the text before the tag, and " 止" after the tag moves to a paragraph of its own.
        // Unlike [EONOTE_L], " 舞台 " keeps its spaces.
        QVERIFY(tags.ChangeTextWord(doc, QStringLiteral("[eonote]")));
        // The 450 characters arrive whole.
        QCOMPARE(doc.paragraphTexts(), (QStringList{QStringLiteral("[who] ") + note, QStringLiteral(" 舞台 "), QStringLiteral(" 止")}));
    }

    void wordValuesCarryingTagsAreNeverFilled()
    {
        // One paragraph: a tag Word wrote in three runs, a tag whose value brings tag text
        // (its own tag in lower case among it), and the first tag once more.
        DocSnapshot s = Booking();
        s.boxes[QStringLiteral("txtRsvCode")] = QStringLiteral("R-1");
        // The remark carries [RSVCODE], its own tag in lower case and an unclosed "[X", and all of
        // these must come out as plain text.
        s.boxes[QStringLiteral("txtRemark")] = QStringLiteral("見[RSVCODE] [remark] [X");
        const DocPlaceholders tags(s, nullptr, QString());
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">A[RSV</w:t></w:r><w:r><w:t>CO</w:t></w:r>"
                                                        "<w:r><w:t xml:space=\"preserve\">DE]B [REMARK] C [rsvcode]</w:t></w:r></w:p>"))));
        // One call fills both the tag Word split over the runs "[RSV", "CO" and "DE]" and the
        // lower-case [rsvcode] at the end of the paragraph.
        QVERIFY(tags.ChangeTextWord(doc, QStringLiteral("[RSVCODE]")));
        QCOMPARE(doc.paragraphTexts(), QStringList{QStringLiteral("AR-1B [REMARK] C R-1")});
        // The value goes in as it is: neither its own tag nor another tag in it is ever filled.
        QVERIFY(tags.ChangeTextWord(doc, QStringLiteral("[REMARK]")));
        // False, because the tag text the remark brought in is shielded from matching. [TBLS] is
        // false simply because it appears nowhere in the document.
        QVERIFY(!tags.ChangeTextWord(doc, QStringLiteral("[RSVCODE]")));
        QVERIFY(!tags.ChangeTextWord(doc, QStringLiteral("[REMARK]")));
        QVERIFY(!tags.ChangeTextWord(doc, QStringLiteral("[TBLS]")));
        // Until Unshield runs, the paragraph text does not read as the remark's value; the
        // expected text shows it restored exactly, unclosed bracket included.
        DocPlaceholders::Unshield(doc);
        QCOMPARE(doc.paragraphTexts(), QStringList{QStringLiteral("AR-1B 見[RSVCODE] [remark] [X C R-1")});
    }

    // A dish named like a list tag (in any case) is printed as it stands, once, and quickly.
    void dishNamedLikeAListTag_data()
    {
        QTest::addColumn<QString>("tag");
        // Each tag is tried with a dish whose name is that tag in lower case.
        for (const char *tag : {"[RSVITEMS]", "[RSVITEMS_D]", "[BM_I01K]"})
            QTest::newRow(tag) << QString::fromLatin1(tag);
    }
    void dishNamedLikeAListTag()
    {
        QFETCH(QString, tag);
        DocSnapshot s = Booking();
        // Filling the list writes the tag's own text back into the document through this dish
        // name.
        s.dishes = {Dish(tag.toLower()), Dish(QStringLiteral("甜湯"))};
        const DocPlaceholders tags(s, nullptr, QString());
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(P(tag) + P(QStringLiteral("止")))));
        QElapsedTimer t;
        t.start();
        // The first call fills the list. The second returns false, so the name the list wrote was
        // not matched as a new occurrence.
        QVERIFY(tags.ChangeTextWord(doc, tag));
        QVERIFY(!tags.ChangeTextWord(doc, tag));
        DocPlaceholders::Unshield(doc);
        // The one-second bound covers both calls and Unshield together.
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        const QString text = doc.paragraphTexts().join(QLatin1Char('\n'));
        // The name appears exactly once, the other dish is present, and the paragraph "止" still
        // ends the document.
        QCOMPARE(text.count(tag.toLower()), 1);
        QVERIFY(text.contains(QStringLiteral("甜湯")));
        QVERIFY(text.endsWith(QStringLiteral("止")));
    }

    void listTagsInWord()
    {
        const DocSnapshot s = Booking();
        const DocPlaceholders tags(s, nullptr, QString());
        WordDocument doc;
        // w:sz counts half-points, so 32 is the 16 pt checked on every run below except the
        // description.
        const QString big = QStringLiteral("<w:rPr><w:sz w:val=\"32\"/></w:rPr>");
        QVERIFY(doc.openPackage(MakeDocx(QStringLiteral("<w:p><w:r>") + big + QStringLiteral("<w:t>[RSVITEMS]</w:t></w:r></w:p>") +
                                         P(QStringLiteral("[RSVITEMS_D]")) + P(QStringLiteral("[rsvitems]")))));
        // One call fills [RSVITEMS] and the lower-case [rsvitems] in the third paragraph, and each
        // becomes three paragraphs of dishes, with the S1 heading 套餐A left out.
        QVERIFY(tags.ChangeTextWord(doc, QStringLiteral("[RSVITEMS]")));
        // [RSVITEMS_D] gives a numbered menu: the first line starts with 菜單: and sets the first
        // dish's description [1]五味 after its name, and later dishes are indented by five spaces.
        QVERIFY(tags.ChangeTextWord(doc, QStringLiteral("[RSVITEMS_D]")));
        DocPlaceholders::Unshield(doc);
        // The combo heading is not printed; every occurrence gets the list.
        QCOMPARE(doc.paragraphTexts(),
                 (QStringList{QStringLiteral("主廚拼盤(五味)"), QStringLiteral("XO龍蝦"), QStringLiteral("甜湯"),
                              QStringLiteral("菜單:[1]主廚拼盤") + QString(46 - 2 * 10 - 4, QLatin1Char(' ')) + QStringLiteral("[1]五味"),
                              QStringLiteral("     [2]XO龍蝦"), QStringLiteral("     [3]甜湯"), QStringLiteral("主廚拼盤(五味)"),
                              QStringLiteral("XO龍蝦"), QStringLiteral("甜湯")}));
        // Names in the size where the tag stood, descriptions in 11 pt.
        for (const WordDocument::RunInfo &run : doc.runs(0))
            QCOMPARE(run.size, run.text == u"五味" ? 11.0 : 16.0);
        // With no dishes [RSVITEMS] stays and [RSVITEMS_D] goes.
        DocSnapshot none = Booking();
        none.dishes.clear();
        const DocPlaceholders noTags(none, nullptr, QString());
        WordDocument empty;
        QVERIFY(empty.openPackage(MakeDocx(P(QStringLiteral("a[RSVITEMS]b[RSVITEMS_D]c")))));
        // The return values are ignored; only the resulting text is checked, with nothing left
        // between b and c.
        noTags.ChangeTextWord(empty, QStringLiteral("[RSVITEMS]"));
        noTags.ChangeTextWord(empty, QStringLiteral("[RSVITEMS_D]"));
        QCOMPARE(empty.paragraphTexts(), QStringList{QStringLiteral("a[RSVITEMS]bc")});
    }

    // One data row per database kind; the test body works through gvCnn once QMP_OPEN_DB(kind) has
    // run.
    void lookupsInTheDatabase_data() { testdb::AddKindRows(); }
    void lookupsInTheDatabase()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // The rsvsign row is keyed by "sales1", the snapshot's txtRsvName. The tags object below
        // gets an empty user, so [RSVSIGN] and [RSVCELL] can only match through the booking's box.
        for (const auto &[type, code, dscp, remark] : {std::array<const char *, 4>{"rsvsign", "sales1", "0912-345-678", "王美玲 敬上"},
                                                        std::array<const char *, 4>{"KPType", "K2", "中廚房", ""}})
            gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp, Remark) values (?, ?, ?, ?)"),
                       {QString::fromUtf8(type), QString::fromUtf8(code), QString::fromUtf8(dscp), QString::fromUtf8(remark)});
        // The hall 牡丹廳 sits in area A, 一樓, which is where [FTNAME] and [FLOOR] get their floor
        // name.
        gvCnn.exec(QStringLiteral("insert into TBLAREA (AreaNo, AreaName) values (?, ?)"), {QStringLiteral("A"), QStringLiteral("一樓")});
        gvCnn.exec(QStringLiteral("insert into TblInfo (TblName, TblType, AreaNo) values (?, ?, ?)"), {QStringLiteral("牡丹廳"), QStringLiteral("R"), QStringLiteral("A")});
        const QDate day(2020, 8, 13);
        // On the booking's day: the booking itself, two suffixed bookings (one in the same hall)
        // and an unrelated 202008-0008 in 蘭廳.
        for (const auto &[code, hall] : {std::pair{"202008-0007", "牡丹廳"}, std::pair{"202008-0007-1", "玫瑰廳"}, std::pair{"202008-0007-2", "牡丹廳"},
                                         std::pair{"202008-0008", "蘭廳"}})
            gvCnn.exec(QStringLiteral("insert into RSVBOOK (RsvCode, TblName, BookDate) values (?, ?, ?)"),
                       {QString::fromLatin1(code), QString::fromUtf8(hall), day});
        const DocSnapshot s = Booking();
        const DocPlaceholders tags(s, &gvCnn, QString());
        QCOMPARE(tags.GetChangeText(QStringLiteral("[RSVSIGN]")), QStringLiteral("王美玲 敬上"));
        QCOMPARE(tags.GetChangeText(QStringLiteral("[RSVCELL]")), QStringLiteral("0912-345-678"));
        // No sign row exists for this tag, so it gives the two-space empty value.
        QCOMPARE(tags.GetChangeText(QStringLiteral("[PRJSIGN]")), QStringLiteral("  "));
        // 牡丹廳 appears once although two rows hold it, 玫瑰廳 comes from the -1 booking, and 蘭廳 of
        // 202008-0008 is left out.
        QCOMPARE(tags.GetChangeText(QStringLiteral("[TBLNAME]")), QStringLiteral("牡丹廳,玫瑰廳"));
        QCOMPARE(tags.GetChangeText(QStringLiteral("[FTNAME]")), QStringLiteral("一樓-牡丹廳"));
        QCOMPARE(tags.GetChangeText(QStringLiteral("[FLOOR]")), QStringLiteral("一樓"));
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(P(QStringLiteral("[BM_I01K]")))));
        // XO龍蝦's K2 matches the KPType row and so gets 中廚房 after its name; the other dishes have
        // no such code and print the name alone.
        QVERIFY(tags.ChangeTextWord(doc, QStringLiteral("[BM_I01K]")));
        // The kitchen's name from the code list, or the code itself.
        QCOMPARE(doc.paragraphTexts(), (QStringList{QStringLiteral("主廚拼盤"), QStringLiteral("XO龍蝦中廚房"), QStringLiteral("甜湯")}));
    }
};

// Runs with a non-GUI core application, since nothing here needs widgets.
QTEST_GUILESS_MAIN(tst_DocPlaceholders)
#include "tst_docplaceholders.moc"
