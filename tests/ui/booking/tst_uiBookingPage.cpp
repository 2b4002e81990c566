// The booking page's fields in the window on a demo database: leaving a field (message,
// focus kept or not), the pick lists and their lock rules, keypad and date picker, F1/F8,
// caption clicks, the customer name typed in Chinese, DataDisp's computed and masked
// fields, and a picture of every field tab filled from a demo booking.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/booking/BookingFields.h"
#include "core/base/Helpers.h"
#include "core/base/Launcher.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "ui/booking/fmQMP460.h"
#include "ui/app/uiApplication.h"
#include "ui/booking/uiBookingFields.h"
#include "ui/booking/uiBookingPage.h"
#include "ui/booking/uiOptionsPage.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMouseEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

using namespace qmp;

namespace {
// Creates the parent folders first, because QFile::open does not create missing directories.
// WriteOnly creates an empty file or truncates an existing one. The result only says whether the
// open worked, and the file closes when f leaves scope.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}
}

// Each slot drives the real booking window through QtTest. dialogs records every dialog the window
// asks for and answers from queued answers, opened collects the paths handed to the launcher, and
// init empties both before each slot or data row, so counts start at zero.
class tst_uiBookingPage : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    // Folder the picture test writes its PNGs into; it is read once in initTestCase.
    QString shots;
    // Filled by the RecordingLauncher installed in initTestCase; shortcuts compares it with the
    // expected file paths.
    QStringList opened;

    // The window for a user group, SALES by default; dataDispMasking passes other groups because
    // masking depends on the group.
    std::unique_ptr<fmQMP460> openWindow(const QString &group = QStringLiteral("SALES"))
    {
        return testdb::OpenDeskWindow(group);
    }
    // The window shown on the booking page in the given mode, active, with the fields' tab of field shown.
    std::unique_ptr<fmQMP460> bookingWindow(FormMode mode)
    {
        // A fixed size makes the field widths checked and the pictures grabbed later independent
        // of the screen.
        auto w = openWindow();
        w->resize(1280, 860);
        // Update is reached by way of Browse. Any mode other than AddNew and Update ends in
        // Browse.
        if (mode == FormMode::AddNew)
            w->SetAddNewMode();
        else if (mode == FormMode::Update) {
            w->SetBrowseMode();
            w->SetUpdateMode();
        } else {
            w->SetBrowseMode();
        }
        w->pages()->setTabEnabled(fmQMP460::PageBooking, true);
        w->pages()->setCurrentIndex(fmQMP460::PageBooking);
        w->show();
        // Activation is waited for so that setFocus and key clicks reach the fields. A null return
        // makes the caller's QVERIFY(w) fail instead of testing a window without focus.
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        return w;
    }
    // Looks a QLineEdit up by object name; hostileTexts checks the result for null.
    static QLineEdit *field(fmQMP460 &w, const QString &name) { return w.control<QLineEdit>(name); }
    // Shows the field's tab of the field tabs, when it sits on one.
    static void showTabOf(fmQMP460 &w, QLineEdit *e)
    {
        QTabWidget *tabs = w.bookingPage()->fieldTabs();
        // A field outside every tab leaves the current tab as it was.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(e))
                tabs->setCurrentIndex(i);
    }
    // Adds one CUST row with fixed phone, fax, number, mail, mark and two address lines.
    // keysAndCaptions expects these exact values after the F1 pick: BNo1 in txtCorpBNo, BillAddr1
    // and BillAddr2 joined in txtRemark, and CustMark in txtSpecRmk.
    void addCustomer(const QString &no, const QString &name, const QString &contact)
    {
        gvCnn.exec(QStringLiteral("INSERT INTO CUST (CustNO, CustName, Contact, Tel, Fax, BNo1, EMail, CustMark, BillAddr1, BillAddr2) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {no, name, contact, QStringLiteral("02-5555"), QStringLiteral("02-6666"), QStringLiteral("87654321"),
                    QStringLiteral("x@y.tw"), QStringLiteral("不吃牛"), QStringLiteral("台中市"), QStringLiteral("中港路")});
    }

private slots:
    void initTestCase()
    {
        testdb::StartWindowTest();
        // The scripted dialogs and the recording launcher are installed before any window opens,
        // so no dialog or launch in this test reaches the desktop.
        dialogs = InstallScriptedDialogs();
        SetLauncherService(std::make_unique<RecordingLauncher>(&opened));
        shots = testdb::ShotsFolder();
        QMP_OPEN_DEMO_DESK(testdb::DemoDesk());
        // Z900 and Z901 share the first four characters 台中港務. nameTypedInChinese expects exactly
        // these two rows when the name list opens.
        addCustomer(QStringLiteral("Z900"), QStringLiteral("台中港務公司"), QStringLiteral("林大同"));
        addCustomer(QStringLiteral("Z901"), QStringLiteral("台中港務分局"), QString());
    }
    void init()
    {
        // Leftover answers from a row whose dialog never opened would otherwise feed the next
        // row's dialog.
        dialogs->asked.clear();
        dialogs->pickAnswers.clear();
        dialogs->keypadAnswers.clear();
        dialogs->dateAnswers.clear();
        opened.clear();
    }

    // Typing and leaving by Enter: the message, whether the focus comes back, the text left.
    void leaving_data()
    {
        // msg is the expected message. box says whether it comes in a message box instead of the
        // window's message line. kept says whether the focus stays in the field, and after is the
        // expected text. Example: typing 1830 in txtTimeB gives 18:30 and no message; typing 183
        // gives the four-digit message, the focus still moves on, and the text stays 183.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("preset");   // "field=value;..." set before typing
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<bool>("box");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("after");
        QTest::newRow("fee letters") << "txtFeeA" << "" << "abc" << "餐費(位)一定要是數字" << false << true << "abc";
        QTest::newRow("fee grouped") << "txtFeeA" << "" << "1,500" << "" << false << false << "1,500";
        QTest::newRow("rent letters") << "txtFeePlace" << "" << "x1" << "場租一定要是數字" << false << true << "x1";
        QTest::newRow("start 1830") << "txtTimeB" << "" << "1830" << "" << false << false << "18:30";
        QTest::newRow("start 183") << "txtTimeB" << "" << "183" << "時間必需為四碼數字" << false << false << "183";
        QTest::newRow("end before start") << "txtTimeE" << "txtTimeB=18:00" << "1700" << "迄的時間必須大於起的時間" << true << false << "17:00";
        QTest::newRow("hold days") << "txtKeepDay" << "" << "x" << "保留天數請輸入數字.." << false << true << "x";
        QTest::newRow("sign date") << "txtSignDate" << "" << "2026/2/30" << "簽約日期格式錯誤" << false << true << "2026/2/30";
        QTest::newRow("book date digits") << "txtBookDate" << "" << "20261224" << "" << false << false << "2026/12/24";
        // typed is not used for this row; the slot commits 保留 through the input method. With a
        // take date of 2026/12/01 and an empty hold-days field, 7 days and 2026/12/08 are
        // expected.
        QTest::newRow("status hold") << "txtRsvType" << "txtTakeDate=2026/12/01;txtKeepDay=" << "" << "" << false << false << "";
    }
    void leaving()
    {
        QFETCH(QString, name);
        QFETCH(QString, preset);
        QFETCH(QString, typed);
        QFETCH(QString, msg);
        QFETCH(bool, box);
        QFETCH(bool, kept);
        QFETCH(QString, after);
        auto w = bookingWindow(FormMode::AddNew);
        QVERIFY(w);
        // Each preset splits at ';' with empties skipped. The name is the part before the first
        // '=', and the value is everything after it. An empty value such as "txtKeepDay=" clears
        // the field. Presets go in before focusing, so a rule like end-before-start sees
        // txtTimeB=18:00 when the field is left.
        for (const QString &pair : preset.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            field(*w, pair.section(QLatin1Char('='), 0, 0))->setText(pair.section(QLatin1Char('='), 1));
        QLineEdit *e = field(*w, name);
        showTabOf(*w, e);
        e->setFocus();
        // Focus arrives through the event loop, so the check retries instead of reading it at
        // once.
        QTRY_VERIFY(e->hasFocus());
        if (name == u"txtRsvType") {
            // Chinese through the input method, as a user types it.
            e->clear();
            QInputMethodEvent im;
            im.setCommitString(QStringLiteral("保留"));
            QApplication::sendEvent(e, &im);
            after = QStringLiteral("保留");
        } else {
            e->clear();
            QTest::keyClicks(e, typed);
        }
        // The message is cleared first, so a rule that sets none reads as empty and not as
        // something left over from setup.
        w->DispMsg(QString());
        QTest::keyClick(e, Qt::Key_Return);
        // A short wait lets queued focus changes settle before focus and text are read.
        QTest::qWait(30);
        QCOMPARE(e->hasFocus(), kept);
        QCOMPARE(e->text(), after);
        // A field that keeps the focus is expected to select its whole text, so the next typing
        // replaces it. txtKeepDay is checked only for focus and text.
        if (kept && name != u"txtKeepDay")
            QCOMPARE(e->selectedText(), after);
        // A box row expects exactly one box with the message. Any other row expects no box and the
        // message on the window's own line, empty when the field was accepted.
        const auto boxes = dialogs->askedOf(QStringLiteral("box"));
        if (box) {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].text, msg);
        } else {
            QVERIFY(boxes.isEmpty());
            QCOMPARE(w->message(), msg);
        }
        // Choosing 保留 fills the hold days and the hold end: 2026/12/01 plus 7 days is 2026/12/08.
        if (name == u"txtRsvType") {
            QCOMPARE(field(*w, QStringLiteral("txtKeepDay"))->text(), QStringLiteral("7"));
            QCOMPARE(field(*w, QStringLiteral("txtKeep"))->text(), QStringLiteral("2026/12/08"));
        }
    }

    // Double-clicks on code fields: which list opens in which state, and what it writes.
    void pickLists_data()
    {
        QTest::addColumn<QString>("name");
        // The mode is stored as an int and cast back to FormMode in the slot, so the column needs
        // no custom metatype.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("hold");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("after");   // text after picking row 1 ("" = unchanged); "!" = refused and disabled
        const int browse = int(FormMode::Browse), update = int(FormMode::Update), add = int(FormMode::AddNew);
        // Example: "confirmer held" is Update with the hold flag Y and no admin. No list opens, a
        // message appears and the field is disabled. The same case as admin opens the list and
        // writes sales1.
        QTest::newRow("time code editable") << "txtTimeCode" << add << false << "N" << true << "1";
        QTest::newRow("time code locked") << "txtTimeCode" << browse << false << "N" << false << "";
        QTest::newRow("come from editable") << "txtComeFrom" << add << false << "N" << true << "親友介紹";
        QTest::newRow("pay type locked") << "txtPayTypeDscp" << browse << false << "N" << true << "信用卡";
        QTest::newRow("cancel reason locked") << "txtCancelRmk" << browse << false << "N" << true << "02";
        QTest::newRow("sales browse") << "txtRsvName" << browse << false << "N" << false << "";
        QTest::newRow("sales update") << "txtRsvName" << update << false << "Y" << true << "sales1";
        QTest::newRow("confirmer held") << "txtCfmUserID" << update << false << "Y" << false << "!";
        QTest::newRow("confirmer admin") << "txtCfmUserID" << update << true << "Y" << true << "sales1";
        QTest::newRow("canceller free") << "txtCancelUserID" << add << false << "N" << true << "sales1";
    }
    void pickLists()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(bool, admin);
        QFETCH(QString, hold);
        QFETCH(bool, opens);
        QFETCH(QString, after);
        auto w = bookingWindow(FormMode(mode));
        QVERIFY(w);
        FormParams params = w->params();
        params.rsvNameHold = hold;
        // The entry gets a host whose params carry this row's hold flag and admin flag. The
        // lambdas capture w by reference, which is valid while w lives in this slot. The mode is
        // read live from the window, and messages go to DispMsg, so w->message() shows them.
        w->bookingPage()->entry()->SetHost({[&w] { return w->mode(); }, [&w](const QString &m) { w->DispMsg(m); }, params, admin, QString()});
        QLineEdit *e = field(*w, name);
        showTabOf(*w, e);
        // A marker value tells an unchanged field apart from one the pick wrote.
        e->setText(QStringLiteral("舊值"));
        // The answer picks row 1. When no list opens it stays queued unused until init clears it.
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::atRow(1);
        QTest::mouseDClick(e, Qt::LeftButton);
        QCOMPARE(dialogs->askedOf(QStringLiteral("pick")).size(), opens ? 1 : 0);
        if (after == u"!") {
            QCOMPARE(w->message(), QStringLiteral("無法修改確認人員"));
            QVERIFY(!e->isEnabled());
        } else {
            QCOMPARE(e->text(), after.isEmpty() ? QStringLiteral("舊值") : after);
        }
    }

    // "取消" picked as the status asks the reason next.
    void cancelStatusAsksReason()
    {
        auto w = bookingWindow(FormMode::AddNew);
        QVERIFY(w);
        // The answers are used in order: the first for the status list, the second for the reason
        // list that the 取消 choice opens.
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("取消"))
                             << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("改期"));
        QTest::mouseDClick(field(*w, QStringLiteral("txtRsvType")), Qt::LeftButton);
        const auto picks = dialogs->askedOf(QStringLiteral("pick"));
        QCOMPARE(picks.size(), 2);
        QCOMPARE(field(*w, QStringLiteral("txtRsvType"))->text(), QStringLiteral("取消"));
        QCOMPARE(field(*w, QStringLiteral("txtCancelRmk"))->text(), QStringLiteral("改期"));
        // Each row of the reason list is expected to hold a single value.
        QCOMPARE(picks[1].rows.first().size(), 1);
    }

    // Keypad on the times, date pickers on the dates.
    void keypadAndDates()
    {
        auto w = bookingWindow(FormMode::AddNew);
        QVERIFY(w);
        QLineEdit *start = field(*w, QStringLiteral("txtTimeB"));
        // keyed is what the keypad returns, text is the field's expected text afterwards, and msg
        // is the expected message.
        struct Key { QString keyed; QString text; QString msg; };
        // The order matters. 0930 sets 09:30. 2460 fails the hour check, and 930 is not four
        // digits, so both leave the 09:30 written by the first entry.
        const Key keys[] = {{QStringLiteral("0930"), QStringLiteral("09:30"), QString()},
                            {QStringLiteral("2460"), QStringLiteral("09:30"), QStringLiteral("小時必需為在0-23之間\"")},
                            {QStringLiteral("930"), QStringLiteral("09:30"), QStringLiteral("時間必需為四碼數字")}};
        for (const Key &k : keys) {
            // Cleared each round, so a round that passes expects an empty message.
            w->DispMsg(QString());
            dialogs->keypadAnswers << k.keyed;
            QTest::mouseDClick(start, Qt::LeftButton);
            QCOMPARE(start->text(), k.text);
            QCOMPARE(w->message(), k.msg);
        }
        dialogs->dateAnswers << QStringLiteral("2026/12/24");
        QTest::mouseDClick(field(*w, QStringLiteral("txtBookDate")), Qt::LeftButton);
        QCOMPARE(field(*w, QStringLiteral("txtBookDate"))->text(), QStringLiteral("2026/12/24"));
        // Confirmation date: only in the edit modes; the booking date: only when editable.
        auto b = bookingWindow(FormMode::Browse);
        QVERIFY(b);
        // Cleared so that only the Browse window's double-clicks count; none of them may open a
        // keypad, date picker or any other dialog.
        dialogs->asked.clear();
        for (const char *f : {"txtBookDate", "txtCfmDate", "txtTimeB"}) {
            QLineEdit *e = field(*b, QString::fromLatin1(f));
            showTabOf(*b, e);
            QTest::mouseDClick(e, Qt::LeftButton);
        }
        QVERIFY(dialogs->asked.isEmpty());
    }

    // F1 in the customer number, F8 in the sales person, caption clicks.
    void keysAndCaptions()
    {
        auto w = bookingWindow(FormMode::Browse);
        QVERIFY(w);
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("Z900"));
        QLineEdit *no = field(*w, QStringLiteral("txtCustNo"));
        no->setFocus();
        // F1 in the customer number opens the customer list. Picking Z900 fills the customer
        // fields from the row added in initTestCase.
        QTest::keyClick(no, Qt::Key_F1);
        auto picks = dialogs->askedOf(QStringLiteral("pick"));
        QCOMPARE(picks.size(), 1);
        QCOMPARE(picks[0].headings.mid(0, 2), (QStringList{QStringLiteral("客戶代號"), QStringLiteral("客戶名稱")}));
        QCOMPARE(no->text(), QStringLiteral("Z900"));
        // Field names are ASCII and read as Latin-1; the values hold Chinese and are read as
        // UTF-8.
        for (const auto &[f, v] : {std::pair{"txtCorpName", "台中港務公司"}, {"txtContact", "林大同"}, {"txtFax", "02-6666"},
                                   {"txtCorpBNo", "87654321"}, {"txtRemark", "台中市中港路"}, {"txtSpecRmk", "不吃牛"}})
            QCOMPARE(field(*w, QString::fromLatin1(f))->text(), QString::fromUtf8(v));
        // Cleared so that the F8 check counts only the sales list.
        dialogs->asked.clear();
        QLineEdit *sales = field(*w, QStringLiteral("txtRsvName"));
        sales->setFocus();
        QTest::keyClick(sales, Qt::Key_F8);
        QCOMPARE(dialogs->askedOf(QStringLiteral("pick")).size(), 1);
        // Captions: the code type, or a customer lookup.
        QTest::mouseClick(w->control<QLabel>("lblComeFrom"), Qt::LeftButton);
        QCOMPARE(w->message(), QStringLiteral("代碼:ComeFrom"));
        QTest::mouseClick(w->control<QLabel>("lblRsvType"), Qt::LeftButton);
        QCOMPARE(w->message(), QStringLiteral("代碼:RSVType"));
        dialogs->asked.clear();
        // The phone caption opens a customer lookup whose first two columns are phone and customer
        // number.
        QTest::mouseClick(w->control<QLabel>("lblTel"), Qt::LeftButton);
        picks = dialogs->askedOf(QStringLiteral("pick"));
        QCOMPARE(picks.size(), 1);
        QCOMPARE(picks[0].headings.mid(0, 2), (QStringList{QStringLiteral("電話"), QStringLiteral("客戶代號")}));
    }

    // Tab on the 宴席 page goes from field to field in the order they stand on the page.
    void tabFollowsThePage()
    {
        auto w = bookingWindow(FormMode::Update);
        QVERIFY(w);
        QStringList want;
        // The expected order is the definition order of the banquet fields that are shown and take
        // tab stops.
        for (const FieldDef &d : BookingFieldDefs())
            if (d.section == FieldSection::Banquet && !d.hidden && d.tabStop)
                want << QString::fromLatin1(d.name);
        // Guards against a trivial pass when too few fields match.
        QVERIFY(want.size() > 3);
        QLineEdit *first = field(*w, want.first());
        showTabOf(*w, first);
        QStringList got{want.first()};
        // Walks the focus chain from the first field. It stops at a null, on returning to the
        // start, or once every wanted name has been seen. Unwanted widgets in between are skipped,
        // and each wanted name is taken once, at its first appearance.
        for (QWidget *n = first->nextInFocusChain(); n && n != first && got.size() < want.size(); n = n->nextInFocusChain())
            if (want.contains(n->objectName()) && !got.contains(n->objectName()))
                got << n->objectName();
        QCOMPARE(got, want);
    }

    // The customer name typed in Chinese: the list opens at exactly four characters.
    void nameTypedInChinese()
    {
        auto w = bookingWindow(FormMode::AddNew);
        QVERIFY(w);
        QLineEdit *name = field(*w, QStringLiteral("txtCorpName"));
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        auto type = [&](const QString &s) {
            QInputMethodEvent im;
            im.setCommitString(s);
            QApplication::sendEvent(name, &im);
        };
        // The first list is cancelled. The second, opened after the backspace, is answered with
        // the Z901 name.
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::cancel() << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("台中港務分局"));
        // Number of lists after each character. The fourth, 務, brings the text to four characters
        // and opens the first list. The fifth, 公, makes five, and no further list opens.
        const int picksAt[] = {0, 0, 0, 1, 1};
        const QString chars = QStringLiteral("台中港務公");
        for (int i = 0; i < chars.size(); ++i) {
            type(chars.mid(i, 1));
            QCOMPARE(dialogs->askedOf(QStringLiteral("pick")).size(), picksAt[i]);
        }
        // The first list is expected to hold two rows, matching Z900 and Z901 on 台中港務.
        QCOMPARE(dialogs->askedOf(QStringLiteral("pick"))[0].rows.size(), 2);
        // Backspace brings the text back to four characters, which opens the second list.
        QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(dialogs->askedOf(QStringLiteral("pick")).size(), 2);
        QCOMPARE(name->text(), QStringLiteral("台中港務分局"));
        QCOMPARE(field(*w, QStringLiteral("txtCustNo"))->text(), QStringLiteral("Z901"));
        // A NUL is refused at the field.
        type(QStringLiteral("A") + QChar(u'\0'));
        QVERIFY(!name->text().contains(QChar(u'\0')));
    }

    // Caption shortcuts: files opened through the launcher, missing or escaping ones refused.
    void shortcuts()
    {
        // Takes the first 確認 booking by RNo; its code, hall and customer name build the expected
        // paths below.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode, TblName, CorpName, BookDate FROM RSVBOOK WHERE RsvType = ? ORDER BY RNo"),
                                  {QStringLiteral("確認")});
        QVERIFY(q.next());
        const QString code = q.value(0).toString(), hall = q.value(1).toString(), cust = q.value(2).toString();
        auto w = bookingWindow(FormMode::Browse);
        QVERIFY(w);
        QVERIFY(w->DataDisp(code));
        // Sends one double-click event at (3,3) straight to the widget, with no press or release
        // before it.
        auto dblClick = [](QWidget *target) {
            QMouseEvent ev(QEvent::MouseButtonDblClick, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
            QApplication::sendEvent(target, &ev);
        };
        // Text of the most recent message box, or empty when none has been shown.
        auto lastBox = [&] { const auto b = dialogs->askedOf(QStringLiteral("box")); return b.isEmpty() ? QString() : b.last().text; };
        const QString dat = gvProgDir + QStringLiteral("/../DAT");
        // Hall picture: .ppt first, then .pptx.
        QVERIFY(touch(dat + QLatin1Char('/') + hall + QStringLiteral(".pptx")));
        dblClick(w->control<QLabel>("lblTblName"));
        QCOMPARE(opened, QStringList{dat + QLatin1Char('/') + hall + QStringLiteral(".pptx")});
        QVERIFY(touch(dat + QLatin1Char('/') + hall + QStringLiteral(".ppt")));
        dblClick(w->control<QLabel>("lblTblName"));
        QCOMPARE(opened.last(), dat + QLatin1Char('/') + hall + QStringLiteral(".ppt"));
        // A hall name that climbs out of the folder opens nothing, even when the target exists.
        QVERIFY(touch(gvProgDir + QStringLiteral("/../secret.ppt")));
        opened.clear();
        field(*w, QStringLiteral("txtTblName"))->setText(QStringLiteral("../secret"));
        dblClick(w->control<QLabel>("lblTblName"));
        QVERIFY(opened.isEmpty());
        QVERIFY(lastBox().startsWith(QStringLiteral("查無檔案 : ")));
        // Floor plan under EOPath.
        const QString eo = testdb::TempDir() + QStringLiteral("/EO");
        // The floor plan is expected at EOPath/平面圖/<booking code>.doc. EOPath points into the
        // test's temp folder.
        SetParamValue("EOPath", eo);
        const QString plan = eo + QStringLiteral("/平面圖/") + code + QStringLiteral(".doc");
        dblClick(w->control<QLabel>("lblRsvCode"));
        // opened was cleared before the hall check, and only refused opens have happened since, so
        // it is still empty.
        QVERIFY(opened.isEmpty());
        QCOMPARE(lastBox(), QStringLiteral("查無檔案 : ") + plan);
        QVERIFY(touch(plan));
        dblClick(w->control<QLabel>("lblRsvCode"));
        QCOMPARE(opened, QStringList{plan});
        // Confirmation workbook: the template first, then the booking's workbook.
        QGroupBox *frame = nullptr;
        for (QGroupBox *g : w->optionsPage()->findChildren<QGroupBox *>())
            if (g->title() == u"設定顏色")
                frame = g;
        QVERIFY(frame);
        // txtFile names the template. While the template is not in DAT, the message reports it
        // missing and nothing is opened.
        field(*w, QStringLiteral("txtFile"))->setText(QStringLiteral("_訂席確認單.xls"));
        w->DispMsg(QString());
        dblClick(frame);
        QCOMPARE(w->message(), QStringLiteral("範本檔案不存在"));
        QVERIFY(touch(dat + QStringLiteral("/_訂席確認單.xls")));
        // The workbook is named after the book date as yyMMdd, then the customer name, then the
        // template name. For example, 2026/12/24 and customer X give 261224X_訂席確認單.xls in DAT.
        const QString book = dat + QLatin1Char('/') + DateValue(q.value(3)).toString(QStringLiteral("yyMMdd")) + cust + QStringLiteral("_訂席確認單.xls");
        QVERIFY(touch(book));
        opened.clear();
        dblClick(frame);
        QCOMPARE(opened, QStringList{book});
        // Change history of the booking, and of one without log rows.
        gvCnn.exec(QStringLiteral("INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, FileDate) VALUES (?, ?, ?, ?, ?, ?)"),
                   {QStringLiteral("sales1"), QStringLiteral("ws1"), QStringLiteral("QMP460"), code, QStringLiteral("修改"), QDateTime::currentDateTime()});
        QLineEdit *stamp = field(*w, QStringLiteral("txtFileDate"));
        showTabOf(*w, stamp);
        QTest::mouseDClick(stamp, Qt::LeftButton);
        const auto picks = dialogs->askedOf(QStringLiteral("pick"));
        QCOMPARE(picks.size(), 1);
        QCOMPARE(picks[0].title, QStringLiteral("訂席修改記錄"));
        QCOMPARE(picks[0].rows.size(), 1);
        // A code with no log rows, so the same double-click gives a message instead of a list.
        field(*w, QStringLiteral("txtRsvCode"))->setText(QStringLiteral("209901-9999"));
        QTest::mouseDClick(stamp, Qt::LeftButton);
        QCOMPARE(w->message(), QStringLiteral("沒有找到修改的記錄"));
        // Without a booking code there is no floor plan.
        field(*w, QStringLiteral("txtRsvCode"))->clear();
        dblClick(w->control<QLabel>("lblRsvCode"));
        QCOMPARE(lastBox(), QStringLiteral("尚無訂席編號"));
        // EOPath is removed so later slots read no floor-plan folder.
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = ?"), {QStringLiteral("EOPath")});
    }

    // Hostile texts typed into every editable field and left: nothing hangs or throws, the
    // text stays as typed (or as the field's rule rewrites it), no other field changes but
    // the neighbours a rule names.
    void hostileTexts()
    {
        auto w = bookingWindow(FormMode::AddNew);
        QVERIFY(w);
        // A 2000-character text, and one mixing quotes, percent, underscore, backslash, a space
        // and a grouped number.
        const QStringList texts{QString(QStringLiteral("訂席")).repeated(1000), QStringLiteral("'\"%_\\ 1,500")};
        // Fields that a rule may write when another field is left: the name, through its list, and
        // the hold days and hold end.
        const QSet<QString> neighbours{QStringLiteral("txtCorpName"), QStringLiteral("txtKeepDay"), QStringLiteral("txtKeep")};
        // Every box holds a text of its own, so that a change shows.
        const QList<QLineEdit *> boxes = w->bookingPage()->findChildren<QLineEdit *>();
        // Each box gets "值" plus its own name, so every value differs and any write shows.
        for (QLineEdit *o : boxes)
            o->setText(QStringLiteral("值") + o->objectName());
        QLineEdit *previous = nullptr;
        for (const FieldDef &d : BookingFieldDefs()) {
            QLineEdit *e = field(*w, QString::fromLatin1(d.name));
            // Skips fields that are missing, hidden, without a tab stop or read-only, and the
            // options and menu sections.
            if (!e || d.hidden || !d.tabStop || e->isReadOnly() || d.section == FieldSection::Options || d.section == FieldSection::Menu)
                continue;
            showTabOf(*w, e);
            if (!e->isVisible() || !e->isEnabled())   // a tab this site does not open
                continue;
            for (const QString &t : texts) {
                e->setFocus();
                QTRY_VERIFY2(e->hasFocus(), d.name);
                // The previous field was cleared at the end of its round, so its marker is
                // restored before the snapshot. Without this, a later clear of it would go
                // unnoticed.
                if (previous)
                    previous->setText(QStringLiteral("值") + previous->objectName());
                previous = e;
                e->clear();
                QHash<QString, QString> before;
                for (QLineEdit *o : boxes)
                    before.insert(o->objectName(), o->text());
                // The whole text goes in as one commit, so the 2000-character text costs one event
                // instead of one per key.
                QInputMethodEvent im;
                im.setCommitString(t);
                QApplication::sendEvent(e, &im);
                // The field must take the committed text unchanged before it is left.
                QCOMPARE(e->text(), t);
                QTest::keyClick(e, Qt::Key_Return);
                // Lets handlers queued by leaving the field run before the other boxes are
                // compared.
                QTest::qWait(1);
                for (QLineEdit *o : boxes)
                    if (o != e && !neighbours.contains(o->objectName()))
                        QVERIFY2(o->text() == before.value(o->objectName()), qPrintable(QString::fromLatin1(d.name) + QStringLiteral(" changed ") + o->objectName()));
                // Only the service rate is trimmed; every other field keeps what was typed.
                QCOMPARE(e->text(), d.name == QByteArray("txtServiceRate") ? t.trimmed() : t);
                e->clear();
            }
        }
        // No field may open a pick list just by being left.
        QVERIFY(dialogs->askedOf(QStringLiteral("pick")).isEmpty());
    }

    // The expiry of a hold and the masking of booked weddings on NOSHOWAMT sites.
    void dataDispMasking_data()
    {
        QTest::addColumn<QString>("custApp");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("masked");
        // Masking is expected only for a wedding site, a sales user and a 已訂 booking. Confirmed,
        // manager and party cases show everything.
        QTest::newRow("wedding sales booked") << "WEDDING" << "SALES" << "已訂" << true;
        QTest::newRow("wedding sales confirmed") << "WEDDING" << "SALES" << "確認" << false;
        QTest::newRow("wedding manager booked") << "WEDDING" << "MGR1" << "已訂" << false;
        QTest::newRow("party sales booked") << "PARTY" << "SALES" << "已訂" << false;
    }
    void dataDispMasking()
    {
        QFETCH(QString, custApp);
        QFETCH(QString, group);
        QFETCH(QString, status);
        QFETCH(bool, masked);
        // The params are set before the window opens and removed right after. The settings checked
        // are those the window took at opening, and later slots see none of them.
        SetParamValue("CustApp", custApp);
        SetParamValue("NOSHOWAMT", "Y");
        auto w = openWindow(group);
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID IN ('CustApp', 'NOSHOWAMT')"));
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode, Contact FROM RSVBOOK WHERE RsvType = ? ORDER BY RNo"), {status});
        QVERIFY2(q.next(), qPrintable(status));
        // The booking needs a non-empty contact, so an empty field after DataDisp can only come
        // from masking.
        QVERIFY(!q.value(1).toString().isEmpty());
        w->SetBrowseMode();
        QVERIFY(w->DataDisp(q.value(0).toString()));
        // Contact, phone and amount are empty exactly when masked, and the update button is
        // disabled then. The booking code is still shown either way.
        for (const char *f : {"txtContact", "txtTel", "txtAmt"})
            QCOMPARE(field(*w, QString::fromLatin1(f))->text().isEmpty(), masked);
        QCOMPARE(w->control("cmdUpdate")->isEnabled(), !masked);
        QVERIFY(!field(*w, QStringLiteral("txtRsvCode"))->text().isEmpty());
    }

    // Hold expiry, other halls and the first inner page, then a picture of every field tab.
    void dataDispAndPictures()
    {
        // The first 保留 booking with hold days; its take date and days give the expected hold end.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode, TakeDate, KeepDay FROM RSVBOOK WHERE RsvType = ? AND KeepDay > 0 ORDER BY RNo"),
                                  {QStringLiteral("保留")});
        QVERIFY(q.next());
        const QString code = q.value(0).toString();
        const QDate take = DateValue(q.value(1)).date();
        const int days = q.value(2).toInt();
        // A sibling in another hall and a cancelled one.
        QSqlQuery hall = gvCnn.query(QStringLiteral("SELECT TblName FROM TblInfo WHERE TblName <> (SELECT TblName FROM RSVBOOK WHERE RsvCode = ?) ORDER BY RNo"),
                                     {code});
        QVERIFY(hall.next());
        // Siblings share the first eleven characters of the code. "-1" is booked in the other
        // hall, and "-2" is cancelled in a hall named 不該出現, which txtOtherTbl is expected not to
        // show.
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType) VALUES (?, ?, ?, ?)"),
                   {code.left(11) + QStringLiteral("-1"), QDate(2026, 12, 20), hall.value(0), QStringLiteral("已訂")});
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, TblName, RsvType) VALUES (?, ?, ?, ?)"),
                   {code.left(11) + QStringLiteral("-2"), QDate(2026, 12, 21), QStringLiteral("不該出現"), QStringLiteral("取消")});
        // A wedding site, so that the marketing tab is open too.
        SetParamValue("CustApp", "WEDDING");
        auto w = bookingWindow(FormMode::Browse);
        gvCnn.exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = ?"), {QStringLiteral("CustApp")});
        QVERIFY(w);
        // Tab 3 is expected to be enabled on a wedding site.
        QVERIFY(w->bookingPage()->fieldTabs()->isTabEnabled(3));
        QVERIFY(w->DataDisp(code));
        // The hold end is take date plus days: 2026/12/01 with 7 days shows as 2026/12/08 through
        // DBDateDisp.
        QCOMPARE(field(*w, QStringLiteral("txtKeep"))->text(), DBDateDisp(take.addDays(days)));
        QCOMPARE(field(*w, QStringLiteral("txtKeepDay"))->text(), QString::number(days));
        QCOMPARE(field(*w, QStringLiteral("txtOtherTbl"))->text(), hall.value(0).toString());
        QCOMPARE(w->bookingPage()->childTabs()->currentIndex(), 0);
        // The "-1" sibling has no hold, so its hold end is empty.
        QVERIFY(w->DataDisp(code.left(11) + QStringLiteral("-1")));
        QVERIFY(field(*w, QStringLiteral("txtKeep"))->text().isEmpty());
        // The sibling sees the first booking's hall.
        QVERIFY(!field(*w, QStringLiteral("txtOtherTbl"))->text().isEmpty());
        // The held booking is shown again so every picture holds its values.
        QVERIFY(w->DataDisp(code));
        QTabWidget *tabs = w->bookingPage()->fieldTabs();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            // A short wait lets the new tab paint before the grab.
            QTest::qWait(20);
            // One picture per enabled tab, named by tab index; disabled tabs are skipped.
            const QString file = shots + QStringLiteral("/booking_fields_%1.png").arg(i);
            QVERIFY(w->grab().save(file));
            // Every field of the tab is wide enough for its text or shows its start.
            for (QLineEdit *e : tabs->widget(i)->findChildren<QLineEdit *>())
                if (e->isVisible())
                    QVERIFY2(e->width() >= 40, qPrintable(e->objectName()));
        }
    }
};

// QTEST_MAIN builds a main with a QApplication, which the widgets need. The moc include follows
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_uiBookingPage)
#include "tst_uiBookingPage.moc"
