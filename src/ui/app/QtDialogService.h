#pragma once
// The windowed dialog service: message boxes and the shared modal windows on screen.
#include "core/base/DialogService.h"

class QMessageBox;

class QtDialogService : public DialogService
{
public:
    int messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons, Button defaultButton) override;
    void beep() override;
    void setBusy(bool busy) override;
    bool sureShowMsg(const SureRequest &request) override;
    void msgShowMsg(const QString &msg, int seconds = 3) override;
    bool pickDate(const QString &startDate, QString &datePicked, const QString &caption = QString()) override;
    bool pickColor(quint32 &bgr) override;
    QString saveFileName(const QString &title, const QString &proposed, const QString &filter) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;
    bool showInput(QString &text, const QString &defaultText = QString()) override;
    bool enterPWD(QString &text, const QString &defaultText = QString()) override;
    bool pickList(const PickRequest &request, PickResult &result) override;

    // The message box of messageBox before it is shown: icon, texts, buttons, default button.
    static void ShapeMessageBox(QMessageBox &box, Icon icon, const QString &title, const QString &text, Buttons buttons,
                                Button defaultButton);
    // The answer of a shaped box after it closed.
    static int AnswerOf(const QMessageBox &box);
};
