// The query windows around the booking window: the hall tree of fmQryBook1 (collapsed,
// opened above a booked sub-hall), bad boxes of both status windows, 27 and 28 printed
// rows, the day notes' blank row and deletion, the schedule's columns, the update log,
// and a picture of every window and a PDF page of every print with demo data.
#include "core/data/DbConn.h"
#include "core/queries/DayNotes.h"
#include "demo/DemoData.h"
#include "ui/widgets/FlexGridModel.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/APLog.h"
#include "ui/widgets/PageDocument.h"
#include "QueryFixture.h"
#include "TestSupport.h"
#include "ui/queries/fmPrintSchedule.h"
#include "ui/queries/fmQryBook1.h"
#include "ui/queries/fmQryBook2.h"
#include "ui/queries/fmRSVNote.h"
#include "ui/queries/fmShowKeep.h"
#include "ui/queries/fmUpdateLog.h"
#include "ui/queries/fmViewSchedule.h"
#include "ui/booking/fmQMP460.h"
#include "ui/booking/uiCalendarPages.h"
#include "ui/booking/uiQueryButtons.h"
#include "ui/dialogs/frmPrint.h"
#include "ui/app/uiApplication.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <utility>

using namespace qmp;

namespace {
QString shots;

// Every status window and preview is handed to a hook instead of a modal loop.
struct Captured
{
    int windows = 0;
    int pages = 0;
    QStringList texts;   // page texts, one entry per page
    QString pdf;         // where the last print went as PDF
};
Captured cap;
QString shotName;

void grab(QWidget *w, const QString &name)
{
    if (name.isEmpty())
        return;
    w->show();
    QApplication::processEvents();
    w->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    w->hide();
}

// Types text into a cell and presses Enter; true when the cell editor closed (accepted).
bool typeInto(FlexGrid *g, int row, int col, const QString &text)
{
    g->setCurrentCell(row, col);
    g->editCell();
    auto *e = qobject_cast<QLineEdit *>(g->view()->indexWidget(g->model()->index(row - g->fixedRows(), col)));
    if (!e)
        return false;
    e->setText(text);
    QTest::keyClick(e, Qt::Key_Return);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    return !g->isEditing();
}

void installHooks()
{
    uiStatusFrame::execHook = [](uiStatusFrame *w) { ++cap.windows; grab(w, shotName); };
    frmPrint::showHook() = [](frmPrint &p) {
        cap.pages = p.vsp()->pageCount();
        cap.texts.clear();
        for (int i = 1; i <= cap.pages; ++i)
            cap.texts << p.vsp()->pageTexts(i).join(QLatin1Char('\n'));
        if (!shotName.isEmpty()) {
            cap.pdf = shots + QLatin1Char('/') + shotName + QStringLiteral(".pdf");
            p.vsp()->exportPdf(cap.pdf);
        }
    };
}

void statusFixture(int extraHalls)
{
    fixture::slotsAndStatuses();
    fixture::hall(QStringLiteral("金廳"), QString(), 1);
    fixture::hall(QStringLiteral("金廳A"), QStringLiteral("金廳"), 2);
    fixture::hall(QStringLiteral("金廳A1"), QStringLiteral("金廳A"), 3);
    fixture::hall(QStringLiteral("銀廳"), QString(), 4);
    fixture::hall(QStringLiteral("銀廳A"), QStringLiteral("銀廳"), 5);
    for (int i = 0; i < extraHalls; ++i)
        fixture::hall(QStringLiteral("包廂%1").arg(i + 1, 2, 10, QLatin1Char('0')), QString(), 10 + i);
    fixture::Booking b;
    b.code = QStringLiteral("202612-0001-1");
    b.hall = QStringLiteral("金廳A1");
    b.title = QStringLiteral("子廳喜宴");
    b.date = QDate(2026, 12, 20);
    fixture::booking(b);
}

// The demo bookings of 400 days around today, then the day and hall holding most of them that are
// not cancelled: the status windows' busiest picture.
std::pair<QDate, QString> demoBusiestHallDay()
{
    FillDemoBookingDb(gvCnn, QDate::currentDate(), 400);
    QSqlQuery q = gvCnn.query(QStringLiteral("SELECT BookDate, TblName FROM RSVBOOK WHERE RsvType <> ? GROUP BY BookDate, TblName "
                                             "ORDER BY count(*) DESC, 1"), {QStringLiteral("取消")});
    if (!q.next())
        return {};
    return {ToDateTime(q.value(0)).date(), q.value(1).toString()};
}
}

class tst_uiQueryWindows : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;

private slots:
    void initTestCase()
    {
        SetupUiApplication(*qApp);
        dialogs = InstallScriptedDialogs();
        shots = qEnvironmentVariable("QMP_SHOTS", testdb::TempDir() + QStringLiteral("/shots"));
        QDir().mkpath(shots);
        QVERIFY(!testdb::MakeProgramFolder().isEmpty());
        if (testdb::RunKind() == u"pg" && !testdb::PgWanted())
            QSKIP("no PostgreSQL test server");
        gvUserID = QStringLiteral("sales1");
        gvGrpID = QStringLiteral("SALES");
        gvExeName = QStringLiteral("QMP460");
        installHooks();
    }
    void init()
    {
        dialogs->asked.clear();
        cap = {};
        shotName.clear();
    }

    void hallTree()
    {
        QMP_OPEN_DB(testdb::RunKind());
        statusFixture(0);
        fmQryBook1 w;
        w.ShowForm(QStringLiteral("2026/12/20"));
        QCOMPARE(cap.windows, 1);
        FlexGrid *g = w.fgList();
        QCOMPARE(g->textMatrix(0, 0), QStringLiteral("廳別"));
        QCOMPARE(g->textMatrix(0, 1), QStringLiteral("08:00"));
        QCOMPARE(g->rows(), 6);
        const int sub = w.hallRow(QStringLiteral("金廳A1"));
        QCOMPARE(g->textMatrix(sub, 3), QStringLiteral("子廳喜宴0001-1"));
        QCOMPARE(g->textMatrix(sub, g->cols() - 1), QString::number(w.hallRow(QStringLiteral("金廳A"))));
        // Collapsed to the top level, but the booked sub-hall is in sight; the other family stays closed.
        QVERIFY(!g->rowHidden(sub));
        QVERIFY(!g->rowHidden(w.hallRow(QStringLiteral("金廳A"))));
        QVERIFY(g->rowHidden(w.hallRow(QStringLiteral("銀廳A"))));
        // Another day: the cells are emptied.
        w.txtDate()->setText(QStringLiteral("2026/12/21"));
        w.cmdQry_Click();
        QCOMPARE(g->textMatrix(sub, 3), QString());
    }

    void badBoxes()
    {
        QMP_OPEN_DB(testdb::RunKind());
        statusFixture(0);
        fmQryBook1 w1;
        w1.ShowForm(QStringLiteral("2026/12/20"));
        w1.txtDate()->setText(QStringLiteral("2026/02/30"));
        QVERIFY(!w1.Box_Validate(w1.txtDate()));
        QCOMPARE(w1.message(), QStringLiteral("日期格式錯誤"));
        w1.txtDate()->setText(QString());
        w1.cmdQry_Click();
        QCOMPARE(w1.message(), QStringLiteral("請指定要查詢的日期"));
        w1.txtDate()->setText(QStringLiteral("115/12/20"));   // an ROC date on a Western site
        QVERIFY(!w1.Box_Validate(w1.txtDate()));

        fmQryBook2 w2;
        QVERIFY(!w2.ShowForm(QString()));
        QCOMPARE(dialogs->askedOf(QStringLiteral("box")).back().text, QStringLiteral("請指定廳別"));
        QVERIFY(w2.ShowForm(QStringLiteral("金廳"), QStringLiteral("2026/12/01")));
        QCOMPARE(w2.txtDateE()->text(), QStringLiteral("2026/12/31"));
        QCOMPARE(w2.fgList()->rows(), 32);
        QCOMPARE(w2.fgList()->textMatrix(20, 1), QStringLiteral("12/20 日"));
        w2.txtDateB()->setText(QStringLiteral("2027/01/01"));
        w2.cmdQry_Click();
        QCOMPARE(w2.message(), QStringLiteral("日期設定錯誤"));
        w2.txtDateB()->setText(QStringLiteral("2025/12/01"));
        w2.cmdQry_Click();
        QCOMPARE(w2.message(), QStringLiteral("查詢期間不可超過366天"));
        // A hall that no longer exists: told, and the month stands empty with its headings.
        w2.txtTable()->setText(QStringLiteral("舊廳"));
        QVERIFY(!w2.Box_Validate(w2.txtTable()));
        QCOMPARE(w2.message(), QStringLiteral("輸入的廳別不存在"));
        w2.txtDateB()->setText(QStringLiteral("2027/02/01"));
        w2.txtDateE()->setText(QStringLiteral("2027/02/28"));
        w2.cmdQry_Click();
        QCOMPARE(w2.fgList()->rows(), 29);
        QCOMPARE(w2.fgList()->textMatrix(0, 2), QStringLiteral("08:00"));
        for (int r = 1; r < 29; ++r)
            for (int c = 2; c < w2.fgList()->cols(); ++c)
                QVERIFY(w2.fgList()->textMatrix(r, c).isEmpty());
    }

    void printPages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("27 rows") << 27 << 1;
        QTest::newRow("28 rows") << 28 << 2;
    }
    void printPages()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        QMP_OPEN_DB(testdb::RunKind());
        statusFixture(rows - 5);   // five halls of the fixture
        fmQryBook1 w;
        w.ShowForm(QStringLiteral("2026/12/20"));
        QCOMPARE(w.fgList()->rows(), rows + 1);
        w.cmdPrint_Click();
        QCOMPARE(cap.pages, pages);
        QVERIFY(cap.texts[0].contains(QStringLiteral("單日訂席狀況表")));
        QVERIFY(cap.texts[0].contains(QStringLiteral("查詢日期:2026/12/20")));
        if (pages == 1) {
            QVERIFY(!cap.texts[0].contains(QStringLiteral("頁次")));
        } else {
            QVERIFY(cap.texts[0].contains(QStringLiteral("頁次:1")));
            QVERIFY(cap.texts[1].contains(QStringLiteral("頁次:2")));
            QVERIFY(cap.texts[1].contains(QStringLiteral("廳別")));   // the column titles again
            QVERIFY(cap.texts[1].contains(QStringLiteral("包廂23")));
        }
        // Indented sub-hall and the booking as one run.
        QVERIFY(cap.texts[0].contains(QStringLiteral("    金廳A1")));
        QVERIFY(cap.texts[0].contains(QStringLiteral("子廳喜宴0001-1")));
    }

    void dayNotes()
    {
        QMP_OPEN_DB(testdb::RunKind());
        fmRSVNote w;
        const QDate day(2026, 12, 24);
        w.LoadNotes(day);
        FlexGrid *g = w.fgNote();
        // A day without notes: only the blank row, yellow, with today and the user.
        QCOMPARE(g->rows(), 2);
        QCOMPARE(g->cellBackColor(1, fmRSVNote::ColText), quint32(0xC0FFFF));
        QCOMPARE(g->textMatrix(1, fmRSVNote::ColUser), QStringLiteral("sales1"));
        QVERIFY(g->colHidden(fmRSVNote::ColRecDate) && g->colHidden(fmRSVNote::ColUser));
        w.chkUser()->setChecked(true);
        QVERIFY(!g->colHidden(fmRSVNote::ColUser));
        // Refused texts leave the row unsaved.
        QVERIFY(!w.AcceptText(1, QStringLiteral("   ")));
        QVERIFY(!w.AcceptText(1, QString(2000, u'註')));
        QCOMPARE(dialogs->askedOf(QStringLiteral("msg")).back().text, QStringLiteral("每條訂席備註長度不可以超過255個字元"));
        QCOMPARE(dialogs->askedOf(QStringLiteral("msg")).back().seconds, 10);
        QVERIFY(g->textMatrix(1, fmRSVNote::ColRNo).isEmpty());
        // Accepted: stored, white, and Enter opens the next blank row; Enter there adds none.
        QVERIFY(w.AcceptText(1, QStringLiteral("O'Neil \"VIP\" 到場")));
        QVERIFY(!g->textMatrix(1, fmRSVNote::ColRNo).isEmpty());
        QCOMPARE(g->cellBackColor(1, fmRSVNote::ColText), FlexGrid::NoColor);
        w.EnterKey(1, fmRSVNote::ColText);
        QCOMPARE(g->rows(), 3);
        QCOMPARE(g->row(), 2);
        w.EnterKey(2, fmRSVNote::ColText);
        QCOMPARE(g->rows(), 3);
        // Deleting the blank row only clears its text.
        g->setTextMatrix(2, fmRSVNote::ColText, QStringLiteral("打到一半"));
        g->setRow(2);
        w.cmdDelete_Click();
        QCOMPARE(g->rows(), 3);
        QCOMPARE(g->textMatrix(2, fmRSVNote::ColText), QString());
        QVERIFY(dialogs->askedOf(QStringLiteral("sure")).isEmpty());
        // Deleting a stored note asks, then it is gone.
        g->setRow(1);
        w.cmdDelete_Click();
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).back().text, QStringLiteral("確定要刪除這個記錄嗎?"));
        QCOMPARE(g->rows(), 2);
        QVERIFY(g->textMatrix(1, fmRSVNote::ColRNo).isEmpty());

        // Typed into the grid: Enter stores the note and the cursor lands in the next blank row.
        w.show();
        QVERIFY(typeInto(g, 1, fmRSVNote::ColText, QStringLiteral("從鍵盤輸入")));
        QCOMPARE(g->rows(), 3);
        QVERIFY(!g->textMatrix(1, fmRSVNote::ColRNo).isEmpty());
        QCOMPARE(g->row(), 2);
        QCOMPARE(g->col(), int(fmRSVNote::ColText));
        // The other columns cannot be edited.
        g->setCurrentCell(1, fmRSVNote::ColUser);
        g->editCell();
        QVERIFY(!g->isEditing());
        QCOMPARE(int(LoadDayNotes(gvCnn, day).size()), 1);
    }

    void scheduleColumns_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("cols");
        QTest::newRow("28 days") << 2027 << 2 << 29;
        QTest::newRow("31 days") << 2026 << 12 << 32;
    }
    void scheduleColumns()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, cols);
        QMP_OPEN_DB(testdb::RunKind());
        fmViewSchedule w;
        w.Fill(year, month);
        QCOMPARE(w.fgList()->cols(), cols);
        QCOMPARE(w.fgList()->rows(), 1);   // no booking: the headings alone
        QCOMPARE(w.fgList()->textMatrix(0, 0), QStringLiteral("主題"));
        QCOMPARE(w.fgList()->textMatrix(0, cols - 1), QString::number(cols - 1));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblHead_1"))->text(), QStringLiteral("%1年%2月 訂席時程表查詢").arg(year).arg(month));
    }

    void updateLog()
    {
        QMP_OPEN_DB(testdb::RunKind());
        fixture::Booking b;
        b.code = QStringLiteral("202612-0009");
        b.hall = QStringLiteral("金廳");
        b.title = QStringLiteral("記錄測試");
        b.date = QDate(2026, 12, 20);
        fixture::booking(b);
        fixture::deptNote(b.code, 7, QStringLiteral("確認菜單"));
        fmUpdateLog w;
        w.Fill(b.code);
        QCOMPARE(w.fgUpdateLog()->rows(), 1);   // no change recorded: headings only
        QCOMPARE(w.fgDeptNote()->rows(), 2);
        QCOMPARE(w.fgDeptNote()->textMatrix(1, 2), QStringLiteral("12/13"));
        QCOMPARE(w.fgDeptNote()->textMatrix(1, 5), QStringLiteral("確認菜單"));
        QVERIFY(w.fgDeptNote()->colHidden(0) && !w.fgDeptNote()->colHidden(5));
        WriteAPLog(gvCnn, QStringLiteral("QMP460"), b.code, QStringLiteral("修改"), QStringLiteral("桌數 10->12"));
        w.Fill(b.code);
        QCOMPARE(w.fgUpdateLog()->rows(), 2);
        QCOMPARE(w.fgUpdateLog()->textMatrix(1, 1), QStringLiteral("修改"));
        QCOMPARE(w.fgUpdateLog()->textMatrix(1, 2), QStringLiteral("桌數 10->12"));
        // The time of the change in the site's date form, to the second (not the stored text).
        const QString at = w.fgUpdateLog()->textMatrix(1, 4);
        QVERIFY2(at.startsWith(DBDateDisp(QVariant(QDate::currentDate())) + u' ') || at.startsWith(DBDateDisp(QVariant(QDate::currentDate().addDays(-1))) + u' '),
                 qPrintable(at));
        QVERIFY2(QRegularExpression(QStringLiteral(" \\d\\d:\\d\\d:\\d\\d$")).match(at).hasMatch(), qPrintable(at));
    }

    // The status windows at their own size on a busy demo day: the hall (date) column as wide as
    // its texts, the slot columns of equal width filling the rest of the window, every booking's
    // text inside its run of slots; a wider window widens the slots.
    void slotColumnsFillTheWindow_data()
    {
        QTest::addColumn<bool>("period");
        QTest::newRow("fmQryBook1") << false;
        QTest::newRow("fmQryBook2") << true;
    }
    void slotColumnsFillTheWindow()
    {
        QFETCH(bool, period);
        QMP_OPEN_DB(testdb::RunKind());
        const auto [busy, hall] = demoBusiestHallDay();
        QVERIFY(busy.isValid());
        // At the window's own width, then 300 pixels wider.
        int slotWidth[2] = {};
        for (int wider = 0; wider < 2; ++wider) {
            std::unique_ptr<uiStatusFrame> w;
            if (period)
                w = std::make_unique<fmQryBook2>();
            else
                w = std::make_unique<fmQryBook1>();
            if (wider)
                w->resize(w->width() + 300, w->height());
            // As at the desk: the query fills the grid, then the window is shown.
            if (period)
                QVERIFY(static_cast<fmQryBook2 *>(w.get())->ShowForm(hall, busy.addDays(-10).toString(QStringLiteral("yyyy/MM/dd"))));
            else
                static_cast<fmQryBook1 *>(w.get())->ShowForm(busy.toString(QStringLiteral("yyyy/MM/dd")));
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            QApplication::processEvents();
            shotName = QStringLiteral("slotColumns_%1_%2").arg(QLatin1String(period ? "fmQryBook2" : "fmQryBook1")).arg(w->width());
            grab(w.get(), shotName);
            FlexGrid *g = w->fgList();
            const QTableView *v = g->view();
            const int first = period ? 2 : 1, last = g->cols() - (period ? 1 : 2);
            const int slot = v->columnWidth(first);
            int used = 0;
            for (int c = 0; c < g->cols(); ++c)
                used += g->colHidden(c) ? 0 : v->columnWidth(c);
            for (int c = first; c <= last; ++c)
                QVERIFY2(qAbs(v->columnWidth(c) - slot) <= 1, qPrintable(QStringLiteral("%1: %2 against %3").arg(g->textMatrix(0, c)).arg(v->columnWidth(c)).arg(slot)));
            const QFontMetrics fm(v->font());
            for (int r = 1; r < g->rows(); ++r) {
                QVERIFY(v->columnWidth(first - 1) >= fm.horizontalAdvance(g->textMatrix(r, first - 1)));
                for (int c = first; c <= last;) {
                    int end = c + 1;
                    while (end <= last && g->textMatrix(r, end) == g->textMatrix(r, c))
                        ++end;
                    QVERIFY2(slot * (end - c) >= fm.horizontalAdvance(g->textMatrix(r, c)), qPrintable(g->textMatrix(r, c)));
                    c = end;
                }
            }
            // The columns end at the right edge of the view: no strip left blank, none cut off.
            QVERIFY2(qAbs(v->viewport()->width() - used) <= last - first + 1, qPrintable(QStringLiteral("%1 of %2").arg(used).arg(v->viewport()->width())));
            QVERIFY(!v->horizontalScrollBar()->isVisible());
            slotWidth[wider] = slot;
        }
        QVERIFY(slotWidth[1] > slotWidth[0]);
    }

    // Pictures and PDF pages of every window with demo data (QMP_SHOTS names the folder).
    void demoPictures()
    {
        QMP_OPEN_DB(testdb::RunKind());
        const auto [busy, hall] = demoBusiestHallDay();
        QVERIFY(busy.isValid());
        const QDate today = QDate::currentDate();

        shotName = QStringLiteral("fmQryBook1");
        fmQryBook1 w1;
        w1.resize(1100, 700);
        w1.ShowForm(busy.toString(QStringLiteral("yyyy/MM/dd")));
        shotName = QStringLiteral("fmQryBook1_print");
        w1.cmdPrint_Click();
        QVERIFY(cap.pages >= 1);

        shotName = QStringLiteral("fmQryBook2");
        fmQryBook2 w2;
        w2.resize(1100, 760);
        QVERIFY(w2.ShowForm(hall, busy.addDays(-10).toString(QStringLiteral("yyyy/MM/dd"))));
        shotName = QStringLiteral("fmQryBook2_print");
        w2.cmdPrint_Click();
        // 31 days: two pages at least (more where long titles wrap); each page is numbered
        // and starts with the heading and the column titles.
        QVERIFY(cap.pages >= 2);
        for (int p = 0; p < cap.pages; ++p) {
            QVERIFY(cap.texts[p].contains(QStringLiteral("頁次:%1").arg(p + 1)));
            QVERIFY(cap.texts[p].contains(QStringLiteral("期間訂席狀況表")));
            QVERIFY(cap.texts[p].contains(QStringLiteral("日期")));
        }

        // The reminder: the demo holds of sales1 end this week.
        fmShowKeep keep;
        int shown = 0;
        fmShowKeep::execHook = [&](fmShowKeep *k) { ++shown; grab(k, QStringLiteral("fmShowKeep")); };
        QVERIFY(keep.ShowKeepMsg(QString(), QStringLiteral("sales1"), QStringLiteral("SALES")));
        QCOMPARE(shown, 1);
        QVERIFY(keep.fgList()->findRow(QStringLiteral("明天到期")) > 0);
        shotName = QStringLiteral("holdList_print");
        QVERIFY(fmShowKeep::PrintKeepList(today, QString(), QStringLiteral("sales1"), QStringLiteral("SALES")));
        QVERIFY(cap.texts.join(QLatin1Char('\n')).contains(QStringLiteral("大後天到期")));
        fmShowKeep::execHook = nullptr;

        fmRSVNote n;
        n.chkRecDate()->setChecked(true);
        n.chkUser()->setChecked(true);
        n.LoadNotes(today.addDays(2));
        QVERIFY(n.fgNote()->rows() >= 4);
        grab(&n, QStringLiteral("fmRSVNote"));

        QSqlQuery withNotes = gvCnn.query(QStringLiteral("SELECT RsvCode FROM DEPTNOTE ORDER BY RsvCode"));
        QVERIFY(withNotes.next());
        const QString code = withNotes.value(0).toString();
        WriteAPLog(gvCnn, QStringLiteral("QMP460"), code, QStringLiteral("修改"), QStringLiteral("桌數: 20 -> 24"));
        fmUpdateLog u;
        u.Fill(code);
        grab(&u, QStringLiteral("fmUpdateLog"));

        // The month after this one is full of weddings.
        const QDate next = today.addMonths(1);
        fmViewSchedule s;
        s.Fill(next.year(), next.month());
        QVERIFY(s.fgList()->rows() > 20);
        grab(&s, QStringLiteral("fmViewSchedule"));
        shotName = QStringLiteral("fmPrintSchedule");
        s.cmdPrint_Click();
        QVERIFY(cap.pages >= 1);
        QVERIFY(cap.texts[0].contains(QStringLiteral("程式編號:QMP460")));
        if (cap.pages > 1)
            QVERIFY(cap.texts[1].contains(QStringLiteral("主題")) || cap.texts[1].contains(QStringLiteral("\n1\n")));
    }

    // The booking window's buttons open the windows for its processing date and selected hall.
    void bookingWindowButtons()
    {
        QMP_OPEN_DB(testdb::RunKind());
        FillDemoBookingDb(gvCnn, QDate::currentDate(), 120);
        QDir().mkpath(testdb::TempDir() + QStringLiteral("/DAT"));
        gvAFlag = QStringLiteral("Y");
        fmQMP460 w;
        QVERIFY(w.InitForm());
        w.show();
        QApplication::processEvents();
        const QDate proc = w.calendarPages()->procDate();
        QVERIFY(proc.isValid());
        w.pages()->setCurrentIndex(fmQMP460::PageDay);
        QApplication::processEvents();
        auto click = [&](const char *name) { w.control<QAbstractButton>(QString::fromLatin1(name))->click(); };

        QStringList opened;
        uiStatusFrame::execHook = [&](uiStatusFrame *f) {
            if (auto *q1 = qobject_cast<fmQryBook1 *>(f))
                opened << QStringLiteral("1:") + q1->txtDate()->text();
            if (auto *q2 = qobject_cast<fmQryBook2 *>(f))
                opened << QStringLiteral("2:") + q2->txtTable()->text() + u' ' + q2->txtDateB()->text() + u' ' + q2->txtDateE()->text();
        };
        click("cmdBrowseBook");
        FlexGrid *list = w.control<FlexGrid>(QStringLiteral("fgList"));
        list->setRow(2);
        click("cmdBrowseBook2");
        const QString d = proc.toString(QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(opened, (QStringList{QStringLiteral("1:") + d, QStringLiteral("2:") + list->textMatrix(2, 0) + u' ' + d + u' '
                                                                 + proc.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy/MM/dd"))}));

        QDate noteDay;
        fmRSVNote::execHook = [&](fmRSVNote *n) { noteDay = QDate::fromString(n->findChild<QLineEdit *>(QStringLiteral("txtBookDate"))->text(), QStringLiteral("yyyy/MM/dd")); };
        click("cmdTableNote");
        QCOMPARE(noteDay, proc);
        fmRSVNote::execHook = nullptr;

        QString schedule;
        fmViewSchedule::execHook = [&](fmViewSchedule *v) { schedule = v->schedule().heading(); };
        click("cmdPrintSchedule");
        QCOMPARE(schedule, QStringLiteral("%1年%2月 訂席時程表查詢").arg(proc.year()).arg(proc.month()));
        fmViewSchedule::execHook = nullptr;

        click("cmdPrintKeep");
        QVERIFY(cap.texts.join(QLatin1Char('\n')).contains(QStringLiteral("明天到期")));

        // The right button on a booked cell of the day grid: the update log of that booking.
        FlexGrid *list2 = w.control<FlexGrid>(QStringLiteral("fgList2"));
        int row = -1, col = -1;
        for (int r = 1; r < list2->rows() && row < 0; ++r)
            for (int c = 2; c < list2->cols() && row < 0; ++c)
                if (!list2->textMatrix(r, c).isEmpty()) {
                    row = r;
                    col = c;
                }
        QVERIFY(row > 0);
        QString logged;
        fmUpdateLog::execHook = [&](fmUpdateLog *u) { logged = u->windowTitle() + u' ' + QString::number(u->fgDeptNote()->rows()); };
        w.queryButtons()->fgList_RightClick(row, col);
        QVERIFY(logged.startsWith(QStringLiteral("修改記錄查詢")));
        fmUpdateLog::execHook = nullptr;
        // Not on a free cell.
        logged.clear();
        fmUpdateLog::execHook = [&](fmUpdateLog *) { logged = QStringLiteral("opened"); };
        w.queryButtons()->fgList_RightClick(row, 0);
        QVERIFY(logged.isEmpty());
        fmUpdateLog::execHook = nullptr;
        // The reminder of sales1: the demo holds end this week.
        int reminders = 0;
        fmShowKeep::execHook = [&](fmShowKeep *) { ++reminders; };
        QVERIFY(w.queryButtons()->ShowKeepReminder());
        QCOMPARE(reminders, 1);
        fmShowKeep::execHook = nullptr;
        installHooks();
    }
};

QTEST_MAIN(tst_uiQueryWindows)
#include "tst_uiQueryWindows.moc"
