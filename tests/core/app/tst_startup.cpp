// Start-up settings: INI reading and writing, the globals of InitGlobal, log
// trimming, the per-user store, the one-instance lock and system parameters.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/app/Startup.h"
#include "core/app/SingleInstance.h"
#include "TestSupport.h"
#include "core/base/UserSettings.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <QStandardPaths>
#include <sys/file.h>
#include <unistd.h>

// Every test shares one temporary folder made in initTestCase; init runs before each test and
// restores the globals and the program location, so a test that moves the program folder or
// changes a global such as gvIniFile does not leak into the next one.
class tst_startup : public QObject
{
    Q_OBJECT
    QString dir;

    // QVERIFY inside this helper returns only from the helper, so a failed open is recorded
    // against the running test but the caller still carries on with its next step.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // Truncate matters because several tests rewrite the same path: a shorter write would
        // otherwise keep the tail of the old bytes, and the log-size rows depend on the exact byte
        // count.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        dir = testdb::TempDir();
        InstallScriptedDialogs();
        qputenv("QMP_SETTINGS", (dir + QStringLiteral("/user/settings.ini")).toUtf8());
    }
    void init()
    {
        qmp::ResetGlobals();
        // The log and error file names are built from the program name given here: QMP460 gives
        // QMP460.LOG and QMP460.ERR in the checks below.
        qmp::SetProgramLocation(dir, QStringLiteral("QMP460"));
    }

    void readIni()
    {
        const QString ini = dir + QStringLiteral("/read.ini");
        // The same key under [Other] must be ignored; the section [param] and key custname are in
        // lower case and the value is padded with spaces, so the lookup of PARAM/CustName shows
        // that both names match without regard to case and that the value is trimmed. Lines end in
        // CRLF here.
        writeFile(ini, "; comment\r\n[Other]\r\nCustName=wrong\r\n[param]\r\ncustname = 晴川飯店 \r\nQuoted=\"a b\"\r\n"
                       "Long=" + QByteArray(200, 'x') + "\r\nEmpty=\r\n");
        QCOMPARE(ReadINI(ini, "PARAM", "CustName"), QStringLiteral("晴川飯店"));
        QCOMPARE(ReadINI(ini, "PARAM", "Quoted"), QStringLiteral("a b"));
        // The 200-character value comes back cut to its first 127 characters.
        QCOMPARE(ReadINI(ini, "PARAM", "Long").size(), 127);
        // An empty value, a missing key and a missing file all give an empty string rather than an
        // error.
        QCOMPARE(ReadINI(ini, "PARAM", "Empty"), QString());
        QCOMPARE(ReadINI(ini, "PARAM", "Missing"), QString());
        QCOMPARE(ReadINI(dir + QStringLiteral("/nofile.ini"), "PARAM", "CustName"), QString());
        // Any bytes at all: no crash, readable keys still found.
        QByteArray junk;
        // 7919 is odd, so each run of 256 steps of i hits every byte value once, NUL, CR, LF and
        // square brackets included; 4096 bytes make 16 such runs.
        for (int i = 0; i < 4096; ++i) junk += char((i * 7919) & 0xFF);
        // The readable section sits between two junk blocks and uses bare LF endings, unlike the
        // CRLF file above.
        writeFile(ini, junk + "\n[PARAM]\nDateSep=-\n" + junk);
        QCOMPARE(ReadINI(ini, "PARAM", "DateSep"), QStringLiteral("-"));
    }

    void writeIniKeepsOtherLines()
    {
        const QString ini = dir + QStringLiteral("/write.ini");
        // The file starts with a comment line between two sections, which must survive every
        // rewrite below.
        writeFile(ini, "[PARAM]\r\nA=1\r\n; keep me\r\n[X]\r\nB=2\r\n");
        // Section and key are given in lower case, yet the existing A under [PARAM] is replaced
        // rather than a second key added, as the read of PARAM/A below shows.
        QVERIFY(WriteINI(ini, "param", "a", "新值"));
        // A key new to an existing section; the last check shows it is written inside [PARAM],
        // before the [X] header, not at the end of the file.
        QVERIFY(WriteINI(ini, "PARAM", "C", "3"));
        // A section that does not exist yet is added together with its key.
        QVERIFY(WriteINI(ini, "NEW", "D", "4"));
        QCOMPARE(ReadINI(ini, "PARAM", "A"), QStringLiteral("新值"));
        QCOMPARE(ReadINI(ini, "PARAM", "C"), QStringLiteral("3"));
        QCOMPARE(ReadINI(ini, "X", "B"), QStringLiteral("2"));
        QCOMPARE(ReadINI(ini, "NEW", "D"), QStringLiteral("4"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("; keep me"));
        QVERIFY(text.indexOf("C=3") < text.indexOf("[X]"));
    }

    void initGlobalDefaultsAndPaths()
    {
        const QString ini = dir + QStringLiteral("/IDPARAM.INI");
        // DefUserID is present but empty, so the user ID falls back to the USER environment
        // variable.
        writeFile(ini, "[PARAM]\r\nCustName=晴川國際大飯店\r\nDefUserID=\r\n");
        const QByteArray oldUser = qgetenv("USER");
        // gvUserID keeps only the first 20 of these characters, as the check below shows.
        qputenv("USER", "abcdefghijklmnopqrstuvwxy"); // 25 characters
        InitGlobal(QStringLiteral("IDPARAM.INI"), dir);
        // USER is restored before any check, because a failing QCOMPARE returns at once and would
        // leave the changed value for later tests.
        qputenv("USER", oldUser);
        QCOMPARE(gvCustName, QStringLiteral("晴川國際大飯店"));
        // Calendar, DateSep and AmtFmt are absent from this INI, so these three checks show the
        // defaults.
        QCOMPARE(gvCalendar, QStringLiteral("YYYY/MM/DD"));
        QCOMPARE(gvDateSep, QStringLiteral("/"));
        QCOMPARE(gvAmtFmt, QStringLiteral("#,##0"));
        QCOMPARE(gvUserID, QStringLiteral("abcdefghijklmnopqrst"));
        QCOMPARE(gvDateQuote, QStringLiteral("'"));
        QVERIFY(!gvWorkstation.isEmpty());
        // With a folder passed, the INI path is that folder plus the name, and the log and error
        // files are named after the program in the same folder.
        QCOMPARE(gvIniFile, dir + QStringLiteral("/IDPARAM.INI"));
        QCOMPARE(gvLogFile, dir + QStringLiteral("/QMP460.LOG"));
        QCOMPARE(gvErrFile, dir + QStringLiteral("/QMP460.ERR"));

        writeFile(ini, "[PARAM]\r\nDefUserID=sales1\r\nCalendar=EEE/MM/DD\r\nDateSep=-\r\nAmtFmt=#0\r\n");
        const QString bin = dir + QStringLiteral("/site/BIN");
        QVERIFY(QDir().mkpath(bin));
        // Without a folder argument the paths come from the program location: the INI from the DAT
        // folder beside BIN and the log from the LOG folder beside it. The INI path is formed even
        // though no file exists there.
        qmp::SetProgramLocation(bin, QStringLiteral("QMP460"));
        InitGlobal(QStringLiteral("IDPARAM.INI"));
        QCOMPARE(gvIniFile, bin + QStringLiteral("/../DAT/IDPARAM.INI"));
        QCOMPARE(gvLogFile, bin + QStringLiteral("/../LOG/QMP460.LOG"));
        QVERIFY(QFileInfo(dir + QStringLiteral("/site/LOG")).isDir()); // made when missing
        // Back to the temporary folder, so the rewritten INI with every key set is the one read.
        qmp::SetProgramLocation(dir, QStringLiteral("QMP460"));
        InitGlobal(QStringLiteral("IDPARAM.INI"), dir);
        QCOMPARE(gvUserID, QStringLiteral("sales1"));
        QCOMPARE(gvCalendar, QStringLiteral("EEE/MM/DD"));
        QCOMPARE(gvDateSep, QStringLiteral("-"));
        QCOMPARE(gvAmtFmt, QStringLiteral("#0"));
    }

    void logTrimming_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        // 102400 bytes is the boundary: a log or error file of exactly that size is kept, and one
        // byte more makes InitGlobal delete it.
        QTest::newRow("102400 stays") << 102400 << true;
        QTest::newRow("102401 goes") << 102401 << false;
    }
    void logTrimming()
    {
        QFETCH(int, size);
        QFETCH(bool, kept);
        writeFile(dir + QStringLiteral("/QMP460.LOG"), QByteArray(size, 'a'));
        writeFile(dir + QStringLiteral("/QMP460.ERR"), QByteArray(size, 'b'));
        InitGlobal(QStringLiteral("IDPARAM.INI"), dir);
        QCOMPARE(QFile::exists(dir + QStringLiteral("/QMP460.LOG")), kept);
        QCOMPARE(QFile::exists(dir + QStringLiteral("/QMP460.ERR")), kept);
    }

    void userSettingsArePrivate()
    {
        // Three names locate a value; a value full of semicolons, commas and equals signs must
        // come back unchanged.
        QVERIFY(SaveSetting("SYS", "ID", "UserID", "sales1"));
        QVERIFY(SaveSetting("QX_VEN", "ADOCntStr", "QMP", "Provider=SQLite;Data Source=a,b.db"));
        QCOMPARE(GetSetting("SYS", "ID", "UserID"), QStringLiteral("sales1"));
        QCOMPARE(GetSetting("QX_VEN", "ADOCntStr", "QMP"), QStringLiteral("Provider=SQLite;Data Source=a,b.db"));
        // The fourth argument is returned when nothing is stored under those names.
        QCOMPARE(GetSetting("SYS", "ID", "GrpID", "none"), QStringLiteral("none"));
        // Saving an empty value is not the same as deleting it: the later read returns the empty
        // string, not the default.
        QVERIFY(SaveSetting("SYS", "ID", "UserID", ""));
        QCOMPARE(GetSetting("SYS", "ID", "UserID", "none"), QString());
        // The store is readable by its owner, and group and others have neither read nor write
        // permission.
        const auto perms = QFile::permissions(qmp::UserSettingsFile());
        QVERIFY(perms & QFile::ReadOwner);
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
    }

    // A release build (the default, as the tests are built) never runs as a development run;
    // a development build does only where the INI names the development database.
    void developmentRunNeedsTheBuild_data()
    {
        QTest::addColumn<QByteArray>("devrun");
        QTest::addColumn<QString>("gcnt");
        QTest::newRow("QMP_DEVRUN and GCNT") << QByteArray("1") << "Provider=SQLite;Data Source=dev.db";
        QTest::newRow("QMP_DEVRUN, no GCNT") << QByteArray("1") << "";
        QTest::newRow("QMP_DEVRUN other than 1") << QByteArray("yes") << "Provider=SQLite;Data Source=dev.db";
        QTest::newRow("GCNT only") << QByteArray() << "Provider=SQLite;Data Source=dev.db";
    }
    void developmentRunNeedsTheBuild()
    {
        QFETCH(QByteArray, devrun);
        QFETCH(QString, gcnt);
        // ChkDevEnv reads GCNT from the file named by gvIniFile, so the global is pointed at a
        // file written for this row.
        gvIniFile = dir + QStringLiteral("/dev.ini");
        // A GCNT line is written even when empty, so the empty row tests an empty value rather
        // than a missing key.
        writeFile(gvIniFile, "[PARAM]\r\nGCNT=" + gcnt.toUtf8() + "\r\n");
        if (devrun.isEmpty())
            qunsetenv("QMP_DEVRUN");
        else
            qputenv("QMP_DEVRUN", devrun);
        // QMP_DEVRUN is unset right after the call and before the compare, so a failing row cannot
        // leave it set for the next one.
        const bool dev = ChkDevEnv();
        qunsetenv("QMP_DEVRUN");
        // Only the exact value 1 counts, and GCNT must be non-empty as well; in a release build
        // the expected result is false for every row.
        QCOMPARE(dev, qmp::IsDevBuild() && devrun == "1" && !gcnt.isEmpty());
    }

    // One copy per user and site, locked in the user's private runtime folder.
    void oneInstance()
    {
        const QString siteA = dir + QStringLiteral("/siteA/BIN"), siteB = dir + QStringLiteral("/siteB/BIN");
        // Held through a pointer so the lock can be dropped in the middle of the test with reset.
        auto first = std::make_unique<qmp::SingleInstance>(QStringLiteral("QMPTEST"), siteA);
        QVERIFY2(first->acquired(), qPrintable(first->error()));
        // The lock file sits under the per-user runtime folder given by QStandardPaths.
        QVERIFY(first->path().startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/')));
        qmp::SingleInstance second(QStringLiteral("QMPTEST"), siteA);
        QVERIFY(!second.acquired());
        // A lock held by another copy is told apart from a failure: heldElsewhere is true and the
        // error text stays empty.
        QVERIFY(second.heldElsewhere());
        QVERIFY(second.error().isEmpty());
        // Another site of the same user is another desk.
        qmp::SingleInstance otherSite(QStringLiteral("QMPTEST"), siteB);
        QVERIFY(otherSite.acquired());
        // Destroying the first holder frees the lock, so a third copy for the same site gets it.
        first.reset();
        qmp::SingleInstance third(QStringLiteral("QMPTEST"), siteA);
        QVERIFY(third.acquired());
    }

    // A lock file another user planted in /tmp under the name the desk once used, held open and
    // locked, changes nothing; a lock that cannot be opened is reported, not taken for a second copy.
    void plantedLocksChangeNothing()
    {
        const QString site = dir + QStringLiteral("/siteC/BIN");
        // Two names in the temporary area that another user could create; the user id is part of
        // the first one.
        for (const QString &planted : {QStringLiteral("/tmp/qmptest-%1.lock").arg(getuid()),
                                       QDir::tempPath() + QStringLiteral("/qmptest.lock")}) {
            QFile f(planted);
            // Only a file this process can open is locked here; the result of flock is not looked
            // at.
            if (f.open(QIODevice::ReadWrite)) {
                ::flock(f.handle(), LOCK_EX | LOCK_NB);
                qmp::SingleInstance desk(QStringLiteral("QMPTEST"), site);
                QVERIFY2(desk.acquired(), qPrintable(desk.error()));
                // The desk takes its own lock, not one of the planted paths.
                QVERIFY(!desk.path().startsWith(QStringLiteral("/tmp/qmptest")));
                f.close();
                f.remove();
            }
        }
        QString path;
        {
            qmp::SingleInstance probe(QStringLiteral("QMPTEST"), site);
            path = probe.path();
        }
        QVERIFY(QFile::remove(path));
        // QFile::link turns path into a symbolic link to a file that does not exist.
        QVERIFY(QFile::link(dir + QStringLiteral("/elsewhere.lock"), path));   // a link is never followed
        qmp::SingleInstance blocked(QStringLiteral("QMPTEST"), site);
        QVERIFY(!blocked.acquired());
        // Unlike a second copy, this refusal carries error text and heldElsewhere is false.
        QVERIFY(!blocked.heldElsewhere());
        QVERIFY(!blocked.error().isEmpty());
        // Opening the lock did not create the link's target.
        QVERIFY(!QFile::exists(dir + QStringLiteral("/elsewhere.lock")));
        QFile::remove(path);
    }

    void params_data() { testdb::AddKindRows(); }
    void params()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        gvErrFile = dir + QStringLiteral("/params.ERR");
        // Two rows whose values are NULL and empty.
        gvCnn.exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('NullOne', NULL), ('EmptyOne', '')"));
        QString v = QStringLiteral("keep");
        // A missing id returns false and leaves the output untouched.
        QVERIFY(!getParamValue(QStringLiteral("Missing"), v));
        QCOMPARE(v, QStringLiteral("keep"));
        // A NULL value also returns false, but clears the output.
        QVERIFY(!getParamValue(QStringLiteral("NullOne"), v));
        QCOMPARE(v, QString());
        v = QStringLiteral("keep");
        // An empty value counts as not found too.
        QVERIFY(!getParamValue(QStringLiteral("EmptyOne"), v));

        // A new id is inserted with FileDate; an existing one gets ParamValue and UpdDate only.
        QVERIFY(SetParamValue(QStringLiteral("CustApp"), QStringLiteral(" WEDDING ")));
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT ParamValue, FileDate, UpdDate FROM xxPARAM WHERE ParamID = ?"), {QStringLiteral("CustApp")});
        QVERIFY(q.next());
        // On insert the value is trimmed of its spaces, FileDate is set and UpdDate stays NULL.
        QCOMPARE(q.value(0).toString(), QStringLiteral("WEDDING"));
        const QDateTime created = qmp::ToDateTime(q.value(1));
        QVERIFY(created.isValid());
        QVERIFY(q.value(2).isNull());
        // The id is compared without regard to letter case: one row for both spellings.
        QVERIFY(SetParamValue(QStringLiteral("CUSTAPP"), QStringLiteral("O'Brien")));
        // Looked up with a third spelling, the table still holds only one row for the id.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM xxPARAM WHERE ParamID = ?"), {QStringLiteral("custapp")}).toInt(), 1);
        QVERIFY(getParamValue(QStringLiteral("CustApp"), v));
        QCOMPARE(v, QStringLiteral("O'Brien"));
        q = gvCnn.query(QStringLiteral("SELECT FileDate, UpdDate FROM xxPARAM WHERE ParamID = ?"), {QStringLiteral("CustApp")});
        QVERIFY(q.next());
        // The second call leaves FileDate as it was and sets UpdDate.
        QCOMPARE(qmp::ToDateTime(q.value(0)), created);
        QVERIFY(qmp::ToDateTime(q.value(1)).isValid());
    }
};

QTEST_GUILESS_MAIN(tst_startup)
#include "tst_startup.moc"
