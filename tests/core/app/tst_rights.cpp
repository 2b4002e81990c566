// Users, rights and passwords: scrambling, the stored password hashes and the
// upgrade of old stored forms, the start-up rights check with its refusal texts,
// the launcher's login with its slow-down after failures, the supervisor check
// and the upkeep of users and rights.
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/app/LoginTicket.h"
#include "core/data/Messages.h"
#include "core/app/Passwords.h"
#include "core/app/Rights.h"
#include "core/data/Schema.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include "core/base/UserSettings.h"
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QTest>

namespace {
// Joins the refusal reason to the stop text in the boxes checked below.
const QString kCrLf = QStringLiteral("\r\n");

// A clock that the waiting after a failed login moves on, instead of sleeping.
struct FakeClock
{
    // Every test starts its clock at the same fixed moment.
    QDateTime t{QDate(2024, 3, 1), QTime(9, 0)};
    qmp::LoginPolicy policy()
    {
        qmp::LoginPolicy p;
        p.now = [this] { return t; };
        // Waiting only moves the fake time on, so the delays after failed logins cost no real time
        // and lock windows are measured in this clock.
        p.sleep = [this](int ms) { t = t.addMSecs(ms); };
        return p;
    }
};

// With oldForm set, the password is stored in the PwdEncode form; otherwise it is stored as a hash
// with 1000 iterations.
struct User { const char *id, *group, *pwd; bool oldForm; };
// Fast hashes (few iterations) keep wrong tries cheap; right ones are upgraded to the full count.
const User kUsers[] = {
    {"sales1", "SALES", "sales460", false}, {"view1", "VIEW", "view460", false}, {"guest1", "GUEST", "guest", false},
    {"QXVEN", "VIEW", "qx", false},         {"nulls1", "NULLS", "n", false},     {"old1", "SALES", "舊密碼ab", true},
    {"boss", "ADMIN", "boss460", false},    {"bossk", "ADMINK", "bossk460", true}, {"fake", "admin", "fake460", false},
    {"nopw1", "SALES", "", true},   // an old database's empty password
};
}

class tst_rights : public QObject
{
    Q_OBJECT
    QString dir;
    ScriptedDialogs *dialogs = nullptr;

    // A rights database of the kind with the users above and their groups' rights.
    QString makeRightsDb(const QString &kind)
    {
        // An empty result means that kind of database is not available; callers check it with
        // QVERIFY.
        const QString cs = testdb::NewDatabase(kind);
        if (cs.isEmpty())
            return {};
        DbConn c(QStringLiteral("mkrights"));
        if (!c.open(cs, true))
            return {};
        qmp::CreateSchema(c, qmp::SchemaSet::Rights);
        // All users and rights go in under one commit.
        DbTransaction tx(c);
        for (const User &u : kUsers)
            c.exec(QStringLiteral("INSERT INTO ID_User (UserID, UserPwd, GrpID, UserName) VALUES (?, ?, ?, ?)"),
                   {QString::fromUtf8(u.id), u.oldForm ? PwdEncode(QString::fromUtf8(u.pwd)) : qmp::HashPassword(QString::fromUtf8(u.pwd), 1000),
                    QString::fromUtf8(u.group), QStringLiteral("名字")});
        // Columns: group, program, then the R, A, D, U, Q and P flags. SALES has an empty RFlag
        // for QMP160 and "N" for QMP999, which the run-right and program-list tests rely on.
        const char *rights[][8] = {
            {"SALES", "QMP460", "Y", "Y", "N", "Y", "Y", "Y"}, {"VIEW", "QMP460", "Y", "N", "N", "N", "Y", "Y"},
            {"GUEST", "QMP460", "N", "Y", "Y", "Y", "Y", "Y"}, {"SALES", "QMP160", "", "N", "N", "N", "N", "N"},
            {"SALES", "QMP999", "N", "Y", "Y", "Y", "Y", "Y"},
        };
        for (const auto &r : rights) {
            QVariantList v;
            for (const char *s : r)
                v << QString::fromLatin1(s);
            c.exec(QStringLiteral("INSERT INTO ID_Right (GrpID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"), v);
        }
        // The NULLS group's row leaves every flag NULL.
        c.exec(QStringLiteral("INSERT INTO ID_Right (GrpID, ProgID) VALUES ('NULLS', 'QMP460')"));
        tx.commit();
        return cs;
    }

    // One rights database per kind for the tests that only read it.
    QHash<QString, QString> shared;
    // Built once per kind and then reused, so only tests that do not change the database may use
    // it; tests that change it call makeRightsDb.
    QString sharedRightsDb(const QString &kind)
    {
        if (!shared.contains(kind))
            shared[kind] = makeRightsDb(kind);
        return shared[kind];
    }

    // The launcher's hand-off after a login of user (none: empty): the site's INI names the
    // rights database, a ticket for prog on this workstation is drawn there, its token is
    // left in the store.
    QString launch(const QString &menuCnt, const QString &user, const QString &prog = QStringLiteral("QMP460"),
                   int validSeconds = qmp::kLoginTicketSeconds, const QString &workstation = qmp::TicketWorkstation())
    {
        // The site INI now names this rights database, whether or not a ticket is drawn.
        WriteINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("IDMENUCNT"), menuCnt);
        QString token;
        // With no user, no ticket is drawn and an empty token is stored, as after a start without
        // the launcher.
        if (!user.isEmpty()) {
            DbConn c(QStringLiteral("launcher"));
            // If the rights database cannot be opened, no ticket is drawn and the token stays
            // empty.
            if (c.open(menuCnt))
                token = qmp::IssueLoginTicket(c, user, prog, workstation, validSeconds);
        }
        SaveSetting("SYS", "ID", "Ticket", token);
        SaveSetting("SYS", "ID", "IDMENUCNTSTR", menuCnt);
        return token;
    }

    QString storedPwd(DbConn &c, const QString &user)
    {
        return c.scalar(QStringLiteral("SELECT UserPwd FROM ID_User WHERE UserID = ?"), {user}).toString();
    }

private slots:
    void initTestCase()
    {
        // Before the test lowers the count, the default iteration count must be the constant, and
        // that constant at least 600000.
        QCOMPARE(qmp::PwdIterations(), qmp::kPwdIterations);
        QVERIFY(qmp::kPwdIterations >= 600000);
        // New hashes with few iterations keep the test fast; hashForm checks the full count.
        qmp::SetPwdIterations(2000);
        dir = testdb::TempDir();
        dialogs = InstallScriptedDialogs();
        qputenv("QMP_SETTINGS", (dir + QStringLiteral("/user/settings.ini")).toUtf8());
        // QMP_DEVRUN is cleared so only developmentRun, which sets it itself, sees it.
        qunsetenv("QMP_DEVRUN");
        // The message texts the refusals show.
        DbConn m(QStringLiteral("mkmsg"));
        QVERIFY(m.open(QStringLiteral("Provider=SQLite;Data Source=") + dir + QStringLiteral("/IDMSG.MDB"), true));
        qmp::CreateSchema(m, qmp::SchemaSet::Message);
        // The refusal texts compared in the tests below come from these rows.
        const char *texts[][2] = {{"ProgStopRun", "程式停止執行"}, {"ErrorNoUserRec", "找不到使用者資料"},
                                  {"ErrorNoRightRec", "沒有權限資料"}, {"ErrorNoRunRight", "沒有執行權限"},
                                  {"Connect_IDMENU_Fail", "無法連線到權限資料庫!"}};
        for (const auto &t : texts)
            m.exec(QStringLiteral("INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"), {QString::fromUtf8(t[0]), QString::fromUtf8(t[1])});
    }
    void init()
    {
        // Globals, program location, INI path, message database and recorded boxes are reset
        // before each test, so no test sees what another one left.
        qmp::ResetGlobals();
        qmp::SetProgramLocation(dir, QStringLiteral("QMP460"));
        gvIniFile = dir + QStringLiteral("/IDPARAM.INI");
        QVERIFY(InitMsgDB());
        dialogs->asked.clear();
    }

    // ---- scrambling ------------------------------------------------------------------

    void encryptTwiceGivesTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("ascii") << "sales460" << "QX_VEN";
        QTest::newRow("longer than key") << "a much longer secret than the key" << "QX_VEN";
        QTest::newRow("chinese") << "資料庫密碼" << "QX_VEN";
        QTest::newRow("key char equals text char") << "QQQ" << "Q";
        QTest::newRow("empty") << "" << "QX_VEN";
    }
    void encryptTwiceGivesTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        // Encrypt applied twice with the same key must give the text back, as the last check
        // shows.
        const QString once = Encrypt(text, key);
        // Empty text stays empty, so the scrambled form is required to differ only for non-empty
        // text.
        if (!text.isEmpty())
            QVERIFY(once != text);
        QCOMPARE(Encrypt(once, key), text);
    }

    void pwdEncodeForm_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("stored");
        // 'a'^'Q' = 0x30, 'b'^'X' = 0x3A; low byte first, "00" high byte for codes below 256.
        QTest::newRow("two ascii") << "ab" << "30003A00";
        // Key "QX_VEN" has six characters, and each character of the text XORed with itself gives
        // 0; the seventh character "Q" wraps to the key's first one. That makes 7 codes of 4 hex
        // digits, 28 zeros in all.
        QTest::newRow("key wraps") << "QX_VENQ" << "000000000000" "00000000" "0000" "0000";
        // U+4E2D ^ 'Q' = 0x4E7C: low byte 7C, then 4E.
        QTest::newRow("chinese") << "中" << "7C4E";
        // An empty password gives an empty stored form.
        QTest::newRow("empty") << "" << "";
    }
    void pwdEncodeForm()
    {
        QFETCH(QString, password);
        QFETCH(QString, stored);
        QCOMPARE(PwdEncode(password), stored);
    }

    // ---- stored password hashes -----------------------------------------------------------

    void hashForm()
    {
        // Asks explicitly for the full iteration count, the one the stored form must carry.
        const QString h = qmp::HashPassword(QStringLiteral("sales460"), qmp::kPwdIterations);
        // Stored form: scheme, iteration count, base64 salt and base64 hash, separated by "$".
        const QStringList parts = h.split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
        QCOMPARE(parts[1].toInt(), qmp::kPwdIterations);
        // Without a count, HashPassword uses the current PwdIterations(), 2000 in this test.
        QCOMPARE(qmp::HashPassword(QStringLiteral("x")).section(QLatin1Char('$'), 1, 1).toInt(), qmp::PwdIterations());
        QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
        QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
        QVERIFY(h.size() <= 255); // fits ID_User.UserPwd
        // Salted: the same password never gives the same stored text.
        QVERIFY(qmp::HashPassword(QStringLiteral("sales460"), 1000) != qmp::HashPassword(QStringLiteral("sales460"), 1000));
        // The hash was made with the full count, so a right password gives Right, not
        // RightUpgrade.
        QCOMPARE(qmp::VerifyPassword(QStringLiteral("sales460"), h), qmp::PwdCheck::Right);
        QCOMPARE(qmp::VerifyPassword(QStringLiteral("sales461"), h), qmp::PwdCheck::Wrong);
    }

    void verifyPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        // Rows compare the result as an int, so the table stores the expected PwdCheck cast to
        // int.
        const int wrong = int(qmp::PwdCheck::Wrong), upgrade = int(qmp::PwdCheck::RightUpgrade);
        // PBKDF2-HMAC-SHA256("passwd", "salt", 1 iteration): the published test vector, first 32 bytes.
        const QString vector = QStringLiteral("pbkdf2-sha256$1$") + QString::fromLatin1(QByteArray("salt").toBase64()) + QLatin1Char('$')
                               + QString::fromLatin1(QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc").toBase64());
        QTest::newRow("published vector") << "passwd" << vector << upgrade;
        QTest::newRow("published vector, wrong") << "passwe" << vector << wrong;
        const QString fast = qmp::HashPassword(QStringLiteral("密碼123"), 1000);   // fewer than PwdIterations()
        QTest::newRow("few iterations: right, to upgrade") << "密碼123" << fast << upgrade;
        QTest::newRow("few iterations: wrong") << "密碼124" << fast << wrong;
        // Any right password in the old encoded form is reported for upgrade.
        QTest::newRow("old form right") << "sales460" << PwdEncode(QStringLiteral("sales460")) << upgrade;
        // Hex digits of the old form match in either case.
        QTest::newRow("old form, lower-case digits") << "ab" << "30003a00" << upgrade;
        QTest::newRow("old form wrong") << "sales461" << PwdEncode(QStringLiteral("sales460")) << wrong;
        // The typed text must encode to the whole stored form; a match on its first part is not
        // enough.
        QTest::newRow("old form prefix only") << "sales4" << PwdEncode(QStringLiteral("sales460")) << wrong;
        // An empty password never matches, not even an empty stored one or a hash of it.
        QTest::newRow("old empty password") << "" << "" << wrong;
        QTest::newRow("empty typed, hash of empty") << "" << qmp::HashPassword(QString(), 1000) << wrong;
        QTest::newRow("old empty password, typed one") << "x" << "" << wrong;
        QString damaged = fast;
        // Cutting six characters off the hash part makes the stored form unusable; the result is
        // Wrong, and nothing is raised.
        damaged.chop(6);
        QTest::newRow("damaged hash") << "密碼123" << damaged << wrong;
        // Text that starts with the hash scheme but is incomplete is not tried as an old encoded
        // form.
        QTest::newRow("damaged hash is no old form") << "x" << "pbkdf2-sha256$" << wrong;
        // The iteration count is far above the highest one accepted, so the row must come out
        // Wrong.
        QTest::newRow("iterations above the limit") << "x" << QStringLiteral("pbkdf2-sha256$99999999$c2FsdA==$") + vector.section(QLatin1Char('$'), 3) << wrong;
    }
    void verifyPassword()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(int, expected);
        QCOMPARE(int(qmp::VerifyPassword(typed, stored)), expected);
    }

    // ---- start-up rights check --------------------------------------------------------------

    void setRight_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("prog");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("aflag");
        const QStringList kinds = {QStringLiteral("sqlite"), QStringLiteral("pg")};
        for (const QString &kind : kinds) {
            // PostgreSQL rows are added only when PgWanted() says a server is wanted.
            if (kind == u"pg" && !testdb::PgWanted())
                continue;
            // Starts a row named after the kind plus the case and puts the kind in the first
            // column.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(kind + QLatin1Char(' ') + QLatin1String(name))) << kind; };
            // No login means no ticket, which gives the same refusal text as an unknown user.
            row("no hand-off") << "" << "" << "QMP460" << false << "找不到使用者資料" << "";
            row("unknown user") << "ghost" << "SALES" << "QMP460" << false << "找不到使用者資料" << "";
            row("no right row") << "sales1" << "SALES" << "QMP777" << false << "沒有權限資料" << "";
            row("RFlag N") << "guest1" << "GUEST" << "QMP460" << false << "沒有執行權限" << "";
            row("may run and add") << "sales1" << "SALES" << "QMP460" << true << "" << "Y";
            row("may run, not add") << "view1" << "VIEW" << "QMP460" << true << "" << "N";
            // The QXVEN user gets AFlag "Y" even though its VIEW group has "N".
            row("QXVEN always adds") << "QXVEN" << "VIEW" << "QMP460" << true << "" << "Y";
            // NULL flags still allow the run, and every flag reads as an empty string.
            row("NULL flags") << "nulls1" << "NULLS" << "QMP460" << true << "" << "";
            // An empty RFlag allows the run; only "N" refuses it.
            row("RFlag empty runs") << "sales1" << "SALES" << "QMP160" << true << "" << "N";
        }
    }
    void setRight()
    {
        QFETCH(QString, kind);
        QFETCH(QString, user);
        QFETCH(QString, group);
        QFETCH(QString, prog);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, aflag);
        const QString cs = sharedRightsDb(kind);
        QVERIFY(!cs.isEmpty());
        launch(cs, user, prog);
        // Starting from a non-empty text shows that SetRight always sets msg, clearing it when it
        // succeeds.
        QString msg = QStringLiteral("old text");
        QCOMPARE(SetRight(prog, msg), ok);
        QCOMPARE(msg, message);
        if (ok) {
            QCOMPARE(gvUserID, user);
            QCOMPARE(gvGrpID, group);
            QCOMPARE(gvAFlag, aflag);
            // On success, gvMenuCntStr holds the rights database that the INI named.
            QCOMPARE(gvMenuCntStr, cs);
        }
        // SetRight itself shows no box; showing one is left to CheckStartRight.
        QVERIFY(dialogs->asked.isEmpty());
        // The hand-off is used once: a second start finds none.
        for (const char *key : {"Ticket", "UserID", "GrpID", "IDMENUCNTSTR"})
            QCOMPARE(GetSetting("SYS", "ID", key, "missing"), QString());
        // With the hand-off gone, a second call is refused like a start without the launcher.
        QCOMPARE(SetRight(prog, msg), false);
        QCOMPARE(msg, QStringLiteral("找不到使用者資料"));
    }

    void refusalBoxAtStart()
    {
        // Started without the launcher.
        launch(sharedRightsDb(QStringLiteral("sqlite")), QString());
        // The refusal is shown in one critical box, titled with the program id, with the reason
        // above the stop text.
        QVERIFY(!qmp::CheckStartRight(QStringLiteral("QMP460"), nullptr));
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked[0].icon, DialogService::Icon::Critical);
        QCOMPARE(dialogs->asked[0].title, QStringLiteral("QMP460"));
        QCOMPARE(dialogs->asked[0].text, QStringLiteral("找不到使用者資料\r\n程式停止執行"));
    }

    void rightsDatabaseUnreachable()
    {
        // The folder does not exist, so opening the rights database fails; the connection string
        // also carries a password.
        const QString cs = QStringLiteral("Provider=SQLite;Data Source=") + dir + QStringLiteral("/no/such/IDMENU.DB;Password=secret9");
        launch(cs, QString());
        // A 43-character token makes the check look the ticket up, which needs the unreachable
        // database.
        SaveSetting("SYS", "ID", "Ticket", QString(43, QLatin1Char('A')));   // a ticket it cannot look up
        QVERIFY(!qmp::CheckStartRight(QStringLiteral("QMP460"), nullptr));
        // The failure box, then the refusal with the same reason above "ProgStopRun"; no password shown.
        QCOMPARE(dialogs->asked.size(), 2);
        const QString reason = dialogs->asked[0].text;
        QVERIFY(reason.startsWith(QStringLiteral("無法連線到權限資料庫!\r\nProvider=SQLite;")));
        // The reason quotes the connection string, but without the password.
        QVERIFY(!reason.contains(QStringLiteral("secret9")));
        QCOMPARE(dialogs->asked[0].icon, DialogService::Icon::Critical);
        // The second box repeats the first box's text with the stop text added below it.
        QCOMPARE(dialogs->asked[1].text, reason + kCrLf + QStringLiteral("程式停止執行"));
    }

    // A development run skips the login, so only a development build offers it, and only on a
    // site whose INI names the development database (GCNT). A release build (the default, which
    // the tests are built as) ignores QMP_DEVRUN: a forged store without a ticket is refused.
    void developmentRun_data()
    {
        QTest::addColumn<QString>("gcnt");
        QTest::addColumn<QString>("devMenuCnt");
        QTest::addColumn<QString>("expected");   // rights database of a development run
        // With GCNT and no DEVMENUCNT, a development run uses the built-in default rights
        // connection string.
        QTest::newRow("GCNT, default rights database") << "Provider=SQLite;Data Source=../DAT/DEV.DB" << ""
                                                       << "PROVIDER=SQLOLEDB;DATA SOURCE=(local);INITIAL CATALOG=ZR88MENU;USER ID=SA;Password=;";
        QTest::newRow("GCNT and DEVMENUCNT") << "Provider=SQLite;Data Source=../DAT/DEV.DB" << "Provider=SQLite;Data Source=../DAT/IDMENU.DB"
                                             << "Provider=SQLite;Data Source=../DAT/IDMENU.DB";
        QTest::newRow("no GCNT") << "" << "Provider=SQLite;Data Source=../DAT/IDMENU.DB" << "";
    }
    void developmentRun()
    {
        QFETCH(QString, gcnt);
        QFETCH(QString, devMenuCnt);
        QFETCH(QString, expected);
        // Each row starts from a fresh INI, and launch below writes only IDMENUCNT into it.
        QFile::remove(gvIniFile);
        launch(sharedRightsDb(QStringLiteral("sqlite")), QString());
        // Only non-empty values are written, so the "no GCNT" row leaves the key out of the INI.
        for (const auto &[key, value] : {std::pair{"GCNT", gcnt}, std::pair{"DEVMENUCNT", devMenuCnt}})
            if (!value.isEmpty())
                QVERIFY(WriteINI(gvIniFile, QStringLiteral("PARAM"), QString::fromLatin1(key), value));
        // A user and group put straight into the store, with no ticket: a release build must
        // refuse them.
        SaveSetting("SYS", "ID", "UserID", "boss");
        SaveSetting("SYS", "ID", "GrpID", "ADMIN");
        qputenv("QMP_DEVRUN", "1");
        const bool devRun = ChkDevEnv();
        QString msg;
        const bool ok = SetRight(QStringLiteral("QMP460"), msg);
        // QMP_DEVRUN is cleared before any check, so a failing QCOMPARE cannot leave it set for
        // later tests.
        qunsetenv("QMP_DEVRUN");
        // A development run needs both a development build and GCNT in the INI.
        QCOMPARE(devRun, qmp::IsDevBuild() && !gcnt.isEmpty());
        QCOMPARE(ok, devRun);
        if (devRun) {
            // A development run starts as QXVEN in group QXVEN with add right, ignoring the user
            // and group in the store.
            QCOMPARE(gvUserID, QStringLiteral("QXVEN"));
            QCOMPARE(gvGrpID, QStringLiteral("QXVEN"));
            QCOMPARE(gvAFlag, QStringLiteral("Y"));
            QCOMPARE(gvMenuCntStr, expected);
        } else {
            QCOMPARE(msg, QStringLiteral("找不到使用者資料"));
            QVERIFY(gvUserID.isEmpty() && gvGrpID.isEmpty() && gvAFlag.isEmpty());
        }
        QVERIFY(dialogs->asked.isEmpty());
    }

    // What a user may do to the hand-off in the store, and what the desk makes of it.
    void forgedHandOff_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("user");     // empty: refused
        QTest::addColumn<QString>("group");
        const QStringList kinds = {QStringLiteral("sqlite"), QStringLiteral("pg")};
        for (const QString &kind : kinds) {
            // PostgreSQL rows need a configured server or QMP_TEST_REQUIRE_PG=1.
            if (kind == u"pg" && qEnvironmentVariableIsEmpty("QMP_TEST_PG") && qEnvironmentVariable("QMP_TEST_REQUIRE_PG") != u"1")
                continue;
            auto row = [&](const char *tamper) -> QTestData & {
                return QTest::newRow(qPrintable(kind + QLatin1Char(' ') + QLatin1String(tamper))) << kind << QString::fromLatin1(tamper);
            };
            row("untouched") << "sales1" << "SALES";
            // Edits to UserID and GrpID in the store change nothing: user and group come from the
            // ticket and the rights database.
            row("user and group edited") << "sales1" << "SALES";
            row("user and group written, no ticket") << "" << "";
            row("ticket used before") << "" << "";
            row("ticket expired") << "" << "";
            row("ticket for another program") << "" << "";
            row("ticket of another workstation") << "" << "";
            row("ticket in a rights database of the user's own") << "" << "";
            row("group changed after the login") << "view1" << "SALES";
        }
    }
    void forgedHandOff()
    {
        QFETCH(QString, kind);
        QFETCH(QString, tamper);
        QFETCH(QString, user);
        QFETCH(QString, group);
        const QString cs = makeRightsDb(kind);
        QVERIFY(!cs.isEmpty());
        const QString prog = QStringLiteral("QMP460");
        if (tamper == u"untouched") {
            launch(cs, QStringLiteral("sales1"));
        } else if (tamper == u"user and group edited") {
            launch(cs, QStringLiteral("sales1"));
            SaveSetting("SYS", "ID", "UserID", "boss");
            SaveSetting("SYS", "ID", "GrpID", "ADMIN");
        } else if (tamper == u"user and group written, no ticket") {
            launch(cs, QString());
            SaveSetting("SYS", "ID", "UserID", "boss");
            SaveSetting("SYS", "ID", "GrpID", "ADMIN");
        } else if (tamper == u"ticket used before") {
            // The first SetRight uses up the ticket; putting its token back must not allow a
            // second start.
            const QString token = launch(cs, QStringLiteral("sales1"));
            QString msg;
            QVERIFY(SetRight(prog, msg));
            SaveSetting("SYS", "ID", "Ticket", token);
        } else if (tamper == u"ticket expired") {
            // A validity of -1 seconds makes the ticket expired as soon as it is drawn.
            launch(cs, QStringLiteral("sales1"), prog, -1);
        } else if (tamper == u"ticket for another program") {
            // The ticket names another program, so it is refused for QMP460 even though SALES may
            // run QMP160.
            launch(cs, QStringLiteral("sales1"), QStringLiteral("QMP160"));   // which SALES may run
        } else if (tamper == u"ticket of another workstation") {
            // The ticket was drawn for another workstation name, so this workstation cannot use
            // it.
            launch(cs, QStringLiteral("sales1"), prog, qmp::kLoginTicketSeconds, QStringLiteral("OTHER-PC"));
        } else if (tamper == u"ticket in a rights database of the user's own") {
            // The user makes a rights database and draws a ticket for the administrator there.
            const QString own = makeRightsDb(QStringLiteral("sqlite"));
            launch(cs, QString());
            DbConn c(QStringLiteral("own"));
            QVERIFY(c.open(own));
            SaveSetting("SYS", "ID", "Ticket", qmp::IssueLoginTicket(c, QStringLiteral("boss"), prog, qmp::TicketWorkstation()));
            SaveSetting("SYS", "ID", "IDMENUCNTSTR", own);
        } else if (tamper == u"group changed after the login") {
            launch(cs, QStringLiteral("view1"));
            DbConn c(QStringLiteral("admin"));
            QVERIFY(c.open(cs));
            // The group is changed after the ticket was drawn, and the check takes the current
            // group from the rights database.
            QCOMPARE(c.exec(QStringLiteral("UPDATE ID_User SET GrpID = ? WHERE UserID = ?"), {QStringLiteral("SALES"), QStringLiteral("view1")}), 1);
        } else {
            QFAIL("unknown case");
        }

        const bool runs = qmp::CheckStartRight(prog, nullptr);
        QCOMPARE(runs, !user.isEmpty());
        QCOMPARE(gvUserID, user);
        QCOMPARE(gvGrpID, group);
        if (runs) {
            QVERIFY(dialogs->asked.isEmpty());
            // Every case that runs ends up in SALES, whose QMP460 row has AFlag "Y".
            QCOMPARE(gvAFlag, QStringLiteral("Y"));   // SALES may add
        } else {
            // The start-up refusal, as for a start without the launcher.
            QCOMPARE(dialogs->asked.size(), 1);
            QCOMPARE(dialogs->asked[0].icon, DialogService::Icon::Critical);
            QCOMPARE(dialogs->asked[0].text, QStringLiteral("找不到使用者資料\r\n程式停止執行"));
        }
        // Nothing of the hand-off is left for another start, and no ticket of sales1 waits in the database.
        QCOMPARE(GetSetting("SYS", "ID", "Ticket", "missing"), QString());
        DbConn c(QStringLiteral("check"));
        QVERIFY(c.open(cs));
        // No ticket row for sales1 is left either: it has been used up, or a refused one has been
        // removed.
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM ID_LoginTicket WHERE UserID = ?"), {QStringLiteral("sales1")}).toInt(), 0);
    }

    // ---- the launcher's login -------------------------------------------------------------

    void loginUpgradesOldForm_data() { testdb::AddKindRows(); }
    void loginUpgradesOldForm()
    {
        QFETCH(QString, kind);
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(makeRightsDb(kind)));
        const QString old = storedPwd(c, QStringLiteral("old1"));
        QVERIFY(!qmp::IsPasswordHash(old));
        FakeClock clock;
        const qmp::LoginPolicy quick = clock.policy();
        // A wrong password leaves the old form alone.
        QCOMPARE(qmp::CheckLogin(c, QStringLiteral("old1"), QStringLiteral("舊密碼ac"), quick).status, qmp::LoginResult::Refused);
        QCOMPARE(storedPwd(c, QStringLiteral("old1")), old);
        // The right one logs in (user id written in another case) and leaves a full hash behind.
        qmp::LoginResult r = qmp::CheckLogin(c, QStringLiteral("OLD1"), QStringLiteral("舊密碼ab"), quick);
        QCOMPARE(r.status, qmp::LoginResult::Ok);
        QCOMPARE(r.userID, QStringLiteral("old1"));
        QCOMPARE(r.grpID, QStringLiteral("SALES"));
        const QString now = storedPwd(c, QStringLiteral("old1"));
        QVERIFY(qmp::IsPasswordHash(now));
        // The new hash uses the current PwdIterations(), so the next check gives Right rather than
        // RightUpgrade.
        QCOMPARE(now.section(QLatin1Char('$'), 1, 1).toInt(), qmp::PwdIterations());
        QCOMPARE(qmp::VerifyPassword(QStringLiteral("舊密碼ab"), now), qmp::PwdCheck::Right);
        // The next login works on the hash and leaves it as it is.
        QCOMPARE(qmp::CheckLogin(c, QStringLiteral("old1"), QStringLiteral("舊密碼ab"), quick).status, qmp::LoginResult::Ok);
        // A Right check leaves the stored hash untouched.
        QCOMPARE(storedPwd(c, QStringLiteral("old1")), now);
    }

    void delays_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("ms");
        QTest::newRow("none") << 0 << 0;
        // The delay starts at 1000 ms and doubles with each failure: 1000 × 2^(n−1) ms.
        QTest::newRow("first") << 1 << 1000;
        QTest::newRow("second") << 2 << 2000;
        // Five failures: 1000 × 2^4 = 16000 ms.
        QTest::newRow("fifth") << 5 << 16000;
        // Six failures would give 32000 ms, so the cap of 30000 ms applies.
        QTest::newRow("capped") << 6 << 30000;
        // With 1000 failures, plain doubling would overflow an int; the result must still be the
        // cap.
        QTest::newRow("many, no overflow") << 1000 << 30000;
    }
    void delays()
    {
        QFETCH(int, failures);
        QFETCH(int, ms);
        QCOMPARE(qmp::LoginPolicy{}.delayAfter(failures), ms);
    }

    void failedLoginsSlowDown_data() { testdb::AddKindRows(); }
    void failedLoginsSlowDown()
    {
        QFETCH(QString, kind);
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(makeRightsDb(kind)));
        QDateTime clock(QDate(2024, 3, 1), QTime(9, 0, 0));
        QList<int> slept;
        qmp::LoginPolicy policy;
        policy.now = [&] { return clock; };
        // Each sleep is recorded and moves the clock on by the same amount, as if the time had
        // really passed.
        policy.sleep = [&](int ms) { slept << ms; clock = clock.addMSecs(ms); };
        const QString user = QStringLiteral("sales1");

        for (int i = 0; i < 3; ++i) {
            const qmp::LoginResult r = qmp::CheckLogin(c, user, QStringLiteral("guess%1").arg(i), policy);
            QCOMPARE(r.status, qmp::LoginResult::Refused);
            QCOMPARE(r.message, QStringLiteral("使用者代號或密碼錯誤。"));
            QVERIFY(r.userID.isEmpty() && r.grpID.isEmpty());
        }
        // Each refused login sleeps for the delay of the failure count it has just reached: 1000,
        // 2000, then 4000 ms.
        QCOMPARE(slept, (QList<int>{1000, 2000, 4000}));
        // Failures are counted per user id in the rights database, so other connections and
        // workstations see them too.
        QCOMPARE(qmp::LoginFailures(c, user), 3);

        // Another workstation tries at once after the third failure: refused unseen, even with the right password.
        clock = clock.addMSecs(-4000 + 1500);
        qmp::LoginResult r = qmp::CheckLogin(c, user, QStringLiteral("sales460"), policy);
        QCOMPARE(r.status, qmp::LoginResult::Locked);
        QCOMPARE(r.waitSeconds, 3);
        QVERIFY(r.message.contains(QStringLiteral("3 秒")));
        // A login refused while locked does not sleep, checks no password and adds no failure.
        QCOMPARE(slept.size(), 3);
        QCOMPARE(qmp::LoginFailures(c, user), 3);

        // Once the wait is over the right password logs in and the count starts again.
        clock = clock.addMSecs(2500);
        QCOMPARE(qmp::CheckLogin(c, user, QStringLiteral("sales460"), policy).status, qmp::LoginResult::Ok);
        QCOMPARE(qmp::LoginFailures(c, user), 0);
        slept.clear();
        QCOMPARE(qmp::CheckLogin(c, user, QStringLiteral("wrong"), policy).status, qmp::LoginResult::Refused);
        // After a success the count starts over, so the next failure waits only 1000 ms again.
        QCOMPARE(slept, (QList<int>{1000}));

        // An unknown user id answers like a wrong password, and slows down the same way.
        slept.clear();
        // Failures for an unknown user id are counted under that id, with the same message as a
        // wrong password.
        for (int i = 0; i < 2; ++i) {
            r = qmp::CheckLogin(c, QStringLiteral("nobody"), QStringLiteral("x"), policy);
            QCOMPARE(r.status, qmp::LoginResult::Refused);
            QCOMPARE(r.message, QStringLiteral("使用者代號或密碼錯誤。"));
        }
        QCOMPARE(slept, (QList<int>{1000, 2000}));
        // Other users are not held up by it.
        QCOMPARE(qmp::CheckLogin(c, QStringLiteral("view1"), QStringLiteral("view460"), policy).status, qmp::LoginResult::Ok);
    }

    void allowedPrograms()
    {
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(makeRightsDb(QStringLiteral("sqlite"))));
        QStringList ids;
        // Lists only the programs the group may run: an empty RFlag counts, "N" does not.
        for (const qmp::ProgramEntry &p : qmp::AllowedPrograms(c, QStringLiteral("SALES")))
            ids << p.progID;
        QCOMPARE(ids, (QStringList{QStringLiteral("QMP160"), QStringLiteral("QMP460")})); // not QMP999 (RFlag N)
        // GUEST's only right row has RFlag "N", so nothing is listed.
        QVERIFY(qmp::AllowedPrograms(c, QStringLiteral("GUEST")).isEmpty());
        QCOMPARE(qmp::ProgramCaption(QStringLiteral("QMP460")), QStringLiteral("訂席登錄作業"));
    }

    void programExecutable_data()
    {
        QTest::addColumn<QString>("prog");
        QTest::addColumn<bool>("found");
        // The upper-case program id finds the lower-case file in the folder.
        QTest::newRow("present") << "QMPTESTPROG" << true;
        QTest::newRow("absent") << "QMP999" << false;
        // The file exists but has no execute bit.
        QTest::newRow("not executable") << "QMPPLAIN" << false;
        // An id with a path, a dot or nothing at all is refused, even when such a file exists.
        QTest::newRow("path") << "../BIN/qmptestprog" << false;
        QTest::newRow("dot") << "qmptestprog.sh" << false;
        QTest::newRow("empty") << "" << false;
    }
    void programExecutable()
    {
        QFETCH(QString, prog);
        QFETCH(bool, found);
        const QString bin = dir + QStringLiteral("/BIN");
        QDir().mkpath(bin);
        // The files are created again for each row; all but qmpplain get the owner's execute bit.
        for (const char *name : {"qmptestprog", "qmpplain", "qmptestprog.sh"}) {
            QFile f(bin + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            if (QLatin1String(name) != QLatin1String("qmpplain"))
                f.setPermissions(f.permissions() | QFile::ExeOwner);
        }
        QCOMPARE(!qmp::ProgramExecutable(bin, prog).isEmpty(), found);
    }

    void handOffValues()
    {
        const QString ini = dir + QStringLiteral("/site.ini");
        QFile::remove(ini);
        // DBCNT and DBPWD in the site INI are the values the hand-off copies into the store.
        WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBCNT"), QStringLiteral("Provider=PostgreSQL;Host=db;Database=qmp;User ID=desk"));
        WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBPWD"), QStringLiteral("3000"));
        // What an older launcher left: nobody reads it any more, and it does not stay.
        SaveSetting("SYS", "ID", "UserID", "sales1");
        SaveSetting("SYS", "ID", "GrpID", "SALES");
        // WriteHandOff stores the token and the rights connection string, and removes UserID and
        // GrpID left in the store.
        QVERIFY(qmp::WriteHandOff(ini, QStringLiteral("tOkEn"), QStringLiteral("Provider=SQLite;Data Source=m.db")));
        // With no APID in the INI, "QMP" is used, and it is also the key the database values are
        // stored under.
        QCOMPARE(GetSetting("SYS", "ID", "APID"), QStringLiteral("QMP"));   // no APID in the INI
        QCOMPARE(GetSetting("SYS", "ID", "Ticket"), QStringLiteral("tOkEn"));
        QCOMPARE(GetSetting("SYS", "ID", "UserID", "missing"), QString());
        QCOMPARE(GetSetting("SYS", "ID", "GrpID", "missing"), QString());
        QCOMPARE(GetSetting("SYS", "ID", "IDMENUCNTSTR"), QStringLiteral("Provider=SQLite;Data Source=m.db"));
        QCOMPARE(GetSetting("QX_VEN", "ADOCntStr", "QMP"), QStringLiteral("Provider=PostgreSQL;Host=db;Database=qmp;User ID=desk"));
        QCOMPARE(GetSetting("QX_VEN", "DBPWD", "QMP"), QStringLiteral("3000"));
        // An APID in the INI replaces "QMP" as the key for the database values.
        WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("APID"), QStringLiteral("HOTEL2"));
        QVERIFY(qmp::WriteHandOff(ini, QStringLiteral("other"), QString()));
        QCOMPARE(GetSetting("SYS", "ID", "APID"), QStringLiteral("HOTEL2"));
        QCOMPARE(GetSetting("QX_VEN", "DBPWD", "HOTEL2"), QStringLiteral("3000"));

        // After a login: a ticket for the program on this workstation, its token in the store.
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(makeRightsDb(QStringLiteral("sqlite"))));
        // The INI names this rights database, which HandOffLogin is expected to store as
        // IDMENUCNTSTR.
        WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("IDMENUCNT"), c.connectionString());
        QString error;
        // HandOffLogin draws a ticket for sales1 and QMP460 on this workstation and stores its
        // token.
        QVERIFY2(qmp::HandOffLogin(c, ini, QStringLiteral("sales1"), QStringLiteral("QMP460"), &error), qPrintable(error));
        QCOMPARE(GetSetting("SYS", "ID", "IDMENUCNTSTR"), c.connectionString());
        // The stored token must be usable once, here and with the same program and workstation.
        const qmp::TicketCheck t = qmp::ConsumeLoginTicket(c, GetSetting("SYS", "ID", "Ticket"), QStringLiteral("QMP460"), qmp::TicketWorkstation());
        QCOMPARE(int(t.status), int(qmp::TicketCheck::Ok));
        QCOMPARE(t.userID, QStringLiteral("sales1"));
    }

    void emptyPasswordNeverLogsIn_data() { testdb::AddKindRows(); }
    void emptyPasswordNeverLogsIn()
    {
        QFETCH(QString, kind);
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(makeRightsDb(kind)));
        FakeClock clock;
        for (const char *user : {"nopw1", "sales1"}) {
            const QString before = storedPwd(c, QString::fromLatin1(user));
            // An empty typed password is refused both for a user whose stored password is empty
            // and for one with a hash, and each try counts as a failure.
            const qmp::LoginResult r = qmp::CheckLogin(c, QString::fromLatin1(user), QString(), clock.policy());
            QCOMPARE(r.status, qmp::LoginResult::Refused);
            QVERIFY(r.userID.isEmpty());
            // The empty stored form is not turned into a hash of the empty password.
            QCOMPARE(storedPwd(c, QString::fromLatin1(user)), before);
            QCOMPARE(qmp::LoginFailures(c, QString::fromLatin1(user)), 1);
        }
    }

    // ---- supervisor approval -------------------------------------------------------------------

    void supervisorPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("approver");
        // Passwords of users in ADMIN or ADMINK approve, and who is set to the approving user's
        // id.
        QTest::newRow("ADMIN") << "boss460" << true << "boss";
        QTest::newRow("ADMINK, old form") << "bossk460" << true << "bossk";
        QTest::newRow("sales password") << "sales460" << false << "";
        // Group names are compared with case, so a group "admin" gives no approval.
        QTest::newRow("group 'admin' is not ADMIN") << "fake460" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void supervisorPassword()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, approver);
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(makeRightsDb(QStringLiteral("sqlite"))));
        QString who;
        // who stays empty when no password matches.
        QCOMPARE(qmp::CheckSupervisorPwd(c, typed, &who), ok);
        QCOMPARE(who, approver);
        // An approval from an old encoded form also rewrites it as a hash.
        if (ok) // an old stored form that matched is a hash now
            QVERIFY(qmp::IsPasswordHash(storedPwd(c, approver)));
        // The running program checks on its own rights database.
        gvMenuCntStr = c.connectionString();
        QCOMPARE(qmp::CheckSupervisorPwd(typed), ok);
        QVERIFY(dialogs->asked.isEmpty());
    }

    // ---- upkeep ---------------------------------------------------------------------------------

    void userUpkeep()
    {
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(makeRightsDb(QStringLiteral("sqlite"))));
        QString error;
        QVERIFY2(qmp::AddUser(c, QStringLiteral("sales9"), QStringLiteral("SALES"), QStringLiteral("新人"), QStringLiteral("first"), &error), qPrintable(error));
        QVERIFY(qmp::IsPasswordHash(storedPwd(c, QStringLiteral("sales9"))));
        // The user id is taken as already present even when written in another case.
        QVERIFY(!qmp::AddUser(c, QStringLiteral("SALES9"), QStringLiteral("SALES"), QString(), QStringLiteral("x"), &error));
        // A user id with a space is refused, and so is a new user with an empty password.
        QVERIFY(!qmp::AddUser(c, QStringLiteral("a b"), QStringLiteral("SALES"), QString(), QStringLiteral("x"), &error));
        QVERIFY(!qmp::AddUser(c, QStringLiteral("nopwd"), QStringLiteral("SALES"), QString(), QString(), &error));

        FakeClock clock;
        const qmp::LoginPolicy quick = clock.policy();
        QCOMPARE(qmp::CheckLogin(c, QStringLiteral("sales9"), QStringLiteral("wrong"), quick).status, qmp::LoginResult::Refused);
        QCOMPARE(qmp::LoginFailures(c, QStringLiteral("sales9")), 1);
        // A new password replaces the old and ends the waiting.
        QVERIFY(qmp::SetUserPassword(c, QStringLiteral("sales9"), QStringLiteral("second"), &error));
        QCOMPARE(qmp::LoginFailures(c, QStringLiteral("sales9")), 0);
        QCOMPARE(qmp::CheckLogin(c, QStringLiteral("sales9"), QStringLiteral("first"), quick).status, qmp::LoginResult::Refused);
        QCOMPARE(qmp::CheckLogin(c, QStringLiteral("sales9"), QStringLiteral("second"), quick).status, qmp::LoginResult::Ok);
        QVERIFY(!qmp::SetUserPassword(c, QStringLiteral("nobody"), QStringLiteral("x"), &error));

        // Flags are given in the order R, A, D, U, Q, P. "YNNNYN" overwrites the existing
        // SALES/QMP999 row, so R is Y, A is N and Q (the fifth) is Y.
        QVERIFY(qmp::GrantRight(c, QStringLiteral("SALES"), QStringLiteral("QMP999"), QStringLiteral("YNNNYN"), &error));
        // A group with no rows so far gets a new row.
        QVERIFY(qmp::GrantRight(c, QStringLiteral("NEW"), QStringLiteral("QMP460"), QStringLiteral("YYYYYY"), &error));
        QSqlQuery q = c.query(QStringLiteral("SELECT RFlag, AFlag, QFlag FROM ID_Right WHERE GrpID = 'SALES' AND ProgID = 'QMP999'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString() + q.value(1).toString() + q.value(2).toString(), QStringLiteral("YNY"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM ID_Right WHERE GrpID = 'NEW'")).toInt(), 1);
        // A flag string that is not six characters long is refused.
        QVERIFY(!qmp::GrantRight(c, QStringLiteral("SALES"), QStringLiteral("QMP460"), QStringLiteral("YYY"), &error));
        // A program id with path characters is refused.
        QVERIFY(!qmp::GrantRight(c, QStringLiteral("SALES"), QStringLiteral("../x"), QStringLiteral("YYYYYY"), &error));
    }
};

QTEST_GUILESS_MAIN(tst_rights)
#include "tst_rights.moc"
