/*
 * Lets the user pick one hall from a two-level tree. Area rows are outline level 0 subtotals
 * marked "X" in their row data; hall rows are level 1 and marked "I". Prepare rebuilds the grid
 * from HallPickRows, and SelectTbl runs it modally. cmdOK_Click accepts only a current hall row,
 * copying its first two cells into AreaName and TblName and setting m_chosen. Keys on the grid
 * view pass through the event filter, which opens or closes areas and sends Enter and Escape to
 * the same handlers the buttons use.
 */
#include "ui/queries/fmTblDisp.h"
#include "core/booking/BookingCopy.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/QmpError.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Row-data marks that tell the two kinds of row apart; every check compares the row data string
// with one of these.
constexpr const char *kAreaMark = "X";
constexpr const char *kHallMark = "I";
}

fmTblDisp::fmTblDisp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTblDisp"));
    setWindowTitle(QStringLiteral("選擇廳別"));
    auto *v = new QVBoxLayout(this);
    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    fgList = new FlexGrid;
    fgList->setObjectName(QStringLiteral("fgList"));
    fgList->setSelectionMode(FlexGrid::SelectByRow);
    fgList->setEditable(false);
    fgList->setExtendLastCol(true);
    tabMain->addTab(fgList, QStringLiteral("廳別"));
    tabMain->tabBar()->hide();   // the second page of the original layout is never shown
    v->addWidget(tabMain, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK = new QPushButton(QStringLiteral("確定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("&X取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton *b : {cmdOK, cmdCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &fmTblDisp::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &fmTblDisp::cmdCancel_Click);
    // A double-click acts on the row under the mouse, and only on a hall row below the heading.
    connect(fgList, &FlexGrid::doubleClicked, this, [this] {
        const int r = fgList->mouseRow();
        if (r >= 1 && fgList->rowData(r).toString() == QLatin1String(kHallMark))
            cmdOK_Click();
    });
    fgList->view()->installEventFilter(this);
    resize(520, 460);
}

// The results and m_chosen are reset on every load, so a reused window keeps nothing from the last
// pick. The program code is compared after trimming and upper-casing, so " zr88" also leaves only
// the heading row.
void fmTblDisp::Prepare(const QString &progCode)
{
    AreaName.clear();
    TblName.clear();
    m_chosen = false;
    fgList->clear();
    fgList->setCols(5);
    fgList->setFixedRows(1);
    fgList->setFixedCols(0);
    fgList->setRows(1);
    fgList->setOutlineCol(0);
    if (progCode.trimmed().toUpper() == u"ZR88")
        return;
    const auto rows = qmp::Guard(QStringLiteral("fmTblDisp_LoadTbl"), Reporter::Msg, [] { return qmp::HallPickRows(gvCnn); });
    for (const qmp::HallPickRow &h : rows) {
        const int r = fgList->rows();
        fgList->setRows(r + 1);
        // Area rows fill three cells and hall rows four.
        const QStringList cells = h.area ? QStringList{h.c0, h.c1, h.c2} : QStringList{h.c0, h.c1, h.c2, h.c3};
        for (int c = 0; c < cells.size(); ++c)
            fgList->setTextMatrix(r, c, cells[c]);
        fgList->setRowData(r, QString::fromLatin1(h.area ? kAreaMark : kHallMark));
        fgList->setIsSubtotal(r, h.area);
        fgList->setRowOutlineLevel(r, h.area ? 0 : 1);
    }
    fgList->outline(0);
    fgList->autoSize(0, 3, 200);
    // The first data row becomes current, or the heading when the list is empty; on the heading,
    // OK does nothing.
    fgList->setRow(fgList->rows() > 1 ? 1 : 0);
}

// Focus goes to the view so that keys reach the event filter. The handlers end exec by hiding the
// dialog, so the result is m_chosen rather than exec's return value.
bool fmTblDisp::SelectTbl(const QString &progCode)
{
    Prepare(progCode);
    fgList->view()->setFocus();
    exec();
    return m_chosen;
}

// On the heading, an area row or a row out of range the click is ignored and the window stays
// open.
void fmTblDisp::cmdOK_Click()
{
    const int r = fgList->row();
    if (r < 1 || r >= fgList->rows() || fgList->rowData(r).toString() != QLatin1String(kHallMark))
        return;
    AreaName = fgList->textMatrix(r, 0).trimmed();
    TblName = fgList->textMatrix(r, 1).trimmed();
    m_chosen = true;
    hide();
}

void fmTblDisp::cmdCancel_Click()
{
    m_chosen = false;
    hide();
}

// Enter on an area toggles it, Right opens it and Left closes it. Handled keys return true, so the
// view does not also move its cursor. Escape is caught here before the view can use it.
bool fmTblDisp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fgList->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int r = fgList->row();
        const bool area = r >= 1 && r < fgList->rows() && fgList->rowData(r).toString() == QLatin1String(kAreaMark);
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (area)
                fgList->setIsCollapsed(r, !fgList->isCollapsed(r));   // Enter on an area opens or closes it
            else
                cmdOK_Click();
            return true;
        }
        if (area && (key == Qt::Key_Right || key == Qt::Key_Left)) {
            fgList->setIsCollapsed(r, key == Qt::Key_Left);
            return true;
        }
        if (key == Qt::Key_Escape) {
            cmdCancel_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Escape goes through cmdCancel_Click instead of QDialog's reject, so m_chosen is cleared the same
// way as with the button.
void fmTblDisp::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
