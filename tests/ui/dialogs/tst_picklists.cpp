// The pick lists: what the scripted dialog service offers and answers; the real
// windows driven through their widgets (titles, headings, places, the search box
// of frmPick, picking by click, double-click, Enter and Space, leaving by Escape
// and the buttons, frmCode and frmCombo writing into text boxes, the viewer
// frmSelect); the booking window's report-layout choice; screenshots.
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "ui/app/QtDialogService.h"
#include "core/app/Startup.h"
#include "ModalRun.h"
#include "TestSupport.h"
#include "ui/booking/fmQMP460.h"
#include "ui/dialogs/frmCode.h"
#include "ui/dialogs/frmCombo.h"
#include "ui/dialogs/frmPick.h"
#include "ui/dialogs/frmPickF1.h"
#include "ui/dialogs/frmPickF2.h"
#include "ui/dialogs/frmSelect.h"
#include "ui/app/uiApplication.h"
#include "core/data/Connection.h"
#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
// The query behind the Combo, Pick and Code requests. Its one bound parameter is the CodeType:
// "TimeCode" gives the three meal rows seeded below, "Search" the 46-row search list, "Halls" four
// halls and "none" no rows. It is ordered by Code, so the row indices the tests expect do not
// change.
const QString kCodeSql = QStringLiteral("Select Code, Dscp From xxCode WHERE CodeType = ? Order By Code ");

// The database kinds that every data-driven test repeats over. Each row name is prefixed with its
// kind so a failure names the database it came from.
QStringList kinds()
{
    return testdb::Kinds();
}


// Returns a cell's centre in viewport coordinates. FlexGrid numbers its rows with the fixed
// heading rows included, but the view's model does not, so the grid row is shifted by fixedRows.
// With one heading row, grid row 2 is model row 1, the second data row.
QPoint cellCentre(FlexGrid *g, int row, int col = 0)
{
    QTableView *v = g->view();
    return v->visualRect(v->model()->index(row - g->fixedRows(), col)).center();
}

// Clicks the first column of a row given in grid numbering, headings included, so clickRow(g, 2)
// on a grid with headings clicks the second data row.
void clickRow(FlexGrid *g, int row) { QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, cellCentre(g, row)); }

// Clicks 4 pixels inside the left edge of the column's header section and halfway down the header.
// The click then lands on that column even when the column is narrow or partly scrolled.
void clickHeading(FlexGrid *g, int col)
{
    QHeaderView *h = g->view()->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + 4, h->height() / 2));
}

// Types into a box: Latin text by keys, "\b" as Backspace, Chinese as an input method commits it.
void typeInto(QLineEdit *box, const QString &text)
{
    // Characters go one at a time so that keys, Backspaces and committed text can mix in one
    // string. For example, "m2\b\b" types two keys and then removes them.
    for (QChar ch : text) {
        if (ch == u'\b') {
            QTest::keyClick(box, Qt::Key_Backspace);
        } else if (ch.unicode() < 0x80) {
            // ASCII goes in as key clicks, which the box receives as ordinary typed text.
            QTest::keyClicks(box, QString(ch));
        } else {
            // Characters beyond ASCII cannot come from key clicks. They are sent as an input
            // method event with an empty preedit and the character as the commit string, which is
            // how an input method finishes a character.
            QInputMethodEvent ev(QString(), {});
            ev.setCommitString(QString(ch));
            QApplication::sendEvent(box, &ev);
        }
    }
}

// Collects the text of the first cols columns of each data row, skipping the fixed heading rows.
// The result has the same shape as the rows offered to the scripted service, so the two can be
// compared directly.
QList<QStringList> textRows(const FlexGrid *g, int cols)
{
    QList<QStringList> out;
    for (int r = g->fixedRows(); r < g->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c)
            cells << g->textMatrix(r, c);
        out << cells;
    }
    return out;
}

// Three report layouts for the record mode. The second record, code "05", is the one that the pick
// tests and the layout choice expect.
DlgRecordSet layouts()
{
    return DlgRecordSet{{QStringLiteral("code"), QStringLiteral("dscp")},
                        {{QStringLiteral("01"), QStringLiteral("標準格式")},
                         {QStringLiteral("05"), QStringLiteral("三欄")},
                         {QStringLiteral("99"), QStringLiteral("自選欄位")}}};
}

// Three change-log records. The third has a null LoginWS, which checks that NULL is shown as empty
// text. FileDate holds date-times, which checks that they are formatted by gvCalendar with seconds
// added.
DlgRecordSet history()
{
    return DlgRecordSet{{QStringLiteral("UserID"), QStringLiteral("LoginWS"), QStringLiteral("LogMsg"), QStringLiteral("FileDate")},
                        {{QStringLiteral("sales1"), QStringLiteral("WS01"), QStringLiteral("新增"), QDateTime(QDate(2024, 3, 1), QTime(9, 30))},
                         {QStringLiteral("sales2"), QStringLiteral("WS02"), QStringLiteral("修改"), QDateTime(QDate(2024, 3, 2), QTime(14, 5))},
                         {QStringLiteral("mgr1"), QVariant(), QStringLiteral("確認"), QDateTime(QDate(2024, 3, 3), QTime(8, 0))}}};
}

// Printer rows for frmPickF2, given directly as code and description pairs, so this request needs
// no query or database.
QList<QStringList> printers()
{
    return {{QStringLiteral("0"), QStringLiteral("櫃台雷射印表機")},
            {QStringLiteral("1"), QStringLiteral("廚房點陣印表機")},
            {QStringLiteral("2"), QStringLiteral("PDF")}};
}

// A request of each window over three rows whose second row is ("02", "午餐") or its like.
PickRequest requestFor(const QString &form)
{
    // Combo, Pick and Code run kCodeSql on "TimeCode", so their second row is ("02", "午餐"). The
    // record-set and row forms carry their own three rows.
    if (form == u"ComboSql") return PickRequest::Combo(kCodeSql, {QStringLiteral("TimeCode")});
    if (form == u"ComboRST") return PickRequest::ComboRST(layouts());
    if (form == u"Pick") return PickRequest::Pick(kCodeSql, {QStringLiteral("TimeCode")});
    if (form == u"PickF1") return PickRequest::PickF1(layouts());
    if (form == u"PickF2") return PickRequest::PickF2(printers());
    if (form == u"Code") return PickRequest::Code(kCodeSql, {QStringLiteral("TimeCode")});
    // Any other name, "Select" among them, gives the frmSelect request over the history records.
    return PickRequest::Select(history());
}
}

// Runs under the scripted dialog service by default. Tests that need real windows switch over with
// useWindows, and init installs a new script before each test, so nothing carries over from the
// test before.
class tst_picklists : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;
    // A kind's entry is filled the first time its database is built. Later switches reopen that
    // database by its connection string instead of building and seeding it again.
    QHash<QString, QString> dbOf;   // kind -> connection string of its test database
    // The kind gvCnn has open now; it is empty until the first useDb.
    QString openKind;

    // Opens gvCnn on the test database of the kind (made and filled once).
    bool useDb(const QString &kind)
    {
        // Already open, so nothing is done. This keeps init's call before every test cheap.
        if (openKind == kind)
            return true;
        if (dbOf.contains(kind)) {
            // Known kind: gvCnn is reopened on the stored string and SetDBType is called again,
            // because another kind may have been open since.
            if (!gvCnn.open(dbOf[kind]))
                return false;
            SetDBType(&gvCnn);
        } else {
            // First use of a kind: OpenBookingDb builds the database and opens gvCnn on it. Its
            // connection string is remembered, and seed runs only here, so no database is seeded
            // twice and the row counts stay exact.
            if (!testdb::OpenBookingDb(kind))
                return false;
            dbOf[kind] = gvCnn.connectionString();
            seed();
        }
        // This is set only after the open succeeded, so a failed open is tried again on the next
        // call.
        openKind = kind;
        return true;
    }

    // Fills xxCode through gvCnn with three code types. TimeCode gets 3 rows, Search gets 46 (4 +
    // 40 + 2) and Halls gets 4. searchBox's row count of 1 + 46 and scriptedOffers' 4 halls depend
    // on these numbers.
    void seed()
    {
        // CodeType, Code and Dscp are bound as parameters, so the Chinese text goes in without
        // quoting.
        auto add = [](const char *type, const QString &code, const QString &dscp) {
            gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp) VALUES (?, ?, ?)"),
                       {QString::fromLatin1(type), code, dscp});
        };
        add("TimeCode", QStringLiteral("01"), QStringLiteral("早餐"));
        add("TimeCode", QStringLiteral("02"), QStringLiteral("午餐"));
        add("TimeCode", QStringLiteral("03"), QStringLiteral("晚餐"));
        // The search list: the same order under any collation.
        add("Search", QStringLiteral("A01"), QStringLiteral("甲一"));
        // AB2 is the only code that starts with "AB", so typing "ab" or "AB" must land on it. A01
        // comes first, so matching a single "a" is not enough to reach it.
        add("Search", QStringLiteral("AB2"), QStringLiteral("甲乙二"));
        add("Search", QStringLiteral("B03"), QStringLiteral("乙三"));
        add("Search", QStringLiteral("C04"), QStringLiteral("丙四"));
        // M01 to M40 are zero-padded to two digits so they sort in number order as text. Typing
        // "m2" then lands on M20, far enough down the list that the found row has to be scrolled
        // to the top.
        for (int i = 1; i <= 40; ++i)
            add("Search", QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("項目%1").arg(i));
        // The only lower-case code. searchBox reaches it by typing upper-case "ZQ".
        add("Search", QStringLiteral("zq1"), QStringLiteral("小寫代碼"));
        // A code written in Chinese, reached by committing 國 through an input method.
        add("Search", QStringLiteral("國賓"), QStringLiteral("國賓廳"));
        // The halls have long Chinese descriptions. The screenshots use them to check glyphs and
        // column widths, and scriptedOffers uses them as a four-row list.
        add("Halls", QStringLiteral("國際廳"), QStringLiteral("一樓宴會廳，可容納八十桌"));
        add("Halls", QStringLiteral("金龍廳"), QStringLiteral("二樓中式廳"));
        add("Halls", QStringLiteral("翠玉廳"), QStringLiteral("三樓西式廳（附舞台）"));
        add("Halls", QStringLiteral("鳳凰廳"), QStringLiteral("VIP 包廂"));
    }

    // Makes Dialogs() open the real Qt windows. Tests call this after their scripted steps,
    // because from here on the pick requests go to the windows.
    void useWindows() { SetDialogService(std::make_unique<QtDialogService>()); }
    // Keeps the pointer to the service it installs, so tests can queue answers and read what was
    // asked. init calls this before every test, so asked lists and answers start empty each time.
    void useScript() { dialogs = InstallScriptedDialogs(); }

private slots:
    void initTestCase()
    {
        // Sets up the application before any window is made. The program location is set to the
        // temp directory under the name QMP460.
        qmp::SetupUiApplication(*qApp);
        useScript();
        qmp::SetProgramLocation(testdb::TempDir(), QStringLiteral("QMP460"));
    }
    void init()
    {
        // The date format and separator are reset before every test. Expected texts such as
        // "2024/03/01 09:30:00" depend on them.
        gvCalendar = QStringLiteral("YYYY/MM/DD");
        gvDateSep = QStringLiteral("/");
        // Every test starts scripted on the sqlite database. Data rows for other kinds switch
        // databases with useDb.
        useScript();
        QVERIFY(useDb(QStringLiteral("sqlite")));
    }

    // ---- the scripted service: what is offered, how it is answered -----------------------------

    void scripted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("answer");   // "row N", "value X", "cancel"
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dscp");
        // Each kind gets the same rows. "row N" answers with the Nth offered row, counting from
        // zero. "value X" answers with the row holding X. "cancel" queues nothing, and with
        // nothing queued the list is left.
        for (const QString &k : kinds()) {
            // Makes a row named "<kind>: <name>" and returns a pointer to it, so the columns can
            // be streamed in with one expression.
            auto row = [&](const char *name) { return &QTest::newRow(qPrintable(k + QStringLiteral(": ") + QString::fromUtf8(name))); };
            *row("combo, by row") << k << "ComboSql" << "row 1" << true << true << "02" << "午餐";
            *row("combo, by the description") << k << "ComboSql" << "value 晚餐" << true << true << "03" << "晚餐";
            *row("combo, cancel") << k << "ComboSql" << "cancel" << false << false << "" << "";
            *row("combo, a value not offered") << k << "ComboSql" << "value 宵夜" << false << false << "" << "";
            *row("combo record mode") << k << "ComboRST" << "value 05" << true << true << "05" << "三欄";
            *row("frmPick") << k << "Pick" << "row 2" << true << true << "03" << "晚餐";
            *row("frmCode picked") << k << "Code" << "row 0" << true << true << "01" << "早餐";
            *row("frmCode left: still true") << k << "Code" << "cancel" << true << false << "" << "";
            *row("frmPickF1: first field only") << k << "PickF1" << "row 2" << true << true << "99" << "";
            *row("frmPickF2") << k << "PickF2" << "value 廚房點陣印表機" << true << true << "1" << "廚房點陣印表機";
            *row("frmSelect confirmed") << k << "Select" << "row 1" << true << true << "sales2" << "WS02";
            *row("frmSelect cancelled") << k << "Select" << "cancel" << false << false << "" << "";
        }
    }
    void scripted()
    {
        QFETCH(QString, kind);
        QFETCH(QString, form);
        QFETCH(QString, answer);
        QFETCH(bool, result);
        QFETCH(bool, picked);
        QFETCH(QString, code);
        QFETCH(QString, dscp);
        QVERIFY(useDb(kind));
        // "row 1" becomes atRow(1) and "value 晚餐" becomes byValue("晚餐"), using the text after the
        // prefix.
        if (answer.startsWith(u"row "))
            dialogs->pickAnswers << ScriptedDialogs::PickAnswer::atRow(answer.mid(4).toInt());
        else if (answer.startsWith(u"value "))
            dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(answer.mid(6));
        PickResult r;
        // result is what pickList returns, and picked says whether a row was chosen. frmCode
        // returns true even when it is left, which is why the "left" row expects true with picked
        // false.
        QCOMPARE(Dialogs().pickList(requestFor(form), r), result);
        QCOMPARE(r.picked, picked);
        QCOMPARE(r.code, code);
        QCOMPARE(r.dscp, dscp);
        // The one queued answer must have been used up by this single request.
        QVERIFY(dialogs->pickAnswers.isEmpty());
        // Only "value 宵夜" names a value no row holds, and only that case may record a miss. The
        // misses are cleared after the check.
        QCOMPARE(dialogs->pickMisses.isEmpty(), !answer.contains(u"宵夜"));
        dialogs->pickMisses.clear();
        // Each request is recorded once under "pick" with the rows it offered, and every form here
        // offers three rows.
        const auto asked = dialogs->askedOf(QStringLiteral("pick"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].rows.size(), 3);
        // r.row indexes the offered rows, so the picked row must carry the returned code in its
        // first field. For "value 晚餐", r.row is 2 and rows[2][0] is "03".
        if (picked)
            QCOMPARE(asked[0].rows[r.row].value(0), code);
    }

    void scriptedOffers_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &k : kinds())
            QTest::newRow(qPrintable(k)) << k;
    }
    void scriptedOffers()
    {
        QFETCH(QString, kind);
        QVERIFY(useDb(kind));
        // Titles, headings and rows as the windows show them; the bound value selects the rows.
        PickResult r;
        // The halls under the given title. This becomes asked[0], with four rows whose first is
        // 國際廳.
        Dialogs().pickList(PickRequest::Combo(kCodeSql, {QStringLiteral("Halls")}).withTitle(QStringLiteral("廳別")), r);
        // The query selects Dscp before Code, so the offered columns follow the query's order: 早餐
        // comes before 01. The labels replace the two default headings.
        Dialogs().pickList(PickRequest::Pick(QStringLiteral(" SELECT Dscp, Code FROM xxCode WHERE CodeType = ? Order By Code"),
                                             {QStringLiteral("TimeCode")})
                               .withLabels(QStringLiteral("客戶名稱"), QStringLiteral("客戶代號")), r);
        // The fourth argument, true, asks for the one-button window, and the format string gives
        // the headings.
        Dialogs().pickList(PickRequest::Select(history(), QStringLiteral("使用者|電腦名稱|狀態|修改時間"), QStringLiteral("訂席修改記錄"), true), r);
        Dialogs().pickList(PickRequest::PickF2(printers()).withLabels(QString(), QStringLiteral("印表機名稱")), r);
        Dialogs().pickList(PickRequest::Select(history()), r);
        // Lists without rows: frmCombo shows its empty list, the others show nothing.
        Dialogs().pickList(PickRequest::Combo(kCodeSql, {QStringLiteral("none")}), r);
        // Code, Pick, PickF1 and Select return false on an empty list and record no request. That
        // is why ten calls make only six requests.
        QVERIFY(!Dialogs().pickList(PickRequest::Code(kCodeSql, {QStringLiteral("none")}), r));
        QVERIFY(!Dialogs().pickList(PickRequest::Pick(kCodeSql, {QStringLiteral("none")}), r));
        QVERIFY(!Dialogs().pickList(PickRequest::PickF1(DlgRecordSet{{QStringLiteral("Captain")}, {}}), r));
        QVERIFY(!Dialogs().pickList(PickRequest::Select(DlgRecordSet{{QStringLiteral("UserID")}, {}}), r));

        const auto asked = dialogs->askedOf(QStringLiteral("pick"));
        QCOMPARE(asked.size(), 6);
        // The request's text holds the window's name. frmCombo shows its own fixed headings, not
        // the query's field names.
        QCOMPARE(asked[0].text, QStringLiteral("frmCombo"));
        QCOMPARE(asked[0].title, QStringLiteral("廳別"));
        QCOMPARE(asked[0].headings, (QStringList{QStringLiteral("代碼"), QStringLiteral("說明")}));
        QCOMPARE(asked[0].rows.size(), 4);
        QCOMPARE(asked[0].rows[0], (QStringList{QStringLiteral("國際廳"), QStringLiteral("一樓宴會廳，可容納八十桌")}));
        // frmPick's own title, used when the request sets none.
        QCOMPARE(asked[1].title, QStringLiteral("代碼輸入輔助視窗"));
        QCOMPARE(asked[1].headings, (QStringList{QStringLiteral("客戶名稱"), QStringLiteral("客戶代號")}));
        QCOMPARE(asked[1].rows.first(), (QStringList{QStringLiteral("早餐"), QStringLiteral("01")}));
        QCOMPARE(asked[2].title, QStringLiteral("訂席修改記錄"));
        QCOMPARE(asked[2].headings.first(), QStringLiteral("使用者"));
        // The single-button choice made by the fourth Select argument reaches the request.
        QVERIFY(asked[2].pick.singleButton);
        // Date-times are formatted with gvCalendar's year/month/day order and a time with seconds.
        QCOMPARE(asked[2].rows[0].value(3), QStringLiteral("2024/03/01 09:30:00"));
        QCOMPARE(asked[2].rows[2].value(1), QString());   // NULL
        QCOMPARE(asked[3].headings, (QStringList{QString(), QStringLiteral("印表機名稱")}));   // an empty title is a title
        // Without a format string or title, frmSelect takes its headings from the record set's
        // field names and uses its default title.
        QCOMPARE(asked[4].title, QStringLiteral("輔助輸入視窗"));
        QCOMPARE(asked[4].headings, history().fields);
        QCOMPARE(asked[5].rows.size(), 0);
    }

    // ---- the real windows ------------------------------------------------------------------------

    void looks_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("headings");   // empty: no heading row
        QTest::addColumn<QStringList>("buttons");    // visible buttons, left to right
        QTest::addColumn<bool>("closeButton");
        QTest::addColumn<QString>("place");          // "BR" bottom-right, "C" centred
        // Only frmCombo lacks a close button and only frmSelect is centred. frmPickF1 has no
        // heading row, and frmCode shows no buttons.
        QTest::newRow("frmCombo") << "ComboSql" << "選取項目輔助視窗" << QStringList{"代碼", "說明"} << QStringList{"取消"} << false << "BR";
        QTest::newRow("frmCombo record mode") << "ComboRST" << "選取項目輔助視窗" << QStringList{"代碼", "說明"} << QStringList{"取消"} << false << "BR";
        QTest::newRow("frmPick") << "Pick" << "代碼輸入輔助視窗" << QStringList{"代碼", "說明"} << QStringList{"取消"} << true << "BR";
        QTest::newRow("frmPickF1") << "PickF1" << "選取項目輔助視窗" << QStringList{} << QStringList{"離開"} << true << "BR";
        QTest::newRow("frmPickF2") << "PickF2" << "代碼輸入輔助視窗" << QStringList{"代碼", "說明"} << QStringList{"取消"} << true << "BR";
        QTest::newRow("frmCode") << "Code" << "代碼輸入輔助視窗" << QStringList{"代碼", "說明"} << QStringList{} << true << "BR";
        QTest::newRow("frmSelect") << "Select" << "輔助輸入視窗" << QStringList{"UserID", "LoginWS"} << QStringList{"確定", "取消"} << true << "C";
    }
    void looks()
    {
        QFETCH(QString, form);
        QFETCH(QString, title);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, buttons);
        QFETCH(bool, closeButton);
        QFETCH(QString, place);
        useWindows();
        PickResult r;
        // The second lambda gets the window opened by the pick in the first. It must always leave
        // that window, here with Escape, so the pick returns and run reports it as not stuck.
        const ModalRun run = runModal([&] { Dialogs().pickList(requestFor(form), r); }, [&](QWidget *w) {
            QCOMPARE(w->windowTitle(), title);
            auto *g = w->findChild<FlexGrid *>(QStringLiteral("fgCode"));
            QVERIFY(g);
            // A heading row exists exactly when headings are expected. It must show both as a
            // fixed grid row and as the visible horizontal header.
            QCOMPARE(g->fixedRows(), headings.isEmpty() ? 0 : 1);
            QCOMPARE(g->view()->horizontalHeader()->isHidden(), headings.isEmpty());
            for (int c = 0; c < headings.size(); ++c)
                QCOMPARE(g->textMatrix(0, c), headings[c]);
            QStringList shown;
            QList<QPushButton *> all = w->findChildren<QPushButton *>();
            // Buttons are sorted by x so the list reads left to right. Hidden buttons are skipped,
            // so frmCode's list is empty and frmSelect's has two entries.
            std::sort(all.begin(), all.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
            for (QPushButton *b : all)
                if (b->isVisible())
                    shown << b->text();
            QCOMPARE(shown, buttons);
            QCOMPARE(bool(w->windowFlags() & Qt::WindowCloseButtonHint), closeButton);
            const QRect screen = w->screen()->geometry();
            const QRect frame = w->frameGeometry();
            // Bottom-right means the frame is flush with the screen's right edge and above its
            // bottom. Its top must also be lower than the screen's middle less its own height, so
            // the window sits in the lower part of the screen.
            if (place == u"BR") {
                QCOMPARE(frame.right(), screen.right());
                QVERIFY(frame.bottom() < screen.bottom());
                QVERIFY(frame.top() > screen.center().y() - frame.height());
            } else {
                // Centred means centred horizontally within one pixel, which allows for rounding
                // an odd width.
                QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
            }
            // The record mode gives the code column the fixed width frmCombo::kRstCodeWidth.
            if (form == u"ComboRST")
                QCOMPARE(g->colWidth(0), frmCombo::kRstCodeWidth);
            // frmSelect must either be wider than half the screen or reach its design width
            // kWidth, given in twips and converted to pixels, less one pixel for rounding.
            if (form == u"Select")
                QVERIFY(w->width() > screen.width() / 2 || w->width() >= g->twipsToPixelsX(frmSelect::kWidth) - 1);
            // frmPick opens with focus in its search box, so typing searches at once.
            if (form == u"Pick")
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->findChild<QLineEdit *>(QStringLiteral("txtFirstCol"))));
            // Escape leaves each window, and the test expects nothing to be picked.
            QTest::keyClick(g->view(), Qt::Key_Escape);
        });
        QVERIFY(run.shown);
        QVERIFY(!run.stuck);
        QVERIFY(!r.picked);
    }

    void dropsUnderBox()
    {
        useWindows();
        PickResult r;
        const QRect box(120, 200, 180, 24);
        const ModalRun run = runModal([&] { Dialogs().pickList(requestFor(QStringLiteral("ComboSql")).under(box), r); }, [&](QWidget *w) {
            // A list dropped under a box opens with its frame's top-left at the box's bottom-left.
            // The box at (120, 200), 24 high, puts it at (120, 224).
            QCOMPARE(w->frameGeometry().topLeft(), QPoint(120, 224));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QVERIFY(run.shown && !run.stuck);
    }

    // A list dropped under a box is left by a click on a button of the window beside it, and that
    // click is not lost: once the caller of the list is done, the button is clicked. The mouse
    // goes in as the window system delivers it, where a modal list would have blocked it.
    void clickElsewhereGoesOn()
    {
        useWindows();
        QWidget desk;
        desk.resize(800, 400);
        auto *ok = new QPushButton(QStringLiteral("確認"), &desk);
        ok->setGeometry(600, 330, 100, 30);
        int clicks = 0;
        connect(ok, &QPushButton::clicked, [&] { ++clicks; });
        desk.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desk));
        PickResult r;
        bool answer = true;
        // The box is given in global coordinates, at the desk's own (10, 10), so the list drops
        // inside the desk window and away from its button.
        const QRect box(desk.mapToGlobal(QPoint(10, 10)), QSize(180, 24));
        const ModalRun run = runModal([&] { answer = Dialogs().pickList(requestFor(QStringLiteral("ComboSql")).under(box), r); },
                                      [&](QWidget *list) {
                                          const QPoint at = ok->geometry().center();
                                          // Press and release go to the desk's window handle
                                          // rather than to the button. They arrive as
                                          // window-system input, which the modal list would
                                          // otherwise block.
                                          QTest::mousePress(desk.windowHandle(), Qt::LeftButton, {}, at);
                                          QTest::mouseRelease(desk.windowHandle(), Qt::LeftButton, {}, at);
                                          // The click beside the list has already closed it.
                                          QVERIFY(!list->isVisible());
                                      });
        QVERIFY(run.shown && !run.stuck);
        // Leaving the list by a click beside it counts as a cancel: the call returns false and
        // nothing is picked.
        QVERIFY(!answer && !r.picked);
        QCOMPARE(clicks, 0);   // not while the caller of the list is at work
        // The click is expected once the caller has returned; QTRY keeps processing events until
        // it arrives.
        QTRY_COMPARE(clicks, 1);
        // A further 50 ms shows that the click is delivered only once.
        QTest::qWait(50);
        QCOMPARE(clicks, 1);
    }

    // A double-click that picks in a list under a box, whose pick opens a second list under
    // another box (取消 in the status list opens the reasons): the second click of it comes
    // when the second list is open, and is no click beside it. Both clicks go in as the window
    // system delivers them, the second within the double-click time at the same place.
    void doubleClickTailLeavesNextListOpen()
    {
        useWindows();
        QWidget desk;
        desk.resize(800, 400);
        desk.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desk));
        PickResult first, second;
        bool secondAnswer = true, secondStayed = false;
        QPoint at;
        // The timestamps are set well past QTest's last mouse event, so these presses cannot pair
        // with clicks from earlier tests into a double-click.
        int t = QTest::lastMouseTimestamp + 10000;
        QTimer next;
        // Polls every 10 ms for the second list: a visible modal window that does not cover the
        // point of the first click. That is the list opened under the box at x 500.
        connect(&next, &QTimer::timeout, [&] {
            QWidget *list = openModalWindow();
            if (!list || !list->isVisible() || list->frameGeometry().contains(at))
                return;
            next.stop();
            // The second click of the double-click, where the first list was.
            const QPoint local = desk.mapFromGlobal(at);
            // The second press and release go where the first list was, at t+120 and t+160, within
            // the double-click time of the first click at t.
            qt_handleMouseEvent(desk.windowHandle(), local, at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, t + 120);
            qt_handleMouseEvent(desk.windowHandle(), local, at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {}, t + 160);
            QApplication::processEvents();
            // This is checked after the events have been handled: the second list must still be
            // open.
            secondStayed = list->isVisible();
            // Escape leaves the second list, so its call returns false.
            QTest::keyClick(list, Qt::Key_Escape);
        });
        const ModalRun run = runModal(
            [&] {
                Dialogs().pickList(requestFor(QStringLiteral("ComboSql")).under(QRect(desk.mapToGlobal(QPoint(10, 10)), QSize(180, 24))), first);
                secondAnswer = Dialogs().pickList(
                    requestFor(QStringLiteral("ComboSql")).under(QRect(desk.mapToGlobal(QPoint(500, 10)), QSize(180, 24))), second);
            },
            [&](QWidget *list) {
                auto *g = list->findChild<FlexGrid *>(QStringLiteral("fgCode"));
                // The second data row, whose code is "02".
                const QPoint cell = cellCentre(g, g->fixedRows() + 1);
                at = g->view()->viewport()->mapToGlobal(cell);
                const QPoint local = list->mapFromGlobal(at);
                // The timer starts before the first click, because that click picks and the caller
                // then opens the second list inside the same run.
                next.start(10);
                // A press at t and a release at t+40 make one click on the row, and that click
                // picks in frmCombo.
                qt_handleMouseEvent(list->windowHandle(), local, at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, t);
                qt_handleMouseEvent(list->windowHandle(), local, at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {}, t + 40);
            });
        QVERIFY(run.shown && !run.stuck);
        QVERIFY(first.picked);
        QCOMPARE(first.code, QStringLiteral("02"));
        QVERIFY2(secondStayed, "the second list closed at the second click of the double-click");
        QVERIFY(!secondAnswer && !second.picked);   // left with Escape
        // Moves QTest's timestamp past those used here, so later QTest clicks do not pair with
        // them.
        QTest::lastMouseTimestamp = t + 1000;
    }

    void picking_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("action");   // on the second data row: "click", "dblclick", "enter", "space";
                                               // "heading", "below" (a click on the heading / under the rows);
                                               // "esc", "esc in search", "cancel", "close"
        QTest::addColumn<bool>("stays");       // the window stays open (then left with Escape)
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dscp");
        // For each of the five forms, the four pick actions on the second data row close the
        // window and return that row's values. A heading click leaves the window open. Escape
        // returns false, except for frmCode, which returns true whenever it was shown.
        const struct { const char *form, *code, *dscp; } forms[] = {
            {"ComboSql", "02", "午餐"}, {"ComboRST", "05", "三欄"}, {"Pick", "02", "午餐"},
            {"PickF2", "1", "廚房點陣印表機"}, {"Code", "02", "午餐"}};
        for (const auto &f : forms) {
            const bool code = QByteArray(f.form) == "Code";   // frmCode is true whenever shown
            for (const char *a : {"click", "dblclick", "enter", "space"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(f.form, a))) << f.form << a << false << true << f.code << f.dscp;
            QTest::newRow(qPrintable(QStringLiteral("%1 heading").arg(f.form))) << f.form << "heading" << true << code << "" << "";
            QTest::newRow(qPrintable(QStringLiteral("%1 Escape").arg(f.form))) << f.form << "esc" << false << code << "" << "";
        }
        QTest::newRow("ComboSql 取消") << "ComboSql" << "cancel" << false << false << "" << "";
        QTest::newRow("Pick Escape in the search box") << "Pick" << "esc in search" << false << false << "" << "";
        QTest::newRow("Pick 取消") << "Pick" << "cancel" << false << false << "" << "";
        QTest::newRow("Pick closed") << "Pick" << "close" << false << false << "" << "";
        QTest::newRow("PickF2 取消") << "PickF2" << "cancel" << false << false << "" << "";
        // frmPickF1 returns only the first field, so its pick is "05" with an empty description.
        QTest::newRow("PickF1 click") << "PickF1" << "click" << false << true << "05" << "";
        QTest::newRow("PickF1 double-click") << "PickF1" << "dblclick" << false << true << "05" << "";
        QTest::newRow("PickF1 Enter: no keyboard pick") << "PickF1" << "enter" << true << false << "" << "";
        QTest::newRow("PickF1 click under the rows") << "PickF1" << "below" << true << false << "" << "";
        QTest::newRow("PickF1 離開") << "PickF1" << "cancel" << false << false << "" << "";
        // A click below the rows picks nothing and leaves frmCode open, but frmCode still returns
        // true once it is left with Escape.
        QTest::newRow("Code click under the rows") << "Code" << "below" << true << true << "" << "";
        // In frmSelect a click only moves the current row. Enter confirms, giving true and picked
        // but no code or description.
        QTest::newRow("Select click only moves") << "Select" << "click" << true << false << "" << "";
        QTest::newRow("Select Enter confirms without copying") << "Select" << "enter" << false << true << "" << "";
        QTest::newRow("Select Escape") << "Select" << "esc" << false << false << "" << "";
        QTest::newRow("Select 取消") << "Select" << "cancel" << false << false << "" << "";
    }
    void picking()
    {
        QFETCH(QString, form);
        QFETCH(QString, action);
        QFETCH(bool, stays);
        QFETCH(bool, result);
        QFETCH(QString, code);
        QFETCH(QString, dscp);
        useWindows();
        PickResult r;
        // answer starts as the opposite of the expected result, so a call that never assigns it
        // fails the comparison.
        bool answer = !result;
        const ModalRun run = runModal([&] { answer = Dialogs().pickList(requestFor(form), r); }, [&](QWidget *w) {
            auto *g = w->findChild<FlexGrid *>(QStringLiteral("fgCode"));
            // The second data row: grid row 2 under one heading row, or row 1 in frmPickF1, which
            // has none.
            const int row = g->fixedRows() + 1;
            if (action == u"click") {
                clickRow(g, row);
            } else if (action == u"dblclick") {
                QTest::mouseDClick(g->view()->viewport(), Qt::LeftButton, {}, cellCentre(g, row));
            } else if (action == u"enter" || action == u"space") {
                // Enter and Space act on the current row, so it is set first.
                g->setRow(row);
                QTest::keyClick(g->view(), action == u"enter" ? Qt::Key_Return : Qt::Key_Space);
            } else if (action == u"heading") {
                clickHeading(g, 0);
            } else if (action == u"below") {
                g->setRow(row);
                // The click lands 4 pixels above the viewport's bottom, which is below the last
                // row of these three-row lists.
                QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, QPoint(10, g->view()->viewport()->height() - 4));
            } else if (action == u"esc") {
                QTest::keyClick(g->view(), Qt::Key_Escape);
            } else if (action == u"esc in search") {
                QTest::keyClick(w->findChild<QLineEdit *>(QStringLiteral("txtFirstCol")), Qt::Key_Escape);
            } else if (action == u"cancel") {
                QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
            } else if (action == u"close") {
                w->close();
            }
            // This is checked right after the action, so a pick must have closed the window by
            // then.
            QCOMPARE(w->isVisible(), stays);
            if (stays) {
                if (form == u"Select")
                    QCOMPARE(g->row(), row);   // the click moved the current row
                QTest::keyClick(g->view(), Qt::Key_Escape);
            }
        });
        QVERIFY(run.shown);
        QVERIFY(!run.stuck);
        QCOMPARE(answer, result);
        QCOMPARE(r.code, code);
        QCOMPARE(r.dscp, dscp);
        // picked is expected when a code came back, and also for frmSelect's Enter, which confirms
        // without returning any values.
        QCOMPARE(r.picked, !code.isEmpty() || (form == u"Select" && result));
        // r.row is the zero-based index of the data row, so it is 1 for the second row.
        if (!code.isEmpty())
            QCOMPARE(r.row, 1);
    }

    void searchBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");   // "\b" = Backspace
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("atTop");      // the found row is scrolled to the top
        for (const QString &k : kinds()) {
            // "abx" keeps AB2, because the x matches nothing. "m2\b\b" empties the box and goes
            // back to row 1 at the top. zq1 and 國賓 are near the end of the 46 rows, and their top
            // row is not checked.
            auto row = [&](const char *name) { return &QTest::newRow(qPrintable(k + QStringLiteral(": ") + QString::fromUtf8(name))); };
            *row("ab finds AB") << k << "ab" << "AB2" << true;
            *row("AB") << k << "AB" << "AB2" << true;
            *row("a lower-case code by upper-case text") << k << "ZQ" << "zq1" << false;
            *row("further down, scrolled to the top") << k << "m2" << "M20" << true;
            *row("no match keeps the row") << k << "abx" << "AB2" << true;
            *row("emptied: row 1 at the top") << k << "m2\b\b" << "A01" << true;
            *row("Chinese by the input method") << k << "國" << "國賓" << false;
        }
    }
    void searchBox()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, current);
        QFETCH(bool, atTop);
        QVERIFY(useDb(kind));
        frmPick w;
        // Prepare fills the window without showing it, so it can be shown and typed into without a
        // modal run.
        QVERIFY(w.Prepare(PickRequest::Pick(kCodeSql, {QStringLiteral("Search")})));
        // One heading row plus the 46 Search rows.
        QCOMPARE(w.fgCode->rows(), 1 + 46);
        QCOMPARE(w.fgCode->cols(), 2);   // the fields, without an empty last column
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The first data row is current when the window opens.
        QCOMPARE(w.fgCode->row(), 1);
        typeInto(w.txtFirstCol, typed);
        // The code of whatever row the search made current.
        QCOMPARE(w.fgCode->textMatrix(w.fgCode->row(), 0), current);
        if (atTop)
            QCOMPARE(w.fgCode->topRow(), w.fgCode->row());
        QVERIFY(w.isVisible());   // searching picks nothing
        QVERIFY(!w.picked());
    }

    void searchThenPick_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &k : kinds())
            QTest::newRow(qPrintable(k)) << k;
    }
    void searchThenPick()
    {
        QFETCH(QString, kind);
        QVERIFY(useDb(kind));
        // Type "ab", Down into the list, Enter: the row found is picked, on the given connection.
        frmPick w;
        QString item1, item2;
        bool ok = false;
        // PickItem runs its query on the connection it is given. It writes the code into item1 and
        // the description into item2.
        const ModalRun run = runModal([&] { ok = w.PickItem(gvCnn, kCodeSql, {QStringLiteral("Search")}, item1, &item2); }, [&](QWidget *) {
            typeInto(w.txtFirstCol, QStringLiteral("ab"));
            // Down in the search box moves into the list. The found AB2, grid row 2, is still the
            // top row.
            QTest::keyClick(w.txtFirstCol, Qt::Key_Down);
            QCOMPARE(w.fgCode->topRow(), 2);
            // Focus is compared only when some widget has focus at all.
            if (QApplication::focusWidget())
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.fgCode->view()));
            QTest::keyClick(w.fgCode->view(), Qt::Key_Return);
        });
        QVERIFY(run.shown && !run.stuck);
        QVERIFY(ok);
        QCOMPARE(item1, QStringLiteral("AB2"));
        QCOMPARE(item2, QStringLiteral("甲乙二"));

        // One column: only the first value comes back.
        QString only = QStringLiteral("x"), second = QStringLiteral("keep");
        // A one-column query: only the first value is written, and the second string keeps "keep".
        const ModalRun run2 = runModal([&] {
            ok = w.PickItem(gvCnn, QStringLiteral("Select Dscp From xxCode WHERE CodeType = ? Order By Code"), {QStringLiteral("TimeCode")}, only, &second);
        }, [&](QWidget *) { clickRow(w.fgCode, 3); });
        QVERIFY(run2.shown && !run2.stuck);
        QVERIFY(ok);
        QCOMPARE(only, QStringLiteral("晚餐"));
        QCOMPARE(second, QStringLiteral("keep"));
    }

    void textBoxes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("form");     // "Code" or "Combo"
        QTest::addColumn<QString>("sqlType");  // the code type of the query
        QTest::addColumn<bool>("second");      // a description box is given
        QTest::addColumn<QString>("action");   // "click", "enter", "esc", "" (no window expected)
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("txt1");
        QTest::addColumn<QString>("txt2");
        // frmCode returns true even when left, and then keeps both boxes. With no rows it shows no
        // window and returns false. frmCombo returns false on Escape. Without a second box, only
        // the first box is written.
        for (const QString &k : kinds()) {
            auto row = [&](const char *name) { return &QTest::newRow(qPrintable(k + QStringLiteral(": ") + QString::fromUtf8(name))); };
            *row("frmCode click") << k << "Code" << "TimeCode" << true << "click" << true << "02" << "午餐";
            *row("frmCode Enter") << k << "Code" << "TimeCode" << true << "enter" << true << "02" << "午餐";
            *row("frmCode Escape: true, boxes kept") << k << "Code" << "TimeCode" << true << "esc" << true << "old1" << "old2";
            *row("frmCode without rows: no window") << k << "Code" << "none" << true << "" << false << "old1" << "old2";
            *row("frmCombo click") << k << "Combo" << "TimeCode" << true << "click" << true << "02" << "午餐";
            *row("frmCombo without a second box") << k << "Combo" << "TimeCode" << false << "click" << true << "02" << "old2";
            *row("frmCombo Escape: boxes kept") << k << "Combo" << "TimeCode" << true << "esc" << false << "old1" << "old2";
        }
    }
    void textBoxes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, form);
        QFETCH(QString, sqlType);
        QFETCH(bool, second);
        QFETCH(QString, action);
        QFETCH(bool, result);
        QFETCH(QString, txt1);
        QFETCH(QString, txt2);
        QVERIFY(useDb(kind));
        QLineEdit box1(QStringLiteral("old1")), box2(QStringLiteral("old2"));
        QLineEdit *target2 = second ? &box2 : nullptr;
        frmCode code;
        frmCombo combo;
        // Both windows are frmPickBase, so the actions reach the grid of either one the same way.
        frmPickBase *w = form == u"Code" ? static_cast<frmPickBase *>(&code) : &combo;
        // ok starts as the opposite of the expected result, so an unassigned ok fails the
        // comparison.
        bool ok = !result;
        bool boxesAtPick = false;
        const ModalRun run = runModal([&] {
            ok = form == u"Code" ? code.ShowPick(kCodeSql, {sqlType}, &box1, target2)
                                 : combo.ShowPick(kCodeSql, {sqlType}, &box1, target2);
        }, [&](QWidget *) {
            if (action == u"click") {
                // Grid row 2 is the second data row, "02" 午餐.
                clickRow(w->fgCode, 2);
            } else if (action == u"enter") {
                w->fgCode->setRow(2);
                QTest::keyClick(w->fgCode->view(), Qt::Key_Return);
            } else {
                QTest::keyClick(w->fgCode->view(), Qt::Key_Escape);
            }
            // frmCode writes the boxes at the moment of the pick, before the call returns.
            boxesAtPick = box1.text() == txt1;
        });
        QVERIFY(!run.stuck);
        // A window is expected only when an action is given. The "none" row expects none.
        QCOMPARE(run.shown, !action.isEmpty());
        QCOMPARE(ok, result);
        QCOMPARE(box1.text(), txt1);
        QCOMPARE(box2.text(), txt2);
        // Only frmCode must have written box1 while the window was still open.
        if (form == u"Code" && run.shown)
            QVERIFY(boxesAtPick);
    }

    void textBoxesThroughService()
    {
        // The same through the dialog service, scripted and windowed.
        QLineEdit box1(QStringLiteral("old")), box2(QStringLiteral("old"));
        // The scripted answer picks the row whose value is 03, so box1 gets "03" and box2 gets 晚餐.
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("03"));
        QVERIFY(ShowPickInto(PickRequest::Code(kCodeSql, {QStringLiteral("TimeCode")}), &box1, &box2));
        QCOMPARE(box1.text(), QStringLiteral("03"));
        QCOMPARE(box2.text(), QStringLiteral("晚餐"));
        // With no answer queued, the frmCode list is left. It still returns true, and the boxes
        // keep the earlier pick.
        QVERIFY(ShowPickInto(PickRequest::Code(kCodeSql, {QStringLiteral("TimeCode")}), &box1, &box2));   // left: still true
        QCOMPARE(box1.text(), QStringLiteral("03"));
        useWindows();
        const ModalRun run = runModal([&] {
            // A one-column combo given only box1. Row 1 writes 早餐 into box1, and box2 keeps 晚餐
            // from the scripted pick.
            QVERIFY(ShowPickInto(PickRequest::Combo(QStringLiteral("Select Dscp From xxCode WHERE CodeType = ? Order By Code"),
                                                    {QStringLiteral("TimeCode")}), &box1));
        }, [&](QWidget *w) { clickRow(w->findChild<FlexGrid *>(QStringLiteral("fgCode")), 1); });
        QVERIFY(run.shown && !run.stuck);
        QCOMPARE(box1.text(), QStringLiteral("早餐"));
        QCOMPARE(box2.text(), QStringLiteral("晚餐"));
    }

    void emptyLists_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("shown");
        QTest::newRow("frmPick") << "Pick" << false;
        QTest::newRow("frmCode") << "Code" << false;
        QTest::newRow("frmPickF1") << "PickF1" << false;
        QTest::newRow("frmSelect") << "Select" << false;
        QTest::newRow("frmCombo shows its empty list") << "ComboSql" << true;
        QTest::newRow("frmPickF2 shows its empty list") << "PickF2" << true;
    }
    void emptyLists()
    {
        QFETCH(QString, form);
        QFETCH(bool, shown);
        useWindows();
        // Every source is emptied: the bound parameter becomes "none" for the queries, the record
        // set loses its records, and the given rows are cleared. Each form then gets no data.
        PickRequest req = requestFor(form);
        req.params = {QStringLiteral("none")};
        if (req.rst)
            req.rst->records.clear();
        req.rows.clear();
        PickResult r;
        bool ok = true;
        const ModalRun run = runModal([&] { ok = Dialogs().pickList(req, r); }, [&](QWidget *w) {
            auto *g = w->findChild<FlexGrid *>(QStringLiteral("fgCode"));
            // Only the fixed heading rows are left.
            QCOMPARE(g->rows(), g->fixedRows());
            // A click where the first data row would be picks nothing, and the window stays open.
            clickRow(g, g->fixedRows());   // nothing to click: nothing picked
            QVERIFY(w->isVisible());
            QTest::keyClick(g->view(), Qt::Key_Escape);
        });
        // Only frmCombo and frmPickF2 show their empty list. The other forms return false without
        // a window.
        QCOMPARE(run.shown, shown);
        QVERIFY(!run.stuck);
        QVERIFY(!ok);
        QVERIFY(!r.picked);
    }

    void brokenQuery_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("windows");
        for (const char *f : {"Pick", "Code", "ComboSql"})
            for (bool windows : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(f, windows ? "windowed" : "scripted"))) << f << windows;
    }
    void brokenQuery()
    {
        QFETCH(QString, form);
        QFETCH(bool, windows);
        // A failing query is reported with the query and nothing is picked; frmPick and
        // frmCode show no window, frmCombo its empty list.
        ScriptedDialogs *script = dialogs;   // answers the error boxes in both cases
        PickRequest req = requestFor(form);
        // The query names a table that does not exist, so it fails on every kind.
        req.sql = QStringLiteral("Select Code, Dscp From NoSuchTable WHERE CodeType = ?");
        PickResult r;
        bool ok = true;
        QList<ScriptedDialogs::Asked> boxes;
        const ModalRun run = runModal([&] {
            if (!windows) {
                ok = Dialogs().pickList(req, r);
                // The recorded boxes are read inside the run, right after the call.
                boxes = script->askedOf(QStringLiteral("box"));
                return;
            }
            // The windows themselves, reporting through the scripted service.
            if (form == u"Pick") {
                frmPick w;
                // Here the windows are run directly, without the dialog service, and their error
                // box still goes to the scripted service.
                ok = w.Run(req, r);
            } else if (form == u"Code") {
                frmCode w;
                ok = w.Run(req, r);
            } else {
                frmCombo w;
                ok = w.Run(req, r);
            }
            boxes = script->askedOf(QStringLiteral("box"));
        }, [&](QWidget *w) { QTest::keyClick(w->findChild<FlexGrid *>(QStringLiteral("fgCode"))->view(), Qt::Key_Escape); });
        QVERIFY(!run.stuck);
        // A window appears only for frmCombo when the windows are run directly.
        QCOMPARE(run.shown, windows && form == u"ComboSql");
        QVERIFY(!ok);
        QVERIFY(!r.picked);
        // Exactly one warning box, and its text must contain the failing query.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, DialogService::Icon::Warning);
        QVERIFY2(boxes[0].text.contains(req.sql), qPrintable(boxes[0].text));
    }

    void selectWindow()
    {
        frmSelect w;
        // One button: only 取消; the format string gives the headings and alignments.
        QVERIFY(w.Prepare(PickRequest::Select(history(), QStringLiteral("使用者|電腦名稱|^狀態|>修改時間"), QStringLiteral("訂席修改記錄"), true)));
        QCOMPARE(w.windowTitle(), QStringLiteral("訂席修改記錄"));
        QVERIFY(w.cmdOK->isHidden());
        QVERIFY(!w.cmdCancel->isHidden());
        QCOMPARE(w.fgCode->textMatrix(0, 2), QStringLiteral("狀態"));
        QCOMPARE(w.fgCode->colAlignment(2), int(FlexGrid::AlignCenterCenter));
        // With one heading row, grid row 3 is the third record, mgr1.
        QCOMPARE(w.fgCode->textMatrix(3, 0), QStringLiteral("mgr1"));
        QCOMPARE(w.fgCode->textMatrix(2, 3), QStringLiteral("2024/03/02 14:05:00"));
        // The date column must be at least as wide as its formatted text. The text width is
        // measured in pixels and converted to twips to compare with colWidth.
        QVERIFY(w.fgCode->colWidth(3) >= w.fgCode->pixelsToTwipsX(w.fgCode->view()->fontMetrics().horizontalAdvance(QStringLiteral("2024/03/02 14:05:00"))));

        // 確定 without a current row asks for one and stays; then the row clicked is confirmed.
        bool ok = false;
        // The same window is reused. PickRST with no format, no title and false brings back 確定,
        // the default title and the field-name headings.
        const ModalRun run = runModal([&] { ok = w.PickRST(history(), QString(), QString(), false); }, [&](QWidget *) {
            QVERIFY(!w.cmdOK->isHidden());
            QCOMPARE(w.windowTitle(), QStringLiteral("輔助輸入視窗"));
            QCOMPARE(w.fgCode->textMatrix(0, 0), QStringLiteral("UserID"));
            // 確定 with no current row shows the box 請選擇一筆資料 and the window stays open.
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
            QVERIFY(w.isVisible());
            QCOMPARE(dialogs->askedOf(QStringLiteral("box")).size(), 1);
            QCOMPARE(dialogs->askedOf(QStringLiteral("box"))[0].text, QStringLiteral("請選擇一筆資料"));
            // Grid row 2 is the second record, sales2 on WS02, and clicking it only makes it
            // current.
            clickRow(w.fgCode, 2);
            QVERIFY(w.isVisible());
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        });
        QVERIFY(run.shown && !run.stuck);
        QVERIFY(ok);
        QCOMPARE(w.PickCode, QStringLiteral("sales2"));
        QCOMPARE(w.PickDscp, QStringLiteral("WS02"));

        // 取消 empties the pick.
        const ModalRun run2 = runModal([&] { ok = w.PickRST(history()); }, [&](QWidget *) {
            // PickCode is already empty while the list is open, before any button is pressed.
            QVERIFY(w.PickCode.isEmpty());
            QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
        });
        QVERIFY(run2.shown && !run2.stuck);
        QVERIFY(!ok);
        QVERIFY(w.PickCode.isEmpty());
        QVERIFY(w.PickDscp.isEmpty());
    }

    void pickF2Direct()
    {
        // The caller fills the list, then asks.
        frmPickF2 w;
        // A tab separates the code from the description within one added row.
        w.fgCode->addItem(QStringLiteral("0\t櫃台雷射印表機"));
        w.fgCode->addItem(QStringLiteral("1\t廚房點陣印表機"));
        bool ok = false;
        const ModalRun run = runModal([&] { ok = w.PickList(QString(), QStringLiteral("印表機名稱")); }, [&](QWidget *) {
            // An empty first heading stays empty, next to the given second one.
            QCOMPARE(w.fgCode->textMatrix(0, 0), QString());
            QCOMPARE(w.fgCode->textMatrix(0, 1), QStringLiteral("印表機名稱"));
            // Grid row 2 is the second added row, printer "1".
            clickRow(w.fgCode, 2);
        });
        QVERIFY(run.shown && !run.stuck);
        QVERIFY(ok);
        QCOMPARE(w.PickCode, QStringLiteral("1"));
        QCOMPARE(w.PickDscp, QStringLiteral("廚房點陣印表機"));
        // Left: both empty again.
        const ModalRun run2 = runModal([&] { ok = w.PickList(); }, [&](QWidget *) { QTest::keyClick(w.fgCode->view(), Qt::Key_Escape); });
        QVERIFY(run2.shown && !run2.stuck);
        QVERIFY(!ok);
        QVERIFY(w.PickCode.isEmpty() && w.PickDscp.isEmpty());
    }

    // ---- the booking window's report-layout choice ------------------------------------------------

    void reportLayoutChoice()
    {
        fmQMP460 booking;
        const QStringList codes{QStringLiteral("01"), QStringLiteral("05"), QStringLiteral("99")};
        const QStringList names{QStringLiteral("標準格式"), QStringLiteral("三欄"), QStringLiteral("自選欄位")};
        // Two answers for the two calls: the first picks the value "05", the second cancels.
        dialogs->pickAnswers << ScriptedDialogs::PickAnswer::byValue(QStringLiteral("05")) << ScriptedDialogs::PickAnswer::cancel();
        // pickLayout returns the zero-based index of the chosen layout: 1 for "05", and -1 when
        // the list is left.
        QCOMPARE(booking.pickLayout(codes, names), 1);
        QCOMPARE(booking.pickLayout(codes, names), -1);
        const auto asked = dialogs->askedOf(QStringLiteral("pick"));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].text, QStringLiteral("frmCombo"));
        QVERIFY(asked[0].pick.rst.has_value());   // the record mode
        // Record mode pairs each code with its name, row by row, in the order given.
        QCOMPARE(asked[0].rows, (QList<QStringList>{{"01", "標準格式"}, {"05", "三欄"}, {"99", "自選欄位"}}));
        // On screen: the record list, its row clicked.
        useWindows();
        int picked = -2;
        const ModalRun run = runModal([&] { picked = booking.pickLayout(codes, names); }, [&](QWidget *w) {
            QCOMPARE(w->objectName(), QStringLiteral("frmCombo"));
            auto *g = w->findChild<FlexGrid *>(QStringLiteral("fgCode"));
            // The list on screen shows exactly the rows offered to the script.
            QCOMPARE(textRows(g, 2), asked[0].rows);
            // Grid row 3 is the third record, "99", so pickLayout returns index 2.
            clickRow(g, 3);
        });
        QVERIFY(run.shown && !run.stuck);
        QCOMPARE(picked, 2);
    }

    // ---- screenshots ---------------------------------------------------------------------------------

    void screenshots()
    {
        auto shot = [](QWidget *w, const QString &name) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            // The window is grabbed after it has been exposed and saved under the temp directory.
            // It is also saved to QMP_SHOT_DIR when that variable is set.
            const QImage img = w->grab().toImage();
            const QString file = testdb::TempDir() + QLatin1Char('/') + name + QStringLiteral(".png");
            QVERIFY(img.save(file));
            if (!qEnvironmentVariableIsEmpty("QMP_SHOT_DIR"))
                img.save(qEnvironmentVariable("QMP_SHOT_DIR") + QLatin1Char('/') + name + QStringLiteral(".png"));
            // Every other pixel in both directions is sampled. More than 20 distinct colours shows
            // that something beyond a flat background was drawn.
            QSet<QRgb> colours;
            for (int y = 0; y < img.height(); y += 2)
                for (int x = 0; x < img.width(); x += 2)
                    colours.insert(img.pixel(x, y));
            QVERIFY2(colours.size() > 20, qPrintable(name));
            auto *g = w->findChild<FlexGrid *>(QStringLiteral("fgCode"));
            const QRect area(g->mapTo(w, QPoint(0, 0)), g->size());
            // Counts pixels inside the grid whose grey value is below 110. More than 200 of them
            // is taken as text having been drawn.
            int dark = 0;
            for (int y = area.top(); y <= area.bottom() && y < img.height(); ++y)
                for (int x = area.left(); x <= area.right() && x < img.width(); ++x)
                    dark += qGray(img.pixel(x, y)) < 110;
            QVERIFY2(dark > 200, qPrintable(name + QStringLiteral(": no text drawn")));
            // The grid font must be a CJK TC family or one whose name starts with AR PL.
            const QString family = QFontInfo(g->view()->font()).family();
            QVERIFY2(family.contains(QLatin1String("CJK TC")) || family.startsWith(QLatin1String("AR PL")), qPrintable(family));
            const QFontMetrics fm(g->view()->font());
            // Every character of every cell except spaces, headings included, must have a glyph in
            // the grid font.
            for (const QStringList &cells : textRows(g, g->cols()))
                for (const QString &cell : cells)
                    for (QChar c : cell)
                        if (!c.isSpace())
                            QVERIFY2(fm.inFont(c), qPrintable(name + QStringLiteral(": no glyph for ") + c));
            // Every text fits its column.
            for (int c = 0; c + 1 < g->cols(); ++c)
                for (int r = g->fixedRows(); r < g->rows(); ++r)
                    QVERIFY2(fm.horizontalAdvance(g->textMatrix(r, c)) <= g->view()->columnWidth(c), qPrintable(g->textMatrix(r, c)));
            // The window is hidden before the next one is shot.
            w->hide();
        };
        {
            frmPick w;
            // The halls under custom headings, so long descriptions are checked against column
            // widths.
            QVERIFY(w.Prepare(PickRequest::Pick(kCodeSql, {QStringLiteral("Halls")}).withLabels(QStringLiteral("廳別"), QStringLiteral("說明"))));
            shot(&w, QStringLiteral("frmPick"));
        }
        {
            frmCombo w;
            w.Prepare(PickRequest::Combo(kCodeSql, {QStringLiteral("Halls")}).withTitle(QStringLiteral("廳別")));
            shot(&w, QStringLiteral("frmCombo"));
            // The same frmCombo is prepared again in record mode and shot a second time.
            w.Prepare(PickRequest::ComboRST(layouts()));
            shot(&w, QStringLiteral("frmCombo_record"));
        }
        {
            frmSelect w;
            QVERIFY(w.Prepare(PickRequest::Select(history(), QStringLiteral("使用者|電腦名稱|狀態|修改時間"), QStringLiteral("訂席修改記錄"))));
            shot(&w, QStringLiteral("frmSelect"));
        }
    }
};

// Builds the application and runs every private slot, with init before each one.
QTEST_MAIN(tst_picklists)
#include "tst_picklists.moc"
