// The one-time login ticket from the launcher to the program it starts: what is
// stored, the outcomes of presenting a ticket, and that two starts racing with one
// token cannot both get it.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/app/LoginTicket.h"
#include "core/base/Logs.h"
#include "core/data/Schema.h"
#include "TestSupport.h"
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <latch>
#include <thread>

namespace {
// The workstation both drawing and presenting in most cases; the other-workstation rows draw on
// "DESK-08" or the lowercase "desk-07".
const QString kWs = QStringLiteral("DESK-07");

// Seconds from the database's own clock to a ticket's expiry.
double secondsLeft(DbConn &c, const QString &hash)
{
    // The remaining time is measured on the database's clock so the test does not depend on this
    // process's clock or zone. PostgreSQL subtracts UTC now and takes epoch seconds; SQLite takes
    // the julianday difference in days times 86400.
    const QString sql = c.isPg()
        ? QStringLiteral("SELECT EXTRACT(EPOCH FROM Expires - (now() AT TIME ZONE 'UTC')) FROM ID_LoginTicket WHERE TicketHash = ?")
        : QStringLiteral("SELECT (julianday(Expires) - julianday('now')) * 86400.0 FROM ID_LoginTicket WHERE TicketHash = ?");
    return c.scalar(sql, {hash}).toDouble();
}

QString hashOfToken(const QString &token)
{
    // The token is decoded from base64url without padding back to its raw bytes. Their SHA-256 in
    // lowercase hex is what the TicketHash column is expected to hold.
    const QByteArray raw = QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex());
}
}

class tst_loginticket : public QObject
{
    Q_OBJECT

    QString newRightsDb(const QString &kind)
    {
        // NewDatabase gives empty text when that kind of database cannot be made, and so does a
        // failed open; callers then fail on their QVERIFY. On success the Rights schema is created
        // and the connection text is returned, so each test opens its own connection.
        const QString cs = testdb::NewDatabase(kind);
        if (cs.isEmpty())
            return {};
        DbConn c(QStringLiteral("mk"));
        if (!c.open(cs, true))
            return {};
        qmp::CreateSchema(c, qmp::SchemaSet::Rights);
        return cs;
    }

private slots:
    void initTestCase()
    {
        InstallScriptedDialogs();
        // Set once here rather than per test, so every test function shares this error file.
        gvErrFile = testdb::TempDir() + QStringLiteral("/QMP460.ERR");
    }

    void storesOnlyTheHash_data() { testdb::AddKindRows(); }
    void storesOnlyTheHash()
    {
        QFETCH(QString, kind);
        const QString cs = newRightsDb(kind);
        QVERIFY(!cs.isEmpty());
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(cs));
        const QString token = qmp::IssueLoginTicket(c, QStringLiteral("sales1"), QStringLiteral("QMP460"), kWs);
        // 32 random bytes, base64url without padding: fits a settings value as it is.
        QCOMPARE(token.size(), 43);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(token).hasMatch());
        // Two tickets drawn for the same user, program and workstation must still differ.
        QVERIFY(token != qmp::IssueLoginTicket(c, QStringLiteral("sales1"), QStringLiteral("QMP460"), kWs));

        QSqlQuery q = c.query(QStringLiteral("SELECT TicketHash, UserID, ProgID, Workstation FROM ID_LoginTicket WHERE TicketHash = ?"),
                              {hashOfToken(token)});
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("sales1"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("QMP460"));
        QCOMPARE(q.value(3).toString(), kWs);
        q.finish();
        // The token itself is nowhere in the database.
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM ID_LoginTicket WHERE TicketHash = ? OR UserID = ? OR Workstation = ?"),
                          {token, token, token}).toInt(), 0);
        // About a minute by the database's clock.
        const double left = secondsLeft(c, hashOfToken(token));
        // A ticket drawn moments ago must have between 55 and 61 seconds left.
        QVERIFY2(left > 55 && left <= 61, qPrintable(QString::number(left)));
    }

    void presentingATicket_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("drawnFor");      // program the launcher drew it for
        QTest::addColumn<QString>("drawnOn");       // workstation
        QTest::addColumn<int>("validSeconds");
        QTest::addColumn<QString>("presented");     // "token", or a token of another form
        QTest::addColumn<QString>("prog");
        QTest::addColumn<int>("status");
        const QStringList kinds = {QStringLiteral("sqlite"), QStringLiteral("pg")};
        for (const QString &kind : kinds) {
            // PostgreSQL rows are added only when QMP_TEST_PG is set or QMP_TEST_REQUIRE_PG is 1;
            // in the second case newRightsDb fails without a server, so the row fails instead of
            // vanishing.
            if (kind == u"pg" && qEnvironmentVariableIsEmpty("QMP_TEST_PG") && qEnvironmentVariable("QMP_TEST_REQUIRE_PG") != u"1")
                continue;
            // Prefixes each row name with its kind and fills the kind column first, so the row
            // lines list only the remaining columns.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(kind + QLatin1Char(' ') + QLatin1String(name))) << kind; };
            const int ok = qmp::TicketCheck::Ok, unknown = qmp::TicketCheck::Unknown;
            row("good") << "QMP460" << kWs << 60 << "token" << "QMP460" << ok;
            // The program id matches without regard to case, while a workstation differing only in
            // case is refused as another workstation.
            row("program id in another case") << "QMP460" << kWs << 60 << "token" << "qmp460" << ok;
            // A validity of -1 second draws a ticket that has already expired.
            row("expired") << "QMP460" << kWs << -1 << "token" << "QMP460" << int(qmp::TicketCheck::Expired);
            row("other program") << "QMP160" << kWs << 60 << "token" << "QMP460" << int(qmp::TicketCheck::OtherProgram);
            row("other workstation") << "QMP460" << "DESK-08" << 60 << "token" << "QMP460" << int(qmp::TicketCheck::OtherWorkstation);
            row("workstation differs in case") << "QMP460" << "desk-07" << 60 << "token" << "QMP460" << int(qmp::TicketCheck::OtherWorkstation);
            row("made-up token") << "QMP460" << kWs << 60 << "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" << "QMP460" << unknown;
            // The stored hash presented as a token gets hashed again and matches nothing, just
            // like a made-up token, a 42-character prefix or empty text.
            row("the stored hash as token") << "QMP460" << kWs << 60 << "hash" << "QMP460" << unknown;
            row("token cut short") << "QMP460" << kWs << 60 << "short" << "QMP460" << unknown;
            row("empty") << "QMP460" << kWs << 60 << "" << "QMP460" << unknown;
        }
    }
    void presentingATicket()
    {
        QFETCH(QString, kind);
        QFETCH(QString, drawnFor);
        QFETCH(QString, drawnOn);
        QFETCH(int, validSeconds);
        QFETCH(QString, presented);
        QFETCH(QString, prog);
        QFETCH(int, status);
        const QString cs = newRightsDb(kind);
        QVERIFY(!cs.isEmpty());
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(cs));
        // Another user's ticket that waits for its own start (drawn first: drawing sweeps expired tickets).
        const QString other = qmp::IssueLoginTicket(c, QStringLiteral("view1"), QStringLiteral("QMP460"), kWs);
        const QString token = qmp::IssueLoginTicket(c, QStringLiteral("sales1"), drawnFor, drawnOn, validSeconds);
        QString shown = presented;
        if (presented == u"token") shown = token;
        else if (presented == u"hash") shown = hashOfToken(token);
        else if (presented == u"short") shown = token.left(42);

        const qmp::TicketCheck r = qmp::ConsumeLoginTicket(c, shown, prog, kWs);
        QCOMPARE(int(r.status), status);
        // The user id is filled in only for Ok; every refusal leaves it empty.
        QCOMPARE(r.userID, status == qmp::TicketCheck::Ok ? QStringLiteral("sales1") : QString());
        // Presented once, a ticket is gone whatever the outcome; an expired one is gone anyway.
        const bool presentedReal = presented == u"token";
        // Presenting the real token deletes its row whatever the status; a wrong token leaves the
        // drawn ticket in place.
        const bool gone = presentedReal || validSeconds <= 0;
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM ID_LoginTicket WHERE TicketHash = ?"), {hashOfToken(token)}).toInt(),
                 gone ? 0 : 1);
        if (presentedReal)
            QCOMPARE(int(qmp::ConsumeLoginTicket(c, token, prog, kWs).status), int(qmp::TicketCheck::Unknown));
        // The other user's ticket still serves.
        const qmp::TicketCheck o = qmp::ConsumeLoginTicket(c, other, QStringLiteral("QMP460"), kWs);
        QCOMPARE(int(o.status), int(qmp::TicketCheck::Ok));
        QCOMPARE(o.userID, QStringLiteral("view1"));
    }

    // A ticket drawn for another user's program is swept away by anybody's next ticket once it expired.
    void expiredTicketsAreSwept_data() { testdb::AddKindRows(); }
    void expiredTicketsAreSwept()
    {
        QFETCH(QString, kind);
        const QString cs = newRightsDb(kind);
        QVERIFY(!cs.isEmpty());
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(cs));
        qmp::IssueLoginTicket(c, QStringLiteral("mgr1"), QStringLiteral("QMP460"), kWs, -5);
        qmp::IssueLoginTicket(c, QStringLiteral("mgr1"), QStringLiteral("QMP460"), kWs, -1);
        const QString live = qmp::IssueLoginTicket(c, QStringLiteral("sales1"), QStringLiteral("QMP460"), kWs);
        // The two tickets drawn with -5 and -1 seconds were already expired, so drawing the live
        // ticket leaves one row.
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM ID_LoginTicket")).toInt(), 1);
        QCOMPARE(c.scalar(QStringLiteral("SELECT UserID FROM ID_LoginTicket")).toString(), QStringLiteral("sales1"));
        QCOMPARE(int(qmp::ConsumeLoginTicket(c, live, QStringLiteral("QMP460"), kWs).status), int(qmp::TicketCheck::Ok));
    }

    // The launcher and the program may run with other time zones: the expiry is the database's UTC clock.
    void timeZonesDoNotMoveTheExpiry()
    {
        // Without a server the test is skipped, unless QMP_TEST_REQUIRE_PG is 1, in which case it
        // fails instead.
        if (qEnvironmentVariableIsEmpty("QMP_TEST_PG")) {
            if (qEnvironmentVariable("QMP_TEST_REQUIRE_PG") == u"1")
                QFAIL("no PostgreSQL server");
            QSKIP("no PostgreSQL server");
        }
        const QString cs = newRightsDb(QStringLiteral("pg"));
        QVERIFY(!cs.isEmpty());
        DbConn launcher(QStringLiteral("launcher")), desk(QStringLiteral("desk"));
        QVERIFY(launcher.open(cs) && desk.open(cs));
        // The two session zones are 25 hours apart, so an expiry read in local session time would
        // be far off. Only a UTC expiry lets the fresh ticket pass and the stale one fail.
        launcher.exec(QStringLiteral("SET TIME ZONE 'Pacific/Kiritimati'"));   // UTC+14
        desk.exec(QStringLiteral("SET TIME ZONE 'Pacific/Pago_Pago'"));        // UTC-11
        const QString fresh = qmp::IssueLoginTicket(launcher, QStringLiteral("sales1"), QStringLiteral("QMP460"), kWs);
        // A ticket two seconds past its expiry, drawn on the launcher session, must not be
        // accepted from the desk session.
        const QString stale = qmp::IssueLoginTicket(launcher, QStringLiteral("sales1"), QStringLiteral("QMP460"), kWs, -2);
        QCOMPARE(int(qmp::ConsumeLoginTicket(desk, fresh, QStringLiteral("QMP460"), kWs).status), int(qmp::TicketCheck::Ok));
        QCOMPARE(int(qmp::ConsumeLoginTicket(desk, stale, QStringLiteral("QMP460"), kWs).status), int(qmp::TicketCheck::Unknown));
        // and the other way round
        const QString back = qmp::IssueLoginTicket(desk, QStringLiteral("sales1"), QStringLiteral("QMP460"), kWs);
        QCOMPARE(int(qmp::ConsumeLoginTicket(launcher, back, QStringLiteral("QMP460"), kWs).status), int(qmp::TicketCheck::Ok));
    }

    // Two starts with one token at the same moment, on connections of their own: one gets the ticket.
    void racingStartsGetOneTicket_data() { testdb::AddKindRows(); }
    void racingStartsGetOneTicket()
    {
        QFETCH(QString, kind);
        const QString cs = newRightsDb(kind);
        QVERIFY(!cs.isEmpty());
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(cs));
        // Fifteen rounds give the race repeated chances to show up.
        for (int round = 0; round < 15; ++round) {
            const QString token = qmp::IssueLoginTicket(c, QStringLiteral("sales1"), QStringLiteral("QMP460"), kWs);
            std::atomic<int> ok{0}, failed{0};
            // Both threads block in arrive_and_wait so their consume calls start together. A
            // thread whose open fails still counts down, so its partner is not left waiting
            // forever.
            std::latch start(2);
            auto run = [&](int n) {
                // The name differs per thread and round, so no two DbConn objects in the run share
                // a name.
                DbConn mine(QStringLiteral("race%1_%2").arg(n).arg(round));
                if (!mine.open(cs)) {
                    ++failed;
                    start.count_down();
                    return;
                }
                start.arrive_and_wait();
                try {
                    if (qmp::ConsumeLoginTicket(mine, token, QStringLiteral("QMP460"), kWs).status == qmp::TicketCheck::Ok)
                        ++ok;
                } catch (const QmpError &) {
                    ++failed;
                }
            };
            std::thread a(run, 1), b(run, 2);
            a.join();
            b.join();
            QCOMPARE(failed.load(), 0);
            QCOMPARE(ok.load(), 1);
        }
    }
};

// Builds a QCoreApplication with no GUI parts, which is all these database tests need.
QTEST_GUILESS_MAIN(tst_loginticket)
#include "tst_loginticket.moc"
