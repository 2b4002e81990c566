/*
 * Sits between QTableView and FlexGrid. View rows are shifted by the grid's fixed row count to
 * give grid rows, and edits, current-cell changes and key presses are reported through the grid's
 * signals. An edit runs beforeEdit, then opens the editor and remembers its cell. The commit runs
 * validateEdit and afterEdit. A refused commit sets a flag that makes the following closeEditor
 * keep the editor open. Pending spans are flushed before each paint.
 */
#include "ui/widgets/FlexGridView.h"
#include "ui/widgets/FlexGrid.h"
#include "ui/widgets/FlexGridModel.h"
#include <QKeyEvent>
#include <QLineEdit>

FlexGridView::FlexGridView(FlexGrid *grid, QWidget *parent) : QTableView(parent), m_grid(grid) {}

bool FlexGridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Repeats the checks under which QTableView would open an editor, so beforeEdit fires only for
    // edits that can really start; every other call goes to the base unchanged.
    const bool wouldEdit = index.isValid() && (model()->flags(index) & Qt::ItemIsEditable)
        && (trigger == AllEditTriggers || (editTriggers() & trigger)) && state() != EditingState;
    if (!wouldEdit) return QTableView::edit(index, trigger, event);
    // Model rows start after the heading rows, so the fixed row count is added: view row 0 with
    // two fixed rows is grid row 2.
    const int row = index.row() + m_grid->fixedRows(), col = index.column();
    bool cancel = false;
    emit m_grid->beforeEdit(row, col, cancel);
    if (cancel) return false;
    if (!QTableView::edit(index, trigger, event)) return false;
    m_editIndex = index;
    // The grid watches the editor's keys before the delegate does (Enter, Tab, Esc included).
    if (QWidget *editor = indexWidget(index)) {
        editor->setProperty("flexGridEditor", true);
        editor->installEventFilter(m_grid);
    }
    return true;
}

bool FlexGridView::startEdit(const QModelIndex &index)
{
    return edit(index, AllEditTriggers, nullptr);
}

void FlexGridView::commitData(QWidget *editor)
{
    if (!m_editIndex.isValid()) return QTableView::commitData(editor);
    const int row = m_editIndex.row() + m_grid->fixedRows(), col = m_editIndex.column();
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line) {
        QTableView::commitData(editor);
        m_editIndex = QPersistentModelIndex();
        emit m_grid->afterEdit(row, col);
        return;
    }
    QString text = line->text();
    bool cancel = false;
    emit m_grid->validateEdit(row, col, text, cancel);
    if (cancel) {
        // The editor stays open with the refused text for the user to correct.
        m_refuseClose = true;
        return;
    }
    // Whatever text holds after validateEdit is written through setText in grid coordinates, not
    // through the delegate.
    m_grid->m_model->setText(row, col, text);
    m_editIndex = QPersistentModelIndex();
    emit m_grid->afterEdit(row, col);
}

void FlexGridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_refuseClose) {
        m_refuseClose = false;
        editor->setFocus();
        return;
    }
    m_editIndex = QPersistentModelIndex();
    QTableView::closeEditor(editor, hint);
}

void FlexGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid()) m_grid->setCurrentInternal(current.row() + m_grid->fixedRows(), current.column(), true);
}

void FlexGridView::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    emit m_grid->keyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void FlexGridView::paintEvent(QPaintEvent *event)
{
    if (m_grid->m_spansDirty) m_grid->flushSpans();
    QTableView::paintEvent(event);
}
