// Frame rules of the booking window: modes, group sets, TIMELOCK, parameters
// and their defaults, navigation at both ends, tab refusals, list totals.
#include "core/booking/BookingFormRules.h"
#include "core/booking/FormPolicy.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/app/Rights.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include <QTest>

using namespace qmp;

// QTest runs each private slot below as one test, in declaration order; slots ending in _data feed
// rows to the slot of the same name, which runs once per row.
class tst_formrules : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this once before the first test; the global error-file path is pointed into the
    // test's temporary folder.
    void initTestCase() { InstallScriptedDialogs(); gvErrFile = testdb::TempDir() + QStringLiteral("/t.ERR"); }

    void modeTable()
    {
        // The five flags are checked in the order query, browseCommands, navigation, execCancel,
        // childEdit.
        struct Row { FormMode m; bool q, b, n, e, edit; const char *name; };
        // Per the table, only Browse turns on navigation and browse commands, only AddNew and
        // Update allow child edits, and PrintCfg gets exec/cancel without child edits.
        const Row rows[] = {
            {FormMode::Init, true, false, false, false, false, "INITMODE"},
            {FormMode::AddNew, false, false, false, true, true, "ADDNEWMODE"},
            {FormMode::Update, false, false, false, true, true, "UPDATEMODE"},
            {FormMode::Browse, true, true, true, false, false, "BROWSEMODE"},
            {FormMode::PrintCfg, false, false, false, true, false, "PRINTCFGMODE"},
        };
        for (const Row &r : rows) {
            const ModeControls c = ControlsFor(r.m);
            QCOMPARE(ModeName(r.m), QString::fromLatin1(r.name));
            QCOMPARE(c.query, r.q);
            QCOMPARE(c.browseCommands, r.b);
            QCOMPARE(c.navigation, r.n);
            QCOMPARE(c.execCancel, r.e);
            QCOMPARE(c.childEdit, r.edit);
        }
    }

    void groups()
    {
        // MGR8NORTH passes, so an entry that starts with MGR8 still counts as an amount group.
        for (const char *g : {"ADMIN", "ACC", "ADMINK", "MGR1", "MGR2", "MGR8", "MGR8NORTH", "QXVEN"})
            QVERIFY2(IsAmountGroup(QString::fromLatin1(g)), g);
        // "admin" fails, so this check is case sensitive; MGR, MGR3 and XMGR8 fail, so only the
        // listed MGR numbers count, and only at the start of the name.
        for (const char *g : {"SALES", "MGR", "MGR3", "admin", "XMGR8", ""})
            QVERIFY2(!IsAmountGroup(QString::fromLatin1(g)), g);
        // ADMINK is an admin group, while QXVEN counts for amounts but not as admin.
        QVERIFY(IsAdminGroup("ADMINK"));
        QVERIFY(!IsAdminGroup("QXVEN"));
    }

    // One policy answers every group question, whatever the letter case of the stored group id.
    // answers: one letter per question, in the order of the names in groupPolicy().
    void groupPolicy_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("addRight");
        QTest::addColumn<QString>("custApp");
        QTest::addColumn<QString>("powerAmt");
        QTest::addColumn<bool>("rsvNameHold");
        QTest::addColumn<QString>("answers");
        // Decoded, "nnyynnnyyn" means sales sees and prints the total and may move bookings and
        // change the salesperson, but sees no row amounts.
        QTest::newRow("sales") << "SALES" << "sales1" << true << "" << "" << false << "nnyynnnyyn";
        // Unlike IsAmountGroup("admin") above, the policy treats the small-letter group as ADMIN.
        QTest::newRow("admin in small letters") << "admin" << "a" << true << "" << "" << false << "ynyyyynyyn";
        QTest::newRow("adminK") << "AdminK" << "a" << true << "" << "" << false << "ynyynynyyn";
        // With POWERAMT QMP a MGR8 branch still sees the total but no longer prints it.
        QTest::newRow("mgr8 branch, POWERAMT QMP") << "mgr8north" << "m" << true << "" << "QMP" << false << "ynynnnnyyn";
        QTest::newRow("mgr, POWERAMT QMP") << "MGR" << "m" << true << "" << "QMP" << false << "nnnynynyyn";
        // Compared with the first row, POWERAMT QMP takes the total amount away from sales.
        QTest::newRow("sales, POWERAMT QMP") << "SALES" << "s" << true << "" << "QMP" << false << "nnnnnnnyyn";
        QTest::newRow("qxven without add right") << "qxven" << "x" << false << "" << "" << false << "ynyynnynyn";
        QTest::newRow("user rovo") << "SALES" << "Rovo" << false << "" << "" << false << "nnyynnynyn";
        // Compared with the first row, CustApp VX stops sales from moving bookings even though it
        // has the add right.
        QTest::newRow("vx sales") << "SALES" << "s" << true << "VX" << "" << false << "nnyynnnnyn";
        QTest::newRow("vx qxven") << "QXVEN" << "s" << true << "VX" << "" << false << "ynyynnyyyn";
        // For WEDDING, sales hides amounts, loses the on-screen total and gets its booked fields
        // locked.
        QTest::newRow("wedding sales") << "SALES" << "s" << true << "WEDDING" << "" << false << "nynynnnyyy";
        QTest::newRow("wedding admin") << "ADMIN" << "s" << true << "WEDDING" << "" << false << "ynyyyynyyn";
        QTest::newRow("acc with RsvNameHold") << "ACC" << "s" << true << "" << "" << true << "ynyynynynn";
        // RsvNameHold leaves every sales answer as in the first row.
        QTest::newRow("sales with RsvNameHold") << "sales" << "s" << true << "" << "" << true << "nnyynnnyyn";
    }
    void groupPolicy()
    {
        QFETCH(QString, group);
        QFETCH(QString, user);
        QFETCH(bool, addRight);
        QFETCH(QString, custApp);
        QFETCH(QString, powerAmt);
        QFETCH(bool, rsvNameHold);
        QFETCH(QString, answers);
        FormParams p;
        p.custApp = custApp;
        // Every row uses noShowAmt "Y", so no row covers the other value.
        p.noShowAmt = QStringLiteral("Y");
        p.powerAmt = powerAmt;
        // The parameter is held as Y/N text, so the bool column is turned into that text.
        p.rsvNameHold = rsvNameHold ? QStringLiteral("Y") : QStringLiteral("N");
        const FormPolicy f(group, user, addRight, p);
        const std::pair<const char *, bool> got[] = {
            {"seesAmounts", f.seesAmounts()}, {"hidesAmounts", f.hidesAmounts()}, {"seesTotalAmount", f.seesTotalAmount()},
            {"printsTotalAmount", f.printsTotalAmount()}, {"editsCancelFields", f.editsCancelFields()}, {"costGroup", f.costGroup()},
            {"seesOptionsPage", f.seesOptionsPage()}, {"movesBookings", f.movesBookings()},
            {"changesSalesPerson", f.changesSalesPerson()}, {"locksBookedFields", f.locksBookedFields(QStringLiteral("已訂"))}};
        // Stops a short or long answers string from passing silently or indexing past got.
        QCOMPARE(answers.size(), int(std::size(got)));
        // Any letter other than 'y' counts as false.
        for (int i = 0; i < answers.size(); ++i)
            QVERIFY2(got[i].second == (answers.at(i) == u'y'), got[i].first);
        // changesHall has no letter of its own: it must equal movesBookings in every row.
        QCOMPARE(f.changesHall(), f.movesBookings());
    }

    void timeLock()
    {
        // Normalizing upper-cases each entry, drops the spaces around it and adds a leading slash.
        const QString lock = NormalizeTimeLock(QStringLiteral(" admin / Sales"));
        QCOMPARE(lock, QStringLiteral("/ADMIN/SALES"));
        QVERIFY(TimeLocked(lock, "ADMIN"));
        QVERIFY(TimeLocked(lock, "SALES"));
        QVERIFY(!TimeLocked(lock, "MGR1"));
        // Text that is already normalized comes back unchanged.
        QCOMPARE(NormalizeTimeLock("/MGR1"), QStringLiteral("/MGR1"));
        QVERIFY(!TimeLocked(NormalizeTimeLock(""), "SALES"));
        // Whole entries only, in any letter case.
        QVERIFY(!TimeLocked(NormalizeTimeLock("SALES2/MGR"), "SALES"));
        // An ADMINK entry does not lock ADMIN, so matching is by whole entry, not by prefix.
        QVERIFY(!TimeLocked(NormalizeTimeLock("/ADMINK"), "ADMIN"));
        QVERIFY(TimeLocked(NormalizeTimeLock("SALES2/sales"), "Sales"));
    }

    void navigation_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("msg");
        // With rows = 4, the reachable rows are 1 to 3: First and Previous stop at 1, and Next and
        // Last stop at 3.
        QTest::newRow("first at top") << int(NavCommand::First) << 1 << 4 << 1 << "RecBOF";
        QTest::newRow("first") << int(NavCommand::First) << 3 << 4 << 1 << "";
        QTest::newRow("previous at top") << int(NavCommand::Previous) << 1 << 4 << 1 << "RecBOF";
        QTest::newRow("previous") << int(NavCommand::Previous) << 2 << 4 << 1 << "";
        // At an end the row stays where it is, and only the message id reports the end.
        QTest::newRow("next at end") << int(NavCommand::Next) << 3 << 4 << 3 << "RecEOF";
        QTest::newRow("next") << int(NavCommand::Next) << 2 << 4 << 3 << "";
        QTest::newRow("last at end") << int(NavCommand::Last) << 3 << 4 << 3 << "RecEOF";
        QTest::newRow("last") << int(NavCommand::Last) << 1 << 4 << 3 << "";
        // With rows = 2 there is just row 1, so Next stays on it and reports RecEOF.
        QTest::newRow("one row next") << int(NavCommand::Next) << 1 << 2 << 1 << "RecEOF";
    }
    void navigation()
    {
        QFETCH(int, cmd);
        QFETCH(int, current);
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(QString, msg);
        // The data column holds an int, so it is cast back to NavCommand here.
        const NavResult r = Navigate(NavCommand(cmd), current, rows);
        QCOMPARE(r.row, row);
        QCOMPARE(r.msgID, msg);
    }

    void tabRefusals()
    {
        // While adding or updating, only pages 2 and 3 accept a tab switch.
        for (FormMode m : {FormMode::AddNew, FormMode::Update})
            for (int page = 0; page < 6; ++page)
                QCOMPARE(TabSwitchAllowed(m, page), page == 2 || page == 3);
        for (int page = 0; page < 6; ++page)
            QVERIFY(TabSwitchAllowed(FormMode::Browse, page));
    }

    // Adds one data row per database kind, so the whole test runs on each kind.
    void paramsDefaultsAndValues_data() { testdb::AddKindRows(); }
    void paramsDefaultsAndValues()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // A fresh database holds no parameter rows, so every value below is a default.
        FormParams p = ReadFormParams(gvCnn);
        QCOMPARE(p.cclDate, QStringLiteral("2009/12/12"));
        QCOMPARE(p.qmpUpdate, 0);
        QCOMPARE(p.tamtService, QStringLiteral("N"));
        QCOMPARE(p.limitAmt, QStringLiteral("N"));
        QCOMPARE(p.goodDateColor[0], 0x0000FF);
        QCOMPARE(p.goodDateColor[1], 0xFFC0FF);
        QCOMPARE(p.goodDateColor[2], 0xFFDDFF);
        QVERIFY(p.docPath.isEmpty());
        QVERIFY(p.timeLock.isEmpty());
        // Values are written in small letters to show which fields ReadFormParams upper-cases.
        SetParamValue("CustApp", "vx");
        SetParamValue("LimitAmt", "y");
        SetParamValue("QMPUPDATE", "30");
        SetParamValue("TIMELOCK", "admin/sales");
        // Colour parameters are decimal text read into ints; 65280 is 0x00FF00.
        SetParamValue("GoodDateColorB", "65280");
        SetParamValue("DocPath", "/srv/qmp/dat");
        p = ReadFormParams(gvCnn);
        QCOMPARE(p.custApp, QStringLiteral("VX"));
        QCOMPARE(p.limitAmt, QStringLiteral("N")); // forced off for VX
        QCOMPARE(p.qmpUpdate, 30);                  // one row under both spellings
        QCOMPARE(p.timeLock, QStringLiteral("/ADMIN/SALES"));
        QCOMPARE(p.goodDateColor[1], 65280);
        QCOMPARE(p.docPath, QStringLiteral("/srv/qmp/dat")); // folder names keep their case
    }

    void columnsAndTotals()
    {
        // An empty name gives the default 60-column layout.
        const auto cols = ResultListColumns(QString());
        QCOMPARE(int(cols.size()), 60);
        QCOMPARE(cols[1].header, QStringLiteral("訂席編號"));
        QCOMPARE(cols[21].header, QStringLiteral("餐費(位)"));
        QCOMPARE(cols[21].align, ListColumn::Right);
        QCOMPARE(cols[16].align, ListColumn::Center);
        QCOMPARE(cols[33].align, ListColumn::Right);
        QCOMPARE(cols[59].header, QStringLiteral("原訂日期"));
        // This name changes column 56's header only.
        QCOMPARE(ResultListColumns("ZUDAVERI")[56].header, QStringLiteral("第2聯絡人/新娘"));
        // The SELECT names exactly as many columns as the list has.
        const QString sel = ResultListSelect();
        // mid(6, ...) skips "SELECT" and keeps the text up to "From RsvBook", so a column
        // expression containing a comma would break the count.
        QCOMPARE(sel.mid(6, sel.indexOf(QStringLiteral("From RsvBook")) - 6).split(QLatin1Char(',')).size(), 60);

        // Three rows of 60 empty cells; row 0 stays empty and adds nothing.
        std::vector<QStringList> rows(3, QStringList(60));
        rows[1][16] = "10"; rows[1][17] = "12"; rows[1][19] = "100"; rows[1][20] = "120"; rows[1][22] = "128,000"; rows[1][26] = "140,800";
        // Totals: tables 10 + 5 = 15, max tables 12 + empty = 12, seats 100 + 50, max seats 120 +
        // 60, amount 128,000 + 64,000 = 192,000, with the thousands commas read as part of the
        // number.
        rows[2][16] = "5"; rows[2][17] = ""; rows[2][19] = "50"; rows[2][20] = "60"; rows[2][22] = "64,000"; rows[2][26] = "70,400";
        ListTotals t = SumListTotals(rows, false);
        QCOMPARE(t.tables, 15.0);
        QCOMPARE(t.maxTables, 12.0);
        QCOMPARE(t.seats, 150.0);
        QCOMPARE(t.maxSeats, 180.0);
        QCOMPARE(t.amount, 192000.0);
        // With true the amount comes from column 26 instead: 140,800 + 70,400 = 211,200.
        QCOMPARE(SumListTotals(rows, true).amount, 211200.0);
    }

    void note()
    {
        const QStringList lines = ParamNote().split(QLatin1Char('\n'));
        QCOMPARE(lines[0], QStringLiteral("備註說明 : 若瀏覽總金額含服務費,設定參數: TAMT_SERVICE"));
        QVERIFY(lines[1].startsWith(QStringLiteral("強制輸入客戶編號")));
        // The third line of the note is empty.
        QCOMPARE(lines[2], QString());
        QVERIFY(lines[3].startsWith(QStringLiteral("1.出品單")));
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(tst_formrules)
#include "tst_formrules.moc"
