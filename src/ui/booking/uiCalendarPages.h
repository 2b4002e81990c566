#pragma once
// The calendar page and the day page of the booking window: the month calendar
// fgCal with its lunar-date boxes, the day tip fgDateTip and the day notes fgNote,
// the day grid fgList (halls by time slots) with its mirror fgList2 and the hold
// list fgHoldList, and the processing date textProcDate with the month buttons.
#include "core/booking/DayViews.h"
#include <QDate>
#include <QHash>
#include <QObject>
#include <functional>

class fmQMP460;
class FlexGrid;
class QLabel;
class QLineEdit;
class QFrame;
class QWidget;
class uiDayCommands;

class uiCalendarPages : public QObject
{
    Q_OBJECT
public:
    explicit uiCalendarPages(fmQMP460 *window);
    // The two pages' widgets, built before the controller that finds their controls by name.
    static QWidget *BuildCalendarPage();
    static QWidget *BuildDayPage();

    // Builds the day grids, the hall list and the note grid from the time slots and the
    // hall tree; false when no top-level hall exists.
    bool BuildGrids();
    // Draws the month of the date in fgCal and selects the date's cell.
    void DoCalendar(QDate date);
    // Places the lunar-date boxes over the drawn month.
    void DoCalWithCDate();
    // Empties the day grid and fills it for the date (display form); false for an empty date.
    bool DispTblBook(const QString &date);
    // Fills the day tip for the calendar cell (hover or click path).
    void ShowDayTip(int row, int col, bool byClick);

    // Month buttons and the processing date.
    void cmdLeft_Click();
    void cmdRight_Click();
    // Leaving textProcDate; false when the text is not a date (the focus stays).
    bool textProcDate_Validate();
    void textProcDate_DblClick();
    // "查詢農曆": the full lunar date of the current day, then the lunar web page (LunarWWW).
    void cmdLunarQuery_Click();
    // Double-click on a calendar day: it becomes the processing date and the day page opens.
    void fgCal_DblClick(int row, int col);
    // Double-click on a day-grid cell or a hold-list row: opens the booking shown there.
    void fgList_DblClick(int row, int col);
    void fgHoldList_DblClick(int row);
    // Page 2 chosen by its tab while the day grid shows: the cell last clicked in the day grid
    // acts as a double-click on it; a click on the hall's name starts a new booking of the hall
    // without a time slot. False when no cell was clicked since the grid was filled.
    bool OpenPickedCell();
    // True when no hall of the hall's family in the day grid (ancestors, the hall, descendants)
    // holds the span on the date; otherwise "廳別時段重複!!" is told and the result is false.
    // A hall not in the day grid gives false.
    bool CheckDup(QDate date, const QString &hall, const QString &timeB, const QString &timeE, qint64 skipRNo);

    // Processing date (invalid when the box holds no date).
    QDate procDate() const;
    const qmp::CalMonth &month() const { return m_month; }
    const qmp::DayView &dayView() const { return m_day; }
    const std::vector<qmp::HallNode> &halls() const { return m_halls; }
    // Opens the booking with the code on the booking page (set by the window).
    std::function<void(const QString &code)> openBooking;
    // Opens a document or web address with its associated program (StartDoc; replaced by tests).
    std::function<int(const QString &target)> startDoc;
    // The copy and move commands of the day page.
    uiDayCommands *dayCommands() const { return m_commands; }
    // The lunar web page opened when parameter LunarWWW is not set.
    static QString DefaultLunarWWW();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sizeCalendar();
    // The time-slot columns of the day grid share the width the hall columns leave.
    void sizeSlotColumns();
    void setProcDate(QDate d);
    quint32 rowBack(int gridRow) const;

    fmQMP460 *m_w;
    uiDayCommands *m_commands = nullptr;
    FlexGrid *m_cal, *m_tip, *m_note, *m_tblList, *m_list, *m_list2, *m_hold;
    QLineEdit *m_procDate;
    QLabel *m_lblMonth = nullptr;
    QFrame *m_today = nullptr;
    QLineEdit *m_boxes[32] = {};
    qmp::CalMonth m_month;
    qmp::DayView m_day;
    std::vector<qmp::HallNode> m_halls;
    QStringList m_slots;
    QHash<QString, QString> m_hallKeys;
    QString m_lastHoverDate, m_lastClickDate;
    bool m_tipByClick = false;
    int m_pickedRow = -1, m_pickedCol = -1;   // the day-grid cell last clicked
    QDate m_gridDay;                           // the day the day grid shows
    static constexpr quint32 kBack = 0xFFFFFF;
    static constexpr quint32 kBackAlt = 0xF6EEE6;
};
