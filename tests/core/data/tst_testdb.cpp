// The test-database helpers themselves: connection strings written back from their parsed
// form, new databases that the guard accepts, and databases the guard refuses.
#include "core/data/DbConn.h"
#include "TestSupport.h"
#include <QCoreApplication>
#include <QFile>
#include <QTest>

// Checks the test-database support against itself: ParseConnStr and ConnStrOf must agree,
// NewDatabase must hand out distinct names carrying this process's prefix, and IsThrowAway must
// accept only those databases, and only while they are open.
class tst_testdb : public QObject
{
    Q_OBJECT
    static QString pidPrefix() { return QStringLiteral("qmp_test_%1_").arg(QCoreApplication::applicationPid()); }

private slots:
    // The rows mix the spellings the parser accepts (Host or Server, Database or Initial Catalog,
    // User ID or UID, Password or PWD), an empty password, quoted values with outer blanks or
    // inner quotes, a path with a blank in it, and a file provider other than SQLite.
    void connStrRoundTrip_data()
    {
        QTest::addColumn<QString>("connStr");
        QTest::newRow("pg plain") << "Provider=PostgreSQL;Host=db1;Port=6543;Database=qmp;User ID=desk;Password=pw";
        QTest::newRow("pg other spelling") << "Provider=PostgreSQL;Server=db1;Initial Catalog=qmp;UID=desk;PWD=pw";
        QTest::newRow("pg empty password") << "Provider=PostgreSQL;Host=127.0.0.1;Port=55432;Database=postgres;User ID=postgres;Password=";
        QTest::newRow("pg outer blanks and quotes") << "Provider=PostgreSQL;Host=h;Database=qmp;User ID=desk;Password=\" p w \"";
        QTest::newRow("pg quote-looking value") << "Provider=PostgreSQL;Host=h;Database=qmp;User ID=desk;Password=\"'x'\"";
        QTest::newRow("sqlite") << "Provider=SQLite;Data Source=/tmp/a b/x.db";
        QTest::newRow("file database") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/QMP.MDB";
    }
    // Only the parsed fields are compared, not the texts: ConnStrOf may write its own spelling, so
    // the "other spelling" row can come back as Host=db1;Database=qmp and still pass, as long as
    // every field parses back equal.
    void connStrRoundTrip()
    {
        QFETCH(QString, connStr);
        const ConnInfo in = ParseConnStr(connStr);
        const QString written = testdb::ConnStrOf(in);
        QVERIFY(!written.isEmpty());
        const ConnInfo out = ParseConnStr(written);
        QCOMPARE(out.driver, in.driver);
        QCOMPARE(out.provider, in.provider);
        QCOMPARE(out.file, in.file);
        QCOMPARE(out.host, in.host);
        QCOMPARE(out.port, in.port);
        QCOMPARE(out.database, in.database);
        QCOMPARE(out.user, in.user);
        QCOMPARE(out.password, in.password);
    }

    // An empty string from ConnStrOf means the parsed form cannot be written back. Here that
    // happens for a password holding the separator ';' and for a SQLOLEDB provider.
    void connStrUnwritable()
    {
        ConnInfo semicolon = ParseConnStr(QStringLiteral("Provider=PostgreSQL;Host=h;Database=qmp;User ID=u"));
        semicolon.password = QStringLiteral("a;b");
        QCOMPARE(testdb::ConnStrOf(semicolon), QString());
        QCOMPARE(testdb::ConnStrOf(ParseConnStr(QStringLiteral("Provider=SQLOLEDB;Data Source=srv"))), QString());
    }

    // sqlite is required whatever the environment, while pg must be listed exactly when PgWanted
    // says a PostgreSQL server is wanted.
    void kinds()
    {
        QVERIFY(testdb::Kinds().contains(QStringLiteral("sqlite")));
        QCOMPARE(testdb::Kinds().contains(QStringLiteral("pg")), testdb::PgWanted());
    }

    void newDatabaseIsThrowAway_data() { testdb::AddKindRows(); }
    // The name checked is the database name for pg and the last path segment of the file
    // otherwise. With process id 4242, /tmp/x/qmp_test_4242_1.db passes by its qmp_test_4242_
    // prefix. The same DbConn is then reopened on the second database, and IsThrowAway must follow
    // the connection's open state both ways.
    void newDatabaseIsThrowAway()
    {
        QFETCH(QString, kind);
        const QString first = testdb::NewDatabase(kind);
        const QString second = testdb::NewDatabase(kind);
        QVERIFY(!first.isEmpty());
        QVERIFY(!second.isEmpty());
        QVERIFY(first != second);
        const ConnInfo info = ParseConnStr(first);
        const QString name = kind == u"pg" ? info.database : info.file.section(QLatin1Char('/'), -1);
        QVERIFY2(name.startsWith(pidPrefix()), qPrintable(name));
        DbConn c(QStringLiteral("throwaway"));
        QVERIFY(!testdb::IsThrowAway(c)); // not open yet
        QVERIFY2(c.open(first, true), qPrintable(c.lastError()));
        QVERIFY(testdb::IsThrowAway(c));
        QVERIFY(testdb::RequireThrowAway(c, __FILE__, __LINE__));
        QVERIFY(c.open(second, true));
        QVERIFY(testdb::IsThrowAway(c));
        c.close();
        QVERIFY(!testdb::IsThrowAway(c));
    }

    // A file the support did not make is refused, even under a name of the same form.
    void refusesOtherFile()
    {
        // The name has this process's prefix but was never handed out by NewDatabase. Removing it
        // first makes open create a fresh file, and the table gives that file content.
        const QString file = testdb::TempDir() + QLatin1Char('/') + pidPrefix() + QStringLiteral("0.db");
        QFile::remove(file);
        DbConn c(QStringLiteral("other_file"));
        QVERIFY(c.open(QStringLiteral("Provider=SQLite;Data Source=") + file, true));
        c.exec(QStringLiteral("CREATE TABLE t (a integer)"));
        QVERIFY(!testdb::IsThrowAway(c));
    }

    // The server's own database, the one QMP_TEST_PG names, is refused.
    void refusesServerDatabase()
    {
        if (!testdb::PgWanted())
            QSKIP("no PostgreSQL test server");
        const QString admin = qEnvironmentVariable("QMP_TEST_PG");
        QVERIFY2(!admin.isEmpty(), "QMP_TEST_REQUIRE_PG=1 but QMP_TEST_PG is empty");
        DbConn c(QStringLiteral("server_db"));
        QVERIFY2(c.open(admin), qPrintable(c.lastError()));
        QVERIFY(!testdb::IsThrowAway(c));
    }
};

QTEST_GUILESS_MAIN(tst_testdb)
#include "tst_testdb.moc"
