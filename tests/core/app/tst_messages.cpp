// Message texts, the activity log, the error file and its reporters, xxAPLOG.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "core/data/APLog.h"
#include "core/data/Messages.h"
#include "core/data/Schema.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Every test shares one temporary folder, which initTestCase sets as the program location and as
// the home of the error file, the log file and the message database.
class tst_messages : public QObject
{
    Q_OBJECT
    QString dir;
    // Records each box the code under test asks for (its icon, title and text) and counts beeps,
    // so tests can check what a user would have seen without any window appearing.
    ScriptedDialogs *dialogs = nullptr;

    // A missing or unreadable file reads as an empty array, so a check right after QFile::remove
    // sees nothing until the code under test writes again.
    QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void makeMsgDb(const QString &path)
    {
        DbConn c(QStringLiteral("mk"));
        QVERIFY(c.open(QStringLiteral("Provider=SQLite;Data Source=") + path, true));
        qmp::CreateSchema(c, qmp::SchemaSet::Message);
        // Placeholder 1 appears twice, so the substitution rows also show that every occurrence of
        // a placeholder is replaced, not only the first.
        c.exec(QStringLiteral("INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"), {QStringLiteral("Two"), QStringLiteral("A %%1 B %%2 C %%3 %%1")});
        // A row whose text is NULL shows how a message with no text comes out: an empty string,
        // not the message id.
        c.exec(QStringLiteral("INSERT INTO Msg (MsgID, MsgText) VALUES (?, NULL)"), {QStringLiteral("NullText")});
        c.exec(QStringLiteral("INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"), {QStringLiteral("ProgStopRun"), QStringLiteral("程式停止執行")});
    }

private slots:
    void initTestCase()
    {
        dir = testdb::TempDir();
        dialogs = InstallScriptedDialogs();
        // The program location is set before the message database is created, so InitMsgDB looks
        // for IDMSG.MDB in this same folder.
        qmp::SetProgramLocation(dir, QStringLiteral("QMP460"));
        gvErrFile = dir + QStringLiteral("/QMP460.ERR");
        gvLogFile = dir + QStringLiteral("/QMP460.LOG");
        makeMsgDb(dir + QStringLiteral("/IDMSG.MDB"));
    }

    void substitution_data()
    {
        QTest::addColumn<QString>("id");
        // The "-" marker lets a row leave out a middle value while still giving a later one.
        QTest::addColumn<QStringList>("args"); // "-" = not given
        QTest::addColumn<QString>("expected");
        // An id with no row in Msg comes back unchanged as the text.
        QTest::newRow("unknown id") << "NoSuchId" << QStringList{} << "NoSuchId";
        QTest::newRow("no values") << "Two" << QStringList{} << "A %%1 B %%2 C %%3 %%1";
        QTest::newRow("p1 only") << "Two" << QStringList{"x"} << "A x B %%2 C %%3 x";
        QTest::newRow("p1 p2") << "Two" << QStringList{"x", "y"} << "A x B y C %%3 x";
        QTest::newRow("all") << "Two" << QStringList{"x", "y", "z"} << "A x B y C z x";
        // Substitution stops at the first value not given: with value 1 missing, value 2 is not
        // used either, so the text keeps all of its placeholders.
        QTest::newRow("p2 without p1") << "Two" << QStringList{"-", "y"} << "A %%1 B %%2 C %%3 %%1";
        // Here value 1 is filled in and value 2 is missing, so value 3 is ignored and placeholders
        // 2 and 3 stay in the text.
        QTest::newRow("p3 without p2") << "Two" << QStringList{"x", "-", "z"} << "A x B %%2 C %%3 x";
        QTest::newRow("NULL text") << "NullText" << QStringList{"x"} << "";
        QTest::newRow("chinese") << "ProgStopRun" << QStringList{} << "程式停止執行";
    }
    void substitution()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        // Called in every row; calling InitMsgDB again while the database is already open is
        // expected to succeed.
        QVERIFY(InitMsgDB());
        // Maps index i to an empty OptStr when the row gives fewer values or marks that slot "-";
        // otherwise it yields the given text.
        auto arg = [&](int i) -> OptStr { return i < args.size() && args[i] != u"-" ? OptStr(args[i]) : std::nullopt; };
        // LocalMsg and IDMSG are both expected to return the same text for every row.
        QCOMPARE(LocalMsg(id, arg(0), arg(1), arg(2)), expected);
        QCOMPARE(IDMSG(id, arg(0), arg(1), arg(2)), expected);
    }

    void missingMessageDb()
    {
        QFile::remove(gvErrFile);
        dialogs->asked.clear();
        // Points the program at a folder without IDMSG.MDB, so the open fails and the path it
        // tried appears in the box.
        qmp::SetProgramLocation(dir + QStringLiteral("/nowhere"), QStringLiteral("QMP460"));
        QVERIFY(!InitMsgDB());
        // The location is restored before the checks below, because a failing QCOMPARE returns at
        // once and would otherwise leave the wrong folder for later tests.
        qmp::SetProgramLocation(dir, QStringLiteral("QMP460"));
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked[0].text, QStringLiteral("Error Open MSGDB:") + dir + QStringLiteral("/nowhere/IDMSG.MDB"));
        // While the message database is closed, both lookups return an empty string, and each one
        // writes a single error record naming its own procedure.
        QCOMPARE(LocalMsg(QStringLiteral("ProgStopRun")), QString());
        QCOMPARE(IDMSG(QStringLiteral("ProgStopRun")), QString());
        const QString err = QString::fromUtf8(readAll(gvErrFile));
        QCOMPARE(err.count(QStringLiteral("處理程序: (LocalMsg)")), 1);
        QCOMPARE(err.count(QStringLiteral("處理程序: (IDMSG)")), 1);
        // Reopens the database so the tests that follow have their message texts again.
        QVERIFY(InitMsgDB());
    }

    void errorRecordLayout()
    {
        // A fixed time makes the whole record text exact enough to compare.
        const QDateTime t(QDate(2026, 3, 5), QTime(14, 7, 9));
        // The record's lines are the time stamp (two-digit year), the procedure in brackets, the
        // code, the message label, and the message text indented five spaces. Every line ends in
        // CRLF, with an empty line closing the record. A non-negative code gets a space where the
        // minus sign would stand: 5 prints as " 5".
        QCOMPARE(qmp::ErrorRecord(QStringLiteral("InitGlobal"), QmpError(5, QStringLiteral("無效的程序呼叫")), t),
                 QStringLiteral("**記錄時間 - 26/03/05, 14:07:09 \r\n處理程序: (InitGlobal)\r\n執行錯誤, 代碼:  5\r\n訊息: \r\n"
                                "     無效的程序呼叫\r\n\r\n"));
        // A negative code such as an ADO error prints its minus sign in that place, with one space
        // after the label.
        QVERIFY(qmp::ErrorRecord(QStringLiteral("X"), QmpError(-2147217900, QStringLiteral("d")), t)
                    .contains(QStringLiteral("\r\n執行錯誤, 代碼: -2147217900\r\n")));
    }

    void reporters()
    {
        QFile::remove(gvErrFile);
        dialogs->asked.clear();
        dialogs->beeps = 0;
        // ErrLog only writes to the error file: no box and no beep.
        ErrLog(QStringLiteral("getParamValue"), QmpError(3021, QStringLiteral("no row")));
        QCOMPARE(dialogs->asked.size(), 0);
        QCOMPARE(dialogs->beeps, 0);
        // ErrMsg writes the same kind of record, then beeps once and shows a warning box whose
        // text starts with the procedure line.
        ErrMsg(QStringLiteral("fmQMP460_cmdSave_Click"), QmpError(13, QStringLiteral("型態不符合")));
        QCOMPARE(dialogs->beeps, 1);
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked[0].icon, DialogService::Icon::Warning);
        QVERIFY(dialogs->asked[0].text.startsWith(QStringLiteral("處理程序: (fmQMP460_cmdSave_Click)")));
        QVERIFY(dialogs->asked[0].text.contains(QStringLiteral("型態不符合")));
        // Records follow each other directly, each closed by an empty line.
        const QStringList records = QString::fromUtf8(readAll(gvErrFile)).split(QStringLiteral("\r\n\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(records.size(), 2);
        QVERIFY(records[0].startsWith(QStringLiteral("**記錄時間 - ")));
        QVERIFY(records[1].startsWith(QStringLiteral("**記錄時間 - ")));
        // The second record is the ErrMsg one, so its padded code 13 shows it was written after
        // the ErrLog record.
        QVERIFY(records[1].contains(QStringLiteral("代碼:  13")));
        // The guard reports through the chosen reporter and returns the fallback.
        const int r = qmp::Guard(QStringLiteral("Thrower"), Reporter::Log, []() -> int { throw QmpError(7, QStringLiteral("boom")); }, -1);
        QCOMPARE(r, -1);
        QVERIFY(QString::fromUtf8(readAll(gvErrFile)).contains(QStringLiteral("(Thrower)")));
    }

    void activityLog()
    {
        QFile::remove(gvLogFile);
        // Without a path, WriteLog appends to gvLogFile.
        WriteLog(QStringLiteral("連線失敗!"));
        WriteLog(QStringLiteral("second"), dir + QStringLiteral("/other.LOG"));
        const QByteArray log = readAll(gvLogFile);
        // The anchored pattern checks that the default log holds exactly one line in the form
        // "yyyy-MM-dd HH:mm:ss => text" followed by CRLF, so the line sent to other.LOG did not
        // also land here.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d => 連線失敗!\r\n$")).match(QString::fromUtf8(log)).hasMatch());
        QVERIFY(readAll(dir + QStringLiteral("/other.LOG")).endsWith(" => second\r\n"));
        // An unwritable log goes to the error file only.
        QFile::remove(gvErrFile);
        // The folder does not exist, so the append fails; WriteLog raises nothing and writes an
        // error record naming itself.
        WriteLog(QStringLiteral("x"), dir + QStringLiteral("/no/such/dir/a.LOG"));
        QVERIFY(readAll(gvErrFile).contains("(WriteLog)"));
    }

    // The activity log and the error file hold customers' names and phones: owner and group only;
    // the group (the site's users) may append, whatever the umask.
    void logFilesAreNotWorldReadable()
    {
        QFile::remove(gvLogFile);
        QFile::remove(gvErrFile);
        // The lines written here stand for personal data; only the permissions of the files they
        // create are checked.
        WriteLog(QStringLiteral("王先生 0912-345-678"));
        ErrLog(QStringLiteral("fmQMP460_cmdSave_Click"), QmpError(13, QStringLiteral("王先生")));
        for (const QString &f : {gvLogFile, gvErrFile}) {
            const QFile::Permissions p = QFile::permissions(f);
            // Owner and group must both be able to read and write, so another user of the site's
            // group can append to a file the first user created.
            QVERIFY2(p.testFlag(QFile::ReadOwner) && p.testFlag(QFile::WriteOwner) && p.testFlag(QFile::ReadGroup)
                         && p.testFlag(QFile::WriteGroup), qPrintable(f));
            // No permission bit at all for others.
            QVERIFY2(!(p & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)), qPrintable(f));
        }
    }

    // Two users of one machine on one site, set up as the README says (group qmp owns LOG, setgid):
    // the second user's failed login line lands in the log the first user's start created.
    void twoUsersShareTheLog()
    {
        // useradd, groupadd and the user switch in the child need root, so the test is skipped for
        // any other user.
        if (::geteuid() != 0)
            QSKIP("making operating-system users needs root (CI runs as root)");
        // The pid suffix, cut to five digits, keeps user and group names short and distinct
        // between runs on one machine.
        const QString tag = QStringLiteral("qt%1").arg(QCoreApplication::applicationPid() % 100000);
        const QString group = tag + QStringLiteral("g"), userA = tag + QStringLiteral("a"), userB = tag + QStringLiteral("b");
        auto run = [](const QString &prog, const QStringList &args) { return QProcess::execute(prog, args) == 0; };
        QVERIFY(run(QStringLiteral("groupadd"), {group}));
        // -M makes no home folder and -N no group of the user's own; both users have "users" as
        // primary group and the test group only as an extra group, so the log is reachable through
        // the extra group alone.
        const bool made = run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), QStringLiteral("users"),
                                                          QStringLiteral("-G"), group, userA})
                          && run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), QStringLiteral("users"),
                                                             QStringLiteral("-G"), group, userB});
        const QString log = testdb::TempDir() + QStringLiteral("/shared/LOG");
        QDir().mkpath(log);
        // The README's set-up: chgrp qmp LOG; chmod 2770 LOG (the path above it must be passable).
        run(QStringLiteral("chmod"), {QStringLiteral("o+x"), testdb::TempDir(), testdb::TempDir() + QStringLiteral("/shared")});
        // 2770 gives the folder the set-group-id bit, so files made inside belong to the test
        // group and not to the creator's primary group.
        const bool setUp = made && run(QStringLiteral("chgrp"), {group, log}) && run(QStringLiteral("chmod"), {QStringLiteral("2770"), log});
        // Each user appends a line in a process of its own, under a umask of 022 as a desktop gives.
        auto logAs = [&](const QString &user, const QString &line) {
            const passwd *pw = getpwnam(qPrintable(user));
            if (!pw)
                return false;
            const uid_t uid = pw->pw_uid;
            const gid_t gid = pw->pw_gid;
            const pid_t child = fork();
            if (child == 0) {
                ::umask(022);
                // The order matters: supplementary groups and the gid must be set while the
                // process is still root, because after setuid it can no longer change them. Exit
                // code 3 marks a failed switch.
                if (initgroups(qPrintable(user), gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                    _exit(3);
                WriteLog(line, log + QStringLiteral("/QMP460.LOG"));
                // Exit code 4 means WriteLog left the log empty; 0 means the line was written.
                _exit(QFile(log + QStringLiteral("/QMP460.LOG")).size() > 0 ? 0 : 4);
            }
            int status = 0;
            waitpid(child, &status, 0);
            // Only a normal exit with code 0 counts as success; a crash or any other code makes
            // the step fail.
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        };
        const bool a = setUp && logAs(userA, QStringLiteral("啟動 QMP460: sales1 (SALES)"));
        // User B runs after A, so B's line must be appended to the file that A's process created.
        const bool b = setUp && logAs(userB, QStringLiteral("登入失敗: sales2"));
        const QByteArray text = readAll(log + QStringLiteral("/QMP460.LOG"));
        // Users and group are removed before any QVERIFY, so a failed check cannot leave them on
        // the machine.
        run(QStringLiteral("userdel"), {userA});
        run(QStringLiteral("userdel"), {userB});
        run(QStringLiteral("groupdel"), {group});
        QVERIFY(setUp);
        QVERIFY(a);
        QVERIFY(b);
        QVERIFY(text.contains("啟動 QMP460: sales1"));
        QVERIFY(text.contains("登入失敗: sales2"));
    }

    // The activity row goes to the connection given, stamped by that database's own clock.
    void apLogOnAnotherConnection_data() { testdb::AddKindRows(); }
    void apLogOnAnotherConnection()
    {
        QFETCH(QString, kind);
        // Runs only when a PostgreSQL test server is configured or required.
        if (qEnvironmentVariableIsEmpty("QMP_TEST_PG") && qEnvironmentVariable("QMP_TEST_REQUIRE_PG") != u"1")
            QSKIP("no PostgreSQL test server");
        // The booking connection of the other kind, so that its clock expression would not do.
        QMP_OPEN_DB(kind == u"pg" ? QStringLiteral("sqlite") : QStringLiteral("pg"));
        DbConn other(QStringLiteral("aplog_other"));
        QVERIFY(other.open(testdb::NewDatabase(kind), true));
        qmp::CreateSchema(other, qmp::SchemaSet::Booking);
        gvUserID = QStringLiteral("sales2");
        QFile::remove(gvErrFile);
        WriteAPLog(other, QStringLiteral("QMP460"), QStringLiteral("202608-0002"), QStringLiteral("刪除"), QStringLiteral("r"));
        // A failed insert would only show up as an error record, since WriteAPLog raises nothing.
        QVERIFY(!readAll(gvErrFile).contains("(WriteAPLog)"));
        QSqlQuery q = other.query(QStringLiteral("SELECT UserID, ActionID, Remark, FileDate FROM xxAPLOG"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("sales2"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("202608-0002"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("r"));
        // FileDate comes from the database, and on either kind it must read back as a valid
        // date-time.
        QVERIFY(qmp::ToDateTime(q.value(3)).isValid());
        QVERIFY(!q.next());
        // The global connection stays untouched: the row went only to the connection that was
        // given.
        QCOMPARE(gvCnn.scalar(QStringLiteral("SELECT count(*) FROM xxAPLOG")).toInt(), 0);
    }

    void apLog_data() { testdb::AddKindRows(); }
    void apLog()
    {
        QFETCH(QString, kind);
        QMP_OPEN_DB(kind);
        gvUserID = QStringLiteral("sales1");
        gvWorkstation = QStringLiteral("WS-01");
        // Given without a remark, the row stores NULL in Remark, not an empty string.
        WriteAPLog(gvCnn, QStringLiteral("QMP460"), QStringLiteral("202608-0001"), QStringLiteral("新增"));
        // The remark holds an apostrophe, a semicolon and an arrow, and it must come back
        // unchanged.
        WriteAPLog(gvCnn, QStringLiteral("QMP460"), QStringLiteral("202608-0001"), QStringLiteral("修改"), QStringLiteral("桌數 10 -> 12; it's"));
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate FROM xxAPLOG ORDER BY RNo"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("sales1"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("WS-01"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("新增"));
        QVERIFY(q.value(5).isNull());
        QVERIFY(qmp::ToDateTime(q.value(6)).isValid());
        QVERIFY(q.next());
        QCOMPARE(q.value(5).toString(), QStringLiteral("桌數 10 -> 12; it's"));
        // Releases the open result set before the table is dropped below.
        q = QSqlQuery();
        // A failed insert is logged, not raised.
        QFile::remove(gvErrFile);
        QMP_REQUIRE_THROWAWAY(gvCnn);
        // With xxAPLOG gone, the next WriteAPLog insert fails.
        gvCnn.exec(QStringLiteral("DROP TABLE xxAPLOG"));
        WriteAPLog(gvCnn, QStringLiteral("QMP460"), QStringLiteral("x"), QStringLiteral("y"));
        // The failure is reported as an error record naming WriteAPLog, and the test goes on
        // without an exception.
        QVERIFY(readAll(gvErrFile).contains("(WriteAPLog)"));
    }
};

QTEST_GUILESS_MAIN(tst_messages)
#include "tst_messages.moc"
