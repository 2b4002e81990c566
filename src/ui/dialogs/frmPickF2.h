#pragma once
// The two-column pick list over rows the caller put into fgCode (for example the
// installed printers): a click on a row, Enter or Space picks; the choice comes
// back in PickCode and PickDscp.
#include "ui/dialogs/frmPickBase.h"

class frmPickF2 : public frmPickBase
{
    Q_OBJECT
public:
    explicit frmPickF2(QWidget *parent = nullptr);

    // Shows the rows of fgCode. Picked: PickCode, PickDscp filled, true; else false and both empty.
    bool PickList(const std::optional<QString> &pvColHead1 = std::nullopt,
                  const std::optional<QString> &pvColHead2 = std::nullopt);
    // Puts the caller's rows into fgCode (after the heading row).
    void SetRows(const QList<QStringList> &rows);
    // Loads the window without showing it (the rows of fgCode stay).
    void Prepare(const std::optional<QString> &pvColHead1, const std::optional<QString> &pvColHead2);
    // The dialog service's entry: the request's rows, then PickList.
    bool Run(const PickRequest &request, PickResult &result);

    QString PickCode;
    QString PickDscp;
    bool cancelled() const { return m_cancelled; }

    QPushButton *cmdCancel = nullptr;

private:
    void fgCode_Click();
    void fgCode_KeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void choose();
    bool m_cancelled = true;
};
