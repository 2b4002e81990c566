// The booking-database connection: password merge, kind detection, the
// hand-off from the per-user store, failures, and the shared SQL operations.
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/IniFile.h"
#include "core/base/Globals.h"
#include "core/app/Passwords.h"
#include "core/base/QmpError.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include "core/base/UserSettings.h"
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <limits>

// Tests the booking-database connection layer with Qt Test, in two kinds of test. The first kind
// feeds data rows to pure string functions: password merging, provider-kind detection,
// connection-string parsing and masking, and cell text. The second kind opens a live database
// through QMP_OPEN_DB, once for each row that testdb::AddKindRows adds, and checks commit failure,
// kept statements, date literals and the shared code and delete helpers. The startup call InitGCNT
// is driven through handOff, which writes a site INI and per-user settings. initTestCase prepares
// the temp directory and the scripted dialogs once, and init clears the globals and the recorded
// dialogs before each test.
class tst_connection : public QObject
{
    Q_OBJECT
    QString dir;
    // Records every message box instead of showing it; asked lists each request with its icon and
    // text, and init empties it.
    ScriptedDialogs *dialogs = nullptr;

    QString readAll(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as an empty string, so a log that was never written
        // contains nothing the checks look for.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The booking database as a site's INI names it; the per-user store names another one, which
    // the desk must not take (its rights come from the INI, so must its bookings).
    void handOff(const QString &connStr, const QString &password)
    {
        // InitGCNT reads the site INI through the global gvIniFile, so the path is set here.
        gvIniFile = dir + QStringLiteral("/site.ini");
        // Each call starts from a new file, so no key from an earlier data row is left in the INI.
        QFile::remove(gvIniFile);
        WriteINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("DBCNT"), connStr);
        // The password is stored scrambled with "QX_VEN"; initFromHandOff checks that it comes
        // back unscrambled in gvDBPwd.
        WriteINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("DBPWD"), qmp::ScrambleDbPwd(password, QStringLiteral("QX_VEN")));
        // initFromHandOff expects this "QMP" in gvAPID.
        SaveSetting("SYS", "ID", "APID", "QMP");
        // The per-user store points at store.db, a different SQLite file; the endsWith check in
        // initFromHandOff shows that gvCntStr is built from the INI instead.
        SaveSetting("QX_VEN", "ADOCntStr", "QMP", QStringLiteral("Provider=SQLite;Data Source=") + dir + QStringLiteral("/store.db"));
        SaveSetting("QX_VEN", "DBPWD", "QMP", QString());
    }

private slots:
    void initTestCase()
    {
        dir = testdb::TempDir();
        dialogs = InstallScriptedDialogs();
        // Points the per-user settings at a file in the temp directory, so SaveSetting in handOff
        // works there.
        qputenv("QMP_SETTINGS", (dir + QStringLiteral("/settings.ini")).toUtf8());
        // With the development flag cleared, InitGCNT takes the hand-off path; only developmentRun
        // sets the flag, and only around one call.
        qunsetenv("QMP_DEVRUN");
        // Writes a 4096-byte file of 'x' that exists but is no database, for the "not a database"
        // failure row.
        QFile junk(dir + QStringLiteral("/notadb.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
    }
    void init()
    {
        // Clears the global state, such as gvCnn and the connection string, that the previous test
        // may have left.
        qmp::ResetGlobals();
        // The error and log files go to the temp directory, where initFailures reads them back.
        gvErrFile = dir + QStringLiteral("/QMP460.ERR");
        gvLogFile = dir + QStringLiteral("/QMP460.LOG");
        dialogs->asked.clear();
    }

    void mergePassword_data()
    {
        QTest::addColumn<QString>("conn");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("merged");
        // A string that already has a password key, in any letter case, comes back unchanged, and
        // the given password is ignored.
        QTest::newRow("has password") << "Provider=PostgreSQL;Host=h;PASSWORD=x" << "y" << "Provider=PostgreSQL;Host=h;PASSWORD=x";
        QTest::newRow("has password mixed case") << "Provider=SQLite;Data Source=a;pAsSwOrD=" << "y" << "Provider=SQLite;Data Source=a;pAsSwOrD=";
        // A Jet provider gets its own password key, and a ';' is appended after the value.
        QTest::newRow("jet") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb" << "pw"
                             << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=pw;";
        // ".Jet." at position 0 does not count as a Jet provider, so the generic Password key is
        // appended.
        QTest::newRow("jet at start is not jet") << ".Jet.x" << "pw" << ".Jet.x;Password=pw;";
        // An empty password still adds the key, as "Password=;".
        QTest::newRow("empty password still appended") << "Provider=PostgreSQL;Host=h" << "" << "Provider=PostgreSQL;Host=h;Password=;";
    }
    void mergePassword()
    {
        QFETCH(QString, conn);
        QFETCH(QString, pwd);
        QFETCH(QString, merged);
        QCOMPARE(qmp::MergePassword(conn, pwd), merged);
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("conn");
        QTest::addColumn<QString>("dbType");
        QTest::addColumn<QString>("nowFunc");
        QTest::addColumn<QString>("dateQuote");
        // Each row lists the provider, the connection string, and the expected dbType,
        // now-function and date quote; for Oracle the "quote" is the name of the TO_DATE function.
        QTest::newRow("sql server") << "SQLOLEDB.1" << "Provider=SQLOLEDB.1;Data Source=x" << "MS_SQL" << "getDate()" << "'";
        QTest::newRow("jet") << "Microsoft.Jet.OLEDB.4.0" << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x" << "ACCESS" << "now()" << "#";
        QTest::newRow("oracle") << "MSDAORA" << "Provider=MSDAORA" << "ORACLE" << "SYSDATE" << "TO_DATE";
        // An ODBC provider maps to PG_SQL even when the string only names a DSN.
        QTest::newRow("odbc") << "MSDASQL" << "Provider=MSDASQL;DSN=x" << "PG_SQL" << "now()" << "'";
        QTest::newRow("postgres by string") << "MSDASQL" << "Provider=MSDASQL;Driver=PostgreSQL Unicode" << "PG_SQL" << "now()" << "'";
        QTest::newRow("postgres") << "PostgreSQL" << "Provider=PostgreSQL;Host=h" << "PG_SQL" << "now()" << "'";
        QTest::newRow("sqlite") << "SQLite" << "Provider=SQLite;Data Source=x" << "SQLITE" << "datetime('now','localtime')" << "'";
        // An unknown provider falls back to SQL_DB with the SQL Server now-function.
        QTest::newRow("other") << "Whatever" << "Provider=Whatever" << "SQL_DB" << "getDate()" << "'";
        // An explicit provider decides alone, whatever word stands in the password or the file name.
        QTest::newRow("sqlite, PostgreSQL in the password") << "" << "Provider=SQLite;Data Source=x;Password=\"PostgreSQL;x\""
                                                            << "SQLITE" << "datetime('now','localtime')" << "'";
        // With an empty provider, a Driver=PostgreSQL entry in the string decides the kind.
        QTest::newRow("no provider, PostgreSQL named") << "" << "Host=h;Driver=PostgreSQL" << "PG_SQL" << "now()" << "'";
    }
    void kinds()
    {
        QFETCH(QString, provider);
        QFETCH(QString, conn);
        QFETCH(QString, dbType);
        QFETCH(QString, nowFunc);
        QFETCH(QString, dateQuote);
        // DetectDBKind chooses the kind from the provider and the string; SettingsForKind turns
        // that kind into the dialect strings compared below.
        const auto s = qmp::SettingsForKind(qmp::DetectDBKind(provider, conn));
        QCOMPARE(s.dbType, dbType);
        QCOMPARE(s.nowFunc, nowFunc);
        QCOMPARE(s.dateQuote, dateQuote);
        // Every kind uses "%" as its LIKE wildcard.
        QCOMPARE(s.likeChar, QStringLiteral("%"));
    }

    void maskAndParse()
    {
        // Only the password value becomes "****"; every other key and its order stay as written.
        QCOMPARE(MaskConnStr(QStringLiteral("Provider=PostgreSQL;Host=h;Password=s3cret;User ID=u")),
                 QStringLiteral("Provider=PostgreSQL;Host=h;Password=****;User ID=u"));
        QCOMPARE(MaskConnStr(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a;Jet OLEDB:Database Password=s3cret;")),
                 QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a;Jet OLEDB:Database Password=****;"));
        // The word in a quoted password or a file name does not make a file database a server.
        for (const char *cs : {"Provider=SQLite;Data Source=a.db;Password=\"PostgreSQL\"", "Provider=SQLite;Data Source=/srv/postgresql/a.db",
                               "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password='x;PostgreSQL'"})
            QCOMPARE(ParseConnStr(QString::fromLatin1(cs)).driver, ConnInfo::Driver::SQLite);
        // With no Provider key, Driver=PostgreSQL selects the server driver.
        QCOMPARE(ParseConnStr(QStringLiteral("Host=h;Database=d;Driver=PostgreSQL")).driver, ConnInfo::Driver::PostgreSQL);
        const ConnInfo pg = ParseConnStr(QStringLiteral("Provider=PostgreSQL;Host=db1;Port=6543;Database=qmp;User ID=desk;Password=p;w"));
        QCOMPARE(pg.driver, ConnInfo::Driver::PostgreSQL);
        QCOMPARE(pg.host, QStringLiteral("db1"));
        // The port is read as a number, 6543, not as text.
        QCOMPARE(pg.port, 6543);
        QCOMPARE(pg.database, QStringLiteral("qmp"));
        QCOMPARE(pg.user, QStringLiteral("desk"));
        // A Jet string opens through the SQLite driver, the file database.
        QCOMPARE(ParseConnStr(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/a.mdb")).driver, ConnInfo::Driver::SQLite);
        // SQL Server has no driver here, so ParseConnStr reports it in a non-empty error.
        QVERIFY(!ParseConnStr(QStringLiteral("Provider=SQLOLEDB;Data Source=srv")).error.isEmpty());
    }

    // Passwords with the characters a connection string gives meaning to: merged quoted,
    // read back whole, and masked whole.
    void quotedPasswords_data()
    {
        QTest::addColumn<QString>("conn");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("merged");
        const QString pg = QStringLiteral("Provider=PostgreSQL;Host=h;User ID=u");
        const QString jet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb");
        // A value with ';' or '=' is wrapped in double quotes, so the parser does not split it.
        QTest::newRow("semicolon") << pg << "ab;cd" << pg + QStringLiteral(";Password=\"ab;cd\";");
        QTest::newRow("equals") << pg << "k=v" << pg + QStringLiteral(";Password=\"k=v\";");
        // A double quote inside the value is doubled inside the quotes: a"b;c becomes "a""b;c".
        QTest::newRow("double quote inside") << pg << "a\"b;c" << pg + QStringLiteral(";Password=\"a\"\"b;c\";");
        QTest::newRow("leading quote") << pg << "'x" << pg + QStringLiteral(";Password=\"'x\";");
        // Blanks at the ends are kept by quoting; quotedValuesParsed shows that unquoted values
        // are trimmed.
        QTest::newRow("blanks at the ends") << pg << " pw " << pg + QStringLiteral(";Password=\" pw \";");
        // A single quote that is not the first character leaves the value unquoted.
        QTest::newRow("quote inside stays plain") << pg << "pa'ss" << pg + QStringLiteral(";Password=pa'ss;");
        QTest::newRow("jet") << jet << "p;w=1" << jet + QStringLiteral(";Jet OLEDB:Database Password=\"p;w=1\";");
    }
    void quotedPasswords()
    {
        QFETCH(QString, conn);
        QFETCH(QString, pwd);
        QFETCH(QString, merged);
        QCOMPARE(qmp::MergePassword(conn, pwd), merged);
        // The server's password is read back whole (the file database has none it uses).
        const ConnInfo info = ParseConnStr(merged);
        // For the Jet row the parse has no server password to compare, so the file name is checked
        // instead.
        if (info.driver == ConnInfo::Driver::PostgreSQL)
            QCOMPARE(info.password, pwd);
        else
            QCOMPARE(info.file, QStringLiteral("a.mdb"));
        // Everything after "Password=" is the password: all of it masked.
        const qsizetype valueAt = merged.indexOf(QLatin1Char('='), merged.lastIndexOf(QStringLiteral("Password"))) + 1;
        QCOMPARE(MaskConnStr(merged), merged.left(valueAt) + QStringLiteral("****;"));
    }

    void quotedValuesParsed_data()
    {
        QTest::addColumn<QString>("conn");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("masked");
        // Single quotes work like double quotes, and a doubled '' inside reads as one quote:
        // 'it''s;=x' parses to it's;=x.
        QTest::newRow("single quotes, doubled inside")
            << "Provider=PostgreSQL;Password='it''s;=x';Database=qmp" << "it's;=x" << "qmp"
            << "Provider=PostgreSQL;Password=****;Database=qmp";
        // "Pwd" is taken as the password key; the blanks around the key and the value stay in the
        // masked string, and only the quoted value is replaced.
        QTest::newRow("double quotes, blanks around")
            << "Provider=PostgreSQL; Pwd = \"a;b\" ;Database=d" << "a;b" << "d" << "Provider=PostgreSQL; Pwd = **** ;Database=d";
        // A plain value is trimmed when parsed, and masking replaces the blanks together with it.
        QTest::newRow("plain value trimmed") << "Provider=PostgreSQL;Password= s3 ;Database=d" << "s3" << "d"
                                             << "Provider=PostgreSQL;Password=****;Database=d";
        // A quoted database name keeps its quotes in the masked string; an empty quoted password
        // parses as empty but is still masked.
        QTest::newRow("quoted database name") << "Provider=PostgreSQL;Database=\"q;m\";Password=\"\"" << "" << "q;m"
                                              << "Provider=PostgreSQL;Database=\"q;m\";Password=****";
    }
    void quotedValuesParsed()
    {
        QFETCH(QString, conn);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(QString, masked);
        const ConnInfo info = ParseConnStr(conn);
        QCOMPARE(info.driver, ConnInfo::Driver::PostgreSQL);
        QCOMPARE(info.password, password);
        QCOMPARE(info.database, database);
        QCOMPARE(MaskConnStr(conn), masked);
    }

    // A COMMIT refused by the database (here a deferred foreign key) leaves no transaction
    // open behind the connection's back: the work is undone and the lock released.
    void failedCommitRollsBack_data() { testdb::AddKindRows(); }
    void failedCommitRollsBack()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        if (gvCnn.isSqlite())
            gvCnn.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        gvCnn.exec(QStringLiteral("CREATE TABLE fkparent (id integer PRIMARY KEY)"));
        // DEFERRED moves the key check from the INSERT to the COMMIT, so the commit is what fails.
        gvCnn.exec(QStringLiteral("CREATE TABLE fkchild (id integer, pid integer REFERENCES fkparent (id) DEFERRABLE INITIALLY DEFERRED)"));
        gvCnn.begin();
        // No fkparent row has id 99, so this row breaks the key.
        gvCnn.exec(QStringLiteral("INSERT INTO fkchild (id, pid) VALUES (1, 99)"));
        bool raised = false;
        try {
            gvCnn.commit();
        } catch (const QmpError &) {
            raised = true;
        }
        QVERIFY(raised);
        // The failed commit has already closed the transaction, and the count of 0 shows the
        // insert was undone.
        QVERIFY(!gvCnn.inTransaction());
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM fkchild")).toInt(), 0);
        // Another workstation can write, and this connection can start again.
        {
            // A second connection to the same database, closed at the end of the block; its insert
            // returning 1 shows no lock is left from the failed transaction.
            DbConn other(QStringLiteral("other"));
            QVERIFY(other.open(gvCnn.connectionString()));
            QCOMPARE(other.exec(QStringLiteral("INSERT INTO fkparent (id) VALUES (1)")), 1);
        }
        DbTransaction tx(gvCnn);
        // fkparent now has id 1, so this commit passes the key check.
        gvCnn.exec(QStringLiteral("INSERT INTO fkchild (id, pid) VALUES (2, 1)"));
        tx.commit();
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM fkchild")).toInt(), 1);
    }

    // Row-changing statements stay prepared on the connection: a failed run, a rolled-back
    // transaction, a table built again with other columns and a reopened connection all leave
    // the next run of the same statement text right.
    void keptStatements_data() { testdb::AddKindRows(); }
    void keptStatements()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // The same statement text is run many times below, so each run goes through the statement
        // kept on the connection.
        const QString ins = QStringLiteral("INSERT INTO kept (id, name) VALUES (?, ?)");
        const QString nameOf = QStringLiteral("SELECT name FROM kept WHERE id = ?");
        gvCnn.exec(QStringLiteral("CREATE TABLE kept (id integer NOT NULL, name varchar(10))"));
        QCOMPARE(gvCnn.exec(ins, {1, QStringLiteral("一")}), 1);
        QCOMPARE(gvCnn.exec(ins, {2, QStringLiteral("二")}), 1);
        {
            DbTransaction tx(gvCnn);
            gvCnn.exec(ins, {3, QStringLiteral("三")});
            bool raised = false;
            try {
                // A NULL id breaks NOT NULL and throws; tx then leaves scope without commit, and
                // the count of 2 below shows that row 3 was rolled back with it.
                gvCnn.exec(ins, {QVariant(), QStringLiteral("空")});
            } catch (const QmpError &) {
                raised = true;
            }
            QVERIFY(raised);
        }
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM kept")).toInt(), 2);
        // The kept insert still works after both the failed run and the rollback.
        QCOMPARE(gvCnn.exec(ins, {4, QStringLiteral("四")}), 1);
        // A kept lookup reads the rows as they are now, also after a read that stopped half-way.
        const auto names = [&] {
            QStringList out;
            // readKept runs the kept query with the bound values and passes it to the callback,
            // which reads as many rows as it wants.
            gvCnn.readKept(QStringLiteral("SELECT name FROM kept WHERE id > ? ORDER BY id"), {0}, [&](QSqlQuery &q) {
                while (q.next())
                    out << q.value(0).toString();
            });
            return out.join(u',');
        };
        QCOMPARE(names(), QStringLiteral("一,二,四"));
        // ids 2 and 4 are above 1, so two rows change.
        QCOMPARE(gvCnn.exec(QStringLiteral("UPDATE kept SET name = ? WHERE id > ?"), {QStringLiteral("多"), 1}), 2);
        bool stopped = false;
        try {
            // This callback reads one row and then throws; stopped shows that readKept passes the
            // exception on to its caller.
            gvCnn.readKept(QStringLiteral("SELECT name FROM kept WHERE id > ? ORDER BY id"), {0}, [](QSqlQuery &q) {
                q.next();
                throw QmpError(1, QStringLiteral("stopped"));
            });
        } catch (const QmpError &) {
            stopped = true;
        }
        QVERIFY(stopped);
        // The next read starts from the first row again and sees the updated names.
        QCOMPARE(names(), QStringLiteral("一,多,多"));
        gvCnn.exec(QStringLiteral("DROP TABLE kept"));
        // The table is built again with its columns in another order and one more column; the kept
        // insert must still put 5 into id, and the NULL note checked below confirms it.
        gvCnn.exec(QStringLiteral("CREATE TABLE kept (note varchar(10), name varchar(10), id integer NOT NULL)"));
        QCOMPARE(gvCnn.exec(ins, {5, QStringLiteral("五")}), 1);
        QCOMPARE(names(), QStringLiteral("五"));
        QCOMPARE(gvCnn.scalar(nameOf, {5}).toString(), QStringLiteral("五"));
        QVERIFY(gvCnn.scalar(QStringLiteral("SELECT note FROM kept WHERE id = 5")).isNull());
        const QString conn = gvCnn.connectionString();
        // After closing and reopening, the same texts run again and still give the right rows.
        gvCnn.close();
        QVERIFY(gvCnn.open(conn));
        QCOMPARE(gvCnn.exec(ins, {6, QStringLiteral("六")}), 1);
        QCOMPARE(gvCnn.scalar(nameOf, {6}).toString(), QStringLiteral("六"));
    }

    // A date literal of the connection's own dialect finds dates and date-times as they are stored.
    void dateLiteralMatchesStoredValues_data() { testdb::AddKindRows(); }
    void dateLiteralMatchesStoredValues()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        // Dates are bound as QDate and QDateTime values, so each backend stores them in its own
        // form.
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, BookDate, CfmDate) VALUES (?, ?, ?)"),
                   {QStringLiteral("202008-0001"), QDate(2020, 8, 13), QDateTime(QDate(2020, 8, 1), QTime(9, 30, 15))});
        // A literal made from a QDate and one made from the text "2020/08/13" both match the
        // stored date.
        for (const QVariant &v : {QVariant(QDate(2020, 8, 13)), QVariant(QStringLiteral("2020/08/13"))})
            QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE BookDate = ") + gvCnn.dateLiteral(v)).toInt(), 1);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE CfmDate = ")
                              + gvCnn.dateLiteral(QDateTime(QDate(2020, 8, 1), QTime(9, 30, 15)))).toInt(), 1);
        // The literal also works in an ordering comparison, not only in equality.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE BookDate < ") + gvCnn.dateLiteral(QDate(2020, 8, 14))).toInt(), 1);
        // A date that does not exist gives the literal NULL.
        QCOMPARE(gvCnn.dateLiteral(QStringLiteral("2020/02/30")), QStringLiteral("NULL"));
        QCOMPARE(gvCnn.kind(), kind == u"pg" ? QStringLiteral("PG_SQL") : QStringLiteral("SQLITE"));
    }

    void initFromHandOff()
    {
        const QString file = dir + QStringLiteral("/handoff.db");
        {
            DbConn c(QStringLiteral("mk"));
            // The connection is closed at the end of the block, and the test expects handoff.db to
            // exist when InitGCNT opens it.
            QVERIFY(c.open(QStringLiteral("Provider=SQLite;Data Source=") + file, true));
        }
        // A Jet string opens the file database; the scrambled password round-trips.
        handOff(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file, QStringLiteral("pa'ss"));
        // InitGCNT reads the INI, unscrambles the password, merges it into the string and opens
        // gvCnn.
        QVERIFY(InitGCNT());
        QCOMPARE(gvAPID, QStringLiteral("QMP"));
        QCOMPARE(gvDBPwd, QStringLiteral("pa'ss"));
        // The password with an inner single quote is appended unquoted, as the quoting rules
        // require.
        QVERIFY(gvCntStr.endsWith(QStringLiteral(";Jet OLEDB:Database Password=pa'ss;")));
        QCOMPARE(gvDBType, QStringLiteral("SQLITE"));
        QVERIFY(gvCnn.isOpen());
        // A successful start shows no message box.
        QVERIFY(dialogs->asked.isEmpty());
    }

    void initFailures_data()
    {
        QTest::addColumn<QString>("conn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("logged");
        // An empty string gives the not-configured message and writes nothing to the log.
        QTest::newRow("not set up") << "" << "未設定連線字串!\r\n請系統管理人員檢查主選單系統設定" << false;
        // Each of the remaining rows fails while connecting, and its failure is logged.
        QTest::newRow("sql server") << "Provider=SQLOLEDB;Data Source=srv;User ID=sa" << "連線失敗!\r\n" << true;
        QTest::newRow("missing file") << "Provider=SQLite;Data Source=/nonexistent/x.db" << "連線失敗!\r\n" << true;
        QTest::newRow("not a database") << QStringLiteral("Provider=SQLite;Data Source=") + dir + QStringLiteral("/notadb.db")
                                        << "連線失敗!\r\n" << true;
        // Port 1 on the local machine gives an unreachable server.
        QTest::newRow("pg unreachable") << "Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User ID=u" << "連線失敗!\r\n" << true;
    }
    void initFailures()
    {
        QFETCH(QString, conn);
        QFETCH(QString, message);
        QFETCH(bool, logged);
        // The log is removed so that only this row's lines are checked.
        QFile::remove(gvLogFile);
        handOff(conn, QStringLiteral("TopSecret"));
        QVERIFY(!InitGCNT());
        // Each failure shows exactly one box, and it is a critical one.
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked[0].icon, DialogService::Icon::Critical);
        QVERIFY2(dialogs->asked[0].text.startsWith(message), qPrintable(dialogs->asked[0].text));
        // The password never shows in a box, the log or the error file.
        QVERIFY(!dialogs->asked[0].text.contains(QStringLiteral("TopSecret")));
        const QString log = readAll(gvLogFile);
        QCOMPARE(log.contains(QStringLiteral("連線失敗!")), logged);
        QVERIFY(!log.contains(QStringLiteral("TopSecret")));
        QVERIFY(!readAll(gvErrFile).contains(QStringLiteral("TopSecret")));
        // Logged failures show the connection string in the box with the password masked.
        if (logged)
            QVERIFY(dialogs->asked[0].text.contains(QStringLiteral("Password=****")));
    }

    void developmentRun()
    {
        const QString ini = dir + QStringLiteral("/dev.ini");
        const QString file = dir + QStringLiteral("/dev.db");
        {
            DbConn c(QStringLiteral("mk"));
            QVERIFY(c.open(QStringLiteral("Provider=SQLite;Data Source=") + file, true));
        }
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A development INI with the connection string under GCNT in [PARAM], written with CRLF
        // line ends.
        f.write(("[PARAM]\r\nGCNT=Provider=SQLite;Data Source=" + file + "\r\n").toUtf8());
        f.close();
        gvIniFile = ini;
        handOff(QString(), QString());   // no launcher hand-off
        // handOff moved gvIniFile to site.ini, so it is pointed back at the development INI.
        gvIniFile = ini;
        qputenv("QMP_DEVRUN", "1");
        // QMP_DEVRUN is set only around this call, so the tests that follow are not affected.
        const bool ok = InitGCNT();
        qunsetenv("QMP_DEVRUN");
        // Only a development build takes GCNT; a release build ignores QMP_DEVRUN and finds no hand-off.
        QCOMPARE(ok, qmp::IsDevBuild());
        if (ok) {
            // A development start sets gvAPID to "ZR", not the "QMP" that handOff saved.
            QCOMPARE(gvAPID, QStringLiteral("ZR"));
            QCOMPARE(gvDBType, QStringLiteral("SQLITE"));
        }
    }

    // The embedded database hands dates over as the text they were written in: a list shows
    // them in its own form, and every other text (a phone number, a near-date) as it is.
    void storedTextCells_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        const QString same;
        const std::pair<const char *, const char *> rows[] = {
            {"2026-08-01", "2026/08/01"},
            {"2026-08-01 09:30:05", "2026/08/01 09:30:05"},
            {"2026-08-01T09:30:05", "2026/08/01 09:30:05"},
            {"2026-08-01 09:30:05.123", "2026/08/01 09:30:05"},
            {"2026-08-01 09:30:05.123456", "2026/08/01 09:30:05"},
            {"2026-08-01\n", "2026/08/01"},
            {"2026-08-01 09:30:05\n", "2026/08/01 09:30:05"},
            {"0981-937-358", ""},
            {"2026-02-30", ""},
            {"2026-13-01", ""},
            {"2026-08-01 09:30", ""},
            {"2026-08-01 09:30:05.", ""},
            {"2026-08-01 09:30:05.1234567", ""},
            {"2026-08-01x", ""},
            {"2026-08-01 9:30:05", ""},
            {"2026-08-0a", ""},
            {"2026/08/01", ""},
            {"2026-08-01\n\n", ""},
            {"0000-01-01", ""},
            {"\xef\xbc\x92\xef\xbc\x90\xef\xbc\x92\xef\xbc\x96-08-01", ""},
            {"2026-08-01 \xef\xbc\x90\xef\xbc\x99:30:05", ""},
            {"\xe9\x99\xb3\xe5\xa4\xa7-08-01 09:30", ""},
        };
        for (const auto &[in, out] : rows) {
            const QString text = QString::fromUtf8(in);
            // The row name is the text percent-encoded as UTF-8, except for " -:./", so every name
            // is printable ASCII.
            QTest::newRow(qPrintable(text.toUtf8().toPercentEncoding(" -:./"))) << text << (*out ? QString::fromUtf8(out) : text);
        }
    }
    void storedTextCells()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // The cell value is given as a QVariant holding text, the way the embedded database
        // returns it.
        QCOMPARE(qmp::CellText(QVariant(stored)), shown);
    }

    void numberCells_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole number") << QVariant(qlonglong(12800)) << QStringLiteral("12800");
        // The smallest 64-bit value prints in full, with no overflow in the sign.
        QTest::newRow("smallest whole number") << QVariant(std::numeric_limits<qlonglong>::min()) << QStringLiteral("-9223372036854775808");
        QTest::newRow("int") << QVariant(-5) << QStringLiteral("-5");
        QTest::newRow("zero") << QVariant(qlonglong(0)) << QStringLiteral("0");
        // A null QVariant of type qlonglong shows as an empty string, not "0".
        QTest::newRow("NULL number") << QVariant(QMetaType::fromType<qlonglong>()) << QString();
        // 0.1 + 0.2 shows as "0.3", so doubles are not printed with all their digits.
        QTest::newRow("double") << QVariant(0.1 + 0.2) << QStringLiteral("0.3");
        // A double with no fraction shows no decimal point.
        QTest::newRow("whole double") << QVariant(8800.0) << QStringLiteral("8800");
    }
    void numberCells()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QCOMPARE(qmp::CellText(value), shown);
    }

    void sharedOperations_data() { testdb::AddKindRows(); }
    void sharedOperations()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("RsvType"), QStringLiteral("1"), QStringLiteral("已訂"), QStringLiteral("G")});
        // This code has a NULL description, to check the empty result below.
        gvCnn.exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp) VALUES (?, ?, NULL)"), {QStringLiteral("ROOM"), QStringLiteral("1201")});
        QString d = QStringLiteral("unchanged");
        QVERIFY(getCodeDscp(gvCnn, QStringLiteral("RSVType"), QStringLiteral("1"), d)); // the code type ignores letter case
        QCOMPARE(d, QStringLiteral("已訂"));
        // A code with blanks around it still matches, and the NULL description overwrites d with
        // an empty string.
        QVERIFY(getCodeDscp(gvCnn, QStringLiteral("ROOM"), QStringLiteral(" 1201 "), d));
        QCOMPARE(d, QString());
        d = QStringLiteral("unchanged");
        // Quote characters in the code find no row, and on a miss d keeps its old value.
        QVERIFY(!getCodeDscp(gvCnn, QStringLiteral("RsvType"), QStringLiteral("' OR '1'='1"), d));
        QCOMPARE(d, QStringLiteral("unchanged"));

        // The inserts named no RNo, so the number of the last row is read back from the table.
        const qint64 rno = gvCnn.scalar(QStringLiteral("SELECT max(RNo) FROM xxCode")).toLongLong();
        // RNo 0 is refused.
        QVERIFY(!DelByRNo(gvCnn, QStringLiteral("xxCode"), 0));
        // gvRecAffected holds the number of rows the last delete touched.
        QVERIFY(DelByRNo(gvCnn, QStringLiteral("xxCode"), rno));
        QCOMPARE(gvRecAffected, 1);
        QVERIFY(!DelByRNo(gvCnn, QStringLiteral("xxCode"), rno)); // already gone
        QCOMPARE(gvRecAffected, 0);
        gvCnn.exec(QStringLiteral("CREATE TABLE dupes (RNo integer)"));
        gvCnn.exec(QStringLiteral("INSERT INTO dupes (RNo) VALUES (5), (5)"));
        // Two rows share RNo 5, so the delete returns false and reports 2 rows affected.
        QVERIFY(!DelByRNo(gvCnn, QStringLiteral("dupes"), 5));
        QCOMPARE(gvRecAffected, 2);
        // Refused as a whole: neither row went, on its own or inside a caller's transaction.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM dupes")).toInt(), 2);
        gvCnn.exec(QStringLiteral("INSERT INTO dupes (RNo) VALUES (6)"));
        {
            DbTransaction tx(gvCnn);
            // The refusal does not end the caller's transaction, so the later delete of 6 is
            // committed with it.
            QVERIFY(!DelByRNo(gvCnn, QStringLiteral("dupes"), 5));
            QVERIFY(DelByRNo(gvCnn, QStringLiteral("dupes"), 6));
            tx.commit();
        }
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM dupes WHERE RNo = 5")).toInt(), 2);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM dupes WHERE RNo = 6")).toInt(), 0);
        // A table name with a second statement after it is refused, and the tryExec that follows
        // shows xxPARAM still exists.
        QVERIFY(!DelByRNo(gvCnn, QStringLiteral("xxCode; DROP TABLE xxPARAM"), 1));
        QVERIFY(gvCnn.tryExec(QStringLiteral("SELECT count(*) FROM xxPARAM")));
    }
};

// Builds main around a QCoreApplication with no GUI and runs every private slot as a test.
QTEST_GUILESS_MAIN(tst_connection)
#include "tst_connection.moc"
