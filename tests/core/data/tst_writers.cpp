// Record writers: each value written by its kind, the new RNo read back,
// hostile and long texts stored exactly or refused cleanly, and updates that
// keep what the window never carried.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/data/Schema.h"
#include "TestSupport.h"
#include "core/data/fdCUST.h"
#include "core/data/fdDEPTNOTE.h"
#include "core/data/fdRSVBOOK.h"
#include "core/data/fdRSVNote.h"
#include "core/data/fdRSVRENT.h"
#include "core/data/fdRSVTRITEM.h"
#include "core/data/fdTRSET.h"
#include "core/data/fdTRSETITEM.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <functional>
#include <tuple>

namespace {
using TextField = QString RsvBookRecord::*;

// Every text column of the booking record.
const QList<std::pair<const char *, TextField>> &bookTexts()
{
    // Pairs each RSVBOOK text column name with the member the writer reads it from. Some names
    // differ only in case (RsvCode and RSVCODE, RefMan and REFMAN), which both columnLength and
    // the lower-cased row keys allow for. The list is built once, on the first call.
    static const QList<std::pair<const char *, TextField>> f = {
        {"TimeCode", &RsvBookRecord::TimeCode}, {"RsvType", &RsvBookRecord::RsvType}, {"RsvCode", &RsvBookRecord::RSVCODE},
        {"DocCode", &RsvBookRecord::DocCode}, {"TblName", &RsvBookRecord::TblName}, {"CustNo", &RsvBookRecord::CustNo},
        {"CorpName", &RsvBookRecord::CorpName}, {"Contact", &RsvBookRecord::Contact}, {"Tel", &RsvBookRecord::Tel},
        {"Mobil", &RsvBookRecord::Mobil}, {"RsvName", &RsvBookRecord::RsvName}, {"SpecialNote", &RsvBookRecord::SpecialNote},
        {"TitlePrint", &RsvBookRecord::TitlePrint}, {"PriceCode", &RsvBookRecord::PriceCode},
        {"CycleFlag", &RsvBookRecord::CycleFlag}, {"SpecFlag", &RsvBookRecord::SpecFlag}, {"StoreID", &RsvBookRecord::StoreID},
        {"Remark", &RsvBookRecord::Remark}, {"TimeB", &RsvBookRecord::TimeB}, {"TimeE", &RsvBookRecord::TimeE},
        {"FuncType", &RsvBookRecord::FuncType}, {"DiscountDscp", &RsvBookRecord::DiscountDscp},
        {"ServiceRate", &RsvBookRecord::ServiceRate}, {"LayoutType", &RsvBookRecord::LayoutType},
        {"RoomNo", &RsvBookRecord::RoomNo}, {"PayTypeDscp", &RsvBookRecord::PayTypeDscp}, {"CorpBNo", &RsvBookRecord::CorpBNo},
        {"Captain", &RsvBookRecord::Captain}, {"RoomNoDscp", &RsvBookRecord::RoomNoDscp}, {"PRJNAME", &RsvBookRecord::PRJNAME},
        {"UserID", &RsvBookRecord::UserID}, {"Man", &RsvBookRecord::Man}, {"WoMan", &RsvBookRecord::WoMan},
        {"WedTel", &RsvBookRecord::WedTel}, {"FAX", &RsvBookRecord::FAX}, {"Email", &RsvBookRecord::Email},
        {"WedTel1", &RsvBookRecord::WedTel1}, {"TestingNo", &RsvBookRecord::TestingNo}, {"TestingP", &RsvBookRecord::TestingP},
        {"ComeFrom", &RsvBookRecord::ComeFrom}, {"OptionRmk", &RsvBookRecord::OptionRmk}, {"CfmUserID", &RsvBookRecord::CfmUserID},
        {"CancelUserID", &RsvBookRecord::CancelUserID}, {"UpdUserID", &RsvBookRecord::UpdUserID},
        {"CancelRmk", &RsvBookRecord::CancelRmk}, {"EMail2", &RsvBookRecord::EMail2}, {"RefMan", &RsvBookRecord::REFMAN},
        {"APPNo", &RsvBookRecord::APPNo}, {"TimeCapsule", &RsvBookRecord::TimeCapsule},
    };
    return f;
}

// Looks the column up in the schema by case-insensitive name and returns its declared len, or -1
// when no column matches. In hostileTextRoundTrip, a result of 0 or below leaves the text uncut.
int columnLength(const char *table, const char *column)
{
    for (const qmp::Column &c : qmp::FindTable(QLatin1String(table))->columns)
        if (c.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return c.len;
    return -1;
}

// A quote, a semicolon, "--", a backslash and a control character, then Chinese text.
QString hostile(int chineseChars)
{
    // The prefix is eleven characters: O, apostrophe, N, e, i, l, semicolon, two hyphens, one
    // backslash and BEL (0x07).
    QString s = QStringLiteral("O'Neil;--\\\x07");
    const QString han = QStringLiteral("訂席登錄宴會廳喜餅");
    // The nine Chinese characters repeat, so index 9 of the Chinese part is han[0] again.
    // hostile(2000) is therefore 11 + 2000 = 2011 characters long.
    for (int i = 0; i < chineseChars; ++i)
        s += han[i % han.size()];
    return s;
}

// The stored row of table with that RNo, by column name in lower case.
QVariantMap row(const QString &table, qint64 rno)
{
    // RNo goes in as a bound value. The table name is pasted into the query and comes only from
    // the tests' own literals.
    QSqlQuery q = gvCnn.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE RNo = ?"), {rno});
    QVariantMap m;
    // Returns an empty map when no row has that RNo, so the callers' lookups then give null
    // values.
    if (!q.next()) return m;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        m.insert(r.fieldName(i).toLower(), q.value(i));
    return m;
}

// Drops the time part, so a date column compares by its day whatever type the driver returns, as
// far as qmp::ToDateTime reads it.
QDate dateOf(const QVariant &v) { return qmp::ToDateTime(v).date(); }

// Everything stored in the tables the writers touch, as text, to show that nothing changed.
QString snapshot()
{
    // Produces one line per table, with rows in RNo order and every value followed by '|'. Two
    // snapshots are equal only when each listed table holds the same values in the same order.
    // xxAPLOG is listed so that a row written there also counts as a change.
    QString out;
    for (const char *t : {"RSVBOOK", "CUST", "RSVTRITEM", "RSVRENT", "DEPTNOTE", "RSVNote", "TRSET", "TRSETITEM", "xxAPLOG"}) {
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT * FROM ") + QLatin1String(t) + QStringLiteral(" ORDER BY RNo"));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out += q.value(i).toString() + QLatin1Char('|');
        out += QLatin1Char('\n');
    }
    return out;
}
}

// Each test opens a database of each kind through QMP_OPEN_DB and drives the ADD_ and UPD_ writers
// against gvCnn or a second connection. It then reads rows back with row() and compares snapshot()
// before and after any refusal.
class tst_writers : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;

private slots:
    void initTestCase() { dialogs = InstallScriptedDialogs(); }
    // Runs before every test function. It resets the globals and clears asked, so dialog counts
    // such as the single one expected in tooLongFailsCleanly cover only that function.
    void init()
    {
        qmp::ResetGlobals();
        gvErrFile = testdb::TempDir() + QStringLiteral("/writers.ERR");
        dialogs->asked.clear();
    }

    void bookingKinds_data() { testdb::AddKindRows(); }
    // One insert exercises how each kind of input becomes a column value: texts are trimmed, empty
    // or blank dates stored as NULL, a blank number as 0, '1,500元' as 1500, and '3.6' in a
    // whole-number column as 4.
    void bookingKinds()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        RsvBookRecord r;
        r.BookDate = QStringLiteral("2020/08/13");
        r.RSVCODE = QStringLiteral("  202008-0001  ");
        r.DocDate = QString();                                  // empty: NULL
        r.RsvDate = QStringLiteral("   ");                      // blank: NULL
        r.TakeDate = QDate(2020, 7, 1);
        r.CfmDate = QDateTime(QDate(2020, 8, 1), QTime(9, 30, 15));
        r.Amt = QStringLiteral("1,500元");
        r.RealAmt = QStringLiteral("1,500元");
        r.RsvCount = QStringLiteral(" ");                       // blank: 0
        r.TblNum = 12.5;
        r.FeeOver = QStringLiteral("  -250.75");
        r.PaperOut = QStringLiteral("3.6");                     // a whole-number column
        r.Remark = QStringLiteral("it's  ");
        r.TimeB = QStringLiteral("11:30");
        QVERIFY(ADD_RSVBOOK(r, gvCnn));
        // The writer sets RNo on the record it was given.
        QVERIFY(r.RNo > 0);
        const QVariantMap m = row(QStringLiteral("RSVBOOK"), r.RNo);
        QCOMPARE(m.value("rsvcode").toString(), QStringLiteral("202008-0001"));
        QCOMPARE(dateOf(m.value("bookdate")), QDate(2020, 8, 13));
        QVERIFY(m.value("docdate").isNull());
        QVERIFY(m.value("rsvdate").isNull());
        QCOMPARE(dateOf(m.value("takedate")), QDate(2020, 7, 1));
        QCOMPARE(qmp::ToDateTime(m.value("cfmdate")), QDateTime(QDate(2020, 8, 1), QTime(9, 30, 15)));
        QCOMPARE(m.value("amt").toDouble(), 1500.0);
        QCOMPARE(m.value("realamt").toDouble(), 1500.0);
        QCOMPARE(m.value("rsvcount").toDouble(), 0.0);
        QCOMPARE(m.value("tblnum").toDouble(), 12.5);
        QCOMPARE(m.value("feeover").toDouble(), -250.75);
        QCOMPARE(m.value("paperout").toInt(), 4);
        QCOMPARE(m.value("remark").toString(), QStringLiteral("it's"));
        QVERIFY(!m.value("email").isNull()); // an untouched text column holds '' rather than NULL
        QCOMPARE(m.value("email").toString(), QString());
        // FileDate is stamped by the writer and must lie within five minutes of this machine's
        // clock, while UpdDate stays NULL on an insert.
        QVERIFY(qmp::ToDateTime(m.value("filedate")).isValid());
        QVERIFY(qAbs(qmp::ToDateTime(m.value("filedate")).secsTo(QDateTime::currentDateTime())) < 300);
        QVERIFY(m.value("upddate").isNull());

        // The next insert gets the next record number, read on the same connection.
        RsvBookRecord second;
        second.RSVCODE = QStringLiteral("202008-0002");
        QVERIFY(ADD_RSVBOOK(second, gvCnn));
        QVERIFY(second.RNo > r.RNo);
        QCOMPARE(row(QStringLiteral("RSVBOOK"), second.RNo).value("rsvcode").toString(), QStringLiteral("202008-0002"));
        // Neither successful insert may have shown a dialog.
        QVERIFY(dialogs->asked.isEmpty());
    }

    void hostileTextRoundTrip_data() { testdb::AddKindRows(); }
    // Every text column gets hostile text cut to the column's length, and each must read back
    // unchanged, with the quote, semicolon, backslash and BEL included.
    void hostileTextRoundTrip()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        RsvBookRecord r;
        QHash<QString, QString> sent;
        for (const auto &[col, field] : bookTexts()) {
            const int len = columnLength("RSVBOOK", col);
            QString v = hostile(2000);
            if (len > 0)
                v = v.left(len); // as much as the column holds
            r.*field = v;
            sent.insert(QString::fromLatin1(col).toLower(), v);
        }
        QVERIFY2(ADD_RSVBOOK(r, gvCnn), qPrintable(gvMsg));
        const QVariantMap m = row(QStringLiteral("RSVBOOK"), r.RNo);
        for (auto it = sent.cbegin(); it != sent.cend(); ++it)
            QVERIFY2(m.value(it.key()).toString() == it.value(), qPrintable(it.key()));
        // SpecialNote must come back whole at 11 + 2000 = 2011 characters, not cut by
        // columnLength.
        QCOMPARE(m.value("specialnote").toString().size(), QStringLiteral("O'Neil;--\\\x07").size() + 2000);
    }

    void tooLongFailsCleanly_data() { testdb::AddKindRows(); }
    // Starts from one good row so the snapshot is not empty. It then tries three writes that must
    // each be refused without a trace: an insert with every text too long, an update with CorpName
    // too long, and an insert with a NUL in Remark.
    void tooLongFailsCleanly()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        RsvBookRecord good;
        good.RSVCODE = QStringLiteral("202008-0001");
        good.CorpName = QStringLiteral("原來的客戶");
        QVERIFY(ADD_RSVBOOK(good, gvCnn));
        const QString before = snapshot();

        RsvBookRecord r;
        for (const auto &[col, field] : bookTexts())
            r.*field = hostile(2000);
        QVERIFY(!ADD_RSVBOOK(r, gvCnn));
        QVERIFY(gvMsg.contains(QStringLiteral("TimeCode"))); // the first column that does not fit
        QVERIFY(gvMsg.contains(QStringLiteral("10")));
        // RNo stays 0 on a refused insert, so a caller can tell that no row was made.
        QCOMPARE(r.RNo, 0);
        // Exactly one dialog is shown, and its text names the writer in parentheses.
        QCOMPARE(dialogs->asked.size(), 1);
        QVERIFY(dialogs->asked[0].text.contains(QStringLiteral("(ADD_RSVBOOK)")));

        // An update that does not fit changes nothing either.
        RsvBookRecord upd = good;
        upd.CorpName = hostile(200); // CorpName holds 100
        QVERIFY(!UPD_RSVBOOK(upd, gvCnn));
        QVERIFY(gvMsg.contains(QStringLiteral("CorpName")));

        // A NUL character cannot be stored on every kind: refused alike.
        RsvBookRecord nul;
        nul.Remark = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        QVERIFY(!ADD_RSVBOOK(nul, gvCnn));
        // After all three refusals every table in snapshot() is as before, and the connection is
        // still open for further use.
        QCOMPARE(snapshot(), before);
        QVERIFY(gvCnn.isOpen());
    }

    void updateKeepsWhatTheWindowNeverCarried_data() { testdb::AddKindRows(); }
    // The insert sets seven columns that the update record below leaves alone (UserID, StoreID,
    // RoomNo, APPNo, TimeCapsule, TestingNo, TestingP), plus KeepDay = 7. The update must keep
    // those seven but write KeepDay as 0, since KeepDay is among the columns it writes. FileDate
    // must stay as the insert left it, and UpdDate becomes set.
    void updateKeepsWhatTheWindowNeverCarried()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        RsvBookRecord r;
        r.BookDate = QDate(2020, 8, 13);
        r.RSVCODE = QStringLiteral("202008-0001");
        r.CorpName = QStringLiteral("第一版");
        r.UserID = QStringLiteral("creator");
        r.StoreID = QStringLiteral("S01");
        r.RoomNo = QStringLiteral("R101");
        r.APPNo = QStringLiteral("APP-9");
        r.TimeCapsule = QStringLiteral("TC1");
        r.TestingNo = QStringLiteral("T-12");
        r.TestingP = QStringLiteral("8位");
        r.KeepDay = 7;
        QVERIFY(ADD_RSVBOOK(r, gvCnn));
        const QVariantMap added = row(QStringLiteral("RSVBOOK"), r.RNo);

        // The record built from the window: those five are not set.
        RsvBookRecord u;
        u.RNo = r.RNo;
        u.BookDate = QStringLiteral("2020/08/14");
        u.RSVCODE = QStringLiteral("202008-0001");
        u.CorpName = QStringLiteral("第二版");
        u.UpdUserID = QStringLiteral("editor");
        u.CancelRmk = QStringLiteral("改期");
        // Starts at -1 so the check below proves the writer set it.
        int affected = -1;
        QVERIFY(UPD_RSVBOOK(u, gvCnn, &affected));
        QCOMPARE(affected, 1);
        const QVariantMap m = row(QStringLiteral("RSVBOOK"), r.RNo);
        QCOMPARE(m.value("corpname").toString(), QStringLiteral("第二版"));
        QCOMPARE(dateOf(m.value("bookdate")), QDate(2020, 8, 14));
        QCOMPARE(m.value("upduserid").toString(), QStringLiteral("editor"));
        QCOMPARE(m.value("cancelrmk").toString(), QStringLiteral("改期"));
        QCOMPARE(m.value("keepday").toDouble(), 0.0); // carried by the window, so written
        QCOMPARE(m.value("userid").toString(), QStringLiteral("creator"));
        QCOMPARE(m.value("storeid").toString(), QStringLiteral("S01"));
        QCOMPARE(m.value("roomno").toString(), QStringLiteral("R101"));
        QCOMPARE(m.value("appno").toString(), QStringLiteral("APP-9"));
        QCOMPARE(m.value("timecapsule").toString(), QStringLiteral("TC1"));
        QCOMPARE(m.value("testingno").toString(), QStringLiteral("T-12"));
        QCOMPARE(m.value("testingp").toString(), QStringLiteral("8位"));
        QCOMPARE(m.value("filedate"), added.value("filedate"));
        QVERIFY(qmp::ToDateTime(m.value("upddate")).isValid());
    }

    void updateOfAMissingRow_data() { testdb::AddKindRows(); }
    // RNo + 100 is taken as a row that is not there. Updating it must fail, report 0 rows and name
    // the RNo in gvMsg, for both RSVBOOK and DEPTNOTE, with snapshot() unchanged.
    void updateOfAMissingRow()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        RsvBookRecord r;
        r.RSVCODE = QStringLiteral("202008-0001");
        QVERIFY(ADD_RSVBOOK(r, gvCnn));
        DeptNoteRecord d;
        d.RsvCode = QStringLiteral("202008-0001");
        QVERIFY(ADD_DEPTNOTE(d, gvCnn));
        const QString before = snapshot();
        RsvBookRecord gone;
        gone.RNo = r.RNo + 100;
        gone.RSVCODE = QStringLiteral("202008-0999");
        // Deleted meanwhile by another workstation: told, not taken for saved.
        int affected = -1;
        QVERIFY(!UPD_RSVBOOK(gone, gvCnn, &affected));
        QCOMPARE(affected, 0);
        QVERIFY2(gvMsg.contains(QString::number(gone.RNo)), qPrintable(gvMsg));
        DeptNoteRecord goneNote;
        goneNote.RNo = d.RNo + 100;
        affected = -1;
        QVERIFY(!UPD_DEPTNOTE(goneNote, gvCnn, &affected));
        QCOMPARE(affected, 0);
        QVERIFY2(gvMsg.contains(QString::number(goneNote.RNo)), qPrintable(gvMsg));
        QCOMPARE(snapshot(), before);
    }

    // A typed date or number that cannot be read is refused, naming the column, and nothing is
    // written: neither NULL for the date nor 0 for the number.
    void unreadableTextsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("update");
        // Each typed text fails to read: a day past the month's end, a word instead of a date, an
        // hour of 25, letters, a count written in Chinese, and a currency prefix. Each case is
        // either an insert or an update.
        const QList<std::tuple<const char *, const char *, bool>> cases = {
            {"RsvDate", "2020/02/30", false}, {"BookDate", "明天", true}, {"CfmDate", "2020/08/01 25:00", false},
            {"RsvCount", "abc", false}, {"PaperOut", "三張", true}, {"Amt", "NT$500", true}, {"PreDay", "三天", true},
        };
        QStringList kinds{QStringLiteral("sqlite")};
        if (!qEnvironmentVariableIsEmpty("QMP_TEST_PG") || qEnvironmentVariable("QMP_TEST_REQUIRE_PG") == u"1")
            kinds << QStringLiteral("pg");
        for (const QString &k : kinds)
            for (const auto &[col, typed, update] : cases)
                QTest::addRow("%s %s %s", qPrintable(k), col, update ? "update" : "insert")
                    << k << QString::fromLatin1(col) << QString::fromUtf8(typed) << update;
    }
    // A baseline booking (Amt 1200) and a department note (PreDay 3) are written first. One field
    // of a copy is then replaced by the typed text, and the copy is either added as a new record
    // or used to update the existing row.
    void unreadableTextsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(bool, update);
        QMP_OPEN_DB(kind);
        RsvBookRecord b;
        b.BookDate = QDate(2020, 8, 13);
        b.RSVCODE = QStringLiteral("202008-0001");
        b.Amt = 1200;
        QVERIFY(ADD_RSVBOOK(b, gvCnn));
        DeptNoteRecord d;
        d.RsvCode = b.RSVCODE;
        d.PreDay = 3;
        QVERIFY(ADD_DEPTNOTE(d, gvCnn));
        const QString before = snapshot();
        // Maps each case's column name to its QVariant member of RsvBookRecord. Every case column
        // except PreDay is here; PreDay belongs to DeptNoteRecord and takes the other branch.
        const QHash<QString, QVariant RsvBookRecord::*> bookFields = {
            {"RsvDate", &RsvBookRecord::RsvDate}, {"BookDate", &RsvBookRecord::BookDate}, {"CfmDate", &RsvBookRecord::CfmDate},
            {"RsvCount", &RsvBookRecord::RsvCount}, {"PaperOut", &RsvBookRecord::PaperOut}, {"Amt", &RsvBookRecord::Amt}};
        bool ok = true;
        if (column == u"PreDay") {
            DeptNoteRecord n = d;
            n.PreDay = typed;
            ok = update ? UPD_DEPTNOTE(n, gvCnn) : ADD_DEPTNOTE(n, gvCnn);
        } else {
            RsvBookRecord r = b;
            r.*bookFields.value(column) = typed;
            ok = update ? UPD_RSVBOOK(r, gvCnn) : ADD_RSVBOOK(r, gvCnn);
        }
        QVERIFY(!ok);
        // The message must carry both the column name and the typed text, and snapshot() must show
        // that nothing was written.
        QVERIFY2(gvMsg.contains(column) && gvMsg.contains(typed), qPrintable(gvMsg));
        QCOMPARE(snapshot(), before);
    }

    // Each writer stamps the row with the clock of the connection it writes to, whatever kind
    // the booking connection is.
    void writersUseTheirConnectionsKind_data()
    {
        // QSKIP in the data function skips every row of the test when no PostgreSQL server is
        // configured.
        QTest::addColumn<QString>("mainKind");
        QTest::addColumn<QString>("otherKind");
        if (qEnvironmentVariableIsEmpty("QMP_TEST_PG") && qEnvironmentVariable("QMP_TEST_REQUIRE_PG") != u"1")
            QSKIP("no PostgreSQL test server");
        QTest::newRow("file database main, server other") << "sqlite" << "pg";
        QTest::newRow("server main, file database other") << "pg" << "sqlite";
    }
    // Writes through ADD_RSVNote, ADD_DEPTNOTE and UPD_DEPTNOTE on a second connection of the
    // other kind, while gvCnn is open on the main kind. The FileDate and UpdDate read back on that
    // second connection must be valid.
    void writersUseTheirConnectionsKind()
    {
        QFETCH(QString, mainKind);
        QFETCH(QString, otherKind);
        DbConn other(QStringLiteral("writers_other"));
        QVERIFY(other.open(testdb::NewDatabase(otherKind), true));
        // The second database is empty until its booking schema is created here.
        qmp::CreateSchema(other, qmp::SchemaSet::Booking);
        QMP_OPEN_DB(mainKind);
        RsvNoteRecord n;
        n.BookDate = QDate(2020, 8, 13);
        n.NoteText = QStringLiteral("廳外施工");
        QVERIFY2(ADD_RSVNote(n, other), qPrintable(gvMsg));
        DeptNoteRecord d;
        d.RsvCode = QStringLiteral("202008-0001");
        QVERIFY2(ADD_DEPTNOTE(d, other), qPrintable(gvMsg));
        d.DeptRmk = QStringLiteral("改");
        QVERIFY2(UPD_DEPTNOTE(d, other), qPrintable(gvMsg));
        QVERIFY(qmp::ToDateTime(other.scalar(QStringLiteral("SELECT FileDate FROM RSVNote WHERE RNo = ?"), {n.RNo})).isValid());
        QVERIFY(qmp::ToDateTime(other.scalar(QStringLiteral("SELECT UpdDate FROM DEPTNOTE WHERE RNo = ?"), {d.RNo})).isValid());
        QVERIFY(dialogs->asked.isEmpty());
    }

    void deptNoteUpdate_data() { testdb::AddKindRows(); }
    // PreDay '3天' is read as 3. The update rewrites RsvCode, DeptRmk and UserID on the same RNo
    // and reports one row; it keeps FileDate and sets UpdDate.
    void deptNoteUpdate()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        DeptNoteRecord d;
        d.RsvCode = QStringLiteral("202008-0001");
        d.PreDay = QStringLiteral("3天");
        d.DeptNo = QStringLiteral("K");
        d.DeptName = QStringLiteral("廚房");
        d.DeptRmk = QStringLiteral("素食兩桌");
        d.UserID = QStringLiteral("creator");
        QVERIFY(ADD_DEPTNOTE(d, gvCnn));
        const QVariantMap added = row(QStringLiteral("DEPTNOTE"), d.RNo);
        QCOMPARE(added.value("preday").toDouble(), 3.0);
        d.RsvCode = QStringLiteral("202008-0001B"); // a deleted note keeps its row with "B"
        d.DeptRmk = QStringLiteral("素食三桌");
        d.UserID = QStringLiteral("editor");
        int affected = 0;
        QVERIFY(UPD_DEPTNOTE(d, gvCnn, &affected));
        QCOMPARE(affected, 1);
        const QVariantMap m = row(QStringLiteral("DEPTNOTE"), d.RNo);
        QCOMPARE(m.value("rsvcode").toString(), QStringLiteral("202008-0001B"));
        QCOMPARE(m.value("deptrmk").toString(), QStringLiteral("素食三桌"));
        QCOMPARE(m.value("userid").toString(), QStringLiteral("editor"));
        QCOMPARE(m.value("filedate"), added.value("filedate"));
        QVERIFY(qmp::ToDateTime(m.value("upddate")).isValid());
    }

    void otherWriters_data() { testdb::AddKindRows(); }
    // QVERIFY inside checkWriter returns only from that helper. So currentTestFailed is checked
    // after each call, and QFAIL stops the loop, naming the writer.
    void otherWriters()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        for (const char *w : {"ADD_CUST", "ADD_RSVTRITEM", "ADD_RSVRENT", "ADD_RSVNote", "ADD_TRSET", "ADD_TRSETITEM"}) {
            checkWriter(QString::fromLatin1(w));
            if (QTest::currentTestFailed())
                QFAIL(w);
        }
    }

private:
    // One writer: a text trimmed, a number from text, dates and empty dates, the stamp, the new RNo.
    void checkWriter(const QString &writer)
    {
        // table is where row() reads back from, and add performs one insert and passes back the
        // RNo it got. expected holds lower-case column names whose value type decides how they
        // compare. nulls lists the columns that must be NULL.
        struct Case { QString table; std::function<bool(qint64 &)> add; QVariantMap expected; QStringList nulls; };
        Case c;
        if (writer == u"ADD_CUST") {
            c.table = QStringLiteral("CUST");
            c.add = [](qint64 &rno) {
                CustRecord r;
                r.CustNO = QStringLiteral(" 0200813-001 ");
                r.CustName = QStringLiteral("王大明");
                r.LastDate = QStringLiteral("2020/08/13");
                r.CSales = QStringLiteral("業務一");
                const bool ok = ADD_CUST(r, gvCnn);
                rno = r.RNo;
                return ok;
            };
            // What the booking window leaves empty: '' in texts, 0 in numbers, NULL in dates.
            c.expected = {{"custno", "0200813-001"}, {"custname", QStringLiteral("王大明")}, {"lastdate", QDate(2020, 8, 13)},
                          {"csales", QStringLiteral("業務一")}, {"bankname", ""}, {"totalamt", 0.0}, {"discrate", 0.0}};
            // The date columns this record does not set must stay NULL, UpdDate included on an
            // insert.
            c.nulls = {"birthdate", "firstdate", "paydate", "isudate", "reisudate", "upddate"};
        } else if (writer == u"ADD_RSVTRITEM") {
            c.table = QStringLiteral("RSVTRITEM");
            c.add = [](qint64 &rno) {
                RsvTrItemRecord r;
                r.RSVCODE = QStringLiteral("202008-0001");
                // ItemNo is given as text and expected back as the number 2. The trailing blanks
                // of ItemName are trimmed.
                r.ItemNo = QStringLiteral("2");
                r.ItemName = QStringLiteral("紅燒魚翅  ");
                r.ItemCode = QStringLiteral("AB-123456789");
                const bool ok = ADD_RSVTRITEM(r, gvCnn);
                rno = r.RNo;
                return ok;
            };
            c.expected = {{"rsvcode", "202008-0001"}, {"itemno", 2.0}, {"itemname", QStringLiteral("紅燒魚翅")},
                          {"itemcode", "AB-123456789"}, {"storeid", ""}};
            c.nulls = {"upddate"};
        } else if (writer == u"ADD_RSVRENT") {
            c.table = QStringLiteral("RSVRENT");
            c.add = [](qint64 &rno) {
                RsvRentRecord r;
                r.RSVCODE = QStringLiteral("202008-0001");
                r.BookDate = QDate(2020, 8, 13);
                r.EqptName = QStringLiteral("投影機");
                // '2台' is read as 2 and '3,000' as 3000, while RentPrice is given as a number.
                r.RentQty = QStringLiteral("2台");
                r.RentPrice = 1500;
                r.RentAmt = QStringLiteral("3,000");
                const bool ok = ADD_RSVRENT(r, gvCnn);
                rno = r.RNo;
                return ok;
            };
            c.expected = {{"bookdate", QDate(2020, 8, 13)}, {"eqptname", QStringLiteral("投影機")}, {"rentqty", 2.0},
                          {"rentprice", 1500.0}, {"rentamt", 3000.0}, {"renttimeb", ""}};
            c.nulls = {"upddate"};
        } else if (writer == u"ADD_RSVNote") {
            c.table = QStringLiteral("RSVNote");
            c.add = [](qint64 &rno) {
                RsvNoteRecord r;
                r.BookDate = QStringLiteral("2020/08/13");
                // An empty RecDate is stored as NULL, and the semicolon inside NoteText is stored
                // as ordinary text.
                r.RecDate = QString();
                r.NoteText = QStringLiteral("廳外施工; 請改走側門");
                const bool ok = ADD_RSVNote(r, gvCnn);
                rno = r.RNo;
                return ok;
            };
            c.expected = {{"bookdate", QDate(2020, 8, 13)}, {"notetext", QStringLiteral("廳外施工; 請改走側門")}};
            c.nulls = {"recdate", "upddate"};
        } else if (writer == u"ADD_TRSET") {
            c.table = QStringLiteral("TRSET");
            c.add = [](qint64 &rno) {
                TrSetRecord r;
                r.PriceCode = QStringLiteral("AA");
                r.SetDscp = QStringLiteral("每席特價");
                // A Price of 0 must come back as 0, not as NULL.
                r.Price = 0;
                const bool ok = ADD_TRSET(r, gvCnn);
                rno = r.RNo;
                return ok;
            };
            c.expected = {{"pricecode", "AA"}, {"setname", ""}, {"setdscp", QStringLiteral("每席特價")}, {"price", 0.0}};
            c.nulls = {"upddate"};
        } else {
            c.table = QStringLiteral("TRSETITEM");
            c.add = [](qint64 &rno) {
                TrSetItemRecord r;
                r.PriceCode = QStringLiteral("AA");
                r.ItemNo = 3;
                r.KPtype = QStringLiteral("K1");
                const bool ok = ADD_TRSETITEM(r, gvCnn);
                rno = r.RNo;
                return ok;
            };
            c.expected = {{"pricecode", "AA"}, {"itemno", 3.0}, {"kptype", "K1"}, {"itemname", ""}, {"imgfile", ""}};
            c.nulls = {"upddate"};
        }
        // Two inserts per writer. The second RNo must be larger than the first and is the one
        // checked, and the table must hold exactly those two rows.
        qint64 first = 0, second = 0;
        QVERIFY2(c.add(first), qPrintable(gvMsg));
        QVERIFY2(c.add(second), qPrintable(gvMsg));
        QVERIFY(first > 0);
        QVERIFY(second > first);
        const QVariantMap m = row(c.table, second);
        QVERIFY(!m.isEmpty());
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            const QVariant got = m.value(it.key());
            QVERIFY2(!got.isNull(), qPrintable(it.key()));
            // The expected value's type picks the comparison: dates through dateOf, numbers as
            // doubles, everything else as text. This lets each driver's return types compare
            // alike.
            if (it.value().typeId() == QMetaType::QDate)
                QCOMPARE(dateOf(got), it.value().toDate());
            else if (it.value().typeId() == QMetaType::Double)
                QCOMPARE(got.toDouble(), it.value().toDouble());
            else
                QCOMPARE(got.toString(), it.value().toString());
        }
        for (const QString &n : c.nulls)
            QVERIFY2(m.value(n).isNull(), qPrintable(n));
        QVERIFY(qmp::ToDateTime(m.value("filedate")).isValid());
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM ") + c.table).toInt(), 2);
    }

private slots:
    void rolledBackWithTheBooking_data() { testdb::AddKindRows(); }
    // A booking and one item are inserted inside the DbTransaction block, and then an RSVRENT
    // insert is refused. No commit is called in the block, and the counts after it require all
    // three tables to be empty.
    void rolledBackWithTheBooking()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        {
            DbTransaction tx(gvCnn);
            RsvBookRecord r;
            r.RSVCODE = QStringLiteral("202008-0001");
            QVERIFY(ADD_RSVBOOK(r, gvCnn));
            RsvTrItemRecord item;
            item.RSVCODE = r.RSVCODE;
            item.ItemName = QStringLiteral("x");
            QVERIFY(ADD_RSVTRITEM(item, gvCnn));
            QVERIFY(item.RNo > 0);
            RsvRentRecord rent;
            rent.RSVCODE = QStringLiteral("202008-0001-too-long-for-the-column");
            QVERIFY(!ADD_RSVRENT(rent, gvCnn)); // the save stops here and is rolled back
        }
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK")).toInt(), 0);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVTRITEM")).toInt(), 0);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVRENT")).toInt(), 0);
    }
};

QTEST_MAIN(tst_writers)
#include "tst_writers.moc"
