// The menu launcher's window and the start-up rights check on a window: a login
// hands the user over to the program it starts, a wrong login hands over
// nothing, and the command buttons of the started program follow the group's
// flags.
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/data/Messages.h"
#include "core/app/Passwords.h"
#include "core/app/Rights.h"
#include "core/data/Schema.h"
#include "core/app/Startup.h"
#include "TestSupport.h"
#include "core/base/UserSettings.h"
#include "ui/dialogs/frmLogin.h"
#include "ui/app/uiApplication.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {
// The six command button names, in creation order; `hidden()` sorts its result, so this order
// never shows in the strings the tests compare.
const char *kButtons[] = {"cmdAddNew", "cmdQuery", "cmdBrowse", "cmdUpdate", "cmdDelete", "cmdPrint"};

// A small window with the command buttons in a panel of their own, as the booking window has them.
struct CommandWindow : QWidget
{
    // With `names` empty, all six buttons are built; otherwise only those in `kButtons` that
    // `names` also lists, and unknown names are ignored. The buttons sit in an inner panel rather
    // than directly on the window, so a rights check has to search the window's descendants, not
    // only its direct children.
    explicit CommandWindow(const QStringList &names = {})
    {
        auto *panel = new QWidget(this);
        auto *layout = new QVBoxLayout(panel);
        for (const char *n : kButtons) {
            if (!names.isEmpty() && !names.contains(QLatin1String(n)))
                continue;
            auto *b = new QPushButton(QString::fromLatin1(n), panel);
            b->setObjectName(QString::fromLatin1(n));
            layout->addWidget(b);
        }
    }
    // `findChildren` searches recursively by default, so it reaches the buttons inside the panel.
    // The result is the sorted, space-joined object names of the hidden buttons. For example, if
    // `cmdQuery` and `cmdBrowse` are hidden it returns "cmdBrowse cmdQuery", and if none are
    // hidden it returns an empty string.
    QString hidden() const
    {
        QStringList out;
        for (QPushButton *b : findChildren<QPushButton *>())
            if (b->isHidden())
                out << b->objectName();
        out.sort();
        return out.join(QLatin1Char(' '));
    }
};
}

// Each test builds its own launcher window or command window against one site tree made once in
// `initTestCase`. `init` resets the global and recorded state before every test function and data
// row.
class tst_login : public QObject
{
    Q_OBJECT
    QString site, bin, ini, rightsDb;
    // Records every message the program asks to show, with its text and icon, so tests can check
    // refusals without a real dialog.
    ScriptedDialogs *dialogs = nullptr;
    // Executables the fake starter was asked to run.
    QStringList started;
    // Each delay asked for through the fake policy, in milliseconds.
    QList<int> slept;
    QDateTime clock;

    // The lambdas read and write the members through `this`, so a policy handed out earlier still
    // sees later changes to `clock`. `wrongLoginHandsOverNothing` relies on this when it moves the
    // clock back. `sleep` records the delay and advances the fake clock instead of blocking, so a
    // failed login costs no real time.
    qmp::LoginPolicy fakePolicy()
    {
        qmp::LoginPolicy p;
        p.now = [this] { return clock; };
        p.sleep = [this](int ms) { slept << ms; clock = clock.addMSecs(ms); };
        return p;
    }

    // The window is shown only once, so a second call on the same window types into the page it is
    // already on. A failed `QVERIFY` here returns only from this helper, not from the calling
    // test.
    void login(frmLogin &w, const QString &user, const QString &pwd)
    {
        if (!w.isVisible()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
        }
        w.txtUserID->setText(user);
        w.txtPwd->clear();
        QTest::keyClicks(w.txtPwd, pwd);
        QTest::mouseClick(w.cmdLogin, Qt::LeftButton);
    }

    // The launcher's hand-off after a login of user.
    void handOff(const QString &user)
    {
        // Performs the launcher's hand-off directly, without the window, so the rights tests can
        // set up a logged-in user without typing a login.
        DbConn c(QStringLiteral("launcher"));
        QVERIFY(c.open(rightsDb));
        QString error;
        QVERIFY2(qmp::HandOffLogin(c, ini, user, QStringLiteral("QMP460"), &error), qPrintable(error));
    }

    // Besides the right, this adds a user whose ID is the group name in lower case, with password
    // "pw", for example "grun" for GRUN. The count check keeps a second data row with the same
    // group from adding that user twice.
    void grant(const QString &group, const QString &flags)
    {
        DbConn c(QStringLiteral("grant"));
        QVERIFY(c.open(rightsDb));
        QString error;
        QVERIFY2(qmp::GrantRight(c, group, QStringLiteral("QMP460"), flags, &error), qPrintable(error));
        if (c.scalar(QStringLiteral("SELECT count(*) FROM ID_User WHERE UserID = ?"), {group.toLower()}).toInt() == 0)
            QVERIFY2(qmp::AddUser(c, group.toLower(), group, QString(), QStringLiteral("pw"), &error), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        // The settings file goes into the temporary directory, so `GetSetting` and the hand-off
        // never touch the real user's settings.
        qmp::SetupUiApplication(*qApp);
        dialogs = InstallScriptedDialogs();
        qmp::SetPwdIterations(2000);   // fast hashes; the launcher's logic does not depend on the count
        const QString dir = testdb::TempDir();
        qputenv("QMP_SETTINGS", (dir + QStringLiteral("/user/settings.ini")).toUtf8());
        qunsetenv("QMP_DEVRUN");
        site = dir + QStringLiteral("/site");
        bin = site + QStringLiteral("/BIN");
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(site + QStringLiteral("/DAT")));
        // The desk's executable as the launcher finds it.
        QFile exe(bin + QStringLiteral("/qmp460"));
        // A shell stub with the owner's execute bit is enough for the launcher to count the desk
        // as installed at this site.
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\n");
        exe.close();
        exe.setPermissions(exe.permissions() | QFile::ExeOwner);

        // The demo message texts, which the refusal shows.
        {
            DbConn m(QStringLiteral("mkmsg"));
            QVERIFY(m.open(QStringLiteral("Provider=SQLite;Data Source=") + bin + QStringLiteral("/IDMSG.MDB"), true));
            qmp::CreateSchema(m, qmp::SchemaSet::Message);
            qmp::FillDemoMessages(m);
        }
        // Everything below lives under `site`, so the tests can refer to it by these member paths.
        rightsDb = QStringLiteral("Provider=SQLite;Data Source=") + site + QStringLiteral("/DAT/IDMENU.DB");
        DbConn c(QStringLiteral("mkrights"));
        QVERIFY(c.open(rightsDb, true));
        qmp::CreateSchema(c, qmp::SchemaSet::Rights);
        qmp::FillDemoRights(c);   // the demo users and their groups
        ini = site + QStringLiteral("/DAT/IDPARAM.INI");
        // These INI values come back as the hand-off's settings checked in
        // `loginStartsTheDeskAsTheUser`: `IDMENUCNT` as `IDMENUCNTSTR`, `DBCNT` as `ADOCntStr`,
        // plus `DBPWD` and `APID`.
        WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("IDMENUCNT"), rightsDb);
        WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBCNT"), QStringLiteral("Provider=SQLite;Data Source=../DAT/QMPDATA.DB"));
        WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBPWD"), QStringLiteral("1200"));
        WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("APID"), QStringLiteral("QMP"));
        WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("CustName"), QStringLiteral("晴川國際大飯店"));
    }
    void init()
    {
        // Runs before every test function and every data row. Removing the settings file means no
        // earlier ticket survives into the next test, and the clock restarts at the same fixed
        // time.
        qmp::ResetGlobals();
        qmp::SetProgramLocation(bin, QStringLiteral("QMP460"));
        gvIniFile = ini;
        QVERIFY(InitMsgDB());
        QFile::remove(qmp::UserSettingsFile());
        dialogs->asked.clear();
        started.clear();
        slept.clear();
        clock = QDateTime(QDate(2024, 5, 1), QTime(10, 0));
    }

    // Each demo user's stored password must be a hash that its demo password satisfies; any result
    // other than `Wrong` passes.
    void demoUsersHaveHashes()
    {
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(rightsDb));
        for (int i = 0; i < qmp::kDemoUserCount; ++i) {
            const QString stored = c.scalar(QStringLiteral("SELECT UserPwd FROM ID_User WHERE UserID = ?"),
                                            {QString::fromUtf8(qmp::kDemoUsers[i].id)}).toString();
            QVERIFY(qmp::IsPasswordHash(stored));
            QVERIFY(qmp::VerifyPassword(QString::fromUtf8(qmp::kDemoUsers[i].password), stored) != qmp::PwdCheck::Wrong);
        }
    }

    // The administrators may run QMP160 too, but this site has only the desk beside the launcher:
    // only the desk is offered (and preselected), never a program that would not be found.
    void onlyProgramsOfTheSiteAreListed()
    {
        frmLogin w(ini, bin);
        w.setPolicy(fakePolicy());
        w.setStarter([this](const QString &exe) { started << exe; return true; });
        login(w, QStringLiteral("admin"), QStringLiteral("admin460"));
        // Page 1 is the program list shown after a successful login, and page 0 is the login form.
        QCOMPARE(w.pages->currentIndex(), 1);
        QCOMPARE(w.lstProg->count(), 1);
        QCOMPARE(w.lstProg->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("QMP460"));
        // With the catalogue program installed beside it, both are listed.
        QFile exe(bin + QStringLiteral("/qmp160"));
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\n");
        exe.close();
        exe.setPermissions(exe.permissions() | QFile::ExeOwner);
        frmLogin w2(ini, bin);
        w2.setPolicy(fakePolicy());
        login(w2, QStringLiteral("admin"), QStringLiteral("admin460"));
        QFile::remove(bin + QStringLiteral("/qmp160"));
        QCOMPARE(w2.lstProg->count(), 2);
    }

    void loginStartsTheDeskAsTheUser()
    {
        frmLogin w(ini, bin);
        w.setPolicy(fakePolicy());
        w.setStarter([this](const QString &exe) { started << exe; return true; });
        login(w, QStringLiteral("sales1"), QStringLiteral("sales460"));
        // The failure message shows the first unexpected dialog's text, if there is one.
        QVERIFY2(dialogs->asked.isEmpty(), dialogs->asked.isEmpty() ? "" : qPrintable(dialogs->asked[0].text));
        QCOMPARE(w.pages->currentIndex(), 1);
        QCOMPARE(w.userID(), QStringLiteral("sales1"));
        QCOMPARE(w.lstProg->count(), 1);
        QCOMPARE(w.lstProg->item(0)->data(Qt::UserRole).toString(), QStringLiteral("QMP460"));
        QVERIFY(w.lstProg->item(0)->text().contains(QStringLiteral("訂席登錄作業")));
        QVERIFY(w.txtPwd->text().isEmpty());
        QTest::mouseClick(w.cmdRun, Qt::LeftButton);
        // The starter receives the absolute path of the executable found in `bin`.
        QCOMPARE(started, QStringList{QFileInfo(bin + QStringLiteral("/qmp460")).absoluteFilePath()});
        // Only a ticket's token names the user: 32 random bytes in base64url.
        const QString token = GetSetting("SYS", "ID", "Ticket");
        // 32 bytes in base64url without padding take ceil(32 × 4 / 3) = 43 characters.
        QCOMPARE(token.size(), 43);
        // The user and group must not appear among the written settings; an empty string is
        // expected here rather than the default "missing".
        QCOMPARE(GetSetting("SYS", "ID", "UserID", "missing"), QString());
        QCOMPARE(GetSetting("SYS", "ID", "GrpID", "missing"), QString());
        QCOMPARE(GetSetting("SYS", "ID", "APID"), QStringLiteral("QMP"));
        QCOMPARE(GetSetting("SYS", "ID", "IDMENUCNTSTR"), rightsDb);
        QCOMPARE(GetSetting("QX_VEN", "ADOCntStr", "QMP"), QStringLiteral("Provider=SQLite;Data Source=../DAT/QMPDATA.DB"));
        QCOMPARE(GetSetting("QX_VEN", "DBPWD", "QMP"), QStringLiteral("1200"));

        // The started desk takes the hand-off over: the user is known, the sales group may not delete.
        CommandWindow desk;
        // Reading the ticket sets the global user and group. The sales group's flags hide only the
        // delete button, and no message is shown.
        QVERIFY(qmp::CheckStartRight(QStringLiteral("QMP460"), &desk));
        QCOMPARE(gvUserID, QStringLiteral("sales1"));
        QCOMPARE(gvGrpID, QStringLiteral("SALES"));
        QCOMPARE(desk.hidden(), QStringLiteral("cmdDelete"));
        QVERIFY(dialogs->asked.isEmpty());
        // Started again without the launcher, or with the same token put back, it is refused.
        QVERIFY(!qmp::CheckStartRight(QStringLiteral("QMP460"), &desk));
        QVERIFY(!qmp::CheckStartRight(QStringLiteral("QMP460"), token, &desk));
        QCOMPARE(dialogs->asked.size(), 2);
        QCOMPARE(dialogs->asked[1].text, dialogs->asked[0].text);
        dialogs->asked.removeLast();
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked[0].icon, DialogService::Icon::Critical);
        QCOMPARE(dialogs->asked[0].text, QStringLiteral("找不到使用者資料，請由主選單登入後再執行本程式。\r\n程式停止執行，請洽系統管理人員。"));

        // Logging out clears the user.
        QTest::mouseClick(w.cmdLogout, Qt::LeftButton);
        // Logging out returns to the login form and forgets the user.
        QCOMPARE(w.pages->currentIndex(), 0);
        QVERIFY(w.userID().isEmpty());
    }

    void wrongLoginHandsOverNothing_data()
    {
        // Each row is a different kind of failed login.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "sales1" << "sales461";
        QTest::newRow("unknown user") << "nobody" << "sales460";
        QTest::newRow("other user's password") << "admin" << "sales460";
        QTest::newRow("empty password") << "sales1" << "";
    }
    void wrongLoginHandsOverNothing()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        frmLogin w(ini, bin);
        w.setPolicy(fakePolicy());
        w.setStarter([this](const QString &exe) { started << exe; return true; });
        login(w, user, password);
        // Every failure shows the same single message, without saying whether the user or the
        // password was wrong. It keeps the form on page 0, clears the password, waits once for
        // 1000 ms through the policy, starts nothing and writes no ticket.
        QCOMPARE(dialogs->asked.size(), 1);
        QCOMPARE(dialogs->asked[0].text, QStringLiteral("使用者代號或密碼錯誤。"));
        QCOMPARE(w.pages->currentIndex(), 0);
        QVERIFY(w.txtPwd->text().isEmpty());
        QCOMPARE(slept, QList<int>{1000});
        QVERIFY(started.isEmpty());
        QCOMPARE(GetSetting("SYS", "ID", "Ticket", "none"), QStringLiteral("none"));
        // Right at once after the failure (another window, no waiting): refused without a look at the password.
        frmLogin other(ini, bin);
        auto policy = fakePolicy();
        // After the 1000 ms sleep advanced the clock, moving it back 500 ms places the second
        // attempt half a second later. Because the policy reads `clock` through `this`, the copy
        // taken on the line above still sees this change.
        clock = clock.addMSecs(-500);
        other.setPolicy(policy);
        login(other, user, QStringLiteral("whatever"));
        QCOMPARE(dialogs->asked.size(), 2);
        QVERIFY(dialogs->asked[1].text.contains(QStringLiteral("請於 1 秒後再試")));
        // Clean up the failure count for the next rows.
        DbConn c(QStringLiteral("rights"));
        QVERIFY(c.open(rightsDb));
        c.exec(QStringLiteral("DELETE FROM ID_LoginFail"));
    }

    void buttonsFollowTheGroup_data()
    {
        QTest::addColumn<QString>("group");
        // "everything" (YYYYYY) hides nothing. "QFlag N" (YYYYNY) hides both `cmdQuery` and
        // `cmdBrowse`. "run only" (YNNNNN) hides all six buttons and sets `gvAFlag` to N, except
        // for the user QXVEN, who still gets Y. An R of N refuses the program, hides nothing and
        // leaves `gvAFlag` empty.
        QTest::addColumn<QString>("flags");   // R A D U Q P
        QTest::addColumn<QString>("user");    // empty: the group's own user
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("aflag");
        QTest::newRow("everything") << "GALL" << "YYYYYY" << "" << true << "" << "Y";
        QTest::newRow("QFlag N") << "GNOQ" << "YYYYNY" << "" << true << "cmdBrowse cmdQuery" << "Y";
        QTest::newRow("run only") << "GRUN" << "YNNNNN" << "" << true
                                  << "cmdAddNew cmdBrowse cmdDelete cmdPrint cmdQuery cmdUpdate" << "N";
        QTest::newRow("QXVEN keeps adding") << "GRUN" << "YNNNNN" << "QXVEN" << true
                                            << "cmdAddNew cmdBrowse cmdDelete cmdPrint cmdQuery cmdUpdate" << "Y";
        QTest::newRow("refused: nothing hidden") << "GOFF" << "NYYYYY" << "" << false << "" << "";
    }
    void buttonsFollowTheGroup()
    {
        QFETCH(QString, group);
        QFETCH(QString, flags);
        QFETCH(QString, user);
        QFETCH(bool, runs);
        QFETCH(QString, hidden);
        QFETCH(QString, aflag);
        grant(group, flags);
        // QXVEN is added to the row's group with its own password, and only if it does not exist
        // yet.
        if (user == u"QXVEN") {
            DbConn c(QStringLiteral("qx"));
            QVERIFY(c.open(rightsDb));
            QString error;
            if (c.scalar(QStringLiteral("SELECT count(*) FROM ID_User WHERE UserID = 'QXVEN'")).toInt() == 0)
                QVERIFY(qmp::AddUser(c, QStringLiteral("QXVEN"), group, QString(), QStringLiteral("qx"), &error));
        }
        // An empty user column means the lower-case user that `grant` created for the group.
        handOff(user.isEmpty() ? group.toLower() : user);
        CommandWindow desk;
        QString msg;
        // `SetRight` decides the run right, hides the buttons and sets the global A flag in one
        // call.
        QCOMPARE(SetRight(QStringLiteral("QMP460"), msg, &desk), runs);
        QCOMPARE(desk.hidden(), hidden);
        QCOMPARE(gvAFlag, aflag);
    }

    void windowWithoutSomeButtons()
    {
        grant(QStringLiteral("GNONE"), QStringLiteral("YNNNNN"));
        handOff(QStringLiteral("gnone"));
        // Only the query and print buttons exist, so the checks act on these two and show no
        // message for the four that are absent.
        CommandWindow desk({QStringLiteral("cmdQuery"), QStringLiteral("cmdPrint")});
        QString msg;
        QVERIFY(SetRight(QStringLiteral("QMP460"), msg, &desk));
        QCOMPARE(desk.hidden(), QStringLiteral("cmdPrint cmdQuery"));
        QVERIFY(dialogs->asked.isEmpty());
    }

    void screenshot()
    {
        frmLogin w(ini, bin);
        w.setPolicy(fakePolicy());
        w.txtUserID->setText(QStringLiteral("sales1"));
        w.txtPwd->setText(QStringLiteral("sales460"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString family = QFontInfo(w.cmdLogin->font()).family();
        // The login button's font family must be a traditional-Chinese CJK face or an AR PL face,
        // so the window's Chinese text renders with a suitable font.
        QVERIFY2(family.contains(QLatin1String("CJK TC")) || family.startsWith(QLatin1String("AR PL")), qPrintable(family));
        // The first image shows the login form. Before the second, clicking login moves the window
        // to the program list, which the final comparison confirms.
        for (const QString &name : {QStringLiteral("frmLogin"), QStringLiteral("frmLogin_menu")}) {
            if (name.endsWith(u"menu"))
                QTest::mouseClick(w.cmdLogin, Qt::LeftButton);
            const QImage img = w.grab().toImage();
            QVERIFY(img.save(testdb::TempDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
            // Images are also copied to `QMP_SHOT_DIR` when that variable is set.
            if (!qEnvironmentVariableIsEmpty("QMP_SHOT_DIR"))
                img.save(qEnvironmentVariable("QMP_SHOT_DIR") + QLatin1Char('/') + name + QStringLiteral(".png"));
            // More than 200 pixels with a gray level below 110 must appear, so a blank or
            // unpainted grab fails the test.
            int dark = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    dark += qGray(img.pixel(x, y)) < 110;
            QVERIFY2(dark > 200, qPrintable(name));
        }
        QCOMPARE(w.pages->currentIndex(), 1);
    }
};

// `QTEST_MAIN` creates the `QApplication` that `initTestCase` configures, then runs every private
// slot in declaration order.
QTEST_MAIN(tst_login)
#include "tst_login.moc"
