// The schema on both kinds: full creation (idempotent), key texts that ignore
// letter case, the counter function, the start-up upgrade of RSVBOOK with the indexes an older
// database lacks, and the prefix condition that reads through an index.
#include "core/data/CodePrefix.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/data/Schema.h"
#include "TestSupport.h"
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>

// Each test logs to its own fresh log file, while all tests share one temp directory and error
// file.
class tst_schema : public QObject
{
    Q_OBJECT
    QString dir;

    // Returns an empty string when the log file is missing or unreadable, which covers a test that
    // has logged nothing yet.
    QString readLog()
    {
        QFile f(gvLogFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // An RSVBOOK as an old site has it: none of the columns the upgrade adds.
    void openOldDatabase(const QString &kind)
    {
        // A failed `QVERIFY` here only leaves this helper, so callers check
        // `QTest::currentTestFailed()` afterwards.
        const QString cs = testdb::NewDatabase(kind);
        QVERIFY(!cs.isEmpty());
        QVERIFY(gvCnn.open(cs, true));
        SetDBType(&gvCnn);
        // The table is created directly with four columns, so every column the upgrade adds is
        // missing at first.
        gvCnn.exec(QStringLiteral("CREATE TABLE RSVBOOK (RNo integer, BookDate date, RsvCode varchar(20), TblName varchar(50))"));
        // Two existing rows, one with a null `BookDate`, let the test check how the upgrade fills
        // rows that were already stored.
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RNo, BookDate, RsvCode, TblName) VALUES (1, ?, '202608-0001', '國際廳'), (2, NULL, '202608-0002', '金龍廳')"),
                   {QDate(2026, 8, 8)});
    }

private slots:
    void initTestCase()
    {
        dir = testdb::TempDir();
        InstallScriptedDialogs();
        gvErrFile = dir + QStringLiteral("/QMP460.ERR");
    }
    void init()
    {
        // A new UUID-named log per test row means `readLog` sees only entries from that row.
        gvLogFile = dir + QStringLiteral("/") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".LOG");
    }

    void createTwice_data() { testdb::AddKindRows(); }
    void createTwice()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // `CreateSchema` runs here on a database that already has the schema, then every declared
        // column of every table is checked.
        qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking); // the second run changes nothing
        for (const qmp::Table &t : qmp::SchemaTables(qmp::SchemaSet::Booking))
            for (const qmp::Column &c : t.columns)
                QVERIFY2(qmp::ColumnExists(gvCnn, c.name, t.name), qPrintable(t.name + QLatin1Char('.') + c.name));
        // Names in any letter case.
        QVERIFY(gvCnn.tryExec(QStringLiteral("SELECT rsvcode, TBLNAME FROM RsvBook WHERE 1 <> 1")));
        // Identity read-back on the kind's own terms.
        gvCnn.exec(QStringLiteral("INSERT INTO TBLAREA (AreaNo, AreaName) VALUES ('A', '一樓')"));
        // The first inserted row receives identity value 1 on both kinds.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT RNo FROM TBLAREA")).toInt(), 1);
        // ParamID and CodeType ignore letter case, other texts do not.
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp) VALUES ('RsvType', 'a', '已訂'), ('TIMECODE', '1', '中午')"));
        // `CodeType` matching ignores case: `RsvType` is found by `RSVType`, and `TIMECODE` by
        // `TimeCode`.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM xxCode WHERE CodeType = ?"), {QStringLiteral("RSVType")}).toInt(), 1);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM xxCode WHERE CodeType = ?"), {QStringLiteral("TimeCode")}).toInt(), 1);
        // `Code` keeps case, so the stored `a` is not found by `A`.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM xxCode WHERE Code = ?"), {QStringLiteral("A")}).toInt(), 0);
        gvCnn.exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('CustApp', 'VX')"));
        // A second `ParamID` that differs only in letter case is rejected as a duplicate key.
        QVERIFY(!gvCnn.tryExec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('CUSTAPP', 'X')")));
        // The case-insensitive lookup finds the first value, which the rejected insert left
        // unchanged.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'custapp'")).toString(), QStringLiteral("VX"));
    }

    void otherDatabases_data() { testdb::AddKindRows(); }
    void otherDatabases()
    {
        QFETCH(QString, kind);
        // A separate connection named `other` leaves `gvCnn` unused in this test.
        DbConn c(QStringLiteral("other"));
        QVERIFY(c.open(testdb::NewDatabase(kind), true));
        // Each schema set is created twice in a row before its columns are checked.
        for (auto set : {qmp::SchemaSet::Message, qmp::SchemaSet::Rights, qmp::SchemaSet::Stock}) {
            qmp::CreateSchema(c, set);
            qmp::CreateSchema(c, set);
            for (const qmp::Table &t : qmp::SchemaTables(set))
                for (const qmp::Column &col : t.columns)
                    QVERIFY2(qmp::ColumnExists(c, col.name, t.name), qPrintable(t.name + QLatin1Char('.') + col.name));
        }
        c.exec(QStringLiteral("INSERT INTO Msg (MsgID, MsgText) VALUES ('RecEOF', '最後一筆')"));
        // `MsgID` lookup ignores letter case: `RECEOF` finds the row stored as `RecEOF`.
        QCOMPARE(c.scalar(QStringLiteral("SELECT MsgText FROM Msg WHERE MsgID = 'RECEOF'")).toString(), QStringLiteral("最後一筆"));
    }

    void counterFunction()
    {
        if (!testdb::PgWanted())
            QSKIP("no PostgreSQL test server");
        QMP_OPEN_DB(QStringLiteral("pg"));
        auto draw = [](const QString &code, const QString &by) {
            // The function's result columns are named `pnonext` and `pnonextstr`.
            QSqlQuery q = gvCnn.query(QStringLiteral("Select * From getnonext( ?, ? )"), {code, by});
            // `-1` with an empty string marks a call that returned no row.
            return q.next() ? std::make_pair(q.value(QStringLiteral("pnonext")).toInt(), q.value(QStringLiteral("pnonextstr")).toString())
                            : std::make_pair(-1, QString());
        };
        QCOMPARE(draw("TR", "202608"), std::make_pair(1, QStringLiteral("202608-001")));
        QCOMPARE(draw("TR", "202608"), std::make_pair(2, QStringLiteral("202608-002")));
        // A different code and group start a counter of their own at 1.
        QCOMPARE(draw("C", "020260813"), std::make_pair(1, QStringLiteral("020260813-001")));
        // Only the `202608` counter exists under `TR`, so this sets that one counter's next number
        // to 1000.
        gvCnn.exec(QStringLiteral("UPDATE xxNO SET NoNext = 1000 WHERE NoCode = 'TR'"));
        // At 1000 the string drops the dash: `202608` followed by `1000`.
        QCOMPARE(draw("TR", "202608"), std::make_pair(1000, QStringLiteral("2026081000")));
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT NoNext FROM xxNO WHERE NoCode = 'TR'")).toInt(), 1001);
    }

    void upgradeAddsAndFills_data() { testdb::AddKindRows(); }
    void upgradeAddsAndFills()
    {
        QFETCH(QString, kind);
        openOldDatabase(kind);
        // A failure inside `openOldDatabase` does not stop this function by itself, so it returns
        // here.
        if (QTest::currentTestFailed()) return;
        // Step A runs before step B, as at start-up.
        UpgradeRsvBookA(gvCnn);
        UpgradeRsvBookB(gvCnn);
        for (const char *col : {"FeeOver", "FeeClean", "FeeLow", "FeePlace", "SignDate", "ComeFrom", "OptionRmk", "CancelRmk",
                                "BirthDate", "BirthDate2", "EMail2", "TimeCapsule", "APPNo", "CfmDate", "CfmUserID", "CancelDate",
                                "CancelUserID", "FeePlaceNet", "PaperOut", "UpdUserID", "RefMan"})
            QVERIFY2(qmp::ColumnExists(gvCnn, QString::fromLatin1(col)), col);
        // Existing rows after the upgrade: fees are 0, and `ComeFrom` and `APPNo` are empty
        // strings rather than null. Dates and `CfmUserID` stay null.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT FeeOver, FeePlace, ComeFrom, APPNo, SignDate, BirthDate, CfmUserID FROM RSVBOOK ORDER BY RNo"));
        int rows = 0;
        while (q.next()) {
            ++rows;
            QCOMPARE(q.value(0).toDouble(), 0.0);
            QCOMPARE(q.value(1).toDouble(), 0.0);
            QVERIFY(!q.value(2).isNull());
            QCOMPARE(q.value(2).toString(), QString());
            QCOMPARE(q.value(3).toString(), QString());
            QVERIFY(q.value(4).isNull());
            QVERIFY(q.value(5).isNull());
            QVERIFY(q.value(6).isNull()); // the second step adds without filling
        }
        QCOMPARE(rows, 2);
        // Resetting the query releases its result set before the connection is used again.
        q = QSqlQuery();
        const QString log = readLog();
        // No "cannot create column" entry is logged on a database where the columns could be
        // added.
        QVERIFY(!log.contains(QStringLiteral("無法建立欄位")));
        // Step B writes one log entry for each column it adds.
        for (const char *col : {"CfmDate", "CfmUserID", "CancelDate", "CancelUserID", "FeePlaceNet", "PaperOut", "UpdUserID", "RefMan"})
            QVERIFY2(log.contains(QStringLiteral("更新RsvBook-新增欄位:(") + QLatin1String(col) + QLatin1Char(')')), col);
        // The second start only probes: nothing logged, nothing refilled.
        gvCnn.exec(QStringLiteral("UPDATE RSVBOOK SET FeeOver = 5 WHERE RNo = 1"));
        const int logSize = readLog().size();
        UpgradeRsvBookA(gvCnn);
        UpgradeRsvBookB(gvCnn);
        WidenItemCode(gvCnn);
        // An unchanged log size means the second run of all three steps wrote no entries.
        QCOMPARE(readLog().size(), logSize);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT FeeOver FROM RSVBOOK WHERE RNo = 1")).toDouble(), 5.0);
    }

    void upgradeWithoutAlterRight()
    {
        if (!testdb::PgWanted())
            QSKIP("no PostgreSQL test server");
        openOldDatabase(QStringLiteral("pg"));
        if (QTest::currentTestFailed()) return;
        // An eight-character random suffix keeps role names from colliding between runs on one
        // server.
        const QString role = QStringLiteral("qmp_clerk_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        QMP_REQUIRE_THROWAWAY(gvCnn);
        gvCnn.exec(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" LOGIN"));
        // The role may read and update the bookings but does not own the table, so it cannot add
        // columns.
        gvCnn.exec(QStringLiteral("GRANT SELECT, UPDATE ON RSVBOOK TO ") + role);
        const QString owner = gvCnn.connectionString();
        // The role uses the owner's connection settings, with only the user replaced and the
        // password cleared.
        ConnInfo clerkInfo = ParseConnStr(owner);
        clerkInfo.user = role;
        clerkInfo.password.clear();
        const QString clerk = testdb::ConnStrOf(clerkInfo);
        QVERIFY(gvCnn.open(clerk));
        SetDBType(&gvCnn);
        UpgradeRsvBookA(gvCnn);
        UpgradeRsvBookB(gvCnn);
        const QString log = readLog();
        // Step A logs one "cannot create column" entry for each column it could not add;
        // `BirthDate` is expected to get no such entry.
        for (const char *col : {"FeeOver", "ComeFrom", "CancelRmk", "APPNo", "SignDate"})
            QVERIFY2(log.contains(QStringLiteral("無法建立欄位(") + QLatin1String(col) + QLatin1Char(')')), col);
        QVERIFY(!log.contains(QStringLiteral("無法建立欄位(BirthDate)")));
        // Step B logs its failures under a different message.
        QVERIFY(log.contains(QStringLiteral("更新RsvBook-新增欄位失敗:(CfmDate)")));
        // The clerk's run created nothing.
        QVERIFY(!qmp::ColumnExists(gvCnn, QStringLiteral("FeeOver")));
        // Back as owner, `DROP OWNED BY` clears the role's grants, which PostgreSQL requires
        // before `DROP ROLE`.
        QVERIFY(gvCnn.open(owner));
        QMP_REQUIRE_THROWAWAY(gvCnn);
        gvCnn.exec(QStringLiteral("DROP OWNED BY ") + role);
        gvCnn.exec(QStringLiteral("DROP ROLE ") + role);
    }

    // A probe can fail although the column is there (here: a clerk who may update the bookings
    // but not read that column). The start-up must then leave the stored amounts alone.
    void failedProbeKeepsStoredValues()
    {
        if (qEnvironmentVariableIsEmpty("QMP_TEST_PG") && qEnvironmentVariable("QMP_TEST_REQUIRE_PG") != u"1")
            QSKIP("no PostgreSQL test server");
        openOldDatabase(QStringLiteral("pg"));
        if (QTest::currentTestFailed()) return;
        // The columns already exist, holding a fee of 1500 and a null `ComeFrom`.
        gvCnn.exec(QStringLiteral("ALTER TABLE RSVBOOK ADD FeeOver numeric(15,4), ADD ComeFrom varchar(20)"));
        gvCnn.exec(QStringLiteral("UPDATE RSVBOOK SET FeeOver = 1500, ComeFrom = NULL"));
        const QString role = QStringLiteral("qmp_clerk_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        gvCnn.exec(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" LOGIN"));
        // A column-level `SELECT` grant covers the original four columns only, so `FeeOver` cannot
        // be read by this role.
        gvCnn.exec(QStringLiteral("GRANT SELECT (RNo, BookDate, RsvCode, TblName), UPDATE ON RSVBOOK TO ") + role);
        const QString owner = gvCnn.connectionString();
        QString clerk = owner;
        // This role swap works only if the owner's connection string contains `User ID=postgres`
        // literally.
        clerk.replace(QStringLiteral("User ID=postgres"), QStringLiteral("User ID=") + role);
        QVERIFY(gvCnn.open(clerk));
        // The probe reports `FeeOver` as missing even though the column exists.
        QVERIFY(!qmp::ColumnExists(gvCnn, QStringLiteral("FeeOver")));
        UpgradeRsvBookA(gvCnn);
        QVERIFY(gvCnn.open(owner));
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT FeeOver, ComeFrom FROM RSVBOOK ORDER BY RNo"));
        int rows = 0;
        while (q.next()) {
            ++rows;
            // The stored 1500 is not reset to 0 by the start-up's fill.
            QCOMPARE(q.value(0).toDouble(), 1500.0);
            QVERIFY(q.value(1).isNull()); // not added here, so not filled here
        }
        QCOMPARE(rows, 2);
        q = QSqlQuery();
        gvCnn.exec(QStringLiteral("DROP OWNED BY ") + role);
        gvCnn.exec(QStringLiteral("DROP ROLE ") + role);
    }

    // The item code is widened by the start-up upgrade; a column already wide enough is left
    // as it is (no table lock at every start).
    // A database made before the paths' indexes: the start-up upgrade adds them (on the server
    // with the prefix indexes), and a later start-up finds nothing to do.
    void upgradeAddsMissingIndexes_data() { testdb::AddKindRows(); }
    void upgradeAddsMissingIndexes()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // Indexes expected on both database kinds.
        const QStringList added{QStringLiteral("IX_RSVBOOK_DocDate"), QStringLiteral("IX_DEPTNOTE_PreDay"), QStringLiteral("IX_RSVBOOK_RsvTypePrefix"),
                                QStringLiteral("IX_RSVBOOK_CustNoPrefix")};
        // Expected only when the connection is PostgreSQL.
        const QStringList serverOnly{QStringLiteral("IX_RSVBOOK_RsvCodePrefix")};
        // Names are lowercased because PostgreSQL folds unquoted names to lower case while SQLite
        // keeps them as written.
        auto indexes = [] {
            QStringList names;
            QSqlQuery q = gvCnn.query(gvCnn.isPg() ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
                                                   : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
            while (q.next())
                names << q.value(0).toString().toLower();
            return names;
        };
        // A freshly opened database already has every expected index.
        for (const QString &ix : added + (gvCnn.isPg() ? serverOnly : QStringList()))
            QVERIFY2(indexes().contains(ix.toLower()), qPrintable(ix));
        for (const QString &ix : added + (gvCnn.isPg() ? serverOnly : QStringList()))
            gvCnn.exec(QStringLiteral("DROP INDEX ") + ix);
        UpgradeRsvBookB(gvCnn);
        for (const QString &ix : added + (gvCnn.isPg() ? serverOnly : QStringList()))
            QVERIFY2(indexes().contains(ix.toLower()), qPrintable(ix));
        QVERIFY(readLog().contains(QStringLiteral("建立索引:(IX_RSVBOOK_DocDate)")));
        // Running step B again must add no "create index" entry.
        const qsizetype logged = readLog().count(QStringLiteral("建立索引"));
        UpgradeRsvBookB(gvCnn);
        QCOMPARE(readLog().count(QStringLiteral("建立索引")), logged);

        // A concurrent build that broke off leaves an invalid index under the name: the next
        // start-up builds it again instead of taking the name for the index.
        if (gvCnn.isPg()) {
            // Marking the index invalid in the catalog mimics a concurrent index build that broke
            // off.
            gvCnn.exec(QStringLiteral("UPDATE pg_index SET indisvalid = false WHERE indexrelid = 'ix_rsvbook_docdate'::regclass"));
            UpgradeRsvBookB(gvCnn);
            QSqlQuery q = gvCnn.query(QStringLiteral("SELECT indisvalid FROM pg_index WHERE indexrelid = 'ix_rsvbook_docdate'::regclass"));
            QVERIFY(q.next());
            QVERIFY(q.value(0).toBool());
            // Two entries: the rebuild earlier in this test and this one.
            QCOMPARE(readLog().count(QStringLiteral("建立索引:(IX_RSVBOOK_DocDate)")), 2);
        }
    }

    // "Begins with" finds exactly the codes that begin with the prefix, wildcards of either kind
    // in it taken literally, letter case kept.
    void beginsWith_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("expected");
        for (const QString &k : testdb::Kinds()) {
            const QByteArray tag = k.toLatin1();
            // Codes that continue past the prefix match, while `202612-0002` and `202611-0001` do
            // not.
            QTest::newRow(tag + " group") << k << QStringLiteral("202612-0001") << QStringList{QStringLiteral("202612-0001"), QStringLiteral("202612-0001-1"), QStringLiteral("202612-00011")};
            QTest::newRow(tag + " dash") << k << QStringLiteral("202612-0001-") << QStringList{QStringLiteral("202612-0001-1")};
            // `%` is taken literally: `20%x` matches but `2019-1` does not.
            QTest::newRow(tag + " percent") << k << QStringLiteral("20%") << QStringList{QStringLiteral("20%x")};
            // `_` is taken literally: `2_y` matches but `21y` does not.
            QTest::newRow(tag + " underscore") << k << QStringLiteral("2_") << QStringList{QStringLiteral("2_y")};
            // `*` and `?` are taken literally: `aXb` and `ab` are not matched.
            QTest::newRow(tag + " star") << k << QStringLiteral("a*") << QStringList{QStringLiteral("a*b")};
            QTest::newRow(tag + " question") << k << QStringLiteral("a?") << QStringList{QStringLiteral("a?b")};
            QTest::newRow(tag + " bracket") << k << QStringLiteral("[x") << QStringList{QStringLiteral("[x]")};
            QTest::newRow(tag + " backslash") << k << QStringLiteral("b\\") << QStringList{QStringLiteral("b\\c")};
            // Letter case counts: `AB` finds `AB1` but not `ab1`.
            QTest::newRow(tag + " case") << k << QStringLiteral("AB") << QStringList{QStringLiteral("AB1")};
        }
    }
    void beginsWith()
    {
        QFETCH(QString, kind);
        QFETCH(QString, prefix);
        QFETCH(QStringList, expected);
        QMP_OPEN_DB(kind);
        for (const char *code : {"202612-0001", "202612-0001-1", "202612-00011", "202612-0002", "202611-0001", "20%x", "2019-1", "2_y",
                                 "21y", "a*b", "ab", "a?b", "aXb", "[x]", "x", "b\\c", "bc", "AB1", "ab1"})
            gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode) VALUES (?)"), {QString::fromLatin1(code)});
        // `BeginsWith` returns an SQL fragment in `sql` and the value to bind in `value`.
        const qmp::PrefixCondition p = qmp::BeginsWith(gvCnn, QStringLiteral("RsvCode"), prefix);
        QStringList found;
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RsvCode FROM RSVBOOK WHERE ") + p.sql + QStringLiteral(" ORDER BY RsvCode"), {p.value});
        while (q.next())
            found << q.value(0).toString();
        // Sorting `expected` matches the `ORDER BY RsvCode` order of `found` for these codes.
        expected.sort();
        QCOMPARE(found, expected);
    }

    void upgradeWidensItemCode()
    {
        if (qEnvironmentVariableIsEmpty("QMP_TEST_PG") && qEnvironmentVariable("QMP_TEST_REQUIRE_PG") != u"1")
            QSKIP("no PostgreSQL test server");
        QMP_OPEN_DB(QStringLiteral("pg"));
        // `TRSETITEM` is narrowed to 6 characters, while `RSVTRITEM` is given 20, already above
        // 12.
        gvCnn.exec(QStringLiteral("ALTER TABLE TRSETITEM ALTER COLUMN ITEMCODE TYPE varchar(6)"));
        gvCnn.exec(QStringLiteral("ALTER TABLE RSVTRITEM ALTER COLUMN ITEMCODE TYPE varchar(20)"));
        UpgradeRsvBookA(gvCnn);
        UpgradeRsvBookB(gvCnn);
        auto width = [](const char *table) {
            // `information_schema` holds the lower-case table names, so the lambda is called with
            // lower-case names.
            return gvCnn.scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                               "WHERE table_schema = current_schema() AND table_name = ? AND column_name = 'itemcode'"),
                                {QString::fromLatin1(table)}).toInt();
        };
        // The narrow column is widened to 12, and the column that was already wider keeps its 20.
        QCOMPARE(width("trsetitem"), 12);
        QCOMPARE(width("rsvtritem"), 20);
    }
};

QTEST_GUILESS_MAIN(tst_schema)
#include "tst_schema.moc"
