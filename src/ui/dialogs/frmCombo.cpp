/*
 * A pick list with a 取消 button that offers code/description rows, taken either from a query
 * through FGLoad or from a record set through qmp::PickRows. ShowPick, PickItem and PickRST each
 * build a PickRequest and go through Run. Run calls Prepare, shows the window modally and copies
 * the choice out with fillResult. The caller's boxes or strings are written only after the window
 * closes and only when Run reports a pick. Clicks, double-clicks and Enter or Space on a data row
 * all end in pickRow. m_rstMode records which kind of source the last Prepare used.
 */
#include "ui/dialogs/frmCombo.h"
#include "core/base/Globals.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Logs.h"
#include "core/data/PickRows.h"
#include "ui/widgets/uiGridLoad.h"
#include <QLineEdit>
#include <QPushButton>

frmCombo::frmCombo(QWidget *parent)
    : frmPickBase(parent, QStringLiteral("frmCombo"), QStringLiteral("選取項目輔助視窗"), Place::BottomRight, 5400, 4500)
{
    qmp::Guard(QStringLiteral("載入代碼輸入輔助視窗"), Reporter::Msg, [&] {
        // No title-bar buttons: the list is left with Escape or "取消".
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        fgCode->setFixedRows(1);
        fgCode->setFormatString(QStringLiteral("代碼|說明"));
        cmdCancel = addButton("cmdCancel", QStringLiteral("取消"));
        // 取消 leaves through cancelPick, so Run then returns false and the caller's values stay
        // untouched.
        connect(cmdCancel, &QPushButton::clicked, this, [this] { cancelPick(); });
        connect(fgCode, &FlexGrid::clicked, this, &frmCombo::fgCode_Click);
        // A double-click picks as its first click does (also where only the double-click arrives).
        connect(fgCode, &FlexGrid::doubleClicked, this, [this] {
            rowUnderPointer();
            fgCode_Click();
        });
        connect(fgCode, &FlexGrid::keyDown, this, &frmCombo::fgCode_KeyDown);
        return true;
    });
}

void frmCombo::Prepare(const PickRequest &r)
{
    resetPick();
    setAnchor(r.anchor);
    setWindowTitle(r.windowTitle());
    // A request that carries a record set switches to the record mode; otherwise r.sql and
    // r.params are loaded.
    m_rstMode = r.rst.has_value();
    // Drawing stays off while the grid is emptied and given its two columns and headings.
    fgCode->setRedraw(false);
    fgCode->setRows(1);
    fgCode->setCols(2);
    // setColWidth(-1, -1) applies to every column, so widths fitted for an earlier list are
    // dropped before this list is fitted.
    fgCode->setColWidth(-1, -1);   // the widths of an earlier list go
    fgCode->setTextMatrix(0, 0, QStringLiteral("代碼"));
    fgCode->setTextMatrix(0, 1, QStringLiteral("說明"));
    if (m_rstMode) {
        QStringList rows;
        // Each record's cells are joined into one tab-separated line: a code A1 with the
        // description Soup becomes "A1\tSoup", and appendTabRows adds all the lines at once.
        for (const QStringList &cells : qmp::PickRows(gvCnn, r))
            rows << cells.join(QLatin1Char('\t'));
        fgCode->appendTabRows(rows);
        fgCode->setRedraw(true);
        // In the record mode, the code column gets the fixed kRstCodeWidth (3000 twips) and only
        // the description column is fitted to its text.
        fgCode->setColWidth(0, kRstCodeWidth);
        fgCode->autoSize(1);
    } else {
        // In the query mode, drawing is turned back on before FGLoad fills the grid.
        fgCode->setRedraw(true);
        FGLoad(fgCode, r.sql, nullptr, r.params);
        // The query may not give two columns, so the fit stops at the last column that exists.
        fgCode->autoSize(0, qMin(1, fgCode->cols() - 1));
    }
    fgCode->setColAlignment(-1, FlexGrid::AlignLeftCenter);
    setHeadings(r.label1, r.label2);
    // An empty list leaves the current row alone, but the window is still shown, and only 取消 or
    // Escape leave it.
    if (fgCode->rows() > 1)
        fgCode->setRow(1);
}

bool frmCombo::Run(const PickRequest &r, PickResult &result)
{
    // The name reported by Guard follows the mode: PickRST for a record set, PickItem for a query.
    const QString proc = r.rst ? QStringLiteral("PickRST") : QStringLiteral("PickItem");
    result = PickResult();
    return qmp::Guard(proc, Reporter::Msg, [&] {
        Prepare(r);
        showModal();
        fillResult(result);
        // Run's result is whether a row was picked, not whether the window opened.
        return m_picked;
    });
}

namespace {
// A query pick list with the headings the caller may replace.
PickRequest comboRequest(const QString &sql, const QVariantList &params, const std::optional<QString> &label1,
                         const std::optional<QString> &label2)
{
    PickRequest r = PickRequest::Combo(sql, params);
    r.label1 = label1;
    r.label2 = label2;
    return r;
}
}

bool frmCombo::ShowPick(const QString &pvSQL, const QVariantList &params, QLineEdit *ptxt1, QLineEdit *ptxt2,
                        const std::optional<QString> &pvLabel1, const std::optional<QString> &pvLabel2)
{
    return qmp::Guard(QStringLiteral("ShowPick"), Reporter::Msg, [&] {
        PickResult res;
        if (!Run(comboRequest(pvSQL, params, pvLabel1, pvLabel2), res))
            return false;
        // Either box may be null; only the boxes given are written.
        if (ptxt1)
            ptxt1->setText(res.code);
        if (ptxt2)
            ptxt2->setText(res.dscp);
        return true;
    });
}

bool frmCombo::PickItem(const QString &pvSQL, const QVariantList &params, QString &pvItem,
                        const std::optional<QString> &pvLabel1, const std::optional<QString> &pvLabel2)
{
    PickResult res;
    if (!Run(comboRequest(pvSQL, params, pvLabel1, pvLabel2), res))
        return false;
    pvItem = res.code;
    return true;
}

bool frmCombo::PickRST(const DlgRecordSet &pRST, QString &pvItem, QString *pvF2, const std::optional<QString> &pvLabel1,
                       const std::optional<QString> &pvLabel2)
{
    PickRequest r = PickRequest::ComboRST(pRST);
    r.label1 = pvLabel1;
    r.label2 = pvLabel2;
    PickResult res;
    if (!Run(r, res))
        return false;
    pvItem = res.code;
    // The description is handed back only when the caller passes somewhere to put it.
    if (pvF2)
        *pvF2 = res.dscp;
    return true;
}

void frmCombo::fgCode_Click()
{
    qmp::Guard(QStringLiteral("fgCode_Click"), Reporter::Msg, [&] {
        if (clickOnDataRow())
            pickRow(fgCode->row());
        return true;
    });
}

void frmCombo::fgCode_KeyDown(int &key, Qt::KeyboardModifiers)
{
    qmp::Guard(QStringLiteral("fgCode_KeyDown"), Reporter::Msg, [&] {
        // The heading row is never picked. Setting key to 0 leaves the grid no key of its own to
        // handle.
        if (isPickKey(key) && fgCode->row() >= fgCode->fixedRows()) {
            key = 0;
            pickRow(fgCode->row());
        }
        return true;
    });
}
