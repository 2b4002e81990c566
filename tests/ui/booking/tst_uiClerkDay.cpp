// A banquet clerk's day at the desk, through the booking window's own commands in the order a
// clerk uses them, every question answered by the scripted dialog service and the database
// checked after every step: a new booking of a partition from a free cell of the day grid
// (dishes, equipment, a department note), the family rule seen from the ballroom, a query,
// a change below the hall's minimum spend approved with the supervisor's password, the event
// order, a copy to another hall, a copy to several days, a change of date and of hall, the
// status windows with their print previews (each button of a preview pressed as the window
// system delivers a click, so a preview blocked by the window that opened it is caught), a
// cancellation and a delete.
#include "DayGrid.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "demo/DemoTemplates.h"
#include "core/booking_items/DeptNotes.h"
#include "core/documents/WordDocument.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Launcher.h"
#include "core/booking_items/MenuItems.h"
#include "ModalRun.h"
#include "core/booking_items/RentItems.h"
#include "core/data/Schema.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "ui/booking/fmQMP460.h"
#include "ui/queries/fmQMP460Qry.h"
#include "ui/dialogs/frmPrint.h"
#include "ui/app/uiApplication.h"
#include "ui/booking/uiBookingPage.h"
#include "ui/booking/uiCalendarPages.h"
#include "ui/booking/uiDayCommands.h"
#include "ui/booking_items/uiDeptNoteTab.h"
#include "ui/booking/uiMenuPage.h"
#include "ui/booking/uiQueryButtons.h"
#include "ui/booking_items/uiRentTab.h"
#include "ui/queries/uiStatusFrame.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace qmp;

namespace {
// A day far from the demo bookings: its day grid starts empty.
const QDate kDay(2031, 6, 17);
const QString kPartition = QStringLiteral("國際A1廳");   // a partition of 國際A廳, itself part of 國際廳
const QString kBallroom = QStringLiteral("國際廳");
const QString kOtherHall = QStringLiteral("金龍廳");      // a hall without a family
const QString kMoveHall = QStringLiteral("鳳凰廳");

// Clicks a button as the window system delivers a click: through its window, so that a
// window blocked by a modal one never receives it.
void systemClick(QWidget *button)
{
    QWidget *top = button->window();
    QWindow *win = top->windowHandle();
    QVERIFY2(win, qPrintable(top->objectName()));
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, button->mapTo(top, button->rect().center()));
}
}

class tst_uiClerkDay : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    QStringList opened;
    QString shots;
    std::unique_ptr<fmQMP460> w;

    QLineEdit *field(const char *name) { return w->control<QLineEdit>(QString::fromLatin1(name)); }
    void type(const char *name, const QString &text) { field(name)->setText(text); }
    QVariant stored(const QString &column, const QString &code)
    {
        return gvCnn.scalar(QStringLiteral("SELECT %1 FROM RSVBOOK WHERE RsvCode = ?").arg(column), {code});
    }
    int count(const char *table, const QString &code)
    {
        return gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RsvCode = ?").arg(QString::fromLatin1(table)), {code}).toInt();
    }
    int logged(const QString &code, const QString &what)
    {
        return gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ActionID = ? AND LogMsg = ?"), {code, what}).toInt();
    }
    FlexGrid *showDay(const QDate &d)
    {
        type("textProcDate", DBDateDisp(QVariant(d)));
        if (w->pages()->currentIndex() == fmQMP460::PageDay)
            w->calendarPages()->DispTblBook(field("textProcDate")->text());
        else
            w->pages()->setCurrentIndex(fmQMP460::PageDay);
        return w->control<FlexGrid>("fgList");
    }
    int hallRow(FlexGrid *g, const QString &hall) { return daygrid::HallRow(g, hall); }
    int slotCol(FlexGrid *g, const QString &start) { return daygrid::SlotCol(g, start); }
    void shot(const QString &name) { QVERIFY(w->grab().save(shots + QStringLiteral("/clerkDay_") + name + QStringLiteral(".png"))); }

    // A status window opened by its button on the day page, really modal as at the desk; its
    // 列印 opens the preview, whose PDF and 離開 are pressed, then the window's own 離開.
    void statusWindowWithPreview(const char *button, const QString &pdf)
    {
        uiStatusFrame::execHook = nullptr;
        frmPrint::showHook() = nullptr;
        QString frameName, previewName;
        bool previewClosed = false, frameClosed = false, hung = false;
        ModalRun inner;
        // A preview that its buttons cannot reach stays open: closed here after a while, so that
        // the test fails instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if ((qobject_cast<frmPrint *>(t) || qobject_cast<uiStatusFrame *>(t)) && t->isVisible()) {
                    hung = true;
                    t->hide();
                }
        });
        guard.start(15000);
        const ModalRun outer = runModal([&] { w->control<QAbstractButton>(QString::fromLatin1(button))->click(); }, [&](QWidget *frame) {
            frameName = frame->objectName();
            auto *print = frame->findChild<QPushButton *>(QStringLiteral("cmdPrint"));
            QVERIFY(print);
            inner = runModal([&] { systemClick(print); }, [&](QWidget *preview) {
                previewName = preview->objectName();
                QVERIFY(preview->isVisible());
                QVERIFY2(preview->frameGeometry().width() <= preview->screen()->availableGeometry().width(),
                         qPrintable(QStringLiteral("%1 > %2, bar %3").arg(preview->frameGeometry().width()).arg(preview->screen()->availableGeometry().width())
                                        .arg(preview->minimumSizeHint().width())));
                // Every button of the bar lies inside the window (none cut off at the screen's edge).
                for (QPushButton *b : preview->findChildren<QPushButton *>())
                    if (b->isVisible())
                        QVERIFY2(preview->rect().contains(b->mapTo(preview, b->rect().bottomRight())), qPrintable(b->text()));
                QVERIFY(QTest::qWaitForWindowExposed(preview));
                QVERIFY(preview->grab().save(shots + QStringLiteral("/clerkDay_") + QString::fromLatin1(button) + QStringLiteral("_preview.png")));
                dialogs->fileAnswers << pdf;
                systemClick(preview->findChild<QPushButton *>(QStringLiteral("cmdPdf")));
                systemClick(preview->findChild<QPushButton *>(QStringLiteral("cmdExit")));
                previewClosed = preview->isHidden();
            });
            systemClick(frame->findChild<QPushButton *>(QStringLiteral("cmdExit")));
            frameClosed = frame->isHidden();
        });
        guard.stop();
        QVERIFY2(!hung, "a window stayed open: its buttons did not reach it");
        QVERIFY2(outer.shown && !outer.stuck, button);
        QVERIFY2(inner.shown && !inner.stuck, button);
        QVERIFY2(previewName == u"frmPrint" || previewName == u"frmVSPBlank", qPrintable(previewName));
        QVERIFY2(previewClosed, "the preview's 離開 reached it");
        QVERIFY2(frameClosed, button);
        QVERIFY2(QFile(pdf).size() > 1000, qPrintable(pdf));
    }

private slots:
    void initTestCase()
    {
        testdb::StartWindowTest();
        dialogs = InstallScriptedDialogs();
        SetLauncherService(std::make_unique<RecordingLauncher>(&opened));
        shots = testdb::ShotsFolder();
        testdb::DemoDesk desk;
        desk.templates = true;
        QMP_OPEN_DEMO_DESK(desk);
        // The site's rights database with the demo users: the supervisor approves with "admin460".
        const QString rights = testdb::NewDatabase(testdb::RunKind());
        QVERIFY(!rights.isEmpty());
        {
            DbConn c(QStringLiteral("tst_uiClerkDay_rights"));
            QVERIFY(c.open(rights, true));
            CreateSchema(c, SchemaSet::Rights);
            FillDemoRights(c);
        }
        gvMenuCntStr = rights;
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK WHERE BookDate >= ? AND BookDate <= ?"),
                              {kDay.addDays(-1), kDay.addDays(10)}).toInt(), 0);
    }
    void cleanupTestCase()
    {
        uiStatusFrame::execHook = nullptr;
        frmPrint::showHook() = nullptr;
        w.reset();
    }

    void clerksDay()
    {
        gvGrpID = QStringLiteral("SALES");
        gvAFlag = QStringLiteral("Y");
        gvUserID = QStringLiteral("sales1");
        w = std::make_unique<fmQMP460>();
        QVERIFY(w->InitForm());
        w->resize(1280, 860);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));

        // ---- a new booking of a partition from a free evening cell ----
        FlexGrid *g = showDay(kDay);
        const int row = hallRow(g, kPartition), col = slotCol(g, QStringLiteral("18:00"));
        QVERIFY(row > 0 && col > 1);
        w->calendarPages()->fgList_DblClick(row, col);
        QCOMPARE(w->mode(), FormMode::AddNew);
        QCOMPARE(field("txtTblName")->text(), kPartition);
        QCOMPARE(field("txtRsvName")->text(), QStringLiteral("sales1"));   // the clerk is on the sales list
        type("txtTimeE", QStringLiteral("2130"));
        type("txtRsvType", QStringLiteral("已訂"));
        type("txtFuncType", QStringLiteral("婚宴"));
        type("txtRsvDate", DBDateDisp(QVariant(QDate::currentDate())));
        type("txtAmt", QStringLiteral("60000"));
        type("txtServiceRate", QStringLiteral("10%"));   // as the code list holds it
        type("txtRsvCount", QStringLiteral("30"));
        type("txtCorpName", QStringLiteral("林府"));
        type("txtContact", QStringLiteral("林大同"));
        type("txtTel", QStringLiteral("02-2345-6789"));
        type("txtTitlePrint", QStringLiteral("林陳聯姻喜宴"));
        uiMenuPage::SetRows(w->control<FlexGrid>("fg1"), {menu::MakeDishRow({"1", "四喜拼盤", "", "", "S1", "K1", "D01"}),
                                                           menu::MakeDishRow({"2", "佛跳牆", "", "", "2", "K2", "D03"})});
        // The equipment window's pick: the first item of the catalogue.
        w->bookingPage()->rent()->pickEquipment = [](const std::vector<EqptPickItem> &items, QString &c, QString &n) {
            if (items.empty())
                return false;
            c = items.front().code;
            n = items.front().name;
            return true;
        };
        w->bookingPage()->rent()->cmdAddItem_Click();
        QCOMPARE(w->control<FlexGrid>("fgRsvRent")->rows(), 2);
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::atRow(0);
        w->bookingPage()->notes()->cmdAddDeptNote_Click();
        FlexGrid *notes = w->control<FlexGrid>("fgDeptNote");
        QCOMPARE(notes->rows(), 2);
        notes->setTextMatrix(1, NoteDeptRmk, QStringLiteral("主桌加花"));
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::Browse);
        const QString code = field("txtRsvCode")->text().trimmed();
        QVERIFY2(!code.isEmpty(), qPrintable(w->message()));
        QVERIFY(dialogs->askedOf(QStringLiteral("pwd")).isEmpty());   // above the minimum spend: nobody asked
        QCOMPARE(stored("TblName", code).toString(), kPartition);
        QCOMPARE(stored("RsvName", code).toString(), QStringLiteral("sales1"));
        QCOMPARE(DateValue(stored("BookDate", code)).date(), kDay);
        QCOMPARE(stored("TimeE", code).toString(), QStringLiteral("21:30"));
        QCOMPARE(count("RSVTRITEM", code), 2);
        QVERIFY(count("RSVRENT", code) >= 1);
        QCOMPARE(count("DEPTNOTE", code), 1);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT DeptRmk FROM DEPTNOTE WHERE RsvCode = ?"), {code}).toString(), QStringLiteral("主桌加花"));
        QCOMPARE(logged(code, QStringLiteral("新增")), 1);
        shot(QStringLiteral("1_new"));

        // The ballroom above the partition is taken at that time: its cell starts nothing.
        g = showDay(kDay);
        const qint64 bookings = gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toLongLong();
        w->calendarPages()->fgList_DblClick(hallRow(g, kBallroom), slotCol(g, QStringLiteral("18:00")));
        QVERIFY(w->mode() != FormMode::AddNew);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK")).toLongLong(), bookings);

        // ---- the query: the banquets of the day ----
        fmQMP460Qry::execHook = [](fmQMP460Qry *q) {
            q->findChild<QLineEdit *>(QStringLiteral("txtDateB"))->setText(DBDateDisp(QVariant(kDay)));
            q->findChild<QLineEdit *>(QStringLiteral("txtDateE"))->setText(DBDateDisp(QVariant(kDay)));
            q->cmdOK_Click();
        };
        w->cmdQuery_Click();
        fmQMP460Qry::execHook = nullptr;
        FlexGrid *list = w->resultList();
        QCOMPARE(list->rows() - 1, 1);
        QCOMPARE(list->textMatrix(1, 1), code);

        // ---- a change below the hall's minimum spend: the supervisor types the password ----
        w->GetRecDetail(code, QString(), QString());
        w->cmdUpdate_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        type("txtRsvCount", QStringLiteral("1"));
        type("txtAmt", QStringLiteral("100"));
        dialogs->keypadAnswers << QStringLiteral("admin460");
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::Browse);
        QCOMPARE(dialogs->askedOf(QStringLiteral("pwd")).size(), 1);
        QCOMPARE(Val(stored("RsvCount", code)), 1.0);
        QCOMPARE(Val(stored("Amt", code)), 100.0);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ActionID = ? AND LogMsg = ? AND Remark = ?"),
                              {code, QStringLiteral("修改"), QStringLiteral("原桌數:30=>1")}).toInt(), 1);
        QCOMPARE(logged(code, QStringLiteral("低於最低金額主管核准")), 1);
        QVERIFY(gvCnn.scalar(QStringLiteral("SELECT Remark FROM xxAPLOG WHERE ActionID = ? AND LogMsg = ?"),
                             {code, QStringLiteral("低於最低金額主管核准")}).toString().startsWith(QStringLiteral("主管:admin ")));
        QCOMPARE(count("RSVTRITEM", code), 2);   // the children stay with a change
        QCOMPARE(count("DEPTNOTE", code), 1);

        // ---- the event order, from the booking opened again out of the list ----
        w->GetRecDetail(code, QString(), QString());
        w->pages()->setCurrentIndex(fmQMP460::PageBooking);
        w->bookingPage()->childTabs()->setCurrentIndex(1);
        const int paperOut = stored("PaperOut", code).toInt();
        opened.clear();
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::atRow(0);
        QPushButton *eo = w->control<QPushButton>("cmdPrintEO");
        QString chain;
        for (QWidget *p = eo; p; p = p->parentWidget())
            if (!p->isEnabled())
                chain += p->objectName() + u'/' + QString::fromLatin1(p->metaObject()->className()) + u' ';
        QVERIFY2(eo->isVisible() && eo->isEnabled(), qPrintable(chain));
        eo->click();
        QVERIFY2(opened.size() == 1, qPrintable(w->message() + u'|' + (dialogs->asked.isEmpty() ? QString() : dialogs->asked.last().text)));
        QVERIFY2(opened[0].endsWith(QStringLiteral(".docx")) && QFile::exists(opened[0]), qPrintable(opened.value(0)));
        {
            WordDocument order;
            QVERIFY(order.open(opened[0]));
            QVERIFY(order.contains(QStringLiteral("元＋10% 服務費")));
            QVERIFY(!order.contains(QStringLiteral("%%")));
        }
        QCOMPARE(stored("PaperOut", code).toInt(), paperOut + 1);

        // ---- a copy to a hall of no family ----
        g = showDay(kDay);
        w->calendarPages()->dayCommands()->pickSource = [code](const QDate &, bool, QString &c, QString &h) {
            c = code;
            h.clear();
            return true;
        };
        g->setCurrentCell(hallRow(g, kOtherHall), 0);
        dialogs->answers << DialogService::Yes;
        w->calendarPages()->dayCommands()->cmdCopyBook_Click();
        const QString hallCopy = gvCnn.scalar(QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE TblName = ? AND BookDate = ?"),
                                              {kOtherHall, kDay}).toString();
        QVERIFY2(!hallCopy.isEmpty(), qPrintable(w->message()));
        QCOMPARE(w->message(), QStringLiteral("複製完成,訂席編號:") + hallCopy);
        QCOMPARE(stored("TimeB", hallCopy).toString(), QStringLiteral("18:00"));
        QCOMPARE(stored("TimeE", hallCopy).toString(), QStringLiteral("21:30"));
        QCOMPARE(count("RSVTRITEM", hallCopy), 0);   // a copy carries no children
        QCOMPARE(stored("TblName", code).toString(), kPartition);

        // ---- a copy to the next two days: the pickers open on the day shown ----
        dialogs->dateAnswers << DBDateDisp(QVariant(kDay.addDays(1))) << DBDateDisp(QVariant(kDay.addDays(2)));
        dialogs->sureAnswers << true;
        dialogs->asked.clear();
        w->calendarPages()->dayCommands()->cmdCopyBook3_Click();
        const auto dates = dialogs->askedOf(QStringLiteral("date"));
        QCOMPARE(dates.size(), 2);
        QCOMPARE(dates[0].defaultText, DBDateDisp(QVariant(kDay)));
        QCOMPARE(dates[0].text, QStringLiteral("複製起日"));
        QCOMPARE(dates[1].text, QStringLiteral("複製迄日"));
        QStringList dayCopies;
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode, BookDate, TblName FROM RSVBOOK WHERE RsvCode LIKE ? AND RsvCode <> ? "
                                                 "ORDER BY BookDate"),
                                  {code + QStringLiteral("-%"), hallCopy});
        while (q.next()) {
            QCOMPARE(q.value(2).toString(), kPartition);
            dayCopies << q.value(0).toString();
        }
        QCOMPARE(dayCopies.size(), 2);
        QCOMPARE(DateValue(stored("BookDate", dayCopies[0])).date(), kDay.addDays(1));
        QCOMPARE(DateValue(stored("BookDate", dayCopies[1])).date(), kDay.addDays(2));
        const QString done = dialogs->askedOf(QStringLiteral("sure")).last().sure.msg;
        QVERIFY2(done.contains(dayCopies[0]) && done.contains(dayCopies[1]), qPrintable(done));
        QVERIFY2(!done.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))), qPrintable(done));   // no "Dec" and the like

        // ---- the second day's copy moves to another date, then to another hall ----
        g = showDay(kDay.addDays(2));
        const int copyRow = hallRow(g, kPartition);
        int copyCol = -1;
        for (int c = 2; c < g->cols() - 1 && copyCol < 0; ++c)
            if (w->control<FlexGrid>("fgList2")->textMatrix(copyRow, c) == dayCopies[1])
                copyCol = c;
        QVERIFY(copyCol > 1);
        g->setCurrentCell(copyRow, copyCol);
        dialogs->dateAnswers << DBDateDisp(QVariant(kDay.addDays(5)));
        w->calendarPages()->dayCommands()->cmdChgDate_Click();
        QCOMPARE(DateValue(stored("BookDate", dayCopies[1])).date(), kDay.addDays(5));
        QVERIFY2(w->message().startsWith(QStringLiteral("換日完成")), qPrintable(w->message()));
        g = showDay(kDay.addDays(5));
        for (int c = 2; c < g->cols() - 1; ++c)
            if (w->control<FlexGrid>("fgList2")->textMatrix(hallRow(g, kPartition), c) == dayCopies[1])
                g->setCurrentCell(hallRow(g, kPartition), c);
        w->calendarPages()->dayCommands()->pickHall = [](QString &hall) { hall = kMoveHall; return true; };
        w->calendarPages()->dayCommands()->cmdChgTable_Click();
        QCOMPARE(stored("TblName", dayCopies[1]).toString(), kMoveHall);
        QCOMPARE(w->message(), QStringLiteral("換廳完成,訂席編號:%1 %2 => %3").arg(dayCopies[1], kPartition, kMoveHall));
        QCOMPARE(logged(dayCopies[1], QStringLiteral("修改")) >= 1, true);

        // ---- the status windows of the day and of the period, with their previews ----
        g = showDay(kDay);
        statusWindowWithPreview("cmdBrowseBook", shots + QStringLiteral("/clerkDay_day.pdf"));
        g->setCurrentCell(hallRow(g, kPartition), 0);
        statusWindowWithPreview("cmdBrowseBook2", shots + QStringLiteral("/clerkDay_period.pdf"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        // ---- the first day's copy is deleted: the question names it, a notice follows ----
        w->GetRecDetail(dayCopies[0], QString(), QString());
        dialogs->asked.clear();
        dialogs->sureAnswers << true;
        w->cmdDelete_Click();
        QCOMPARE(count("RSVBOOK", dayCopies[0]), 0);
        QVERIFY(dialogs->askedOf(QStringLiteral("sure")).first().sure.msg.contains(dayCopies[0]));
        QCOMPARE(dialogs->askedOf(QStringLiteral("msg")).last().text, QStringLiteral("刪除完成,訂席編號:") + dayCopies[0]);
        QCOMPARE(logged(dayCopies[0], QStringLiteral("刪除")), 1);
        QCOMPARE(stored("RsvType", code).toString(), QStringLiteral("已訂"));   // the rest of the group stays
        // ---- the hall copy is cancelled ----
        w->GetRecDetail(hallCopy, QString(), QString());
        w->cmdUpdate_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        type("txtRsvType", QStringLiteral("取消"));
        // A copy has no contact date, which the minimum-spend check asks for: the clerk is told
        // and types it; the copy is below the minimum spend too, so the supervisor approves.
        dialogs->asked.clear();
        w->cmdExec_Click();
        QCOMPARE(w->mode(), FormMode::Update);
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().sure.msg, QStringLiteral("請指定接洽日期"));
        type("txtTakeDate", DBDateDisp(QVariant(QDate::currentDate())));
        dialogs->keypadAnswers << QStringLiteral("admin460");
        dialogs->asked.clear();
        w->cmdExec_Click();
        QStringList said;
        for (const auto &a : dialogs->asked)
            said << a.kind + u':' + a.text;
        QVERIFY2(w->mode() == FormMode::Browse, qPrintable(w->message() + u'|' + said.join(u'|')));
        QCOMPARE(stored("CancelUserID", hallCopy).toString(), QStringLiteral("sales1"));
        // The whole group follows: every booking of it cancelled, moved to the cancellation
        // date, its own date kept in DocDate.
        const std::pair<QString, QDate> group[] = {{code, kDay}, {hallCopy, kDay}, {dayCopies[1], kDay.addDays(5)}};
        for (const auto &[c, d] : group) {
            QCOMPARE(stored("RsvType", c).toString(), QStringLiteral("取消"));
            QCOMPARE(DateValue(stored("BookDate", c)).date(), QDate(2009, 12, 12));
            QCOMPARE(DateValue(stored("DocDate", c)).date(), d);
        }
        QCOMPARE(count("RSVTRITEM", code), 2);   // its dishes stay with the cancelled booking

        shot(QStringLiteral("9_end"));
    }
};

QTEST_MAIN(tst_uiClerkDay)
#include "tst_uiClerkDay.moc"
