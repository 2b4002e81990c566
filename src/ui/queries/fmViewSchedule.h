#pragma once
// "訂席時程表查詢": the monthly preparation schedule, one row per booking, one column per
// day, each day showing the preparation step current then, coloured by step. "列印"
// prints it through fmPrintSchedule.
#include "core/queries/Schedule.h"
#include <QDialog>
#include <functional>

class FlexGrid;
class QLabel;
class fmPrintSchedule;

class fmViewSchedule : public QDialog
{
    Q_OBJECT
public:
    explicit fmViewSchedule(QWidget *parent = nullptr);
    void ShowForm(int year, int month);
    // Builds the columns and fills the rows (also used by tests without showing).
    void Fill(int year, int month);
    void cmdPrint_Click();
    void cmdExit_Click();
    FlexGrid *fgList() const { return m_fg; }
    const qmp::ScheduleMonth &schedule() const { return m_month; }
    fmPrintSchedule *printWindow();
    static inline std::function<void(fmViewSchedule *)> execHook;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The columns fill the grid's width: the titles as wide as the longest (at most 40 % of
    // it), the days share the rest, so the bars' texts get the room the window has.
    void fitColumns();
    FlexGrid *m_fg = nullptr;
    QLabel *m_lblHead[3] = {};
    QLabel *m_elaMsg = nullptr;
    qmp::ScheduleMonth m_month;
    fmPrintSchedule *m_print = nullptr;
};
