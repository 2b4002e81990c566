// Logins on a PostgreSQL site, tried as the desks' role with its password from the site INI —
// what every desk user can read. The role cannot draw a ticket without a password the server
// checked, cannot change another user's password, reads no password hash and no ticket; a desk
// beside a DAT folder of one's own is refused. A site set up by the previous version keeps every
// user's password through pg-setup --upgrade.
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/app/LoginTicket.h"
#include "core/data/Messages.h"
#include "core/app/Passwords.h"
#include "core/base/QmpError.h"
#include "core/app/Rights.h"
#include "core/data/Schema.h"
#include "core/app/ServerLogins.h"
#include "core/app/SiteAdmin.h"
#include "core/app/Startup.h"
#include "TestRoles.h"
#include "TestSupport.h"
#include "core/base/UserSettings.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSqlQuery>
#include <QTest>

namespace {
// The users of the site, as the previous version stored them: hashes of few iterations (so the
// server's PBKDF2 stays quick here) and one password in the old scrambled form.
struct User { const char *id, *group, *pwd; bool oldForm; };
const User kUsers[] = {
    {"admin", "ADMIN", "admin460", false}, {"sales1", "SALES", "sales460", false},
    {"view1", "SALES", "view460", false},  {"old1", "SALES", "舊密碼ab😀", true},
    {"bossk", "ADMINK", "bossk460", true},
};
constexpr int kIterations = 1000;
}

class tst_serverlogins : public QObject
{
    Q_OBJECT
    QString su;      // the superuser's connection to the site's database
    QString adminRole = QStringLiteral("qmp_test_%1_sladm").arg(QCoreApplication::applicationPid());
    QString deskRole = QStringLiteral("qmp_test_%1_sldesk").arg(QCoreApplication::applicationPid());
    QString adminConn, deskConn, dir;

    QString as(const QString &role, const QString &password) const
    {
        ConnInfo i = ParseConnStr(su);
        i.user = role;
        i.password = password;
        return testdb::ConnStrOf(i);
    }
    QString storedPwd(const QString &user)
    {
        DbConn a(QStringLiteral("admin_read"));
        if (!a.open(adminConn))
            return {};
        return a.scalar(QStringLiteral("SELECT UserPwd FROM ID_User WHERE UserID = ?"), {user}).toString();
    }
    qmp::LoginPolicy noSleep() const
    {
        qmp::LoginPolicy p;
        p.sleep = [](int) {};
        return p;
    }
    // The site INI of a desk: the booking database and the rights database.
    void writeIni(const QString &booking, const QString &rights)
    {
        QFile::remove(gvIniFile);
        WriteINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("DBCNT"), qmp::StripPassword(booking));
        WriteINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("DBPWD"),
                 qmp::ScrambleDbPwd(ParseConnStr(booking).password, QStringLiteral("QX_VEN")));
        WriteINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("IDMENUCNT"), rights);
    }

private slots:
    void initTestCase()
    {
        InstallScriptedDialogs();
        if (!testdb::PgWanted())
            QSKIP("no PostgreSQL server (QMP_TEST_PG)");
        qmp::SetPwdIterations(kIterations);
        su = testdb::NewDatabase(QStringLiteral("pg"));
        QVERIFY(!su.isEmpty());
        dir = testdb::MakeProgramFolder();
        QVERIFY(!dir.isEmpty());
        qputenv("QMP_SETTINGS", (testdb::TempDir() + QStringLiteral("/settings.ini")).toUtf8());
        gvIniFile = testdb::TempDir() + QStringLiteral("/IDPARAM.INI");
        adminConn = as(adminRole, QStringLiteral("adm_pw1"));
        deskConn = as(deskRole, QStringLiteral("desk'pw"));

        // A site as the previous version set it up: the roles, the schemas owned by the
        // administrator, and the desks' role with direct rights on the login tables.
        DbConn c(QStringLiteral("su"));
        QVERIFY(c.open(su));
        QMP_REQUIRE_THROWAWAY(c);
        try {
            c.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'adm_pw1'").arg(adminRole));
            c.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'desk''pw'").arg(deskRole));
            c.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
            c.exec(QStringLiteral("GRANT CREATE, USAGE ON SCHEMA public TO %1").arg(adminRole));
            c.exec(QStringLiteral("SET ROLE %1").arg(adminRole));
            for (qmp::SchemaSet set : {qmp::SchemaSet::Booking, qmp::SchemaSet::Rights})
                qmp::CreateSchema(c, set);
            for (const User &u : kUsers)
                c.exec(QStringLiteral("INSERT INTO ID_User (UserID, UserPwd, GrpID, UserName) VALUES (?, ?, ?, ?)"),
                       {QString::fromUtf8(u.id),
                        u.oldForm ? PwdEncode(QString::fromUtf8(u.pwd)) : qmp::HashPassword(QString::fromUtf8(u.pwd), kIterations),
                        QString::fromUtf8(u.group), QStringLiteral("名字")});
            c.exec(QStringLiteral("INSERT INTO ID_Right (GrpID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) VALUES "
                                  "('ADMIN', 'QMP460', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y'), ('SALES', 'QMP460', 'Y', 'Y', 'N', 'Y', 'Y', 'Y')"));
            c.exec(QStringLiteral("RESET ROLE"));
            c.exec(QStringLiteral("GRANT SELECT, UPDATE (UserPwd) ON id_user TO %1").arg(deskRole));
            c.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON id_loginfail, id_loginticket TO %1").arg(deskRole));
            c.exec(QStringLiteral("GRANT SELECT ON id_right TO %1").arg(deskRole));
            c.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON rsvbook TO %1").arg(deskRole));
            c.exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1").arg(deskRole));
            // The old way indeed let the desks' role write a password: what the upgrade takes away.
            DbConn d(QStringLiteral("desk_before"));
            QVERIFY2(d.open(deskConn), qPrintable(d.lastError()));
            QVERIFY(!qmp::ServerLogins(d));
            QVERIFY(d.tryExec(QStringLiteral("SELECT UserPwd FROM ID_User")));

            qmp::UpgradePgSite(c, adminRole, deskRole);
            // Twice: a second upgrade changes nothing and fails on nothing.
            qmp::UpgradePgSite(c, adminRole, deskRole);
        } catch (const QmpError &e) {
            QFAIL(qPrintable(e.description));
        }
    }

    void init()
    {
        gvUserID.clear();
        gvGrpID.clear();
    }

    // After the upgrade every user logs in as the desks' role with the password they had; the old
    // form and the few-iteration hashes are renewed by the server in the form the programs compute.
    void upgradeKeepsEveryPassword()
    {
        DbConn d(QStringLiteral("desk"));
        QVERIFY2(d.open(deskConn), qPrintable(d.lastError()));
        QVERIFY(qmp::ServerLogins(d));
        qmp::SetPwdIterations(kIterations + 1);   // the server renews every hash on this login
        for (const User &u : kUsers) {
            const QString id = QString::fromUtf8(u.id), pwd = QString::fromUtf8(u.pwd);
            const qmp::LoginResult r = qmp::CheckLogin(d, id, pwd, noSleep());
            QVERIFY2(r.status == qmp::LoginResult::Ok, u.id);
            QCOMPARE(r.userID, id);
            QCOMPARE(r.grpID, QString::fromUtf8(u.group));
            QCOMPARE(r.session.size(), 43);
            const QString stored = storedPwd(id);
            QVERIFY2(qmp::IsPasswordHash(stored), qPrintable(stored));
            QCOMPARE(stored.section(QLatin1Char('$'), 1, 1).toInt(), kIterations + 1);
            // The hash the server made is the one the programs compute with OpenSSL.
            QCOMPARE(qmp::VerifyPassword(pwd, stored), qmp::PwdCheck::Right);
            QCOMPARE(qmp::VerifyPassword(pwd + QLatin1Char('x'), stored), qmp::PwdCheck::Wrong);
            qmp::EndLogin(d, r);
        }
        qmp::SetPwdIterations(kIterations);
    }

    // What the desks' role can no longer do with any SQL client.
    void deskRoleReadsNoHashAndWritesNoLogin()
    {
        DbConn d(QStringLiteral("desk"));
        QVERIFY(d.open(deskConn));
        for (const char *sql : {"SELECT UserPwd FROM ID_User", "SELECT * FROM ID_User", "SELECT * FROM ID_LoginTicket",
                                "SELECT * FROM ID_LoginFail",
                                "INSERT INTO ID_LoginTicket (TicketHash, UserID, ProgID, Workstation, Expires) "
                                "VALUES ('00', 'admin', 'QMP460', 'ws', '2099-01-01')",
                                "UPDATE ID_User SET UserPwd = 'x' WHERE UserID = 'admin'",
                                "UPDATE ID_User SET GrpID = 'ADMIN' WHERE UserID = 'sales1'",
                                "INSERT INTO ID_User (UserID, GrpID) VALUES ('me', 'ADMIN')", "DELETE FROM ID_LoginFail",
                                "SELECT qmp_hash_password('x', 1)", "SELECT qmp_pwd_check('x', 'y', 1)",
                                "SELECT qmp_login_failed('admin')",
                                "CREATE FUNCTION qmp_iter(p integer) RETURNS integer LANGUAGE sql AS 'SELECT 1'"})
            QVERIFY2(!d.tryExec(QString::fromLatin1(sql)), sql);
        // Who is in which group stays readable (the desk's start takes the group from there).
        QCOMPARE(d.scalar(QStringLiteral("SELECT GrpID FROM ID_User WHERE UserID = 'admin'")).toString(), QStringLiteral("ADMIN"));
        // Every login function runs with its own search_path, as the administrator.
        DbConn a(QStringLiteral("admin"));
        QVERIFY(a.open(adminConn));
        QSqlQuery q = a.query(QStringLiteral("SELECT p.proname, p.prosecdef, pg_get_userbyid(p.proowner), p.proconfig::text "
                                             "FROM pg_proc p WHERE p.proname LIKE 'qmp\\_%' ORDER BY 1"));
        int definers = 0;
        while (q.next()) {
            QCOMPARE(q.value(2).toString(), adminRole);
            QVERIFY2(q.value(3).toString().contains(QStringLiteral("search_path=public, pg_temp")), qPrintable(q.value(0).toString()));
            definers += q.value(1).toBool() ? 1 : 0;
        }
        QCOMPARE(definers, 7);
    }

    // (a) No ticket without a password: a ticket made up by the desk, one asked for without a
    // login session or on a forged one, or a session of another workstation starts nothing.
    void noTicketWithoutPassword()
    {
        DbConn d(QStringLiteral("desk"));
        QVERIFY(d.open(deskConn));
        const QString ws = qmp::TicketWorkstation();
        QVERIFY_THROWS_EXCEPTION(QmpError, qmp::IssueLoginTicket(d, QStringLiteral("admin"), QStringLiteral("QMP460"), ws));
        const QByteArray mine(32, 'a');
        const QString forged = QString::fromLatin1(mine.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        QVERIFY(qmp::ServerIssueTicket(d, forged, QStringLiteral("QMP460"), ws, 60).isEmpty());
        QVERIFY(!d.tryExec(QStringLiteral("INSERT INTO ID_LoginTicket (TicketHash, UserID, ProgID, Workstation, Expires) "
                                          "VALUES (?, 'admin', 'QMP460', ?, '2099-01-01')"),
                           {QString::fromLatin1(QCryptographicHash::hash(mine, QCryptographicHash::Sha256).toHex()), ws}));

        // A session serves its own workstation only, and one that ended serves nothing.
        qmp::LoginResult login = qmp::CheckLogin(d, QStringLiteral("sales1"), QStringLiteral("sales460"), noSleep());
        QCOMPARE(login.status, qmp::LoginResult::Ok);
        QVERIFY(qmp::ServerIssueTicket(d, login.session, QStringLiteral("QMP460"), QStringLiteral("elsewhere"), 60).isEmpty());
        QVERIFY(qmp::ServerIssueTicket(d, login.session, QStringLiteral("*"), ws, 60).isEmpty());
        // A session is not a ticket: presented as one it starts nothing.
        QCOMPARE(int(qmp::ConsumeLoginTicket(d, login.session, QStringLiteral("*"), ws).status), int(qmp::TicketCheck::Unknown));

        // The desk started with the forged token, as the launcher would leave it: refused.
        writeIni(deskConn, deskConn);
        QVERIFY(ConnectADO(deskConn, gvCnn));
        QVERIFY(!qmp::CheckStartRight(QStringLiteral("QMP460"), forged, nullptr));
        QVERIFY(gvUserID.isEmpty());

        // The launcher's way: a right password, a ticket drawn on its session, one start.
        QString error;
        QVERIFY2(qmp::HandOffLogin(d, gvIniFile, login, QStringLiteral("QMP460"), &error), qPrintable(error));
        const QString token = GetSetting("SYS", "ID", "Ticket");
        QVERIFY(qmp::CheckStartRight(QStringLiteral("QMP460"), token, nullptr));
        QCOMPARE(gvUserID, QStringLiteral("sales1"));
        QCOMPARE(gvGrpID, QStringLiteral("SALES"));
        QVERIFY(!qmp::CheckStartRight(QStringLiteral("QMP460"), token, nullptr));
        qmp::EndLogin(d, login);
        QVERIFY_THROWS_EXCEPTION(QmpError, qmp::IssueLoginTicket(d, login.userID, QStringLiteral("QMP460"), ws, 60, login.session));
        gvCnn.close();
    }

    // (b) No password change of another user: only with the present password, and a wrong one
    // counts as a failure that makes the next try wait (by the server's clock).
    void noPasswordChangeOfAnother()
    {
        DbConn d(QStringLiteral("desk"));
        QVERIFY(d.open(deskConn));
        const QString before = storedPwd(QStringLiteral("admin"));
        QString error;
        QVERIFY(!qmp::ChangeOwnPassword(d, QStringLiteral("admin"), QStringLiteral("guess"), QStringLiteral("mine"), &error));
        QCOMPARE(storedPwd(QStringLiteral("admin")), before);
        QCOMPARE(qmp::LoginFailures(d, QStringLiteral("admin")), 1);
        // The right password right after the failure waits its turn, on every workstation.
        const qmp::LoginResult locked = qmp::CheckLogin(d, QStringLiteral("admin"), QStringLiteral("admin460"), noSleep());
        QCOMPARE(locked.status, qmp::LoginResult::Locked);
        QVERIFY(locked.session.isEmpty());
        QTest::qWait(1600);   // the failure's time is kept to the second
        // The supervisor approval checks in the server too: admin's own password approves, mine does not.
        QString who;
        QVERIFY(!qmp::CheckSupervisorPwd(d, QStringLiteral("mine"), &who));
        QVERIFY(qmp::CheckSupervisorPwd(d, QStringLiteral("admin460"), &who));
        QCOMPARE(who, QStringLiteral("admin"));
        QVERIFY(!qmp::CheckSupervisorPwd(d, QStringLiteral("sales460"), &who));

        // One's own password, with the present one.
        QVERIFY2(qmp::ChangeOwnPassword(d, QStringLiteral("view1"), QStringLiteral("view460"), QStringLiteral("新密碼1"), &error),
                 qPrintable(error));
        QCOMPARE(qmp::VerifyPassword(QStringLiteral("新密碼1"), storedPwd(QStringLiteral("view1"))), qmp::PwdCheck::Right);
        QCOMPARE(qmp::CheckLogin(d, QStringLiteral("view1"), QStringLiteral("新密碼1"), noSleep()).status, qmp::LoginResult::Ok);
    }

    // (c) A desk beside a DAT folder of one's own: its INI names a rights file of one's own (with a
    // ticket for admin in it) and the real bookings on the server. Refused: the ticket must be
    // consumed on the server that holds the bookings.
    void foreignDatRefused()
    {
        const QString ownRights = testdb::NewDatabase(QStringLiteral("sqlite"));
        QString token;
        {
            DbConn own(QStringLiteral("own"));
            QVERIFY(own.open(ownRights, true));
            qmp::CreateSchema(own, qmp::SchemaSet::Rights);
            own.exec(QStringLiteral("INSERT INTO ID_User (UserID, UserPwd, GrpID) VALUES ('admin', 'x', 'ADMIN')"));
            own.exec(QStringLiteral("INSERT INTO ID_Right (GrpID, ProgID, RFlag) VALUES ('ADMIN', 'QMP460', 'Y')"));
            token = qmp::IssueLoginTicket(own, QStringLiteral("admin"), QStringLiteral("QMP460"), qmp::TicketWorkstation());
        }
        writeIni(deskConn, ownRights);
        // The per-user store names something else: the desk takes its bookings from the INI.
        SaveSetting("QX_VEN", "ADOCntStr", "QMP", QStringLiteral("Provider=SQLite;Data Source=/nonexistent/elsewhere.db"));
        QVERIFY(InitGCNT());
        QVERIFY(gvCnn.isPg());
        QVERIFY(!qmp::CheckStartRight(QStringLiteral("QMP460"), token, nullptr));
        QVERIFY(gvUserID.isEmpty());
        QVERIFY(gvGrpID.isEmpty());
        gvCnn.close();
    }

    void cleanupTestCase() { testdb::DropRoles(su, {adminRole, deskRole}); }
};

QTEST_GUILESS_MAIN(tst_serverlogins)
#include "tst_serverlogins.moc"
