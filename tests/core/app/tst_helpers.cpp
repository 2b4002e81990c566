// Date, number and text helpers: typed dates to the storage form and back,
// SQL literals, weekday and ROC texts, file-path pieces.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "TestSupport.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

// Data-driven Qt Test cases for the date, number, SQL-literal and path helpers. Most test
// functions set one or more gv globals, call one helper, and compare its result with a column of
// the row table.
class tst_helpers : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;

private slots:
    // Runs once for the whole run, so a single scripted-dialog object collects prompts for every
    // test function; init clears its log before each one.
    void initTestCase() { dialogs = InstallScriptedDialogs(); }
    // Qt Test calls init before every test function and before every data row, so globals a row
    // sets (gvCalendar, gvDateSep, gvDBType, gvDateQuote) start again from what qmp::ResetGlobals
    // leaves.
    void init()
    {
        qmp::ResetGlobals();
        gvErrFile = testdb::TempDir() + QStringLiteral("/helpers.ERR");
        // Clearing the prompt log lets dbDateSave and filesAndFolders check only the dialogs
        // raised by the current row.
        dialogs->asked.clear();
    }

    // In these rows the calendar column goes to gvCalendar, input is the typed text, and stored is
    // the expected storage text, with empty meaning rejected. Western input must be exactly ten
    // characters with one separator kind, and dashes come back as slashes.
    void dbDateSave_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        const QString w = QStringLiteral("YYYY/MM/DD"), roc = QStringLiteral("CC/MM/DD"), yy = QStringLiteral("YY/MM/DD");
        QTest::newRow("western") << w << "2020/08/13" << "2020/08/13";
        // "2020/8/13" names a real date but is rejected for being nine characters long, so only
        // zero-padded fields pass.
        QTest::newRow("western one-digit month (9 chars)") << w << "2020/8/13" << "";
        QTest::newRow("western 30 February") << w << "2020/02/30" << "";
        QTest::newRow("western leap day") << w << "2020/02/29" << "2020/02/29";
        QTest::newRow("western no leap day") << w << "2021/02/29" << "";
        QTest::newRow("western leading blank (11 chars)") << w << " 2020/08/13" << "";
        QTest::newRow("western dashes give the storage form") << w << "2020-08-13" << "2020/08/13";
        QTest::newRow("western letters") << w << "2020/Au/13" << "";
        QTest::newRow("western mixed separators") << w << "2020/08-13" << "";
        // The year 0099 is rejected and 0100 is accepted, so the lowest stored year these rows
        // allow is 100.
        QTest::newRow("western year below 100") << w << "0099/08/13" << "";
        QTest::newRow("western year 100") << w << "0100/08/13" << "0100/08/13";
        QTest::newRow("western empty") << w << "" << "";
        // ROC rows add 1911 to the typed year: 89 + 1911 = 2000, and 109 + 1911 = 2020.
        QTest::newRow("roc 2-digit year") << roc << "89/12/12" << "2000/12/12";
        QTest::newRow("roc 3-digit year") << roc << "109/08/13" << "2020/08/13";
        // A leading blank that pads a two-digit ROC year to nine characters is still accepted,
        // unlike the eleven-character western row with a leading blank.
        QTest::newRow("roc leading blank, 9 chars") << roc << " 89/12/12" << "2000/12/12";
        QTest::newRow("roc 7 chars") << roc << "1090813" << "";
        QTest::newRow("roc one-digit month") << roc << "109/8/13" << "";
        QTest::newRow("roc invalid day") << roc << "109/02/30" << "";
        // A four-digit ROC year such as "0109" makes ten characters and is rejected, as are the
        // seven- and eight-character forms without separators.
        QTest::newRow("roc 10 chars") << roc << "0109/08/13" << "";
        QTest::newRow("roc no separator, 8 chars") << roc << "10908131" << "";
        // In the YY forms the two-digit year 20 becomes 2020, and a month of 13 is rejected.
        QTest::newRow("two-digit year") << yy << "20/08/13" << "2020/08/13";
        QTest::newRow("two-digit year bad month") << yy << "20/13/01" << "";
        QTest::newRow("two-digit year digits only") << QStringLiteral("YYMMDD") << "200813" << "2020/08/13";
    }
    // Each row also requires that DBDateSave opened no dialog, so a rejected input shows only as
    // the empty return.
    void dbDateSave()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, input);
        QFETCH(QString, stored);
        gvCalendar = calendar;
        QCOMPARE(DBDateSave(input), stored);
        QVERIFY(dialogs->asked.isEmpty());
    }

    // The value column covers several QVariant types, form is the display pattern, and sep goes to
    // gvDateSep. gvCalendar is fixed to CC/MM/DD in the test, which the empty-form row relies on.
    void dbDateDisp_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("shown");
        const QVariant d(QDate(2020, 8, 13));
        // For 2020, the ROC year is 2020 - 1911 = 109, so the compact CCMMDD form gives "1090813".
        QTest::newRow("CCMMDD") << d << "CCMMDD" << "/" << "1090813";
        QTest::newRow("CC/MM/DD") << d << "CC/MM/DD" << "/" << "109/08/13";
        // The slashes in the form are replaced with gvDateSep: "-" turns the same date into
        // "109-08-13".
        QTest::newRow("CC/MM/DD dash") << d << "CC/MM/DD" << "-" << "109-08-13";
        QTest::newRow("CC two-digit ROC year") << QVariant(QDate(1999, 1, 2)) << "CC/MM/DD" << "/" << "88/01/02";
        // The year 1915 gives ROC year 4, padded to "04". The year 1999 gives 88, which gets no
        // padding to three digits.
        QTest::newRow("CC one-digit ROC year padded") << QVariant(QDate(1915, 3, 4)) << "CCMMDD" << "/" << "040304";
        QTest::newRow("YYYY/MM/DD") << d << "YYYY/MM/DD" << "/" << "2020/08/13";
        QTest::newRow("YYYY/MM/DD dot") << d << "YYYY/MM/DD" << "." << "2020.08.13";
        QTest::newRow("YY/MM/DD") << d << "YY/MM/DD" << "/" << "20/08/13";
        QTest::newRow("YYMMDD") << d << "YYMMDD" << "/" << "200813";
        QTest::newRow("YYYY/MM") << d << "YYYY/MM" << "/" << "2020/08";
        // Patterns outside the listed forms get YYYY or CC, MM and DD filled in place, and their
        // other characters are kept.
        QTest::newRow("other pattern") << d << QStringLiteral("YYYY年MM月DD日") << "/" << QStringLiteral("2020年08月13日");
        QTest::newRow("other pattern with ROC year") << d << QStringLiteral("CC年MM月DD日") << "/" << QStringLiteral("109年08月13日");
        // Only the date part of a QDateTime is shown; 23:59:59 does not move the day.
        QTest::newRow("time part dropped") << QVariant(QDateTime(QDate(2020, 8, 13), QTime(23, 59, 59))) << "CC/MM/DD" << "/" << "109/08/13";
        QTest::newRow("stored text") << QVariant(QStringLiteral("2020/08/13")) << "YYYY/MM/DD" << "/" << "2020/08/13";
        // Text values are parsed as well, including the dash form with a time that SQLite returns.
        QTest::newRow("SQLite text with time") << QVariant(QStringLiteral("2020-08-13 10:11:12")) << "CCMMDD" << "/" << "1090813";
        QTest::newRow("default form is gvCalendar") << d << "" << "/" << "109/08/13";
        // Text that fails to parse, NULL, a plain integer and an invalid QDate all give empty
        // text.
        QTest::newRow("not a date") << QVariant(QStringLiteral("2020/13/01")) << "YYYY/MM/DD" << "/" << "";
        QTest::newRow("NULL") << QVariant() << "YYYY/MM/DD" << "/" << "";
        QTest::newRow("number") << QVariant(20200813) << "YYYY/MM/DD" << "/" << "";
        QTest::newRow("stored dash text") << QVariant(QStringLiteral("2020-08-13")) << "CC/MM/DD" << "/" << "109/08/13";
        // The text year 0099 gives empty text, while QDate(99, 8, 13) shows as "0099/08/13", so
        // the year-100 limit applies only to text.
        QTest::newRow("text of a year below 100") << QVariant(QStringLiteral("0099/08/13")) << "YYYY/MM/DD" << "/" << "";
        QTest::newRow("date of a year below 100") << QVariant(QDate(99, 8, 13)) << "YYYY/MM/DD" << "/" << "0099/08/13";
        QTest::newRow("mixed separators") << QVariant(QStringLiteral("2020/08-13")) << "YYYY/MM/DD" << "/" << "";
        // Surrounding blanks are trimmed. Dotted text and compact eight-digit text are read as the
        // same date.
        QTest::newRow("blank-padded text") << QVariant(QStringLiteral(" 2020/08/13 ")) << "YYYY/MM/DD" << "/" << "2020/08/13";
        QTest::newRow("empty date") << QVariant(QDate()) << "YYYY/MM/DD" << "/" << "";
        QTest::newRow("dotted text") << QVariant(QStringLiteral("2020.08.13")) << "YYYY/MM/DD" << "/" << "2020/08/13";
        QTest::newRow("compact text") << QVariant(QStringLiteral("20200813")) << "YYYY/MM/DD" << "/" << "2020/08/13";
    }
    void dbDateDisp()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, form);
        QFETCH(QString, sep);
        QFETCH(QString, shown);
        gvCalendar = QStringLiteral("CC/MM/DD");
        gvDateSep = sep;
        QCOMPARE(DBDateDisp(value, form), shown);
    }

    void saveOfDisplayRoundTrips_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::newRow("western") << "YYYY/MM/DD";
        QTest::newRow("roc") << "CC/MM/DD";
        QTest::newRow("two-digit year") << "YY/MM/DD";
    }
    void saveOfDisplayRoundTrips()
    {
        // What the windows show must read back as the same date when the user leaves it unchanged.
        QFETCH(QString, calendar);
        gvCalendar = calendar;
        // The dates include a leap day and the last year of the century. Under YY/MM/DD, 2099
        // shows as "99" and must save back as 2099, so two-digit years are expected to land in
        // 20xx.
        for (const QDate d : {QDate(2000, 1, 1), QDate(2010, 12, 31), QDate(2020, 2, 29), QDate(2099, 6, 30)})
            QCOMPARE(DBDateSave(DBDateDisp(d)), d.toString(QStringLiteral("yyyy/MM/dd")));
    }

    // Only text of exactly six characters (2+2+2) or eight characters (4+2+2) gets gvDateSep
    // inserted. Seven characters and empty text give empty, and text that already has a separator
    // comes back unchanged.
    void dateAddSep_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("result");
        QTest::newRow("6 digits") << "200813" << "/" << "20/08/13";
        QTest::newRow("8 digits") << "20200813" << "/" << "2020/08/13";
        QTest::newRow("8 digits dash") << "20200813" << "-" << "2020-08-13";
        QTest::newRow("7 characters") << "2020081" << "/" << "";
        QTest::newRow("has separator already") << "2020/8/13" << "/" << "2020/8/13";
        QTest::newRow("empty") << "" << "/" << "";
    }
    void dateAddSep()
    {
        QFETCH(QString, text);
        QFETCH(QString, sep);
        QFETCH(QString, result);
        gvDateSep = sep;
        // The global scope operator is needed because this slot has the same name and hides the
        // free function inside the class.
        QCOMPARE(::dateAddSep(text), result);
    }

    // The literal depends on gvDBType, gvDateQuote and the kind argument. Server types wrap
    // "yyyy/MM/dd HH:mm:ss" in the quote character, with 00:00:00 for a date without a time.
    void quotDate_data()
    {
        QTest::addColumn<QString>("dbType");
        QTest::addColumn<QString>("dateQuote");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        const QVariant d(QDate(2020, 8, 13));
        const QVariant dt(QDateTime(QDate(2020, 8, 13), QTime(14, 5, 9)));
        QTest::newRow("server date") << "PG_SQL" << "'" << "" << d << "'2020/08/13 00:00:00'";
        QTest::newRow("server keeps the time") << "PG_SQL" << "'" << "" << dt << "'2020/08/13 14:05:09'";
        QTest::newRow("text date") << "MS_SQL" << "'" << "" << QVariant(QStringLiteral("2020/08/13")) << "'2020/08/13 00:00:00'";
        QTest::newRow("access") << "ACCESS" << "#" << "" << d << "#2020/08/13 00:00:00#";
        // The TO_DATE quote produces an Oracle-style call with its format mask. Kind "MSDAORA"
        // forces that form even when gvDBType is MS_SQL and the quote is "'".
        QTest::newRow("oracle") << "ORACLE" << "TO_DATE" << "" << dt << "TO_DATE('2020/08/13 14:05:09','YYYY/MM/DD HH24:MI:SS')";
        QTest::newRow("MSDAORA forces TO_DATE") << "MS_SQL" << "'" << "MSDAORA" << d
                                                << "TO_DATE('2020/08/13 00:00:00','YYYY/MM/DD HH24:MI:SS')";
        // For SQLITE the literal keeps the dash form: without a time for a date, and with it for a
        // date-time.
        QTest::newRow("sqlite date as stored") << "SQLITE" << "'" << "" << d << "'2020-08-13'";
        QTest::newRow("sqlite with time as stored") << "SQLITE" << "'" << "" << dt << "'2020-08-13 14:05:09'";
        // Empty text, NULL and a day that does not exist all give the bare word NULL, without
        // quotes.
        QTest::newRow("empty text is NULL") << "PG_SQL" << "'" << "" << QVariant(QString()) << "NULL";
        QTest::newRow("NULL is NULL") << "SQLITE" << "'" << "" << QVariant() << "NULL";
        QTest::newRow("not a date is NULL") << "PG_SQL" << "'" << "" << QVariant(QStringLiteral("2020/02/30")) << "NULL";
    }
    void quotDate()
    {
        QFETCH(QString, dbType);
        QFETCH(QString, dateQuote);
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        gvDBType = dbType;
        gvDateQuote = dateQuote;
        QCOMPARE(QuotDate(value, kind), literal);
    }

    // CWeekDay returns one Chinese character per weekday (2020-08-10 is a Monday). Slash text,
    // dash text and dash text with a time all parse, and anything invalid gives a null QString.
    void cWeekDay_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QString>("day");
        QTest::newRow("Monday") << QVariant(QDate(2020, 8, 10)) << QStringLiteral("一");
        QTest::newRow("Thursday") << QVariant(QDate(2020, 8, 13)) << QStringLiteral("四");
        QTest::newRow("Saturday") << QVariant(QDate(2020, 8, 15)) << QStringLiteral("六");
        QTest::newRow("Sunday") << QVariant(QDate(2020, 8, 16)) << QStringLiteral("日");
        QTest::newRow("Sunday as text") << QVariant(QStringLiteral("2020/08/16")) << QStringLiteral("日");
        QTest::newRow("Sunday as stored text") << QVariant(QStringLiteral("2020-08-16")) << QStringLiteral("日");
        QTest::newRow("Sunday with a time") << QVariant(QStringLiteral("2020-08-16 10:11:12")) << QStringLiteral("日");
        QTest::newRow("no such day") << QVariant(QStringLiteral("2020/02/30")) << QString();
        QTest::newRow("not a date") << QVariant(QStringLiteral("tomorrow")) << QString();
        QTest::newRow("NULL") << QVariant() << QString();
    }
    void cWeekDay()
    {
        QFETCH(QVariant, date);
        QFETCH(QString, day);
        QCOMPARE(CWeekDay(date), day);
    }

    // Stored date texts as the embedded database hands them over, and the forms around them.
    void toDateTime_data()
    {
        // The expected column is an invalid QDateTime for input that must be rejected.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime none;
        QTest::newRow("stored date") << QVariant(QStringLiteral("2026-08-01")) << QDateTime(QDate(2026, 8, 1), QTime(0, 0));
        QTest::newRow("display date") << QVariant(QStringLiteral("2026/08/01")) << QDateTime(QDate(2026, 8, 1), QTime(0, 0));
        QTest::newRow("stored date and time") << QVariant(QStringLiteral("2026-08-01 09:30:05")) << QDateTime(QDate(2026, 8, 1), QTime(9, 30, 5));
        // The expected value has no milliseconds and QCOMPARE on QDateTime includes them, so the
        // fraction ".250" must be dropped.
        QTest::newRow("fraction of a second") << QVariant(QStringLiteral("2026-08-01 09:30:05.250")) << QDateTime(QDate(2026, 8, 1), QTime(9, 30, 5));
        QTest::newRow("ISO with T") << QVariant(QStringLiteral("2026-08-01T09:30:05")) << QDateTime(QDate(2026, 8, 1), QTime(9, 30, 5));
        QTest::newRow("no such day") << QVariant(QStringLiteral("2026-02-30")) << none;
        // An impossible hour makes the whole value invalid; the date part alone is not kept.
        QTest::newRow("no such hour") << QVariant(QStringLiteral("2026-08-01 25:00:00")) << none;
        QTest::newRow("letters") << QVariant(QStringLiteral("2026-0a-01")) << none;
        QTest::newRow("blanks around") << QVariant(QStringLiteral(" 2026-08-01 ")) << QDateTime(QDate(2026, 8, 1), QTime(0, 0));
        // A QDate value becomes midnight of that day.
        QTest::newRow("date value") << QVariant(QDate(2026, 8, 1)) << QDateTime(QDate(2026, 8, 1), QTime(0, 0));
        QTest::newRow("NULL") << QVariant() << none;
    }
    void toDateTime()
    {
        QFETCH(QVariant, value);
        QFETCH(QDateTime, expected);
        QCOMPARE(qmp::ToDateTime(value), expected);
    }

    void rocDate12()
    {
        // 1920 - 1911 = 9, padded to "09". NULL keeps the layout with blanks where the numbers go.
        // With no argument the helper uses today's date.
        QCOMPARE(ROCDate12(QDate(2020, 8, 13)), QStringLiteral("109年08月13日"));
        QCOMPARE(ROCDate12(QDate(1920, 1, 5)), QStringLiteral("09年01月05日"));
        QCOMPARE(ROCDate12(QVariant()), QStringLiteral("  年  月  日"));
        const QDate today = QDate::currentDate();
        QCOMPARE(ROCDate12(), QString::number(today.year() - 1911) + QStringLiteral("年")
                                  + today.toString(QStringLiteral("MM月dd日")));
    }

    // QuotStr and QuotVar are checked against the same rows and must agree.
    void quotStr_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("quoted");
        // Quotes are doubled and spaces at both ends are trimmed, but the tab row keeps its tab.
        // The "''" row gives six quotes: two doubled to four, plus the two that wrap the text.
        QTest::newRow("quote doubled, blanks trimmed") << QVariant(QStringLiteral("O'Brien  ")) << "'O''Brien'";
        QTest::newRow("leading blanks") << QVariant(QStringLiteral("   abc")) << "'abc'";
        QTest::newRow("NULL") << QVariant() << "''";
        QTest::newRow("only quotes") << QVariant(QStringLiteral("''")) << "''''''";
        QTest::newRow("tab kept") << QVariant(QStringLiteral("\tx")) << "'\tx'";
        QTest::newRow("number") << QVariant(12) << "'12'";
        QTest::newRow("chinese") << QVariant(QStringLiteral(" 訂席 ")) << QStringLiteral("'訂席'");
    }
    void quotStr()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, quoted);
        QCOMPARE(QuotStr(value), quoted);
        QCOMPARE(QuotVar(value), quoted);
    }

    // Val reads the leading numeric part and returns 0 when there is none.
    void val_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("number");
        QTest::newRow("leading number") << QVariant(QStringLiteral("12abc")) << 12.0;
        QTest::newRow("no number") << QVariant(QStringLiteral("abc12")) << 0.0;
        QTest::newRow("empty") << QVariant(QString()) << 0.0;
        QTest::newRow("NULL") << QVariant() << 0.0;
        QTest::newRow("blanks, sign, decimals") << QVariant(QStringLiteral("  -3.5x")) << -3.5;
        // Commas count only as groups of three digits: "1,500,000" gives 1500000, but "1,50" stops
        // at the comma and gives 1.
        QTest::newRow("grouped thousands") << QVariant(QStringLiteral("1,500,000")) << 1500000.0;
        QTest::newRow("comma not a group") << QVariant(QStringLiteral("1,50")) << 1.0;
        QTest::newRow("exponent") << QVariant(QStringLiteral("1e3")) << 1000.0;
        // Reading stops at a second point, a letter, a blank or a full-width digit, and keeps what
        // came before it.
        QTest::newRow("second point stops") << QVariant(QStringLiteral("12.5.6")) << 12.5;
        QTest::newRow("leading point") << QVariant(QStringLiteral(".5")) << 0.5;
        QTest::newRow("a double") << QVariant(7.25) << 7.25;
        QTest::newRow("unit after amount") << QVariant(QStringLiteral("1,500元")) << 1500.0;
        QTest::newRow("whole number") << QVariant(QStringLiteral("12800")) << 12800.0;
        QTest::newRow("negative whole number") << QVariant(QStringLiteral("-42")) << -42.0;
        QTest::newRow("sign alone") << QVariant(QStringLiteral("-")) << 0.0;
        QTest::newRow("fifteen digits") << QVariant(QStringLiteral("123456789012345")) << 123456789012345.0;
        // Twenty digits do not fit a 64-bit integer, so the value must come through as the nearest
        // double; QCOMPARE on doubles uses a fuzzy compare.
        QTest::newRow("twenty digits") << QVariant(QStringLiteral("12345678901234567890")) << 12345678901234567890.0;
        QTest::newRow("digits then a blank") << QVariant(QStringLiteral("12 ")) << 12.0;
        QTest::newRow("a full-width digit") << QVariant(QStringLiteral("1\uFF12")) << 1.0;
    }
    void val()
    {
        QFETCH(QVariant, value);
        QFETCH(double, number);
        QCOMPARE(qmp::Val(value), number);
    }

    // Both "/" and "\\" split folders. The extension comes from the last dot in the file name
    // only. dir drops the trailing separator, and noExt keeps the folder.
    void pathPieces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("noExt");
        QTest::addColumn<QString>("ext");
        QTest::newRow("unix path") << "/srv/qmp/a.b.c" << "/srv/qmp" << "a.b.c" << "/srv/qmp/a.b" << "c";
        QTest::newRow("windows path") << "C:\\QMPBAK\\x.txt" << "C:\\QMPBAK" << "x.txt" << "C:\\QMPBAK\\x" << "txt";
        QTest::newRow("name only") << "a.b.c" << "" << "a.b.c" << "a.b" << "c";
        QTest::newRow("no dot") << "abc" << "" << "abc" << "abc" << "";
        QTest::newRow("dot only in folder") << "/x.y/abc" << "/x.y" << "abc" << "/x.y/abc" << "";
        // A path ending in a separator gives an empty name and no extension, and noExt returns it
        // whole.
        QTest::newRow("folder only") << "/srv/" << "/srv" << "" << "/srv/" << "";
    }
    void pathPieces()
    {
        QFETCH(QString, path);
        QFETCH(QString, dir);
        QFETCH(QString, name);
        QFETCH(QString, noExt);
        QFETCH(QString, ext);
        QCOMPARE(GetPath(path), dir);
        QCOMPARE(GetFileName(path), name);
        QCOMPARE(GetFileNameNoExt(path), noExt);
        QCOMPARE(GetFileExt(path), ext);
    }

    void addPathSep()
    {
        // A separator is appended only when the path lacks one (default "/"), and empty input
        // stays empty rather than becoming "/".
        QCOMPARE(AddPathSep(QString()), QString());
        QCOMPARE(AddPathSep(QStringLiteral("/a")), QStringLiteral("/a/"));
        QCOMPARE(AddPathSep(QStringLiteral("/a/")), QStringLiteral("/a/"));
        QCOMPARE(AddPathSep(QStringLiteral("C:\\a"), QStringLiteral("\\")), QStringLiteral("C:\\a\\"));
    }

    // MakeDirs creates all three missing levels in one call and also returns true when the folder
    // already exists. IsFile is false for folders, missing paths and an empty path.
    void filesAndFolders()
    {
        const QString root = testdb::TempDir() + QStringLiteral("/files");
        const QString deep = root + QStringLiteral("/a/b/c");
        QVERIFY(!IsDir(deep));
        QVERIFY(MakeDirs(deep));
        QVERIFY(IsDir(deep));
        QVERIFY(MakeDirs(deep)); // already there
        QVERIFY(!IsFile(deep));
        const QString file = root + QStringLiteral("/a/f.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(IsFile(file));
        QVERIFY(!IsDir(file));
        QVERIFY(!IsFile(root + QStringLiteral("/missing")));
        QVERIFY(!IsFile(QString()));
        QVERIFY(dialogs->asked.isEmpty());

        // A folder cannot be made below a file: reported, false.
        QVERIFY(!MakeDirs(file + QStringLiteral("/sub")));
        QCOMPARE(dialogs->asked.size(), 1);
        QVERIFY(dialogs->asked[0].text.contains(QStringLiteral("(MakeDirs)")));
    }

    void waitSleeps()
    {
        QElapsedTimer t;
        t.start();
        // Wait takes seconds: 0.05 s is 50 ms, checked against at least 49 ms elapsed.
        Wait(0.05);
        QVERIFY(t.elapsed() >= 49);
    }
};

QTEST_MAIN(tst_helpers)
#include "tst_helpers.moc"
