// A new, empty site for a real hotel: schemas, message texts, one ADMIN user with the password
// given, no demo data; a folder that already holds a site is refused.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/data/Messages.h"
#include "core/app/Passwords.h"
#include "core/base/QmpError.h"
#include "core/app/Site.h"
#include "core/app/SiteAdmin.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include <QDir>
#include <QTest>

using qmp::SchemaSet;

class tst_newsite : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InstallScriptedDialogs();
        // New password hashes use only 1000 iterations, which keeps site creation fast.
        qmp::SetPwdIterations(1000);
    }

    void newSite_data() { testdb::AddKindRows(); }
    void newSite()
    {
        QFETCH(QString, kind);
        const QString site = testdb::TempDir() + QStringLiteral("/new_") + kind;
        // A SQLite site gets an empty database string; other kinds get a fresh test database.
        const QString db = kind == u"sqlite" ? QString() : testdb::NewDatabase(kind);
        qmp::CreateEmptySite(site, QStringLiteral("山海大飯店"), db, QStringLiteral("s3cret 密碼"));

        // The program is taken to run from the new site's BIN folder, so the INI and message
        // database are looked up relative to it.
        qmp::SetProgramLocation(site + QStringLiteral("/BIN"), QStringLiteral("QMP460"));
        InitGlobal(QStringLiteral("IDPARAM.INI"));
        QCOMPARE(gvCustName, QStringLiteral("山海大飯店"));
        QVERIFY(InitMsgDB());
        // An unknown id comes back as itself, so a different text shows that the site's message
        // database is filled.
        QVERIFY(LocalMsg(QStringLiteral("ProgStopRun")) != u"ProgStopRun");
        // Closes the message database, so later work on the site does not keep it open.
        qmp::CloseMsgDB();

        QVERIFY(qmp::OpenSiteDb(site));
        QCOMPARE(gvDBType, kind == u"sqlite" ? QStringLiteral("SQLITE") : QStringLiteral("PG_SQL"));
        // The booking table exists and is empty: no demo data.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK")).toInt(), 0);
        gvCnn.close();
        DbConn rights(QStringLiteral("rights"));
        QVERIFY(rights.open(qmp::SiteConnStr(site, SchemaSet::Rights)));
        QCOMPARE(rights.scalar(QStringLiteral("SELECT count(*) FROM ID_User")).toInt(), 1);
        // The only user is admin in group ADMIN, and what is stored for it is a password hash.
        const QString stored = rights.scalar(QStringLiteral("SELECT UserPwd FROM ID_User WHERE UserID = 'admin' AND GrpID = 'ADMIN'")).toString();
        QVERIFY(qmp::IsPasswordHash(stored));
        // Either Right or RightUpgrade is accepted; only Wrong fails.
        QVERIFY(qmp::VerifyPassword(QStringLiteral("s3cret 密碼"), stored) != qmp::PwdCheck::Wrong);
        // ADMIN may run QMP460.
        QCOMPARE(rights.scalar(QStringLiteral("SELECT RFlag FROM ID_Right WHERE GrpID = 'ADMIN' AND ProgID = 'QMP460'")).toString(), QStringLiteral("Y"));

        // Again on the same folder: refused, nothing changed.
        QVERIFY_THROWS_EXCEPTION(QmpError, qmp::CreateEmptySite(site, QStringLiteral("x"), db, QStringLiteral("other")));
        QCOMPARE(rights.scalar(QStringLiteral("SELECT count(*) FROM ID_User")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_newsite)
#include "tst_newsite.moc"
