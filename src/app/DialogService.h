#pragma once
// Every modal question and message box of the program goes through one dialog
// service. The desk installs the windowed service; command-line tools use the
// console one; tests install a scripted one that answers and records.
#include <QString>
#include <memory>

class DialogService
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum Button { Ok = 1, Cancel = 2, Yes = 6, No = 7 };
    enum class Buttons { Ok, OkCancel, YesNo };

    virtual ~DialogService() = default;
    // A message box; returns the pressed button.
    virtual int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons = Buttons::Ok) = 0;
    virtual void beep() {}
    // Hourglass on/off and the default arrow after an error.
    virtual void setBusy(bool) {}
};

// Writes boxes to standard error and answers the default button.
class ConsoleDialogService : public DialogService
{
public:
    int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons) override;
};

DialogService &Dialogs();
// Installs a service (the previous one is destroyed); nullptr restores the console service.
void SetDialogService(std::unique_ptr<DialogService> service);
// The application title used on message boxes.
QString AppTitle();
