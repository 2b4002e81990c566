#pragma once
// The department notes of a booking: the rows of the note grid (fgDeptNote) as plain
// records, the lead-time rule and the due date it gives, the note templates (RSVPRE),
// the department list, detaching a deleted note and the writer of the list.
#include "core/data/GridRows.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class DbConn;

namespace qmp {

enum NoteCol {
    NoteRNo = 0, NotePreDay, NoteDueDate, NoteDeptNo, NoteDeptName, NoteDeptRmk, NoteRemark, NoteUserID,
    NoteFileDate, NoteUpdDate, NoteColCount
};
QString NoteGridHeading();

// The department whose note is the booking's general note.
inline const QString kGeneralNoteDept = QStringLiteral("NOTE");
// What is stored of a note's text at most; longer texts are cut when the list is stored.
constexpr int kNoteTextMax = 160;

struct NoteRow
{
    QStringList cells = QStringList(NoteColCount, QString());
    QString &operator[](int col) { return cells[col]; }
    const QString &operator[](int col) const { return cells[col]; }
};

// Columns the user may edit: lead time, department code and name, text, remark.
bool NoteColEditable(int col);
// A lead time: a whole number of days from 0 to 999 (full-width digits read as ASCII,
// blanks trimmed). False with the message to show: "本欄位一定要是數字" for a text that is
// no number at all, "前置天數須為0到999的整數" for a number out of that range or with a fraction.
bool ParseLeadTime(const QString &text, int &days, QString *error = nullptr);
// The due date "MM/dd" of a lead time before the booking date (any form the date helpers
// read); empty when the date or the lead time cannot be read.
QString DueDateText(const QString &bookDate, const QString &preDay);
// The due dates of many notes for one booking date (the date is read once).
class DueDates
{
public:
    explicit DueDates(const QString &bookDate);
    QString of(const QString &preDay) const;
private:
    QDate m_date;
};
// Recomputes the due-date column of every row.
void RecomputeDueDates(std::vector<NoteRow> &rows, const QString &bookDate);

// The notes of a booking in the grid's columns (due date empty), by lead time and record number.
GridQuery DeptNotesOf(const QString &code);
// The departments a note may be for (code list "rsvDept": code and description).
GridQuery NoteDepartments();
// The names of the note templates.
GridQuery NoteTemplateNames();

// A note added by hand: department name and the user.
NoteRow NewNoteRow(const QString &deptName, const QString &userId);

// The rows of a template for a booking date, largest lead time first. A template row whose
// department is neither a code or description of the department list nor the general-note
// department is left out
// and named in skipped ("部門: 事項"); a template row whose lead time is unreadable likewise.
struct NoteImport
{
    std::vector<NoteRow> rows;
    QStringList skipped;
    bool found = false;   // the template had rows at all
};
NoteImport NoteTemplateRows(DbConn &cnn, const QString &templateName, const QString &bookDate, const QString &userId);

// Detaches a stored note from the booking (its booking code gets a "B" appended); a note
// never stored (record number 0 or empty) matches nothing. The number of rows changed.
int DetachDeptNote(DbConn &cnn, const QString &code, const QString &rno);

// The text and remark as stored: the text cut to 160 characters, an empty remark as ".",
// the remark cut to what its column holds.
QString StoredNoteText(const QString &text);
QString StoredNoteRemark(const QString &remark);

// Stores the rows in order: a row without a record number is added and receives its new
// number in column 0, a stored one is updated in place. The department code stored is the
// department name (so a stored note's code equals its name). When a row fails, onFail is
// asked with the message "寫入部門備註檔錯誤:" + department + text: true goes on with the
// next row, false stops and the result is false.
bool WriteDeptNote(DbConn &cnn, std::vector<NoteRow> &rows, const QString &code,
                   const std::function<bool(const QString &message)> &onFail);

}
