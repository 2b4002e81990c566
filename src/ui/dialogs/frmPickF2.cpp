/*
 * Shows a two-column code and description list whose rows the caller supplies, and returns the
 * chosen row. Run loads the request's rows through SetRows; PickList then prepares the alignment
 * and headings, shows the window modally and, on confirmation, copies columns 0 and 1 of the
 * current row into PickCode, PickDscp and the base's pick fields. Each Prepare sets m_cancelled to
 * true, and only choose clears it. Closing, Escape or 取消 therefore count as no pick.
 */
#include "ui/dialogs/frmPickF2.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Logs.h"
#include <QPushButton>

frmPickF2::frmPickF2(QWidget *parent)
    : frmPickBase(parent, QStringLiteral("frmPickF2"), QStringLiteral("代碼輸入輔助視窗"), Place::BottomRight, 6000, 4500)
{
    qmp::Guard(QStringLiteral("載入代碼輸入輔助視窗"), Reporter::Msg, [&] {
        fgCode->setFixedRows(1);
        fgCode->setFormatString(QStringLiteral("代碼|說明"));
        cmdCancel = addButton("cmdCancel", QStringLiteral("取消"));
        connect(cmdCancel, &QPushButton::clicked, this, [this] { cancelPick(); });
        connect(fgCode, &FlexGrid::clicked, this, &frmPickF2::fgCode_Click);
        // A double-click picks as its first click does (also where only the double-click arrives).
        connect(fgCode, &FlexGrid::doubleClicked, this, [this] {
            rowUnderPointer();
            fgCode_Click();
        });
        connect(fgCode, &FlexGrid::keyDown, this, &frmPickF2::fgCode_KeyDown);
        return true;
    });
}

void frmPickF2::SetRows(const QList<QStringList> &rows)
{
    // setRows(1) keeps only the heading row from setFormatString and drops the rows of an earlier
    // call.
    fgCode->setRows(1);
    QVector<QStringList> cells(rows.begin(), rows.end());
    fgCode->appendRows(std::move(cells));
    // Row 1 is the first data row; with no data rows none is made current here.
    if (fgCode->rows() > 1)
        fgCode->setRow(1);
}

void frmPickF2::Prepare(const std::optional<QString> &pvColHead1, const std::optional<QString> &pvColHead2)
{
    resetPick();
    PickCode.clear();
    PickDscp.clear();
    m_cancelled = true;
    fgCode->setColAlignment(-1, FlexGrid::AlignLeftCenter);
    // qMin keeps the last sized column at 0 when the grid has one column, so autoSize never gets a
    // column past the end; with 2 columns this is autoSize(0, 1).
    fgCode->autoSize(0, qMin(1, fgCode->cols() - 1));
    setHeadings(pvColHead1, pvColHead2);
    // A current row on the heading moves to the first data row, for example when the caller filled
    // fgCode directly.
    if (fgCode->row() < fgCode->fixedRows() && fgCode->rows() > fgCode->fixedRows())
        fgCode->setRow(fgCode->fixedRows());
}

bool frmPickF2::PickList(const std::optional<QString> &pvColHead1, const std::optional<QString> &pvColHead2)
{
    return qmp::Guard(QStringLiteral("frmPickF2_PickList"), Reporter::Msg, [&] {
        Prepare(pvColHead1, pvColHead2);
        showModal();
        // PickCode and PickDscp were already cleared in Prepare, so a cancelled list returns with
        // both empty.
        if (m_cancelled)
            return false;
        // The values are read after the window has hidden, from the row that choose left current.
        const int r = fgCode->row();
        PickCode = fgCode->textMatrix(r, 0);
        PickDscp = fgCode->textMatrix(r, 1);
        m_picked = true;
        m_pickedRow = r;
        m_code = PickCode;
        m_dscp = PickDscp;
        return true;
    });
}

bool frmPickF2::Run(const PickRequest &r, PickResult &result)
{
    result = PickResult();
    setAnchor(r.anchor);
    setWindowTitle(r.windowTitle());
    SetRows(r.rows);
    const bool ok = PickList(r.label1, r.label2);
    fillResult(result);
    return ok;
}

void frmPickF2::choose()
{
    // A heading row is never chosen, so the window stays open.
    if (fgCode->row() < fgCode->fixedRows())
        return;
    m_cancelled = false;
    hide();
}

void frmPickF2::fgCode_Click()
{
    qmp::Guard(QStringLiteral("fgCode_Click"), Reporter::Msg, [&] {
        if (clickOnDataRow())
            choose();
        return true;
    });
}

void frmPickF2::fgCode_KeyDown(int &key, Qt::KeyboardModifiers)
{
    qmp::Guard(QStringLiteral("fgCode_KeyDown"), Reporter::Msg, [&] {
        if (isPickKey(key) && fgCode->row() >= fgCode->fixedRows()) {
            // The key is set to 0 through the reference before the window hides.
            key = 0;
            choose();
        }
        return true;
    });
}
