#pragma once
// The pick list with a search box: the rows of a query on a given connection;
// typing into txtFirstCol moves to the first row whose code begins with the text
// (letter case ignored), Down goes into the list; a click, Enter or Space picks.
#include "ui/dialogs/frmPickBase.h"

class QLineEdit;

class frmPick : public frmPickBase
{
    Q_OBJECT
public:
    explicit frmPick(QWidget *parent = nullptr);

    // Picked: pvItem1 = code, pvItem2 (when given, and the list has two columns) =
    // description, true. No rows (no window shown) or not picked: false.
    bool PickItem(DbConn &pCnt, const QString &pvSQL, const QVariantList &params, QString &pvItem1, QString *pvItem2 = nullptr,
                  const std::optional<QString> &pvCaption1 = std::nullopt,
                  const std::optional<QString> &pvCaption2 = std::nullopt);

    // Loads the window without showing it; false when the query gave no row.
    bool Prepare(const PickRequest &request);
    bool Run(const PickRequest &request, PickResult &result);

    QLineEdit *txtFirstCol = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void cancelPick() override;

private:
    void txtFirstCol_Change(const QString &text);
    void fgCode_Click();
    void fgCode_KeyDown(int &key, Qt::KeyboardModifiers modifiers);
};
