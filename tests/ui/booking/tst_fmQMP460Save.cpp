// The booking window storing bookings on a demo database: a new booking started from a free
// cell of the day grid and stored through "&Y確認" with its child rows, a change with its
// change log, a change refused because another workstation changed the booking first, a
// cancellation moving the date, deleting, a booking deleted elsewhere, bad input, and the
// add right of the day grid.
#include "core/app/BackupData.h"
#include "DayGrid.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/booking_items/DeptNotes.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/data/Messages.h"
#include "core/app/Startup.h"
#include "ModalRun.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "ui/app/QtDialogService.h"
#include "ui/booking/fmQMP460.h"
#include "ui/dialogs/frmCombo.h"
#include "ui/app/uiApplication.h"
#include "ui/booking/uiBookingPage.h"
#include "ui/booking/uiCalendarPages.h"
#include "ui/booking_items/uiDeptNoteTab.h"
#include "ui/booking/uiDayCommands.h"
#include "ui/booking/uiMenuPage.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace qmp;

namespace {
// A day far from the demo bookings: its day grid starts empty.
const QDate kDay(2031, 5, 20);
const QString kHall = QStringLiteral("牡丹廳");

// Records every question asked while the booking connection holds a transaction: none may be,
// or every other desk saving that date would wait for a click here.
class TxDialogs : public ScriptedDialogs
{
public:
    int inTransaction = 0;
    int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons, Button defaultButton) override
    {
        inTransaction += gvCnn.inTransaction() ? 1 : 0;
        return ScriptedDialogs::messageBox(icon, title, text, buttons, defaultButton);
    }
    bool sureShowMsg(const SureRequest &request) override
    {
        inTransaction += gvCnn.inTransaction() ? 1 : 0;
        return ScriptedDialogs::sureShowMsg(request);
    }
    void msgShowMsg(const QString &msg, int seconds) override
    {
        inTransaction += gvCnn.inTransaction() ? 1 : 0;
        ScriptedDialogs::msgShowMsg(msg, seconds);
    }
    // Pick lists shown as the desk shows them (real modal windows) instead of answered from the queue.
    bool realPicks = false;
    bool pickList(const PickRequest &request, PickResult &result) override
    {
        if (realPicks)
            return QtDialogService().pickList(request, result);
        return ScriptedDialogs::pickList(request, result);
    }
};

// One button event of the left mouse button as the window system delivers it, with its own time
// stamp: two presses close in time make a double-click.
void systemMouse(QWindow *win, QPoint at, QEvent::Type type)
{
    const Qt::MouseButtons down = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    qt_handleMouseEvent(win, at, win->mapToGlobal(at), down, Qt::LeftButton, type, Qt::NoModifier, ++QTest::lastMouseTimestamp);
}
// A click through the window of a widget: a window blocked by a modal one never receives it.
void systemClick(QWidget *target, QPoint at)
{
    QWidget *top = target->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, target->mapTo(top, at));
}
// A click on the row of a pick list that shows the text in one of its cells.
bool clickPickRow(frmCombo *pick, const QString &text)
{
    FlexGrid *g = pick->fgCode;
    for (int r = g->fixedRows(); r < g->rows(); ++r)
        for (int c = 0; c < g->cols(); ++c)
            if (g->textMatrix(r, c).trimmed() == text) {
                QTableView *v = g->view();
                systemClick(v->viewport(), v->visualRect(v->model()->index(r - g->fixedRows(), c)).center());
                return true;
            }
    return false;
}

// Another desk acting while this one draws the new booking's number (after the checks, before the
// save's transaction): a trigger on the counter table inserts a booking, once.
void armOtherDesk(const QString &code, const QDate &day, const QString &hall, const QString &status, const QString &timeB,
                  const QString &timeE)
{
    const QString insert = QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType, TimeB, TimeE, TimeCode, TitlePrint) "
                                          "SELECT '%1', '%2', '%3', '%4', '%5', '%6', '2', '另一櫃台' WHERE NOT EXISTS "
                                          "(SELECT 1 FROM RSVBOOK WHERE RsvCode = '%1')")
                               .arg(code, day.toString(Qt::ISODate), hall, status, timeB, timeE);
    if (gvCnn.isPg()) {
        gvCnn.exec(QStringLiteral("CREATE OR REPLACE FUNCTION qmp_other_desk() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN ")
                   + insert + QStringLiteral("; RETURN NEW; END $$"));
        gvCnn.exec(QStringLiteral("CREATE TRIGGER qmp_other_desk AFTER INSERT OR UPDATE ON xxNO FOR EACH ROW EXECUTE FUNCTION qmp_other_desk()"));
    } else {
        for (const char *event : {"INSERT", "UPDATE"})
            gvCnn.exec(QStringLiteral("CREATE TEMP TRIGGER qmp_other_desk_%1 AFTER %1 ON xxNO BEGIN ").arg(QLatin1String(event)) + insert
                       + QStringLiteral("; END"));
    }
}
void disarmOtherDesk()
{
    if (gvCnn.isPg()) {
        gvCnn.exec(QStringLiteral("DROP TRIGGER IF EXISTS qmp_other_desk ON xxNO"));
        gvCnn.exec(QStringLiteral("DROP FUNCTION IF EXISTS qmp_other_desk()"));
    } else {
        for (const char *event : {"INSERT", "UPDATE"})
            gvCnn.exec(QStringLiteral("DROP TRIGGER IF EXISTS qmp_other_desk_%1").arg(QLatin1String(event)));
    }
}
}

class tst_fmQMP460Save : public QObject
{
    Q_OBJECT
    TxDialogs *dialogs = nullptr;
    QString shots, backups;

    std::unique_ptr<fmQMP460> openWindow(const QString &addRight = QStringLiteral("Y"))
    {
        auto w = testdb::OpenDeskWindow(QStringLiteral("SALES"), addRight);
        w->resize(1280, 860);
        return w;
    }
    QLineEdit *field(fmQMP460 &w, const char *name) { return w.control<QLineEdit>(QString::fromLatin1(name)); }
    void type(fmQMP460 &w, const char *name, const QString &text) { field(w, name)->setText(text); }
    QVariant stored(const QString &column, const QString &code)
    {
        return gvCnn.scalar(QStringLiteral("SELECT %1 FROM RSVBOOK WHERE RsvCode = ?").arg(column), {code});
    }
    int count(const char *table, const QString &code)
    {
        return gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RsvCode = ?").arg(QString::fromLatin1(table)), {code}).toInt();
    }
    // The day grid of kDay, and the row of a hall and the column of a slot start in it.
    FlexGrid *dayGrid(fmQMP460 &w, const QDate &day = kDay)
    {
        type(w, "textProcDate", day.toString(QStringLiteral("yyyy/MM/dd")));
        if (w.pages()->currentIndex() == fmQMP460::PageDay)
            w.calendarPages()->DispTblBook(field(w, "textProcDate")->text());
        else
            w.pages()->setCurrentIndex(fmQMP460::PageDay);
        return w.control<FlexGrid>("fgList");
    }
    int hallRow(FlexGrid *g, const QString &hall) { return daygrid::HallRow(g, hall); }
    int slotCol(FlexGrid *g, const QString &start) { return daygrid::SlotCol(g, start); }
    // A new booking of the hall at the slot, started on the day grid, with the fields the
    // checks ask for and a combo of dishes; stored through "&Y確認". Returns its code.
    QString addBooking(fmQMP460 &w, const QString &hall, const QString &slot, const QString &status = QStringLiteral("已訂"),
                       const QDate &day = kDay)
    {
        if (!fillNew(w, hall, slot, status, day))
            return QString();
        w.cmdExec_Click();
        return w.mode() == FormMode::Browse ? field(w, "txtRsvCode")->text() : QString();
    }
    // A new booking started on the day grid with the fields the checks ask for, not stored yet.
    bool fillNew(fmQMP460 &w, const QString &hall, const QString &slot, const QString &status, const QDate &day = kDay)
    {
        FlexGrid *g = dayGrid(w, day);
        const int row = hallRow(g, hall), col = slotCol(g, slot);
        if (row < 1 || col < 2)
            return false;
        // A taken cell opens its booking: a second booking of the slot starts without the grid.
        if (w.control<FlexGrid>("fgList2")->textMatrix(row, col).isEmpty())
            w.calendarPages()->fgList_DblClick(row, col);
        else
            w.GetRecDetail(QString(), hall, slot);
        if (w.mode() != FormMode::AddNew)
            return false;
        type(w, "txtTimeE", slot < u"15:00" ? QStringLiteral("1400") : QStringLiteral("2130"));
        type(w, "txtRsvType", status);
        type(w, "txtFuncType", QStringLiteral("婚宴"));
        type(w, "txtRsvDate", QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
        type(w, "txtAmt", QStringLiteral("20000"));
        type(w, "txtRsvCount", QStringLiteral("30"));
        type(w, "txtRsvName", QStringLiteral("王業務"));
        type(w, "txtCorpName", QStringLiteral("王'家")); // a quote in a four-character name
        type(w, "txtContact", QStringLiteral("王大明"));
        type(w, "txtTitlePrint", QStringLiteral("王陳聯姻"));
        uiMenuPage::SetRows(w.control<FlexGrid>("fg1"), {menu::MakeDishRow({"1", "四喜拼盤", "", "", "S1", "K1", "D01"}),
                                                          menu::MakeDishRow({"2", "    烏魚子", "", "", "S2", "K1", "D02"}),
                                                          menu::MakeDishRow({"3", "佛跳牆", "", "", "2", "K2", "D03"})});
        return true;
    }
    // A booking of another desk, written as its window would have stored it.
    void insertBooking(const QString &code, const QDate &day, const QString &hall, const QString &status, const QString &timeB,
                       const QString &timeE)
    {
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType, TimeB, TimeE, TimeCode, TitlePrint, UpdDate) "
                                  "VALUES (?, ?, ?, ?, ?, ?, '2', '另一櫃台', ?)"),
                   {code, day, hall, status, timeB, timeE, QDateTime(QDate(2030, 1, 1), QTime(8, 0))});
    }

private slots:
    void initTestCase()
    {
        testdb::StartWindowTest();
        {
            auto d = std::make_unique<TxDialogs>();
            dialogs = d.get();
            SetDialogService(std::move(d));
        }
        shots = testdb::ShotsFolder();
        backups = testdb::TempDir() + QStringLiteral("/QMPBAK");
        SetDefaultBackPath(backups);
        QMP_OPEN_DEMO_DESK(testdb::DemoDesk());
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK WHERE BookDate = ?"), {kDay}).toInt(), 0);
    }
    void init()
    {
        dialogs->asked.clear();
        dialogs->sureAnswers.clear();
        dialogs->answers.clear();
    }

    void newBookingFromFreeCellAndChange()
    {
        auto w = openWindow();
        w->show();
        const QString code = addBooking(*w, kHall, QStringLiteral("18:00"));
        QVERIFY2(!code.isEmpty(), qPrintable(w->message()));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}-\\d{4}$")).match(code).hasMatch());
        QVERIFY(w->message().startsWith(LocalMsg(QStringLiteral("ADDED"))));
        QCOMPARE(stored("TblName", code).toString(), kHall);
        QCOMPARE(stored("TimeB", code).toString(), QStringLiteral("18:00"));
        QCOMPARE(stored("TimeE", code).toString(), QStringLiteral("21:30"));   // "2130" as typed
        QCOMPARE(stored("CorpName", code).toString(), QStringLiteral("王'家"));
        QCOMPARE(stored("UserID", code).toString(), QStringLiteral("sales1"));
        QCOMPARE(count("RSVTRITEM", code), 3);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ActionID = ? AND LogMsg = ?"), {code, QStringLiteral("新增")}).toInt(), 1);
        // The result list holds the new booking as its current row; its backup file is written.
        FlexGrid *list = w->resultList();
        QVERIFY(list->row() >= 1);
        QCOMPARE(list->textMatrix(list->row(), 1), code);
        QString bak;
        QVERIFY(GetBakFileName(kDay.toString(QStringLiteral("yyyy/MM/dd")), code, backups, bak));
        QVERIFY2(QFile::exists(bak), qPrintable(bak));
        // The combo member keeps its indent when the booking is shown again.
        FlexGrid *dishes = w->menuPage()->bookingDishes();
        QCOMPARE(dishes->textMatrix(dishes->fixedRows() + 1, menu::ColName), QStringLiteral("    烏魚子"));
        // The day page shows the new booking when it is chosen again.
        FlexGrid *g = dayGrid(*w);
        QCOMPARE(w->control<FlexGrid>("fgList2")->textMatrix(hallRow(g, kHall), slotCol(g, QStringLiteral("18:00"))), code);
        QVERIFY(w->grab().save(shots + QStringLiteral("/fmQMP460Save_day.png")));

        // A change: amount and tables; the change log names both.
        w->GetRecDetail(code, QString(), QString());
        w->cmdUpdate_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        type(*w, "txtAmt", QStringLiteral("22000"));
        type(*w, "txtRsvCount", QStringLiteral("32"));
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::Browse);
        QVERIFY(w->message().startsWith(LocalMsg(QStringLiteral("Updated"))));
        QCOMPARE(Val(stored("Amt", code)), 22000.0);
        QStringList log;
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT Remark FROM xxAPLOG WHERE ActionID = ? AND LogMsg = ? ORDER BY RNo"),
                                  {code, QStringLiteral("修改")});
        while (q.next())
            log << q.value(0).toString();
        QVERIFY2(log.contains(QStringLiteral("原桌金:20000=>22000")) && log.contains(QStringLiteral("原桌數:30=>32")), qPrintable(log.join(u'|')));
        QCOMPARE(Val(list->textMatrix(list->row(), 18)), 22000.0);

        // Another workstation changes the booking while it is edited here: nothing is overwritten.
        w->cmdUpdate_Click();
        type(*w, "txtAmt", QStringLiteral("99999"));
        gvCnn.exec(QStringLiteral("UPDATE RSVBOOK SET Amt = 23000, UpdUserID = 'sales2', UpdDate = ? WHERE RsvCode = ?"),
                   {gvCnn.bindValue(QDateTime(QDate(2030, 1, 1), QTime(9, 0))), code});
        dialogs->sureAnswers = {true};   // read it again
        w->cmdExec_Click();
        QCOMPARE(Val(stored("Amt", code)), 23000.0);
        QVERIFY(!dialogs->askedOf(QStringLiteral("sure")).isEmpty());
        const QString told = dialogs->askedOf(QStringLiteral("sure")).last().text;
        QVERIFY2(told.contains(QStringLiteral("sales2")) && told.contains(QStringLiteral("其他工作站")), qPrintable(told));
        QCOMPARE(w->mode(), FormMode::Browse);
        QCOMPARE(Val(field(*w, "txtAmt")->text()), 23000.0);

        // Cancelling moves the booking to the cancellation date and keeps its date.
        w->cmdUpdate_Click();
        type(*w, "txtRsvType", QStringLiteral("取消"));
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::Browse);
        QCOMPARE(DateValue(stored("BookDate", code)).date(), QDate(2009, 12, 12));
        QCOMPARE(DateValue(stored("DocDate", code)).date(), kDay);
        QCOMPARE(stored("CancelUserID", code).toString(), QStringLiteral("sales1"));
        // The list shows the real date in "活動日期".
        QCOMPARE(DBDateSave(list->textMatrix(list->row(), 2)), kDay.toString(QStringLiteral("yyyy/MM/dd")));
    }

    // The clerk double-clicks 狀態 and picks 取消 from the list; the list of cancel reasons follows
    // at once, and a reason is picked, or the clerk clicks "&Y確認" while that list is still open.
    // The mouse button of the double-click comes up while the list is open (a person's hand is
    // slower than the window). That click on "&Y確認" stores the cancellation: no click is lost to
    // the lists.
    void cancelReasonPickKeepsConfirmClick_data()
    {
        QTest::addColumn<bool>("pickReason");
        QTest::newRow("a reason picked, then 確認") << true;
        QTest::newRow("確認 while the reason list is open") << false;
    }
    void cancelReasonPickKeepsConfirmClick()
    {
        QFETCH(bool, pickReason);
        auto w = openWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QString code = addBooking(*w, kHall, QStringLiteral("18:00"), QStringLiteral("已訂"), QDate(2031, 6, 21));
        QVERIFY2(!code.isEmpty(), qPrintable(w->message()));
        w->GetRecDetail(code, QString(), QString());
        w->cmdUpdate_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));

        QLineEdit *status = field(*w, "txtRsvType");
        auto *ok = w->control<QPushButton>("cmdExec");
        QWindow *win = w->windowHandle();
        const QPoint at = status->mapTo(w.get(), status->rect().center());
        QStringList picked;
        int lists = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto *pick = qobject_cast<frmCombo *>(openModalWindow());
            if (!pick || !pick->isVisible() || lists >= 2)
                return;
            if (lists++ == 0)
                systemMouse(win, at, QEvent::MouseButtonRelease);   // the double-click's button comes up
            if (lists == 2 && !pickReason) {
                systemClick(ok, ok->rect().center());
                if (pick->isVisible())
                    pick->hide();   // a list the click did not close: the test fails below, it does not hang
                return;
            }
            const QString want = lists == 1 ? QStringLiteral("取消") : QStringLiteral("預算考量");
            if (clickPickRow(pick, want))
                picked << want;
            if (pick->isVisible())
                pick->hide();   // a list its click did not close: the test fails below, it does not hang
        });
        poll.start(10);
        dialogs->realPicks = true;
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
        systemMouse(win, at, QEvent::MouseButtonPress);
        systemMouse(win, at, QEvent::MouseButtonRelease);
        systemMouse(win, at, QEvent::MouseButtonPress);   // the double-click: the lists open here
        dialogs->realPicks = false;
        poll.stop();
        QCOMPARE(lists, 2);
        QCOMPARE(status->text(), QStringLiteral("取消"));
        const QString reason = field(*w, "txtCancelRmk")->text();
        if (pickReason) {
            QCOMPARE(picked, (QStringList{QStringLiteral("取消"), QStringLiteral("預算考量")}));
            QVERIFY(!reason.isEmpty());
            QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
            systemClick(ok, ok->rect().center());
        } else {
            QCOMPARE(picked, QStringList{QStringLiteral("取消")});
            QVERIFY(reason.isEmpty());
            QCOMPARE(w->mode(), FormMode::Update);   // the click goes on once the double-click is done
        }
        QTRY_VERIFY2(w->mode() == FormMode::Browse, qPrintable(w->message()));
        QCOMPARE(stored("RsvType", code).toString(), QStringLiteral("取消"));
        QCOMPARE(stored("CancelRmk", code).toString(), reason);
    }

    // The panel under the commands tells the outcome of the last command only: a save stopped at
    // a question, or a delete the clerk declines, leaves no earlier text behind.
    void noStaleMessageAfterStoppedCommand()
    {
        auto w = openWindow();
        const QDate day(2031, 6, 20);
        const QString held = addBooking(*w, kHall, QStringLiteral("18:00"), QStringLiteral("已訂"), day);
        QVERIFY2(!held.isEmpty(), qPrintable(w->message()));
        QVERIFY(w->message().startsWith(LocalMsg(QStringLiteral("ADDED"))));

        // A declined delete: the booking stays, the earlier "新增" text goes.
        dialogs->sureAnswers = {false};
        w->cmdDelete_Click();
        QCOMPARE(count("RSVBOOK", held), 1);
        QCOMPARE(w->message(), QString());

        // A second booking of the taken slot: a mistyped end first (told on the panel), then
        // the clerk declines to store it over the booking that holds the hall.
        QVERIFY(fillNew(*w, kHall, QStringLiteral("18:00"), QStringLiteral("候補"), day));
        type(*w, "txtTimeE", QStringLiteral("99:99"));
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::AddNew);
        const QString told = w->message();
        QVERIFY(!told.isEmpty());
        type(*w, "txtTimeE", QStringLiteral("2130"));
        dialogs->asked.clear();
        dialogs->sureAnswers = {false};
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::AddNew);
        QVERIFY(!dialogs->askedOf(QStringLiteral("sure")).isEmpty());   // the question was asked and declined
        QVERIFY2(w->message().isEmpty(), qPrintable(w->message()));
        w->cmdCancel_Click();
    }

    // The booking page keeps its panes where they are from one booking to the next: a booking
    // with long names, a long title and long department notes moves no pane and no box.
    void pageKeepsLayoutBetweenBookings()
    {
        auto w = openWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QDate day(2031, 6, 22);
        const QString plain = addBooking(*w, kHall, QStringLiteral("12:00"), QStringLiteral("已訂"), day);
        QVERIFY2(!plain.isEmpty(), qPrintable(w->message()));
        QVERIFY(fillNew(*w, kHall, QStringLiteral("18:00"), QStringLiteral("已訂"), day));
        const QString lengthy = QStringLiteral("台北市信義區松仁路國際會議中心聯合年度表揚暨春酒餐會籌備委員會");
        type(*w, "txtTitlePrint", lengthy + lengthy);
        type(*w, "txtCorpName", lengthy);
        type(*w, "txtContact", QStringLiteral("歐陽明月"));
        for (int i = 0; i < 3; ++i) {
            dialogs->pickAnswers << ScriptedDialogs::PickAnswer::atRow(i);
            w->bookingPage()->notes()->cmdAddDeptNote_Click();
        }
        FlexGrid *notes = w->control<FlexGrid>("fgDeptNote");
        QCOMPARE(notes->rows(), 4);
        for (int r = 1; r < notes->rows(); ++r) {
            notes->setTextMatrix(r, NoteDeptRmk, lengthy + lengthy);
            notes->setTextMatrix(r, NoteRemark, lengthy);
        }
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::Browse);
        const QString busy = field(*w, "txtRsvCode")->text();
        QCOMPARE(count("DEPTNOTE", busy), 3);

        const char *parts[] = {"elaMain", "vsIndexTab1", "vsIndexTab2", "fgDeptNote", "fgRsvRent", "txtTitlePrint", "txtCorpName",
                               "txtBookDate", "txtRsvType"};
        auto geometry = [&](const QString &code, const QString &shot) {
            w->GetRecDetail(code, QString(), QString());
            w->pages()->setCurrentIndex(fmQMP460::PageBooking);
            w->bookingPage()->childTabs()->setCurrentWidget(w->bookingPage()->notes());
            QApplication::processEvents();
            QStringList out;
            if (!w->grab().save(shots + QStringLiteral("/fmQMP460Save_layout_") + shot + QStringLiteral(".png")))
                out << QStringLiteral("no picture of ") + shot;
            for (const char *name : parts) {
                const QWidget *c = w->findChild<QWidget *>(QString::fromLatin1(name));
                const QRect r(c->mapTo(w.get(), QPoint(0, 0)), c->size());
                out << QStringLiteral("%1 %2,%3 %4x%5").arg(QLatin1String(name)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            }
            return out;
        };
        const QStringList first = geometry(plain, QStringLiteral("plain"));
        // Without notes, 事項 is still wide enough for a line of a note to be typed into.
        QVERIFY(notes->view()->columnWidth(NoteDeptRmk) >= notes->fontMetrics().horizontalAdvance(QString(12, QChar(0x4E8B))));
        const QStringList second = geometry(busy, QStringLiteral("busy"));
        QCOMPARE(second, first);
        // Long texts show their beginning, not the end they were typed to.
        for (const char *name : {"txtTitlePrint", "txtCorpName"}) {
            QLineEdit *e = field(*w, name);
            QVERIFY2(e->text().startsWith(lengthy) && e->cursorPosition() == 0, name);
        }
        QCOMPARE(geometry(plain, QStringLiteral("plainAgain")), first);
    }

    // At the window's own size, the line between the field tabs and the child tabs stays where it
    // is from a stored booking being changed (列印確認單 shown on the dish tab) to a new booking
    // started on the day grid (列印確認單 hidden), and back.
    void pageKeepsSplitFromChangeToNew_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("costSheet");
        QTest::newRow("sales") << QStringLiteral("SALES") << false;
        // A site with the stock database offers its cost-sheet holders 列印成本單 beside
        // 列印確認單 (the button is shown here as InitForm shows it there).
        QTest::newRow("with 列印成本單") << QStringLiteral("ADMIN") << true;
    }
    void pageKeepsSplitFromChangeToNew()
    {
        QFETCH(QString, group);
        QFETCH(bool, costSheet);
        auto w = testdb::OpenDeskWindow(group, QStringLiteral("Y"));
        if (costSheet)
            w->control<QPushButton>("cmdPrintCost")->show();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const int width = w->width();
        const QDate day(2031, 6, group == u"ADMIN" ? 24 : 23);
        const QString code = addBooking(*w, kHall, QStringLiteral("12:00"), QStringLiteral("已訂"), day);
        QVERIFY2(!code.isEmpty(), qPrintable(w->message()));
        auto *eventOrder = w->control<QPushButton>("cmdPrintEO");
        auto split = [&](const char *shot) {
            w->pages()->setCurrentIndex(fmQMP460::PageBooking);
            w->bookingPage()->childTabs()->setCurrentIndex(1);
            QTest::qWait(100);   // the layout settles as the window shows it
            w->grab().save(shots + QStringLiteral("/fmQMP460Save_split_%1_%2.png").arg(group, QLatin1String(shot)));
            QStringList out;
            for (const char *name : {"vsIndexTab2", "vsIndexTab1"}) {
                const QWidget *c = w->findChild<QWidget *>(QString::fromLatin1(name));
                out << QStringLiteral("%1 x=%2 w=%3").arg(QLatin1String(name)).arg(c->mapTo(w.get(), QPoint(0, 0)).x()).arg(c->width());
            }
            return out;
        };
        w->GetRecDetail(code, QString(), QString());
        w->cmdUpdate_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        const QStringList changing = split("change");
        QVERIFY(eventOrder->isVisible());
        w->cmdCancel_Click();
        QVERIFY(fillNew(*w, kHall, QStringLiteral("18:00"), QStringLiteral("已訂"), day));
        const QStringList adding = split("new");
        QVERIFY(!eventOrder->isVisible());
        QCOMPARE(w->control<QPushButton>("cmdPrintCost")->isVisible(), costSheet);
        QCOMPARE(w->width(), width);
        QCOMPARE(adding, changing);
        w->cmdCancel_Click();
        w->GetRecDetail(code, QString(), QString());
        w->cmdUpdate_Click();
        QCOMPARE(split("changeAgain"), changing);
        // Every button of the dish tab lies inside it.
        const QWidget *tab = w->bookingPage()->childTabs();
        for (const QPushButton *b : tab->findChildren<QPushButton *>())
            if (b->isVisible())
                QVERIFY2(tab->rect().contains(QRect(b->mapTo(tab, QPoint(0, 0)), b->size())), qPrintable(b->text()));
        w->cmdCancel_Click();
    }

    void deleteRemovesEverything()
    {
        auto w = openWindow();
        const QString code = addBooking(*w, kHall, QStringLiteral("12:00"));
        QVERIFY2(!code.isEmpty(), qPrintable(w->message()));
        const int listed = w->resultList()->rows();
        dialogs->sureAnswers = {false};
        w->cmdDelete_Click();
        QCOMPARE(count("RSVBOOK", code), 1);   // "取消" keeps it
        dialogs->sureAnswers = {true};
        w->cmdDelete_Click();
        for (const char *t : {"RSVBOOK", "RSVTRITEM", "RSVRENT", "DEPTNOTE"})
            QVERIFY2(count(t, code) == 0, t);
        QCOMPARE(w->resultList()->rows(), listed - 1);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ActionID = ? AND LogMsg = ?"), {code, QStringLiteral("刪除")}).toInt(), 1);
    }

    void bookingDeletedElsewhere()
    {
        auto w = openWindow();
        const QString code = addBooking(*w, kHall, QStringLiteral("12:00"));
        QVERIFY2(!code.isEmpty(), qPrintable(w->message()));
        // Gone before the change begins.
        gvCnn.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE RsvCode = ?"), {code});
        w->cmdUpdate_Click();
        QCOMPARE(w->mode() == FormMode::Update, false);
        QVERIFY(dialogs->asked.last().text.contains(QStringLiteral("其他工作站刪除")));
        QCOMPARE(w->resultList()->textMatrix(w->resultList()->row(), 1) == code, false);
        // Gone while it is edited.
        const QString code2 = addBooking(*w, kHall, QStringLiteral("12:00"));
        QVERIFY2(!code2.isEmpty(), qPrintable(w->message()));
        w->cmdUpdate_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        gvCnn.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE RsvCode = ?"), {code2});
        type(*w, "txtAmt", QStringLiteral("21000"));
        w->cmdExec_Click();
        QVERIFY(dialogs->asked.last().text.contains(QStringLiteral("其他工作站刪除")));
        QVERIFY(w->mode() != FormMode::Update);
        QCOMPARE(count("RSVBOOK", code2), 0);
        gvCnn.exec(QStringLiteral("DELETE FROM RSVTRITEM WHERE RsvCode IN (?, ?)"), {code, code2});
    }

    void badInputIsNamed()
    {
        auto w = openWindow();
        FlexGrid *g = dayGrid(*w);
        w->calendarPages()->fgList_DblClick(hallRow(g, kHall), slotCol(g, QStringLiteral("12:00")));
        QCOMPARE(w->mode(), FormMode::AddNew);
        type(*w, "txtRsvType", QStringLiteral("已訂"));
        type(*w, "txtFuncType", QStringLiteral("婚宴"));
        type(*w, "txtRsvDate", QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
        type(*w, "txtAmt", QStringLiteral("20000"));
        type(*w, "txtRsvCount", QStringLiteral("30"));
        type(*w, "txtRsvName", QStringLiteral("王業務"));
        type(*w, "txtContact", QStringLiteral("王大明"));
        const qint64 before = gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toLongLong();
        struct Case { const char *field; QString text; const char *said; };
        const Case cases[] = {
            {"txtTitlePrint", QString(256, QChar(u'宴')), "宴會名稱/活動名稱 最多 255 個字"},
            {"txtTel", QString(51, QLatin1Char('9')), "電   話 最多 50 個字"},
            {"txtTimeE", QStringLiteral("2360"), "分鐘必需為在0-59之間"},
            {"txtTimeE", QStringLiteral("2500"), "小時必需為在0-23之間"},
        };
        for (const Case &c : cases) {
            type(*w, "txtTitlePrint", QStringLiteral("王陳聯姻"));
            type(*w, "txtTel", QString());
            type(*w, "txtTimeE", QStringLiteral("21:30"));
            type(*w, c.field, c.text);
            dialogs->asked.clear();
            w->cmdExec_Click();
            QCOMPARE(w->mode(), FormMode::AddNew);
            QVERIFY2(w->message().contains(QString::fromUtf8(c.said)), qPrintable(w->message()));
        }
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toLongLong(), before);
        // A dish the table cannot hold rolls the whole save back: no booking, no customer row.
        type(*w, "txtTitlePrint", QStringLiteral("王陳聯姻"));
        type(*w, "txtTel", QString());
        type(*w, "txtTimeE", QStringLiteral("14:00"));
        type(*w, "txtCustNo", QStringLiteral("C777"));
        type(*w, "txtCorpName", QStringLiteral("新客戶"));
        uiMenuPage::SetRows(w->control<FlexGrid>("fg1"), {menu::MakeDishRow({"1", QString(101, QChar(u'菜'))})});
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::AddNew);
        QVERIFY2(w->message().startsWith(LocalMsg(QStringLiteral("ErrorIO"))) && w->message().contains(QStringLiteral("ItemName")),
                 qPrintable(w->message()));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toLongLong(), before);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM CUST WHERE CustNO = ?"), {QStringLiteral("C777")}).toInt(), 0);
        w->cmdCancel_Click();
    }

    void freeCellNeedsAddRight()
    {
        auto w = openWindow(QStringLiteral("N"));
        FlexGrid *g = dayGrid(*w);
        w->calendarPages()->fgList_DblClick(hallRow(g, QStringLiteral("玫瑰廳")), slotCol(g, QStringLiteral("18:00")));
        QVERIFY(w->mode() != FormMode::AddNew);
        QCOMPARE(dialogs->asked.last().text, QStringLiteral("無新增訂席紀錄的權限"));
        QCOMPARE(w->pages()->currentIndex(), int(fmQMP460::PageDay));
    }

    void bookingTabFromDayGrid()
    {
        auto w = openWindow();
        FlexGrid *g = dayGrid(*w);
        // No cell picked yet: the day page stays.
        w->pages()->setCurrentIndex(fmQMP460::PageBooking);
        QCOMPARE(w->pages()->currentIndex(), int(fmQMP460::PageDay));
        QCOMPARE(w->message(), QStringLiteral("請選擇一個廳別"));
        // A picked free cell: the tab acts as a double-click on it.
        g->setRow(hallRow(g, QStringLiteral("金龍廳")));
        g->setCol(slotCol(g, QStringLiteral("18:00")));
        emit g->clicked();
        w->pages()->setCurrentIndex(fmQMP460::PageBooking);
        QCOMPARE(w->pages()->currentIndex(), int(fmQMP460::PageBooking));
        QCOMPARE(w->mode(), FormMode::AddNew);
        QCOMPARE(field(*w, "txtTblName")->text(), QStringLiteral("金龍廳"));
        QCOMPARE(field(*w, "txtTimeB")->text(), QStringLiteral("18:00"));
        w->cmdCancel_Click();
        // The hall's name picked: a booking of the hall without a time slot.
        g = dayGrid(*w);
        g->setRow(hallRow(g, QStringLiteral("金龍廳")));
        g->setCol(0);
        emit g->clicked();
        w->pages()->setCurrentIndex(fmQMP460::PageBooking);
        QCOMPARE(w->mode(), FormMode::AddNew);
        QCOMPARE(field(*w, "txtTblName")->text(), QStringLiteral("金龍廳"));
        QVERIFY(field(*w, "txtTimeB")->text().isEmpty() && field(*w, "txtTimeCode")->text().isEmpty());
        w->cmdCancel_Click();
    }

    void freeCellUnderBookedParent()
    {
        // The ballroom is booked in the evening: its partition's free evening cell starts nothing.
        auto w = openWindow();
        const QString code = addBooking(*w, QStringLiteral("國際廳"), QStringLiteral("18:00"));
        QVERIFY2(!code.isEmpty(), qPrintable(w->message()));
        dialogs->asked.clear();
        FlexGrid *g = dayGrid(*w);
        w->calendarPages()->fgList_DblClick(hallRow(g, QStringLiteral("國際A1廳")), slotCol(g, QStringLiteral("18:00")));
        QVERIFY(w->mode() != FormMode::AddNew);
        QVERIFY(dialogs->asked.last().text.endsWith(QStringLiteral("主廳同時段已有訂位")));
        // At noon the partition is free: a new booking with the slot's defaults.
        w->calendarPages()->fgList_DblClick(hallRow(g, QStringLiteral("國際A1廳")), slotCol(g, QStringLiteral("12:00")));
        QCOMPARE(w->mode(), FormMode::AddNew);
        QCOMPARE(w->pages()->currentIndex(), int(fmQMP460::PageBooking));
        QCOMPARE(field(*w, "txtTblName")->text(), QStringLiteral("國際A1廳"));
        QCOMPARE(field(*w, "txtTimeB")->text(), QStringLiteral("12:00"));
        QCOMPARE(field(*w, "txtTimeCode")->text(), QStringLiteral("1"));
        QCOMPARE(DBDateSave(field(*w, "txtBookDate")->text()), kDay.toString(QStringLiteral("yyyy/MM/dd")));
        QVERIFY(w->grab().save(shots + QStringLiteral("/fmQMP460Save_new.png")));
        w->cmdCancel_Click();
        // The day grid's family check sees the ballroom from a sub-partition.
        QVERIFY(!w->calendarPages()->CheckDup(kDay, QStringLiteral("國際A2廳"), QStringLiteral("19:00"), QStringLiteral("20:00"), 0));
        QVERIFY(w->calendarPages()->CheckDup(kDay, QStringLiteral("金龍廳"), QStringLiteral("19:00"), QStringLiteral("20:00"), 0));
    }

    void holdOverBookedHallIsStored()
    {
        // "保留" over a booked booking of the same hall is let through by the checks; the save's own
        // re-check accepts the holder that was there before the checks and stores it.
        auto w = openWindow();
        const QString booked = addBooking(*w, QStringLiteral("翡翠廳"), QStringLiteral("18:00"));
        QVERIFY2(!booked.isEmpty(), qPrintable(w->message()));
        const QString held = addBooking(*w, QStringLiteral("翡翠廳"), QStringLiteral("18:00"), QStringLiteral("保留"));
        QVERIFY2(!held.isEmpty() && held != booked, qPrintable(w->message()));
        QCOMPARE(stored("RsvType", held).toString(), QStringLiteral("保留"));
    }

    // "保留" over a booked booking of the same partition passes the checks without a question. While
    // this desk draws the number, another desk books the partition's parent hall at that time: the
    // save's own re-check runs the whole family rule, accepts nothing there, and refuses.
    void holdRefusedWhenParentBookedMeanwhile()
    {
        const QDate day(2031, 6, 3);
        const QString part = QStringLiteral("國際A1廳");
        auto w = openWindow();
        const QString booked = addBooking(*w, part, QStringLiteral("12:00"), QStringLiteral("已訂"), day);
        QVERIFY2(!booked.isEmpty(), qPrintable(w->message()));
        QVERIFY(fillNew(*w, part, QStringLiteral("12:00"), QStringLiteral("保留"), day));
        armOtherDesk(QStringLiteral("203106-9001"), day, QStringLiteral("國際A廳"), QStringLiteral("已訂"), QStringLiteral("12:30"),
                     QStringLiteral("13:30"));
        struct Disarm { ~Disarm() { disarmOtherDesk(); } } disarm;
        const int before = gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK WHERE BookDate = ?"), {day}).toInt();
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::AddNew);
        QVERIFY2(stored("RsvCode", QStringLiteral("203106-9001")).isValid(), "the other desk's booking was not made");
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK WHERE BookDate = ?"), {day}).toInt(), before + 1);
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().text, QStringLiteral("該廳已有已訂的資料,訂席編號:203106-9001"));
        w->cmdCancel_Click();
    }

    // The copy path of a fault the other saves share: a wait-listed booking holds nothing, so it
    // never stops a change of the booking that holds the slot; a booking that holds it is named with
    // its status.
    void waitListedNeverBlocks()
    {
        const QDate day(2031, 6, 4);
        auto w = openWindow();
        const QString booked = addBooking(*w, kHall, QStringLiteral("18:00"), QStringLiteral("已訂"), day);
        QVERIFY2(!booked.isEmpty(), qPrintable(w->message()));
        insertBooking(QStringLiteral("203106-9002"), day, kHall, QStringLiteral("候補"), QStringLiteral("16:00"), QStringLiteral("20:00"));
        w->GetRecDetail(booked, QString(), QString());
        w->cmdUpdate_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        type(*w, "txtRsvCount", QStringLiteral("31"));
        dialogs->asked.clear();
        w->cmdExec_Click();
        QVERIFY2(w->mode() == FormMode::Browse, qPrintable(w->message()));
        QCOMPARE(Val(stored("RsvCount", booked)), 31.0);
        QVERIFY(dialogs->askedOf(QStringLiteral("sure")).isEmpty());
        // A confirmed booking is named as what it is.
        gvCnn.exec(QStringLiteral("UPDATE RSVBOOK SET RsvType = '確認' WHERE RsvCode = ?"), {QStringLiteral("203106-9002")});
        w->cmdUpdate_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        type(*w, "txtRsvCount", QStringLiteral("32"));
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().text, QStringLiteral("該廳已有確認的資料,訂席編號:203106-9002"));
        w->cmdCancel_Click();
    }

    // Another desk moves the booking after it was shown here: "&U修正" reads it again first and says
    // so, and the change made then keeps the move.
    void changedSinceShownIsReloaded()
    {
        const QDate day(2031, 6, 5), moved(2031, 6, 12);
        auto w = openWindow();
        const QString code = addBooking(*w, kHall, QStringLiteral("12:00"), QStringLiteral("已訂"), day);
        QVERIFY2(!code.isEmpty(), qPrintable(w->message()));
        w->GetRecDetail(code, QString(), QString());
        QCOMPARE(DBDateSave(field(*w, "txtBookDate")->text()), day.toString(QStringLiteral("yyyy/MM/dd")));
        {
            // The other desk: its own window, its own user, its day grid's "換日-同時段".
            gvUserID = QStringLiteral("sales2");
            auto other = openWindow();
            gvUserID = QStringLiteral("sales2");
            FlexGrid *g = dayGrid(*other, day);
            auto *mirror = other->control<FlexGrid>("fgList2");
            const int row = hallRow(g, kHall), col = slotCol(g, QStringLiteral("12:00"));
            QCOMPARE(mirror->textMatrix(row, col), code);
            g->setCurrentCell(row, col);
            dialogs->dateAnswers << moved.toString(QStringLiteral("yyyy/MM/dd"));
            other->calendarPages()->dayCommands()->cmdChgDate_Click();
            gvUserID = QStringLiteral("sales1");
        }
        QCOMPARE(DateValue(stored("BookDate", code)).date(), moved);
        QCOMPARE(stored("UpdUserID", code).toString(), QStringLiteral("sales2"));
        dialogs->asked.clear();
        w->cmdUpdate_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        const auto told = dialogs->askedOf(QStringLiteral("sure"));
        QVERIFY(!told.isEmpty());
        QVERIFY2(told.last().text.contains(QStringLiteral("重新讀取")) && told.last().text.contains(QStringLiteral("sales2")),
                 qPrintable(told.last().text));
        QCOMPARE(DBDateSave(field(*w, "txtBookDate")->text()), moved.toString(QStringLiteral("yyyy/MM/dd")));
        type(*w, "txtRsvCount", QStringLiteral("31"));
        w->cmdExec_Click();
        QVERIFY2(w->mode() == FormMode::Browse, qPrintable(w->message()));
        QCOMPARE(DateValue(stored("BookDate", code)).date(), moved);
        QCOMPARE(Val(stored("RsvCount", code)), 31.0);
        QCOMPARE(stored("UpdUserID", code).toString(), QStringLiteral("sales1"));
    }

    // A booking whose contact data are hidden from the user, shown in the order of "&Q查詢" (the list
    // loaded, its first row shown, then browse mode): "&U修正" stays off and is refused when driven.
    void maskedBookingCannotBeChanged()
    {
        const QDate day(2031, 6, 6);
        auto w = openWindow();
        const QString code = addBooking(*w, kHall, QStringLiteral("12:00"), QStringLiteral("已訂"), day);
        QVERIFY2(!code.isEmpty(), qPrintable(w->message()));
        gvCnn.exec(QStringLiteral("UPDATE RSVBOOK SET Tel = '0912345678', Email = 'wang@example.com' WHERE RsvCode = ?"), {code});
        SetParamValue("CustApp", "WEDDING");
        SetParamValue("NOSHOWAMT", "Y");
        struct Restore { ~Restore() { gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID IN ('CustApp', 'NOSHOWAMT')")); } } restore;
        auto masked = openWindow();
        QVERIFY(masked->policy().hidesAmounts());
        QVERIFY(masked->ShowResultList(QStringLiteral(" Where RsvCode = ? Order By RNo "), {code}));
        masked->SetBrowseMode();
        QCOMPARE(field(*masked, "txtTel")->text(), QString());
        QVERIFY(!masked->control("cmdUpdate")->isEnabled());
        dialogs->asked.clear();
        masked->cmdUpdate_Click();
        QCOMPARE(masked->mode(), FormMode::Browse);
        QVERIFY(!dialogs->askedOf(QStringLiteral("sure")).isEmpty());
        masked->cmdExec_Click();
        QCOMPARE(stored("Tel", code).toString(), QStringLiteral("0912345678"));
        QCOMPARE(stored("Email", code).toString(), QStringLiteral("wang@example.com"));
    }

    // A date or number mistyped and not left before "&Y確認": refused with the leave message, the
    // focus in the box, nothing stored. A number box without a leave rule is refused by the writer.
    void mistypedBoxesAreRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("focus");
        QTest::newRow("banquet date") << "txtBookDate" << "2031/02/30" << IDMSG(QStringLiteral("ErrorDate")) << true;
        QTest::newRow("contact date") << "txtTakeDate" << "2031/13/01" << IDMSG(QStringLiteral("ErrorDate")) << true;
        QTest::newRow("meal fee") << "txtFeeA" << "abc" << "餐費(位)一定要是數字" << true;
        QTest::newRow("end 99:99") << "txtTimeE" << "99:99" << "小時必需為在0-23之間" << true;
        QTest::newRow("end 1830:") << "txtTimeE" << "1830:" << "時間必需為四碼數字" << true;
        QTest::newRow("deposit, no leave rule") << "txtDownPay" << "abc" << "DownPay" << false;
    }
    void mistypedBoxesAreRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QFETCH(bool, focus);
        const QDate day(2031, 6, 7);
        auto w = openWindow();
        w->show();
        QVERIFY(fillNew(*w, kHall, QStringLiteral("12:00"), QStringLiteral("已訂"), day));
        type(*w, box.toLatin1().constData(), typed);
        const qint64 before = gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toLongLong();
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::AddNew);
        QVERIFY2(w->message().contains(said), qPrintable(w->message()));
        if (focus)
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(field(*w, box.toLatin1().constData())));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toLongLong(), before);
        QCOMPARE(dialogs->inTransaction, 0);
        w->cmdCancel_Click();
    }

    // The group's bookings follow a change of status: one already cancelled keeps its own, one whose
    // slot another booking holds stays waiting and is named, one with a free slot follows.
    void statusFollowsGroupChecked()
    {
        const QDate day(2031, 6, 8);
        auto w = openWindow();
        const QString main = addBooking(*w, kHall, QStringLiteral("18:00"), QStringLiteral("已訂"), day);
        QVERIFY2(!main.isEmpty(), qPrintable(w->message()));
        insertBooking(QStringLiteral("203106-9003"), day, QStringLiteral("玫瑰廳"), QStringLiteral("已訂"), QStringLiteral("17:00"),
                      QStringLiteral("20:00"));
        insertBooking(main + QStringLiteral("-1"), day, QStringLiteral("玫瑰廳"), QStringLiteral("候補"), QStringLiteral("18:00"),
                      QStringLiteral("21:30"));
        insertBooking(main + QStringLiteral("-2"), day, QStringLiteral("珍珠廳"), QStringLiteral("候補"), QStringLiteral("18:00"),
                      QStringLiteral("21:30"));
        insertBooking(main + QStringLiteral("-3"), QDate(2009, 12, 12), QStringLiteral("蘭花廳"), QStringLiteral("取消"),
                      QStringLiteral("18:00"), QStringLiteral("21:30"));
        w->GetRecDetail(main, QString(), QString());
        w->cmdUpdate_Click();
        type(*w, "txtRsvType", QStringLiteral("確認"));
        dialogs->asked.clear();
        w->cmdExec_Click();
        QVERIFY2(w->mode() == FormMode::Browse, qPrintable(w->message()));
        QCOMPARE(stored("RsvType", main).toString(), QStringLiteral("確認"));
        QCOMPARE(stored("RsvType", main + QStringLiteral("-1")).toString(), QStringLiteral("候補"));
        QCOMPARE(stored("RsvType", main + QStringLiteral("-2")).toString(), QStringLiteral("確認"));
        QCOMPARE(stored("UpdUserID", main + QStringLiteral("-2")).toString(), QStringLiteral("sales1"));
        QCOMPARE(stored("RsvType", main + QStringLiteral("-3")).toString(), QStringLiteral("取消"));
        QCOMPARE(DateValue(stored("BookDate", main + QStringLiteral("-3"))).date(), QDate(2009, 12, 12));
        const auto told = dialogs->askedOf(QStringLiteral("sure"));
        QVERIFY(!told.isEmpty());
        QVERIFY2(told.last().text.contains(main + QStringLiteral("-1 (203106-9003)")), qPrintable(told.last().text));
    }

    // The special note typed beside the dishes is the booking's special note; both boxes show it.
    // A booking without a customer number keeps no customer row.
    void specialNoteBesideDishesIsStored()
    {
        const QDate day(2031, 6, 9);
        auto w = openWindow();
        QVERIFY(fillNew(*w, kHall, QStringLiteral("12:00"), QStringLiteral("已訂"), day));
        type(*w, "txtCorpName", QStringLiteral("無編號客戶"));
        w->cmdExec_Click();
        QVERIFY2(w->mode() == FormMode::Browse, qPrintable(w->message()));
        const QString code = field(*w, "txtRsvCode")->text();
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM CUST WHERE CustName = ?"), {QStringLiteral("無編號客戶")}).toInt(), 0);
        w->GetRecDetail(code, QString(), QString());
        w->cmdUpdate_Click();
        w->pages()->setCurrentIndex(fmQMP460::PageMenu);
        QCOMPARE(w->pages()->currentIndex(), int(fmQMP460::PageMenu));
        auto *besideDishes = w->menuPage()->findChild<QLineEdit *>(QStringLiteral("txtSpecRmk"));
        besideDishes->setText(QStringLiteral("主桌素食三位"));
        w->cmdExec_Click();
        QVERIFY2(w->mode() == FormMode::Browse, qPrintable(w->message()));
        QCOMPARE(stored("SpecialNote", code).toString(), QStringLiteral("主桌素食三位"));
        w->GetRecDetail(code, QString(), QString());
        QCOMPARE(field(*w, "txtSpecialNote")->text(), QStringLiteral("主桌素食三位"));
        QCOMPARE(besideDishes->text(), QStringLiteral("主桌素食三位"));
    }

    // A writer failing inside the save tells its reason after the roll-back, never while the
    // transaction is open, and no reason of an earlier failure is added to it.
    void writerFailureToldAfterRollback()
    {
        const QDate day(2031, 6, 10);
        auto w = openWindow();
        QVERIFY(fillNew(*w, kHall, QStringLiteral("12:00"), QStringLiteral("已訂"), day));
        uiMenuPage::SetRows(w->control<FlexGrid>("fg1"), {menu::MakeDishRow({"1", QString(101, QChar(u'菜'))})});
        gvMsg = QStringLiteral("上一次的錯誤");
        dialogs->inTransaction = 0;
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::AddNew);
        QCOMPARE(dialogs->inTransaction, 0);
        QVERIFY2(w->message().startsWith(LocalMsg(QStringLiteral("ErrorIO"))) && w->message().contains(QStringLiteral("ItemName")),
                 qPrintable(w->message()));
        QVERIFY2(!w->message().contains(QStringLiteral("上一次的錯誤")), qPrintable(w->message()));
        QVERIFY(!gvCnn.inTransaction());
        w->cmdCancel_Click();
    }
};

QTEST_MAIN(tst_fmQMP460Save)
#include "tst_fmQMP460Save.moc"
