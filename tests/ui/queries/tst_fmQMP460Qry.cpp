// The query window offscreen, driven through SetQuery's test hook: the empty
// window's start date, OK with no row and after it cancel, the size question at
// 2000 and 2001 rows on both database kinds, a bad date kept in its box with
// "ErrorDate", the end-date rule, "&C清除" without validation, the pickers, the
// ZUDAVERI caption, and a screenshot checked for a clean layout.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/Messages.h"
#include "core/data/Schema.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include "ui/queries/fmQMP460Qry.h"
#include "ui/app/uiApplication.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <functional>

using namespace qmp;

namespace {

// Turns the UTF-8 literals, including the Chinese ones, into QStrings for setting and comparing.
QString S(const char *s) { return QString::fromUtf8(s); }

// Holds what SetQuery gives back; runQuery sets where to "unchanged" and count starts at -7, so a
// test can tell when a refused query left both untouched.
struct Outcome
{
    bool ok = false;
    BookingCondition cond;
    int count = -7;
};

// Runs SetQuery with body driving the window in place of the modal show.
Outcome runQuery(const std::function<void(fmQMP460Qry &)> &body, bool wedding = false)
{
    // Passing true for wedding shows the wedding panel, as weddingCaption and screenshot need.
    fmQMP460Qry w;
    w.SetWeddingPanelVisible(wedding);
    // The static hook runs body in place of the modal show; it is cleared after SetQuery so no
    // later window uses a body whose captures are gone.
    fmQMP460Qry::execHook = [&](fmQMP460Qry *q) { body(*q); };
    Outcome o;
    o.cond.where = QStringLiteral("unchanged");
    o.ok = w.SetQuery(QStringLiteral("RSVBook"), o.cond, o.count);
    fmQMP460Qry::execHook = nullptr;
    return o;
}

// Showing and activating the window gives real focus and keyboard input; QVERIFY here fails the
// test but only returns from this helper.
void showActive(fmQMP460Qry &q)
{
    q.show();
    q.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&q));
}

void addBooking(const QString &code, const QDate &date, const QString &custNo, const QString &corpName, const QString &captain)
{
    gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, CustNo, CorpName, Captain, RsvType) VALUES (?, ?, ?, ?, ?, ?)"),
               {code, date, custNo, corpName, captain, S("已訂")});
}

// Opens a database of the given kind and adds four bookings: a quoted corporate name, customer
// numbers where only three start with "C00", and one booking without a captain.
void openSmallDb(const QString &kind)
{
    if (!testdb::OpenBookingDb(kind))
        QFAIL("test database not available");
    addBooking(S("202403-0001"), QDate(2024, 3, 10), S("C001"), S("O'Brien 公司"), S("P1"));
    addBooking(S("202403-0002"), QDate(2024, 3, 15), S("C002"), S("王大明"), S("P2"));
    addBooking(S("202404-0001"), QDate(2024, 4, 1), S("C0010"), S("林記"), S("P1"));
    addBooking(S("202404-0002"), QDate(2024, 4, 2), S("D001"), S("陳家"), QString());
    // These xxCode rows fill the pickers: two reservation statuses, the users U01 and U02, and the
    // captain code K1.
    for (const auto &[type, code, dscp] : {std::tuple{"RsvType", "01", "已訂"}, {"RsvType", "02", "確認"}, {"RsvName", "U01", "王小明"},
                                           {"RsvName", "U02", "林小華"}, {"Captain", "K1", "春節專案"}})
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp) VALUES (?, ?, ?)"), {S(type), S(code), S(dscp)});
}

} // namespace

class tst_fmQMP460Qry : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;

private slots:
    void initTestCase()
    {
        SetupUiApplication(*qApp);
        // Message boxes, pickers and date dialogs go through the scripted dialogs: each call is
        // recorded in asked and answered from the queued answers.
        dialogs = InstallScriptedDialogs();
        QVERIFY(!testdb::MakeProgramFolder().isEmpty());
        QVERIFY(!LocalMsg(S("ErrorDate")).isEmpty());
        // U01 is the user that "&C清除" puts into txtRsvName in clearPutsUser.
        gvUserID = S("U01");
    }
    void init()
    {
        // The scripted dialogs are emptied before each test, so every count of asked calls covers
        // one test only.
        dialogs->asked.clear();
        dialogs->answers.clear();
        dialogs->pickAnswers.clear();
        dialogs->dateAnswers.clear();
    }

    // OK on the empty window counts every booking from 1999/01/01 on; the start shows it.
    void emptyWindowCountsAll()
    {
        // The empty window gets a start date filled in on OK, and the count covers all four
        // bookings of openSmallDb.
        openSmallDb(S("sqlite"));
        QString shownStart;
        const Outcome o = runQuery([&](fmQMP460Qry &q) {
            q.cmdOK_Click();
            shownStart = q.box(S("txtDateB"))->text();
        });
        QVERIFY(o.ok);
        QCOMPARE(shownStart, S("1999/01/01"));
        QCOMPARE(o.count, 4);
        // The date goes in as a bound value behind a "?" placeholder, as the first entry of
        // cond.values.
        QVERIFY2(o.cond.where.contains(S(" BookDate >= ?")), qPrintable(o.cond.where));
        QCOMPARE(o.cond.values.value(0).toDate(), QDate(1999, 1, 1));
        QVERIFY(dialogs->asked.isEmpty());
    }

    // A typed quote reaches the count as a value; the condition handed back selects the row.
    void acceptedConditionSelects()
    {
        openSmallDb(S("sqlite"));
        const Outcome o = runQuery([&](fmQMP460Qry &q) {
            // The quote in "O'Brien" would break SQL if pasted into the text; the count of 1 shows
            // it was bound as a value.
            q.box(S("txtCorpName"))->setText(S("O'Brien"));
            q.cmdOK_Click();
        });
        QVERIFY(o.ok);
        QCOMPARE(o.count, 1);
        // The returned where clause and values are reused for a separate select, which must find
        // exactly the quoted company's booking.
        QSqlQuery r = gvCnn.query(QStringLiteral("Select RsvCode From RSVBook") + o.cond.where + QStringLiteral(" Order By bookdate , timecode , rno "),
                                  o.cond.values);
        QVERIFY(r.next());
        QCOMPARE(r.value(0).toString(), S("202403-0001"));
        QVERIFY(!r.next());
    }

    // No matching row: "找不到資料", the window stays with its boxes; cancel then gives no condition.
    void noRowWarnsThenCancel()
    {
        openSmallDb(S("sqlite"));
        bool stayed = false;
        QString typed;
        const Outcome o = runQuery([&](fmQMP460Qry &q) {
            // "ZZZ" matches none of the customer numbers C001, C002, C0010 or D001.
            q.box(S("txtCustNo"))->setText(S("ZZZ"));
            q.cmdOK_Click();
            // Both the window's own accepted flag and QDialog's result must show that the no-row
            // OK did not close the window.
            stayed = !q.accepted() && q.result() != QDialog::Accepted;
            typed = q.box(S("txtCustNo"))->text();
            q.cmdCancel_Click();
        });
        QVERIFY(!o.ok);
        QVERIFY(stayed);
        QCOMPARE(typed, S("ZZZ"));
        // The sentinels set in runQuery survive, so cancel wrote nothing back to the caller.
        QCOMPARE(o.cond.where, S("unchanged"));
        QCOMPARE(o.count, -7);
        const auto boxes = dialogs->askedOf(S("box"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, S("找不到資料"));
    }

    // One set of rows per database kind: 2000 rows is at the limit and asks nothing, 2001 rows
    // asks, and No, Yes or the default decide the outcome.
    void rowLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("answer");     // to the size question; 0 = Enter on the default button
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("accepted");
        for (const QString &k : testdb::Kinds()) {
            QTest::newRow(qPrintable(k + S("/2000 rows"))) << k << 2000 << int(DialogService::No) << false << true;
            QTest::newRow(qPrintable(k + S("/2001 rows, no"))) << k << 2001 << int(DialogService::No) << true << false;
            QTest::newRow(qPrintable(k + S("/2001 rows, yes"))) << k << 2001 << int(DialogService::Yes) << true << true;
            QTest::newRow(qPrintable(k + S("/2001 rows, enter"))) << k << 2001 << 0 << true << false;
        }
    }
    void rowLimit()
    {
        QFETCH(QString, kind);
        QFETCH(int, rows);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, accepted);
        // The count is compared with rows below, so the bookings added here are the only ones
        // counted.
        QMP_OPEN_DB(kind);
        {
            // A transaction commits all the inserts at once; codes pad i to four digits, so i = 7
            // gives "202405-0007", and dates cycle over 30 days from 2024/05/01.
            DbTransaction tx(gvCnn);
            for (int i = 0; i < rows; ++i)
                gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate) VALUES (?, ?)"),
                           {QStringLiteral("202405-%1").arg(i, 4, 10, QLatin1Char('0')), QDate(2024, 5, 1).addDays(i % 30)});
            tx.commit();
        }
        // With answer 0 nothing is queued, so the scripted box takes its default button, which
        // must be No.
        if (answer)
            dialogs->answers = {answer};
        const Outcome o = runQuery([&](fmQMP460Qry &q) {
            // A refused OK leaves the window open, so cancel is needed for SetQuery to return.
            q.cmdOK_Click();
            if (!q.accepted())
                q.cmdCancel_Click();
        });
        QCOMPARE(o.ok, accepted);
        if (accepted)
            QCOMPARE(o.count, rows);
        const auto boxes = dialogs->askedOf(S("box"));
        QCOMPARE(boxes.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(boxes.first().text, S("資料筆數大於2000\n是否要瀏覽?"));
            QCOMPARE(boxes.first().icon, DialogService::Icon::Question);
            // A hasty Enter does not load thousands of rows.
            QCOMPARE(boxes.first().defaultButton, int(DialogService::No));
        }
    }

    // A NUL committed into a box is dropped; one put there by code is refused with a message
    // and the focus in its box, and no count is sent (on the server it used to fail the count).
    void nulInBoxes_data()
    {
        // Supplies the kind column that nulInBoxes fetches, one row per database kind.
        testdb::AddKindRows();
    }
    void nulInBoxes()
    {
        QFETCH(QString, kind);
        openSmallDb(kind);
        // The text is 王, a NUL character, then 大.
        const QString withNul = S("王") + QChar(u'\0') + S("大");
        QString typed;
        bool focusInBox = false;
        // The error file is removed first, so afterwards a missing or empty file shows nothing was
        // logged.
        const QString errors = gvErrFile;
        QFile::remove(errors);
        const Outcome o = runQuery([&](fmQMP460Qry &q) {
            showActive(q);
            QLineEdit *corp = q.box(S("txtCorpName"));
            corp->setFocus();
            // An input-method commit is the path typing takes, so the NUL is dropped and 王大
            // remains.
            QInputMethodEvent im;
            im.setCommitString(withNul);
            QApplication::sendEvent(corp, &im);
            typed = corp->text();
            // setText bypasses that path, so the NUL stays in txtContact and OK has to refuse it.
            q.box(S("txtContact"))->setText(withNul);
            q.cmdOK_Click();
            // Focus is read right after OK, before cancel closes the window.
            focusInBox = QApplication::focusWidget() == q.box(S("txtContact"));
            q.cmdCancel_Click();
        });
        QCOMPARE(typed, S("王大"));
        QVERIFY(!o.ok);
        const auto boxes = dialogs->askedOf(S("box"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().text.contains(S("NUL")), qPrintable(boxes.first().text));
        QVERIFY(focusInBox);
        QVERIFY(!QFile::exists(errors) || QFile(errors).size() == 0);
    }

    // A bad date is reported with "ErrorDate" and keeps the focus; a date typed without
    // separators is shown with them; OK does not run over a bad date.
    void badDateKeepsFocus()
    {
        openSmallDb(S("sqlite"));
        QWidget *focusAfterBad = nullptr;
        QLineEdit *dateB = nullptr;
        QString msgAfterBad, shownGood, msgAfterGood, okMsg;
        bool okAccepted = true;
        QWidget *focusAfterOk = nullptr;
        QLineEdit *docDateB = nullptr;
        runQuery([&](fmQMP460Qry &q) {
            showActive(q);
            dateB = q.box(S("txtDateB"));
            dateB->setFocus(Qt::TabFocusReason);
            // Month 13 and day 45 make the date invalid; moving the focus to txtDateE triggers the
            // check of txtDateB.
            QTest::keyClicks(dateB, "2024/13/45");
            q.box(S("txtDateE"))->setFocus(Qt::TabFocusReason);
            // The refused box takes the focus back once the events have run.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dateB));
            focusAfterBad = QApplication::focusWidget();
            msgAfterBad = q.message();

            // A date typed without separators must come back as 2024/03/10, and leaving the box
            // clears the message.
            dateB->setText(S("20240310"));
            q.box(S("txtDateE"))->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(q.box(S("txtDateE"))));
            shownGood = dateB->text();
            msgAfterGood = q.message();

            docDateB = q.box(S("txtDocDateB"));
            // February 30 is invalid, so OK must stop at txtDocDateB with "ErrorDate" and send the
            // focus there.
            docDateB->setText(S("2024/02/30"));
            q.cmdOK_Click();
            okAccepted = q.accepted();
            okMsg = q.message();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(docDateB));
            focusAfterOk = QApplication::focusWidget();
            q.cmdCancel_Click();
        });
        QCOMPARE(focusAfterBad, static_cast<QWidget *>(dateB));
        QCOMPARE(msgAfterBad, LocalMsg(S("ErrorDate")));
        QCOMPARE(shownGood, S("2024/03/10"));
        QCOMPARE(msgAfterGood, QString());
        QVERIFY(!okAccepted);
        QCOMPARE(okMsg, LocalMsg(S("ErrorDate")));
        QCOMPARE(focusAfterOk, static_cast<QWidget *>(docDateB));
        // A count would raise a box only with no row or over 2000 rows; neither can appear here,
        // so an empty list shows OK stopped before counting.
        QVERIFY(dialogs->askedOf(S("box")).isEmpty());   // no count ran
    }

    // "&C清除" empties the boxes and puts the user into txtRsvName, without checking the box left.
    void clearPutsUser()
    {
        openSmallDb(S("sqlite"));
        QString rsvName, corpName, dateB, msg;
        QWidget *focus = nullptr;
        QPushButton *clear = nullptr;
        runQuery([&](fmQMP460Qry &q) {
            showActive(q);
            // txtRsvName starts empty; the user is put into it only by clearing.
            QCOMPARE(q.box(S("txtRsvName"))->text(), QString());   // empty on opening
            q.box(S("txtCorpName"))->setText(S("王"));
            q.joiner(S("cboCorpName"))->setCurrentIndex(1);
            QLineEdit *d = q.box(S("txtDateB"));
            d->setFocus(Qt::TabFocusReason);
            // A bad date left in the focused box would be refused if the click validated it.
            d->setText(S("2024/99/99"));
            clear = q.findChild<QPushButton *>(S("cmdClear"));
            QTest::mouseClick(clear, Qt::LeftButton);
            // Run what the click left queued (a check of the box left would move the focus there).
            QCoreApplication::processEvents();
            focus = QApplication::focusWidget();
            msg = q.message();
            rsvName = q.box(S("txtRsvName"))->text();
            corpName = q.box(S("txtCorpName"))->text();
            dateB = d->text();
            // Clearing empties the combo's current text but keeps its two entries.
            QCOMPARE(q.joiner(S("cboCorpName"))->currentText(), QString());
            QCOMPARE(q.joiner(S("cboCorpName"))->count(), 2);
            q.cmdCancel_Click();
        });
        QCOMPARE(rsvName, S("U01"));
        QCOMPARE(corpName, QString());
        QCOMPARE(dateB, QString());
        QCOMPARE(msg, QString());
        // The focus stays on the clear button, since the bad date was not checked.
        QCOMPARE(focus, static_cast<QWidget *>(clear));
    }

    // With a QMPUPDATE window an end date needs a start date not after it (status not "已...").
    void endDateRule()
    {
        openSmallDb(S("sqlite"));
        // A QMPUPDATE value turns on the end-date rule checked by Box_Validate.
        SetParamValue(S("QMPUPDATE"), S("30"));
        QString endAfterMissingStart, endAfterEarlier, endExempt;
        runQuery([&](fmQMP460Qry &q) {
            QLineEdit *e = q.box(S("txtDateE"));
            e->setText(S("2024/03/01"));
            // Box_Validate returns true even when it empties the end date; each refusal shows one
            // message.
            QVERIFY(q.Box_Validate(e));
            endAfterMissingStart = e->text();
            q.box(S("txtDateB"))->setText(S("2024/03/05"));
            e->setText(S("2024/03/01"));
            QVERIFY(q.Box_Validate(e));
            endAfterEarlier = e->text();
            q.box(S("txtDateB"))->clear();
            // A status starting with "已" exempts the end date from the rule, so it stays and no
            // third message is shown.
            q.box(S("txtRsvType"))->setText(S("已訂"));
            e->setText(S("2024/03/01"));
            QVERIFY(q.Box_Validate(e));
            endExempt = e->text();
            q.cmdCancel_Click();
        });
        QCOMPARE(endAfterMissingStart, QString());
        QCOMPARE(endAfterEarlier, QString());
        QCOMPARE(endExempt, S("2024/03/01"));
        const auto msgs = dialogs->askedOf(S("msg"));
        QCOMPARE(msgs.size(), 2);
        QCOMPARE(msgs.at(0).text, S("起的日期,不可以空值"));
        QCOMPARE(msgs.at(1).text, S("迄的日期不可於小於起日期"));
    }

    // Double-clicks open the pickers; the pick goes into the box.
    void pickers()
    {
        openSmallDb(S("sqlite"));
        // Picker answers are taken in order: customer, status, user, captain, hall, captain code;
        // the date dialog answers once.
        dialogs->dateAnswers = {S("2024/03/15")};
        dialogs->pickAnswers = {ScriptedDialogs::PickAnswer::byValue(S("C0010")), ScriptedDialogs::PickAnswer::byValue(S("確認")),
                                ScriptedDialogs::PickAnswer::byValue(S("U02")), ScriptedDialogs::PickAnswer::byValue(S("P2")),
                                ScriptedDialogs::PickAnswer::byValue(S("玉廳")), ScriptedDialogs::PickAnswer::byValue(S("K1"))};
        // 倉庫 has type X and must not be listed among the halls; 玉廳 in area B is listed after the
        // two halls of area A.
        for (const auto &[name, type, area, no] : {std::tuple{"金廳", "R", "A", 1}, {"銀廳", "T", "A", 2}, {"倉庫", "X", "A", 3},
                                                   {"玉廳", "R", "B", 1}})
            gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, TblNo) VALUES (?, ?, ?, ?)"),
                       {S(name), S(type), S(area), no});
        QString date, custNo, rsvType, rsvName, captain, hall, captainCode;
        runQuery([&](fmQMP460Qry &q) {
            showActive(q);
            QTest::mouseDClick(q.box(S("txtDateB")), Qt::LeftButton);
            date = q.box(S("txtDateB"))->text();
            // With "C00" typed, the customer picker lists only numbers starting with it, so D001
            // is left out.
            q.box(S("txtCustNo"))->setText(S("C00"));
            QTest::mouseDClick(q.box(S("txtCustNo")), Qt::LeftButton);
            custNo = q.box(S("txtCustNo"))->text();
            QTest::mouseDClick(q.box(S("txtRsvType")), Qt::LeftButton);
            rsvType = q.box(S("txtRsvType"))->text();
            // A single click on the lblRsvName caption opens the user picker.
            QTest::mouseClick(q.findChild<QLabel *>(S("lblRsvName")), Qt::LeftButton);
            rsvName = q.box(S("txtRsvName"))->text();
            QTest::mouseDClick(q.box(S("txtCaptain")), Qt::LeftButton);
            captain = q.box(S("txtCaptain"))->text();
            QTest::mouseDClick(q.box(S("txtTblName")), Qt::LeftButton);
            hall = q.box(S("txtTblName"))->text();
            // A double-click on the lblCaptain caption opens the code picker, which lists only K1,
            // in place of the booking-captain picker opened from the box.
            QTest::mouseDClick(q.findChild<QLabel *>(S("lblCaptain")), Qt::LeftButton);
            captainCode = q.box(S("txtCaptain"))->text();
            q.cmdCancel_Click();
        });
        QCOMPARE(date, S("2024/03/15"));
        QCOMPARE(custNo, S("C0010"));
        QCOMPARE(rsvType, S("確認"));
        QCOMPARE(rsvName, S("U02"));
        QCOMPARE(captain, S("P2"));
        QCOMPARE(hall, S("玉廳"));
        QCOMPARE(captainCode, S("K1"));
        const auto picks = dialogs->askedOf(S("pick"));
        QCOMPARE(picks.size(), 6);
        QCOMPARE(picks.at(4).title, S("廳別"));
        QCOMPARE(picks.at(4).rows, (QList<QStringList>{{S("金廳")}, {S("銀廳")}, {S("玉廳")}}));
        // The code picker shows only the one captain code, K1.
        QCOMPARE(picks.at(5).rows.size(), 1);
        QCOMPARE(picks.at(0).title, S("客戶編號"));
        // C0010 sorts between C001 and C002 because the numbers are compared as text.
        QCOMPARE(picks.at(0).rows, (QList<QStringList>{{S("C001")}, {S("C0010")}, {S("C002")}}));
        QCOMPARE(picks.at(1).rows, (QList<QStringList>{{S("已訂")}, {S("確認")}}));
        QCOMPARE(picks.at(2).rows.size(), 2);
        QCOMPARE(picks.at(3).text, S("frmPickF1"));
        // The booking-captain picker offers the captains found in the bookings, P2 among them.
        QVERIFY(picks.at(3).rows.contains(QStringList{S("P2")}));
        QCOMPARE(dialogs->askedOf(S("date")).size(), 1);
        // No queued answer was missing from the rows a picker offered.
        QVERIFY(dialogs->pickMisses.isEmpty());
    }

    void weddingCaption_data()
    {
        QTest::addColumn<QString>("custApp");
        QTest::addColumn<QString>("caption");
        QTest::newRow("wedding") << S("WEDDING") << S("婚禮日:");
        // CustApp is compared without case, so a lowercase zudaveri still gives "活動日".
        QTest::newRow("zudaveri, any case") << S("zudaveri") << S("活動日");
    }
    void weddingCaption()
    {
        QFETCH(QString, custApp);
        QFETCH(QString, caption);
        openSmallDb(S("sqlite"));
        SetParamValue(S("CustApp"), custApp);
        QString shown;
        // The wedding panel is shown, since lblTestingDate is part of it.
        runQuery([&](fmQMP460Qry &q) {
            shown = q.findChild<QLabel *>(S("lblTestingDate"))->text();
            q.cmdCancel_Click();
        }, true);
        
        QCOMPARE(shown, caption);
    }

    // The whole window with the wedding panel: Chinese captions, nothing overlapping.
    void screenshot()
    {
        openSmallDb(S("sqlite"));
        const QString file = testdb::TempDir() + S("/fmQMP460Qry.png");
        QImage shot;
        QStringList overlaps;
        QString title;
        runQuery([&](fmQMP460Qry &q) {
            showActive(q);
            title = q.windowTitle();
            // Boxes are filled so the shot shows captions and values together.
            q.box(S("txtDateB"))->setText(S("2024/03/01"));
            q.box(S("txtDateE"))->setText(S("2024/03/31"));
            q.box(S("txtCorpName"))->setText(S("王大明"));
            q.joiner(S("cboCorpName"))->setCurrentIndex(1);
            q.box(S("txtRsvType"))->setText(S("已訂"));
            QCoreApplication::processEvents();
            // The grab is taken after the queued events have run, so the filled values are
            // painted.
            shot = q.grab().toImage();
            shot.save(file);
            QList<QWidget *> parts;
            // Only line edits, combos, labels and buttons shown in the window take part in the
            // overlap check.
            for (QWidget *w : q.findChildren<QWidget *>())
                if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QLabel *>(w)
                     || qobject_cast<QPushButton *>(w))
                    && w->isVisibleTo(&q))
                    parts << w;
            // Each pair is compared once in window coordinates; a widget inside another is not an
            // overlap.
            for (int i = 0; i < parts.size(); ++i)
                for (int j = i + 1; j < parts.size(); ++j) {
                    const QRect a(parts[i]->mapTo(&q, QPoint(0, 0)), parts[i]->size());
                    const QRect b(parts[j]->mapTo(&q, QPoint(0, 0)), parts[j]->size());
                    if (a.intersects(b) && !parts[i]->isAncestorOf(parts[j]) && !parts[j]->isAncestorOf(parts[i]))
                        overlaps << parts[i]->objectName() + S(" / ") + parts[j]->objectName();
                }
            // Every caption is wide enough for its text.
            for (QLabel *l : q.findChildren<QLabel *>())
                if (l->isVisibleTo(&q) && !l->text().isEmpty() && l->width() < l->fontMetrics().horizontalAdvance(l->text()))
                    overlaps << l->objectName() + S(" clipped");
            q.cmdCancel_Click();
        }, true);
        QCOMPARE(title, S("查詢條件輸入"));
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(u',')));
        QVERIFY(QFile::exists(file));
        // Every third pixel is sampled; more than 20 distinct colours shows the window was
        // painted, not blank.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                colours.insert(shot.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
        // The shot is also copied to the QMP_SHOTS folder when that variable is set.
        if (const QString copy = qEnvironmentVariable("QMP_SHOTS"); !copy.isEmpty())
            shot.save(copy + S("/fmQMP460Qry.png"));
    }
};

QTEST_MAIN(tst_fmQMP460Qry)
#include "tst_fmQMP460Qry.moc"
