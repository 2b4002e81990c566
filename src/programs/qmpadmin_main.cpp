// qmpadmin: command line for administrators (schema, demo site, users, look-ups).
#include "CommandRegistry.h"
#include "core/base/Globals.h"
#include "core/app/Startup.h"
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qmp::SetProgramLocation(QCoreApplication::applicationDirPath(), QStringLiteral("QMPADMIN"));
    return qmp::RunCommand(QStringLiteral("qmpadmin"), app.arguments().mid(1));
}
