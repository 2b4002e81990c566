#pragma once
// The rules behind the booking window's calendar page and day page, on plain
// data: the month calendar's cells (day class colours, lunar dates), the day tip
// of one day, the hall tree of the day grid, the placing of a day's bookings in
// the time-slot columns of their hall rows and the hold list of the bookings
// that cannot be placed. Colours are 0xBBGGRR values.
#include "core/base/Globals.h"
#include "core/calendar/GoodDate.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class DbConn;

namespace qmp {

constexpr quint32 kNoCellColor = 0xFFFFFFFFu;

// ---- month calendar ---------------------------------------------------------

struct CalDay
{
    int day = 0;
    int row = 0;                // week row 1..6
    int col = 0;                // 0 Sunday .. 6 Saturday
    quint32 back = 0xFFFFFF;
    quint32 fore = 0x000000;
    QString text;               // " 13(A)"
    QString lunar;              // "十一.初四"
};

struct CalMonth
{
    int year = 0;
    int month = 0;
    int weekRows = 5;           // 6 when the month reaches a sixth week
    QList<CalDay> days;         // days[i] is day i + 1
    QString tag() const;        // "YYYY/MM"
    QString caption() const;    // "2026年 12月"
    // The day shown in a cell; 0 for an empty cell.
    int dayAt(int row, int col) const;
};

// The cells of the month of date. goodDays holds one entry per day of the month
// (missing entries are unlisted days); colors are the A, B and C class colours.
CalMonth LayoutMonth(QDate date, const QList<GoodDay> &goodDays, const std::array<int, 3> &colors);
// LayoutMonth with the day classes read from CGoodDate in one query.
bool ReadCalMonth(QDate date, const std::array<int, 3> &colors, CalMonth &out, DbConn &cnn);

// ---- day tip and notes ------------------------------------------------------

// Sort key of a hall: area number as "00" (a text area stays as it is) + hall number as "000".
QString HallSortKey(const QVariant &areaNo, const QVariant &tblNo);
struct HallEntry { QString name; QString key; };
// Every hall of TblInfo with its sort key, in table order.
std::vector<HallEntry> ReadHallList(DbConn &cnn);

struct TipRow
{
    QStringList cells;          // 14 cells: code, status, slot, start, end, hall, title, tables,
                                // persons, customer, amount, sales, kitchen note, sort key
    quint32 color = kNoCellColor;
};
// The bookings of the day for the tip, sorted by the sort key; byClick selects the
// click order (hall first) and colours, otherwise the hover order (time slot first).
std::vector<TipRow> ReadDayTip(QDate day, bool byClick, const QHash<QString, QString> &hallKeys, DbConn &cnn);
// The texts of the day's notes in entry order.
QStringList ReadDayNotes(QDate day, DbConn &cnn);

// ---- day grid -----------------------------------------------------------------

struct HallNode
{
    QString name;
    QString area;
    int level = 0;              // 0 top-level hall, one more per generation
    int parent = -1;            // index of the parent hall in the tree list; -1 for a top-level hall
};
// The halls of types R and T without a parent, each followed by its sub-halls (Remark =
// the parent's name), recursively; a hall is never listed twice (a loop of parents ends).
std::vector<HallNode> ReadHallTree(DbConn &cnn);
// The family of the hall at index in the tree: its ancestors (nearest first), the hall itself,
// then its descendants depth first (FindChild order). Empty for an index outside the tree.
QStringList TreeFamily(const std::vector<HallNode> &halls, int index);
// Time-slot codes (code type "BookTime") in code order: their start times "HH:MM".
QStringList ReadTimeSlots(DbConn &cnn);
// Slot column of a time: the slot that starts at it, or the slot it falls inside of
// (later than its start, earlier than the next slot's start); -1 when none.
int SlotIndex(const QStringList &slotCodes, const QString &time);

struct SlotCell
{
    QString code;
    QString text;
    quint32 color = kNoCellColor;
    bool empty() const { return code.isEmpty() && text.isEmpty(); }
};

// The occupied cells of the day grid: one row per hall, one cell per slot.
class DayPlan
{
public:
    DayPlan() = default;
    DayPlan(int halls, const QStringList &slotCodes);
    // Places one booking in one hall row over the slotCodes of its start and end times;
    // false when a time has no slot, the end lies before the start, or a cell is taken.
    bool DispRec(int hall, const QString &code, const QString &text, quint32 color, const QString &start, const QString &end);
    const SlotCell &cell(int hall, int slot) const { return m_cells[size_t(hall)][size_t(slot)]; }
    int halls() const { return int(m_cells.size()); }
    const QStringList &slotCodes() const { return m_slots; }
private:
    QStringList m_slots;
    std::vector<std::vector<SlotCell>> m_cells;
};

// One booking as the day grid and the hold list read it.
struct DayBooking
{
    QString code, hall, title, customer, start, end, status, sales;
    double tables = 0, maxTables = 0, maxPersons = 0, amount = 0, feePerPerson = 0;
};
// The tail of a booking code shown in the grids: the last 6 characters when the
// second-to-last is "-", the last 7 when the third-to-last is "-", otherwise the last 4.
QString ShortRsvCode(const QString &code);
// Cell text of a booking: title plus, for the WEDDINGS edition, " (<est.tables>T <est.persons>P"
// and " <amount>)" or "@<fee per person>)", for the others the tail of the booking code.
QString DayCellText(const DayBooking &b, const QString &custApp);
// Day-grid colour of a status whose code row has this remark; back for any other remark.
quint32 DayCellColor(const QString &remark, quint32 back);
// Statuses that wait for a place (後補, 候補, 延期) are never placed.
bool WaitingStatus(const QString &status);

struct HoldRow
{
    QStringList cells;          // code, hall, title, customer, start, end, guaranteed, estimated,
                                // amount per table, sales, status, reason
    quint32 color = kNoCellColor;   // of columns 2 to the last
};

struct DayView
{
    DayPlan plan;
    std::vector<HoldRow> hold;
    QList<int> placedHalls;     // hall indexes that received a booking, in placing order
};

// Places the bookings of the day in the halls (QryData) and lists the rest, then the
// bookings cancelled from that day (AddToHoldList). back is the grid's back colour.
void QryData(QDate day, const std::vector<HallNode> &halls, const QStringList &slotCodes, const QString &custApp,
             quint32 back, DayView &out, DbConn &cnn);
// Appends the bookings cancelled from the day (their DocDate) to the hold list.
void AddToHoldList(QDate day, quint32 back, std::vector<HoldRow> &hold, DbConn &cnn);

}
