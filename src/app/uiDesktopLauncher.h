#pragma once
// The desktop's launcher: the file's associated program through StartDoc.
#include "Launcher.h"

class uiDesktopLauncher : public LauncherService
{
public:
    bool open(const QString &file) override;
};
