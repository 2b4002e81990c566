#pragma once
// The one-column pick list over the first field of a record set: a click on a
// row picks it (no keyboard pick); Escape and "離開" leave.
#include "ui/dialogs/frmPickBase.h"

class frmPickF1 : public frmPickBase
{
    Q_OBJECT
public:
    explicit frmPickF1(QWidget *parent = nullptr);

    // Picked: pvItem = value, true. Empty record set (no window shown) or not picked: false.
    bool PickItem(const DlgRecordSet &pRST, QString &pvItem);

    // Loads the window without showing it; false when there is no row.
    bool Prepare(const PickRequest &request);
    bool Run(const PickRequest &request, PickResult &result);

    QPushButton *cmdCancel = nullptr;

private:
    void fgCode_Click();
};
