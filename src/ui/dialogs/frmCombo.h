#pragma once
// The pick list of code/description rows: from a query on gvCnn (ShowPick into
// text boxes, PickItem into a value) or from a record set (PickRST, the record
// mode). A click on a row, Enter or Space picks; Escape and "取消" leave.
#include "ui/dialogs/frmPickBase.h"

class QLineEdit;

class frmCombo : public frmPickBase
{
    Q_OBJECT
public:
    explicit frmCombo(QWidget *parent = nullptr);

    // When a row is picked: ptxt1 = code, ptxt2 (when given) = description; true.
    // Otherwise false and the boxes stay as they were.
    bool ShowPick(const QString &pvSQL, const QVariantList &params, QLineEdit *ptxt1, QLineEdit *ptxt2 = nullptr,
                  const std::optional<QString> &pvLabel1 = std::nullopt, const std::optional<QString> &pvLabel2 = std::nullopt);
    // Picked: pvItem = code, true; else false.
    bool PickItem(const QString &pvSQL, const QVariantList &params, QString &pvItem,
                  const std::optional<QString> &pvLabel1 = std::nullopt, const std::optional<QString> &pvLabel2 = std::nullopt);
    // The first two fields of each record. Picked: pvItem = code, pvF2 (when given) = description, true.
    bool PickRST(const DlgRecordSet &pRST, QString &pvItem, QString *pvF2 = nullptr,
                 const std::optional<QString> &pvLabel1 = std::nullopt, const std::optional<QString> &pvLabel2 = std::nullopt);

    // Loads the window for a request without showing it (form Combo).
    void Prepare(const PickRequest &request);
    // Loads, shows modally and hands back the pick (the dialog service's entry).
    bool Run(const PickRequest &request, PickResult &result);

    QPushButton *cmdCancel = nullptr;

    // Width of the code column in the record mode, in twips.
    static constexpr int kRstCodeWidth = 3000;

private:
    void fgCode_Click();
    void fgCode_KeyDown(int &key, Qt::KeyboardModifiers modifiers);
    bool m_rstMode = false;
};
