// The equipment and department-note tabs of the booking page, on both database kinds:
// the commands, the pickers they ask, cell editing with its refusals, the due dates
// following the booking date, deleting, storing the notes; a picture of each tab.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/booking_items/DeptNotes.h"
#include "ui/widgets/FlexGrid.h"
#include "ui/widgets/FlexGridModel.h"
#include "core/base/Globals.h"
#include "core/booking_items/RentItems.h"
#include "TestSupport.h"
#include "ui/booking/fmQMP460.h"
#include "ui/booking_items/fmSelectEqp.h"
#include "ui/app/uiApplication.h"
#include "ui/booking/uiBookingPage.h"
#include "ui/booking_items/uiDeptNoteTab.h"
#include "ui/booking_items/uiRentTab.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace qmp;

namespace {
void seed()
{
    auto eq = [](const char *no, const char *name, const char *type, double price, const char *remark, const char *supplier, const char *dept) {
        gvCnn.exec(QStringLiteral("INSERT INTO EQUIPTMENT (EqptNo, EqptName, EqptType, EqptUnit, Price1, MgtDept, MContact, Remark) "
                                  "VALUES (?, ?, ?, '組', ?, ?, ?, ?)"),
                   {QString::fromUtf8(no), QString::fromUtf8(name), QString::fromUtf8(type), price, QString::fromUtf8(dept),
                    QString::fromUtf8(supplier), QString::fromUtf8(remark)});
    };
    eq("ST00", "婚宴舞台組", "舞台", 20000, "S1", "大興舞台", "");
    eq("ST01", "主舞台", "舞台", 8000, "S2", "大興舞台", "工程部");
    eq("ST02", "伸展台", "舞台", 5000, "", "大興舞台", "工程部");
    eq("SN01", "無線麥克風", "音響", 800, "", "聲海音響", "工程部");
    eq("SN02", "喇叭", "音響", 1200, "", "聲海音響", "工程部");
    // One department whose code is not its name: a note stores the code.
    for (const auto &[code, dscp] : {std::pair{"廚房", "廚房"}, std::pair{"B1", "宴會廳"}, std::pair{"工程部", "工程部"}})
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp) VALUES ('rsvDept', ?, ?)"),
                   {QString::fromUtf8(code), QString::fromUtf8(dscp)});
    auto pre = [](int day, const char *title, const char *dept) {
        gvCnn.exec(QStringLiteral("INSERT INTO RSVPRE (SpecFlag, PreDay, PreTitle, Dept, Remark) VALUES ('婚宴', ?, ?, ?, '')"),
                   {day, QString::fromUtf8(title), QString::fromUtf8(dept)});
    };
    pre(7, "確認菜單與桌數", "廚房");
    pre(3, "音響彩排", "工程部");
}
QLineEdit *editor(FlexGrid *g, int row, int col)
{
    return qobject_cast<QLineEdit *>(g->view()->indexWidget(g->model()->index(row - g->fixedRows(), col)));
}
// Types text into a cell and presses Enter; true when the cell editor closed (accepted).
bool typeInto(FlexGrid *g, int row, int col, const QString &text)
{
    g->setCurrentCell(row, col);
    g->editCell();
    QLineEdit *e = editor(g, row, col);
    if (!e)
        return false;
    e->setText(text);
    QTest::keyClick(e, Qt::Key_Return);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    return !editor(g, row, col);
}
}

class tst_uiChildTabs : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    QString shots;
    QStringList messages;

    std::unique_ptr<uiBookingPage> openPage(const QString &code = QStringLiteral("202403-0010"))
    {
        auto p = std::make_unique<uiBookingPage>();
        p->SetupGrids();
        p->SetChildEditing(true);
        p->field("txtRsvCode")->setText(code);
        p->field("txtBookDate")->setText(QStringLiteral("2024/03/10"));
        p->field("txtTimeB")->setText(QStringLiteral("18:00"));
        p->field("txtTimeE")->setText(QStringLiteral("21:30"));
        connect(p->rent(), &uiRentTab::statusMessage, this, [this](const QString &t) { messages << t; });
        connect(p->notes(), &uiDeptNoteTab::statusMessage, this, [this](const QString &t) { messages << t; });
        p->resize(1000, 520);
        p->show();
        return p;
    }

private slots:
    void initTestCase()
    {
        SetupUiApplication(*qApp);
        dialogs = InstallScriptedDialogs();
        QVERIFY(!testdb::MakeProgramFolder().isEmpty());
        shots = qEnvironmentVariable("QMP_SHOTS", testdb::TempDir() + QStringLiteral("/shots"));
        QDir().mkpath(shots);
        gvUserID = QStringLiteral("sales1");
    }
    void init()
    {
        dialogs->asked.clear();
        dialogs->answers.clear();
        dialogs->pickAnswers.clear();
        dialogs->sureAnswers.clear();
        messages.clear();
    }

    void picker()
    {
        fmSelectEqp w;
        w.Load({{"舞台", "ST01", "主舞台"}, {"舞台", "ST02", "伸展台"}, {"音響", "SN01", "無線麥克風"}});
        FlexGrid *g = w.grid();
        // One heading row per group, its items below.
        QCOMPARE(g->rows(), 6);
        QCOMPARE(g->textMatrix(1, 0), QStringLiteral("舞台"));
        QVERIFY(g->isSubtotal(1));
        QCOMPARE(g->textMatrix(2, 1), QStringLiteral("ST01"));
        QCOMPARE(g->textMatrix(4, 0), QStringLiteral("音響"));
        w.show();
        QVERIFY(w.grab().save(shots + QStringLiteral("/equipment_picker.png")));
        // A click on a heading folds its group and picks nothing.
        w.pickRow(1, true);
        QVERIFY(!w.picked());
        QVERIFY(g->rowHidden(2) && g->rowHidden(3) && !g->rowHidden(5));
        w.pickRow(1, true);
        QVERIFY(!g->rowHidden(2));
        // Enter on an item row returns its code and name.
        g->setRow(5);
        QTest::keyClick(g->view(), Qt::Key_Return);
        QVERIFY(w.picked());
        QCOMPARE(w.code(), QStringLiteral("SN01"));
        QCOMPARE(w.name(), QStringLiteral("無線麥克風"));
        // Esc leaves without a choice.
        fmSelectEqp w2;
        w2.Load({{"舞台", "ST01", "主舞台"}});
        w2.show();
        QTest::keyClick(&w2, Qt::Key_Escape);
        QVERIFY(!w2.picked());
    }

    void rentTab_data() { testdb::AddKindRows(); }
    void rentTab()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        seed();
        auto page = openPage();
        uiRentTab *tab = page->rent();
        FlexGrid *g = tab->grid();
        QStringList offered;
        QString answer;
        tab->pickEquipment = [&](const std::vector<EqptPickItem> &items, QString &code, QString &name) {
            offered.clear();
            for (const auto &it : items)
                offered << it.code;
            if (answer.isEmpty())
                return false;
            code = answer;
            name = answer == u"ST02" ? QStringLiteral("伸展台") : QStringLiteral("主舞台");
            return true;
        };
        // Adding and leaving the picker (Esc) leaves no row; the template is not offered.
        tab->cmdAddItem_Click();
        QCOMPARE(g->rows(), 1);
        QCOMPARE(offered, (QStringList{"ST01", "ST02", "SN01", "SN02"}));
        // Adding an item: booking number, date, quantity 1, the booking's times, catalogue unit, price, department.
        answer = QStringLiteral("ST01");
        tab->cmdAddItem_Click();
        QCOMPARE(g->rows(), 2);
        QCOMPARE(g->rowText(1), QStringLiteral("\t202403-0010\tST01\t主舞台\t組\t1\t8000\t8000\t18:00\t21:30\t工程部\t2024/03/10\t\t"));
        // Quantity 3, then other equipment: the amount is three times the new price.
        QVERIFY(typeInto(g, 1, RentQty, QStringLiteral("3")));
        QCOMPARE(g->textMatrix(1, RentAmt), QStringLiteral("24000"));
        answer = QStringLiteral("ST02");
        g->setRow(1);
        tab->cmdSelectEqp_Click();
        QCOMPARE(g->textMatrix(1, RentEqptNo), QStringLiteral("ST02"));
        QCOMPARE(g->textMatrix(1, RentAmt), QStringLiteral("15000"));
        // "abc" as quantity: refused, the editor stays, the cell keeps its text.
        QVERIFY(!typeInto(g, 1, RentQty, QStringLiteral("abc")));
        QCOMPARE(messages.last(), QStringLiteral("數量一定要是數字"));
        QCOMPARE(g->textMatrix(1, RentQty), QStringLiteral("3"));
        // Corrected to full-width "２" and Enter: accepted as 2, and the next cell is current.
        QLineEdit *e = editor(g, 1, RentQty);
        QVERIFY(e);
        e->setText(QStringLiteral("２"));
        QTest::keyClick(e, Qt::Key_Return);
        QTRY_COMPARE(g->textMatrix(1, RentQty), QStringLiteral("2"));
        QCOMPARE(g->textMatrix(1, RentAmt), QStringLiteral("10000"));
        QTRY_COMPARE(g->col(), int(RentPrice));
        if (QLineEdit *open = editor(g, 1, RentPrice))
            QTest::keyClick(open, Qt::Key_Escape);
        // A new price "1,200" is kept as 1200 and sets the amount.
        QVERIFY(typeInto(g, 1, RentPrice, QStringLiteral("1,200")));
        QCOMPARE(g->textMatrix(1, RentPrice), QStringLiteral("1200"));
        QCOMPARE(g->textMatrix(1, RentAmt), QStringLiteral("2400"));
        // A remark of 300 characters with quotes is cut to what is stored, and told.
        QVERIFY(typeInto(g, 1, RentRemark, QStringLiteral("\"'") + QString(298, QChar(u'備'))));
        QCOMPARE(g->textMatrix(1, RentRemark).size(), 255);
        // The name column is not editable.
        g->setCurrentCell(1, RentEqptName);
        g->editCell();
        QVERIFY(!g->isEditing());
        QCOMPARE(messages.last(), QStringLiteral("此欄位不可修改!"));

        // A template: its own row and its members, the last row current.
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("ST00"));
        tab->cmdSelectEqptSet_Click();
        QCOMPARE(dialogs->askedOf(QStringLiteral("pick")).last().text, QStringLiteral("frmCode"));
        QCOMPARE(g->rows(), 4);
        QCOMPARE(g->textMatrix(2, RentEqptNo), QStringLiteral("ST00"));
        QCOMPARE(g->textMatrix(3, RentEqptNo), QStringLiteral("ST01"));
        QCOMPARE(g->row(), 3);
        // A supplier: everything it offers.
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("聲海音響"));
        tab->cmdSelectSuppSet_Click();
        QCOMPARE(dialogs->askedOf(QStringLiteral("pick")).last().text, QStringLiteral("frmPickF1"));
        QCOMPARE(g->rows(), 6);
        QCOMPARE(g->textMatrix(5, RentEqptNo), QStringLiteral("SN02"));
        // Leaving the template list adds nothing.
        tab->cmdSelectEqptSet_Click();
        QCOMPARE(g->rows(), 6);

        // Deleting asks; No keeps the row, Yes removes it.
        g->setRow(2);
        dialogs->answers << DialogService::No;
        tab->cmdDeleteItem_Click();
        QCOMPARE(g->rows(), 6);
        QCOMPARE(dialogs->asked.last().text, QStringLiteral("要刪除此器材嗎?"));
        dialogs->answers << DialogService::Yes;
        tab->cmdDeleteItem_Click();
        QCOMPARE(g->rows(), 5);
        QCOMPARE(g->textMatrix(2, RentEqptNo), QStringLiteral("ST01"));

        // The rows as the writer takes them; stored times are the booking's.
        QVERIFY2(WriteRsvRent(gvCnn, tab->rows(), QStringLiteral("202403-0010"), page->text("txtBookDate"), QStringLiteral("19:00"),
                              QStringLiteral("22:00")), qPrintable(gvMsg));
        tab->DataDisp(QStringLiteral("202403-0010"));
        QCOMPARE(g->rows(), 5);
        QCOMPARE(g->textMatrix(1, RentTimeB), QStringLiteral("19:00"));
        QCOMPARE(g->textMatrix(1, RentAmt), QStringLiteral("2400"));
        page->childTabs()->setCurrentIndex(0);
        QVERIFY(page->grab().save(shots + QStringLiteral("/rent_tab_%1.png").arg(kind)));
        // Editing off: the commands are disabled and the grid is read-only.
        page->SetChildEditing(false);
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("cmdAddItem"))->isEnabled());
        QVERIFY(!g->editable());
    }

    void notesTab_data() { testdb::AddKindRows(); }
    void notesTab()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        seed();
        auto page = openPage(QString());
        uiDeptNoteTab *tab = page->notes();
        FlexGrid *g = tab->grid();
        // No booking number: the import is refused with its message and adds nothing.
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("婚宴"));
        tab->cmdAutoDeptNote_Click();
        QCOMPARE(g->rows(), 1);
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).size(), 1);
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().sure.msg, QStringLiteral("沒有訂席編號. 無法自動轉入部門備註檔"));
        // No booking date: refused likewise.
        page->field("txtRsvCode")->setText(QStringLiteral("202403-0010"));
        page->field("txtBookDate")->clear();
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("婚宴"));
        tab->cmdAutoDeptNote_Click();
        QCOMPARE(g->rows(), 1);
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().sure.msg, QStringLiteral("沒有活動/宴席日期. 無法自動轉入部門備註檔"));
        // With both: the template's notes by lead time, largest first.
        page->field("txtBookDate")->setText(QStringLiteral("2024/03/10"));
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("婚宴"));
        tab->cmdAutoDeptNote_Click();
        QCOMPARE(g->rows(), 3);
        QCOMPARE(g->rowText(1), QStringLiteral("\t7\t03/03\t廚房\t廚房\t確認菜單與桌數\t\tsales1\t\t"));
        QCOMPARE(g->textMatrix(2, NoteDueDate), QStringLiteral("03/07"));
        // The due dates follow the booking date.
        page->field("txtBookDate")->setText(QStringLiteral("2024/04/01"));
        QCOMPARE(g->textMatrix(1, NoteDueDate), QStringLiteral("03/25"));
        page->field("txtBookDate")->setText(QStringLiteral("2024/03/10"));
        // Lead time "x" is refused and the editor stays; 10 is taken and the due date follows.
        QVERIFY(!typeInto(g, 1, NotePreDay, QStringLiteral("x")));
        QCOMPARE(messages.last(), QStringLiteral("本欄位一定要是數字"));
        QLineEdit *e = editor(g, 1, NotePreDay);
        QVERIFY(e);
        e->setText(QStringLiteral("10"));
        QTest::keyClick(e, Qt::Key_Return);
        QTRY_COMPARE(g->textMatrix(1, NotePreDay), QStringLiteral("10"));
        QCOMPARE(g->textMatrix(1, NoteDueDate), QStringLiteral("02/29"));
        if (QLineEdit *open = editor(g, 1, g->col()))
            QTest::keyClick(open, Qt::Key_Escape);
        // The due-date column is not editable.
        g->setCurrentCell(1, NoteDueDate);
        g->editCell();
        QVERIFY(!g->isEditing());

        // By hand: leaving the department list adds nothing; a pick adds a row for the user.
        tab->cmdAddDeptNote_Click();
        QCOMPARE(g->rows(), 3);
        QCOMPARE(dialogs->askedOf(QStringLiteral("pick")).last().title, QStringLiteral("選取項目"));
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("宴會廳"));
        tab->cmdAddDeptNote_Click();
        QCOMPARE(g->rows(), 4);
        QCOMPARE(g->textMatrix(3, NoteDeptNo), QStringLiteral("B1"));
        QCOMPARE(g->textMatrix(3, NoteDeptName), QStringLiteral("B1"));
        QCOMPARE(g->textMatrix(3, NoteUserID), QStringLiteral("sales1"));
        g->setTextMatrix(3, NoteDeptRmk, QString(200, QChar(u'事')));

        // Storing: 200 characters are stored as 160, an empty remark as "."; numbers come back into the grid.
        QVERIFY(tab->WriteDeptNote(QStringLiteral("202403-0010")));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM DEPTNOTE WHERE RsvCode = ?"), {QStringLiteral("202403-0010")}).toInt(), 3);
        const qint64 rno = g->textMatrix(3, NoteRNo).toLongLong();
        QVERIFY(rno > 0);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT DeptRmk FROM DEPTNOTE WHERE RNo = ?"), {rno}).toString(), QString(160, QChar(u'事')));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT Remark FROM DEPTNOTE WHERE RNo = ?"), {rno}).toString(), QStringLiteral("."));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT DeptNo FROM DEPTNOTE WHERE RNo = ?"), {rno}).toString(), QStringLiteral("B1"));

        // Shown again, by lead time; then the last note deleted: detached at once, the new last row current.
        tab->DispDeptNote(QStringLiteral("202403-0010"), page->text("txtBookDate"));
        QCOMPARE(g->rows(), 4);
        QCOMPARE(g->row(), 1);
        QVERIFY(g->colHidden(NoteRNo));   // no "RNO" heading for the clerk
        page->childTabs()->setCurrentIndex(2);
        QVERIFY(page->grab().save(shots + QStringLiteral("/notes_tab_%1.png").arg(kind)));
        const qint64 last = g->textMatrix(3, NoteRNo).toLongLong();
        g->setRow(3);
        dialogs->answers << DialogService::No;
        tab->cmdDeleteDeptNote_Click();
        QCOMPARE(g->rows(), 4);
        dialogs->answers << DialogService::Yes;
        tab->cmdDeleteDeptNote_Click();
        QCOMPARE(dialogs->asked.last().text, QStringLiteral("確定要刪除此筆備註嗎?"));
        QCOMPARE(g->rows(), 3);
        QCOMPARE(g->row(), 2);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT RsvCode FROM DEPTNOTE WHERE RNo = ?"), {last}).toString(), QStringLiteral("202403-0010B"));
    }

    // The demo site's equipment and notes, and a demo booking shown in the booking window.
    void demoBooking_data() { testdb::AddKindRows(); }
    void demoBooking()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        FillDemoBookingDb(gvCnn, QDate(2026, 12, 13), 120);
        const RentContext c{QStringLiteral("X"), QStringLiteral("2026/12/20"), QStringLiteral("18:00"), QStringLiteral("21:30")};
        // The templates expand to themselves and their members.
        for (const char *t : {"DC100", "PJ100", "ST100"})
            QVERIFY2(EquipmentTemplateRows(gvCnn, QString::fromLatin1(t), c).size() >= 3, t);
        QVERIFY(EquipmentSuppliers(gvCnn).size() >= 6);
        // The note templates import for a booking, lead times from 1 to 30 days, no department missing.
        for (const char *t : {"婚宴標準", "會議標準", "尾牙春酒"}) {
            const NoteImport imp = NoteTemplateRows(gvCnn, QString::fromUtf8(t), QStringLiteral("2026/12/20"), QStringLiteral("sales1"));
            QVERIFY2(imp.rows.size() >= 4 && imp.skipped.isEmpty(), t);
            for (const NoteRow &r : imp.rows)
                QVERIFY(r[NotePreDay].toInt() >= 1 && r[NotePreDay].toInt() <= 30);
        }
        // Many bookings carry equipment and notes; show one that has both, with a general note.
        const int withNotes = gvCnn.scalar(QStringLiteral("SELECT count(DISTINCT RsvCode) FROM DEPTNOTE")).toInt();
        QVERIFY2(withNotes >= 40, qPrintable(QString::number(withNotes)));
        const QString code = gvCnn.scalar(QStringLiteral("SELECT b.RsvCode FROM RSVBOOK b WHERE b.FuncType = ? AND "
                                                         "(SELECT count(*) FROM RSVRENT r WHERE r.RsvCode = b.RsvCode) >= 3 AND "
                                                         "EXISTS (SELECT 1 FROM DEPTNOTE n WHERE n.RsvCode = b.RsvCode AND n.DeptNo = 'NOTE') "
                                                         "ORDER BY b.RsvCode"),
                                          {QStringLiteral("婚宴")})
                                 .toString();
        QVERIFY(!code.isEmpty());
        qputenv("QMP_SETTINGS", (testdb::TempDir() + QStringLiteral("/settings.ini")).toLocal8Bit());
        gvGrpID = QStringLiteral("SALES");
        gvAFlag = QStringLiteral("Y");
        fmQMP460 w;
        QVERIFY(w.InitForm());
        w.resize(1280, 860);
        w.pages()->setTabEnabled(fmQMP460::PageBooking, true);
        w.pages()->setCurrentIndex(fmQMP460::PageBooking);
        QVERIFY(w.DataDisp(code));
        FlexGrid *rent = w.control<FlexGrid>(QStringLiteral("fgRsvRent"));
        FlexGrid *notes = w.control<FlexGrid>(QStringLiteral("fgDeptNote"));
        QCOMPARE(rent->rows() - 1, gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVRENT WHERE RsvCode = ?"), {code}).toInt());
        QCOMPARE(notes->rows() - 1, gvCnn.scalar(QStringLiteral("SELECT count(*) FROM DEPTNOTE WHERE RsvCode = ?"), {code}).toInt());
        // Due dates from the booking date.
        const QString bookDate = w.bookingPage()->text("txtBookDate");
        for (int r = 1; r < notes->rows(); ++r)
            QCOMPARE(notes->textMatrix(r, NoteDueDate), DueDateText(bookDate, notes->textMatrix(r, NotePreDay)));
        QVERIFY(notes->findRow(QStringLiteral("NOTE"), 1, NoteDeptName) > 0);
        w.bookingPage()->childTabs()->setCurrentIndex(0);
        QVERIFY(w.grab().save(shots + QStringLiteral("/demo_rent_%1.png").arg(kind)));
        w.bookingPage()->childTabs()->setCurrentIndex(2);
        QVERIFY(w.grab().save(shots + QStringLiteral("/demo_notes_%1.png").arg(kind)));
    }
};

QTEST_MAIN(tst_uiChildTabs)
#include "tst_uiChildTabs.moc"
