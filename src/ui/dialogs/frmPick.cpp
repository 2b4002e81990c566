/*
 * Adds a search box and a cancel button to frmPickBase's grid to make a code picker. Run clears
 * the result and calls Prepare, which loads the query's rows under a heading row. If there is no
 * data row, Prepare returns false and nothing is shown. Otherwise Run shows the list through
 * showModal, which returns once the window hides, and fillResult then copies the code and
 * description that pickRow stored. Typing moves the current row to the first code that starts with
 * the text; Down moves into the grid. A click, a double-click or a pick key calls pickRow, which
 * stores the row and hides the window. PickItem wraps Run for callers that want plain
 * out-parameters.
 */
#include "ui/dialogs/frmPick.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmPick::frmPick(QWidget *parent)
    : frmPickBase(parent, QStringLiteral("frmPick"), QStringLiteral("代碼輸入輔助視窗"), Place::BottomRight, 6000, 5400)
{
    qmp::Guard(QStringLiteral("載入代碼輸入輔助視窗"), Reporter::Msg, [&] {
        txtFirstCol = new QLineEdit(this);
        txtFirstCol->setObjectName(QStringLiteral("txtFirstCol"));
        // Placed at index 0, so it sits above the grid in the base layout.
        m_layout->insertWidget(0, txtFirstCol);
        // Routes its keys through eventFilter, where Down and Escape are handled.
        watchKeys(txtFirstCol);
        // Row 0 holds the headings; data rows start at 1.
        fgCode->setFixedRows(1);
        fgCode->setFormatString(QStringLiteral("代碼|說明"));
        cmdCancel = addButton("cmdCancel", QStringLiteral("取消"));
        connect(cmdCancel, &QPushButton::clicked, this, [this] { cancelPick(); });
        connect(txtFirstCol, &QLineEdit::textChanged, this, &frmPick::txtFirstCol_Change);
        connect(fgCode, &FlexGrid::clicked, this, &frmPick::fgCode_Click);
        // A double-click picks as its first click does (also where only the double-click arrives).
        connect(fgCode, &FlexGrid::doubleClicked, this, [this] {
            // Moves the current row to the row under the pointer first, so the picked row is the
            // one that was double-clicked.
            rowUnderPointer();
            fgCode_Click();
        });
        connect(fgCode, &FlexGrid::keyDown, this, &frmPick::fgCode_KeyDown);
        return true;
    });
}

bool frmPick::Prepare(const PickRequest &r)
{
    resetPick();
    setAnchor(r.anchor);
    setWindowTitle(r.windowTitle());
    // Signals are blocked so clearing the box does not run a search over the previous grid.
    txtFirstCol->blockSignals(true);
    txtFirstCol->clear();
    txtFirstCol->blockSignals(false);
    // The grid is reset to a lone heading cell; LoadNoRedraw then sets the column count from the
    // query and appends the rows, using gvCnn when the request has no connection.
    fgCode->setRows(1);
    fgCode->setCols(1);
    fgCode->setTextMatrix(0, 0, QStringLiteral("代碼"));
    LoadNoRedraw(fgCode, r.cnn ? *r.cnn : gvCnn, r.sql, r.params);
    if (fgCode->cols() > 1)
        fgCode->setTextMatrix(0, 1, QStringLiteral("說明"));
    fgCode->setColAlignment(-1, FlexGrid::AlignLeftCenter);
    fgCode->autoSize();
    // Only the heading row means no data: the window is never shown.
    if (fgCode->rows() <= 1)
        return false;
    fgCode->setRow(1);
    setHeadings(r.label1, r.label2);
    return true;
}

bool frmPick::Run(const PickRequest &r, PickResult &result)
{
    // Cleared first, so a false return from Prepare leaves an empty result.
    result = PickResult();
    return qmp::Guard(QStringLiteral("frmPick_PickItem"), Reporter::Msg, [&] {
        if (!Prepare(r))
            return false;
        showModal();
        fillResult(result);
        return m_picked;
    });
}

bool frmPick::PickItem(DbConn &pCnt, const QString &pvSQL, const QVariantList &params, QString &pvItem1, QString *pvItem2,
                       const std::optional<QString> &pvCaption1, const std::optional<QString> &pvCaption2)
{
    PickRequest r = PickRequest::Pick(pvSQL, params, &pCnt);
    r.label1 = pvCaption1;
    r.label2 = pvCaption2;
    PickResult res;
    if (!Run(r, res))
        return false;
    pvItem1 = res.code;
    // When pvItem2 is null or the list has a single column, *pvItem2 is left unchanged.
    if (pvItem2 && fgCode->cols() > 1)
        *pvItem2 = res.dscp;
    return true;
}

void frmPick::showEvent(QShowEvent *event)
{
    frmPickBase::showEvent(event);
    // The user starts typing the code at once.
    txtFirstCol->setFocus();
    // Set again from a zero-delay timer so it applies after the rest of showing has run; it is
    // skipped if txtFirstCol no longer exists.
    QTimer::singleShot(0, txtFirstCol, [this] { txtFirstCol->setFocus(); });
}

void frmPick::cancelPick()
{
    resetPick();
    hide();
}

void frmPick::txtFirstCol_Change(const QString &text)
{
    qmp::Guard(QStringLiteral("frmPick_txtFirstCol_Change"), Reporter::Msg, [&] {
        // No data row, so there is nothing to search.
        if (fgCode->rows() <= fgCode->fixedRows())
            return true;
        // An emptied box returns to the first data row.
        if (text.isEmpty()) {
            fgCode->setRow(1);
            fgCode->setTopRow(1);
            return true;
        }
        // Compares case-insensitively: for the text "ab" and codes "A1" and "AB2", "AB2" in row 2
        // is selected and scrolled to the top.
        const QString wanted = text.toUpper();
        for (int r = 1; r < fgCode->rows(); ++r) {
            if (fgCode->textMatrix(r, 0).toUpper().startsWith(wanted)) {
                fgCode->setRow(r);
                fgCode->setTopRow(r);
                break;
            }
        }
        return true;   // no match: the current row stays
    });
}

bool frmPick::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtFirstCol && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        qmp::Guard(QStringLiteral("frmPick_txtFirstCol_KeyDown"), Reporter::Msg, [&] {
            // The current data row is scrolled to the top before focus moves into the grid. The
            // Down key is consumed so the box does not act on it.
            if (fgCode->row() >= fgCode->fixedRows())
                fgCode->setTopRow(fgCode->row());
            fgCode->setFocus();
            return true;
        });
        return true;
    }
    return frmPickBase::eventFilter(watched, event);
}

void frmPick::fgCode_Click()
{
    qmp::Guard(QStringLiteral("fgCode_Click"), Reporter::Msg, [&] {
        // Both the pressed row and the current row must be data rows, so clicks on the heading
        // pick nothing.
        if (clickOnDataRow())
            pickRow(fgCode->row());
        return true;
    });
}

void frmPick::fgCode_KeyDown(int &key, Qt::KeyboardModifiers)
{
    qmp::Guard(QStringLiteral("fgCode_KeyDown"), Reporter::Msg, [&] {
        if (isPickKey(key) && fgCode->row() >= fgCode->fixedRows()) {
            // Zeroed through the reference before the current data row is picked.
            key = 0;
            pickRow(fgCode->row());
        }
        return true;
    });
}
