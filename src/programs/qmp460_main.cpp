// qmp460: the booking desk.
#include "core/data/Connection.h"
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include "core/app/LoginTicket.h"
#include "core/base/Logs.h"
#include "core/data/Messages.h"
#include "core/app/Rights.h"
#include "core/app/Startup.h"
#include "core/app/SingleInstance.h"
#include "ui/booking/fmQMP460.h"
#include "ui/booking/uiQueryButtons.h"
#include "ui/app/uiApplication.h"
#include "ui/widgets/FormPosition.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>

int main(int argc, char **argv)
{
    // The launcher's hand-off serves this start only: it leaves the per-user store before
    // anything (a second copy, a failed connection) can end the start and leave it there.
    const QString ticket = qmp::TakeLoginTicket();

    QApplication app(argc, argv);
    qmp::SetupUiApplication(app);
    // Only one copy per user and site; a second start ends without a word. A lock that cannot
    // be opened is told, and the desk goes on.
    qmp::SingleInstance instance(QStringLiteral("QMP460"), QCoreApplication::applicationDirPath());
    if (instance.heldElsewhere())
        return 0;
    if (!instance.acquired())
        Dialogs().messageBox(DialogService::Icon::Warning, AppTitle(),
                             QStringLiteral("無法開啟單一執行鎖定檔，無法確認本程式是否已在執行。\r\n") + instance.path()
                                 + QStringLiteral("\r\n") + instance.error());
    qmp::SetProgramLocation(QCoreApplication::applicationDirPath(), QStringLiteral("QMP460"));

    std::unique_ptr<fmQMP460> main;
    const bool ready = qmp::Guard(QStringLiteral("sub_Main"), Reporter::Msg, [&] {
        main = std::make_unique<fmQMP460>();
        QDir::setCurrent(gvProgDir);
        InitGlobal(QStringLiteral("IDPARAM.INI"));
        InitMsgDB();
        if (!InitGCNT())
            return false;
        // Only a user whose group may run this program goes on (the reason and "ProgStopRun" otherwise).
        if (!qmp::CheckStartRight(gvExeName, ticket, main.get()))
            return false;
        main->InitForm();
        SetFormPosBR(main.get());
        // The hold reminder follows the window's first paint, so it never holds the window back.
        main->afterFirstPaint = [w = main.get()] { w->queryButtons()->ShowKeepReminder(); };
        main->show();
        return true;
    });
    if (!ready)
        return 1;
    return app.exec();
}
