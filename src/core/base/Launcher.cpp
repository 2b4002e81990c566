/*
 * Holds the installed LauncherService in a function-local static that starts as NoLauncher, whose
 * open always answers false; SetLauncherService replaces it, and nullptr brings NoLauncher back.
 */
#include "core/base/Launcher.h"

namespace {
class NoLauncher : public LauncherService
{
public:
    bool open(const QString &) override { return false; }
};
std::unique_ptr<LauncherService> &holder()
{
    static std::unique_ptr<LauncherService> s = std::make_unique<NoLauncher>();
    return s;
}
}

LauncherService &Launcher() { return *holder(); }

void SetLauncherService(std::unique_ptr<LauncherService> service)
{
    holder() = service ? std::move(service) : std::make_unique<NoLauncher>();
}
