/*
 * Puts the DialogService calls on screen: each call builds its window on the stack, parented to
 * the active window, runs it modally and hands back what the user chose. ShapeMessageBox builds
 * message boxes and tags each button with the answer it stands for. AnswerOf reads that tag back,
 * so messageBox returns the service's own answer values rather than QMessageBox codes. Pickers and
 * input windows are the suite's own forms, and pickList chooses the form the request names.
 */
#include "ui/app/QtDialogService.h"
#include "ui/dialogs/frmCode.h"
#include "ui/dialogs/frmCombo.h"
#include "ui/dialogs/frmFgDate.h"
#include "ui/dialogs/frmMsg.h"
#include "ui/dialogs/frmNumKey.h"
#include "ui/dialogs/frmPick.h"
#include "ui/dialogs/frmPickF1.h"
#include "ui/dialogs/frmPickF2.h"
#include "ui/dialogs/frmSelect.h"
#include "ui/dialogs/frmSure.h"
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

int QtDialogService::messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons,
                               Button defaultButton)
{
    // With no active window the box has no parent and opens as a window of its own.
    QMessageBox box(QApplication::activeWindow());
    ShapeMessageBox(box, icon, title, text, buttons, defaultButton);
    box.exec();
    return AnswerOf(box);
}

void QtDialogService::ShapeMessageBox(QMessageBox &box, Icon icon, const QString &title, const QString &text,
                                      Buttons buttons, Button defaultButton)
{
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::None: break;
    }
    // Each button carries the answer it gives; Enter presses the default one.
    auto add = [&](const QString &caption, QMessageBox::ButtonRole role, Button answer) {
        QPushButton *b = box.addButton(caption, role);
        b->setProperty("qmpAnswer", int(answer));
        return b;
    };
    // The default comes from DefaultButton rather than straight from defaultButton. The button
    // whose tagged answer matches it becomes the one Enter presses; with no match, Qt's own choice
    // stands.
    const Button def = DefaultButton(buttons, defaultButton);
    QList<QPushButton *> made;
    switch (buttons) {
    case Buttons::Ok:
        made << add(QStringLiteral("確定"), QMessageBox::AcceptRole, Ok);
        break;
    case Buttons::OkCancel:
        made << add(QStringLiteral("確定"), QMessageBox::AcceptRole, Ok) << add(QStringLiteral("取消"), QMessageBox::RejectRole, Cancel);
        break;
    case Buttons::YesNo:
        made << add(QStringLiteral("是"), QMessageBox::YesRole, Yes) << add(QStringLiteral("否"), QMessageBox::NoRole, No);
        break;
    }
    for (QPushButton *b : made)
        if (b->property("qmpAnswer").toInt() == def)
            box.setDefaultButton(b);
}

int QtDialogService::AnswerOf(const QMessageBox &box)
{
    // Closing the box without a button (Esc on a Yes/No box) answers its last button.
    const QAbstractButton *clicked = box.clickedButton();
    // Only a button tagged by ShapeMessageBox counts as clicked. Otherwise the last added button
    // answers, which is Cancel or No on the two-button boxes, and a box without buttons answers
    // Ok.
    if (clicked && clicked->property("qmpAnswer").isValid())
        return clicked->property("qmpAnswer").toInt();
    const QList<QAbstractButton *> buttons = box.buttons();
    return buttons.isEmpty() ? int(Ok) : buttons.last()->property("qmpAnswer").toInt();
}

void QtDialogService::beep() { QApplication::beep(); }

void QtDialogService::setBusy(bool busy)
{
    // Each busy call pushes one more wait cursor, but a single call with false pops every pushed
    // cursor, so nested busy calls need no matching releases.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

bool QtDialogService::sureShowMsg(const SureRequest &request)
{
    frmSure w(QApplication::activeWindow());
    return w.ShowMsg(request);
}

void QtDialogService::msgShowMsg(const QString &msg, int seconds)
{
    frmMsg w(QApplication::activeWindow());
    w.ShowMsg(msg, seconds);
}

bool QtDialogService::pickColor(quint32 &bgr)
{
    // bgr keeps red in the low byte, green in the next and blue in the third: 0x0000FF is pure red
    // and 0xFF0000 pure blue.
    const QColor current(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    const QColor picked = QColorDialog::getColor(current, QApplication::activeWindow());
    // A cancelled dialog gives an invalid colour and leaves bgr as it was; on a pick, any top byte
    // of bgr is dropped when the colour is written back.
    if (!picked.isValid())
        return false;
    bgr = quint32(picked.red()) | (quint32(picked.green()) << 8) | (quint32(picked.blue()) << 16);
    return true;
}

QString QtDialogService::saveFileName(const QString &title, const QString &proposed, const QString &filter)
{
    // An empty string is what QFileDialog returns when the user cancels.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, proposed, filter);
}

QString QtDialogService::openFileName(const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
}

bool QtDialogService::pickDate(const QString &startDate, QString &datePicked, const QString &caption)
{
    frmFgDate w(QApplication::activeWindow());
    if (!caption.isEmpty())
        w.setWindowTitle(QStringLiteral("選取日期 - ") + caption);
    // datePicked is written only when the form reports a pick; otherwise the caller's value stays.
    if (!w.PickDate(startDate))
        return false;
    datePicked = w.DATEPICKED;
    return true;
}

bool QtDialogService::showInput(QString &text, const QString &defaultText)
{
    frmNumKey w(QApplication::activeWindow());
    return w.ShowInput(text, defaultText);
}

bool QtDialogService::enterPWD(QString &text, const QString &defaultText)
{
    frmNumKey w(QApplication::activeWindow());
    return w.EnterPWD(text, defaultText);
}

bool QtDialogService::pickList(const PickRequest &request, PickResult &result)
{
    QWidget *parent = QApplication::activeWindow();
    // Each form lives only for this call. A form value outside these cases falls through, resets
    // result and answers false.
    switch (request.form) {
    case PickRequest::Form::Combo: { frmCombo w(parent); return w.Run(request, result); }
    case PickRequest::Form::Pick: { frmPick w(parent); return w.Run(request, result); }
    case PickRequest::Form::PickF1: { frmPickF1 w(parent); return w.Run(request, result); }
    case PickRequest::Form::PickF2: { frmPickF2 w(parent); return w.Run(request, result); }
    case PickRequest::Form::Code: { frmCode w(parent); return w.Run(request, result); }
    case PickRequest::Form::Select: { frmSelect w(parent); return w.Run(request, result); }
    }
    result = PickResult();
    return false;
}
