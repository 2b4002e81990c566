#pragma once
// The record-set viewer with optional confirmation: every field of every record,
// headings from the field names or a column format string, centred and wide.
// A click only moves the current row; "確定" confirms it (PickCode, PickDscp),
// Enter or Space confirms without copying, "取消" and Escape leave.
#include "ui/dialogs/frmPickBase.h"

class frmSelect : public frmPickBase
{
    Q_OBJECT
public:
    explicit frmSelect(QWidget *parent = nullptr);

    // False when the record set is empty (no window shown); otherwise true when the user
    // confirmed, false when cancelled. pbSingleButton leaves only "取消".
    bool PickRST(const DlgRecordSet &pRST, const QString &pvHead = QString(), const QString &pvTitle = QString(),
                 bool pbSingleButton = false);

    // Loads the window without showing it; false when there is no record.
    bool Prepare(const PickRequest &request);
    bool Run(const PickRequest &request, PickResult &result);

    QString PickCode;
    QString PickDscp;
    bool cancelled() const { return m_cancelled; }

    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    static constexpr int kWidth = 10800;   // twips
    static constexpr int kHeight = 5400;

protected:
    void cancelPick() override;
    void showEvent(QShowEvent *event) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();
    void fgCode_KeyDown(int &key, Qt::KeyboardModifiers modifiers);
    bool m_cancelled = true;
};
