#pragma once
// The windowed dialog service: message boxes on screen.
#include "DialogService.h"

class QtDialogService : public DialogService
{
public:
    int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons) override;
    void beep() override;
    void setBusy(bool busy) override;
};
