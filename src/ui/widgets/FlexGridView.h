#pragma once
// The table view inside FlexGrid: hands edits, current-cell changes and keys to the
// grid, which turns them into its events.
#include <QPersistentModelIndex>
#include <QTableView>

class FlexGrid;

class FlexGridView : public QTableView
{
    Q_OBJECT
public:
    FlexGridView(FlexGrid *grid, QWidget *parent);
    // Opens the editor on the cell (after before-edit); false when refused.
    bool startEdit(const QModelIndex &index);
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FlexGrid *m_grid;
    QPersistentModelIndex m_editIndex;
    bool m_refuseClose = false;
};
