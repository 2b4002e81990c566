#include "ui/dialogs/frmSelect.h"
#include "core/base/Globals.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Logs.h"
#include "core/data/PickRows.h"
#include <QPushButton>
#include <QTimer>

frmSelect::frmSelect(QWidget *parent)
    : frmPickBase(parent, QStringLiteral("frmSelect"), QStringLiteral("代碼輸入輔助視窗"), Place::Center, kWidth, kHeight)
{
    qmp::Guard(QStringLiteral("載入代碼輸入輔助視窗"), Reporter::Msg, [&] {
        fgCode->setFixedRows(1);
        cmdOK = addButton("cmdOK", QStringLiteral("確定"));
        cmdCancel = addButton("cmdCancel", QStringLiteral("取消"));
        connect(cmdOK, &QPushButton::clicked, this, &frmSelect::cmdOK_Click);
        connect(cmdCancel, &QPushButton::clicked, this, &frmSelect::cmdCancel_Click);
        connect(fgCode, &FlexGrid::keyDown, this, &frmSelect::fgCode_KeyDown);
        return true;
    });
}

bool frmSelect::Prepare(const PickRequest &r)
{
    resetPick();
    PickCode.clear();
    setAnchor(r.anchor);
    m_cancelled = true;
    if (!r.rst || r.rst->records.isEmpty())
        return false;
    // As a record set is loaded into a list: the field names as headings, one column
    // more than fields, each column typed after its field; no row current yet.
    const DlgRecordSet &rs = *r.rst;
    const int n = int(rs.fields.size());
    fgCode->setRedraw(false);
    fgCode->setCols(n + 1);
    fgCode->setRows(1);
    fgCode->setColAlignment(-1, FlexGrid::AlignGeneral);   // the format of an earlier call goes
    for (int i = 0; i <= n; ++i) {
        fgCode->setTextMatrix(0, i, i < n ? rs.fields[i] : QString());
        fgCode->setColDataType(i, i < n && !rs.records.first().value(i).isNull() ? rs.records.first().value(i).typeId() : 0);
        fgCode->setColFormat(i, QString());
    }
    QVector<QStringList> rows;
    for (const QStringList &cells : qmp::PickRows(gvCnn, r))
        rows.push_back(cells + QStringList{QString()});
    fgCode->appendRows(std::move(rows));
    fgCode->setRedraw(true);
    if (!r.head.isEmpty())
        fgCode->setFormatString(r.head);
    setWindowTitle(r.windowTitle());
    fgCode->autoSize();
    cmdOK->setVisible(!r.singleButton);
    return true;
}

bool frmSelect::Run(const PickRequest &r, PickResult &result)
{
    result = PickResult();
    return qmp::Guard(QStringLiteral("fmCode_PickCode"), Reporter::Msg, [&] {
        if (!Prepare(r))
            return false;
        showModal();
        fillResult(result);
        result.picked = !m_cancelled;
        return !m_cancelled;
    });
}

bool frmSelect::PickRST(const DlgRecordSet &pRST, const QString &pvHead, const QString &pvTitle, bool pbSingleButton)
{
    PickResult res;
    return Run(PickRequest::Select(pRST, pvHead, pvTitle, pbSingleButton), res);
}

void frmSelect::cmdOK_Click()
{
    qmp::Guard(QStringLiteral("frmSelect_cmdOK_Click"), Reporter::Msg, [&] {
        const int r = fgCode->row();
        if (r < fgCode->fixedRows() || r >= fgCode->rows()) {
            Dialogs().messageBox(DialogService::Icon::None, AppTitle(), QStringLiteral("請選擇一筆資料"));
            return true;   // the window stays open
        }
        m_cancelled = false;
        PickCode = fgCode->textMatrix(r, 0);
        PickDscp = fgCode->textMatrix(r, 1);
        m_code = PickCode;
        m_dscp = PickDscp;
        m_pickedRow = r;
        m_picked = true;
        hide();
        return true;
    });
}

void frmSelect::cmdCancel_Click()
{
    PickCode.clear();
    PickDscp.clear();
    hide();
}

void frmSelect::showEvent(QShowEvent *event)
{
    frmPickBase::showEvent(event);
    // The list starts without a current row: the focus waits on a button, so that no
    // row becomes current before the user chooses one.
    QPushButton *b = cmdOK->isHidden() ? cmdCancel : cmdOK;
    b->setFocus();
    QTimer::singleShot(0, b, [b] { b->setFocus(); });
}

void frmSelect::cancelPick()
{
    // Escape: hides; the pick stays unconfirmed.
    hide();
}

void frmSelect::fgCode_KeyDown(int &key, Qt::KeyboardModifiers)
{
    qmp::Guard(QStringLiteral("fgCode_KeyDown"), Reporter::Msg, [&] {
        if (isPickKey(key)) {
            // Confirms without copying the row.
            key = 0;
            m_cancelled = false;
            hide();
        }
        return true;
    });
}
