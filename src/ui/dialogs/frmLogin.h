#pragma once
// The menu launcher's window: log in with user id and password against the rights
// database, then pick one of the programs the user's group may run. Starting a
// program draws a one-time login ticket for it and leaves the ticket's token in the
// per-user settings store first.
#include "core/app/Rights.h"
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

class frmLogin : public QWidget
{
    Q_OBJECT
public:
    // iniFile: the site's IDPARAM.INI; binDir: the folder of the programs.
    frmLogin(const QString &iniFile, const QString &binDir, QWidget *parent = nullptr);

    // How a program is started (default: detached process in binDir); true when it started.
    void setStarter(std::function<bool(const QString &executable)> starter) { m_starter = std::move(starter); }
    void setPolicy(const qmp::LoginPolicy &policy) { m_policy = policy; }

    // The logged-in user (empty before a login).
    QString userID() const { return m_login.userID; }

    QStackedWidget *pages = nullptr;
    QLineEdit *txtUserID = nullptr;
    QLineEdit *txtPwd = nullptr;
    QPushButton *cmdLogin = nullptr;
    QPushButton *cmdExit = nullptr;
    QLabel *lblStatus = nullptr;
    QLabel *lblUser = nullptr;
    QListWidget *lstProg = nullptr;
    QPushButton *cmdRun = nullptr;
    QPushButton *cmdLogout = nullptr;

public slots:
    void cmdLogin_Click();
    void cmdRun_Click();
    void cmdLogout_Click();

private:
    void setBusy(bool busy);
    // Opens the rights database of the site; a box tells when it cannot be reached.
    bool openRights(DbConn &rights);
    QString m_iniFile;
    QString m_binDir;
    qmp::LoginPolicy m_policy;
    qmp::LoginResult m_login;
    std::function<bool(const QString &)> m_starter;
};
