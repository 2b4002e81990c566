// Moving a site's databases: a demo site moved whole (to a new SQLite file and to PostgreSQL)
// and opened again from its rewritten INI with the same bookings, identity numbers and
// booking codes continuing; texts arriving byte-identical; a target that already holds
// bookings refused; a move stopped half-way leaving the target as it was; a source that is
// not a site database refused.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/data/Numbering.h"
#include "core/base/QmpError.h"
#include "core/app/Site.h"
#include "core/app/SiteAdmin.h"
#include "core/data/SiteMove.h"
#include "TestSupport.h"
#include <QDir>
#include <QSqlQuery>
#include <QTest>

using qmp::SchemaSet;

class tst_sitemove : public QObject
{
    Q_OBJECT
    int sites = 0;

    // A small demo site on SQLite; returns its folder.
    QString makeSite()
    {
        const QString dir = testdb::TempDir() + QStringLiteral("/site%1").arg(++sites);
        gvErrFile = dir + QStringLiteral("/LOG/QMPADMIN.ERR");
        QString error;
        if (!qmp::CreateDemoSite(dir, QString(), &error, 30))
            qWarning("%s", qPrintable(error));
        return dir;
    }
    static QString bookingFile(const QString &site) { return QStringLiteral("Provider=SQLite;Data Source=") + site + QStringLiteral("/DAT/QMPDATA.DB"); }

    static std::map<QString, qmp::TableSum> sums(DbConn &c, SchemaSet set)
    {
        std::map<QString, qmp::TableSum> out;
        for (const qmp::Table &t : qmp::SchemaTables(set))
            out[t.name] = qmp::TableChecksum(c, t);
        return out;
    }

    static const QString &allKinds()
    {
        // Every ASCII character but NUL, quotes and backslashes among them, and beyond ASCII.
        static const QString s = [] {
            QString t;
            for (int ch = 1; ch < 128; ++ch) t += QChar(ch);
            t += QStringLiteral("é ñ ü ß € ¥ 中文 繁體 𠀀 🎉 \u3000 \u200B \uFEFF");
            return t;
        }();
        return s;
    }
    static const QString &longChinese()
    {
        static const QString s = [] {
            QString t;
            for (int i = 0; i < 2000; ++i) t += QChar(0x4E00 + (i * 7) % 20000);
            return t;
        }();
        return s;
    }

private slots:
    void initTestCase() { InstallScriptedDialogs(); }

    void moveSite_data() { testdb::AddKindRows(); }
    void moveSite()
    {
        QFETCH(QString, kind);
        const QString site = makeSite();
        const QString target = testdb::NewDatabase(kind);
        QVERIFY(!target.isEmpty());

        // The source: texts of every kind, and the booking with the highest number deleted
        // (its number must not be handed out again after the move).
        qint64 topRNo = 0;
        std::map<QString, qmp::TableSum> before;
        QList<QPair<QString, qint64>> counters;
        {
            DbConn src(QStringLiteral("src"));
            QVERIFY(src.open(bookingFile(site)));
            const qint64 first = src.scalar(QStringLiteral("SELECT min(RNo) FROM RSVBOOK")).toLongLong();
            src.exec(QStringLiteral("UPDATE RSVBOOK SET Remark = ?, SpecialNote = ? WHERE RNo = ?"), {allKinds(), longChinese(), first});
            topRNo = src.scalar(QStringLiteral("SELECT max(RNo) FROM RSVBOOK")).toLongLong();
            src.exec(QStringLiteral("DELETE FROM RSVBOOK WHERE RNo = ?"), {topRNo});
            before = sums(src, SchemaSet::Booking);
            QSqlQuery q = src.query(QStringLiteral("SELECT NoBy, NoNext FROM xxNO WHERE NoCode = 'TR'"));
            while (q.next()) counters << qMakePair(q.value(0).toString(), q.value(1).toLongLong());
            QVERIFY(!counters.isEmpty());
        }
        const QByteArray iniBefore = [&] { QFile f(qmp::SiteIniFile(site)); f.open(QIODevice::ReadOnly); return f.readAll(); }();

        qmp::SiteMoveRequest r;
        r.site = site;
        r.to = target;
        r.sets = {SchemaSet::Booking, SchemaSet::Message, SchemaSet::Rights, SchemaSet::Stock};
        QStringList progress;
        r.options.progress = [&](const QString &table, const qmp::TableSum &) { progress << table; };
        try {
            qmp::MoveSiteData(r);
        } catch (const QmpError &e) {
            QFAIL(qPrintable(e.description));
        }
        QVERIFY(qmp::PointSiteAt(r));
        QVERIFY(progress.contains(QStringLiteral("RSVBOOK")) && progress.contains(QStringLiteral("ID_User"))
                && progress.contains(QStringLiteral("Msg")) && progress.contains(QStringLiteral("WNL")));

        // The INI names the target for all four databases; the old entries stay as comments.
        const QString ini = qmp::SiteIniFile(site);
        for (SchemaSet set : r.sets)
            QCOMPARE(ParseConnStr(qmp::SiteConnStr(site, set)).database, ParseConnStr(target).database);
        const QString iniText = QString::fromUtf8([&] { QFile f(ini); f.open(QIODevice::ReadOnly); return f.readAll(); }());
        QVERIFY(iniText.contains(QStringLiteral("; DBCNT=Provider=SQLite;Data Source=../DAT/QMPDATA.DB")));
        QVERIFY(iniText.contains(QStringLiteral("; IDMENUCNT=Provider=SQLite;Data Source=../DAT/IDMENU.DB")));
        QVERIFY(iniBefore.size() > 0);

        // The desk's way in: the site's booking database, now the target.
        QVERIFY(qmp::OpenSiteDb(site));
        // Every row arrived; the stock connection in the parameters now names the target.
        auto after = sums(gvCnn, SchemaSet::Booking);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'CntWNLStr'")).toString(), target);
        QCOMPARE(after[QStringLiteral("xxPARAM")].rows, before[QStringLiteral("xxPARAM")].rows);
        after.erase(QStringLiteral("xxPARAM"));
        auto expected = before;
        expected.erase(QStringLiteral("xxPARAM"));
        QCOMPARE(after, expected);
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT Remark FROM RSVBOOK WHERE SpecialNote = ?"), {longChinese()}).toString().toUtf8(),
                 allKinds().toUtf8());
        // Booking codes continue where the source's counters stood.
        for (const auto &[month, next] : counters) {
            qint64 n = 0;
            QString code;
            QVERIFY(getXXNo(gvCnn, QStringLiteral("TR"), month, n, code));
            QCOMPARE(n, next);
        }
        // A new row gets a number above every number the source ever gave.
        gvCnn.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode) VALUES ('NEW')"));
        QVERIFY(gvCnn.scalar(QStringLiteral("SELECT RNo FROM RSVBOOK WHERE RsvCode = 'NEW'")).toLongLong() > topRNo);
        // Users and messages come from the target too.
        {
            DbConn rights(QStringLiteral("rights"));
            QVERIFY(rights.open(qmp::SiteConnStr(site, SchemaSet::Rights)));
            QVERIFY(rights.scalar(QStringLiteral("SELECT count(*) FROM ID_User WHERE UserID = 'admin'")).toInt() == 1);
            QVERIFY(rights.isPg() == (kind == u"pg"));
        }
        gvCnn.close();

        // Moving again is refused (the target holds bookings) and changes nothing; --replace replaces.
        r.site.clear();
        r.from = bookingFile(site);
        r.sets = {SchemaSet::Booking};
        try {
            qmp::MoveSiteData(r);
            QFAIL("a second move onto bookings was not refused");
        } catch (const QmpError &e) {
            QVERIFY2(e.description.contains(QStringLiteral("already holds")), qPrintable(e.description));
        }
        DbConn t(QStringLiteral("t"));
        QVERIFY(t.open(target));
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK WHERE RsvCode = 'NEW'")).toInt(), 1);
        r.options.replace = true;
        qmp::MoveSiteData(r);
        QCOMPARE(sums(t, SchemaSet::Booking), before);

        // And back from the server into a file, as the same rows.
        if (kind == u"pg") {
            DbConn back(QStringLiteral("back"));
            QVERIFY(back.open(testdb::NewDatabase(QStringLiteral("sqlite")), true));
            qmp::MoveDatabase(t, back, SchemaSet::Booking);
            QCOMPARE(sums(back, SchemaSet::Booking), before);
        }
    }

    // A move that stops half-way (the server gone, or any failure after some tables were
    // copied) leaves the target as it was, and the source as it was.
    void interrupted_data() { testdb::AddKindRows(); }
    void interrupted()
    {
        QFETCH(QString, kind);
        const QString site = makeSite();
        const QString target = testdb::NewDatabase(kind);
        QVERIFY(!target.isEmpty());
        DbConn src(QStringLiteral("src"));
        QVERIFY(src.open(bookingFile(site)));
        const auto before = sums(src, SchemaSet::Booking);
        DbConn to(QStringLiteral("to"));
        QVERIFY(to.open(target, true));

        qmp::MoveOptions o;
        int tables = 0;
        const qint64 pid = to.isPg() ? to.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong() : 0;
        o.progress = [&](const QString &, const qmp::TableSum &) {
            if (++tables != 3)
                return;
            if (pid) {
                // The server drops the target's connection, as when it becomes unreachable:
                // the next statement of the move fails.
                DbConn admin(QStringLiteral("admin"));
                QVERIFY(admin.open(target));
                QVERIFY(admin.scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
                return;
            }
            throw QmpError(-1, QStringLiteral("stopped"));
        };
        QVERIFY_THROWS_EXCEPTION(QmpError, qmp::MoveDatabase(src, to, SchemaSet::Booking, o));
        QCOMPARE(tables, 3);

        DbConn check(QStringLiteral("check"));
        QVERIFY(check.open(target));
        QVERIFY(!qmp::TableExists(check, QStringLiteral("RSVBOOK")));
        QCOMPARE(sums(src, SchemaSet::Booking), before);
    }

    // A NUL character arrives as it is where the target can hold it (SQLite); PostgreSQL text
    // cannot, and the move stops naming the table instead of storing a shortened text.
    void nulCharacter_data() { testdb::AddKindRows(); }
    void nulCharacter()
    {
        QFETCH(QString, kind);
        const QString source = testdb::NewDatabase(QStringLiteral("sqlite"));
        DbConn src(QStringLiteral("src"));
        QVERIFY(src.open(source, true));
        qmp::CreateSchema(src, SchemaSet::Booking);
        const QString text = QStringLiteral("前") + QChar(0) + QStringLiteral("後");
        src.exec(QStringLiteral("INSERT INTO RSVNote (NoteText) VALUES (?)"), {text});
        QCOMPARE(src.scalar(QStringLiteral("SELECT NoteText FROM RSVNote")).toString(), text);
        DbConn to(QStringLiteral("to"));
        QVERIFY(to.open(testdb::NewDatabase(kind), true));
        if (kind == u"sqlite") {
            qmp::MoveDatabase(src, to, SchemaSet::Booking);
            QCOMPARE(to.scalar(QStringLiteral("SELECT NoteText FROM RSVNote")).toString(), text);
            return;
        }
        try {
            qmp::MoveDatabase(src, to, SchemaSet::Booking);
            QFAIL("a NUL character was taken by PostgreSQL");
        } catch (const QmpError &e) {
            QVERIFY2(e.description.startsWith(QStringLiteral("RSVNote")), qPrintable(e.description));
        }
        QVERIFY(!qmp::TableExists(to, QStringLiteral("RSVNote")));
    }

    // Amounts on the server keep four decimals: the noise of a double computed on a desk moves
    // as its four-decimal value; a value with real further decimals stops the move on the server.
    void decimals_data() { testdb::AddKindRows(); }
    void decimals()
    {
        QFETCH(QString, kind);
        struct Case { double value; bool fitsServer; double onServer; };
        const Case cases[] = {{0.1 + 0.2, true, 0.3}, {-1234.5, true, -1234.5}, {-0.0, true, 0.0}, {1.23456, false, 0}};
        for (const Case &c : cases) {
            DbConn src(QStringLiteral("src"));
            QVERIFY(src.open(testdb::NewDatabase(QStringLiteral("sqlite")), true));
            qmp::CreateSchema(src, SchemaSet::Booking);
            src.exec(QStringLiteral("INSERT INTO RSVBOOK (RsvCode, Amt) VALUES ('A', ?)"), {c.value});
            DbConn to(QStringLiteral("to"));
            QVERIFY(to.open(testdb::NewDatabase(kind), true));
            if (kind == u"sqlite" || c.fitsServer) {
                qmp::MoveDatabase(src, to, SchemaSet::Booking);
                QCOMPARE(to.scalar(QStringLiteral("SELECT Amt FROM RSVBOOK")).toDouble(), kind == u"pg" ? c.onServer : c.value);
                continue;
            }
            try {
                qmp::MoveDatabase(src, to, SchemaSet::Booking);
                QFAIL("an amount with five decimals was cut on the server");
            } catch (const QmpError &e) {
                QVERIFY2(e.description.contains(QStringLiteral("RSVBOOK.Amt")), qPrintable(e.description));
            }
        }
    }

    void notASiteDatabase()
    {
        // A database without the set's tables is refused before anything is written.
        const QString other = testdb::NewDatabase(QStringLiteral("sqlite"));
        DbConn src(QStringLiteral("src"));
        QVERIFY(src.open(other, true));
        src.exec(QStringLiteral("CREATE TABLE Stuff (a TEXT)"));
        const QString target = testdb::NewDatabase(QStringLiteral("sqlite"));
        DbConn to(QStringLiteral("to"));
        QVERIFY(to.open(target, true));
        for (SchemaSet set : {SchemaSet::Booking, SchemaSet::Rights}) {
            try {
                qmp::MoveDatabase(src, to, set);
                QFAIL("not refused");
            } catch (const QmpError &e) {
                QVERIFY2(e.description.contains(QStringLiteral("not a")), qPrintable(e.description));
            }
        }
        QVERIFY(!qmp::TableExists(to, QStringLiteral("RSVBOOK")));
        // Nor is a database moved onto itself.
        DbConn same(QStringLiteral("same"));
        QVERIFY(same.open(other));
        QVERIFY_THROWS_EXCEPTION(QmpError, qmp::MoveDatabase(src, same, SchemaSet::Booking));
        // Nor one server database reached by two names of its host.
        if (testdb::PgWanted()) {
            const QString pg = testdb::NewDatabase(QStringLiteral("pg"));
            ConnInfo other = ParseConnStr(pg);
            if (other.host != u"127.0.0.1")
                QSKIP("the test server is not on 127.0.0.1");
            other.host = QStringLiteral("localhost");
            DbConn a(QStringLiteral("a")), b(QStringLiteral("b"));
            QVERIFY(a.open(pg));
            QVERIFY(b.open(testdb::ConnStrOf(other)));
            qmp::CreateSchema(a, SchemaSet::Booking);
            try {
                qmp::MoveDatabase(a, b, SchemaSet::Booking);
                QFAIL("a move onto itself was not refused");
            } catch (const QmpError &e) {
                QVERIFY2(e.description.contains(QStringLiteral("same database")), qPrintable(e.description));
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_sitemove)
#include "tst_sitemove.moc"
