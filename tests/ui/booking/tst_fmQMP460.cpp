// The booking window's frame on a demo database: pages, modes, refusals,
// visibility rules, navigation, cancel, defaults; a picture of every page.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/data/Messages.h"
#include "core/data/Schema.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "core/base/UserSettings.h"
#include "ui/booking/fmQMP460.h"
#include "ui/dialogs/frmPrint.h"
#include "ui/queries/fmQMP460Qry.h"
#include "ui/widgets/PageDocument.h"
#include "ui/app/uiApplication.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

using namespace qmp;

// Qt Test class that drives the booking window fmQMP460 on one demo database, opened once in
// initTestCase. Each test function opens fresh windows through openWindow, and the scripted dialog
// service answers and records every question a window asks. The functions share that database, so
// xxPARAM or xxCode rows one of them writes are seen by the ones after it. That is why several of
// them delete their parameter rows before returning.
class tst_fmQMP460 : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    // Folder the page pictures are saved to. It is set once in initTestCase from ShotsFolder:
    // QMP_SHOTS when given, else a folder under the test's temporary folder.
    QString shots;

    // Opens the window as user sales1 of the group, with the given add right. No size is passed,
    // so the window keeps its own size. InitForm's answer is dropped, so a window refused for want
    // of a right is still returned.
    std::unique_ptr<fmQMP460> openWindow(const QString &group = QStringLiteral("SALES"), const QString &addRight = QStringLiteral("Y"))
    {
        return testdb::OpenDeskWindow(group, addRight);
    }
    // Uses isHidden rather than isVisible, so the answer holds for a window that was never shown:
    // true unless the window's own rules hid the control.
    bool visible(fmQMP460 &w, const char *name) { return !w.control(QString::fromLatin1(name))->isHidden(); }
    // isEnabled is also false when a parent widget, such as a disabled tab page, is disabled.
    bool enabled(fmQMP460 &w, const char *name) { return w.control(QString::fromLatin1(name))->isEnabled(); }

private slots:
    // StartWindowTest installs the windowed dialog service, so the scripted one must be installed
    // after it; in the other order the window would show real dialogs. The demo desk comes last
    // and skips the whole run on PostgreSQL without a server.
    void initTestCase()
    {
        testdb::StartWindowTest();
        dialogs = InstallScriptedDialogs();
        shots = testdb::ShotsFolder();
        // A site of the test's own: BIN (program folder, message texts) and DAT (templates).
        QMP_OPEN_DEMO_DESK(testdb::DemoDesk());
    }
    // Runs before each test function. It clears only the record of questions, so asked.size() and
    // asked.last() see the current function alone; the answer queues are not cleared.
    void init() { dialogs->asked.clear(); }

    // Checks the start state (title, Init mode, six tab captions, the note and the processing
    // date), then selects each page in turn and saves a picture of it.
    void pagesAndPictures()
    {
        auto w = openWindow();
        // Sized before show so every run saves pictures of the same size.
        w->resize(1280, 860);
        QCOMPARE(w->windowTitle(), QStringLiteral("訂席登錄作業"));
        QCOMPARE(w->mode(), FormMode::Init);
        QCOMPARE(w->control<QLabel>("lblMode")->text(), QStringLiteral("請選擇作業項目"));
        QTabWidget *tabs = w->pages();
        QCOMPARE(tabs->count(), 6);
        const QStringList captions{"月曆", "日訂席狀況", "訂席資料", "選擇菜單", "查詢瀏覽", "作業選項"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(tabs->tabText(i), captions[i]);
        QVERIFY(w->control<QPlainTextEdit>("txtNote")->toPlainText().startsWith(QStringLiteral("備註說明")));
        // The processing date is the machine's current date in yyyy/MM/dd, not the DemoDesk day.
        QCOMPARE(w->control<QLineEdit>("textProcDate")->text(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
        // Lists the bookings from 2026/12/01 on, so the result page has rows in its picture. The ?
        // in the condition is bound to the list's value.
        QVERIFY(w->ShowResultList(QStringLiteral(" WHERE BookDate >= ? ORDER BY BookDate"), {QDate(2026, 12, 1)}));
        w->show();
        for (int i = 0; i < 6; ++i) {
            // Some pages are disabled in Init mode, so each is enabled before it is selected.
            // processEvents lets the layout settle before the grab.
            tabs->setTabEnabled(i, true);
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            const QImage img = w->grab().toImage();
            QVERIFY(img.save(shots + QStringLiteral("/fmQMP460_page%1.png").arg(i)));
        }
    }

    // Checks which buttons each mode enables. Init offers only the query. Browse enables the row
    // buttons, shows page 4 and loads row 1. PrintCfg enables Exec and Cancel. AddNew shows page 2
    // with an empty code and today's take date.
    void modeTableOnButtons()
    {
        auto w = openWindow();
        // The buttons that need a current row in the result list.
        const char *browse[] = {"cmdUpdate", "cmdDelete", "cmdPrint", "cmdBrowse", "cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"};
        QVERIFY(enabled(*w, "cmdQuery"));
        for (const char *b : browse) QVERIFY2(!enabled(*w, b), b);
        QVERIFY(!enabled(*w, "cmdExec"));
        // With no WHERE every demo booking is listed, so ShowResultList returns true.
        QVERIFY(w->ShowResultList(QStringLiteral(" ORDER BY RsvCode")));
        w->SetBrowseMode();
        for (const char *b : browse) QVERIFY2(enabled(*w, b), b);
        QCOMPARE(w->pages()->currentIndex(), 4);
        QVERIFY(!w->control<QLineEdit>("txtRsvCode")->text().isEmpty()); // row 1 was loaded
        w->SetPrintCfgMode();
        QVERIFY(enabled(*w, "cmdExec") && enabled(*w, "cmdCancel"));
        QVERIFY(!enabled(*w, "cmdQuery"));
        // A list exists, so cancelling the print choice goes back to Browse.
        w->cmdCancel_Click();
        QCOMPARE(w->mode(), FormMode::Browse);
        w->SetAddNewMode();
        QVERIFY(enabled(*w, "cmdExec"));
        QVERIFY(!enabled(*w, "cmdQuery"));
        QCOMPARE(w->pages()->currentIndex(), 2);
        QVERIFY(w->control<QLineEdit>("txtRsvCode")->text().isEmpty());
        QCOMPARE(w->control<QLineEdit>("txtTakeDate")->text(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
        // In the edit modes only pages 2 and 3 can be chosen.
        for (int page : {0, 1, 4, 5}) {
            // The window undoes a change to a page it forbids, so the current index stays at 2.
            w->pages()->setCurrentIndex(page);
            QCOMPARE(w->pages()->currentIndex(), 2);
        }
        w->pages()->setCurrentIndex(3);
        QCOMPARE(w->pages()->currentIndex(), 3);
        w->pages()->setCurrentIndex(2);
        QCOMPARE(w->pages()->currentIndex(), 2);
        // Cancel of a new booking with a list goes back to browsing the current row.
        w->cmdCancel_Click();
        QCOMPARE(w->mode(), FormMode::Browse);
    }

    // A condition that can match no row makes ShowResultList return false. With no row to go back
    // to, Cancel keeps Update mode, while Cancel of a new booking returns to Init.
    void cancelUpdateWithEmptyList()
    {
        auto w = openWindow();
        QVERIFY(!w->ShowResultList(QStringLiteral(" WHERE 1 = 0")));
        w->SetUpdateMode();
        w->cmdCancel_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        w->SetAddNewMode();
        w->cmdCancel_Click();
        QCOMPARE(w->mode(), FormMode::Init);
    }

    // Row 0 of the list is the heading row, so data rows run from 1 to rows()-1, and column 1
    // holds the booking code shown in txtRsvCode. Previous at the first row, and Next or Last at
    // the last row, leave the row where it is and set an end message.
    void navigationAtBothEnds()
    {
        auto w = openWindow();
        QVERIFY(w->ShowResultList(QStringLiteral(" WHERE RsvType = ? ORDER BY RsvCode"), {QStringLiteral("確認")}));
        w->SetBrowseMode();
        FlexGrid *g = w->resultList();
        const int last = g->rows() - 1;
        // Needs at least three data rows so that Next from row 1 lands on a row that is not the
        // last.
        QVERIFY(last >= 3);
        QCOMPARE(g->row(), 1);
        w->cmdNavigate(NavCommand::Previous);
        QCOMPARE(w->message(), QStringLiteral("已經是第一筆資料了!"));
        QCOMPARE(g->row(), 1);
        w->cmdNavigate(NavCommand::Next);
        QCOMPARE(g->row(), 2);
        QCOMPARE(w->control<QLineEdit>("txtRsvCode")->text(), g->textMatrix(2, 1));
        w->cmdNavigate(NavCommand::Last);
        QCOMPARE(g->row(), last);
        QCOMPARE(w->control<QLineEdit>("txtRsvCode")->text(), g->textMatrix(last, 1));
        w->cmdNavigate(NavCommand::Next);
        QCOMPARE(w->message(), QStringLiteral("已經是最後一筆資料了!"));
        w->cmdNavigate(NavCommand::Last);
        QCOMPARE(w->message(), QStringLiteral("已經是最後一筆資料了!"));
        QCOMPARE(g->row(), last);
        w->cmdNavigate(NavCommand::First);
        QCOMPARE(g->row(), 1);
        // The buttons are wired to the same commands.
        w->control<QPushButton>("cmdNext")->click();
        QCOMPARE(g->row(), 2);
        w->control<QPushButton>("cmdFirst")->click();
        QCOMPARE(g->row(), 1);
        // The totals follow the list.
        double tables = 0;
        // Column 16 holds each booking's table count. For rows of 2, 3 and 5 tables, textTRsvCount
        // must read 10.
        for (int r = 1; r < g->rows(); ++r) tables += g->textMatrix(r, 16).toDouble();
        QCOMPARE(w->control<QLineEdit>("textTRsvCount")->text().toDouble(), tables);
        // The amount is written with thousands separators, so "12,500" is read as 12500 once the
        // commas are removed.
        QVERIFY(w->control<QLineEdit>("textTAmt")->text().remove(',').toDouble() > 0);
    }

    // The copy and change buttons follow the add right. CustApp VX hides them from SALES even with
    // the right and sets limitAmt to "N", while ADMINK still sees cmdChgTable. WEDDING with
    // NOSHOWAMT hides the amount total, cmdBrowse and list column 22 from SALES but not from
    // MGR8TAIPEI.
    void rightsAndEditions()
    {
        auto noAdd = openWindow(QStringLiteral("SALES"), QStringLiteral("N"));
        for (const char *b : {"cmdCopyBook", "cmdCopyBook3", "cmdChgDate", "cmdChgTable"})
            QVERIFY2(!visible(*noAdd, b), b);
        auto add = openWindow(QStringLiteral("SALES"), QStringLiteral("Y"));
        for (const char *b : {"cmdCopyBook", "cmdCopyBook3", "cmdChgDate", "cmdChgTable"})
            QVERIFY2(visible(*add, b), b);
        // The windows checked against a parameter are the ones opened after it is written.
        SetParamValue("CustApp", "VX");
        auto vxSales = openWindow(QStringLiteral("SALES"), QStringLiteral("Y"));
        for (const char *b : {"cmdCopyBook", "cmdCopyBook3", "cmdChgDate", "cmdChgTable"})
            QVERIFY2(!visible(*vxSales, b), b);
        QCOMPARE(vxSales->params().limitAmt, QStringLiteral("N"));
        auto vxAdmin = openWindow(QStringLiteral("ADMINK"), QStringLiteral("Y"));
        QVERIFY(visible(*vxAdmin, "cmdChgTable"));
        // WEDDING with NOSHOWAMT: amounts and browse commands only for the amount-viewing groups.
        SetParamValue("CustApp", "WEDDING");
        SetParamValue("NOSHOWAMT", "Y");
        auto sales = openWindow(QStringLiteral("SALES"));
        QVERIFY(!visible(*sales, "textTAmt"));
        QVERIFY(!visible(*sales, "cmdBrowse"));
        QVERIFY(sales->resultList()->colHidden(22));
        auto mgr8 = openWindow(QStringLiteral("MGR8TAIPEI"));
        QVERIFY(visible(*mgr8, "textTAmt"));
        QVERIFY(visible(*mgr8, "cmdBrowse"));
        QVERIFY(!mgr8->resultList()->colHidden(22));
        QCOMPARE(mgr8->control<QLabel>("lblDocCode")->text(), QStringLiteral("訪客聯繫表聯絡"));
        // With both rows gone, windows opened later get the default labels again.
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID IN ('CustApp', 'NOSHOWAMT')"));
        auto plain = openWindow();
        QCOMPARE(plain->control<QLabel>("lblDocCode")->text(), QStringLiteral("訂金單編號"));
        QVERIFY(!plain->pages()->isTabEnabled(5));
        // Built without OpenDeskWindow, so group and add right stay as the last openWindow set
        // them (SALES, Y). gvUserID stays rovo until the next openWindow resets it.
        gvUserID = QStringLiteral("rovo");
        auto rovo = std::make_unique<fmQMP460>();
        rovo->InitForm();
        QVERIFY(rovo->pages()->isTabEnabled(5));
    }

    // TIMELOCK lists groups separated by "/". In Update mode, the time fields are disabled for the
    // listed groups ADMIN and SALES and enabled for MGR1.
    void timeLockInUpdate()
    {
        SetParamValue("TIMELOCK", "ADMIN/SALES");
        for (const char *group : {"ADMIN", "SALES", "MGR1"}) {
            auto w = openWindow(QString::fromLatin1(group));
            QVERIFY(w->ShowResultList(QStringLiteral(" ORDER BY RsvCode")));
            w->SetBrowseMode();
            w->cmdUpdate_Click();
            QCOMPARE(w->mode(), FormMode::Update);
            // Only MGR1 is missing from "ADMIN/SALES".
            const bool locked = QByteArray(group) != "MGR1";
            QCOMPARE(w->control("txtTimeB")->isEnabled(), !locked);
            QCOMPARE(w->control("txtTimeE")->isEnabled(), !locked);
            // The backup file of the booking being changed is known from the start of the edit.
            QVERIFY(w->backupFile().endsWith(QStringLiteral("_") + w->control<QLineEdit>("txtRsvCode")->text() + QStringLiteral(".txt")));
        }
        // Removed so later windows are not time-locked.
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'TIMELOCK'"));
    }

    // With xxPARAM empty, the window falls back to built-in values: the cancel date, the template
    // path under gvProgDir/../DAT (named in its message) and three date colours. The table stays
    // empty for the functions after this one.
    void emptyParameterTable()
    {
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM"));
        auto w = openWindow();
        QCOMPARE(w->params().cclDate, QStringLiteral("2009/12/12"));
        QCOMPARE(w->message(), QStringLiteral("範本檔路徑: ") + gvProgDir + QStringLiteral("/../DAT"));
        // Reads the Base role of the box's palette, which carries the configured colour.
        auto colour = [&](const char *box) { return w->control(QString::fromLatin1(box))->palette().color(QPalette::Base); };
        QCOMPARE(colour("textGoodDateColorA"), QColor(255, 0, 0));
        QCOMPARE(colour("textGoodDateColorB"), QColor(0xFF, 0xC0, 0xFF));
        QCOMPARE(colour("textGoodDateColorC"), QColor(0xFF, 0xDD, 0xFF));
        // A template folder that does not exist is told, and start-up goes on.
        SetParamValue("DocPath", "/no/such/folder");
        // Cleared so the count below holds only the second window's questions.
        dialogs->asked.clear();
        auto w2 = openWindow();
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked[0].kind, QStringLiteral("sure"));
        QCOMPARE(dialogs->asked[0].sure.title, QStringLiteral("訊息視窗"));
        QVERIFY(dialogs->asked[0].sure.okOnly());
        QCOMPARE(dialogs->asked[0].sure.msg, QStringLiteral("/no/such/folder\n範本檔路徑錯誤:\n請檢查參數(DocPath)"));
        QCOMPARE(w2->mode(), FormMode::Init);
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'DocPath'"));
    }

    // showHook takes the place of showing the print window and counts the prints. The QMP460RPT
    // row '05' is a stored layout whose Remark 1|3|5 names three list columns; they become CSV
    // columns 0 to 2, and column 3 stays empty.
    void printFlow()
    {
        int shown = 0;
        frmPrint::showHook() = [&](frmPrint &) { ++shown; };
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES ('QMP460RPT', '05', '三欄', '1|3|5')"));
        auto w = openWindow();
        QVERIFY(w->ShowResultList(QStringLiteral(" ORDER BY RsvCode")));
        w->SetBrowseMode();
        // A stored layout prints exactly its columns under its name.
        w->pickLayout = [](const QStringList &codes, const QStringList &) { return int(codes.indexOf(QStringLiteral("05"))); };
        w->cmdPrint_Click();
        QCOMPARE(shown, 1);
        // Row 0 of the print window's list holds the printed headings.
        FlexGrid *csv = frmPrint::instance().fgList();
        QCOMPARE(csv->textMatrix(0, 0), QStringLiteral("訂席編號"));
        QCOMPARE(csv->textMatrix(0, 1), QStringLiteral("星期"));
        QCOMPARE(csv->textMatrix(0, 2), QStringLiteral("宴會名稱"));
        QVERIFY(csv->textMatrix(0, 3).isEmpty());
        QVERIFY(frmPrint::instance().vsp()->pageTexts(1).contains(QStringLiteral("三欄")));
        QCOMPARE(w->mode(), FormMode::Browse);
        QCOMPARE(w->message(), QStringLiteral("列印完成"));
        QVERIFY(w->resultList()->colData(1).toString().isEmpty()); // marks cleared
        // Free selection answered No (the default button): every visible column.
        w->pickLayout = [](const QStringList &, const QStringList &) { return -1; };
        w->cmdPrint_Click();
        // The answer queue is empty here, so the box takes its default button No and every visible
        // column prints.
        QCOMPARE(dialogs->asked.last().text, QStringLiteral("是否要選擇列印欄位?"));
        QCOMPARE(dialogs->asked.last().defaultButton, int(DialogService::No));
        QCOMPARE(shown, 2);
        QCOMPARE(csv->textMatrix(0, 0), QStringLiteral("訂席編號")); // RNO is hidden
        // A heading at column 58 shows that the free print carries all visible columns, not a
        // layout's few.
        QCOMPARE(csv->textMatrix(0, 58), QStringLiteral("原訂日期"));
        // Answered Yes: header clicks mark columns, "&Y確認" prints them.
        dialogs->answers << DialogService::Yes;
        w->cmdPrint_Click();
        // Still 2: answering Yes only starts the column choice, without printing.
        QCOMPARE(shown, 2);
        QCOMPARE(w->mode(), FormMode::PrintCfg);
        QCOMPARE(w->message(), QStringLiteral("請點選標題區選擇要列印的欄位"));
        int order = 0;
        bool cancel = false;
        // Emitting beforeSort stands in for a heading click. cancel set to true means the click
        // marked the column instead of sorting.
        emit w->resultList()->beforeSort(4, order, cancel);
        QVERIFY(cancel);
        w->cmdExec_Click();
        QCOMPARE(shown, 3);
        // Only column 4 was marked, so the print has one column.
        QCOMPARE(csv->textMatrix(0, 0), QStringLiteral("廳別"));
        QVERIFY(csv->textMatrix(0, 1).isEmpty());
        QCOMPARE(w->mode(), FormMode::Browse);
        // Reset so a later print shows the window unless that test sets its own hook.
        frmPrint::showHook() = nullptr;
    }

    // Both Cancel and a switch to another page must end PrintCfg and clear the column marks, which
    // are the text "RPT" in a column's data.
    void printColumnChoiceEndsOnEveryPath()
    {
        frmPrint::showHook() = [](frmPrint &) {};
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES ('QMP460RPT', '06', '兩欄', '1|5')"));
        auto w = openWindow();
        QVERIFY(w->ShowResultList(QStringLiteral(" ORDER BY RsvCode")));
        w->SetBrowseMode();
        FlexGrid *list = w->resultList();
        // Enters the column choice by answering Yes to the question and marks column 4.
        auto chooseColumn4 = [&] {
            w->pickLayout = [](const QStringList &, const QStringList &) { return -1; };
            dialogs->answers << DialogService::Yes;
            w->cmdPrint_Click();
            QCOMPARE(w->mode(), FormMode::PrintCfg);
            int order = 0;
            bool cancel = false;
            emit list->beforeSort(4, order, cancel);
            QVERIFY(cancel);
            QCOMPARE(list->colData(4).toString(), QStringLiteral("RPT"));
        };
        // True once a heading click sorts again instead of marking.
        auto headingSorts = [&] {
            int order = 0;
            bool cancel = false;
            emit list->beforeSort(4, order, cancel);
            return !cancel;
        };
        // "&X取消" and a switch to another page both end the choice and clear the marks.
        chooseColumn4();
        w->cmdCancel_Click();
        QCOMPARE(w->mode(), FormMode::Browse);
        QVERIFY(list->colData(4).toString().isEmpty());
        QVERIFY(headingSorts());
        chooseColumn4();
        // Unlike the edit modes, PrintCfg lets another page be chosen; the choice ends and Browse
        // returns.
        w->pages()->setCurrentIndex(0);
        QCOMPARE(w->mode(), FormMode::Browse);
        QCOMPARE(w->pages()->currentIndex(), 0);
        QVERIFY(list->colData(4).toString().isEmpty());
        QVERIFY(headingSorts());
        // The next print carries exactly the layout's columns.
        w->pages()->setCurrentIndex(4);
        w->SetBrowseMode();
        w->pickLayout = [](const QStringList &codes, const QStringList &) { return int(codes.indexOf(QStringLiteral("06"))); };
        w->cmdPrint_Click();
        FlexGrid *csv = frmPrint::instance().fgList();
        QCOMPARE(csv->textMatrix(0, 0), QStringLiteral("訂席編號"));
        QCOMPARE(csv->textMatrix(0, 1), QStringLiteral("宴會名稱"));
        QVERIFY(csv->textMatrix(0, 2).isEmpty());
        // Removes the layout this function added.
        gvCnn.exec(QStringLiteral("DELETE FROM xxCode WHERE CodeType = 'QMP460RPT' AND Code = '06'"));
        frmPrint::showHook() = nullptr;
    }

    // Checks which page holds each grid, that fgTRSET lists every TRSET row with 5 columns in
    // price-code order, that DataDisp fills both dish grids, and that a print option is stored at
    // the click.
    void pagesHoldTheirGrids()
    {
        auto w = openWindow();
        // The booking page carries the printed copy of the dishes, the menu page the list being edited.
        QVERIFY(w->pages()->widget(2)->isAncestorOf(w->control("fg1")));
        QVERIFY(w->pages()->widget(3)->isAncestorOf(w->control("fgRsvTRItem")));
        QVERIFY(w->pages()->widget(3)->isAncestorOf(w->control("chkNotDispCost")));
        // The set menus are listed from the start, in price-code order.
        FlexGrid *sets = w->control<FlexGrid>("fgTRSET");
        // More than one set menu is needed for the order check against min(PriceCode) to mean
        // anything.
        const int count = gvCnn.scalar(QStringLiteral("SELECT count(*) FROM TRSET")).toInt();
        QVERIFY(count > 1);
        QCOMPARE(sets->rows() - 1, count);
        QCOMPARE(sets->cols(), 5);
        QCOMPARE(sets->textMatrix(1, 0), gvCnn.scalar(QStringLiteral("SELECT min(PriceCode) FROM TRSET")).toString());
        QCOMPARE(w->control<QCheckBox>("ckPrint4")->text(), QStringLiteral("出品單二欄四廚"));
        QCOMPARE(w->control<QCheckBox>("ckPrint10")->text(), QStringLiteral("出品單二欄六廚"));
        // A stored booking shows its dishes in both grids.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode, count(*) FROM RSVTRITEM GROUP BY RsvCode ORDER BY 2 DESC"));
        QVERIFY(q.next());
        QVERIFY(w->DataDisp(q.value(0).toString()));
        QCOMPARE(w->control<FlexGrid>("fg1")->rows() - 1, q.value(1).toInt());
        QCOMPARE(w->control<FlexGrid>("fgRsvTRItem")->rows() - 1, q.value(1).toInt());
        // A print option is stored at the click.
        w->pages()->setTabEnabled(5, true);
        w->control<QCheckBox>("ckPrint4")->click();
        // The setting is read from the settings file that StartWindowTest pointed QMP_SETTINGS at.
        QCOMPARE(GetSetting(QStringLiteral("QMP"), QStringLiteral("QMP460"), QStringLiteral("ckPrint4")), QStringLiteral("Y"));
    }

    // With POWERAMT set to QMP, the last print row holds the table total in column 1 for both
    // groups. The amount total in column 3 appears only for MGR.
    void totalsLineFollowsPowerAmt()
    {
        frmPrint::showHook() = [](frmPrint &) {};
        SetParamValue("POWERAMT", "QMP");
        for (const char *group : {"SALES", "MGR"}) {
            auto w = openWindow(QString::fromLatin1(group));
            QVERIFY(w->ShowResultList(QStringLiteral(" ORDER BY RsvCode")));
            w->SetBrowseMode();
            w->pickLayout = [](const QStringList &, const QStringList &) { return -1; };
            // No skips the column choice and prints every visible column at once.
            dialogs->answers << DialogService::No;
            w->cmdPrint_Click();
            FlexGrid *csv = frmPrint::instance().fgList();
            const int last = csv->rows() - 1;
            QVERIFY(csv->textMatrix(last, 1).startsWith(QStringLiteral("總桌數: ")));
            QCOMPARE(csv->textMatrix(last, 3).startsWith(QStringLiteral("   總金額 : ")), QByteArray(group) == "MGR");
        }
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'POWERAMT'"));
        frmPrint::showHook() = nullptr;
    }

    // The cost check box stays hidden for SALES. For ACC with a stock database that cannot be
    // reached, it stays hidden too, and the log tells the failure without the password in the
    // connection string.
    void costControls()
    {
        auto sales = openWindow(QStringLiteral("SALES"));
        QVERIFY(!visible(*sales, "chkNotDispCost"));
        SetParamValue("CntWNLStr", "Provider=SQLite;Data Source=/no/such/WNL.DB;Password=hush");
        // The log is removed so the read below holds only this window's start-up lines.
        QFile::remove(gvLogFile);
        auto acc = openWindow(QStringLiteral("ACC"));
        QVERIFY(!visible(*acc, "chkNotDispCost"));
        QFile log(gvLogFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY(text.contains(QStringLiteral(":無法連線到庫存資料庫")));
        QVERIFY(!text.contains(QStringLiteral("hush")));
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'CntWNLStr'"));
        QCOMPARE(acc->control<FlexGrid>("fgRsvRent")->textMatrix(0, 3), QStringLiteral("名稱"));
    }

    // Double-clicking colour box 1 (the B box) opens the colour dialog. The answer 0x00FF00 is
    // stored as decimal 65280 and paints the box green. A second double-click with an empty queue
    // leaves the dialog, and the stored value stays the same.
    void colourBoxes()
    {
        auto w = openWindow();
        dialogs->colorAnswers << 0x00FF00;
        w->ColorBox_DblClick(1);
        QString v;
        QVERIFY(getParamValue("GoodDateColorB", v));
        QCOMPARE(v, QStringLiteral("65280"));
        QCOMPARE(w->control("textGoodDateColorB")->palette().color(QPalette::Base), QColor(0, 255, 0));
        // Leaving the dialog changes nothing.
        w->ColorBox_DblClick(1);
        QVERIFY(getParamValue("GoodDateColorB", v));
        QCOMPARE(v, QStringLiteral("65280"));
        QCOMPARE(dialogs->askedOf("color").size(), 2);
    }

    // execHook runs in place of the query dialog's own loop and presses its buttons. Cancel leaves
    // the window in Init. OK with a status condition lists the matching bookings and logs the
    // query with a ? placeholder.
    void queryCommand()
    {
        auto w = openWindow();
        // Cancel: no list, the query command is offered again.
        fmQMP460Qry::execHook = [](fmQMP460Qry *q) { q->cmdCancel_Click(); };
        w->cmdQuery_Click();
        QVERIFY(w->control("cmdQuery")->isEnabled());
        QCOMPARE(w->mode(), FormMode::Init);
        // A status condition lists exactly those bookings, row 1 shown.
        fmQMP460Qry::execHook = [](fmQMP460Qry *q) {
            q->findChild<QLineEdit *>(QStringLiteral("txtRsvType"))->setText(QStringLiteral("延期"));
            q->cmdOK_Click();
        };
        // Removed so the log read below holds only this query.
        QFile::remove(gvLogFile);
        w->cmdQuery_Click();
        // The activity log names the condition with a placeholder, not the typed value.
        QFile log(gvLogFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY(logged.contains(QStringLiteral("From RsvBook")));
        QVERIFY(logged.contains(QLatin1Char('?')));
        QVERIFY(!logged.contains(QStringLiteral("延期")));
        fmQMP460Qry::execHook = nullptr;
        // The expected count uses the same bound value. List column 30 holds each row's status.
        const int expected = gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE RsvType = ?"), {QStringLiteral("延期")}).toInt();
        QVERIFY(expected > 0);
        FlexGrid *g = w->resultList();
        QCOMPARE(g->rows() - 1, expected);
        for (int r = 1; r < g->rows(); ++r)
            QCOMPARE(g->textMatrix(r, 30), QStringLiteral("延期"));
        QCOMPARE(w->mode(), FormMode::Browse);
        QCOMPARE(w->control<QLineEdit>("txtRsvCode")->text(), g->textMatrix(1, 1));
    }

    // Adds a booked row from 2010 and sets QMPUpdate. A SALES query for that code lists nothing
    // and shows one sure message, while an ADMIN query lists it.
    void queryHidesOldBookedRows()
    {
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, RsvType, TblName) VALUES ('201001-0001', ?, '已訂', '國際廳')"),
                   {QDate(2010, 1, 5)});
        SetParamValue("QMPUpdate", "30");
        auto runQuery = [&](const QString &group) {
            auto w = openWindow(group);
            // The hook is set for each call and cleared after, so no other query is answered by
            // it.
            fmQMP460Qry::execHook = [](fmQMP460Qry *q) {
                q->findChild<QLineEdit *>(QStringLiteral("txtRSVCodeB"))->setText(QStringLiteral("201001-0001"));
                q->cmdOK_Click();
            };
            w->cmdQuery_Click();
            fmQMP460Qry::execHook = nullptr;
            return w->resultList()->rows() - 1;
        };
        dialogs->asked.clear();
        QCOMPARE(runQuery(QStringLiteral("SALES")), 0);
        QCOMPARE(dialogs->askedOf("sure").size(), 1);
        QCOMPARE(dialogs->askedOf("sure")[0].sure.msg, QStringLiteral("您查詢的訂席記錄皆不符合居可以查詢天數規定,故無法顯示出來"));
        QCOMPARE(runQuery(QStringLiteral("ADMIN")), 1);
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'QMPUpdate'"));
        gvCnn.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE RsvCode = '201001-0001'"));
    }

    // Closing a shown window asks for confirmation; answered No, the window stays open.
    void closingAsks()
    {
        auto w = openWindow();
        w->show();
        dialogs->answers << DialogService::No;
        w->close();
        QVERIFY(w->isVisible());
        QCOMPARE(dialogs->asked.last().text, QStringLiteral("確定要離開嗎?"));
    }
};

// With QtWidgets linked, QTEST_MAIN makes a main that creates a QApplication and runs this class.
// The moc include supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(tst_fmQMP460)
#include "tst_fmQMP460.moc"
