// The five booking documents: template choice, output names, the regenerate question and
// the backup, the issue count, markers, and what bad templates, folders and names do.
#include "core/documents/BookingDocuments.h"
#include "core/booking/BookingEntryRules.h"
#include "core/data/DbConn.h"
#include "demo/DemoTemplates.h"
#include "DocTestUtil.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/IniFile.h"
#include "core/base/Launcher.h"
#include "core/documents/LegacyConvert.h"
#include "TestSupport.h"
#include "core/documents/WordDocument.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace qmp;
using doctest::MakeDocx;
using doctest::P;

namespace {
const QString kCode = QStringLiteral("202008-0007");

DocSnapshot Booking()
{
    DocSnapshot s;
    s.boxes = {{"txtRsvCode", kCode}, {"txtTblName", "牡丹廳"}, {"txtTitlePrint", "王林兩家聯姻喜宴暨答謝宴席"}, {"txtCorpName", "王大明"},
               {"txtMan", "王大明"}, {"txtWoman", "林小美"}, {"txtRsvCount", "20"}, {"txtAmt", "12800"}, {"txtServiceRate", "10"},
               {"txtTimeB", "18:30"}, {"txtTimeE", "21:30"}, {"txtTimeCode", "2"}, {"txtBookDate", "2020/08/13"}, {"txtTblNum", "10"},
               {"txtSpecialNote", "第一版"}, {"txtPaperOut", "0"}, {"txtRsvType", "已訂"}};
    const std::array<std::array<const char *, 5>, 4> dishes = {{{"1", "鴻運八寶拼盤", "", "", ""}, {"2", "喜宴套餐", "", "", "S1"},
                                                               {"3", "XO醬炒龍蝦球", "鮮甜彈牙", "", "S2"}, {"4", "紅豆湯圓", "", "", ""}}};
    for (const auto &d : dishes)
        s.dishes << menu::MakeDishRow({QString::fromUtf8(d[0]), QString::fromUtf8(d[1]), QString::fromUtf8(d[2]), QString::fromUtf8(d[3]), QString::fromUtf8(d[4])});
    NoteRow father;
    father[NoteDeptName] = QStringLiteral("新郎父親");
    father[NoteDeptRmk] = QStringLiteral("王父");
    s.notes.push_back(father);
    return s;
}

QString Joined(const QString &file)
{
    WordDocument doc;
    QString error;
    if (!doc.open(file, &error))
        return QStringLiteral("<cannot open: ") + error + QLatin1Char('>');
    return doc.paragraphTexts().join(QLatin1Char('\n'));
}

void WriteDocx(const QString &file, const QString &body)
{
    QVERIFY(MakeDocx(body).save(file));
}
} // namespace

class tst_BookingDocuments : public QObject
{
    Q_OBJECT

    ScriptedDialogs *m_dialogs = nullptr;
    QStringList m_opened, m_status;
    QString m_dat;
    int m_n = 0;

    void setParam(const QString &id, const QString &value)
    {
        gvCnn.exec(QStringLiteral("delete from xxPARAM where ParamID = ?"), {id});
        if (!value.isNull())
            gvCnn.exec(QStringLiteral("insert into xxPARAM (ParamID, ParamValue) values (?, ?)"), {id, value});
    }
    int paperOut() { return gvCnn.scalar(QStringLiteral("select PaperOut from RSVBOOK where RsvCode = ?"), {kCode}).toInt(); }
    BookingDocuments docs(const DocSnapshot &s)
    {
        DocHost host;
        host.status = [this](const QString &m) { m_status << m; };
        return BookingDocuments(gvCnn, s, {m_dat, m_dat}, host, QStringLiteral("sales1"));
    }
    // A fresh booking database of the kind, a data folder with the demo templates, clean recorders.
    bool setUpKind(const QString &kind)
    {
        if (!testdb::OpenBookingDb(kind))
            return false;
        m_dat = testdb::TempDir() + QStringLiteral("/DAT") + QString::number(++m_n) + QLatin1Char('/');
        QDir().mkpath(m_dat);
        QString error;
        if (!WriteDemoTemplates(m_dat, &error))
            return false;
        gvIniFile = m_dat + QStringLiteral("IDPARAM.INI");
        gvCnn.exec(QStringLiteral("insert into RSVBOOK (RsvCode, TblName, BookDate, PaperOut) values (?, ?, ?, 0)"),
                   {kCode, QStringLiteral("牡丹廳"), QDate(2020, 8, 13)});
        for (const auto &[type, code] : {std::pair{"EO_FORM", "EO01.docx"}, std::pair{"QMPTM", "TM01"}, std::pair{"QMPTCARD", "TC01"},
                                         std::pair{"QMPDOOR", "DR01"}})
            gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp) values (?, ?, ?)"),
                       {QString::fromLatin1(type), QString::fromLatin1(code), QStringLiteral("範本")});
        m_opened.clear();
        m_status.clear();
        m_dialogs = InstallScriptedDialogs();
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!testdb::MakeProgramFolder().isEmpty());
        gvCalendar = QStringLiteral("YYYY/MM/DD");
        SetLauncherService(std::make_unique<RecordingLauncher>(&m_opened));
    }

    void eventOrderNamesBackupAndCount_data() { testdb::AddKindRows(); }
    void eventOrderNamesBackupAndCount()
    {
        QFETCH(QString, kind);
        QVERIFY(setUpKind(kind));
        // WordDate: date digits, meal word, the first ten title characters, the template name; the template from the pick.
        setParam(QStringLiteral("WordDate"), QStringLiteral("Y"));
        m_dialogs->pickAnswers << ScriptedDialogs::PickAnswer::atRow(0);
        DocSnapshot s = Booking();
        DocResult r = docs(s).PrintEventOrder();
        const QString dated = m_dat + QStringLiteral("20200813晚王林兩家聯姻喜宴暨答EO01.docx");
        QCOMPARE(r.output, dated);
        QVERIFY(r.written && r.paperOutCounted && r.opened);
        QCOMPARE(m_opened, QStringList{dated});
        QVERIFY(m_status.contains(QStringLiteral("新檔案")));
        QVERIFY(m_status.contains(QStringLiteral("已寫入:") + dated));
        QCOMPARE(paperOut(), 1);
        // Read back: the booking's values in the body, the dish list, the booking number in the footer
        // (written there in three runs), no known tag left.
        const QString text = Joined(dated);
        for (const QString &want : {QStringLiteral("王林兩家聯姻喜宴暨答謝宴席"), QStringLiteral("2020年08月13日　星期四"), QStringLiteral("鴻運八寶拼盤"),
                                    QStringLiteral("XO醬炒龍蝦球(鮮甜彈牙)"), QStringLiteral("訂席編號 ") + kCode})
            QVERIFY2(text.contains(want), qPrintable(want));
        QVERIFY(!text.contains(QStringLiteral("喜宴套餐")));   // combo heading
        for (const QString &tag : DocPlaceholders::Tags() + DocPlaceholders::WordListTags())
            QVERIFY2(!text.contains(tag, Qt::CaseInsensitive), qPrintable(tag));

        // Without WordDate: booking number + template name. The first issue is new; a regeneration
        // keeps the previous document as its "-1." backup, the next one replaces that backup.
        setParam(QStringLiteral("WordDate"), QString());
        setParam(QStringLiteral("EventOrder"), QStringLiteral("EO01.docx"));
        const QString out = m_dat + kCode + QStringLiteral("EO01.docx"), bak = m_dat + kCode + QStringLiteral("EO01-1.docx");
        for (const char *version : {"第一版", "第二版", "第三版"}) {
            s.boxes[QStringLiteral("txtSpecialNote")] = QString::fromUtf8(version);
            r = docs(s).PrintEventOrder();
            QVERIFY(r.written);
        }
        QVERIFY(Joined(out).contains(QStringLiteral("第三版")));
        QVERIFY(Joined(bak).contains(QStringLiteral("第二版")));
        QCOMPARE(m_dialogs->askedOf(QStringLiteral("sure")).size(), 4); // 2 questions + 2 backup notices
        QCOMPARE(m_dialogs->askedOf(QStringLiteral("sure"))[0].sure.msg, QStringLiteral("此確認單已存在,是否要重新產生新的確認單?"));
        QCOMPARE(m_dialogs->askedOf(QStringLiteral("sure"))[1].sure.msg, QStringLiteral("已將原檔案改名為:") + bak);
        QCOMPARE(paperOut(), 4);

        // "取消" keeps the existing document, which is still counted and opened.
        m_dialogs->sureAnswers << false;
        s.boxes[QStringLiteral("txtSpecialNote")] = QStringLiteral("第四版");
        r = docs(s).PrintEventOrder();
        QVERIFY(!r.written && r.opened && r.paperOutCounted);
        QVERIFY(Joined(out).contains(QStringLiteral("第三版")));
        QCOMPARE(paperOut(), 5);

        // INI PaperOut "N": no count.
        QVERIFY(WriteINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("PaperOut"), QStringLiteral("N")));
        r = docs(s).PrintEventOrder();
        QVERIFY(r.written && !r.paperOutCounted);
        QCOMPARE(paperOut(), 5);
    }

    // Values are printed as they stand: a dish named like the list tag comes out once, at
    // once; a note naming a tag keeps it. The sales line shows the sales person's own phone
    // (the sign code's), not the customer's mobile.
    void eventOrderPrintsValuesAsTheyStand()
    {
        QVERIFY(setUpKind(QStringLiteral("sqlite")));
        setParam(QStringLiteral("EventOrder"), QStringLiteral("EO01.docx"));
        gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp, Remark) values (?, ?, ?, ?)"),
                   {QStringLiteral("rsvsign"), QStringLiteral("sales1"), QStringLiteral("0912-345-678"), QStringLiteral("王美玲 敬上")});
        DocSnapshot s = Booking();
        s.dishes.insert(1, menu::MakeDishRow({QStringLiteral("5"), QStringLiteral("[RSVITEMS]"), QString(), QString(), QString()}));
        s.boxes[QStringLiteral("txtSpecialNote")] = QStringLiteral("請備[RSVCODE]號桌卡");
        s.boxes[QStringLiteral("txtRsvName")] = QStringLiteral("sales1");
        s.boxes[QStringLiteral("txtMobil")] = QStringLiteral("0935-218-406");
        QElapsedTimer t;
        t.start();
        const DocResult r = docs(s).PrintEventOrder();
        QVERIFY(r.written);
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        const QString text = Joined(r.output);
        QCOMPARE(text.count(QStringLiteral("[RSVITEMS]")), 1);
        QCOMPARE(text.count(QStringLiteral("紅豆湯圓")), 1);
        QVERIFY(text.contains(QStringLiteral("請備[RSVCODE]號桌卡")));
        QVERIFY(!text.contains(QChar(0xFDD0)));
        const QStringList lines = text.split(QLatin1Char('\n'));
        const qsizetype sales = lines.indexOf(QStringLiteral("業務人員"));
        QVERIFY(sales >= 0 && sales + 1 < lines.size());
        QCOMPARE(lines[sales + 1], QStringLiteral("sales1　0912-345-678"));
    }

    // The issue count box takes numbers only, where it may be edited.
    void paperOutBoxTakesNumbers()
    {
        const LeaveResult bad = LeaveCheck(QStringLiteral("txtPaperOut"), QStringLiteral("兩次"), true, {});
        QCOMPARE(bad.msg, QStringLiteral("發單次數一定要是數字"));
        QVERIFY(bad.keepFocus && bad.select);
        QVERIFY(!LeaveCheck(QStringLiteral("txtPaperOut"), QStringLiteral(" 3 "), true, {}).keepFocus);
        QVERIFY(!LeaveCheck(QStringLiteral("txtPaperOut"), QStringLiteral("兩次"), false, {}).keepFocus);
    }

    void eventOrderRefusals()
    {
        QVERIFY(setUpKind(QStringLiteral("sqlite")));
        DocSnapshot s = Booking();
        s.boxes[QStringLiteral("txtRsvCode")] = QStringLiteral("  ");
        QVERIFY(!docs(s).PrintEventOrder().written);
        QCOMPARE(m_status.last(), QStringLiteral("沒有訂席記錄或該訂席資料未存檔"));
        // VX: only confirmed or booked bookings get an event order.
        setParam(QStringLiteral("CustApp"), QStringLiteral("VX"));
        s = Booking();
        s.boxes[QStringLiteral("txtRsvType")] = QStringLiteral("保留");
        QVERIFY(!docs(s).PrintEventOrder().written);
        QCOMPARE(m_dialogs->askedOf(QStringLiteral("sure")).last().sure.msg, QStringLiteral("該訂席狀態要為確認或已訂,才可以印單"));
        setParam(QStringLiteral("CustApp"), QString());
        // No template codes at all.
        gvCnn.exec(QStringLiteral("delete from xxCode where CodeType = ?"), {QStringLiteral("EO_FORM")});
        QVERIFY(!docs(s).PrintEventOrder().written);
        QCOMPARE(m_status.last(), QStringLiteral("代碼檔沒有設定[宴會確認單]代碼(EO_FORM)"));
        // A template that does not exist.
        setParam(QStringLiteral("EventOrder"), QStringLiteral("NONE.docx"));
        QVERIFY(!docs(s).PrintEventOrder().written);
        QCOMPARE(m_status.last(), QStringLiteral("找不到樣本檔(") + m_dat + QStringLiteral("NONE.docx)"));
        QCOMPARE(paperOut(), 0);
    }

    void badTemplatesFoldersAndNames()
    {
        QVERIFY(setUpKind(QStringLiteral("sqlite")));
        DocSnapshot s = Booking();
        // A template that is not a package: told, nothing written, nothing counted.
        QFile junk(m_dat + QStringLiteral("BAD.docx"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a zip");
        junk.close();
        setParam(QStringLiteral("EventOrder"), QStringLiteral("BAD.docx"));
        DocResult r = docs(s).PrintEventOrder();
        QVERIFY(!r.written && !r.paperOutCounted);
        QVERIFY(m_status.last().startsWith(QStringLiteral("範本檔無法開啟: ")));
        QVERIFY(!QFileInfo::exists(m_dat + kCode + QStringLiteral("BAD.docx")));

        // An output folder that cannot be made: told, and the data folder is used.
        setParam(QStringLiteral("EventOrder"), QStringLiteral("EO01.docx"));
        setParam(QStringLiteral("EOPath"), m_dat + QStringLiteral("IDPARAM.INI/EO"));
        WriteINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("X"), QStringLiteral("1"));
        r = docs(s).PrintEventOrder();
        QVERIFY(r.written);
        QCOMPARE(r.output, m_dat + kCode + QStringLiteral("EO01.docx"));
        QCOMPARE(m_dialogs->askedOf(QStringLiteral("sure")).first().sure.msg,
                 QStringLiteral("此確認單將存放在") + m_dat + QStringLiteral("\r\n無法建立EO檔的存放目錄"));
        // A folder that can be made is made.
        setParam(QStringLiteral("EOPath"), m_dat + QStringLiteral("EO/2020"));
        r = docs(s).PrintEventOrder();
        QCOMPARE(r.output, m_dat + QStringLiteral("EO/2020/") + kCode + QStringLiteral("EO01.docx"));
        QVERIFY(QFileInfo::exists(r.output));

        // A read-only existing document: the regeneration fails and leaves document and backup as they were.
        const QString out = r.output;
        r = docs(s).PrintEventOrder();   // makes the backup
        QVERIFY(r.written);
        const QString bak = BookingDocuments::BackupName(out);
        QFile::setPermissions(out, QFile::ReadOwner);
        const QByteArray before = [&] { QFile f(out); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        const QByteArray bakBefore = [&] { QFile f(bak); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        const int counted = paperOut();
        r = docs(s).PrintEventOrder();
        QVERIFY(!r.written && !r.paperOutCounted);
        QCOMPARE(paperOut(), counted);
        QVERIFY(m_status.last().startsWith(QStringLiteral("無法寫入: ")));
        QCOMPARE([&] { QFile f(out); f.open(QIODevice::ReadOnly); return f.readAll(); }(), before);
        QCOMPARE([&] { QFile f(bak); f.open(QIODevice::ReadOnly); return f.readAll(); }(), bakBefore);
        QCOMPARE(QDir(GetPath(out)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
        QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner);

        // A customer name with "/" and "..": the stand sign stays in its folder.
        setParam(QStringLiteral("EOPath"), QString());
        s.boxes[QStringLiteral("txtCorpName")] = QStringLiteral("../../etc/王/x");
        m_dialogs->pickAnswers << ScriptedDialogs::PickAnswer::atRow(0);
        r = docs(s).PrintStandSign();
        QVERIFY(r.written);
        QCOMPARE(QFileInfo(r.output).absolutePath(), QFileInfo(m_dat).absolutePath());
        QCOMPARE(QFileInfo(r.output).fileName(), QStringLiteral("200813.._.._etc_王_x立牌.docx"));
        // The stand sign: hall, title, the couple, the groom's father from the notes.
        const QString sign = Joined(r.output);
        for (const char *want : {"牡丹廳", "王林兩家聯姻喜宴暨答謝宴席", "新郎　王大明　　新娘　林小美", "男方家長　王父"})
            QVERIFY2(sign.contains(QString::fromUtf8(want)), want);
    }

    void tfTemplate()
    {
        QVERIFY(setUpKind(QStringLiteral("sqlite")));
        WriteDocx(m_dat + QStringLiteral("TF031810.docx"),
                  P(QStringLiteral("[titleprint] [mobile]")) + P(QStringLiteral("[rsvitemA]")));
        const QString fifty = QString(24, QChar(0x7532)) + QString(24, QChar(0x4E59)) + QStringLiteral("丙丁");
        int no = 0;
        for (const auto &[name, type, dscp] : {std::tuple{"冷盤", "", QString()}, std::tuple{"套餐", "S1", QString()}, std::tuple{"佛跳牆", "S2", fifty}})
            gvCnn.exec(QStringLiteral("insert into RSVTRITEM (RsvCode, ItemNo, ItemName, ItemType, DscpName) values (?, ?, ?, ?, ?)"),
                       {kCode, ++no, QString::fromUtf8(name), QString::fromLatin1(type), dscp});
        setParam(QStringLiteral("EventOrder"), QStringLiteral("TF031810.docx"));
        const DocResult r = docs(Booking()).PrintEventOrder();
        QVERIFY(r.written);
        QCOMPARE(r.output, m_dat + kCode + QStringLiteral("_TF.docx"));
        QCOMPARE(m_opened, QStringList{r.output});
        WordDocument doc;
        QVERIFY(doc.open(r.output));
        // Three empty paragraphs, the names (combo heading left out), the description in lines of 24, 24 and 2.
        QCOMPARE(doc.paragraphTexts(), (QStringList{QStringLiteral("王林兩家聯姻喜宴暨答謝宴席 [mobile]"), QString(), QString(), QString(),
                                                    QStringLiteral("冷盤"), QStringLiteral("佛跳牆"), fifty.left(24), fifty.mid(24, 24),
                                                    QStringLiteral("丙丁"), QString()}));
        QCOMPARE(doc.runs(4).front().size, 18.0);
        QCOMPARE(doc.runs(6).front().size, 10.0);
        QCOMPARE(doc.paragraphAlignment(5), QStringLiteral("center"));
        // A booking that is not stored.
        DocSnapshot other = Booking();
        other.boxes[QStringLiteral("txtRsvCode")] = QStringLiteral("202008-9999");
        QVERIFY(!docs(other).PrintEventOrder().written);
        QCOMPARE(m_dialogs->askedOf(QStringLiteral("sure")).last().sure.msg, QStringLiteral("訂席編號不存在:202008-9999"));
    }

    void menusAndCards()
    {
        QVERIFY(setUpKind(QStringLiteral("sqlite")));
        BookingDocuments d = docs(Booking());
        // Vertical menu: dishes in list order, or reversed from left to right.
        m_dialogs->pickAnswers << ScriptedDialogs::PickAnswer::atRow(0) << ScriptedDialogs::PickAnswer::atRow(0);
        DocResult r = d.PrintVerticalMenu();
        QCOMPARE(r.output, m_dat + QStringLiteral("200813王大明_菜單.docx"));
        QString text = Joined(r.output);
        QVERIFY(text.contains(QStringLiteral("鴻運八寶拼盤\nXO醬炒龍蝦球\n紅豆湯圓")));
        QVERIFY(text.contains(QStringLiteral("2020/08/13 晚上 牡丹廳       桌金: 12800 +10%")));
        QVERIFY(text.contains(QStringLiteral("王林兩家聯姻喜宴暨答謝宴席        20 桌   每桌人數 : 10位")));
        d.leftToRight = true;
        d.kitchenLayoutBox = true;
        r = d.PrintVerticalMenu();
        text = Joined(r.output);
        QVERIFY(text.contains(QStringLiteral("紅豆湯圓\nXO醬炒龍蝦球\n鴻運八寶拼盤")));
        QVERIFY(text.contains(QStringLiteral("王林兩家聯姻喜宴暨答謝宴席  20桌  12800元 牡丹廳 2020/08/13 晚上")));
        // A code written with its Word extension names the same template (as for the card and the
        // sign); a sheet code is the card's alone: the menu finds no template for it.
        for (const char *code : {"TM01.docx", "TM01.xlsx"})
            gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp) values (?, ?, ?)"),
                       {QStringLiteral("QMPTM"), QString::fromLatin1(code), QStringLiteral("範本")});
        m_dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("TM01.docx"));
        r = d.PrintVerticalMenu();
        QVERIFY(r.written);
        QCOMPARE(r.output, m_dat + QStringLiteral("200813王大明_菜單.docx"));
        QVERIFY(Joined(r.output).contains(QStringLiteral("紅豆湯圓\nXO醬炒龍蝦球\n鴻運八寶拼盤")));
        m_dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("TM01.xlsx"));
        QVERIFY(!d.PrintVerticalMenu().written);
        QCOMPARE(m_dialogs->askedOf(QStringLiteral("msg")).last().text, QStringLiteral("指定範本檔名並不存在"));
        QVERIFY(m_dialogs->pickMisses.isEmpty());

        // Table card with three list markers and no "TB_3": the list three times.
        WriteDocx(m_dat + QStringLiteral("TC03.docx"), P(QStringLiteral("TB_0")) + P(QStringLiteral("TB_2")) + P(QStringLiteral("BM_I01")) +
                                                         P(QStringLiteral("中")) + P(QStringLiteral("BM_I01")) + P(QStringLiteral("BM_I01")) + P(QStringLiteral("TB_5")));
        gvCnn.exec(QStringLiteral("insert into xxCode (CodeType, Code, Dscp) values (?, ?, ?)"), {QStringLiteral("QMPTCARD"), QStringLiteral("TC03"), QStringLiteral("三份")});
        m_dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("TC03"));
        r = d.PrintTableCard();
        QVERIFY(r.written && r.opened);
        text = Joined(r.output);
        QCOMPARE(text.count(QStringLiteral("鴻運八寶拼盤\nXO醬炒龍蝦球\n紅豆湯圓\n")), 3);
        QVERIFY(text.startsWith(QStringLiteral("王大明林小美婚宴\n牡丹廳     2020/08/13 (星期四) 晚宴\n")));
        QVERIFY(text.endsWith(QStringLiteral("民國109年08月13日")));
        QVERIFY(!text.contains(QStringLiteral("BM_I01")));

        // Western menu without "TB_2": saved with what came before it, the marker named, not opened.
        const QString opened = m_opened.join(QLatin1Char(','));
        WriteDocx(m_dat + QStringLiteral("訂席菜牌範本.docx"), P(QStringLiteral("BM_01")) + P(QStringLiteral("BM_02")) + P(QStringLiteral("TB_C")) +
                                                            P(QStringLiteral("BM_I01")) + P(QStringLiteral("BM_B")));
        r = d.PrintWesternMenu();
        QVERIFY(r.written && !r.opened);
        QCOMPARE(m_opened.join(QLatin1Char(',')), opened);
        QCOMPARE(m_status.last(), QStringLiteral("範本檔標籤錯誤: TB_2"));
        QCOMPARE(Joined(r.output), QStringLiteral("王林兩家聯姻喜宴暨答謝宴席\n席設: 牡丹廳\n王大明 \nBM_I01\nBM_B"));

        // No dishes: the menus refuse in the timed message.
        DocSnapshot none = Booking();
        none.dishes.clear();
        QVERIFY(!docs(none).PrintTableCard().written);
        QCOMPARE(m_dialogs->askedOf(QStringLiteral("msg")).last().text, QStringLiteral("未建立菜單"));
        QCOMPARE(m_dialogs->askedOf(QStringLiteral("msg")).last().seconds, 15);
    }

    // The demo event order, converted by LibreOffice to PDF, shows the booking's title and its first dish;
    // a .doc template gives a .doc document.
    void officeConversion()
    {
        if (OfficeProgram().isEmpty()) {
            if (qgetenv("QMP_TEST_REQUIRE_OFFICE") == "1")
                QFAIL("QMP_TEST_REQUIRE_OFFICE=1 but LibreOffice is not installed (libreoffice-writer-nogui)");
            QSKIP("LibreOffice is not installed");
        }
        QVERIFY(setUpKind(QStringLiteral("sqlite")));
        setParam(QStringLiteral("EventOrder"), QStringLiteral("EO01.docx"));
        DocResult r = docs(Booking()).PrintEventOrder();
        QVERIFY(r.written);
        QString error;
        const QString pdf = OfficeConvert(r.output, QStringLiteral("pdf"), m_dat, &error);
        QVERIFY2(!pdf.isEmpty(), qPrintable(error));
        auto pdfText = [](const QString &file) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
            p.waitForFinished(60000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("王林兩家聯姻喜宴暨答謝宴席")), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("鴻運八寶拼盤")));

        // The legacy family: a .doc template, converted once and cached, gives a .doc document.
        const QString doc = OfficeConvert(m_dat + QStringLiteral("EO01.docx"), QStringLiteral("doc"), m_dat, &error);
        QVERIFY2(!doc.isEmpty(), qPrintable(error));
        setParam(QStringLiteral("EventOrder"), QStringLiteral("EO01.doc"));
        r = docs(Booking()).PrintEventOrder();
        QVERIFY2(r.written, qPrintable(m_status.join(QLatin1Char('\n'))));
        QCOMPARE(r.output, m_dat + kCode + QStringLiteral("EO01.doc"));
        QVERIFY(QFileInfo::exists(m_dat + QStringLiteral(".EO01.doc.docx")));
        QFile f(r.output);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));   // a Word 97 file
        f.close();
        text = pdfText(OfficeConvert(r.output, QStringLiteral("pdf"), testdb::TempDir(), &error));
        QVERIFY(text.contains(QStringLiteral("鴻運八寶拼盤")));
    }
};

QTEST_GUILESS_MAIN(tst_BookingDocuments)
#include "tst_bookingdocuments.moc"
