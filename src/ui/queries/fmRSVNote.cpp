/*
 * Edits the notes of one day in a grid whose hidden first column holds each note's record number;
 * an empty or zero number means the row is not stored yet. LoadNotes reads the day's notes and
 * appends a tinted blank row when NeedsBlankNote allows one. Only the text column can be edited.
 * An accepted edit goes through AcceptText, which checks and stores the text and, for a new note,
 * writes back its record number and clears the tint. EnterKey then moves on, adding the next blank
 * row from the last row. Deleting reloads the whole day, so LoadNotes must have set m_day first.
 */
#include "ui/queries/fmRSVNote.h"
#include "core/queries/DayNotes.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "ui/widgets/FormPosition.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace qmp;

namespace {
// Background of a blank row that has no record number yet; AcceptText resets it to
// FlexGrid::NoColor once the note is stored.
constexpr quint32 kNewRowBack = 0xC0FFFF;   // (255, 255, 192)
}

fmRSVNote::fmRSVNote(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmRSVNote"));
    setWindowTitle(QStringLiteral("訂席備註"));
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("訂席日期")));
    m_txtBookDate = new QLineEdit;
    m_txtBookDate->setObjectName(QStringLiteral("txtBookDate"));
    m_txtBookDate->setReadOnly(true);
    m_txtBookDate->setStyleSheet(QStringLiteral("color: red;"));
    m_txtBookDate->setFixedWidth(110);
    top->addWidget(m_txtBookDate);
    top->addWidget(new QLabel(QStringLiteral("記錄人員")));
    m_txtUserID = new QLineEdit;
    m_txtUserID->setObjectName(QStringLiteral("txtUserID"));
    m_txtUserID->setReadOnly(true);
    m_txtUserID->setFixedWidth(100);
    top->addWidget(m_txtUserID);
    top->addStretch();
    m_chkDate = new QCheckBox(QStringLiteral("顯示記錄日期"));
    m_chkDate->setObjectName(QStringLiteral("chkRecDate"));
    m_chkUser = new QCheckBox(QStringLiteral("顯示記錄人"));
    m_chkUser->setObjectName(QStringLiteral("chkUserID"));
    top->addWidget(m_chkDate);
    top->addWidget(m_chkUser);
    v->addLayout(top);
    m_fg = new FlexGrid;
    m_fg->setObjectName(QStringLiteral("fgNote"));
    v->addWidget(m_fg, 1);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    auto *del = new QPushButton(QStringLiteral("刪除"));
    del->setObjectName(QStringLiteral("cmdDelete"));
    del->setAutoDefault(false);
    auto *exit = new QPushButton(QStringLiteral("離開"));
    exit->setObjectName(QStringLiteral("cmdExit"));
    exit->setAutoDefault(false);
    bar->addWidget(del);
    bar->addWidget(exit);
    v->addLayout(bar);
    connect(del, &QPushButton::clicked, this, &fmRSVNote::cmdDelete_Click);
    connect(exit, &QPushButton::clicked, this, &QDialog::hide);
    connect(m_chkDate, &QCheckBox::toggled, this, &fmRSVNote::ApplyChecks);
    connect(m_chkUser, &QCheckBox::toggled, this, &fmRSVNote::ApplyChecks);

    // The four columns follow the Col enum order, so ColRNo to ColText index them directly.
    m_fg->setFormatString(QStringLiteral("RNO|^記錄日|^記錄人|<記錄事項"));
    m_fg->setFixedCols(0);
    m_fg->setEditable(true);
    m_fg->setExtendLastCol(true);
    // Notes written on one day by one person read as one block.
    m_fg->setMergeCol(ColRecDate, true);
    m_fg->setMergeCol(ColUser, true);
    // Only the text column opens an editor; the record number, date and author come from storage
    // or from BlankDayNote.
    connect(m_fg, &FlexGrid::beforeEdit, this, [](int, int col, bool &cancel) { cancel = col != ColText; });
    // A refused text cancels the edit, so the text is not committed. After acceptance, the cursor
    // move is queued with a zero-delay timer. It runs once control returns to the event loop,
    // after this handler and the edit that raised it have finished.
    connect(m_fg, &FlexGrid::validateEdit, this, [this](int row, int col, QString &text, bool &cancel) {
        if (col != ColText)
            return;
        cancel = !AcceptText(row, text);
        if (!cancel) {
            text = TrimBlanks(text);
            QTimer::singleShot(0, this, [this, row] { EnterKey(row, ColText); });
        }
    });
    // A typed carriage return or line feed is dropped from the editor text, so a note stays on one
    // line; Enter is handled by keyDown.
    connect(m_fg, &FlexGrid::keyPressEdit, this, [](int, int, QString &text) {
        if (text == u"\r" || text == u"\n")
            text.clear();
    });
    // Enter goes through EnterKey instead of the grid's own move, and F1 opens the editor on the
    // current cell; setting key to 0 marks the key as handled.
    connect(m_fg, &FlexGrid::keyDown, this, [this](int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EnterKey(m_fg->row(), m_fg->col());
            key = 0;
        } else if (key == Qt::Key_F1) {
            m_fg->editCell();
            key = 0;
        }
    });
    resize(760, 460);
}

// NeedsBlankNote gets the number of data rows and the last row's record number. That number is 0
// when there are no data rows or the last row is unsaved, since an empty cell converts to 0. For
// example, two saved notes numbered 5 and 9 give the call (2, 9). The blank row gets only the date
// and author stamp from BlankDayNote, for the current user and today.
void fmRSVNote::addBlankRow()
{
    const int last = m_fg->rows() - 1;
    const qint64 lastRNo = last >= m_fg->fixedRows() ? m_fg->textMatrix(last, ColRNo).toLongLong() : 0;
    if (!NeedsBlankNote(m_fg->rows() - m_fg->fixedRows(), lastRNo))
        return;
    const DayNote blank = BlankDayNote(gvUserID, QDate::currentDate());
    m_fg->appendRows({{QString(), blank.recDate, blank.userId, QString()}});
    const int r = m_fg->rows() - 1;
    m_fg->setCellBackColor(r, 0, r, m_fg->cols() - 1, kNewRowBack);
}

// Keeps the day for later saves and for the reload after a delete. setRows(1) leaves only the
// heading row before the stored notes are appended with redraw off.
void fmRSVNote::LoadNotes(QDate day)
{
    Guard(QStringLiteral("fmRSVNote_LoadNotes"), Reporter::Msg, [&] {
        m_day = day;
        m_txtBookDate->setText(DBDateDisp(day));
        m_txtUserID->setText(gvUserID);
        m_fg->setRedraw(false);
        m_fg->setRows(1);
        QVector<QStringList> rows;
        for (const DayNote &n : LoadDayNotes(gvCnn, day))
            rows.push_back({QString::number(n.rno), n.recDate, n.userId, n.text});
        m_fg->appendRows(rows);
        addBlankRow();
        ApplyChecks();
        m_fg->setRedraw(true);
    });
}

// The record number column is always hidden, while the date and author columns follow the two
// check boxes; this runs after every load and on every toggle.
void fmRSVNote::ApplyChecks()
{
    m_fg->setColHidden(ColRNo, true);
    m_fg->setColHidden(ColRecDate, !m_chkDate->isChecked());
    m_fg->setColHidden(ColUser, !m_chkUser->isChecked());
    m_fg->autoSize(ColRecDate, ColUser, 200);
}

// When execHook is set it replaces the modal exec, so the loaded window can be inspected without
// blocking.
void fmRSVNote::ShowForm(QDate day)
{
    LoadNotes(day);
    SetFormCenter(this);
    if (execHook)
        execHook(this);
    else
        exec();
}

// Rows outside the data area are refused. The row's record number decides between insert (0) and
// update. The number written back for a new row is note.rno as SaveDayNote leaves it. A failed
// update shows gvMsg, while a failed insert shows its own text.
bool fmRSVNote::AcceptText(int row, const QString &text)
{
    if (row < m_fg->fixedRows() || row >= m_fg->rows())
        return false;
    const QString why = DayNoteTextError(text);
    if (!why.isEmpty()) {
        Dialogs().msgShowMsg(why, 10);
        return false;
    }
    // The author stored is always the current user, gvUserID, whichever user the row shows.
    DayNote note{m_fg->textMatrix(row, ColRNo).toLongLong(), m_fg->textMatrix(row, ColRecDate), gvUserID, text};
    const bool added = note.rno == 0;
    if (!SaveDayNote(gvCnn, m_day, note)) {
        Dialogs().msgShowMsg(added ? QStringLiteral("新增記錄失敗!!") : gvMsg, 10);
        return false;
    }
    if (added) {
        m_fg->setTextMatrix(row, ColRNo, QString::number(note.rno));
        m_fg->setTextMatrix(row, ColUser, gvUserID);
        m_fg->setCellBackColor(row, 0, row, m_fg->cols() - 1, FlexGrid::NoColor);
    }
    m_fg->setTextMatrix(row, ColText, note.text);
    return true;
}

// The first branch is reached only from the text column of the last row. Elsewhere the cursor
// moves to the next visible column. Past the last column it wraps to the text column of the next
// row, clamped to the last row. For example, with the date and author columns hidden, Enter in
// column 0 skips columns 1 and 2 and lands on column 3. Enter in column 3 of row 2 of 4 goes to
// row 3, column 3.
void fmRSVNote::EnterKey(int row, int col)
{
    if (col == ColText && row == m_fg->rows() - 1) {
        addBlankRow();
        m_fg->setCurrentCell(m_fg->rows() - 1, ColText);
        return;
    }
    int c = col + 1;
    int r = row;
    while (c < m_fg->cols() && m_fg->colHidden(c))
        ++c;
    if (c >= m_fg->cols()) {
        c = ColText;
        r = qMin(row + 1, m_fg->rows() - 1);
    }
    m_fg->setCurrentCell(r, c);
}

// An unsaved row (number 0) only has its text cleared in the grid, with no question asked and
// nothing stored. A saved note is deleted after confirmation, and the day is reloaded so the blank
// row and merging are rebuilt.
void fmRSVNote::cmdDelete_Click()
{
    Guard(QStringLiteral("fmRSVNote_cmdDelete_Click"), Reporter::Msg, [&] {
        const int row = m_fg->row();
        if (row < m_fg->fixedRows() || row >= m_fg->rows())
            return;
        const qint64 rno = m_fg->textMatrix(row, ColRNo).toLongLong();
        if (rno == 0) {
            m_fg->setTextMatrix(row, ColText, QString());
            return;
        }
        SureRequest sure;
        sure.title = QStringLiteral("訊息視窗");
        sure.msg = QStringLiteral("確定要刪除這個記錄嗎?");
        if (!Dialogs().sureShowMsg(sure))
            return;
        DeleteDayNote(gvCnn, rno);
        LoadNotes(m_day);
    });
}
