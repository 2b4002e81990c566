/*
 * Builds the department-notes tab: three command buttons above the note grid, plus the edit hooks
 * that guard its cells. Notes are loaded from a query, edited in the grid, and read back as
 * NoteRow values for saving. The booking number and date are fetched through the context callback
 * at the moment they are needed, so they follow the page as it stands. Due dates are derived from
 * each note's lead days and the booking date, and are refilled when notes load or the date
 * changes. Each command runs inside Guard under its own name.
 */
#include "ui/booking_items/uiDeptNoteTab.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "ui/widgets/FlexGridModel.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/data/Messages.h"
#include "core/base/QmpError.h"
#include "ui/widgets/uiGridLoad.h"
#include "ui/widgets/uiPageParts.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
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
// Buttons, captions and the constructor's handlers pair up by index. SetEditing finds the buttons
// by these names, so all three lists must keep the same order and length.
const char *kButtons[] = {"cmdAddDeptNote", "cmdDeleteDeptNote", "cmdAutoDeptNote"};
const char *kCaptions[] = {"新增備註", "刪除備註", "帶入範本"};
}

uiDeptNoteTab::uiDeptNoteTab(std::function<Context()> context, QWidget *parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("tabDeptNote"));
    auto *v = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    const std::function<void()> handlers[] = {[this] { cmdAddDeptNote_Click(); }, [this] { cmdDeleteDeptNote_Click(); },
                                              [this] { cmdAutoDeptNote_Click(); }};
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = ui::Button(kButtons[i], QString::fromUtf8(kCaptions[i]));
        connect(b, &QPushButton::clicked, this, handlers[i]);
        row->addWidget(b);
    }
    row->addStretch();
    v->addLayout(row);
    m_grid = ui::Grid("fgDeptNote");
    v->addWidget(m_grid, 1);
    connect(m_grid, &FlexGrid::beforeEdit, this, &uiDeptNoteTab::onBeforeEdit);
    connect(m_grid, &FlexGrid::validateEdit, this, &uiDeptNoteTab::onValidateEdit);
    connect(m_grid, &FlexGrid::keyDownEdit, this, &uiDeptNoteTab::onKeyDownEdit);
    SetupGrid();
}

void uiDeptNoteTab::SetupGrid()
{
    m_grid->setFormatString(NoteGridHeading());
    m_grid->setRows(1);
    m_grid->setColHidden(NoteRNo, true);   // the row number is the program's, not the clerk's
    fitColumns();
}

void uiDeptNoteTab::fitColumns()
{
    m_grid->autoSize();
    // A new or short note would leave 事項 as narrow as its heading, too narrow to type a line in.
    const int readable = m_grid->pixelsToTwipsX(m_grid->fontMetrics().horizontalAdvance(QString(16, QChar(0x4E8B))) + 12);
    if (m_grid->colWidth(NoteDeptRmk) < readable)
        m_grid->setColWidth(NoteDeptRmk, readable);
}

void uiDeptNoteTab::SetEditing(bool on)
{
    // findChild looks up each button by the name given in the constructor; the names must match
    // for the lookup to find it.
    for (const char *b : kButtons)
        findChild<QWidget *>(QString::fromLatin1(b))->setEnabled(on);
    m_grid->setEditable(on);
}

// Keeps at least one row so that the heading row survives.
void uiDeptNoteTab::Clear() { m_grid->setRows(qMax(1, m_grid->fixedRows())); }

void uiDeptNoteTab::DispDeptNote(const QString &code, const QString &bookDate)
{
    Guard(QStringLiteral("fmQMP460_DispDeptNote"), Reporter::Msg, [&] {
        const GridQuery q = DeptNotesOf(code);
        // The rows, their due dates and the column widths reach the view at once.
        const FlexGrid::RedrawPause pause(m_grid);
        LoadFG(m_grid, q.sql, false, q.params);
        // Due dates are filled in before fitColumns, so their width is counted.
        setDueDates(bookDate);
        if (m_grid->rows() > m_grid->fixedRows())
            m_grid->setRow(m_grid->fixedRows());
        fitColumns();
    });
}

// The date is read from the page through the context, not taken from the date used when loading.
void uiDeptNoteTab::RecomputeDueDates() { setDueDates(m_context().bookDate); }

void uiDeptNoteTab::setDueDates(const QString &bookDate)
{
    // A single DueDates is built for the booking date, and each row's due date is computed from
    // that row's lead-days cell.
    const DueDates due(bookDate);
    const FlexGrid::RedrawPause pause(m_grid);
    for (int r = m_grid->fixedRows(); r < m_grid->rows(); ++r)
        m_grid->setTextMatrix(r, NoteDueDate, due.of(m_grid->textMatrix(r, NotePreDay)));
}

std::vector<NoteRow> uiDeptNoteTab::rows() const
{
    std::vector<NoteRow> out;
    // Every data row is copied cell by cell in column order, including the hidden record number.
    for (int r = m_grid->fixedRows(); r < m_grid->rows(); ++r) {
        NoteRow row;
        for (int c = 0; c < NoteColCount; ++c)
            row[c] = m_grid->textMatrix(r, c);
        out.push_back(row);
    }
    return out;
}

void uiDeptNoteTab::appendRows(const std::vector<NoteRow> &rows)
{
    QVector<QStringList> cells;
    for (const NoteRow &r : rows)
        cells.push_back(r.cells);
    m_grid->appendRows(cells);
}

bool uiDeptNoteTab::WriteDeptNote(const QString &code)
{
    return Guard(QStringLiteral("fmQMP460_WriteDeptNote"), Reporter::Msg, [&] {
        std::vector<NoteRow> list = rows();
        // The callback receives WriteDeptNote's message for a note that failed, and returns the
        // answer from sureShowMsg.
        const bool ok = qmp::WriteDeptNote(gvCnn, list, code, [](const QString &message) {
            SureRequest sure;
            sure.msg = message;
            sure.title = QStringLiteral("訊息視窗");
            return Dialogs().sureShowMsg(sure);
        });
        // Record numbers in list are copied back into the hidden column whatever ok is. A later
        // save or delete then sees the numbers the write left there.
        for (int i = 0; i < int(list.size()); ++i)
            m_grid->setTextMatrix(m_grid->fixedRows() + i, NoteRNo, list[i][NoteRNo]);
        return ok;
    });
}

void uiDeptNoteTab::cmdAddDeptNote_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdAddDeptNote_Click"), Reporter::Msg, [&] {
        const GridQuery q = NoteDepartments();
        PickResult pick;
        // Leaving the list adds nothing.
        if (!Dialogs().pickList(PickRequest::Combo(q.sql, q.params).withTitle(QStringLiteral("選取項目")), pick) || !pick.picked)
            return;
        // The note carries the department's code, which the kitchen and note lookups search by.
        NoteRow row = NewNoteRow(pick.code.trimmed(), gvUserID);
        row[NoteDeptNo] = pick.code.trimmed();
        appendRows({row});
        // The cursor moves to the new row's lead-days cell and the grid takes focus, so the clerk
        // can type the lead time next.
        m_grid->setCurrentCell(m_grid->rows() - 1, NotePreDay);
        m_grid->setFocus();
    });
}

void uiDeptNoteTab::cmdDeleteDeptNote_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdDeleteDeptNote_Click"), Reporter::Msg, [&] {
        const int r = m_grid->row();
        if (r < m_grid->fixedRows() || r >= m_grid->rows())
            return;
        if (Dialogs().messageBox(DialogService::Icon::Question, AppTitle(), QStringLiteral("確定要刪除此筆備註嗎?"),
                                 DialogService::Buttons::YesNo) != DialogService::Yes)
            return;
        // With a booking number, the note's record number is detached from the stored booking at
        // once, independent of saving. Without one, the note is only removed from the grid.
        const QString code = m_context().rsvCode.trimmed();
        if (!code.isEmpty())
            DetachDeptNote(gvCnn, code, m_grid->textMatrix(r, NoteRNo));
        m_grid->removeItem(r);
        if (m_grid->rows() > m_grid->fixedRows())
            m_grid->setRow(qMin(r, m_grid->rows() - 1));
    });
}

void uiDeptNoteTab::cmdAutoDeptNote_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdAutoDeptNote_Click"), Reporter::Msg, [&] {
        const GridQuery names = NoteTemplateNames();
        PickResult pick;
        if (!Dialogs().pickList(PickRequest::Combo(names.sql, names.params).withTitle(QStringLiteral("選取項目")), pick) || !pick.picked)
            return;
        const Context ctx = m_context();
        // The template is looked up before the booking number and date are checked. A template
        // that is not found returns without a message, while a found one with no number or date
        // brings a refusal.
        const NoteImport imp = NoteTemplateRows(gvCnn, pick.code, ctx.bookDate, gvUserID);
        if (!imp.found)
            return;
        auto refuse = [](const char *text) {
            SureRequest sure;
            sure.msg = QString::fromUtf8(text);
            Dialogs().sureShowMsg(sure);
        };
        if (ctx.rsvCode.trimmed().isEmpty())
            return refuse("沒有訂席編號. 無法自動轉入部門備註檔");
        // An empty DBDateSave result counts as having no booking date.
        if (DBDateSave(ctx.bookDate).isEmpty())
            return refuse("沒有活動/宴席日期. 無法自動轉入部門備註檔");
        appendRows(imp.rows);
        // Template rows that were not brought in are listed, one per line, after the rows that
        // were added.
        if (!imp.skipped.isEmpty())
            Dialogs().messageBox(DialogService::Icon::Information, AppTitle(),
                                 QStringLiteral("以下範本項目的部門已不存在或前置天數有誤, 未帶入:\n") + imp.skipped.join(QLatin1Char('\n')));
        if (m_grid->rows() > m_grid->fixedRows())
            m_grid->setRow(m_grid->rows() - 1);
        fitColumns();
    });
}

void uiDeptNoteTab::onBeforeEdit(int, int col, bool &cancel)
{
    // Columns that NoteColEditable rejects cancel the edit and send a message to the status panel.
    if (!NoteColEditable(col)) {
        cancel = true;
        emit statusMessage(IDMSG(QStringLiteral("CanNotEditThisCol")));
    }
}

void uiDeptNoteTab::onValidateEdit(int row, int col, QString &text, bool &cancel)
{
    // The lead time is stored back as a plain day count, and the row's due date is refreshed at
    // once from the page's current booking date. Text the parser rejects cancels the edit and
    // shows the parser's message.
    if (col == NotePreDay) {
        int days = 0;
        QString error;
        if (!ParseLeadTime(text, days, &error)) {
            cancel = true;
            emit statusMessage(error);
            return;
        }
        text = QString::number(days);
        m_grid->setTextMatrix(row, NoteDueDate, DueDateText(m_context().bookDate, text));
        return;
    }
    // The limits are 20 characters for the department number, 50 for its name and 255 for the
    // remark; other columns get 0, meaning no cut here. For example, a 60-character name is
    // trimmed and keeps its first 50 characters.
    const int max = col == NoteDeptNo ? 20 : col == NoteDeptName ? 50 : col == NoteRemark ? 255 : 0;
    if (max > 0 && text.trimmed().size() > max) {
        text = text.trimmed().left(max);
        emit statusMessage(QStringLiteral("超過%1字, 只保留前%1字").arg(max));
    } else if (col == NoteDeptRmk && text.trimmed().size() > kNoteTextMax) {
        emit statusMessage(QStringLiteral("事項超過%1字, 儲存時只保留前%1字").arg(kNoteTextMax));
    }
}

void uiDeptNoteTab::onKeyDownEdit(int row, int col, int &key, Qt::KeyboardModifiers)
{
    // Enter is swallowed and a Tab is posted to the open editor, so Enter moves to the next cell
    // as Tab does. Posting queues the Tab until the current key handling has finished.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        if (QWidget *editor = editorAt(m_grid, row, col))
            QApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    }
}
