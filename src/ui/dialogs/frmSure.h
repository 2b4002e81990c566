#pragma once
// The confirmation window: a question with custom button captions, optionally
// with a record set shown beside it (one row per field, one column per record;
// the field names in the fixed first column of fgList).
#include "core/base/DialogService.h"
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class FlexGrid;

class frmSure : public QDialog
{
    Q_OBJECT
public:
    explicit frmSure(QWidget *parent = nullptr);

    // Loads the window for one question (everything but showing it).
    void Prepare(const SureRequest &request);
    // Loads, shows modally and returns true when OK was pressed.
    bool ShowMsg(const SureRequest &request);
    bool answer() const { return m_answer; }

    // Height of the window in twips for the request just prepared.
    static constexpr int kShortHeight = 4200;
    static constexpr int kFullHeight = 5910;
    static constexpr int kWidth = 7200;

    QFrame *msgArea = nullptr;       // the panel that holds elaMsg
    QLabel *elaMsg = nullptr;
    QFrame *elaList = nullptr;
    FlexGrid *fgList = nullptr;
    QWidget *elaSure = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void PickRST(const DlgRecordSet &rst);
    void PlaceButtons();
    void cmdOK_Click();
    void cmdCancel_Click();
    bool m_answer = false;
    bool m_okOnly = false;
};
