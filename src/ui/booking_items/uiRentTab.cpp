/*
 * Builds the equipment tab: five command buttons above the rental grid, the edit hooks that check
 * and complete cells, and a replaceable picker for choosing a single item. Rows come from the
 * picker, an equipment template, a supplier, or a booking query. The first three are appended as
 * RentRow cells, and rows() reads them all back. New rows take the booking's number, date and
 * times from the context callback at the moment they are made. Each command runs inside Guard
 * under its own name.
 */
#include "ui/booking_items/uiRentTab.h"
#include "core/booking/BookingStore.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "ui/widgets/FlexGridModel.h"
#include "core/base/Globals.h"
#include "core/data/Messages.h"
#include "core/base/QmpError.h"
#include "ui/booking_items/fmSelectEqp.h"
#include "ui/widgets/uiGridLoad.h"
#include "ui/widgets/uiPageParts.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace qmp;

namespace {
// The open cell editor of a grid cell.
QWidget *editorAt(FlexGrid *grid, int row, int col)
{
    // Model rows do not include the grid's fixed rows, so fixedRows is subtracted from the grid
    // row to form the model index.
    return grid->view()->indexWidget(grid->model()->index(row - grid->fixedRows(), col));
}
}

namespace {
// Buttons, captions and the constructor's handlers pair up by index, and SetEditing finds the
// buttons by these names, so the lists must keep the same order and length.
const char *kButtons[] = {"cmdAddItem", "cmdSelectEqp", "cmdDeleteItem", "cmdSelectEqptSet", "cmdSelectSuppSet"};
const char *kCaptions[] = {"新增設備", "更換設備", "刪除設備", "設備範本", "廠商範本"};
// The remark's length limit in onValidateEdit.
constexpr int kRemarkMax = 255;
}

uiRentTab::uiRentTab(std::function<RentContext()> context, QWidget *parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("tabRsvRent"));
    auto *v = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    const std::function<void()> handlers[] = {[this] { cmdAddItem_Click(); }, [this] { cmdSelectEqp_Click(); },
                                              [this] { cmdDeleteItem_Click(); }, [this] { cmdSelectEqptSet_Click(); },
                                              [this] { cmdSelectSuppSet_Click(); }};
    for (int i = 0; i < 5; ++i) {
        QPushButton *b = ui::Button(kButtons[i], QString::fromUtf8(kCaptions[i]));
        connect(b, &QPushButton::clicked, this, handlers[i]);
        row->addWidget(b);
    }
    row->addStretch();
    v->addLayout(row);
    m_grid = ui::Grid("fgRsvRent");
    v->addWidget(m_grid, 1);
    // The default picker opens fmSelectEqp over the top-level window. pickForRow calls this
    // member, so replacing it changes every pick.
    pickEquipment = [this](const std::vector<EqptPickItem> &items, QString &code, QString &name) {
        return fmSelectEqp::ShowPick(items, code, name, window());
    };
    connect(m_grid, &FlexGrid::beforeEdit, this, &uiRentTab::onBeforeEdit);
    connect(m_grid, &FlexGrid::validateEdit, this, &uiRentTab::onValidateEdit);
    connect(m_grid, &FlexGrid::keyDownEdit, this, &uiRentTab::onKeyDownEdit);
    SetupGrid();
}

void uiRentTab::SetupGrid()
{
    m_grid->setFormatString(RentGridHeading());
    m_grid->setRows(1);
}

void uiRentTab::SetEditing(bool on)
{
    for (const char *b : kButtons)
        findChild<QWidget *>(QString::fromLatin1(b))->setEnabled(on);
    m_grid->setEditable(on);
}

void uiRentTab::Clear() { m_grid->setRows(qMax(1, m_grid->fixedRows())); }

bool uiRentTab::DataDisp(const QString &code)
{
    const GridQuery q = RentRowsOf(code);
    const FlexGrid::RedrawPause pause(m_grid);  // rows and column widths reach the view at once
    // Returns LoadFG's result; autoSize runs inside the redraw pause, so the widths arrive
    // together with the rows.
    const bool any = LoadFG(m_grid, q.sql, false, q.params);
    m_grid->autoSize();
    return any;
}

RentRow uiRentTab::rowAt(int r) const
{
    RentRow row;
    for (int c = 0; c < RentColCount; ++c)
        row[c] = m_grid->textMatrix(r, c);
    return row;
}

std::vector<RentRow> uiRentTab::rows() const
{
    std::vector<RentRow> out;
    for (int r = m_grid->fixedRows(); r < m_grid->rows(); ++r)
        out.push_back(rowAt(r));
    return out;
}

void uiRentTab::appendRows(const std::vector<RentRow> &rows)
{
    QVector<QStringList> cells;
    for (const RentRow &r : rows)
        cells.push_back(r.cells);
    m_grid->appendRows(cells);
}

bool uiRentTab::pickForRow(int row)
{
    QString code, name;
    // The item list is read from the database each time the picker opens. A cancelled pick or a
    // blank code leaves the row untouched and returns false.
    if (!pickEquipment(EquipmentPickItems(gvCnn), code, name) || code.trimmed().isEmpty())
        return false;
    RentRow r = rowAt(row);
    // ApplyEquipment fills a copy of the row from the choice and the item's stored information.
    // The whole row is then written back cell by cell.
    ApplyEquipment(r, code, name, EquipmentInfo(gvCnn, code));
    for (int c = 0; c < RentColCount; ++c)
        m_grid->setTextMatrix(row, c, r[c]);
    return true;
}

void uiRentTab::cmdAddItem_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdAddItem_Click"), Reporter::Msg, [&] {
        // A row built from the booking context is appended first so that the picker has a row to
        // fill. If nothing is picked, or the name stays empty, the row is removed again, leaving
        // the grid as it was.
        appendRows({NewRentRow(m_context())});
        const int r = m_grid->rows() - 1;
        m_grid->setRow(r);
        const bool picked = pickForRow(r);
        if (!picked || m_grid->textMatrix(r, RentEqptName).isEmpty())
            m_grid->removeItem(r);
        m_grid->autoSize();
    });
}

void uiRentTab::cmdSelectEqp_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdSelectEqp_Click"), Reporter::Msg, [&] {
        const int r = m_grid->row();
        if (r < m_grid->fixedRows() || r >= m_grid->rows())
            return;
        // On a cancelled pick the row keeps its equipment, because pickForRow only writes after a
        // choice.
        pickForRow(r);
        m_grid->autoSize();
    });
}

void uiRentTab::cmdDeleteItem_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdDeleteItem_Click"), Reporter::Msg, [&] {
        const int r = m_grid->row();
        if (r < m_grid->fixedRows() || r >= m_grid->rows())
            return;
        if (Dialogs().messageBox(DialogService::Icon::Question, AppTitle(), QStringLiteral("要刪除此器材嗎?"),
                                 DialogService::Buttons::YesNo) != DialogService::Yes)
            return;
        // The row is removed from the grid only; nothing is stored until the booking is saved.
        m_grid->removeItem(r);
        if (m_grid->rows() > m_grid->fixedRows())
            m_grid->setRow(qMin(r, m_grid->rows() - 1));
    });
}

void uiRentTab::cmdSelectEqptSet_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdSelectEqptSet_Click"), Reporter::Msg, [&] {
        const GridQuery q = EquipmentTemplates();
        PickResult pick;
        if (!Dialogs().pickList(PickRequest::Code(q.sql, q.params), pick) || !pick.picked || pick.code.trimmed().isEmpty())
            return;
        // An empty result means the template is gone; the status panel says so and nothing is
        // added.
        const std::vector<RentRow> rows = EquipmentTemplateRows(gvCnn, pick.code, m_context());
        if (rows.empty()) {
            emit statusMessage(QStringLiteral("設備範本已不存在: ") + pick.code);
            return;
        }
        appendRows(rows);
        m_grid->setRow(m_grid->rows() - 1);
        m_grid->autoSize();
    });
}

void uiRentTab::cmdSelectSuppSet_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdSelectSuppSet_Click"), Reporter::Msg, [&] {
        const QStringList suppliers = EquipmentSuppliers(gvCnn);
        if (suppliers.isEmpty())
            return;
        // The suppliers are handed to the pick list as a one-field record set named MContact, one
        // record per supplier.
        DlgRecordSet rst;
        rst.fields << QStringLiteral("MContact");
        for (const QString &s : suppliers)
            rst.records << QVariantList{s};
        PickResult pick;
        if (!Dialogs().pickList(PickRequest::PickF1(rst), pick) || !pick.picked)
            return;
        const std::vector<RentRow> rows = SupplierRows(gvCnn, pick.code, m_context());
        // A supplier with no rows adds nothing and shows no message.
        if (rows.empty())
            return;
        appendRows(rows);
        m_grid->setRow(m_grid->rows() - 1);
        m_grid->autoSize();
    });
}

void uiRentTab::onBeforeEdit(int, int col, bool &cancel)
{
    if (!RentColEditable(col)) {
        cancel = true;
        emit statusMessage(IDMSG(QStringLiteral("CanNotEditThisCol")));
    }
}

void uiRentTab::onValidateEdit(int row, int col, QString &text, bool &cancel)
{
    // Remark and the two time columns are only length-checked, at 255 and 10 characters, and skip
    // CheckRentCell. For example, a 12-character time keeps its first 10.
    if (col == RentRemark || col == RentTimeB || col == RentTimeE) {
        const int max = col == RentRemark ? kRemarkMax : 10;
        if (text.trimmed().size() > max) {
            text = text.trimmed().left(max);
            emit statusMessage(QStringLiteral("超過%1字, 只保留前%1字").arg(max));
        }
        return;
    }
    // The row passed in is read from the grid, which still holds this cell's old value. An error
    // cancels the edit and shows the message.
    const RentCellCheck check = CheckRentCell(col, text, rowAt(row));
    if (!check.error.isEmpty()) {
        cancel = true;
        emit statusMessage(check.error);
        return;
    }
    // Only quantity, price and amount take the checked text back. When CheckRentCell computes an
    // amount, that amount is written into the same row's amount column.
    if (col != RentQty && col != RentPrice && col != RentAmt)
        return;
    text = check.cellText;
    if (check.amount)
        m_grid->setTextMatrix(row, RentAmt, *check.amount);
}

void uiRentTab::onKeyDownEdit(int row, int col, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter moves to the next cell as Tab does and is not typed into the cell.
        key = 0;
        if (QWidget *editor = editorAt(m_grid, row, col))
            QApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    } else if (key == Qt::Key_F1) {
        key = 0;
        if (QWidget *editor = editorAt(m_grid, row, col))
            QApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier));
    }
}
