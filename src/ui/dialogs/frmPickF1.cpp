/*
 * Shows a one-column list holding the first cell of each row a request yields, and reports the row
 * a click picks. Run resets the outcome, fills the list through Prepare, shows the window modally
 * only when a row came, and then copies the outcome into the result. PickItem wraps Run for a
 * record set and hands back only the code. The keyboard never picks here; only a click or
 * double-click on a data row does.
 */
#include "ui/dialogs/frmPickF1.h"
#include "core/base/Globals.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Logs.h"
#include "core/data/PickRows.h"
#include <QPushButton>

frmPickF1::frmPickF1(QWidget *parent)
    : frmPickBase(parent, QStringLiteral("frmPickF1"), QStringLiteral("選取項目輔助視窗"), Place::BottomRight, 4200, 4500)
{
    qmp::Guard(QStringLiteral("載入代碼輸入輔助視窗"), Reporter::Msg, [&] {
        // One column without a heading.
        fgCode->setFixedRows(0);
        fgCode->setCols(1);
        cmdCancel = addButton("cmdCancel", QStringLiteral("離開"));
        connect(cmdCancel, &QPushButton::clicked, this, [this] { cancelPick(); });
        connect(fgCode, &FlexGrid::clicked, this, &frmPickF1::fgCode_Click);
        // A double-click picks as its first click does (also where only the double-click arrives).
        connect(fgCode, &FlexGrid::doubleClicked, this, [this] {
            rowUnderPointer();
            fgCode_Click();
        });
        return true;
    });
}

bool frmPickF1::Prepare(const PickRequest &r)
{
    resetPick();
    setAnchor(r.anchor);
    setWindowTitle(r.windowTitle());
    // With no fixed rows, row 0 is the first data row, so a count of 0 after appendTabRows means
    // the query gave nothing.
    fgCode->setRows(0);
    QStringList rows;
    for (const QStringList &cells : qmp::PickRows(gvCnn, r))
        rows << cells.value(0);
    fgCode->appendTabRows(rows);
    if (fgCode->rows() == 0)
        return false;
    fgCode->setColAlignment(0, FlexGrid::AlignLeftCenter);
    fgCode->autoSize(0);
    fgCode->setRow(0);
    return true;
}

bool frmPickF1::Run(const PickRequest &r, PickResult &result)
{
    result = PickResult();
    return qmp::Guard(QStringLiteral("DispCode"), Reporter::Msg, [&] {
        if (!Prepare(r))
            return false;
        showModal();
        fillResult(result);
        // Only pickRow sets m_picked, so Escape or 離開 make Run return false.
        return m_picked;
    });
}

bool frmPickF1::PickItem(const DlgRecordSet &pRST, QString &pvItem)
{
    PickResult res;
    // Run returns false both for an empty list and for no pick; pvItem is left untouched then.
    if (!Run(PickRequest::PickF1(pRST), res))
        return false;
    pvItem = res.code;
    return true;
}

void frmPickF1::fgCode_Click()
{
    // Only a click with the pointer over a row picks.
    qmp::Guard(QStringLiteral("fgCode_Click"), Reporter::Msg, [&] {
        if (clickOnDataRow())
            pickRow(fgCode->row());
        return true;
    });
}
