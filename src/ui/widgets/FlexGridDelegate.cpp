/*
 * Paints the outline column of a FlexGrid as a tree and leaves every other cell to the default
 * painter. A tree cell gets its background over the whole cell, then its text shifted right by the
 * row's indent, then a +/- box when the row has rows under it. sizeHint adds the same indent so
 * the indented text still fits. The grid is asked about indent, children and collapse state by
 * grid row, so each model row is first turned into a grid row by adding the fixed rows.
 */
#include "ui/widgets/FlexGridDelegate.h"
#include "ui/widgets/FlexGrid.h"
#include "ui/widgets/FlexGridModel.h"
#include <QApplication>
#include <QPainter>

FlexGridDelegate::FlexGridDelegate(FlexGrid *grid, QObject *parent) : QStyledItemDelegate(parent), m_grid(grid) {}

void FlexGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != m_grid->m_outlineCol || !m_grid->outlineActive())
        return QStyledItemDelegate::paint(painter, option, index);

    const int row = index.row() + m_grid->fixedRows();
    const int indent = m_grid->outlineIndentPx(row);
    // Background over the whole cell, then the text shifted right of the tree part.
    const QVariant bg = index.data(Qt::BackgroundRole);
    // The fill is done here because the base painter only gets the shifted rectangle, and without
    // it the indent strip would keep no background; a selected cell takes the highlight over its
    // own colour.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    else if (bg.canConvert<QBrush>())
        painter->fillRect(option.rect, bg.value<QBrush>());
    else
        painter->fillRect(option.rect, option.palette.base());

    QStyleOptionViewItem o(option);
    o.rect.setLeft(option.rect.left() + indent);
    QStyledItemDelegate::paint(painter, o, index);

    if (m_grid->hasOutlineChildren(row)) {
        const QRect b = m_grid->outlineButtonRect(row, option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QColor(0x80, 0x80, 0x80));
        painter->setBrush(Qt::white);
        painter->drawRect(b.adjusted(0, 0, -1, -1));
        painter->setPen(Qt::black);
        const int cy = b.center().y(), cx = b.center().x();
        painter->drawLine(b.left() + 2, cy, b.right() - 2, cy);
        // Only the horizontal stroke is drawn for an expanded node; the vertical one turns the
        // minus into a plus on a collapsed node.
        if (m_grid->isCollapsed(row)) painter->drawLine(cx, b.top() + 2, cx, b.bottom() - 2);
        painter->restore();
    }
}

QSize FlexGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() == m_grid->m_outlineCol && m_grid->outlineActive())
        s.rwidth() += m_grid->outlineIndentPx(index.row() + m_grid->fixedRows());
    return s;
}
