#pragma once
// The copy and move commands of the day page: "複製訂席資料" (a booking of the day copied into
// the hall of the selected row), "複製多日" (a booking copied onto every day of a range),
// "換日-同時段" and "換廳房" (the booking of the selected cell moved to another date or hall).
// The window gathers the choices and asks the questions; BookingCopy stores.
#include <QDate>
#include <QObject>
#include <QString>
#include <functional>

class fmQMP460;
class uiCalendarPages;

class uiDayCommands : public QObject
{
    Q_OBJECT
public:
    uiDayCommands(fmQMP460 *window, uiCalendarPages *pages);

    void cmdCopyBook_Click();
    void cmdCopyBook3_Click();
    void cmdChgDate_Click();
    void cmdChgTable_Click();

    // The copy-source picker (fmQryBook3.ShowForm / ShowForm5) and the hall picker
    // (fmTblDisp.SelectTbl "QMP"); tests replace them.
    std::function<bool(const QDate &date, bool withCopies, QString &code, QString &hall)> pickSource;
    std::function<bool(QString &hall)> pickHall;
    // Ranges longer than this many days show a progress window that can stop the copy.
    int progressFrom = 31;

private:
    // The booking code of the selected slot cell of the day grid, empty when none.
    QString selectedBooking() const;
    void redraw();
    fmQMP460 *m_w;
    uiCalendarPages *m_pages;
};
