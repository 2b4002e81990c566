#pragma once
// The booking status grids: which hall is booked in which time slot, for the halls of
// one day (a tree of halls and sub-halls) or for the days of a period in one hall. A
// booking fills the cells of the slots it spans with its title and short booking number,
// coloured by its status. Also the page rows these grids print as: a run of adjacent
// cells with the same text becomes one wide cell, 27 data rows to a page.
#include "core/data/GridRows.h"
#include "core/booking/DayViews.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class DbConn;

namespace qmp {

// The longest period the period grid shows: one row per day, at most a year and a day.
constexpr int kStatusPeriodMaxDays = 366;

struct StatusCell
{
    QString text;
    quint32 color = kNoCellColor;
    bool empty() const { return text.isEmpty(); }
};

// One booking as the status grids read it.
struct StatusBooking
{
    QString code, hall, title, status, start, end;
    QDate date;
};

// A date column's value as a date: a date value (PostgreSQL) or its ISO text (SQLite) read
// directly, anything else through the general reader. Lists of many rows use it.
QDate StoredDate(const QVariant &v);

// Cell text: the title directly followed by the short booking number.
QString StatusCellText(const StatusBooking &b);
// A day of the period grid as its hidden key column holds it ("yyyy/MM/dd") and as its
// row heading shows it ("MM/dd" and the weekday, "03/01 六").
QString StoredDateText(QDate d);
QString PeriodDayText(QDate d);

// ---- the halls of one day ----------------------------------------------------

struct DayStatus
{
    QStringList slotCodes;
    std::vector<HallNode> halls;
    std::vector<std::vector<StatusCell>> cells;   // [hall][slot]
    QList<int> bookedHalls;                       // rows that received a booking, in placing order
    // Why a booking was left out ("廳別不存在", "時段未輸入", "時段重複"; waiting ones: empty reason).
    QHash<QString, QString> skipped;              // booking code -> reason
};

// Places the bookings (in booking-number order) in the hall rows: the first row of the
// hall's name; a waiting status (候補, 後補, 延期) or a blank time is left out; the start
// slot is the slot of the start time or the one it falls inside (SlotIndex), the end
// slot likewise; a booking that finds a cell of its span taken is left out whole.
// colors: status text -> cell colour.
void PlaceDayStatus(DayStatus &out, const std::vector<StatusBooking> &bookings, const QHash<QString, quint32> &colors);
// The bookings of the day (one query) placed in halls x slotCodes.
void ReadDayStatus(DbConn &cnn, QDate day, const std::vector<HallNode> &halls, const QStringList &slotCodes, quint32 back,
                   DayStatus &out);

// ---- the days of a period in one hall ------------------------------------------

struct PeriodStatus
{
    QStringList slotCodes;
    QList<QDate> days;
    std::vector<std::vector<StatusCell>> cells;   // [day][slot]
};

// Writes every booking into every slot whose code lies between its start and end time
// (text comparison, both ends included), over what an earlier booking of the list wrote,
// except that a waiting booking (WaitingStatus) never covers one that holds the hall.
void PlacePeriodStatus(PeriodStatus &out, const std::vector<StatusBooking> &bookings, const QHash<QString, quint32> &colors);
// The hall's bookings from first to last (one query, by date and booking number), placed.
// Raises QmpError for a period of more than kStatusPeriodMaxDays days.
void ReadPeriodStatus(DbConn &cnn, const QString &hall, QDate first, QDate last, const QStringList &slotCodes, quint32 back,
                      PeriodStatus &out);

// The colour of every status of code type "RsvType" (one query): DayCellColor of its remark.
QHash<QString, quint32> StatusColors(DbConn &cnn, quint32 back);
// Whether a hall of that name exists.
bool HallExists(DbConn &cnn, const QString &hall);
// The hall names offered by the hall box's pick list.
GridQuery HallPickList();

// ---- printing --------------------------------------------------------------------

// Adjacent cells of equal text (empty ones too) as runs: (text, number of cells).
QList<QPair<QString, int>> CellRuns(const QStringList &cells);
// A row printed as a table row: the first column, then one left-aligned cell per run of
// equal slot cells, cellTwips wide per slot. format ends with ";".
struct PrintRow
{
    QString format;
    QStringList cells;
};
PrintRow RunsPrintRow(const QString &firstFormat, const QString &first, const QStringList &slotCells, int cellTwips);

}
