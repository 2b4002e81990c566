// The typing rules of the booking page without a window: times, leave checks (message,
// focus kept or not, what the field and its neighbours become), hold days, the code lists
// and their lock rules, the customer lookups on both database kinds.
#include "core/booking/BookingEntryRules.h"
#include "core/booking/BookingFields.h"
#include "core/booking/BookingShortcuts.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/data/Messages.h"
#include "core/data/PickRows.h"
#include "TestSupport.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace qmp;

namespace {
// "a=1;b=2" as a field lookup.
std::function<QString(const char *)> fieldsOf(const QString &pairs)
{
    // Builds the lookup from a "name=value;name=value" string, skipping empty pieces. The key is
    // the text before the first '=' and the value is everything after it, so a value may itself
    // hold '='. A piece with no '=' gets an empty value. For example, "txtTimeB=18:00" maps
    // txtTimeB to "18:00".
    QHash<QString, QString> map;
    for (const QString &pair : pairs.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        map.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    // The lambda holds its own copy of the map, so it can outlive this function. Any name not in
    // the string gives an empty QString, which is how the rows leave neighbours blank.
    return [map](const char *name) { return map.value(QString::fromLatin1(name)); };
}
// Writes the fields a leave check sets as "field=value" pairs joined by ';', in the order the
// check produced them. The expected columns use the same notation as fieldsOf, so
// "txtKeepDay=7;txtKeep=2026/12/08" also checks that order. A result that sets nothing gives "".
QString setFieldsText(const LeaveResult &r)
{
    QStringList out;
    for (const auto &[f, v] : r.setFields)
        out << f + QLatin1Char('=') + v;
    return out.join(QLatin1Char(';'));
}
// Inserts one CUST row in which only the number, name and contact vary; the contact defaults to a
// null QString. The fixed values are what CustomerFill is checked against later. BillAddr1 and
// BillAddr2 come back joined as txtRemark, CustMark as txtSpecRmk, Remark1 as txtMobil, CycleFlag
// as txtCycleFlag, and BNo1 as txtCorpBNo.
void addCustomer(const QString &no, const QString &name, const QString &contact = QString())
{
    gvCnn.exec(QStringLiteral("INSERT INTO CUST (CustNO, CustName, Contact, Tel, Fax, BNo1, EMail, CustMark, Remark, CycleFlag, BillAddr1, "
                              "BillAddr2, Remark1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {no, name, contact, QStringLiteral("02-1234"), QStringLiteral("02-9999"), QStringLiteral("12345678"),
                QStringLiteral("a@b.tw"), QStringLiteral("素食"), QStringLiteral("年終尾牙"), QStringLiteral("3"),
                QStringLiteral("台北市"), QStringLiteral("信義路1號"), QStringLiteral("0912")});
}
}

// QtTest runs each private slot as a test. A slot named X_data supplies the rows that X reads with
// QFETCH, one run per row.
class tst_entryrules : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every test. Dialogs are scripted, so a message box raised by the code under
    // test cannot block the run. Western dates with '/' are the starting point that later tests
    // change and restore.
    void initTestCase()
    {
        InstallScriptedDialogs();
        QVERIFY(!testdb::MakeProgramFolder().isEmpty());
        gvCalendar = QStringLiteral("YYYY/MM/DD");
        gvDateSep = QStringLiteral("/");
    }
    // Several tests assign gvCalendar from their rows. Putting the western format back here keeps
    // a CC/MM/DD row from leaking into the next test; gvDateSep is not reset because no test
    // changes it.
    void cleanup()
    {
        gvCalendar = QStringLiteral("YYYY/MM/DD");
    }

    // The first block is added twice with the tags prefixed "keypad " or "leave ", so KeyedTime
    // and LeaveTime must agree on every four-digit or malformed entry. The result column holds the
    // rewritten "HH:MM" when ok is true and the message when it is false.
    void timeRules_data()
    {
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");   // the time, or the message
        const QString four = QStringLiteral("時間必需為四碼數字");
        // The expected hour and minute messages end in a literal double-quote character, and the
        // comparison in timeRules needs it to match exactly.
        const QString hour = QStringLiteral("小時必需為在0-23之間\"");
        const QString minute = QStringLiteral("分鐘必需為在0-59之間\"");
        for (bool keypad : {false, true}) {
            const char *k = keypad ? "keypad " : "leave ";
            QTest::addRow("%s1830", k) << keypad << "1830" << true << "18:30";
            QTest::addRow("%s0000", k) << keypad << "0000" << true << "00:00";
            QTest::addRow("%s2359", k) << keypad << "2359" << true << "23:59";
            QTest::addRow("%sthree digits", k) << keypad << "183" << false << four;
            QTest::addRow("%sfive digits", k) << keypad << "18300" << false << four;
            QTest::addRow("%s2460", k) << keypad << "2460" << false << hour;
            QTest::addRow("%s1860", k) << keypad << "1860" << false << minute;
            QTest::addRow("%sletters", k) << keypad << "ab30" << false << four;
            QTest::addRow("%ssign", k) << keypad << "-130" << false << four;
            // Full-width digits are rejected with the four-digit message, as letters, signs and an
            // inner blank are, so only ASCII digits count.
            QTest::addRow("%swide digits", k) << keypad << QStringLiteral("１８３０") << false << four;
            QTest::addRow("%sblank inside", k) << keypad << "18 3" << false << four;
            // The end of the day is a time; nothing after it is.
            QTest::addRow("%s2400", k) << keypad << "2400" << true << "24:00";
            QTest::addRow("%s2401", k) << keypad << "2401" << false << hour;
        }
        // Leaving keeps "HH:MM" when it is a real time; the keypad takes digits only. The clash
        // queries compare times as text, so nothing else may pass.
        QTest::newRow("leave 18:30 kept") << false << "18:30" << true << "18:30";
        QTest::newRow("leave 24:00 kept") << false << "24:00" << true << "24:00";
        QTest::newRow("leave 99:99") << false << "99:99" << false << hour;
        QTest::newRow("leave 18:75") << false << "18:75" << false << minute;
        QTest::newRow("leave 1830:") << false << "1830:" << false << four;
        QTest::newRow("leave 1:830") << false << "1:830" << false << four;
        QTest::newRow("leave ab:cd") << false << "ab:cd" << false << four;
        QTest::newRow("keypad 18:30") << true << "18:30" << false << four;
        QTest::newRow("leave 18:3 four with colon") << false << "18:3" << false << four;
        QTest::newRow("leave colon first") << false << ":1830" << false << four;
    }
    // On success the rewritten text must match and the message must be empty; on failure it is the
    // other way round. Checking the unused member too catches a result that fills both.
    void timeRules()
    {
        QFETCH(bool, keypad);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        const TimeCheck t = keypad ? KeyedTime(typed) : LeaveTime(typed);
        QCOMPARE(t.ok, ok);
        QCOMPARE(ok ? t.text : t.msg, result);
        QCOMPARE(ok ? t.msg : t.text, QString());
    }

    // Commas must split the whole part into groups of exactly three after a leading group, so
    // "1,500" passes while "1,50", "15,00" and ",500" fail. Outer blanks, one sign, a bare leading
    // or trailing point, and an exponent with digits are all allowed. A lone point, an empty
    // string and full-width digits are not.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        const std::pair<const char *, bool> rows[] = {
            {"1500", true}, {"1,500", true}, {"1,500,000.5", true}, {"-3", true}, {"+3", true}, {"1e9", true}, {" 12 ", true},
            {".5", true}, {"3.", true}, {"1,50", false}, {"15,00", false}, {"abc", false}, {"1e", false}, {"--3", false},
            {"12a", false}, {",500", false}, {".", false}, {"", false}, {"%", false}, {"１２", false}};
        // The texts are decoded as UTF-8 because the last row uses full-width digits; the row tag
        // is the raw text, so the empty row has an empty tag.
        for (const auto &[t, n] : rows)
            QTest::addRow("%s", t) << QString::fromUtf8(t) << n;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumericText(text), numeric);
    }

    // others lists neighbour values in fieldsOf notation, and custApp is the site kind. box tells
    // whether the message is shown in a box, keepFocus whether leaving is refused, and select
    // whether the text is selected. setFields uses the setFieldsText notation.
    void leaveChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("custApp");
        QTest::addColumn<QString>("others");
        QTest::addColumn<QString>("msg");      // "ErrorDate": the message text of that id
        QTest::addColumn<bool>("box");
        QTest::addColumn<bool>("keepFocus");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QString>("newText");  // "-": unchanged
        QTest::addColumn<QString>("setFields");
        const QString ymd = QStringLiteral("YYYY/MM/DD"), roc = QStringLiteral("CC/MM/DD");
        // The amount boxes: each its own message; the focus stays and the text is selected.
        const std::pair<const char *, const char *> amounts[] = {
            {"txtFeeS", "其它費用一定要是數字"}, {"txtFeeB", "飲料費一定要是數字"}, {"txtFeeA", "餐費(位)一定要是數字"},
            {"txtFeeC", "夜間佈置一定要是數字"}, {"txtRsvSeat", "保證人數一定要是數字"}, {"txtFeeLow", "最低消費一定要是數字"},
            {"txtFeeOver", "逾時費用一定要是數字"}, {"txtRsvSeatMax", "預定人數一定要是數字"}, {"txtFeeClean", "清潔費一定要是數字"},
            {"txtFeePlaceNet", "場租(原價)一定要是數字"}, {"txtRealAmt", "必需為數字"}, {"txtFeePlace", "場租一定要是數字"}};
        // Each amount field gets three rows. A non-number gives that field's own message, keeps
        // the focus and selects the text. "1,500" passes. A locked field is not checked at all,
        // even when it holds "abc".
        for (const auto &[f, m] : amounts) {
            QTest::addRow("%s abc", f) << f << "abc" << true << ymd << "" << "" << m << false << true << true << "-" << "";
            QTest::addRow("%s 1,500", f) << f << "1,500" << true << ymd << "" << "" << "" << false << false << false << "-" << "";
            QTest::addRow("%s locked", f) << f << "abc" << false << ymd << "" << "" << "" << false << false << false << "-" << "";
        }
        QTest::newRow("fee -3") << "txtFeeA" << "-3" << true << ymd << "" << "" << "" << false << false << false << "-" << "";
        QTest::newRow("fee 1e9") << "txtFeeA" << "1e9" << true << ymd << "" << "" << "" << false << false << false << "-" << "";
        // Venue rent discount on VX sites.
        QTest::newRow("VX discount") << "txtFeePlace" << "8000" << true << ymd << "VX" << "txtFeePlaceNet=10000" << "場租折扣:80%" << false
                                     << false << false << "-" << "";
        QTest::newRow("VX rounds") << "txtFeePlace" << "1" << true << ymd << "VX" << "txtFeePlaceNet=3" << "場租折扣:33%" << false << false
                                   << false << "-" << "";
        QTest::newRow("VX zero list") << "txtFeePlace" << "8000" << true << ymd << "VX" << "txtFeePlaceNet=0" << "" << false << false
                                      << false << "-" << "";
        QTest::newRow("VX zero pct") << "txtFeePlace" << "0" << true << ymd << "VX" << "txtFeePlaceNet=10000" << "" << false << false
                                     << false << "-" << "";
        QTest::newRow("other site") << "txtFeePlace" << "8000" << true << ymd << "WEDDING" << "txtFeePlaceNet=10000" << "" << false
                                    << false << false << "-" << "";
        // Hold days: the leave is cancelled without selecting.
        QTest::newRow("keepday abc") << "txtKeepDay" << "abc" << true << ymd << "" << "" << "保留天數請輸入數字.." << false << true << false
                                     << "-" << "";
        QTest::newRow("keepday 7") << "txtKeepDay" << "7" << true << ymd << "" << "" << "" << false << false << false << "-" << "";
        // Times: messages never keep the focus; the end time after rewriting is compared with the start.
        QTest::newRow("timeB 1830") << "txtTimeB" << "1830" << true << ymd << "" << "" << "" << false << false << false << "18:30" << "";
        QTest::newRow("timeB 183") << "txtTimeB" << "183" << true << ymd << "" << "" << "時間必需為四碼數字" << false << false << false
                                   << "-" << "";
        QTest::newRow("timeB locked") << "txtTimeB" << "183" << false << ymd << "" << "" << "" << false << false << false << "-" << "";
        // The end time is rewritten first and then compared with the start from the neighbours.
        // 1700 becomes 17:00, which is before 18:00, so the message appears in a box while the
        // rewritten text is still returned.
        QTest::newRow("timeE before start") << "txtTimeE" << "1700" << true << ymd << "" << "txtTimeB=18:00" << "迄的時間必須大於起的時間"
                                            << true << false << false << "17:00" << "";
        QTest::newRow("timeE after start") << "txtTimeE" << "2100" << true << ymd << "" << "txtTimeB=18:00" << "" << false << false
                                           << false << "21:00" << "";
        QTest::newRow("timeE typed with colon") << "txtTimeE" << "17:00" << true << ymd << "" << "txtTimeB=18:00" << "" << false << false
                                                << false << "-" << "";
        QTest::newRow("timeE hour") << "txtTimeE" << "2460" << true << ymd << "" << "txtTimeB=18:00" << "小時必需為在0-23之間\"" << false
                                    << false << false << "-" << "";
        // Dates that must be dates: completed with separators, ErrorDate keeps the focus.
        QTest::newRow("book 20261213") << "txtBookDate" << "20261213" << true << ymd << "" << "" << "" << false << false << false
                                       << "2026/12/13" << "";
        QTest::newRow("book 2026/2/30") << "txtBookDate" << "2026/2/30" << true << ymd << "" << "" << "ErrorDate" << false << true << true
                                        << "-" << "";
        QTest::newRow("book 2026/02/30") << "txtBookDate" << "2026/02/30" << true << ymd << "" << "" << "ErrorDate" << false << true
                                         << true << "-" << "";
        QTest::newRow("book abc") << "txtBookDate" << "abc" << true << ymd << "" << "" << "ErrorDate" << false << true << true << "-" << "";
        QTest::newRow("book locked") << "txtBookDate" << "abc" << false << ymd << "" << "" << "" << false << false << false << "-" << "";
        // Unlike txtBookDate, a locked txtRsvDate is still checked and still gets the ErrorDate
        // message.
        QTest::newRow("rsvdate locked") << "txtRsvDate" << "abc" << false << ymd << "" << "" << "ErrorDate" << false << true << true << "-"
                                        << "";
        // Under CC/MM/DD a date with separators in ROC years is accepted as typed, with no
        // rewrite. Month 13 is rejected, and so is a bare run of digits, although the western
        // calendar completes one.
        QTest::newRow("take ROC good") << "txtTakeDate" << "115/12/01" << true << roc << "" << "" << "" << false << false << false << "-"
                                       << "";
        QTest::newRow("take ROC 115/13/01") << "txtTakeDate" << "115/13/01" << true << roc << "" << "" << "ErrorDate" << false << true
                                            << true << "-" << "";
        QTest::newRow("doc ROC six digits") << "txtDocDate" << "1151201" << true << roc << "" << "" << "ErrorDate" << false << true << true
                                            << "-" << "";
        // txtFileDate holds a date and time stamp. When locked it is not checked as a date.
        QTest::newRow("stamp not typed") << "txtFileDate" << "2026/12/13 10:11:12" << false << ymd << "" << "" << "" << false << false
                                         << false << "-" << "";
        // Birthdays and the other dates: the completed text is written only when good.
        QTest::newRow("sign bad") << "txtSignDate" << "2026/2/30" << true << ymd << "" << "" << "簽約日期格式錯誤" << false << true << true
                                  << "-" << "";
        QTest::newRow("birth bad") << "txtBirthDate" << "19991340" << true << ymd << "" << "" << "日期格式錯誤" << false << true << true << "-"
                                   << "";
        QTest::newRow("birth good") << "txtBirthDate2" << "19990412" << true << ymd << "" << "" << "" << false << false << false
                                    << "1999/04/12" << "";
        QTest::newRow("testing bad") << "txtTestingDate" << "abc" << true << ymd << "" << "" << "日期格式錯誤" << false << true << true << "-"
                                     << "";
        // Texts tidied on leaving.
        QTest::newRow("service rate") << "txtServiceRate" << " 10% " << true << ymd << "" << "" << "" << false << false << false << "10%"
                                      << "";
        QTest::newRow("service rate locked") << "txtServiceRate" << " 10% " << false << ymd << "" << "" << "" << false << false << false
                                             << "-" << "";
        // Trailing CR and LF characters are stripped from the print title. A line break in the
        // middle is left, and because the text is then unchanged, no rewrite is reported.
        QTest::newRow("title CR LF") << "txtTitlePrint" << "尾牙\r\n\n" << true << ymd << "" << "" << "" << false << false << false << "尾牙"
                                     << "";
        QTest::newRow("title inner LF") << "txtTitlePrint" << "A\nB" << true << ymd << "" << "" << "" << false << false << false << "-" << "";
        // Status: hold days and expiry follow.
        QTest::newRow("status hold") << "txtRsvType" << "保留" << true << ymd << "" << "txtTakeDate=2026/12/01" << "" << false << false
                                     << false << "-" << "txtKeepDay=7;txtKeep=2026/12/08";
        QTest::newRow("status hold locked") << "txtRsvType" << "保留" << false << ymd << "" << "txtTakeDate=2026/12/01" << "" << false
                                            << false << false << "-" << "";
        // Empty fields are not checked, except the customer number.
        QTest::newRow("empty fee") << "txtFeeA" << "" << true << ymd << "" << "" << "" << false << false << false << "-" << "";
        QTest::newRow("empty date") << "txtBookDate" << "" << true << ymd << "" << "" << "" << false << false << false << "-" << "";
        QTest::newRow("empty custno locked") << "txtCustNo" << "" << false << ymd << "" << "txtCorpName=甲公司" << "" << false << false
                                             << false << "-" << "txtCorpName=";
        QTest::newRow("no check") << "txtContact" << "abc" << true << ymd << "" << "" << "" << false << false << false << "-" << "";
    }
    // The "ErrorDate" token is swapped for its message text. The check that the text is neither
    // empty nor the id itself stops a row from passing by comparing two unresolved ids. No
    // connection is passed, so the checks that read customers are covered in listsOnDatabase
    // instead.
    void leaveChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, editable);
        QFETCH(QString, calendar);
        QFETCH(QString, custApp);
        QFETCH(QString, others);
        QFETCH(QString, msg);
        QFETCH(bool, box);
        QFETCH(bool, keepFocus);
        QFETCH(bool, select);
        QFETCH(QString, newText);
        QFETCH(QString, setFields);
        gvCalendar = calendar;
        if (msg == u"ErrorDate") {
            msg = IDMSG(QStringLiteral("ErrorDate"));
            QVERIFY(!msg.isEmpty() && msg != u"ErrorDate");
        }
        const LeaveResult r = LeaveCheck(field, text, editable, {fieldsOf(others), custApp, nullptr});
        QCOMPARE(r.msg, msg);
        QCOMPARE(r.box, box);
        QCOMPARE(r.keepFocus, keepFocus);
        QCOMPARE(r.select, select);
        // A missing newText is shown as "-" so it can be compared with the column; a rewrite to
        // the same text would still show.
        QCOMPARE(r.newText.has_value() ? *r.newText : QStringLiteral("-"), newText);
        QCOMPARE(setFieldsText(r), setFields);
    }

    // A status beginning with the hold text ("保留中" but not "再保留") fills in 7 days when none are
    // given and keeps a given count. Any other status clears the days and sets the expiry to the
    // contact date itself. For example, 2026/12/30 plus 7 crosses the year to 2027/01/06.
    void holdDays_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("keepDay");
        QTest::addColumn<QString>("takeDate");
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("newKeepDay");
        QTest::addColumn<QString>("keep");
        QTest::newRow("hold, no days") << "保留" << "" << "2026/12/01" << "YYYY/MM/DD" << "7" << "2026/12/08";
        QTest::newRow("hold longer name") << "保留中" << "" << "2026/12/30" << "YYYY/MM/DD" << "7" << "2027/01/06";
        QTest::newRow("hold keeps days") << "保留" << "3" << "2026/12/01" << "YYYY/MM/DD" << "3" << "2026/12/04";
        QTest::newRow("booked clears") << "已訂" << "3" << "2026/12/01" << "YYYY/MM/DD" << "" << "2026/12/01";
        QTest::newRow("hold inside") << "再保留" << "3" << "2026/12/01" << "YYYY/MM/DD" << "" << "2026/12/01";
        // With no contact date, or one that is impossible, the days are still set but the expiry
        // stays empty. Under the ROC calendar the date is read and written in ROC years, so
        // 115/12/01 becomes 115/12/08.
        QTest::newRow("no contact date") << "保留" << "" << "" << "YYYY/MM/DD" << "7" << "";
        QTest::newRow("bad contact date") << "保留" << "" << "2026/2/30" << "YYYY/MM/DD" << "7" << "";
        QTest::newRow("ROC") << "保留" << "" << "115/12/01" << "CC/MM/DD" << "7" << "115/12/08";
        // A count that parses only as a huge number is kept as typed, and no expiry is computed
        // from it.
        QTest::newRow("absurd days") << "保留" << "1e9" << "2026/12/01" << "YYYY/MM/DD" << "1e9" << "";
    }
    // The stamps of a booking (作業記錄) as each database kind hands them over, shown as the
    // dates are, with the time to the second.
    void stampsShown_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("shown");
        const QString western = QStringLiteral("YYYY/MM/DD"), roc = QStringLiteral("CC/MM/DD");
        // Milliseconds are dropped from SQLite text. A server QDateTime is shown with a
        // zero-padded hour and no milliseconds, 09:05:07 from 9:05:07.250. Under CC/MM/DD the year
        // 2026 is shown as 115. A null value shows nothing, and text that does not parse is
        // returned unchanged.
        QTest::newRow("SQLite text with milliseconds") << QVariant(QStringLiteral("2026-12-13 22:18:44.166")) << western
                                                       << "2026/12/13 22:18:44";
        QTest::newRow("SQLite text to the second") << QVariant(QStringLiteral("2026-12-13 22:18:08")) << western << "2026/12/13 22:18:08";
        QTest::newRow("server date and time") << QVariant(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7, 250))) << western
                                              << "2026/12/13 09:05:07";
        QTest::newRow("ROC calendar") << QVariant(QStringLiteral("2026-12-13 22:18:44.166")) << roc << "115/12/13 22:18:44";
        QTest::newRow("none") << QVariant() << western << "";
        QTest::newRow("no date stays as it is") << QVariant(QStringLiteral("x.1:2")) << western << "x.1:2";
    }
    // The display rule is taken from the txtUpdDate entry of the field table, so the test follows
    // whatever show format that entry declares.
    void stampsShown()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, calendar);
        QFETCH(QString, shown);
        gvCalendar = calendar;
        const FieldDef *def = FindField("txtUpdDate");
        QVERIFY(def);
        QCOMPARE(ShownText(def->show, stored), shown);
    }

    // HoldDaysFor reads the contact date under the calendar set from the row and writes the expiry
    // in that same calendar.
    void holdDays()
    {
        QFETCH(QString, status);
        QFETCH(QString, keepDay);
        QFETCH(QString, takeDate);
        QFETCH(QString, calendar);
        QFETCH(QString, newKeepDay);
        QFETCH(QString, keep);
        gvCalendar = calendar;
        const HoldDays h = HoldDaysFor(status, keepDay, takeDate);
        QCOMPARE(h.keepDay, newKeepDay);
        QCOMPARE(h.keep, keep);
    }

    // Modes and gates are passed as ints so the data columns need no registered enum types;
    // pickGates turns them back into enums. Most code lists open only when the field can be
    // edited. The payment, special and cancel-remark lists open even when locked in browse mode.
    // The salesperson list is closed in browse mode but open when adding, even if locked.
    void pickGates_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("hold");
        QTest::addColumn<int>("gate");
        const int browse = int(FormMode::Browse), update = int(FormMode::Update), add = int(FormMode::AddNew);
        const int open = int(PickGate::Open), closed = int(PickGate::Closed), refused = int(PickGate::Refused);
        for (const char *f : {"txtTimeCode", "txtComeFrom", "txtFuncType", "txtRoomNoDscp", "txtLayoutType", "txtServiceRate", "txtPRJName",
                              "txtCaptain", "txtOptionRmk", "txtTblName", "txtRsvType"}) {
            QTest::addRow("%s editable", f) << f << true << update << false << "N" << open;
            QTest::addRow("%s locked", f) << f << false << update << false << "N" << closed;
        }
        for (const char *f : {"txtPayTypeDscp", "txtSpecFlag", "txtCancelRmk"})
            QTest::addRow("%s locked", f) << f << false << browse << false << "N" << open;
        QTest::newRow("sales browse") << "txtRsvName" << true << browse << false << "N" << closed;
        QTest::newRow("sales add") << "txtRsvName" << false << add << false << "N" << open;
        QTest::newRow("sales update") << "txtRsvName" << true << update << false << "Y" << open;
        // The confirm and cancel user lists are closed in browse mode and open with no hold. With
        // hold set to "Y" they are refused, unless the user is an admin.
        for (const char *f : {"txtCfmUserID", "txtCancelUserID"}) {
            QTest::addRow("%s browse", f) << f << true << browse << true << "N" << closed;
            QTest::addRow("%s no hold", f) << f << true << update << false << "N" << open;
            QTest::addRow("%s hold", f) << f << true << add << false << "Y" << refused;
            QTest::addRow("%s hold admin", f) << f << true << update << true << "Y" << open;
        }
    }
    // CodePickOf must know every listed field and report the same field name back. The gate is
    // then worked out from the pick's when-rule together with the edit state, mode, admin flag and
    // hold flag.
    void pickGates()
    {
        QFETCH(QString, field);
        QFETCH(bool, editable);
        QFETCH(int, mode);
        QFETCH(bool, admin);
        QFETCH(QString, hold);
        QFETCH(int, gate);
        const std::optional<CodePick> pick = CodePickOf(field);
        QVERIFY(pick);
        QCOMPARE(pick->field, field);
        QCOMPARE(int(CodePickGate(pick->when, editable, FormMode(mode), admin, hold)), gate);
    }

    // The label notes give "代碼:" followed by the code type. txtTblName and txtContact have no
    // note, and so get an empty string.
    void labelNotesAndPickers()
    {
        const std::pair<const char *, const char *> notes[] = {
            {"txtCaptain", "代碼:Captain"}, {"txtComeFrom", "代碼:ComeFrom"}, {"txtTimeCode", "代碼:TimeCode"},
            {"txtFuncType", "代碼:FuncType"}, {"txtLayoutType", "代碼:LayoutType"}, {"txtRsvType", "代碼:RSVType"},
            {"txtServiceRate", "代碼:ServiceRate"}, {"txtPRJName", "代碼:PRJName"}, {"txtPayTypeDscp", "代碼:PayTypeDscp"},
            {"txtOptionRmk", "代碼:OptionRmk"}, {"txtTblName", ""}, {"txtContact", ""}};
        for (const auto &[f, note] : notes)
            QCOMPARE(CodeTypeNote(QString::fromLatin1(f)), QString::fromUtf8(note));
        // The loop runs over every field in the table. Exactly these ten date fields have a date
        // picker, and of them only the confirm and cancel dates require edit mode for the picker.
        for (const FieldDef &d : BookingFieldDefs()) {
            const QString f = QString::fromLatin1(d.name);
            const bool picker = f == u"txtBookDate" || f == u"txtDocDate" || f == u"txtSignDate" || f == u"txtTakeDate" || f == u"txtBirthDate"
                                || f == u"txtTestingDate" || f == u"txtBirthDate2" || f == u"txtRsvDate" || f == u"txtCfmDate"
                                || f == u"txtCancelDate";
            QCOMPARE(HasDatePicker(f), picker);
            QCOMPARE(DatePickerNeedsEditMode(f), f == u"txtCfmDate" || f == u"txtCancelDate");
        }
        // A cancel reason is asked for only when the status is exactly the cancel value. It is
        // asked on a WEDDING site but not on a YLM site, and a longer status such as "取消中" does
        // not count.
        QVERIFY(AsksCancelReason(QStringLiteral("取消"), QStringLiteral("WEDDING")));
        QVERIFY(!AsksCancelReason(QStringLiteral("取消"), QStringLiteral("YLM")));
        QVERIFY(!AsksCancelReason(QStringLiteral("取消中"), QString()));
    }

    // The list opens only when the name is exactly four characters after trimming; Latin letters
    // count the same as Chinese ones. Three, five and empty do not open it.
    void nameTypedRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        QTest::newRow("three") << QStringLiteral("台北市") << false;
        QTest::newRow("four") << QStringLiteral("台北市立") << true;
        QTest::newRow("five") << QStringLiteral("台北市立大") << false;
        QTest::newRow("four with blanks") << QStringLiteral("  台北市立 ") << true;
        QTest::newRow("four latin") << QStringLiteral("ABCD") << true;
        QTest::newRow("empty") << QString() << false;
    }
    void nameTypedRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, opens);
        QCOMPARE(NameTypedOpensList(text), opens);
    }

    // The statements of the code lists and customer lookups run on both kinds.
    void listsOnDatabase_data() { testdb::AddKindRows(); }
    // This test runs once for each database kind row that AddKindRows supplies. The codes are
    // inserted with the higher code first, so the expected order shows the list is sorted by Code,
    // not by insertion.
    void listsOnDatabase()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp) VALUES (?, ?, ?)"),
                   {QStringLiteral("RsvType"), QStringLiteral("2"), QStringLiteral("確認")});
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp) VALUES (?, ?, ?)"),
                   {QStringLiteral("RsvType"), QStringLiteral("1"), QStringLiteral("已訂")});
        // Only halls of type "R" appear in the hall list, so the "X" storeroom row must be left
        // out.
        gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, TblNo) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("牡丹廳"), QStringLiteral("R"), QStringLiteral("1"), QStringLiteral("2")});
        gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, TblNo) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("倉庫"), QStringLiteral("X"), QStringLiteral("1"), QStringLiteral("1")});
        // The status list reads the code type in any letter case, ordered by code, one column.
        const CodePick status = *CodePickOf(QStringLiteral("txtRsvType"));
        QCOMPARE(PickRows(gvCnn, PickRequest::Combo(status.sql, status.params)),
                 (QList<QStringList>{{QStringLiteral("已訂")}, {QStringLiteral("確認")}}));
        const CodePick halls = *CodePickOf(QStringLiteral("txtTblName"));
        QCOMPARE(PickRows(gvCnn, PickRequest::Combo(halls.sql, halls.params)), (QList<QStringList>{{QStringLiteral("牡丹廳")}}));

        // These names hold '%', '_' and an apostrophe to show that the typed text is matched
        // literally. "50%折" finds only C001; a wildcard '%' would also match "50元折扣". "O_Br" finds
        // nothing, whereas a wildcard '_' would match the apostrophe. A trailing blank is trimmed
        // before matching.
        addCustomer(QStringLiteral("C001"), QStringLiteral("50%折扣行"));
        addCustomer(QStringLiteral("C002"), QStringLiteral("50元折扣"));
        addCustomer(QStringLiteral("C003"), QStringLiteral("台北市立大學"), QStringLiteral("王小明"));
        addCustomer(QStringLiteral("C004"), QStringLiteral("O'Brien_Co"));
        struct Case { CustTrigger t; QString typed; QList<QStringList> rows; };
        const Case cases[] = {
            {CustTrigger::NameTyped, QStringLiteral("50%折"), {{QStringLiteral("50%折扣行"), QStringLiteral("C001")}}},
            {CustTrigger::NameTyped, QStringLiteral("台北市立 "), {{QStringLiteral("台北市立大學"), QStringLiteral("C003")}}},
            {CustTrigger::NameTyped, QStringLiteral("O'Br"), {{QStringLiteral("O'Brien_Co"), QStringLiteral("C004")}}},
            {CustTrigger::NameTyped, QStringLiteral("O_Br"), {}},
            {CustTrigger::NumberKey, QString(), {{QStringLiteral("C001"), QStringLiteral("50%折扣行")}, {QStringLiteral("C002"), QStringLiteral("50元折扣")},
                                                 {QStringLiteral("C003"), QStringLiteral("台北市立大學")}, {QStringLiteral("C004"), QStringLiteral("O'Brien_Co")}}},
        };
        for (const Case &c : cases) {
            const CustLookup l = CustomerLookup(c.t, c.typed);
            QCOMPARE(PickRows(gvCnn, PickRequest::Pick(l.sql, l.params)), c.rows);
        }
        // The lists over the bookings and the e-mail list run too.
        for (CustTrigger t : {CustTrigger::ContactLabel, CustTrigger::MobilLabel, CustTrigger::TelLabel, CustTrigger::EMailLabel}) {
            const CustLookup l = CustomerLookup(t);
            QSqlQuery q = gvCnn.query(l.sql, l.params);
            QVERIFY(q.isActive());
        }

        // Leave checks that read the customers.
        struct Leave { const char *field; QString text; bool editable; QString others; QString msg; bool box; };
        const Leave leaves[] = {
            {"txtCorpName", QStringLiteral("50%折扣行"), true, QString(), QStringLiteral("客戶檔內已有客戶編號: C001 請檢查...."), true},
            {"txtCorpName", QStringLiteral("50%折扣行"), true, QStringLiteral("txtContact=李"), QString(), false},
            {"txtCorpName", QStringLiteral("50%"), true, QString(), QString(), false},
            {"txtCorpName", QStringLiteral("50%折扣行"), false, QString(), QString(), false},
            {"txtCustNo", QStringLiteral(" C003 "), true, QString(), QStringLiteral("已有客戶資料 , 客戶名稱:台北市立大學"), false},
            {"txtCustNo", QStringLiteral("C003"), false, QString(), QString(), false},
            {"txtCustNo", QStringLiteral("C9"), true, QString(), QString(), false},
        };
        for (const Leave &l : leaves) {
            const LeaveResult r = LeaveCheck(QString::fromLatin1(l.field), l.text, l.editable, {fieldsOf(l.others), QString(), &gvCnn});
            QCOMPARE(r.msg, l.msg);
            QCOMPARE(r.box, l.box);
            QVERIFY(!r.keepFocus);
        }

        // What a lookup fills, per trigger.
        const std::optional<QSqlRecord> cust = CustomerByNo(gvCnn, QStringLiteral("C003"));
        QVERIFY(cust);
        QVERIFY(!CustomerByNo(gvCnn, QString()));
        // Every trigger fills the name, contact, joined billing address, special remark, mobile
        // and cycle flag. The flags say which triggers also add the e-mail, fax and business
        // number. The phone double-click adds none of the three.
        struct Fill { CustTrigger t; bool email, fax, bno; };
        const Fill fills[] = {{CustTrigger::NumberLabel, true, false, false}, {CustTrigger::NumberKey, true, true, true},
                              {CustTrigger::NameLabel, true, true, false},    {CustTrigger::NameDblClick, true, true, true},
                              {CustTrigger::TelDblClick, false, false, false}, {CustTrigger::TelLabel, true, true, false},
                              {CustTrigger::ContactDblClick, true, true, true}, {CustTrigger::EMailLabel, true, true, false}};
        for (const Fill &f : fills) {
            QHash<QString, QString> got;
            for (const auto &[k, v] : CustomerFill(f.t, *cust))
                got.insert(k, v);
            QCOMPARE(got.value(QStringLiteral("txtCorpName")), QStringLiteral("台北市立大學"));
            QCOMPARE(got.value(QStringLiteral("txtContact")), QStringLiteral("王小明"));
            QCOMPARE(got.value(QStringLiteral("txtRemark")), QStringLiteral("台北市信義路1號"));
            QCOMPARE(got.value(QStringLiteral("txtSpecRmk")), QStringLiteral("素食"));
            QCOMPARE(got.value(QStringLiteral("txtMobil")), QStringLiteral("0912"));
            QCOMPARE(got.value(QStringLiteral("txtCycleFlag")), QStringLiteral("3"));
            QCOMPARE(got.contains(QStringLiteral("txtEMail")), f.email);
            QCOMPARE(got.contains(QStringLiteral("txtFax")), f.fax);
            QCOMPARE(got.contains(QStringLiteral("txtCorpBNo")), f.bno);
            if (f.bno)
                QCOMPARE(got.value(QStringLiteral("txtCorpBNo")), QStringLiteral("12345678"));
        }
    }

    // Paths of the caption shortcuts: built inside their folder, or not at all.
    void shortcutPaths_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");   // "" = no path
        // The floor plan path is the folder, then "平面圖", then the booking number plus ".doc". A
        // trailing separator on the folder is not doubled. No folder, or a number that climbs out
        // with "..", gives no path.
        QTest::newRow("plan") << "plan" << "/srv/eo" << "202612-0001" << "/srv/eo/平面圖/202612-0001.doc";
        QTest::newRow("plan folder with sep") << "plan" << "/srv/eo/" << "202612-0001" << "/srv/eo/平面圖/202612-0001.doc";
        QTest::newRow("plan no folder") << "plan" << "" << "202612-0001" << "";
        QTest::newRow("plan climbing code") << "plan" << "/srv/eo" << "../../etc/passwd" << "";
        // The hall picture path is "../DAT" beside the given folder, with the hall name plus
        // ".ppt". A name holding either slash, a bare "..", or an empty name gives no path, but
        // dots inside a name are allowed.
        QTest::newRow("hall") << "hall" << "/opt/qmp/BIN" << "牡丹廳" << "/opt/qmp/BIN/../DAT/牡丹廳.ppt";
        QTest::newRow("hall slash") << "hall" << "/opt/qmp/BIN" << "A/B廳" << "";
        QTest::newRow("hall backslash") << "hall" << "/opt/qmp/BIN" << "..\\x" << "";
        QTest::newRow("hall dotdot") << "hall" << "/opt/qmp/BIN" << ".." << "";
        QTest::newRow("hall dots inside") << "hall" << "/opt/qmp/BIN" << "A..B" << "/opt/qmp/BIN/../DAT/A..B.ppt";
        QTest::newRow("hall empty") << "hall" << "/opt/qmp/BIN" << "" << "";
        // The workbook name starts with the date as two-digit year, month and day: 2026/12/24
        // gives "261224". The customer name follows, then "_訂席確認單.xls". A name with separators
        // gives no path.
        QTest::newRow("workbook") << "book" << "/srv/doc" << "台北市立大學" << "/srv/doc/261224台北市立大學_訂席確認單.xls";
        QTest::newRow("workbook slash name") << "book" << "/srv/doc" << "../../甲" << "";
    }
    // For halls only the first candidate is compared with the column. The second candidate must be
    // the same path with an extra "x", that is, the .pptx form.
    void shortcutPaths()
    {
        QFETCH(QString, which);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QString got;
        if (which == u"plan")
            got = FloorPlanFile(folder, name);
        else if (which == u"hall")
            got = HallPictureFiles(folder, name).value(0);
        else
            got = ConfirmWorkbookFile(folder, QStringLiteral("2026/12/24"), name);
        QCOMPARE(got, path);
        if (which == u"hall" && !path.isEmpty())
            QCOMPARE(HallPictureFiles(folder, name).value(1), path + QLatin1Char('x'));
    }

    // A link inside the folder that points out of it is no file of the folder.
    void linksStayInFolder()
    {
        // Builds a folder "in" with a real file inside it, plus a link inside it that points to a
        // file one level up.
        const QString dir = testdb::TempDir() + QStringLiteral("/links");
        QDir().mkpath(dir + QStringLiteral("/in"));
        QFile outside(dir + QStringLiteral("/secret.ppt"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();
        QFile inside(dir + QStringLiteral("/in/廳.ppt"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.close();
        QVERIFY(QFile::link(dir + QStringLiteral("/secret.ppt"), dir + QStringLiteral("/in/link.ppt")));
        // StaysInFolder must resolve the link's target rather than trust its path, and it must
        // reject a file that does not exist.
        QVERIFY(StaysInFolder(dir + QStringLiteral("/in"), dir + QStringLiteral("/in/廳.ppt")));
        QVERIFY(!StaysInFolder(dir + QStringLiteral("/in"), dir + QStringLiteral("/in/link.ppt")));
        QVERIFY(!StaysInFolder(dir + QStringLiteral("/in"), dir + QStringLiteral("/in/none.ppt")));
        // The missing-file message is the fixed prefix followed by the path exactly as given.
        QCOMPARE(MissingFileMsg(QStringLiteral("/a/b.ppt")), QStringLiteral("查無檔案 : /a/b.ppt"));
    }

    void changeHistory_data() { testdb::AddKindRows(); }
    // Of the four log rows, only those of program QMP460 with exactly this action id should be
    // returned. The QMP160 row and the row whose id carries a "-1" suffix must both be left out.
    void changeHistory()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        const char *ins = "INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate) VALUES (?, ?, ?, ?, ?, ?, ?)";
        gvCnn.exec(QString::fromLatin1(ins), {QStringLiteral("u2"), QStringLiteral("ws2"), QStringLiteral("QMP460"), QStringLiteral("202612-0001"),
                                              QStringLiteral("修改"), QStringLiteral("改桌數"), QDateTime(QDate(2026, 12, 2), QTime(9, 0))});
        gvCnn.exec(QString::fromLatin1(ins), {QStringLiteral("u1"), QStringLiteral("ws1"), QStringLiteral("QMP460"), QStringLiteral("202612-0001"),
                                              QStringLiteral("新增"), QString(), QDateTime(QDate(2026, 12, 1), QTime(9, 0))});
        gvCnn.exec(QString::fromLatin1(ins), {QStringLiteral("u3"), QStringLiteral("ws3"), QStringLiteral("QMP160"), QStringLiteral("202612-0001"),
                                              QStringLiteral("其它程式"), QString(), QDateTime(QDate(2026, 12, 3), QTime(9, 0))});
        gvCnn.exec(QString::fromLatin1(ins), {QStringLiteral("u4"), QStringLiteral("ws4"), QStringLiteral("QMP460"), QStringLiteral("202612-0001-1"),
                                              QStringLiteral("另一筆"), QString(), QDateTime(QDate(2026, 12, 3), QTime(9, 0))});
        // Five columns come back. Rows are ordered by FileDate, so u1, inserted second but dated
        // earlier, comes first. Column 0 is the user, column 2 the log message and column 4 the
        // remark.
        const DlgRecordSet rows = ChangeHistory(gvCnn, QStringLiteral("QMP460"), QStringLiteral("202612-0001"));
        QCOMPARE(rows.fields.size(), 5);
        QCOMPARE(rows.records.size(), 2);
        QCOMPARE(rows.records[0].value(0).toString(), QStringLiteral("u1"));
        QCOMPARE(rows.records[1].value(2).toString(), QStringLiteral("修改"));
        QCOMPARE(rows.records[1].value(4).toString(), QStringLiteral("改桌數"));
        // An id holding a quote and a comment marker must simply find no rows rather than change
        // the statement or fail.
        QVERIFY(ChangeHistory(gvCnn, QStringLiteral("QMP460"), QStringLiteral("'; --")).records.isEmpty());
    }

    // Hostile texts in every field: nothing throws, nothing but the named neighbours changes,
    // and a rewritten text never grows beyond the typed one by more than its separators.
    void badInputEverywhere()
    {
        // Each of the two calendars is paired with every field of the table, each text and both
        // editable states. The texts include a 2000-character text, quote and wildcard characters,
        // impossible dates in both calendars, grouped and signed numbers, and an exponent that
        // overflows a double.
        const QString longChinese = QString(QStringLiteral("訂席")).repeated(1000);
        const QStringList bad{longChinese, QStringLiteral("'\"%_\\"), QStringLiteral("2026/2/30"), QStringLiteral("115/13/01"),
                              QStringLiteral("abc"), QStringLiteral("1,500"), QStringLiteral("-3"), QStringLiteral("1e9"),
                              QStringLiteral("1e999")};
        // These are the only neighbours any leave check may set; this matches the status and
        // customer-number rows of leaveChecks.
        const QSet<QString> neighbours{QStringLiteral("txtCorpName"), QStringLiteral("txtKeepDay"), QStringLiteral("txtKeep")};
        for (const QString &cal : {QStringLiteral("YYYY/MM/DD"), QStringLiteral("CC/MM/DD")}) {
            gvCalendar = cal;
            for (const FieldDef &d : BookingFieldDefs())
                for (const QString &text : bad)
                    for (bool editable : {true, false}) {
                        // The result is declared outside the try so it can be checked afterwards.
                        // If the call throws, QFAIL ends the test before the default value is
                        // read.
                        LeaveResult r;
                        try {
                            // Every call gets the same context: a contact date, the VX site kind
                            // and no connection. Status and rent checks therefore run their
                            // neighbour rules on real values.
                            r = LeaveCheck(QString::fromLatin1(d.name), text, editable, {fieldsOf(QStringLiteral("txtTakeDate=2026/12/01")), QStringLiteral("VX"), nullptr});
                        } catch (...) {
                            QFAIL(qPrintable(QStringLiteral("%1 threw on %2").arg(QString::fromLatin1(d.name), text.left(20))));
                        }
                        for (const auto &[f, v] : r.setFields)
                            QVERIFY2(neighbours.contains(f), d.name);
                        // The limit of two extra characters covers the largest completion in this
                        // file, 20261213 becoming 2026/12/13, which grows from 8 to 10.
                        if (r.newText)
                            QVERIFY2(r.newText->size() <= text.size() + 2, d.name);
                    }
        }
    }
};

// The test runs with a QCoreApplication and no widgets. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_entryrules)
#include "tst_entryrules.moc"
