// qmpadmin documents, run as the hotel schedules it: the program itself on a demo site of each
// database kind. A date writes one document per booking that holds its hall (waiting and
// cancelled ones none), a failing booking or template is named with its reason while the
// others are written and the exit status says so, --booking writes one; with --pdf one
// LibreOffice run converts them all, and a LibreOffice that hangs is stopped whole.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/documents/LegacyConvert.h"
#include "core/documents/OoxmlPackage.h"
#include "core/app/Site.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSet>
#include <QTest>
#include <csignal>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QStringList lines;
};

Run RunDocuments(const QStringList &args, const QString &workDir = QString())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(QMPADMIN_EXE), QStringList{QStringLiteral("documents")} + args);
    Run r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.out = QStringLiteral("qmpadmin documents did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAll());
    r.lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

// The documents in a folder (hidden work folders and backups apart).
QStringList Documents(const QString &dir, const QString &suffix)
{
    QStringList files = QDir(dir).entryList({QStringLiteral("*.") + suffix}, QDir::Files);
    files.removeIf([](const QString &f) { return f.contains(QLatin1String("-1.")); });
    return files;
}

// A process that still runs (a zombie waiting to be reaped has ended).
bool Running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'X';
    return state != 'Z' && state != 'X';
}

} // namespace

class tst_DocumentBatch : public QObject
{
    Q_OBJECT
    struct Site
    {
        QString dir;
        QDate day;              // the date with the most bookings that hold their hall
        QStringList holders;    // their codes
        QStringList others;     // bookings of that day that do not hold a hall
    };
    QHash<QString, Site> m_sites;

    // A demo site of the kind (made once), its busiest day sharpened: one holder's status with a
    // leading blank, one booking turned into a wait-list entry, one into a cancellation.
    const Site *site(const QString &kind)
    {
        if (m_sites.contains(kind))
            return &m_sites[kind];
        Site s;
        s.dir = testdb::TempDir() + QStringLiteral("/site_") + kind;
        const QString db = kind == u"sqlite" ? QString() : testdb::NewDatabase(kind);
        QString error;
        if ((kind != u"sqlite" && db.isEmpty()) || !qmp::CreateDemoSite(s.dir, db, &error, 120)) {
            qWarning("demo site: %s", qPrintable(error));
            return nullptr;
        }
        DbConn c(QStringLiteral("fixture_") + kind);
        QDir::setCurrent(s.dir + QStringLiteral("/BIN"));
        if (!c.open(qmp::SiteBookingConnStr(s.dir)))
            return nullptr;
        auto holds = [](const QString &type) {
            const QString t = type.trimmed();
            return t.startsWith(u'已') || t.startsWith(u'確') || t.startsWith(u'保');
        };
        QHash<QDate, int> perDay;
        QSqlQuery q = c.query(QStringLiteral("SELECT BookDate, RsvType FROM RSVBOOK"));
        while (q.next())
            if (holds(q.value(1).toString()))
                ++perDay[qmp::DateValue(q.value(0)).date()];
        for (auto it = perDay.cbegin(); it != perDay.cend(); ++it)
            if (it.value() > perDay.value(s.day) || (it.value() == perDay.value(s.day) && it.key() < s.day))
                s.day = it.key();
        QStringList codes;
        QSqlQuery d = c.query(QStringLiteral("SELECT RsvCode, RsvType FROM RSVBOOK WHERE BookDate = ? ORDER BY RsvCode"), {s.day});
        QStringList dayHolders;
        while (d.next())
            (holds(d.value(1).toString()) ? dayHolders : s.others) << d.value(0).toString().trimmed();
        if (dayHolders.size() < 5)
            return nullptr;
        c.exec(QStringLiteral("UPDATE RSVBOOK SET RsvType = ? WHERE RsvCode = ?"), {QStringLiteral(" 確認"), dayHolders[0]});
        c.exec(QStringLiteral("UPDATE RSVBOOK SET RsvType = ? WHERE RsvCode = ?"), {QStringLiteral("候補"), dayHolders[1]});
        c.exec(QStringLiteral("UPDATE RSVBOOK SET RsvType = ? WHERE RsvCode = ?"), {QStringLiteral("取消"), dayHolders[2]});
        s.others << dayHolders[1] << dayHolders[2];
        s.holders = QStringList{dayHolders[0]} + dayHolders.mid(3);
        m_sites.insert(kind, s);
        return &m_sites[kind];
    }

    QString outDir(const QString &name)
    {
        const QString dir = testdb::TempDir() + QLatin1Char('/') + name;
        QDir(dir).removeRecursively();
        return dir;
    }

private slots:
    void dateWritesOneDocumentPerHolder_data() { testdb::AddKindRows(); }
    void dateWritesOneDocumentPerHolder()
    {
        QFETCH(QString, kind);
        const Site *s = site(kind);
        QVERIFY(s);
        const QString out = outDir(QStringLiteral("eo_") + kind);
        const Run r = RunDocuments({QStringLiteral("--site"), s->dir, QStringLiteral("--date"), s->day.toString(QStringLiteral("yyyy/MM/dd")),
                                    QStringLiteral("--out"), out});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        // The event order's template is the first of its code list: EO01.docx, named after each booking.
        QStringList expected;
        for (const QString &code : s->holders)
            expected << code + QStringLiteral("EO01.docx");
        QStringList files = Documents(out, QStringLiteral("docx"));
        files.sort();
        expected.sort();
        QCOMPARE(files, expected);
        // A progress line per booking, and each document holds its own booking's values.
        for (const QString &code : s->holders) {
            QVERIFY2(r.lines.filter(QRegularExpression(QStringLiteral("^\\[\\d+/%1\\] %2 written: ").arg(s->holders.size()).arg(code))).size() == 1,
                     qPrintable(r.out));
            OoxmlPackage pkg;
            QVERIFY(pkg.load(QDir(out).filePath(code + QStringLiteral("EO01.docx"))));
            const QString body = QString::fromUtf8(pkg.part(QStringLiteral("word/document.xml")));
            QVERIFY2(body.contains(code), qPrintable(code));
            QVERIFY(!body.contains(QLatin1String("[RSVCODE]"), Qt::CaseInsensitive));
        }
        for (const QString &code : s->others)
            QVERIFY2(!r.out.contains(code), qPrintable(code));
    }

    // A booking the button refuses (a menu without dishes) is named with the button's reason, a
    // hostile customer name keeps its document in the output folder, the others are written.
    void failingBookingNamedOthersWritten_data() { testdb::AddKindRows(); }
    void failingBookingNamedOthersWritten()
    {
        QFETCH(QString, kind);
        const Site *s = site(kind);
        QVERIFY(s);
        QVERIFY(QDir::setCurrent(s->dir + QStringLiteral("/BIN")));
        DbConn c(QStringLiteral("menu_") + kind);
        QVERIFY(c.open(qmp::SiteBookingConnStr(s->dir)));
        const QString bare = s->holders[1], hostile = s->holders[2];
        // Every holder of the day but one gets the dishes of a booking that has some, the first
        // two as a combo heading (never printed) and its member.
        const QString source = c.scalar(QStringLiteral("SELECT MIN(RsvCode) FROM RSVTRITEM")).toString();
        QVERIFY(!source.isEmpty());
        for (const QString &code : s->holders) {
            c.exec(QStringLiteral("DELETE FROM RSVTRITEM WHERE RsvCode = ?"), {code});
            if (code == bare)
                continue;
            c.exec(QStringLiteral("INSERT INTO RSVTRITEM (RsvCode, ItemNo, ItemName, ItemType, ForeignName, KPtype, ItemCode, Remark, DscpName, FileDate)"
                                  " SELECT ?, ItemNo, ItemName, ItemType, ForeignName, KPtype, ItemCode, Remark, DscpName, FileDate"
                                  " FROM RSVTRITEM WHERE RsvCode = ?"),
                   {code, source});
            c.exec(QStringLiteral("UPDATE RSVTRITEM SET ItemType = 'S1', ItemName = ? WHERE RsvCode = ? AND ItemNo = 1"), {QStringLiteral("喜宴套餐"), code});
            c.exec(QStringLiteral("UPDATE RSVTRITEM SET ItemType = 'S2' WHERE RsvCode = ? AND ItemNo = 2"), {code});
        }
        c.exec(QStringLiteral("UPDATE RSVBOOK SET CorpName = ? WHERE RsvCode = ?"), {QStringLiteral("../../逃出/外面"), hostile});
        const QString out = outDir(QStringLiteral("menu_") + kind);
        const Run r = RunDocuments({QStringLiteral("--site"), s->dir, QStringLiteral("--date"), s->day.toString(QStringLiteral("yyyy/MM/dd")),
                                    QStringLiteral("--kind"), QStringLiteral("menu"), QStringLiteral("--out"), out});
        QVERIFY2(r.exitCode == 1, qPrintable(r.out));
        QCOMPARE(r.lines.filter(QStringLiteral(" FAILED: ")), QStringList{r.lines.filter(bare).value(0)});
        QVERIFY2(r.lines.filter(QStringLiteral("] ") + bare + QStringLiteral(" FAILED: 未建立菜單")).size() == 1, qPrintable(r.out));
        QCOMPARE(Documents(out, QStringLiteral("docx")).size(), s->holders.size() - 1);
        QCOMPARE(r.lines.filter(QStringLiteral(" written: ") + out + QLatin1Char('/')).size(), s->holders.size() - 1);
        // The menu holds the dishes, a combo member indented as the desk lists it.
        const QString hostileLine = r.lines.filter(QStringLiteral("] ") + hostile + QStringLiteral(" written: ")).value(0);
        const QString hostileFile = hostileLine.mid(hostileLine.indexOf(QStringLiteral("written: ")) + 9);
        QCOMPARE(QFileInfo(hostileFile).absolutePath(), out);
        OoxmlPackage pkg;
        QVERIFY(pkg.load(hostileFile));
        const QString body = QString::fromUtf8(pkg.part(QStringLiteral("word/document.xml")));
        const QString member = c.scalar(QStringLiteral("SELECT ItemName FROM RSVTRITEM WHERE RsvCode = ? AND ItemNo = 2"), {source}).toString().trimmed();
        QVERIFY2(body.contains(QStringLiteral("    ") + member), qPrintable(member));
        QVERIFY(!body.contains(QStringLiteral("喜宴套餐")));
        QVERIFY(!QFileInfo::exists(QFileInfo(out).absolutePath() + QStringLiteral("/逃出")));
        QVERIFY(!QFileInfo::exists(testdb::TempDir() + QStringLiteral("/逃出")));
    }

    // --booking writes that booking's document alone; a damaged template given with --template
    // is named with the reason, writes nothing and leaves an earlier document as it was.
    void bookingWritesOne_data() { testdb::AddKindRows(); }
    void bookingWritesOne()
    {
        QFETCH(QString, kind);
        const Site *s = site(kind);
        QVERIFY(s);
        const QString code = s->holders.last();
        const QString out = outDir(QStringLiteral("one_") + kind);
        Run r = RunDocuments({QStringLiteral("--site"), s->dir, QStringLiteral("--booking"), code, QStringLiteral("--out"), out});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{code + QStringLiteral("EO01.docx")});
        QVERIFY(r.out.contains(QStringLiteral("[1/1] ") + code + QStringLiteral(" written: ")));

        // The same booking with a damaged template of the same name in another folder.
        const QString bad = testdb::TempDir() + QStringLiteral("/bad_") + kind + QStringLiteral("/EO01.docx");
        QDir().mkpath(QFileInfo(bad).absolutePath());
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 not a package");
        f.close();
        const QString earlier = QDir(out).filePath(code + QStringLiteral("EO01.docx"));
        const QByteArray before = [&] { QFile e(earlier); e.open(QIODevice::ReadOnly); return e.readAll(); }();
        r = RunDocuments({QStringLiteral("--site"), s->dir, QStringLiteral("--booking"), code, QStringLiteral("--template"), bad,
                          QStringLiteral("--out"), out});
        QVERIFY2(r.exitCode == 1, qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("[1/1] ") + code + QStringLiteral(" FAILED: 範本檔無法開啟: ") + bad), qPrintable(r.out));
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{code + QStringLiteral("EO01.docx")});
        QFile e(earlier);
        QVERIFY(e.open(QIODevice::ReadOnly));
        QCOMPARE(e.readAll(), before);

        // A good template given by a path relative to where the command starts.
        const QString good = testdb::TempDir() + QStringLiteral("/good_") + kind;
        QDir().mkpath(good);
        QFile::remove(good + QStringLiteral("/EO01.docx"));
        QVERIFY(QFile::copy(s->dir + QStringLiteral("/DAT/EO01.docx"), good + QStringLiteral("/EO01.docx")));
        r = RunDocuments({QStringLiteral("--site"), s->dir, QStringLiteral("--booking"), code, QStringLiteral("--template"),
                          QStringLiteral("good_") + kind + QStringLiteral("/EO01.docx"), QStringLiteral("--out"), out},
                         testdb::TempDir());
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        QVERIFY(QFile::exists(QDir(out).filePath(code + QStringLiteral("EO01-1.docx"))));   // the earlier one kept as its backup

        // A booking that does not exist is named too.
        r = RunDocuments({QStringLiteral("--site"), s->dir, QStringLiteral("--booking"), QStringLiteral("209901-9999"),
                          QStringLiteral("--out"), out});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.contains(QStringLiteral("209901-9999 FAILED: 訂席編號不存在:209901-9999")), qPrintable(r.out));
    }

    // Wrong calls are refused before anything is read.
    void usageRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no out") << QStringList{QStringLiteral("--site"), QStringLiteral("/x"), QStringLiteral("--date"), QStringLiteral("2026/12/13")};
        QTest::newRow("date and booking") << QStringList{QStringLiteral("--site"), QStringLiteral("/x"), QStringLiteral("--date"),
                                                         QStringLiteral("2026/12/13"), QStringLiteral("--booking"), QStringLiteral("A"),
                                                         QStringLiteral("--out"), QStringLiteral("/tmp/x")};
        QTest::newRow("bad date") << QStringList{QStringLiteral("--site"), QStringLiteral("/x"), QStringLiteral("--date"), QStringLiteral("2026/13/40"),
                                                 QStringLiteral("--out"), QStringLiteral("/tmp/x")};
        QTest::newRow("bad kind") << QStringList{QStringLiteral("--site"), QStringLiteral("/x"), QStringLiteral("--date"), QStringLiteral("2026/12/13"),
                                                 QStringLiteral("--kind"), QStringLiteral("poster"), QStringLiteral("--out"), QStringLiteral("/tmp/x")};
    }
    void usageRefused()
    {
        QFETCH(QStringList, args);
        QCOMPARE(RunDocuments(args).exitCode, 64);
    }

    // --pdf: every document of the day becomes a PDF in one LibreOffice run.
    void pdfOfTheDay()
    {
        if (qmp::OfficeProgram().isEmpty()) {
            if (qEnvironmentVariable("QMP_TEST_REQUIRE_OFFICE") == u"1")
                QFAIL("LibreOffice is required (QMP_TEST_REQUIRE_OFFICE=1) but not installed");
            QSKIP("LibreOffice is not installed");
        }
        const Site *s = site(QStringLiteral("sqlite"));
        QVERIFY(s);
        const QString out = outDir(QStringLiteral("pdf"));
        const Run r = RunDocuments({QStringLiteral("--site"), s->dir, QStringLiteral("--date"), s->day.toString(QStringLiteral("yyyy/MM/dd")),
                                    QStringLiteral("--pdf"), QStringLiteral("--out"), out});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        const QStringList pdfs = Documents(out, QStringLiteral("pdf"));
        QCOMPARE(pdfs.size(), s->holders.size());
        for (const QString &pdf : pdfs) {
            QFile f(QDir(out).filePath(pdf));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.read(5) == "%PDF-");
        }
        QVERIFY2(r.out.contains(QStringLiteral("pdf: %1 of %1 documents in one LibreOffice run").arg(s->holders.size())), qPrintable(r.out));
        // Nothing of the conversion is left behind.
        QCOMPARE(QDir(out).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A LibreOffice that does not finish is stopped with everything it started.
    void hangingOfficeKilledWhole()
    {
        const QString bin = testdb::TempDir() + QStringLiteral("/fakeoffice");
        QDir().mkpath(bin);
        const QString pidFile = bin + QStringLiteral("/child.pid");
        QFile script(bin + QStringLiteral("/soffice"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nsleep 300 &\necho $! > '" + pidFile.toUtf8() + "'\nwait\n"));
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit() + ':' + path);
        QElapsedTimer t;
        t.start();
        QString error;
        const QStringList made = qmp::OfficeConvertAll({bin + QStringLiteral("/a.docx"), bin + QStringLiteral("/b.docx")}, QStringLiteral("pdf"),
                                                       bin + QStringLiteral("/out"), 1500, &error);
        qputenv("PATH", path);
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(made, (QStringList{QString(), QString()}));
        QVERIFY2(error.contains(QLatin1String("did not finish")), qPrintable(error));
        QFile pf(pidFile);
        QVERIFY(pf.open(QIODevice::ReadOnly));
        const pid_t child = pid_t(pf.readAll().trimmed().toLongLong());
        QVERIFY(child > 0);
        // The launcher's child is gone too (reaped by the system once killed).
        QTRY_VERIFY_WITH_TIMEOUT(!Running(child), 5000);
    }
};

QTEST_MAIN(tst_DocumentBatch)
#include "tst_documentbatch.moc"
