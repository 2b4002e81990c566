// The copy and move commands of the day page driven through the booking window on a demo
// database: the single copy (main path, same hall, a source deleted while the picker was open,
// a slot taken after the question), the many-day copy (main path, a day taken after the question
// listed in the closing notice, bad ranges), the change of date and of hall (main paths, a cell
// of the area column), and the two pickers' selection and leaving paths with their pictures.
#include "core/booking/BookingCopy.h"
#include "core/booking/BookingSave.h"
#include "core/booking/DayViews.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "ModalRun.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "ui/booking/fmQMP460.h"
#include "ui/queries/fmQryBook3.h"
#include "ui/queries/fmTblDisp.h"
#include "ui/app/uiApplication.h"
#include "ui/booking/uiCalendarPages.h"
#include "ui/booking/uiDayCommands.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace qmp;

namespace {

const QDate kDay(2031, 5, 14);
const QString kCode = QStringLiteral("203105-0001");

// A scripted service that runs a step when a question of the given kind is asked: another
// workstation acting between the user's answer and the write.
class HookedDialogs : public ScriptedDialogs
{
public:
    std::function<void()> onBox, onSure;
    int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons, Button defaultButton) override
    {
        if (onBox)
            std::exchange(onBox, nullptr)();
        return ScriptedDialogs::messageBox(icon, title, text, buttons, defaultButton);
    }
    bool sureShowMsg(const SureRequest &request) override
    {
        if (onSure)
            std::exchange(onSure, nullptr)();
        return ScriptedDialogs::sureShowMsg(request);
    }
};

QDate dateOf(const QString &code)
{
    return ToDateTime(gvCnn.scalar(QStringLiteral("SELECT BookDate FROM RSVBOOK WHERE RsvCode = ?"), {code})).date();
}
QString hallOf(const QString &code)
{
    return gvCnn.scalar(QStringLiteral("SELECT TblName FROM RSVBOOK WHERE RsvCode = ?"), {code}).toString().trimmed();
}
int count(const QString &like)
{
    return gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK WHERE RsvCode LIKE ?"), {like}).toInt();
}


void key(QWidget *w, Qt::Key k) { QTest::keyClick(w, k); }

} // namespace

class tst_uiDayCommands : public QObject
{
    Q_OBJECT
    HookedDialogs *dialogs = nullptr;
    QString shots;
    QString hallA, hallB;          // two halls of the day grid without sub-halls
    QString slotB, slotE;          // the times of the test bookings (two slot starts)
    std::unique_ptr<fmQMP460> w;

    uiDayCommands *commands() { return w->calendarPages()->dayCommands(); }
    FlexGrid *grid(const char *name) { return w->control<FlexGrid>(QString::fromLatin1(name)); }
    void showDay(const QDate &d)
    {
        w->control<QLineEdit>("textProcDate")->setText(DBDateDisp(QVariant(d)));
        QVERIFY(w->calendarPages()->DispTblBook(DBDateDisp(QVariant(d))));
    }
    int rowOf(const QString &hall)
    {
        const auto &halls = w->calendarPages()->halls();
        for (int i = 0; i < int(halls.size()); ++i)
            if (halls[size_t(i)].name == hall)
                return i + 1;
        return -1;
    }
    // The slot cell of the day grid showing the booking; (-1, -1) when not shown.
    QPair<int, int> cellOf(const QString &code)
    {
        FlexGrid *m = grid("fgList2");
        for (int r = 1; r < m->rows(); ++r)
            for (int c = 2; c < m->cols(); ++c)
                if (m->textMatrix(r, c) == code)
                    return {r, c};
        return {-1, -1};
    }
    void addBooking(const QString &code, const QDate &d, const QString &hall, const QString &type = QStringLiteral("已訂"))
    {
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType, TimeB, TimeE, TimeCode, TitlePrint, CorpName) "
                                  "VALUES (?, ?, ?, ?, ?, ?, '2', ?, ?)"),
                   {code, d, hall, type, slotB, slotE, QStringLiteral("測試喜宴"), QStringLiteral("王府")});
    }
    void reset()
    {
        gvCnn.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE BookDate >= ?"), {QDate(2031, 1, 1)});
        gvCnn.exec(QStringLiteral("DELETE FROM xxNO WHERE NoBy LIKE ?"), {QStringLiteral("2031%")});
        dialogs->asked.clear();
        dialogs->answers.clear();
        dialogs->sureAnswers.clear();
        dialogs->dateAnswers.clear();
        addBooking(kCode, kDay, hallA);
        showDay(kDay);
    }
    void pickSourceAs(const QString &code, const std::function<void()> &meanwhile = {})
    {
        commands()->pickSource = [code, meanwhile](const QDate &, bool, QString &c, QString &h) {
            if (meanwhile)
                meanwhile();
            c = code;
            h = QString();
            return true;
        };
    }

private slots:
    void initTestCase()
    {
        testdb::StartWindowTest();
        auto d = std::make_unique<HookedDialogs>();
        dialogs = d.get();
        SetDialogService(std::move(d));
        shots = testdb::ShotsFolder();
        testdb::DemoDesk desk;
        desk.today = QDate::currentDate();
        desk.bookings = 50;
        QMP_OPEN_DEMO_DESK(desk);
        bool ready = false;
        w = testdb::OpenDeskWindow(QStringLiteral("SALES"), QStringLiteral("Y"), QSize(1280, 860), &ready);
        QVERIFY(ready);
        w->show();
        QApplication::processEvents();
        // Two halls that stand alone: top level, no sub-hall, no parent.
        const auto &halls = w->calendarPages()->halls();
        for (int i = 0; i < int(halls.size()) && hallB.isEmpty(); ++i) {
            const bool alone = halls[size_t(i)].level == 0 && (i + 1 == int(halls.size()) || halls[size_t(i + 1)].level == 0);
            if (!alone)
                continue;
            (hallA.isEmpty() ? hallA : hallB) = halls[size_t(i)].name;
        }
        QVERIFY2(!hallB.isEmpty(), "the demo needs two halls without sub-halls");
        const QStringList slotCodes = ReadTimeSlots(gvCnn);
        QVERIFY(slotCodes.size() >= 3);
        slotB = slotCodes[1];
        slotE = slotCodes[2];
    }
    void cleanupTestCase() { w.reset(); }

    // The selected row's hall receives a copy numbered in the source's group; the grid shows it.
    void copyBook()
    {
        reset();
        pickSourceAs(kCode);
        grid("fgList")->setCurrentCell(rowOf(hallB), 0);
        commands()->cmdCopyBook_Click();
        const QString copy = kCode + QStringLiteral("-1");
        QCOMPARE(hallOf(copy), hallB);
        QCOMPARE(dateOf(copy), kDay);
        const auto boxes = dialogs->askedOf(QStringLiteral("box"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("要將訂席資料複製到以下的廳別中嗎?\n要複製的廳別:") + hallA + QStringLiteral("\n複製到:") + hallB);
        QCOMPARE(cellOf(copy).first, rowOf(hallB));
        QCOMPARE(w->pages()->currentIndex(), int(fmQMP460::PageDay));
        QVERIFY(w->centralWidget()->isEnabled());
    }

    // Refusals: "No" to the question, the source's own hall, a source deleted while the picker
    // was open, a slot taken between the question and the write (named in the notice).
    void copyBookRefused()
    {
        reset();
        pickSourceAs(kCode);
        grid("fgList")->setCurrentCell(rowOf(hallB), 0);
        dialogs->answers << DialogService::No;
        commands()->cmdCopyBook_Click();
        QCOMPARE(count(kCode + QStringLiteral("-%")), 0);

        grid("fgList")->setCurrentCell(rowOf(hallA), 0);
        commands()->cmdCopyBook_Click();
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().sure.msg, QStringLiteral("無法複製至同廳房,請檢查") + hallA);
        QCOMPARE(count(kCode + QStringLiteral("-%")), 0);

        pickSourceAs(kCode, [] { gvCnn.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE RsvCode = ?"), {kCode}); });
        grid("fgList")->setCurrentCell(rowOf(hallB), 0);
        commands()->cmdCopyBook_Click();
        QCOMPARE(dialogs->askedOf(QStringLiteral("msg")).last().text, QStringLiteral("查不到指定的訂席記錄\n訂席編號:") + kCode);
        QCOMPARE(count(kCode + QStringLiteral("%")), 0);

        reset();
        pickSourceAs(kCode);
        grid("fgList")->setCurrentCell(rowOf(hallB), 0);
        dialogs->onBox = [this] { addBooking(QStringLiteral("203105-0099"), kDay, hallB, QStringLiteral("確認")); };
        commands()->cmdCopyBook_Click();
        QCOMPARE(count(kCode + QStringLiteral("-%")), 0);
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().sure.msg, QStringLiteral("該廳已有確認的資料,訂席編號:203105-0099"));
        QVERIFY(w->centralWidget()->isEnabled());
    }

    // The source stays where it is: a copy of a partition's booking into a hall of its own family
    // (its parent, the ballroom above, a partition below a section) is refused by the day grid's
    // notice, and the copy's own re-check refuses it too when the window's checks are passed by.
    // The source's own hall is told as such, not as a clash with itself.
    void copyIntoOwnFamily_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("partition into its section") << QStringLiteral("國際A1廳") << QStringLiteral("國際A廳");
        QTest::newRow("partition into the ballroom") << QStringLiteral("國際A1廳") << QStringLiteral("國際廳");
        QTest::newRow("section into its partition") << QStringLiteral("國際A廳") << QStringLiteral("國際A2廳");
    }
    void copyIntoOwnFamily()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        reset();
        const QString code = QStringLiteral("203105-0050");
        addBooking(code, kDay, source);
        showDay(kDay);
        pickSourceAs(code);
        grid("fgList")->setCurrentCell(rowOf(target), 0);
        commands()->cmdCopyBook_Click();
        QCOMPARE(count(code + QStringLiteral("-%")), 0);
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().sure.msg,
                 kDay.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("廳別時段重複!!"));
        QVERIFY(dialogs->askedOf(QStringLiteral("box")).isEmpty());
        const CopyResult direct = CopyBookingToHall(gvCnn, code, target, CopyContext{QStringLiteral("sales1")});
        QCOMPARE(int(direct.outcome), int(CopyOutcome::Clash));
        QCOMPARE(direct.clashCode, code);
        QCOMPARE(count(code + QStringLiteral("-%")), 0);
        grid("fgList")->setCurrentCell(rowOf(source), 0);
        commands()->cmdCopyBook_Click();
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().sure.msg, QStringLiteral("無法複製至同廳房,請檢查") + source);
    }

    // The many-day copy keeps what the clerk wrote in the source's special note and adds the range on
    // a line of its own; the source's version is stamped, so a desk showing it reads it again.
    void copyDaysKeepsNote()
    {
        reset();
        gvCnn.exec(QStringLiteral("UPDATE RSVBOOK SET SpecialNote = ?, UpdDate = NULL, UpdUserID = '' WHERE RsvCode = ?"),
                   {QStringLiteral("主桌素食三位"), kCode});
        pickSourceAs(kCode);
        dialogs->dateAnswers << DBDateDisp(QVariant(kDay.addDays(1))) << DBDateDisp(QVariant(kDay.addDays(2)));
        commands()->cmdCopyBook3_Click();
        QCOMPARE(count(kCode + QStringLiteral("-%")), 2);
        const QString range = CopyRangeText(kDay.addDays(1), kDay.addDays(2));
        auto note = [](const QString &code) {
            return gvCnn.scalar(QStringLiteral("SELECT SpecialNote FROM RSVBOOK WHERE RsvCode = ?"), {code}).toString();
        };
        QCOMPARE(note(kCode), QStringLiteral("主桌素食三位\n") + range);
        QCOMPARE(note(kCode + QStringLiteral("-1")), range);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT UpdUserID FROM RSVBOOK WHERE RsvCode = ?"), {kCode}).toString(), QStringLiteral("sales1"));
        QVERIFY(!BookingVersion(gvCnn, gvCnn.scalar(QStringLiteral("SELECT RNo FROM RSVBOOK WHERE RsvCode = ?"), {kCode}).toLongLong())
                     .value_or(QString())
                     .isEmpty());
    }

    // A hall renamed on another workstation after the day grid was drawn: the copy into the row's
    // old name and the move to a picked name that no longer exists are refused with the name.
    void hallRenamed()
    {
        reset();
        const QString renamed = hallB + QStringLiteral("(新)");
        gvCnn.exec(QStringLiteral("UPDATE TblInfo SET TblName = ? WHERE TblName = ?"), {renamed, hallB});
        pickSourceAs(kCode);
        grid("fgList")->setCurrentCell(rowOf(hallB), 0);
        commands()->cmdCopyBook_Click();
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().sure.msg, QStringLiteral("廳別不存在:") + hallB);
        const auto cell = cellOf(kCode);
        commands()->pickHall = [this](QString &hall) { hall = hallB; return true; };
        grid("fgList")->setCurrentCell(cell.first, cell.second);
        commands()->cmdChgTable_Click();
        gvCnn.exec(QStringLiteral("UPDATE TblInfo SET TblName = ? WHERE TblName = ?"), {hallB, renamed});
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().sure.msg, QStringLiteral("廳別不存在:") + hallB);
        QCOMPARE(count(kCode + QStringLiteral("-%")), 0);
        QCOMPARE(hallOf(kCode), hallA);
    }

    // Three days around the source's own: two copies. A day whose slot is taken in a way the day
    // grid drawn earlier cannot show (the hall got a parent hall, booked on that day, after the
    // grid was drawn) passes the window's checks and is skipped by the copy, which lists it in the
    // closing notice.
    void copyDays()
    {
        reset();
        pickSourceAs(kCode);
        dialogs->dateAnswers << DBDateDisp(QVariant(kDay.addDays(-1))) << DBDateDisp(QVariant(kDay.addDays(2)));
        const QString parent = QStringLiteral("測試上層廳");
        dialogs->onSure = [&] {
            gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, Remark) VALUES (?, 'X', '')"), {parent});
            gvCnn.exec(QStringLiteral("UPDATE TblInfo SET Remark = ? WHERE TblName = ?"), {parent, hallA});
            addBooking(QStringLiteral("203105-0098"), kDay.addDays(2), parent, QStringLiteral("保留"));
        };
        commands()->cmdCopyBook3_Click();
        gvCnn.exec(QStringLiteral("UPDATE TblInfo SET Remark = '' WHERE TblName = ?"), {hallA});
        gvCnn.exec(QStringLiteral("DELETE FROM TblInfo WHERE TblName = ?"), {parent});
        QCOMPARE(count(kCode + QStringLiteral("-%")), 2);
        QCOMPARE(dateOf(kCode + QStringLiteral("-1")), kDay.addDays(-1));
        QCOMPARE(dateOf(kCode + QStringLiteral("-2")), kDay.addDays(1));
        const auto sure = dialogs->askedOf(QStringLiteral("sure"));
        // The question's dates in the site's display form, whatever the workstation's locale.
        QVERIFY2(sure.first().sure.msg.startsWith(QStringLiteral("要將訂席資料複製到以下的日期中嗎?\n") + DBDateDisp(QVariant(kDay.addDays(-1)))
                                                  + u'-' + DBDateDisp(QVariant(kDay.addDays(2))) + QStringLiteral("\n時段")),
                 qPrintable(sure.first().sure.msg));
        QVERIFY(sure.first().sure.msg.endsWith(QStringLiteral("\n廳別") + hallA));
        // The two date pickers say which date they ask for; the first opens on the day shown.
        const auto dates = dialogs->askedOf(QStringLiteral("date"));
        QCOMPARE(dates.size(), 2);
        QCOMPARE(dates[0].text, QStringLiteral("複製起日"));
        QCOMPARE(dates[0].defaultText, DBDateDisp(QVariant(kDay)));
        QCOMPARE(dates[1].text, QStringLiteral("複製迄日"));
        QCOMPARE(dates[1].defaultText, DBDateDisp(QVariant(kDay.addDays(-1))));
        // The notice names the codes made and the days skipped.
        QCOMPARE(sure.last().sure.msg, QStringLiteral("複製訂席資料完成\n訂席編號:") + kCode + QStringLiteral("-1、") + kCode
                                           + QStringLiteral("-2\n以下日期的時段已被其他訂席佔用,未複製:\n")
                                           + DBDateDisp(QVariant(kDay.addDays(2))) + QStringLiteral(" (203105-0098)"));
        QCOMPARE(w->mode(), FormMode::Browse);
    }

    // A day taken before the copy begins stops it at the window's check: nothing is written.
    void copyDaysPreCheck()
    {
        reset();
        pickSourceAs(kCode);
        addBooking(QStringLiteral("203105-0097"), kDay.addDays(2), hallA, QStringLiteral("確認"));
        dialogs->dateAnswers << DBDateDisp(QVariant(kDay.addDays(-1))) << DBDateDisp(QVariant(kDay.addDays(2)));
        commands()->cmdCopyBook3_Click();
        QCOMPARE(count(kCode + QStringLiteral("-%")), 0);
        QCOMPARE(dialogs->askedOf(QStringLiteral("sure")).last().sure.msg,
                 kDay.addDays(2).toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("廳別時段重複!!"));
    }

    // An end before the start and a range longer than allowed are refused before any question.
    void copyDaysBadRange_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("message");
        QTest::newRow("end before start") << kDay.addDays(5) << kDay << QStringLiteral("結束日期不可早於開始日期");
        QTest::newRow("400 days") << kDay << kDay.addDays(399) << QStringLiteral("複製期間最多 366 天,目前 400 天");
    }
    void copyDaysBadRange()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, message);
        reset();
        pickSourceAs(kCode);
        dialogs->dateAnswers << DBDateDisp(QVariant(first)) << DBDateDisp(QVariant(last));
        commands()->cmdCopyBook3_Click();
        const auto sure = dialogs->askedOf(QStringLiteral("sure"));
        QCOMPARE(sure.size(), 1);
        QCOMPARE(sure[0].sure.msg, message);
        QCOMPARE(count(kCode + QStringLiteral("-%")), 0);
    }

    // A long range shows its progress; stopping it there leaves nothing written and the window usable.
    void copyDaysCancelled()
    {
        reset();
        pickSourceAs(kCode);
        dialogs->dateAnswers << DBDateDisp(QVariant(kDay)) << DBDateDisp(QVariant(kDay.addDays(299)));
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *p = w->findChild<QProgressDialog *>(QStringLiteral("dlgCopyProgress"));
            if (p && p->isVisible() && p->value() > 0) {
                seen = p->grab().save(shots + QStringLiteral("/dlgCopyProgress.png"));
                p->cancel();
            }
        });
        poll.start(0);
        commands()->cmdCopyBook3_Click();
        poll.stop();
        QVERIFY(seen);
        QCOMPARE(count(kCode + QStringLiteral("-%")), 0);
        QVERIFY(w->centralWidget()->isEnabled());
        QVERIFY(!gvCnn.inTransaction());
    }

    // The change of date moves the selected cell's booking; the area column does nothing.
    void changeDate()
    {
        reset();
        const auto cell = cellOf(kCode);
        QVERIFY(cell.first > 0);
        grid("fgList")->setCurrentCell(cell.first, 1);
        commands()->cmdChgDate_Click();
        QVERIFY(dialogs->askedOf(QStringLiteral("date")).isEmpty());
        grid("fgList")->setCurrentCell(cell.first, cell.second);
        dialogs->dateAnswers << DBDateDisp(QVariant(kDay.addDays(7)));
        commands()->cmdChgDate_Click();
        QCOMPARE(dateOf(kCode), kDay.addDays(7));
        QCOMPARE(cellOf(kCode).first, -1);   // the grid was drawn again
        // The picker opened on the booking's date and the status bar tells what was done.
        QCOMPARE(dialogs->askedOf(QStringLiteral("date")).last().defaultText, DBDateDisp(QVariant(kDay)));
        QCOMPARE(w->message(), QStringLiteral("換日完成,訂席編號:") + kCode + u' ' + DBDateDisp(QVariant(kDay)) + QStringLiteral(" => ")
                                   + DBDateDisp(QVariant(kDay.addDays(7))));
    }

    // The change of hall moves it to the picked hall; the area column does nothing.
    void changeHall()
    {
        reset();
        const auto cell = cellOf(kCode);
        bool asked = false;
        commands()->pickHall = [&](QString &hall) { asked = true; hall = hallB; return true; };
        grid("fgList")->setCurrentCell(cell.first, 1);
        commands()->cmdChgTable_Click();
        QVERIFY(!asked);
        grid("fgList")->setCurrentCell(cell.first, cell.second);
        commands()->cmdChgTable_Click();
        QCOMPARE(hallOf(kCode), hallB);
        QCOMPARE(cellOf(kCode).first, rowOf(hallB));
    }

    // The copy-source picker: a day of copies only tells "當日無訂席記錄" for main bookings; Enter
    // chooses the current row; Escape leaves.
    void copySourcePicker()
    {
        reset();
        addBooking(kCode + QStringLiteral("-1"), kDay.addDays(3), hallB);
        fmQryBook3 form(w.get());
        QString code, hall;
        QVERIFY(!form.ShowForm(kDay.addDays(3), code, hall));
        QCOMPARE(dialogs->askedOf(QStringLiteral("msg")).last().text, QStringLiteral("當日無訂席記錄"));
        addBooking(QStringLiteral("203105-0002"), kDay, hallB);
        bool ok = false;
        ModalRun run = runModal([&] { ok = form.ShowForm(kDay, code, hall); }, [&](QWidget *win) {
            QCOMPARE(win, static_cast<QWidget *>(&form));
            QCOMPARE(form.txtDate->text(), DBDateDisp(QVariant(kDay)));
            QCOMPARE(form.fgList->rows(), 3);
            QVERIFY(form.fgList->colHidden(5));
            QVERIFY(form.grab().save(shots + QStringLiteral("/fmQryBook3.png")));
            form.fgList->setRow(2);
            key(form.fgList->view(), Qt::Key_Return);
        });
        QVERIFY(run.shown && !run.stuck);
        QVERIFY(ok);
        QCOMPARE(code, form.fgList->textMatrix(2, 5));
        QCOMPARE(hall, form.fgList->textMatrix(2, 0));
        run = runModal([&] { ok = form.ShowForm5(kDay.addDays(3), code, hall); },
                       [&](QWidget *) { key(form.fgList->view(), Qt::Key_Escape); });
        QVERIFY(run.shown && !run.stuck);
        QVERIFY(!ok);
        QVERIFY(!form.chosen());
    }

    // The hall picker: "確定" on an area row keeps it open, Enter on an area opens it, a hall row
    // is chosen; "&X取消" leaves.
    void hallPicker()
    {
        fmTblDisp form(w.get());
        bool ok = false;
        ModalRun run = runModal([&] { ok = form.SelectTbl(QStringLiteral("QMP")); }, [&](QWidget *) {
            QVERIFY(form.fgList->rows() > 2);
            QCOMPARE(form.fgList->rowData(1).toString(), QStringLiteral("X"));
            form.fgList->setRow(1);
            form.cmdOK->click();
            QVERIFY(form.isVisible());
            key(form.fgList->view(), Qt::Key_Return);   // opens the area
            QVERIFY(!form.fgList->isCollapsed(1));
            QVERIFY(form.grab().save(shots + QStringLiteral("/fmTblDisp.png")));
            QCOMPARE(form.fgList->rowData(2).toString(), QStringLiteral("I"));
            form.fgList->setRow(2);
            form.cmdOK->click();
        });
        QVERIFY(run.shown && !run.stuck);
        QVERIFY(ok);
        QCOMPARE(form.TblName, form.fgList->textMatrix(2, 1));
        QCOMPARE(form.AreaName, form.fgList->textMatrix(1, 0));
        run = runModal([&] { ok = form.SelectTbl(QStringLiteral("QMP")); }, [&](QWidget *) { form.cmdCancel->click(); });
        QVERIFY(run.shown && !run.stuck);
        QVERIFY(!ok);
        form.Prepare(QStringLiteral("ZR88"));
        QCOMPARE(form.fgList->rows(), 1);
    }
};

QTEST_MAIN(tst_uiDayCommands)
#include "tst_uiDayCommands.moc"
