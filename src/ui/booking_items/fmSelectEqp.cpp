/*
 * Builds and runs the equipment picker dialog. Load turns a flat item list into an outline grid,
 * adding a heading row each time the group changes. pickRow is reached from a grid click or from
 * Enter or Space: it either folds a heading or records the row's code and name and accepts the
 * dialog. ShowPick wraps the whole cycle and reports a choice only when a non-blank code came
 * back.
 */
#include "ui/booking_items/fmSelectEqp.h"
#include "ui/widgets/FlexGrid.h"
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

using namespace qmp;

fmSelectEqp::fmSelectEqp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSelectEqp"));
    setWindowTitle(QStringLiteral("設備輸入輔助視窗"));
    auto *v = new QVBoxLayout(this);
    m_grid = new FlexGrid;
    m_grid->setObjectName(QStringLiteral("fgCode"));
    m_grid->setFormatString(QStringLiteral("類別|代號|設備"));
    m_grid->setSelectionMode(FlexGrid::SelectByRow);
    m_grid->setOutlineCol(0);
    m_grid->setExtendLastCol(true);
    v->addWidget(m_grid);
    resize(380, 520);
    connect(m_grid, &FlexGrid::clicked, this, [this] {
        // Clicks on the fixed heading row are ignored.
        if (m_grid->mouseRow() >= m_grid->fixedRows())
            pickRow(m_grid->mouseRow(), true);
    });
    connect(m_grid, &FlexGrid::keyDown, this, [this](int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            // Keys pass byClick as false, so on a heading row they accept its empty code and name
            // instead of folding. ShowPick then treats the blank code as no choice.
            pickRow(m_grid->row(), false);
            key = 0;
        }
    });
}

void fmSelectEqp::Load(const std::vector<EqptPickItem> &items)
{
    m_grid->setRedraw(false);
    m_grid->setRows(1);
    QVector<QStringList> rows;
    QList<int> headings;
    QString previous;
    bool first = true;
    for (const EqptPickItem &it : items) {
        // A heading is added only when the group differs from the previous item's group. Items
        // must therefore arrive sorted by group, or the same group gets several headings.
        if (first || it.type != previous) {
            // The heading's grid row is the fixed rows plus the rows gathered so far, because
            // every gathered row is appended after the fixed rows.
            headings << m_grid->fixedRows() + rows.size();
            rows.push_back({it.type, QString(), QString()});
            previous = it.type;
            first = false;
        }
        rows.push_back({QString(), it.code, it.name});
    }
    m_grid->appendRows(rows);
    // Every data row first gets level 1; then the headings are lifted to level 0 and marked as
    // subtotals. pickRow relies on the subtotal flag to tell a heading from an item.
    for (int r = m_grid->fixedRows(); r < m_grid->rows(); ++r)
        m_grid->setRowOutlineLevel(r, 1);
    for (int r : headings) {
        m_grid->setRowOutlineLevel(r, 0);
        m_grid->setIsSubtotal(r, true);
    }
    m_grid->autoSize(0, 2, 200);
    m_grid->setRedraw(true);
    // An empty list leaves no current row.
    if (m_grid->rows() > m_grid->fixedRows())
        m_grid->setRow(m_grid->fixedRows());
}

void fmSelectEqp::pickRow(int row, bool byClick)
{
    if (row < m_grid->fixedRows() || row >= m_grid->rows())
        return;
    if (byClick && m_grid->isSubtotal(row)) {
        m_grid->setIsCollapsed(row, !m_grid->isCollapsed(row));
        return;
    }
    m_code = m_grid->textMatrix(row, 1);
    m_name = m_grid->textMatrix(row, 2);
    m_picked = true;
    accept();
}

void fmSelectEqp::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Clearing m_picked before rejecting ensures that an earlier pickRow is not reported as a
        // choice.
        m_picked = false;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool fmSelectEqp::ShowPick(const std::vector<EqptPickItem> &items, QString &code, QString &name, QWidget *parent)
{
    fmSelectEqp w(parent);
    w.Load(items);
    if (QScreen *s = QGuiApplication::primaryScreen())
        w.move(s->availableGeometry().center() - w.rect().center());
    w.exec();
    // The result of exec is ignored; the outcome is read from picked and from the code instead.
    if (!w.picked() || w.code().trimmed().isEmpty())
        return false;
    code = w.code();
    name = w.name();
    return true;
}
