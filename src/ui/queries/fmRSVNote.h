#pragma once
// "訂席備註": the notes of one day, several per day, each stamped with the day it was
// written and its author. The last row is a blank one for a new note; accepting a text
// there stores it and opens the next blank row. "刪除" deletes the selected note.
#include <QDate>
#include <QDialog>
#include <functional>

class FlexGrid;
class QCheckBox;
class QLineEdit;

class fmRSVNote : public QDialog
{
    Q_OBJECT
public:
    enum Col { ColRNo = 0, ColRecDate, ColUser, ColText };
    explicit fmRSVNote(QWidget *parent = nullptr);
    // Shows the day's notes modally.
    void ShowForm(QDate day);
    // Loads the day's notes and adds the blank row (also used by tests without showing).
    void LoadNotes(QDate day);
    // Accepting an edited text of a row: checked, then added or updated. False when refused
    // (the timed message says why) or when storing failed (the row keeps its text).
    bool AcceptText(int row, const QString &text);
    // Enter in a cell: in the text column of the last row a blank row follows (when allowed)
    // and the cursor goes to its text; elsewhere the next cell.
    void EnterKey(int row, int col);
    void cmdDelete_Click();
    void ApplyChecks();
    FlexGrid *fgNote() const { return m_fg; }
    QCheckBox *chkRecDate() const { return m_chkDate; }
    QCheckBox *chkUser() const { return m_chkUser; }
    static inline std::function<void(fmRSVNote *)> execHook;

private:
    void addBlankRow();
    FlexGrid *m_fg = nullptr;
    QLineEdit *m_txtBookDate = nullptr, *m_txtUserID = nullptr;
    QCheckBox *m_chkDate = nullptr, *m_chkUser = nullptr;
    QDate m_day;
};
