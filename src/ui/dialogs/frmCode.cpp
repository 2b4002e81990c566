/*
 * A pick list without buttons, filled from a query on gvCnn; picking a row writes its code and
 * description straight into line edits the caller supplies. Prepare loads the grid and remembers
 * the boxes. ShowPick and Run wrap Prepare with showModal. The click, double-click and key
 * handlers all end in pickInto, which fills the boxes before handing the row to pickRow. The box
 * pointers are cleared at the start of each Prepare and set again only when the query returns
 * rows.
 */
#include "ui/dialogs/frmCode.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include <QLineEdit>

frmCode::frmCode(QWidget *parent)
    : frmPickBase(parent, QStringLiteral("frmCode"), QStringLiteral("代碼輸入輔助視窗"), Place::BottomRight, 5400, 4500)
{
    qmp::Guard(QStringLiteral("載入代碼輸入輔助視窗"), Reporter::Msg, [&] {
        // One fixed heading row; data rows start at row 1.
        fgCode->setFixedRows(1);
        fgCode->setFormatString(QStringLiteral("代碼|說明"));
        connect(fgCode, &FlexGrid::clicked, this, &frmCode::fgCode_Click);
        // A double-click picks as its first click does (also where only the double-click arrives).
        connect(fgCode, &FlexGrid::doubleClicked, this, [this] {
            rowUnderPointer();
            fgCode_Click();
        });
        connect(fgCode, &FlexGrid::keyDown, this, &frmCode::fgCode_KeyDown);
        return true;
    });
}

bool frmCode::Prepare(const PickRequest &r, QLineEdit *ptxt1, QLineEdit *ptxt2)
{
    resetPick();
    setAnchor(r.anchor);
    setWindowTitle(r.windowTitle());
    // The pointers are cleared before the load, so a query with no rows leaves no boxes from an
    // earlier call for a later pick to write.
    m_txt1 = nullptr;
    m_txt2 = nullptr;
    fgCode->setRows(1);
    LoadNoRedraw(fgCode, gvCnn, r.sql, r.params);
    // Row 0 gets its headings after the load; the description heading is written only when the
    // query gave a second column.
    fgCode->setTextMatrix(0, 0, QStringLiteral("代碼"));
    if (fgCode->cols() > 1)
        fgCode->setTextMatrix(0, 1, QStringLiteral("說明"));
    fgCode->setColAlignment(-1, FlexGrid::AlignLeftCenter);
    // qMin(1, cols - 1) fits columns 0 to 1, or only column 0 when the query returned a single
    // column.
    fgCode->autoSize(0, qMin(1, fgCode->cols() - 1));
    m_sql = r.sql;
    // Row 0 is the heading, so rows() <= 1 means the query returned nothing, and the caller shows
    // no window.
    if (fgCode->rows() <= 1)
        return false;
    // The window starts on the first data row, so Enter or Space picks it at once.
    fgCode->setRow(1);
    m_txt1 = ptxt1;
    m_txt2 = ptxt2;
    setHeadings(r.label1, r.label2);
    return true;
}

bool frmCode::Run(const PickRequest &r, PickResult &result)
{
    result = PickResult();
    return qmp::Guard(QStringLiteral("ShowPick"), Reporter::Msg, [&] {
        // Run passes no boxes; its pick comes back only through fillResult.
        if (!Prepare(r))
            return false;
        showModal();
        fillResult(result);
        return true;
    });
}

bool frmCode::ShowPick(const QString &pvSQL, const QVariantList &params, QLineEdit *ptxt1, QLineEdit *ptxt2,
                       const std::optional<QString> &pvLabel1, const std::optional<QString> &pvLabel2)
{
    return qmp::Guard(QStringLiteral("ShowPick"), Reporter::Msg, [&] {
        PickRequest r = PickRequest::Code(pvSQL, params);
        r.label1 = pvLabel1;
        r.label2 = pvLabel2;
        if (!Prepare(r, ptxt1, ptxt2))
            return false;
        showModal();
        return true;
    });
}

void frmCode::pickInto(int row)
{
    // The caller's boxes receive the values at the moment of the pick.
    if (row < fgCode->fixedRows())
        return;
    // Either box may be null, and then it is skipped.
    if (m_txt1)
        m_txt1->setText(fgCode->textMatrix(row, 0));
    // When there is no description column, the second box is set empty so that it does not keep an
    // old value.
    if (m_txt2)
        m_txt2->setText(fgCode->cols() > 1 ? fgCode->textMatrix(row, 1) : QString());
    pickRow(row);
}

void frmCode::fgCode_Click()
{
    qmp::Guard(QStringLiteral("fgCode_Click"), Reporter::Msg, [&] {
        if (clickOnDataRow())
            pickInto(fgCode->row());
        return true;
    });
}

void frmCode::fgCode_KeyDown(int &key, Qt::KeyboardModifiers)
{
    qmp::Guard(QStringLiteral("fgCode_KeyDown"), Reporter::Msg, [&] {
        // The heading row is never picked. Setting key to 0 leaves the grid no key of its own to
        // act on.
        if (isPickKey(key) && fgCode->row() >= fgCode->fixedRows()) {
            key = 0;
            pickInto(fgCode->row());
        }
        return true;
    });
}
