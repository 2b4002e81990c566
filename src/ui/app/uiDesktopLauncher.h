#pragma once
// The desktop's launcher: the file's associated program through StartDoc; a clear word to
// the user when the desktop has no program for the file's type.
#include "core/base/Launcher.h"
#include <QString>
#include <optional>

class uiDesktopLauncher : public LauncherService
{
public:
    bool open(const QString &file) override;
    // The desktop entry the desktop opens files of this type with (xdg-mime): empty when there
    // is none, nullopt when the desktop cannot be asked.
    static std::optional<QString> DesktopHandler(const QString &file);
};
