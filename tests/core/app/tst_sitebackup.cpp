// Site backups: a backup taken while a desk keeps saving bookings restores to a consistent
// state (every booking with all its dishes), on SQLite files and on PostgreSQL; a backup that
// cannot be written completely leaves no file behind; a file that is not a backup, or a
// damaged one, is refused without touching the site.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/base/Globals.h"
#include "core/app/Passwords.h"
#include "core/app/Rights.h"
#include "core/app/ServerLogins.h"
#include "core/app/SiteAdmin.h"
#include "core/base/QmpError.h"
#include "core/app/Site.h"
#include "core/app/SiteBackup.h"
#include "TestRoles.h"
#include "TestSupport.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using qmp::SchemaSet;

class tst_sitebackup : public QObject
{
    Q_OBJECT
    int sites = 0;

    QString makeSite(const QString &db)
    {
        const QString dir = testdb::TempDir() + QStringLiteral("/bsite%1").arg(++sites);
        gvErrFile = dir + QStringLiteral("/LOG/QMPADMIN.ERR");
        QString error;
        if (!qmp::CreateDemoSite(dir, db, &error, 20))
            qWarning("%s", qPrintable(error));
        return dir;
    }
    // The site's connection string of a set, relative files made absolute.
    static QString connOf(const QString &site, SchemaSet set)
    {
        const QString cs = qmp::SiteConnStr(site, set);
        const ConnInfo i = ParseConnStr(cs);
        if (i.driver == ConnInfo::Driver::SQLite && QFileInfo(i.file).isRelative())
            return QStringLiteral("Provider=SQLite;Data Source=") + QDir(site + QStringLiteral("/BIN")).absoluteFilePath(i.file);
        return cs;
    }
    // What a folder holds besides the lock file that lets one backup run there at a time.
    static QStringList leftIn(const QString &folder)
    {
        QStringList all = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        all.removeAll(QStringLiteral(".qmpbak.lock"));
        return all;
    }
    static void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QVERIFY(f.setPermissions(perms));
    }
    static qint64 count(const QString &cs, const QString &sql)
    {
        DbConn c(QStringLiteral("count"));
        if (!c.open(cs)) return -1;
        return c.scalar(sql).toLongLong();
    }

private slots:
    void initTestCase() { InstallScriptedDialogs(); }

    void roundTripWhileWriting_data() { testdb::AddKindRows(); }
    void roundTripWhileWriting()
    {
        QFETCH(QString, kind);
        if (kind == u"pg" && qmp::PgTool(QStringLiteral("pg_dump")).isEmpty())
            QFAIL("pg_dump is not on PATH");
        const QString db = kind == u"pg" ? testdb::NewDatabase(kind) : QString();
        const QString site = makeSite(db);
        const QString booking = connOf(site, SchemaSet::Booking);
        // A desk saving bookings, each with three dishes in one transaction, all the time.
        std::atomic<bool> stop{false};
        std::atomic<int> saved{0};
        std::thread writer([&] {
            DbConn c(QStringLiteral("writer"));
            if (!c.open(booking)) return;
            for (int i = 0; !stop; ++i) {
                try {
                    DbTransaction tx(c);
                    const QString code = QStringLiteral("W%1").arg(i);
                    c.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, Remark) VALUES (?, '寫入中')"), {code});
                    for (int k = 0; k < 3; ++k)
                        c.exec(QStringLiteral("INSERT INTO RSVTRITEM (RsvCode, ItemNo, ItemName) VALUES (?, ?, '菜')"), {code, k});
                    tx.commit();
                    ++saved;
                } catch (const QmpError &) {
                }
                QThread::msleep(3); // a desk, not a bulk load: others get their turn at the file

            }
        });
        while (saved < 5) QThread::msleep(5);
        const QString file = testdb::TempDir() + QStringLiteral("/backups%1/site.qmpbak").arg(sites);
        qmp::BackupInfo info;
        try {
            info = qmp::BackupSite(site, file);
        } catch (const QmpError &e) {
            stop = true;
            writer.join();
            QFAIL(qPrintable(e.description));
        }
        const int atEnd = saved;
        while (saved < atEnd + 3) QThread::msleep(5);
        stop = true;
        writer.join();
        // On a server all four databases are one member; as files, four.
        QCOMPARE(int(info.members.size()), kind == u"pg" ? 1 : 4);
        const qint64 written = count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE RsvCode LIKE 'W%'"));
        QCOMPARE(written, qint64(saved));

        // Later changes are undone by the restore; users too.
        const QString rights = connOf(site, SchemaSet::Rights);
        {
            DbConn c(QStringLiteral("later"));
            QVERIFY(c.open(rights));
            c.exec(QStringLiteral("DELETE FROM ID_User WHERE UserID = 'admin'"));
        }
        qmp::RestoreSite(site, file);
        const qint64 restored = count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE RsvCode LIKE 'W%'"));
        QVERIFY2(restored >= 5 && restored < written, qPrintable(QStringLiteral("%1 of %2").arg(restored).arg(written)));
        // Consistent: no booking without its three dishes, no dish without its booking.
        QCOMPARE(count(booking, QStringLiteral("SELECT count(*) FROM RSVTRITEM WHERE RsvCode LIKE 'W%'")), 3 * restored);
        QCOMPARE(count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK b WHERE RsvCode LIKE 'W%' AND "
                                              "(SELECT count(*) FROM RSVTRITEM i WHERE i.RsvCode = b.RsvCode) <> 3")), 0);
        QCOMPARE(count(rights, QStringLiteral("SELECT count(*) FROM ID_User WHERE UserID = 'admin'")), 1);
        QVERIFY(count(connOf(site, SchemaSet::Message), QStringLiteral("SELECT count(*) FROM Msg")) > 0);
        // No pieces left beside the backup or in the site.
        QCOMPARE(leftIn(QFileInfo(file).absolutePath()), QStringList{QFileInfo(file).fileName()});
    }

    // A backup that cannot be written whole (the disk fills up) fails and leaves no file
    // that could be taken for a good backup.
    void fullDisk()
    {
        const QString site = makeSite(QString());
        const QString folder = testdb::TempDir() + QStringLiteral("/full");
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/site.qmpbak");
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 64 * 1024; // every file written from now on stops at 64 KB, as on a full disk
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        try {
            qmp::BackupSite(site, file);
        } catch (const QmpError &e) {
            error = e.description;
        }
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY2(!error.isEmpty(), "a backup larger than the disk was reported written");
        QCOMPARE(leftIn(folder), QStringList());

        // A folder that cannot be made (its parent is a file) is told plainly.
        QFile blocker(testdb::TempDir() + QStringLiteral("/afile"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        try {
            qmp::BackupSite(site, blocker.fileName() + QStringLiteral("/x/site.qmpbak"));
            QFAIL("a backup into an impossible folder was reported written");
        } catch (const QmpError &e) {
            QVERIFY2(e.description.contains(QStringLiteral("cannot")), qPrintable(e.description));
        }
    }

    void notABackup()
    {
        const QString site = makeSite(QString());
        const QString booking = connOf(site, SchemaSet::Booking);
        const qint64 before = count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK"));
        const QString good = testdb::TempDir() + QStringLiteral("/good.qmpbak");
        qmp::BackupSite(site, good);
        QFile g(good);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QByteArray bytes = g.readAll();

        struct Case { const char *name; QByteArray content; const char *says; };
        QByteArray flipped = bytes;
        flipped[flipped.size() - 100] = char(flipped[flipped.size() - 100] ^ 0x55);
        const Case cases[] = {
            {"text file", "RNo,RsvCode\n1,202401-0001\n", "not a site backup"},
            {"empty", QByteArray(), "not a site backup"},
            {"a SQLite database", [&] { QFile f(QFileInfo(ParseConnStr(booking).file).absoluteFilePath()); f.open(QIODevice::ReadOnly); return f.readAll(); }(),
             "not a site backup"},
            {"cut short", bytes.left(bytes.size() / 2), "damaged"},
            {"one byte changed", flipped, "damaged"},
        };
        for (const Case &c : cases) {
            const QString f = testdb::TempDir() + QStringLiteral("/bad.qmpbak");
            QFile out(f);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(c.content);
            out.close();
            try {
                qmp::RestoreSite(site, f);
                QFAIL(c.name);
            } catch (const QmpError &e) {
                QVERIFY2(e.description.contains(QLatin1String(c.says)), qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + e.description));
            }
            QCOMPARE(count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK")), before);
        }
    }

    // A backup is its maker's alone, says who made it where, and leaves no copy of a killed run.
    void privateBackupAndStaleCopies()
    {
        const QString site = makeSite(QString());
        const QString folder = testdb::TempDir() + QStringLiteral("/private");
        const QString stale = folder + QStringLiteral("/.qmpbak-Ab12Cd");
        QVERIFY(QDir().mkpath(stale));
        writeFile(stale + QStringLiteral("/m0"), QByteArray(100000, 'x'));
        const QString file = folder + QStringLiteral("/site.qmpbak");
        const qmp::BackupInfo made = qmp::BackupSite(site, file);
        QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(leftIn(folder), QStringList{QStringLiteral("site.qmpbak")});
        const qmp::BackupInfo read = qmp::ReadBackup(file);
        QVERIFY(!read.user.isEmpty() && !read.host.isEmpty());
        QCOMPARE(read.user, made.user);
        QCOMPARE(read.host, made.host);
        QVERIFY(!read.keyed);
    }

    // With the site's backup key a backup carries a signature of its manifest: a swapped file with
    // checksums made anew, an unsigned one, or one signed with another key is refused, nothing restored.
    void keyedBackupRefusesSwaps()
    {
        const QString site = makeSite(QString());
        const QString booking = connOf(site, SchemaSet::Booking);
        const QString keyFile = testdb::TempDir() + QStringLiteral("/backup.key");
        writeFile(keyFile, QByteArray("0123456789abcdef0123456789abcdef"));
        // A key others may read is no key.
        const QString openKey = testdb::TempDir() + QStringLiteral("/open.key");
        writeFile(openKey, QByteArray("0123456789abcdef0123456789abcdef"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QVERIFY_THROWS_EXCEPTION(QmpError, qmp::ReadBackupKey(openKey));
        const QByteArray key = qmp::ReadBackupKey(keyFile);

        const QString good = testdb::TempDir() + QStringLiteral("/keyed.qmpbak");
        qmp::BackupSite(site, good, {}, key);
        QVERIFY(qmp::ReadBackup(good, key).keyed);
        const QString plain = testdb::TempDir() + QStringLiteral("/plain.qmpbak");
        qmp::BackupSite(site, plain);
        const QString other = testdb::TempDir() + QStringLiteral("/other.qmpbak");
        qmp::BackupSite(site, other, {}, QByteArray("another key of 32 bytes, not ours"));

        // The swap: every booking of the copy changed, and the checksum in the manifest made anew.
        QFile g(good);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QByteArray magic = g.readLine(), json = g.readLine(), mac = g.readLine(), rest = g.readAll();
        const qmp::BackupInfo info = qmp::ReadBackup(good, key);
        QString pieceFile = testdb::TempDir() + QStringLiteral("/piece.db");
        writeFile(pieceFile, rest.mid(info.members[0].offset - (magic.size() + json.size() + mac.size()), info.members[0].size));
        {
            DbConn c(QStringLiteral("swap"));
            QVERIFY(c.open(QStringLiteral("Provider=SQLite;Data Source=") + pieceFile));
            c.exec(QStringLiteral("UPDATE RSVBOOK SET Remark = 'swapped'"));
        }
        QFile p(pieceFile);
        QVERIFY(p.open(QIODevice::ReadOnly));
        const QByteArray piece = p.readAll();
        QByteArray newJson = json;
        newJson.replace(info.members[0].sha256.toLatin1(), QCryptographicHash::hash(piece, QCryptographicHash::Sha256).toHex());
        newJson.replace(("\"size\":" + QByteArray::number(info.members[0].size)), "\"size\":" + QByteArray::number(piece.size()));
        QByteArray swapped = magic + newJson + mac + piece;
        swapped += rest.mid(info.members[0].offset - (magic.size() + json.size() + mac.size()) + info.members[0].size);
        const QString swappedFile = testdb::TempDir() + QStringLiteral("/swapped.qmpbak");
        writeFile(swappedFile, swapped);
        // Checksums and sizes agree, so without the key it reads as sound.
        QCOMPARE(qmp::ReadBackup(swappedFile).members[0].size, qint64(piece.size()));

        const qint64 before = count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE Remark = 'swapped'"));
        QCOMPARE(before, 0);
        for (const QString &f : {swappedFile, plain, other}) {
            try {
                qmp::RestoreSite(site, f, {}, key);
                QFAIL(qPrintable(f));
            } catch (const QmpError &e) {
                QVERIFY2(e.description.contains(QStringLiteral("not signed with this site's backup key")), qPrintable(e.description));
            }
            QCOMPARE(count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE Remark = 'swapped'")), 0);
        }
        qmp::RestoreSite(site, good, {}, key);
    }

    // A server site set up as the README says (pg-setup, the desks' role in the INI): backup and
    // restore as the administrator's role; a change after the backup is gone, and the desks log
    // in as before. The desks' role can do neither.
    void serverSiteRestoredAsAdministrator()
    {
        if (!testdb::PgWanted())
            QSKIP("no PostgreSQL server (QMP_TEST_PG)");
        if (qmp::PgTool(QStringLiteral("pg_restore")).isEmpty())
            QFAIL("pg_restore is not on PATH");
        qmp::SetPwdIterations(1000);   // the server checks sales1's demo password below: keep it quick
        const QString su = testdb::NewDatabase(QStringLiteral("pg"));
        const qint64 pid = QCoreApplication::applicationPid();
        const QString adminRole = QStringLiteral("qmp_test_%1_bkadm").arg(pid), deskRole = QStringLiteral("qmp_test_%1_bkdesk").arg(pid);
        auto as = [&](const QString &role, const QString &pwd) {
            ConnInfo i = ParseConnStr(su);
            i.user = role;
            i.password = pwd;
            return testdb::ConnStrOf(i);
        };
        const QString adminConn = as(adminRole, QStringLiteral("adm1")), deskConn = as(deskRole, QStringLiteral("desk1"));
        {
            DbConn c(QStringLiteral("su"));
            QVERIFY(c.open(su));
            QMP_REQUIRE_THROWAWAY(c);
            qmp::SetupPgRoles(c, adminRole, QStringLiteral("adm1"), deskRole, QStringLiteral("desk1"));
        }
        const QString site = makeSite(adminConn);
        QVERIFY(qmp::PointSiteAt({site, QString(), {SchemaSet::Booking, SchemaSet::Message, SchemaSet::Rights, SchemaSet::Stock},
                                  adminConn, deskConn, {}}));
        QCOMPARE(ParseConnStr(qmp::SiteConnStr(site, SchemaSet::Booking)).user, deskRole);

        const QString file = testdb::TempDir() + QStringLiteral("/server/site.qmpbak");
        // The desks' role reads no password hash: it cannot copy the site.
        QVERIFY_THROWS_EXCEPTION(QmpError, qmp::BackupSite(site, file));
        QStringList said;
        qmp::BackupSite(site, file, [&](const QString &line) { said << line; }, {}, adminConn);
        // The progress names server, database and role: no password, no ";;" of a joined connection string.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(adminRole) && !said[0].contains(QStringLiteral(";;")) && !said[0].contains(QStringLiteral("adm1")),
                 qPrintable(said[0]));

        const QString booking = qmp::SiteConnStr(site, SchemaSet::Booking);
        const qint64 bookings = count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK"));
        QVERIFY(bookings > 0);
        {
            DbConn d(QStringLiteral("desk_change"));
            QVERIFY(d.open(booking));
            d.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE RNo = (SELECT min(RNo) FROM RSVBOOK)"));
        }
        QCOMPARE(count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK")), bookings - 1);
        // As the desks' role the restore fails whole and changes nothing.
        QVERIFY_THROWS_EXCEPTION(QmpError, qmp::RestoreSite(site, file));
        QCOMPARE(count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK")), bookings - 1);
        try {
            qmp::RestoreSite(site, file, {}, {}, adminConn);
        } catch (const QmpError &e) {
            QFAIL(qPrintable(e.description));
        }
        QCOMPARE(count(booking, QStringLiteral("SELECT count(*) FROM RSVBOOK")), bookings);
        // The login functions and the desks' rights came back with it.
        DbConn d(QStringLiteral("desk_after"));
        QVERIFY(d.open(booking));
        QVERIFY(qmp::ServerLogins(d));
        QVERIFY(!d.tryExec(QStringLiteral("SELECT UserPwd FROM ID_User")));
        qmp::LoginPolicy noSleep;
        noSleep.sleep = [](int) {};
        QCOMPARE(qmp::CheckLogin(d, QStringLiteral("sales1"), QStringLiteral("sales460"), noSleep).status, qmp::LoginResult::Ok);
        d.close();

        testdb::DropRoles(su, {adminRole, deskRole});
    }
};

QTEST_GUILESS_MAIN(tst_sitebackup)
#include "tst_sitebackup.moc"
