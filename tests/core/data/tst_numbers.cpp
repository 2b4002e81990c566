// Document numbers: a new counter starts at 1, each call advances by one, the
// number string, draws inside an open booking transaction, the failure
// message and activity row, and several connections drawing at once.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/data/Numbering.h"
#include "TestSupport.h"
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <latch>
#include <thread>

// Test functions that have a `_data` companion run once for each row that companion adds, and open
// their database from that row's kind. `init` runs before every row, so globals and recorded
// dialogs never carry over between rows.
class tst_numbers : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;

    // Reads the stored `NoNext` of one counter row. The tests expect it to be one past the number
    // last handed out: after drawing 1 it reads 2.
    static qint64 stored(const QString &code, const QString &by)
    {
        return gvCnn.scalar(QStringLiteral("Select NoNext From xxNO Where NoCode = ? And NoBy = ?"), {code, by}).toLongLong();
    }

private slots:
    // The scripted dialogs are installed once for the whole run. `asked` records each dialog
    // raised, so a test can count the prompts it caused.
    void initTestCase() { dialogs = InstallScriptedDialogs(); }
    void init()
    {
        // Resetting globals before every row keeps a `gvDBType` override from a failure row out of
        // later rows.
        qmp::ResetGlobals();
        gvErrFile = testdb::TempDir() + QStringLiteral("/numbers.ERR");
        // The failure test expects exactly these program and user values in the `ProgID` and
        // `UserID` columns of its activity row.
        gvExeName = QStringLiteral("QMP460");
        gvUserID = QStringLiteral("tester");
        // Each row starts with no recorded dialogs, so `isEmpty` checks see only that row's
        // prompts.
        dialogs->asked.clear();
    }

    void firstAndConsecutive_data() { testdb::AddKindRows(); }
    void firstAndConsecutive()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        qint64 n = 0;
        QString s;
        // On a fresh database the first draw for `TR`/`202008` yields 1, and the string is the
        // group, a dash and three zero-padded digits.
        QVERIFY(getXXNo(gvCnn, QStringLiteral("TR"), QStringLiteral("202008"), n, s));
        QCOMPARE(n, 1);
        QCOMPARE(s, QStringLiteral("202008-001"));
        // The counter row stores the next number to hand out, not the last one drawn.
        QCOMPARE(stored(QStringLiteral("TR"), QStringLiteral("202008")), 2);
        QVERIFY(getXXNo(gvCnn, QStringLiteral("TR"), QStringLiteral("202008"), n, s));
        QCOMPARE(n, 2);
        QCOMPARE(s, QStringLiteral("202008-002"));
        // Another group and another code are counters of their own.
        QVERIFY(getXXNo(gvCnn, QStringLiteral("TR"), QStringLiteral("202009"), n, s));
        QCOMPARE(n, 1);
        QVERIFY(getXXNo(gvCnn, QStringLiteral("C"), QStringLiteral("0200813"), n, s));
        QCOMPARE(n, 1);
        QCOMPARE(s, QStringLiteral("0200813-001"));
        QVERIFY(getXXNo(gvCnn, QStringLiteral("TR"), QStringLiteral("202008"), n, s));
        QCOMPARE(n, 3);
        // Three distinct `(NoCode, NoBy)` pairs were drawn, so there are three rows; repeated
        // draws on one pair update its row rather than adding one.
        QCOMPARE(gvCnn.scalar(QStringLiteral("Select count(*) From xxNO")).toInt(), 3);
        // Successful draws raise no dialog.
        QVERIFY(dialogs->asked.isEmpty());
    }

    void numberString_data() { testdb::AddKindRows(); }
    void numberString()
    {
        // The database's counter and the number string agree on both sides of 999.
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // Seeding the counter at 998 makes the four draws below cross from three digits to four.
        gvCnn.exec(QStringLiteral("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES (?, ?, ?)"),
                   {QStringLiteral("C"), QStringLiteral("0200813"), 998});
        // Traced: 998 and 999 keep the dash and padding. At 1000 the digits are appended straight
        // to the group, giving `0200813` plus `1000`.
        const QStringList expected{"0200813-998", "0200813-999", "02008131000", "02008131001"};
        for (qsizetype i = 0; i < expected.size(); ++i) {
            qint64 n = 0;
            QString s;
            QVERIFY(getXXNo(gvCnn, QStringLiteral("C"), QStringLiteral("0200813"), n, s));
            QCOMPARE(n, 998 + i);
            QCOMPARE(s, expected[i]);
        }
        // `NoString` on its own: 12345 needs more than three digits, so no dash is added; 7 is
        // padded to `-007`.
        QCOMPARE(qmp::NoString(QStringLiteral("X"), 12345), QStringLiteral("X12345"));
        QCOMPARE(qmp::NoString(QStringLiteral("X"), 7), QStringLiteral("X-007"));
    }

    void insideBookingTransaction_data() { testdb::AddKindRows(); }
    void insideBookingTransaction()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        qint64 n = 0;
        QString s;
        // Drawn outside any transaction, so number 1 stays taken whatever happens later.
        QVERIFY(getXXNo(gvCnn, QStringLiteral("TR"), QStringLiteral("202008"), n, s));
        {
            // `tx` is destroyed at the closing brace without `commit`, and the test expects the
            // counter update made inside it to be undone.
            DbTransaction tx(gvCnn); // a booking save that fails after drawing its code
            QVERIFY(getXXNo(gvCnn, QStringLiteral("TR"), QStringLiteral("202008"), n, s));
            QCOMPARE(n, 2);
            // `getXXNo` must neither commit nor end a transaction the caller opened.
            QVERIFY(gvCnn.inTransaction());
        }
        QVERIFY(!gvCnn.inTransaction());
        QVERIFY(getXXNo(gvCnn, QStringLiteral("TR"), QStringLiteral("202008"), n, s));
        // Because the rolled-back draw left `NoNext` at 2, the same number is handed out again.
        QCOMPARE(n, 2); // the number went back with the booking
        {
            DbTransaction tx(gvCnn);
            QVERIFY(getXXNo(gvCnn, QStringLiteral("TR"), QStringLiteral("202008"), n, s));
            // This draw yields 3 and is committed.
            tx.commit();
        }
        // Traced: 1 committed, 2 rolled back, 2 again, 3 committed, so `NoNext` is 4.
        QCOMPARE(stored(QStringLiteral("TR"), QStringLiteral("202008")), 4);
        QVERIFY(dialogs->asked.isEmpty());
    }

    void failure_data()
    {
        // `dbType` overrides `gvDBType` after opening when non-empty. `breakIt` is SQL run to
        // break the numbering path. `actionID` is the path name expected in the activity log.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("dbType");
        QTest::addColumn<QString>("breakIt");
        QTest::addColumn<QString>("actionID");
        // A file database whose counter table has been dropped takes the `getNoMDB` path.
        QTest::newRow("file database without counter table") << "sqlite" << "" << "DROP TABLE xxNO" << "getNoMDB";
        // A file database that reports itself as `MS_SQL` takes the `getNoNext` path, and the test
        // expects the draw there to fail.
        QTest::newRow("server without getNoNext") << "sqlite" << "MS_SQL" << "" << "getNoNext";
        if (testdb::PgWanted())
            QTest::newRow("postgresql without getnonext") << "pg" << "" << "DROP FUNCTION getnonext(varchar, varchar)" << "getNo_PGSQL";
    }
    void failure()
    {
        QFETCH(QString, kind);
        QFETCH(QString, dbType);
        QFETCH(QString, breakIt);
        QFETCH(QString, actionID);
        QMP_OPEN_DB(kind);
        if (!breakIt.isEmpty()) {
            // The destructive statement runs only once `QMP_REQUIRE_THROWAWAY` has been passed for
            // this connection.
            QMP_REQUIRE_THROWAWAY(gvCnn);
            gvCnn.exec(breakIt);
        }
        if (!dbType.isEmpty())
            gvDBType = dbType;
        // Checking the chosen path first confirms that each row exercises the route it names.
        QCOMPARE(qmp::NumberingPath(), actionID);
        // These sentinel values show that a failed draw leaves both outputs untouched.
        qint64 n = -7;
        QString s = QStringLiteral("unchanged");
        QVERIFY(!getXXNo(gvCnn, QStringLiteral("TR"), QStringLiteral("202008"), n, s));
        QCOMPARE(gvMsg, QStringLiteral("編號程序錯誤-NoCode:TR/NoBy:202008"));
        QCOMPARE(n, -7);
        QCOMPARE(s, QStringLiteral("unchanged"));
        // The failure writes exactly one activity row, carrying the user, the program, the path
        // name and the same text as `gvMsg`.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT UserID, ProgID, ActionID, LogMsg FROM xxAPLOG"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("tester"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("QMP460"));
        QCOMPARE(q.value(2).toString(), actionID);
        QCOMPARE(q.value(3).toString(), gvMsg);
        QVERIFY(!q.next());
        QCOMPARE(dialogs->asked.size(), 1); // the unexpected error itself was reported once
    }

    void concurrentConnections_data() { testdb::AddKindRows(); }
    void concurrentConnections()
    {
        // Workstations drawing at the same time, each on its own connection, through getXXNo.
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // Each worker opens its own connection to this same database from the connection string.
        const QString connStr = gvCnn.connectionString();
        // 4 workers drawing 50 each must share out exactly the numbers 1 to 200.
        constexpr int workers = 4, count = 50;
        // Each thread writes only its own slot of `drawn` and `ok`, and the main thread reads them
        // only after `join`, so no lock is needed.
        QList<qint64> drawn[workers];
        bool ok[workers] = {};
        std::latch ready(workers); // all connections open before anyone draws: they race for the first number too
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                // Connection names must differ per thread, so the worker index is part of the
                // name.
                DbConn c(QStringLiteral("numbers_worker_%1").arg(w));
                const bool opened = c.open(connStr);
                // Without waiting for the disk each draw is short, so the connections overlap far more often.
                if (opened && c.isSqlite())
                    c.tryExec(QStringLiteral("PRAGMA synchronous = OFF"));
                // Once all four threads have arrived, all of them start drawing together.
                ready.arrive_and_wait();
                // `ok[w]` is false when either the open or the draws failed; `drawn[w]` receives
                // the numbers in the order drawn.
                ok[w] = opened && qmp::DrawNumbers(c, QStringLiteral("TR"), QStringLiteral("209912"), count, drawn[w]);
            });
        }
        // Every thread is joined before any per-worker result is read.
        for (auto &t : threads)
            t.join();
        QList<qint64> all;
        for (int w = 0; w < workers; ++w) {
            // `gvMsg` is a global, so after concurrent failures it holds whichever message was
            // written last.
            QVERIFY2(ok[w], qPrintable(QStringLiteral("worker %1 failed: %2").arg(w).arg(gvMsg)));
            QCOMPARE(drawn[w].size(), count);
            // Each connection sees its own numbers rise.
            QVERIFY(std::is_sorted(drawn[w].begin(), drawn[w].end()));
            all += drawn[w];
        }
        // Sorting the union and comparing it with 1 to 200 proves the draws had no gap and no
        // number handed out twice.
        std::sort(all.begin(), all.end());
        QList<qint64> expected;
        for (qint64 i = 1; i <= workers * count; ++i)
            expected << i;
        QCOMPARE(all, expected);
        // After 200 draws the stored next number is 201.
        QCOMPARE(stored(QStringLiteral("TR"), QStringLiteral("209912")), workers * count + 1);
    }
};

QTEST_MAIN(tst_numbers)
#include "tst_numbers.moc"
