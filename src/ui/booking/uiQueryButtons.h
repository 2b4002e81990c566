#pragma once
// The booking window's entry points into the query windows: "桌況查詢" (fmQryBook1),
// "期間查詢" (fmQryBook2), "當日備註" (fmRSVNote), "保留明細表" (the printed hold list),
// "訂席時程查詢" (fmViewSchedule), the right button on a calendar day (the day's notes)
// and on a booked cell of the day grid (fmUpdateLog), and the hold reminder after start-up.
#include <QDate>
#include <QObject>

class fmQMP460;

class uiQueryButtons : public QObject
{
    Q_OBJECT
public:
    // Connects the buttons and grids of the window found by name.
    explicit uiQueryButtons(fmQMP460 *window);

    void cmdBrowseBook_Click();
    void cmdBrowseBook2_Click();
    void cmdTableNote_Click();
    void cmdPrintKeep_Click();
    void cmdPrintSchedule_Click();
    // Right button on a calendar cell / on a day-grid cell (grid row and column).
    void fgCal_RightClick(int row, int col);
    void fgList_RightClick(int row, int col);
    // The hold reminder of the user (shown only when a hold is found); true when shown.
    bool ShowKeepReminder();

private:
    fmQMP460 *m_w;
};
