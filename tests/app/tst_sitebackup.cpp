// Site backups: a backup taken while a desk keeps saving bookings restores to a consistent
// state (every booking with all its dishes), on SQLite files and on PostgreSQL; a backup that
// cannot be written completely leaves no file behind; a file that is not a backup, or a
// damaged one, is refused without touching the site.
#include "DbConn.h"
#include "DemoData.h"
#include "Globals.h"
#include "QmpError.h"
#include "Site.h"
#include "SiteBackup.h"
#include "TestSupport.h"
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
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()});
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
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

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
};

QTEST_GUILESS_MAIN(tst_sitebackup)
#include "tst_sitebackup.moc"
