/*
 * Connects the booking window's query buttons, and the right mouse button on its calendar and day
 * grids, to the query windows. The constructor looks up each control by name through the window
 * and connects it; a control that is not found is left unconnected. Each handler reads its date
 * from the calendar pages' processing date at the time of the click. Depending on the handler, an
 * invalid date makes it fall back to today or do nothing. The handler then creates a query window
 * on the stack and calls its ShowForm, or prints directly.
 */
#include "ui/booking/uiQueryButtons.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "ui/booking/fmQMP460.h"
#include "ui/queries/fmQryBook1.h"
#include "ui/queries/fmQryBook2.h"
#include "ui/queries/fmRSVNote.h"
#include "ui/queries/fmShowKeep.h"
#include "ui/queries/fmUpdateLog.h"
#include "ui/queries/fmViewSchedule.h"
#include "ui/booking/uiCalendarPages.h"
#include <QAbstractButton>
#include <QLineEdit>

// The window is the QObject parent, so this object is deleted along with it.
uiQueryButtons::uiQueryButtons(fmQMP460 *window) : QObject(window), m_w(window)
{
    // Each entry pairs an object name with its handler. The names must match the window's control
    // names, because the lookup is by name.
    const std::pair<const char *, void (uiQueryButtons::*)()> buttons[] = {
        {"cmdBrowseBook", &uiQueryButtons::cmdBrowseBook_Click},   {"cmdBrowseBook2", &uiQueryButtons::cmdBrowseBook2_Click},
        {"cmdTableNote", &uiQueryButtons::cmdTableNote_Click},     {"cmdPrintKeep", &uiQueryButtons::cmdPrintKeep_Click},
        {"cmdPrintSchedule", &uiQueryButtons::cmdPrintSchedule_Click}};
    // When control<> returns null, that button simply stays unconnected.
    for (const auto &[name, slot] : buttons)
        if (auto *b = m_w->control<QAbstractButton>(QString::fromLatin1(name)))
            connect(b, &QAbstractButton::clicked, this, slot);
    // Only the right button reacts. The cell comes from the grid's mouse row and column; the
    // signal's own coordinates are ignored.
    if (auto *cal = m_w->control<FlexGrid>(QStringLiteral("fgCal")))
        connect(cal, &FlexGrid::mouseDown, this, [this, cal](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            if (button == Qt::RightButton)
                fgCal_RightClick(cal->mouseRow(), cal->mouseCol());
        });
    if (auto *list = m_w->control<FlexGrid>(QStringLiteral("fgList")))
        connect(list, &FlexGrid::mouseDown, this, [this, list](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            if (button == Qt::RightButton)
                fgList_RightClick(list->mouseRow(), list->mouseCol());
        });
}

// The date is passed as yyyy/MM/dd text, or as an empty string when there is no valid processing
// date.
void uiQueryButtons::cmdBrowseBook_Click()
{
    fmQryBook1 w(m_w);
    const QDate d = m_w->calendarPages()->procDate();
    w.ShowForm(d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString());
}

void uiQueryButtons::cmdBrowseBook2_Click()
{
    FlexGrid *list = m_w->control<FlexGrid>(QStringLiteral("fgList"));
    const int row = list ? list->row() : -1;
    // Row 0 is the heading, so a current row below 1 or past the last row counts as no hall.
    // Column 0 of the chosen row holds the hall.
    const QString hall = row >= 1 && row < list->rows() ? qmp::TrimBlanks(list->textMatrix(row, 0)) : QString();
    if (hall.isEmpty()) {
        m_w->DispMsg(QStringLiteral("請選擇一個廳別"), 1);
        return;
    }
    QDate d = m_w->calendarPages()->procDate();
    if (!d.isValid())
        d = QDate::currentDate();
    fmQryBook2 w(m_w);
    // The range runs from the date to one day short of a month later: from day 15, it ends on day
    // 14 of the next month. From the 31st before a 30-day month, addMonths clamps to the 30th, so
    // the range ends on the 29th.
    w.ShowForm(hall, d.toString(QStringLiteral("yyyy/MM/dd")), d.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy/MM/dd")));
}

void uiQueryButtons::cmdTableNote_Click()
{
    // Unlike the other buttons, this one does not fall back to today; with no valid date it opens
    // nothing.
    const QDate d = m_w->calendarPages()->procDate();
    if (!d.isValid())
        return;
    fmRSVNote w(m_w);
    w.ShowForm(d);
}

void uiQueryButtons::cmdPrintKeep_Click()
{
    const QDate d = m_w->calendarPages()->procDate();
    // Prints at once without a window, using the window's custApp parameter and the global user
    // and group.
    fmShowKeep::PrintKeepList(d.isValid() ? d : QDate::currentDate(), m_w->params().custApp, gvUserID, gvGrpID);
}

void uiQueryButtons::cmdPrintSchedule_Click()
{
    QDate d = m_w->calendarPages()->procDate();
    if (!d.isValid())
        d = QDate::currentDate();
    fmViewSchedule w(m_w);
    // Only the year and month are passed, so the day within the month does not matter.
    w.ShowForm(d.year(), d.month());
}

void uiQueryButtons::fgCal_RightClick(int row, int col)
{
    const qmp::CalMonth &m = m_w->calendarPages()->month();
    // The heading row, a negative column, a month whose year is 0, or a cell that dayAt maps to 0
    // all open nothing.
    const int day = row >= 1 && col >= 0 && m.year ? m.dayAt(row, col) : 0;
    if (day == 0)
        return;
    fmRSVNote w(m_w);
    w.ShowForm(QDate(m.year, m.month, day));
}

void uiQueryButtons::fgList_RightClick(int row, int col)
{
    FlexGrid *list2 = m_w->control<FlexGrid>(QStringLiteral("fgList2"));
    // The row and column of the click on fgList are used to read fgList2. Columns 0 and 1 are
    // excluded, and an empty cell opens nothing.
    if (!list2 || row < 1 || row >= list2->rows() || col < 2 || col >= list2->cols())
        return;
    const QString code = list2->textMatrix(row, col);
    if (code.isEmpty())
        return;
    fmUpdateLog w(m_w);
    w.ShowForm(code);
}

bool uiQueryButtons::ShowKeepReminder()
{
    fmShowKeep w(m_w);
    // Uses the same custApp, user and group as the printed hold list and returns whatever
    // ShowKeepMsg returns.
    return w.ShowKeepMsg(m_w->params().custApp, gvUserID, gvGrpID);
}
