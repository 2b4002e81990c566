#include "DialogService.h"
#include "Globals.h"
#include <cstdio>

namespace {
std::unique_ptr<DialogService> &current()
{
    static std::unique_ptr<DialogService> service = std::make_unique<ConsoleDialogService>();
    return service;
}
}

int ConsoleDialogService::messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons)
{
    const char *kind = icon == Icon::Critical ? "error" : icon == Icon::Warning ? "warning" : "message";
    std::fprintf(stderr, "[%s] %s: %s\n", kind, qUtf8Printable(title), qUtf8Printable(text));
    return buttons == Buttons::YesNo ? Yes : Ok;
}

DialogService &Dialogs() { return *current(); }

void SetDialogService(std::unique_ptr<DialogService> service)
{
    current() = service ? std::move(service) : std::make_unique<ConsoleDialogService>();
}

QString AppTitle()
{
    return gvExeName.isEmpty() ? QStringLiteral("QMP460") : gvExeName.toUpper();
}
