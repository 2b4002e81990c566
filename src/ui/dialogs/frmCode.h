#pragma once
// The code pick list without buttons: the rows of a query on gvCnn; a click on a
// row, Enter or Space writes code and description into the caller's text boxes at
// once and closes; Escape closes without a pick.
#include "ui/dialogs/frmPickBase.h"

class QLineEdit;

class frmCode : public frmPickBase
{
    Q_OBJECT
public:
    explicit frmCode(QWidget *parent = nullptr);

    // False only when the query has no rows (no window shown); otherwise true after the
    // window closes, the boxes holding code and description when a row was picked.
    bool ShowPick(const QString &pvSQL, const QVariantList &params, QLineEdit *ptxt1, QLineEdit *ptxt2 = nullptr,
                  const std::optional<QString> &pvLabel1 = std::nullopt, const std::optional<QString> &pvLabel2 = std::nullopt);

    // Loads the window without showing it; false when the query gave no row.
    bool Prepare(const PickRequest &request, QLineEdit *ptxt1 = nullptr, QLineEdit *ptxt2 = nullptr);
    bool Run(const PickRequest &request, PickResult &result);

    // The query of the last load (kept while the window lives).
    QString sql() const { return m_sql; }

private:
    void fgCode_Click();
    void fgCode_KeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void pickInto(int row);
    QString m_sql;
    QLineEdit *m_txt1 = nullptr;
    QLineEdit *m_txt2 = nullptr;
};
