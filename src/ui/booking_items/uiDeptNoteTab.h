#pragma once
// The department-notes tab ("部門備註") of the booking page: the notes of the booking in the
// grid fgDeptNote with their due dates, and the commands that add notes by hand or from a
// template and delete them. Additions and edits live in the grid until the booking is
// saved; a stored note that is deleted is detached from the booking at once.
#include "core/booking_items/DeptNotes.h"
#include <QWidget>
#include <functional>
#include <vector>

class FlexGrid;

class uiDeptNoteTab : public QWidget
{
    Q_OBJECT
public:
    // What the tab reads from the booking page: the booking number and date boxes.
    struct Context
    {
        QString rsvCode, bookDate;
    };
    explicit uiDeptNoteTab(std::function<Context()> context, QWidget *parent = nullptr);

    FlexGrid *grid() const { return m_grid; }
    void SetupGrid();
    void SetEditing(bool on);
    void Clear();
    // Loads the notes of a booking and their due dates from the booking date.
    void DispDeptNote(const QString &code, const QString &bookDate);
    // Due dates again from the booking date box (after it changed).
    void RecomputeDueDates();
    std::vector<qmp::NoteRow> rows() const;
    // Stores the grid's notes for the booking (new record numbers come back into the grid);
    // a failed note asks whether to go on.
    bool WriteDeptNote(const QString &code);

    void cmdAddDeptNote_Click();
    void cmdDeleteDeptNote_Click();
    void cmdAutoDeptNote_Click();

signals:
    void statusMessage(const QString &text);

private:
    // Columns to their contents, 事項 never narrower than a readable line of a note.
    void fitColumns();
    void appendRows(const std::vector<qmp::NoteRow> &rows);
    void setDueDates(const QString &bookDate);
    void onBeforeEdit(int row, int col, bool &cancel);
    void onValidateEdit(int row, int col, QString &text, bool &cancel);
    void onKeyDownEdit(int row, int col, int &key, Qt::KeyboardModifiers mods);

    std::function<Context()> m_context;
    FlexGrid *m_grid = nullptr;
};
