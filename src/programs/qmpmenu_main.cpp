// qmpmenu: the menu launcher of the suite. It logs the user in against the rights
// database of its site (INI "PARAM"/"IDMENUCNT" of the DAT folder beside its BIN
// folder), lists the programs the user's group may run, draws a one-time login ticket
// for the chosen program, leaves its token in the per-user settings store and starts
// the program from its own folder.
//
//   qmpmenu                          the login window
//   qmpmenu --user ID --run PROG     for scripts: the password is read from standard
//                                    input; the launcher becomes PROG
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "core/app/Passwords.h"
#include "core/app/Rights.h"
#include "core/app/Startup.h"
#include "ui/dialogs/frmLogin.h"
#include "ui/app/uiApplication.h"
#include "ui/widgets/FormPosition.h"
#include "CommandRegistry.h"
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

int refuse(const QString &text)
{
    Dialogs().messageBox(DialogService::Icon::Warning, AppTitle(), text);
    return 1;
}

int runScripted(const QStringList &args)
{
    const QString user = qmp::OptionValue(args, QStringLiteral("--user"));
    const QString prog = qmp::OptionValue(args, QStringLiteral("--run")).toUpper();
    if (user.isEmpty() || prog.isEmpty()) {
        std::fprintf(stderr, "usage: qmpmenu --user ID --run PROG   (password on standard input)\n");
        return 64;
    }
    QString password;
    if (!qmp::ReadSecretLine(QStringLiteral("密碼: "), &password)) {
        std::fprintf(stderr, "qmpmenu: no password on standard input\n");
        return 64;
    }
    const QString menuCnt = qmp::SiteMenuCntStr(gvIniFile);
    DbConn rights(QStringLiteral("qmpmenu"));
    if (!ConnectADO(menuCnt, rights))
        return refuse(QStringLiteral("無法連線到權限資料庫!\r\n") + MaskConnStr(menuCnt));

    const qmp::LoginResult login = qmp::CheckLogin(rights, user, password, {});
    password.fill(QLatin1Char('\0'));
    if (login.status != qmp::LoginResult::Ok) {
        WriteLog(QStringLiteral("登入失敗: ") + user.left(20));
        return refuse(login.message);
    }
    WriteLog(QStringLiteral("登入: ") + login.userID);
    bool allowed = false;
    for (const qmp::ProgramEntry &p : qmp::AllowedPrograms(rights, login.grpID))
        allowed = allowed || p.progID.compare(prog, Qt::CaseInsensitive) == 0;
    if (!allowed)
        return refuse(QStringLiteral("使用者 %1 沒有執行 %2 的權限。").arg(login.userID, prog));
    const QString exe = qmp::ProgramExecutable(gvProgDir, prog);
    if (exe.isEmpty())
        return refuse(QStringLiteral("找不到程式 %1。").arg(prog));
    QString error;
    const bool handedOff = qmp::HandOffLogin(rights, gvIniFile, login, prog, &error);
    // The launcher becomes the program: its login session serves this one start.
    qmp::EndLogin(rights, login);
    if (!handedOff)
        return refuse(error);
    rights.close();

    // The launcher becomes the program, so that a script waits for it as for the launcher.
    const QByteArray path = QFile::encodeName(exe);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    std::fflush(nullptr);
    ::execv(path.constData(), argv);
    return refuse(QStringLiteral("無法啟動程式 %1: %2").arg(prog, QString::fromLocal8Bit(std::strerror(errno))));
}

}  // namespace

int main(int argc, char **argv)
{
    bool scripted = false;
    for (int i = 1; i < argc; ++i)
        scripted = scripted || !std::strcmp(argv[i], "--user") || !std::strcmp(argv[i], "--run");
    if (scripted) {
        QCoreApplication app(argc, argv);
        qmp::SetProgramLocation(QCoreApplication::applicationDirPath(), QStringLiteral("QMPMENU"));
        InitGlobal(QStringLiteral("IDPARAM.INI"));
        return runScripted(app.arguments().mid(1));
    }
    QApplication app(argc, argv);
    qmp::SetupUiApplication(app);
    qmp::SetProgramLocation(QCoreApplication::applicationDirPath(), QStringLiteral("QMPMENU"));
    InitGlobal(QStringLiteral("IDPARAM.INI"));
    frmLogin window(gvIniFile, gvProgDir);
    SetFormCenter(&window);
    window.show();
    return app.exec();
}
