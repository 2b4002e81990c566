#pragma once
// Cell painting of FlexGrid: the outline tree (indent and +/- buttons) in the
// outline column; every other cell is painted as usual.
#include <QStyledItemDelegate>

class FlexGrid;

class FlexGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    FlexGridDelegate(FlexGrid *grid, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    FlexGrid *m_grid;
};
