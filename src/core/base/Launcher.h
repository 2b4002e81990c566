#pragma once
// Opening a file with the program the desktop associates with it goes through one
// launcher service: the desk installs the desktop's (uiDesktopLauncher), tests install
// one that records what would have been opened.
#include <QString>
#include <memory>

class LauncherService
{
public:
    virtual ~LauncherService() = default;
    // Opens the existing file; false when it could not be started.
    virtual bool open(const QString &file) = 0;
};

// The installed service; without one, a service that opens nothing and answers false.
LauncherService &Launcher();
// Installs a service (the previous one is destroyed); nullptr restores the one that opens nothing.
void SetLauncherService(std::unique_ptr<LauncherService> service);
