// The calendar page and the day page of the booking window on a demo database:
// the month drawn with lunar boxes, the month buttons and the processing date,
// the day tip on mouse rest, the day grid with merged booking cells and its
// hall tree, opening a booking from the grid and from the hold list; a picture
// of each page.
#include "core/booking/DayViews.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "ui/widgets/FlexGrid.h"
#include "ui/widgets/FlexGridModel.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/calendar/LunarCalendar.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "ui/booking/fmQMP460.h"
#include "ui/app/uiApplication.h"
#include "ui/booking/uiCalendarPages.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace qmp;

namespace {
// Distinct colours on a coarse sample of the picture: a blank or one-colour page has very few.
int colourCount(const QImage &img)
{
    // Every third pixel in each direction is sampled, so a 1280x860 grab checks 427 × 287 =
    // 122,549 pixels, and each distinct QRgb is kept once in the set.
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            seen.insert(img.pixel(x, y));
    // An empty image yields 0 and so fails any positive minimum that save asks for.
    return int(seen.size());
}
}

// Each test opens its own window with openWindow on the one demo desk built in initTestCase; init
// clears the scripted dialogs' record before each test, so the dialog counts start from zero.
class tst_uiCalendarPages : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    // The folder for the page pictures, set once in initTestCase and joined with a file name in
    // save.
    QString shots;
    // Chosen by the grouping query in initTestCase; on a tie in count the earliest date wins.
    QDate busyDay;   // the demo day with the most bookings

    // Returns nullptr when OpenDeskWindow reports it is not ready, so each caller QVERIFYs the
    // pointer before using it.
    std::unique_ptr<fmQMP460> openWindow()
    {
        // Written by OpenDeskWindow through the pointer passed to it.
        bool ready = false;
        auto w = testdb::OpenDeskWindow(QStringLiteral("SALES"), QStringLiteral("Y"), QSize(1280, 860), &ready);
        if (!ready)
            return nullptr;
        // Showing the window and handling pending events lays out the grids, so visualRect and
        // mouse positions are real before any test uses them.
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Converts a grid row, which counts the fixed rows, to a model row; with one fixed heading
    // row, grid row 3 is model row 2.
    QPoint cellCentre(FlexGrid *g, int row, int col)
    {
        // The view's visualRect is in viewport coordinates, so callers send their mouse events to
        // the viewport.
        const QRect r = g->view()->visualRect(g->model()->index(row - g->fixedRows(), col));
        return r.center();
    }
    // Both conditions must hold. A failed save returns false at once without counting colours, and
    // a near-blank picture fails even when it was written.
    bool save(QWidget *w, const QString &name, int minColours)
    {
        const QImage img = w->grab().toImage();
        return img.save(shots + QLatin1Char('/') + name) && colourCount(img) >= minColours;
    }

private slots:
    // The order matters: the window test setup and the scripted dialogs come first, then the
    // 400-booking demo desk around today, and only then the query that picks busyDay from it.
    void initTestCase()
    {
        testdb::StartWindowTest();
        dialogs = InstallScriptedDialogs();
        shots = testdb::ShotsFolder();
        testdb::DemoDesk desk;
        desk.today = QDate::currentDate();
        desk.bookings = 400;
        QMP_OPEN_DEMO_DESK(desk);
        // Counts each date's bookings whose RsvType is not 取消 and sorts by count descending, then
        // by date, so the first row is the busiest day.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT BookDate, count(*) FROM RSVBOOK WHERE RsvType <> ? GROUP BY BookDate ORDER BY 2 DESC, 1"),
                                  {QStringLiteral("取消")});
        // Fails here when the demo desk holds no booking outside 取消.
        QVERIFY(q.next());
        busyDay = ToDateTime(q.value(0)).date();
        QVERIFY(busyDay.isValid());
    }
    // lunarQuery expects exactly one box question, which holds only because the record is cleared
    // before each test.
    void init() { dialogs->asked.clear(); }

    // The window opens on today's month; the test then jumps to a six-week month and back, and
    // steps the month buttons.
    void monthCalendar()
    {
        auto w = openWindow();
        QVERIFY(w);
        auto *cal = w->control<FlexGrid>("fgCal");
        uiCalendarPages *pages = w->calendarPages();
        const QDate today = QDate::currentDate();
        // The grid's tag names the month drawn, in the yyyy/MM form, for example 2026/08.
        QCOMPARE(cal->tag(), today.toString(QStringLiteral("yyyy/MM")));
        QCOMPARE(w->control<QLabel>("lblCalMonth")->text(), QStringLiteral("%1年 %2月").arg(today.year()).arg(today.month()));
        // Row 0 is the heading row, with the week starting on 週日 in column 0.
        QCOMPARE(cal->textMatrix(0, 0), QStringLiteral("週日"));
        // The processing date's cell is the current one and holds the day number at its start.
        const CalMonth &m = pages->month();
        // days is indexed from 0, so day n is days[n - 1], and its row and col give its grid cell.
        const CalDay &td = m.days[today.day() - 1];
        QCOMPARE(cal->row(), td.row);
        QCOMPARE(cal->col(), td.col);
        // The day number is preceded by one space and aligned to the right bottom of its cell.
        QVERIFY(cal->textMatrix(td.row, td.col).startsWith(QStringLiteral(" %1").arg(today.day())));
        QCOMPARE(cal->cellAlignment(td.row, td.col), int(FlexGrid::AlignRightBottom));
        // One lunar box per day, over its cell, the rest hidden; today is framed.
        const int days = today.daysInMonth();
        // All 31 boxes exist in every month; those past daysInMonth are hidden, so in a 30-day
        // month box 31 is found but not visible.
        for (int n = 1; n <= 31; ++n) {
            auto *box = cal->findChild<QLineEdit *>(QStringLiteral("txtCDate_%1").arg(n));
            QVERIFY(box);
            QCOMPARE(box->isVisible(), n <= days);
            if (n > days)
                continue;
            QCOMPARE(box->text(), CLunarText(QDate(today.year(), today.month(), n)));
            const CalDay &d = m.days[n - 1];
            // The day's cell is taken from the view with one fixed row subtracted and mapped from
            // the viewport into the calendar, so it can be compared with the box geometry.
            const QRect cell(cal->view()->viewport()->mapTo(cal, cal->view()->visualRect(cal->model()->index(d.row - 1, d.col)).topLeft()),
                             cal->view()->visualRect(cal->model()->index(d.row - 1, d.col)).size());
            QVERIFY2(cell.contains(box->geometry()), qPrintable(QStringLiteral("box %1").arg(n)));
        }
        auto *frame = cal->findChild<QWidget *>(QStringLiteral("frmCalToday"));
        QVERIFY(frame && frame->isVisible());
        // Rows share the height: every shown week row as high as the others.
        for (int r = 2; r <= m.weekRows; ++r)
            QCOMPARE(cal->rowHeight(r), cal->rowHeight(1));
        // At least 40 sampled colours are required, so a blank or one-colour grab fails.
        QVERIFY(save(w.get(), QStringLiteral("calendar_page0.png"), 40));

        // A month reaching a sixth week (August 2026 starts on a Saturday) shares the height by six.
        w->control<QLineEdit>("textProcDate")->setText(QStringLiteral("2026/08/01"));
        // Validate reads textProcDate and redraws the month for it.
        QVERIFY(pages->textProcDate_Validate());
        // August 2026 starts on a Saturday in column 6 of row 1, so the 30th (a Sunday) and the
        // 31st fall in row 6.
        QVERIFY(!cal->rowHidden(6));
        // Row heights are kept in twips. Converted to pixels, a week row must be within one pixel
        // of a sixth of the viewport height; a 600-pixel viewport allows 99 to 101.
        const int rowPx = cal->twipsToPixelsY(cal->rowHeight(1));
        QVERIFY(qAbs(rowPx - cal->view()->viewport()->height() / 6) <= 1);
        QCOMPARE(cal->rowHeight(6), cal->rowHeight(1));
        // The 31st is a Monday, the second cell of row 6.
        QVERIFY(cal->textMatrix(6, 1).startsWith(QStringLiteral(" 31")));
        QVERIFY(cal->findChild<QLineEdit *>(QStringLiteral("txtCDate_31"))->isVisible());
        QVERIFY(save(w.get(), QStringLiteral("calendar_six_weeks.png"), 40));
        // Puts today back so the button steps below start from today's month.
        w->control<QLineEdit>("textProcDate")->setText(DBDateDisp(today));
        QVERIFY(pages->textProcDate_Validate());
        // Row 6 stays shown only when the current month needs a sixth week row.
        QCOMPARE(cal->rowHidden(6), m.weekRows == 5);

        // Month buttons move the processing date and redraw the month with its boxes.
        w->control<QPushButton>("cmdRight")->click();
        const QDate next = today.addMonths(1);
        QCOMPARE(cal->tag(), next.toString(QStringLiteral("yyyy/MM")));
        QCOMPARE(w->control<QLineEdit>("textProcDate")->text(), DBDateDisp(next));
        QCOMPARE(cal->findChild<QLineEdit *>(QStringLiteral("txtCDate_1"))->text(), CLunarText(QDate(next.year(), next.month(), 1)));
        // The box of the new month's last day has to be visible after the redraw.
        QCOMPARE(cal->findChild<QLineEdit *>(QStringLiteral("txtCDate_%1").arg(next.daysInMonth()))->isVisible(), true);
        if (next.daysInMonth() < 31)
            QVERIFY(!cal->findChild<QLineEdit *>(QStringLiteral("txtCDate_31"))->isVisible());
        QVERIFY(!frame->isVisible() || next.month() == today.month());
        // Two steps back from next month land one month before today.
        w->control<QPushButton>("cmdLeft")->click();
        w->control<QPushButton>("cmdLeft")->click();
        QCOMPARE(cal->tag(), today.addMonths(-1).toString(QStringLiteral("yyyy/MM")));
    }

    // The lunar query button sets the processing date from the current cell, shows the date in a
    // box, and opens the LunarWWW parameter's target or, when there is none, the default target.
    void lunarQuery()
    {
        auto w = openWindow();
        QVERIFY(w);
        QStringList opened;
        // Replaces startDoc with a recorder that keeps each target and returns a fixed value.
        w->calendarPages()->startDoc = [&](const QString &target) { opened << target; return 33; };
        auto *cal = w->control<FlexGrid>("fgCal");
        w->control<QLineEdit>("textProcDate")->setText(QStringLiteral("2026/02/17"));
        QVERIFY(w->calendarPages()->textProcDate_Validate());
        // days[16] is the 17th, a Tuesday in February 2026, so column d.col - 1 in the same row is
        // Monday the 16th.
        const CalDay &d = w->calendarPages()->month().days[16];
        cal->setCurrentCell(d.row, d.col - 1);   // the 16th
        // The date shown afterwards is the current cell's, not the typed 17th.
        w->control<QPushButton>("cmdLunarQuery")->click();
        QCOMPARE(w->control<QLineEdit>("textProcDate")->text(), QStringLiteral("2026/02/16"));
        QCOMPARE(dialogs->askedOf(QStringLiteral("box")).size(), 1);
        QCOMPARE(dialogs->askedOf(QStringLiteral("box")).last().text, CDateText(QDate(2026, 2, 16)));
        QCOMPARE(opened, QStringList{uiCalendarPages::DefaultLunarWWW()});
        // The parameter is inserted for one click and deleted before the compare, so a failing
        // compare does not leave it behind for later tests.
        gvCnn.exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"),
                   {QStringLiteral("LunarWWW"), QStringLiteral("https://example.org/lunar")});
        w->control<QPushButton>("cmdLunarQuery")->click();
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = ?"), {QStringLiteral("LunarWWW")});
        QCOMPARE(opened.last(), QStringLiteral("https://example.org/lunar"));
    }

    // The shown value "-" marks input that is accepted but leaves the month as it was.
    void processingDateBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");   // "" = refused
        QTest::newRow("with separators") << "2027/03/05" << "2027/03/05";
        QTest::newRow("eight digits") << "20270305" << "2027/03/05";
        // 30 February does not exist, so the input is refused even though its form is right.
        QTest::newRow("not a date") << "2027/02/30" << "";
        QTest::newRow("empty") << "" << "-";
    }
    void processingDateBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto w = openWindow();
        QVERIFY(w);
        auto *box = w->control<QLineEdit>("textProcDate");
        auto *cal = w->control<FlexGrid>("fgCal");
        // Kept to prove that a refused or empty input does not redraw the month.
        const QString before = cal->tag();
        box->setText(typed);
        const bool ok = w->calendarPages()->textProcDate_Validate();
        if (shown.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(cal->tag(), before);
            // A refusal puts its reason in the window's message.
            QVERIFY(!w->message().isEmpty());
        } else if (shown == u"-") {
            QVERIFY(ok);
            QCOMPARE(cal->tag(), before);
        } else {
            QVERIFY(ok);
            QCOMPARE(box->text(), shown);
            // The first seven characters of the shown date name the month, so 2027/03/05 must give
            // the tag 2027/03.
            QCOMPARE(cal->tag(), shown.left(7));
        }
    }

    // A date typed into 訂席日期 on the day page and left (Enter, Tab): the day grid shows that
    // day, not the one it showed before under the new date.
    void typedProcessingDateFillsDayGrid()
    {
        auto w = openWindow();
        QVERIFY(w);
        auto *box = w->control<QLineEdit>("textProcDate");
        // A different day is typed first, so the day page is filled for it before the busy day is
        // typed.
        const QDate other = busyDay.addDays(1);
        box->setText(DBDateDisp(other));
        // Choosing the day page fills the grids for the day after busyDay.
        w->pages()->setCurrentIndex(fmQMP460::PageDay);
        // Collects the booking codes in fgList2, the mirror grid, from row 1 and from column 2
        // onward.
        auto booked = [&] {
            QSet<QString> codes;
            auto *mirror = w->control<FlexGrid>("fgList2");
            for (int r = 1; r < mirror->rows(); ++r)
                for (int c = 2; c < mirror->cols(); ++c)
                    if (!mirror->textMatrix(r, c).isEmpty())
                        codes << mirror->textMatrix(r, c);
            return codes;
        };
        // Typing busyDay and validating must refill the day grid without leaving the page.
        box->setText(DBDateDisp(busyDay));
        QVERIFY(w->calendarPages()->textProcDate_Validate());
        QSet<QString> expected;
        // Only bookings whose RsvType starts with 已, 確 or 保 count as expected in the grid.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE BookDate = ? AND (RsvType LIKE ? OR RsvType LIKE ? OR RsvType LIKE ?)"),
                                  {busyDay, QStringLiteral("已%"), QStringLiteral("確%"), QStringLiteral("保%")});
        while (q.next())
            expected << q.value(0).toString();
        QVERIFY(!expected.isEmpty());
        // One shared code is enough; the grid does not have to hold every expected booking.
        QVERIFY2(booked().intersects(expected), "the day grid still shows the day before");
        // The message leads with the date now in the box.
        QVERIFY(w->message().startsWith(box->text()));
    }

    // The date window's answer is in the display form of the calendar in use.
    void pickedProcessingDate_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("picked");   // as the date window answers: the display form
        QTest::newRow("western") << "YYYY/MM/DD" << "2027/03/05";
        // In the ROC year count 116 is 2027 (116 + 1911), so both rows expect the same QDate.
        QTest::newRow("ROC") << "CC/MM/DD" << "116/03/05";
    }
    void pickedProcessingDate()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, picked);
        // gvCalendar is global and read by the window. It is reset before the compares, so a
        // failing compare does not leave the ROC form for later tests.
        gvCalendar = calendar;
        auto w = openWindow();
        QVERIFY(w);
        // Queued for the date window that the double-click asks.
        dialogs->dateAnswers << picked;
        // The double-click on the date box opens the date window, which takes the queued answer.
        w->calendarPages()->textProcDate_DblClick();
        const QDate shown = w->calendarPages()->procDate();
        gvCalendar = QStringLiteral("YYYY/MM/DD");
        QCOMPARE(w->control<QLineEdit>("textProcDate")->text(), picked);
        QCOMPARE(shown, QDate(2027, 3, 5));
    }

    // Resting the pointer on a day with bookings shows the tip grid of that day in the room kept
    // for it; an empty cell hides it again.
    void dayTipOnMouseRest()
    {
        auto w = openWindow();
        QVERIFY(w);
        auto *box = w->control<QLineEdit>("textProcDate");
        box->setText(DBDateDisp(busyDay));
        QVERIFY(w->calendarPages()->textProcDate_Validate());
        QApplication::processEvents();
        auto *cal = w->control<FlexGrid>("fgCal");
        auto *tip = w->control<FlexGrid>("fgDateTip");
        // The window has to be exposed and given a short wait before mouse events reach the right
        // cell.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::qWait(50);
        // The calendar's place in window coordinates, compared after the tip is shown and after it
        // is hidden.
        const QRect calendarBefore(cal->mapTo(w.get(), QPoint(0, 0)), cal->size());
        const CalDay &d = w->calendarPages()->month().days[busyDay.day() - 1];
        // Moving without a click is the rest that brings up the tip.
        QTest::mouseMove(cal->view()->viewport(), cellCentre(cal, d.row, d.col));
        QTest::qWait(50);
        QVERIFY(tip->isVisible());
        // The tip comes in the room kept for it: the calendar does not move under the pointer
        // (it shrank, and the pointer then rested on the day below).
        QCOMPARE(QRect(cal->mapTo(w.get(), QPoint(0, 0)), cal->size()), calendarBefore);
        const int count = gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE BookDate = ?"), {busyDay}).toInt();
        // One tip row per booking of the day after the heading row, counting every RsvType, unlike
        // the query that picked busyDay.
        QCOMPARE(tip->rows() - 1, count);
        // Column 13 is hidden and holds the sort key, so its texts must not fall from row to row.
        QVERIFY(tip->colHidden(0) && tip->colHidden(13));
        for (int r = 2; r < tip->rows(); ++r)
            QVERIFY(tip->textMatrix(r - 1, 13) <= tip->textMatrix(r, 13));
        QCOMPARE(w->message(), busyDay.toString(QStringLiteral("yyyy/MM/dd")));
        QVERIFY(save(w.get(), QStringLiteral("calendar_tip.png"), 40));
        // The note grid is shown only when the day has notes, and then holds one row per note
        // below its fixed rows.
        const int notes = gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVNote WHERE BookDate = ?"), {busyDay}).toInt();
        auto *noteGrid = w->control<FlexGrid>("fgNote");
        QCOMPARE(noteGrid->isVisible(), notes > 0);
        QCOMPARE(noteGrid->rows() - noteGrid->fixedRows(), notes);
        // An empty cell hides the tip.
        const CalMonth &m = w->calendarPages()->month();
        // Finds the first cell inside the shown week rows that holds no day; the break ends the
        // column loop, and the row loop stops on emptyRow.
        int emptyRow = -1, emptyCol = -1;
        for (int r = 1; r <= 6 && emptyRow < 0; ++r)
            for (int c = 0; c <= 6; ++c)
                if (!m.dayAt(r, c) && r <= m.weekRows) { emptyRow = r; emptyCol = c; break; }
        // The month drawn must leave at least one cell without a day.
        QVERIFY(emptyRow > 0);
        QTest::mouseMove(cal->view()->viewport(), cellCentre(cal, emptyRow, emptyCol));
        QTest::qWait(50);
        QVERIFY(!tip->isVisible());
        // Hiding the tip must not move the calendar either.
        QCOMPARE(QRect(cal->mapTo(w.get(), QPoint(0, 0)), cal->size()), calendarBefore);
    }

    // A booked sub-hall opens the hall tree under its parent, while a sibling hall without
    // bookings stays folded away.
    void subHallsOpenUnderBookedParent()
    {
        // A day after the demo bookings: one booking in a sub-hall, one in a top-level hall.
        const QDate day = QDate::currentDate().addDays(400);
        const QString sql = QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, DocDate, TblName, RsvType, TimeB, TimeE, TimeCode, TitlePrint)"
                                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // 國際B廳 is booked with 確認 from 16:00 to 18:00, and 金龍廳 with 已訂 from 10:00 to 12:00.
        gvCnn.exec(sql, {QStringLiteral("T-0001"), day, day, QStringLiteral("國際B廳"), QStringLiteral("確認"), QStringLiteral("16:00"),
                         QStringLiteral("18:00"), QStringLiteral("2"), QStringLiteral("子廳宴會")});
        gvCnn.exec(sql, {QStringLiteral("T-0002"), day, day, QStringLiteral("金龍廳"), QStringLiteral("已訂"), QStringLiteral("10:00"),
                         QStringLiteral("12:00"), QStringLiteral("1"), QStringLiteral("主廳宴會")});
        auto w = openWindow();
        QVERIFY(w);
        // Choosing the day page fills it for the processing date.
        w->control<QLineEdit>("textProcDate")->setText(DBDateDisp(day));
        // Page 1 is the day page.
        w->pages()->setCurrentIndex(1);
        QApplication::processEvents();
        QCOMPARE(w->pages()->currentIndex(), 1);
        auto *list = w->control<FlexGrid>("fgList");
        // Looks a hall name up in the list and returns its row.
        auto rowOf = [&](const char *hall) { return list->findRow(QString::fromUtf8(hall), 1, 0); };
        const int b = rowOf("國際B廳"), a = rowOf("國際A廳"), a1 = rowOf("國際A1廳"), top = rowOf("國際廳"), gold = rowOf("金龍廳");
        // Sub-halls come after their parent row, and 國際A1廳 comes after 國際A廳.
        QVERIFY(b > top && a > top && a1 > a && gold > 0);
        QVERIFY(!list->rowHidden(top) && !list->rowHidden(b) && !list->rowHidden(a));
        QVERIFY(list->rowHidden(a1));                     // its parent has no booked sub-hall
        QVERIFY(!list->rowHidden(gold));                  // a top-level hall after a closed node
        // The last column holds the row number of the parent, so 國際B廳 names the row of 國際廳.
        QCOMPARE(list->textMatrix(b, list->cols() - 1), QString::number(top));
        // The booking spans 16:00 and 18:00 as one merged cell in its status colour.
        const int c16 = 2 + 4;
        // A cell shows the booking's TitlePrint and the last four characters of its code.
        QCOMPARE(list->textMatrix(b, c16), QStringLiteral("子廳宴會 0001"));
        // Column 2 is 08:00 and 金龍廳's 10:00 booking sits in column 3, so the columns step by two
        // hours; 16:00 is column 6 and the merge reaches 18:00 in column 7.
        int c1 = 0, c2 = 0;
        list->mergedRange(b, c16, c1, c2);
        QCOMPARE(c1, c16);
        QCOMPARE(c2, c16 + 1);
        // Each status has its own colour: 確認 here, and 已訂 for 金龍廳 below.
        QCOMPARE(list->cellBackColor(b, c16), 0xC0C0FFu);
        QCOMPARE(list->cellBackColor(gold, 3), 0x00FF00u);
        // Both bookings are placed in the grid, so the hold list keeps only its heading row.
        QCOMPARE(w->control<FlexGrid>("fgHoldList")->rows(), 1);
        QVERIFY(save(w.get(), QStringLiteral("day_subhall.png"), 20));
    }

    // The MouseFix parameter switches the tip from resting the pointer to clicking a day.
    void dayTipByClick()
    {
        // With MouseFix "Y" the tip follows clicks, in hall order, and resting the pointer does nothing.
        gvCnn.exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"), {QStringLiteral("MouseFix"), QStringLiteral("y")});
        auto w = openWindow();
        // The parameter is deleted right after the window opens, so only this window sees it and
        // later tests do not.
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = ?"), {QStringLiteral("MouseFix")});
        QVERIFY(w);
        w->control<QLineEdit>("textProcDate")->setText(DBDateDisp(busyDay));
        QVERIFY(w->calendarPages()->textProcDate_Validate());
        auto *cal = w->control<FlexGrid>("fgCal");
        auto *tip = w->control<FlexGrid>("fgDateTip");
        const CalDay &d = w->calendarPages()->month().days[busyDay.day() - 1];
        const QPoint at = cellCentre(cal, d.row, d.col);
        QTest::mouseMove(cal->view()->viewport(), at);
        QApplication::processEvents();
        // With the parameter on, resting the pointer alone leaves the tip hidden.
        QVERIFY(!tip->isVisible());
        QTest::mouseClick(cal->view()->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        QVERIFY(tip->isVisible());
        QVERIFY(tip->rows() > 1);
        for (int r = 1; r < tip->rows(); ++r) {
            const QString key = tip->textMatrix(r, 13);
            // The sort key ends with the texts of columns 2, 3 and 4 joined together.
            QVERIFY(key.endsWith(tip->textMatrix(r, 2) + tip->textMatrix(r, 3) + tip->textMatrix(r, 4)));   // hall key first
            if (r > 1)
                QVERIFY(tip->textMatrix(r - 1, 13) <= key);
        }
    }

    // Double-clicking a day opens the day page; the hall tree and the placed bookings are checked,
    // and bookings are opened from the grid and from the hold list.
    void dayGridAndOpening()
    {
        auto w = openWindow();
        QVERIFY(w);
        auto *cal = w->control<FlexGrid>("fgCal");
        w->control<QLineEdit>("textProcDate")->setText(DBDateDisp(busyDay));
        QVERIFY(w->calendarPages()->textProcDate_Validate());
        const CalDay &d = w->calendarPages()->month().days[busyDay.day() - 1];
        // Double-click on the day opens the day page for it.
        QTest::mouseDClick(cal->view()->viewport(), Qt::LeftButton, {}, cellCentre(cal, d.row, d.col));
        QApplication::processEvents();
        QCOMPARE(w->pages()->currentIndex(), 1);
        QCOMPARE(w->control<QLineEdit>("textProcDate")->text(), DBDateDisp(busyDay));
        // The message is the date, two spaces and an opening parenthesis.
        QVERIFY(w->message().startsWith(DBDateDisp(busyDay) + QStringLiteral("  (")));

        auto *list = w->control<FlexGrid>("fgList");
        auto *list2 = w->control<FlexGrid>("fgList2");
        auto *hold = w->control<FlexGrid>("fgHoldList");
        const std::vector<HallNode> &halls = w->calendarPages()->halls();
        // One grid row per hall after the heading row, and the parent column is hidden.
        QCOMPARE(list->rows() - 1, int(halls.size()));
        QVERIFY(list->colHidden(list->cols() - 1));
        // Hall tree: sub-halls after their parent, the hidden column names the parent row.
        for (int i = 0; i < int(halls.size()); ++i) {
            QCOMPARE(list->textMatrix(i + 1, 0), halls[size_t(i)].name);
            QCOMPARE(list->rowOutlineLevel(i + 1), halls[size_t(i)].level);
            QCOMPARE(list->textMatrix(i + 1, list->cols() - 1), QString::number(halls[size_t(i)].parent + 1));
            // Sub-halls are drawn red on odd levels and dark blue on even levels.
            if (halls[size_t(i)].level > 0)
                QCOMPARE(list->cellForeColor(i + 1, 0), halls[size_t(i)].level % 2 ? 0xFF0000u : 0x0040A0u);
        }
        // Every booking of the day is in the grid or in the hold list, never both.
        QCOMPARE(hold->textMatrix(0, 4), QStringLiteral("時間起->"));
        QCOMPARE(hold->textMatrix(0, 5), QStringLiteral("<-迄"));
        QCOMPARE(list->textMatrix(0, 2), QStringLiteral("08:00"));
        // Grid row r and column c match plan row r - 1 and plan column c - 2, because of the
        // heading row and the two columns before the first slot.
        const DayView &v = w->calendarPages()->dayView();
        QSet<QString> inGrid;
        int placedCells = 0;
        for (int r = 1; r < list->rows(); ++r)
            for (int c = 2; c < list->cols() - 1; ++c) {
                const QString code = list2->textMatrix(r, c);
                // fgList2 holds a booking code exactly where fgList shows text.
                QCOMPARE(code.isEmpty(), list->textMatrix(r, c).isEmpty());
                if (code.isEmpty())
                    continue;
                ++placedCells;
                inGrid.insert(code);
                QCOMPARE(list->cellBackColor(r, c), v.plan.cell(r - 1, c - 2).color);
                int c1 = 0, c2 = 0;
                list->mergedRange(r, c, c1, c2);
                // Both ends of a merged range carry the same booking code.
                QVERIFY(list2->textMatrix(r, c1) == code && list2->textMatrix(r, c2) == code);
                // A sub-hall with a booking is shown: its parents are expanded.
                QVERIFY(!list->rowHidden(r));
            }
        QSet<QString> held;
        for (int r = 1; r < hold->rows(); ++r)
            held.insert(hold->textMatrix(r, 0));
        // The intersection must be empty: no code is both placed and held.
        QVERIFY(!(inGrid & held).size());
        // Every booking of the day, whatever its RsvType, must be found in one of the two.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE BookDate = ?"), {busyDay});
        while (q.next())
            QVERIFY(inGrid.contains(q.value(0).toString()) || held.contains(q.value(0).toString()));
        QVERIFY2(placedCells > 0, "the busiest demo day places a booking");
        QVERIFY(save(w.get(), QStringLiteral("day_page1.png"), 40));

        // Double-click on an occupied cell opens that booking for browsing.
        int row = -1, col = -1;
        // The first visible occupied cell, row by row.
        for (int r = 1; r < list->rows() && row < 0; ++r)
            for (int c = 2; c < list->cols() - 1; ++c)
                if (!list2->textMatrix(r, c).isEmpty() && !list->rowHidden(r)) { row = r; col = c; break; }
        QVERIFY(row > 0);
        const QString code = list2->textMatrix(row, col);
        // Calls the handler directly; page 2 then shows the booking, in browse mode.
        w->calendarPages()->fgList_DblClick(row, col);
        QCOMPARE(w->pages()->currentIndex(), 2);
        QCOMPARE(w->mode(), FormMode::Browse);
        QCOMPARE(w->control<QLineEdit>("txtRsvCode")->text(), code);

        // A free cell of a hall without a family starts a new booking of that hall and slot.
        w->pages()->setCurrentIndex(1);
        // Confirms the switch back to the day page took effect.
        QCOMPARE(w->pages()->currentIndex(), 1);
        int freeRow = -1, freeCol = -1;
        for (int r = 1; r < list->rows() && freeRow < 0; ++r)
            for (int c = 2; c < list->cols() - 1; ++c)
                if (list2->textMatrix(r, c).isEmpty() && list->textMatrix(r, 0).trimmed() == u"金龍廳") { freeRow = r; freeCol = c; break; }
        // When 金龍廳 has no free slot this step is skipped.
        if (freeRow > 0) {
            w->calendarPages()->fgList_DblClick(freeRow, freeCol);
            QCOMPARE(w->pages()->currentIndex(), 2);
            QCOMPARE(w->mode(), FormMode::AddNew);
            QCOMPARE(w->control<QLineEdit>("txtTblName")->text(), QStringLiteral("金龍廳"));
            // The new booking's start time is the slot's column heading.
            QCOMPARE(w->control<QLineEdit>("txtTimeB")->text(), list->textMatrix(0, freeCol));
            // Cancelling the new booking returns the window to browse mode.
            w->cmdCancel_Click();
            QCOMPARE(w->mode(), FormMode::Browse);
        }

        // The hold list opens its bookings too.
        if (hold->rows() > 1) {
            const QString held1 = hold->textMatrix(1, 0);
            // Opens the first held booking by its row.
            w->calendarPages()->fgHoldList_DblClick(1);
            QCOMPARE(w->pages()->currentIndex(), 2);
            QCOMPARE(w->control<QLineEdit>("txtRsvCode")->text(), held1);
        }
        // Back on the calendar the processing date's month is drawn again.
        w->pages()->setCurrentIndex(1);
        w->pages()->setCurrentIndex(0);
        QCOMPARE(cal->tag(), busyDay.toString(QStringLiteral("yyyy/MM")));
    }
};

// QTEST_MAIN builds the application object and runs every private slot in declaration order.
QTEST_MAIN(tst_uiCalendarPages)
#include "tst_uiCalendarPages.moc"
