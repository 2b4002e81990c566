/*
 * A launcher window with two stacked pages: a login form, and after a good login, the programs
 * that the user's group may run. cmdLogin_Click checks the user against the rights database with
 * qmp::CheckLogin, keeps the result in m_login, and fills lstProg with the allowed programs that
 * have an executable under m_binDir. cmdRun_Click opens the rights database again, calls
 * qmp::HandOffLogin for the chosen program and starts it detached through m_starter.
 * cmdLogout_Click ends the login on the server when there is a session and returns to the login
 * page. Each action opens its own DbConn, so no connection is held between clicks.
 */
#include "ui/dialogs/frmLogin.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "core/base/IniFile.h"
#include "core/base/Logs.h"
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

frmLogin::frmLogin(const QString &iniFile, const QString &binDir, QWidget *parent)
    : QWidget(parent), m_iniFile(iniFile), m_binDir(binDir)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("主選單"));
    auto *layout = new QVBoxLayout(this);
    // The site's name over the login.
    auto *title = new QLabel(ReadINI(iniFile, QStringLiteral("PARAM"), QStringLiteral("CustName")) + QStringLiteral("  主選單"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    // Page 0 holds the login and page 1 the program list; the login and logout handlers switch
    // between them.
    pages = new QStackedWidget(this);
    layout->addWidget(pages);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setStyleSheet(QStringLiteral("color: #800000"));
    layout->addWidget(lblStatus);

    // Page 0: the login.
    auto *login = new QWidget(pages);
    auto *form = new QFormLayout(login);
    txtUserID = new QLineEdit(login);
    txtUserID->setObjectName(QStringLiteral("txtUserID"));
    // User IDs longer than 20 characters cannot be typed.
    txtUserID->setMaxLength(20);
    txtPwd = new QLineEdit(login);
    txtPwd->setObjectName(QStringLiteral("txtPwd"));
    txtPwd->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("使用者代號"), txtUserID);
    form->addRow(QStringLiteral("密碼"), txtPwd);
    auto *loginButtons = new QHBoxLayout;
    cmdLogin = new QPushButton(QStringLiteral("登入"), login);
    cmdLogin->setObjectName(QStringLiteral("cmdLogin"));
    // As the default button, cmdLogin also answers Enter on the login page.
    cmdLogin->setDefault(true);
    cmdExit = new QPushButton(QStringLiteral("離開"), login);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    loginButtons->addStretch();
    loginButtons->addWidget(cmdLogin);
    loginButtons->addWidget(cmdExit);
    form->addRow(loginButtons);
    pages->addWidget(login);

    // Page 1: the programs of the user's group.
    auto *menu = new QWidget(pages);
    auto *menuLayout = new QVBoxLayout(menu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    lblUser = new QLabel(menu);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    menuLayout->addWidget(lblUser);
    lstProg = new QListWidget(menu);
    lstProg->setObjectName(QStringLiteral("lstProg"));
    menuLayout->addWidget(lstProg, 1);
    auto *menuButtons = new QHBoxLayout;
    cmdRun = new QPushButton(QStringLiteral("執行"), menu);
    cmdRun->setObjectName(QStringLiteral("cmdRun"));
    cmdLogout = new QPushButton(QStringLiteral("登出"), menu);
    cmdLogout->setObjectName(QStringLiteral("cmdLogout"));
    auto *cmdExit2 = new QPushButton(QStringLiteral("離開"), menu);
    cmdExit2->setObjectName(QStringLiteral("cmdExit2"));
    menuButtons->addStretch();
    menuButtons->addWidget(cmdRun);
    menuButtons->addWidget(cmdLogout);
    menuButtons->addWidget(cmdExit2);
    menuLayout->addLayout(menuButtons);
    pages->addWidget(menu);

    connect(cmdLogin, &QPushButton::clicked, this, &frmLogin::cmdLogin_Click);
    // Enter in the user box moves the focus to the password box; Enter there logs in.
    connect(txtUserID, &QLineEdit::returnPressed, txtPwd, qOverload<>(&QWidget::setFocus));
    connect(txtPwd, &QLineEdit::returnPressed, this, &frmLogin::cmdLogin_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdExit2, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdRun, &QPushButton::clicked, this, &frmLogin::cmdRun_Click);
    // Activating an item (a double-click or Enter) runs it, just as 執行 does.
    connect(lstProg, &QListWidget::itemActivated, this, &frmLogin::cmdRun_Click);
    connect(cmdLogout, &QPushButton::clicked, this, &frmLogin::cmdLogout_Click);

    // The waiting after a failed login keeps the window painting.
    m_policy.sleep = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        // ExcludeUserInputEvents lets the window repaint during the wait while clicks and keys are
        // held back until the wait ends.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    // Starts the program detached, with no arguments and with m_binDir as its working directory;
    // the bool result tells cmdRun_Click whether the start succeeded.
    m_starter = [this](const QString &exe) { return QProcess::startDetached(exe, {}, m_binDir); };
    resize(440, 320);
}

void frmLogin::setBusy(bool busy)
{
    // With these inputs disabled, a second login or run cannot begin while CheckLogin is working,
    // even while its sleep runs an event loop.
    for (QWidget *w : std::initializer_list<QWidget *>{txtUserID, txtPwd, cmdLogin, cmdRun})
        w->setEnabled(!busy);
    Dialogs().setBusy(busy);
}

bool frmLogin::openRights(DbConn &rights)
{
    // The connection string comes from the ini file; on failure the message shows it only through
    // MaskConnStr.
    const QString connStr = qmp::SiteMenuCntStr(m_iniFile);
    if (ConnectADO(connStr, rights))
        return true;
    Dialogs().messageBox(DialogService::Icon::Critical, windowTitle(), QStringLiteral("無法連線到權限資料庫!\r\n") + MaskConnStr(connStr));
    return false;
}

void frmLogin::cmdLogin_Click()
{
    qmp::Guard(QStringLiteral("frmLogin_cmdLogin_Click"), Reporter::Msg, [&] {
        lblStatus->clear();
        // This connection lives only for this click.
        DbConn rights(QStringLiteral("frmLogin"));
        if (!openRights(rights))
            return false;
        setBusy(true);
        // The user ID and password go to CheckLogin together with m_policy, whose sleep is the
        // event-loop wait set up in the constructor.
        const qmp::LoginResult r = qmp::CheckLogin(rights, txtUserID->text(), txtPwd->text(), m_policy);
        setBusy(false);
        // The password box is cleared whatever the result, so the typed password never stays on
        // screen.
        txtPwd->clear();
        if (r.status != qmp::LoginResult::Ok) {
            Dialogs().messageBox(DialogService::Icon::Warning, windowTitle(), r.message);
            txtPwd->setFocus();
            return false;
        }
        // The result is kept for cmdRun_Click and cmdLogout_Click; on failure, m_login keeps its
        // earlier value.
        m_login = r;
        lstProg->clear();
        // Only programs the user's group is allowed to run are offered, and ProgramExecutable
        // filters them again below.
        for (const qmp::ProgramEntry &p : qmp::AllowedPrograms(rights, r.grpID)) {
            // Only the programs this site has beside the launcher: a right to a program that is
            // not installed here would only lead to "找不到程式".
            if (qmp::ProgramExecutable(m_binDir, p.progID).isEmpty())
                continue;
            auto *item = new QListWidgetItem(p.progID + QStringLiteral("  ") + p.caption, lstProg);
            // The program ID is stored apart from the shown text, so cmdRun_Click never has to
            // parse the caption.
            item->setData(Qt::UserRole, p.progID);
        }
        lblUser->setText(QStringLiteral("使用者: %1 %2 (%3)").arg(r.userID, r.userName, r.grpID));
        // With an empty list, the menu page is still shown, along with a note in the status line.
        if (lstProg->count() == 0)
            lblStatus->setText(QStringLiteral("您的群組沒有可執行的程式。"));
        else
            lstProg->setCurrentRow(0);
        pages->setCurrentIndex(1);
        lstProg->setFocus();
        return true;
    });
}

void frmLogin::cmdRun_Click()
{
    qmp::Guard(QStringLiteral("frmLogin_cmdRun_Click"), Reporter::Msg, [&] {
        const QListWidgetItem *item = lstProg->currentItem();
        // A run needs a selected program and a login that succeeded.
        if (!item || m_login.status != qmp::LoginResult::Ok)
            return false;
        const QString prog = item->data(Qt::UserRole).toString();
        // The executable is looked up again, because it may have gone since the list was filled.
        const QString exe = qmp::ProgramExecutable(m_binDir, prog);
        if (exe.isEmpty()) {
            Dialogs().messageBox(DialogService::Icon::Warning, windowTitle(), QStringLiteral("找不到程式 %1。").arg(prog));
            return false;
        }
        // A ticket of its own for every start, drawn just before it.
        DbConn rights(QStringLiteral("frmLogin"));
        // A failed connection is reported by openRights, and then no hand-off is made and nothing
        // starts.
        if (!openRights(rights))
            return false;
        QString error;
        // On failure, HandOffLogin fills error, and the message shows it as it is.
        if (!qmp::HandOffLogin(rights, m_iniFile, m_login, prog, &error)) {
            Dialogs().messageBox(DialogService::Icon::Critical, windowTitle(), error);
            return false;
        }
        // The rights connection is closed before the program starts.
        rights.close();
        // A start that fails is reported even though the hand-off has already been made.
        if (!m_starter(exe)) {
            Dialogs().messageBox(DialogService::Icon::Critical, windowTitle(), QStringLiteral("無法啟動程式 %1。").arg(prog));
            return false;
        }
        lblStatus->setText(QStringLiteral("已啟動 %1").arg(qmp::ProgramCaption(prog)));
        return true;
    });
}

void frmLogin::cmdLogout_Click()
{
    // Only a login that has a session is ended on the server. A connection failure here is silent,
    // and the window still returns to the login page.
    if (!m_login.session.isEmpty()) {
        // The server forgets the login, so no further program can be started on it.
        DbConn rights(QStringLiteral("frmLogin"));
        if (ConnectADO(qmp::SiteMenuCntStr(m_iniFile), rights))
            qmp::EndLogin(rights, m_login);
    }
    // Resets the login and empties every box and the list, so nothing of the previous user stays
    // on either page.
    m_login = qmp::LoginResult{};
    lstProg->clear();
    lblStatus->clear();
    txtUserID->clear();
    txtPwd->clear();
    pages->setCurrentIndex(0);
    txtUserID->setFocus();
}
