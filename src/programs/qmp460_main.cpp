// qmp460: the booking desk.
#include "Connection.h"
#include "Globals.h"
#include "LoginTicket.h"
#include "Logs.h"
#include "Messages.h"
#include "Rights.h"
#include "Startup.h"
#include "fmQMP460.h"
#include "uiQueryButtons.h"
#include "uiApplication.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>

int main(int argc, char **argv)
{
    // The launcher's hand-off serves this start only: it leaves the per-user store before
    // anything (a second copy, a failed connection) can end the start and leave it there.
    const QString ticket = qmp::TakeLoginTicket();

    // Only one copy per user session; a second start ends without a word.
    qmp::SingleInstance instance(QStringLiteral("QMP460"));
    if (!instance.acquired())
        return 0;

    QApplication app(argc, argv);
    qmp::SetupUiApplication(app);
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
