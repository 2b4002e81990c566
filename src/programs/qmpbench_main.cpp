// qmpbench: benchmarks and stress runs of the reservation desk.
#include "CommandRegistry.h"
#include "core/base/Globals.h"
#include "core/app/Startup.h"
#include <QApplication>

int main(int argc, char **argv)
{
    // Grid and report scenarios need widgets; without a display they draw offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qmp::SetProgramLocation(QCoreApplication::applicationDirPath(), QStringLiteral("QMPBENCH"));
    return qmp::RunCommand(QStringLiteral("qmpbench"), app.arguments().mid(1));
}
