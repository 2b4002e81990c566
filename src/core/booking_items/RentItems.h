#pragma once
// The equipment a booking rents: the rows of the equipment grid (fgRsvRent) as plain
// records, the number rules of its quantity, price and amount cells, the equipment
// catalogue reads (single items, templates, suppliers) and the writer of the list.
// Every function works on the connection it is given; nothing here knows a widget.
#include "core/data/GridRows.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class DbConn;

namespace qmp {

// Columns of the equipment grid.
enum RentCol {
    RentRNo = 0, RentRsvCode, RentEqptNo, RentEqptName, RentUnit, RentQty, RentPrice, RentAmt,
    RentTimeB, RentTimeE, RentRemark, RentBookDate, RentFileDate, RentUpdDate, RentColCount
};
QString RentGridHeading();

// One rented item as the grid holds it: the cell texts of the fourteen columns.
struct RentRow
{
    QStringList cells = QStringList(RentColCount, QString());
    QString &operator[](int col) { return cells[col]; }
    const QString &operator[](int col) const { return cells[col]; }
};

// What a new row takes from the booking on the page: number, date of use (display form)
// and the booking's start and end times.
struct RentContext
{
    QString rsvCode, bookDate, timeB, timeE;
};

// The catalogue row of one piece of equipment.
struct EqptInfo
{
    QString code, name, type, unit, mgtDept, supplier, remark;
    double price1 = 0;
};

// ---- numbers typed into the grid ----------------------------------------------------
// A number cell accepts: optional sign, digits with an optional decimal point; full-width
// digits, sign and point (as a Chinese input method types them) are read as their ASCII
// forms; thousands separators in groups of three ("1,200") are dropped. At most 9 digits
// before the point and 4 after. Everything else (empty, "abc", "1,20", "1e5") is refused.
// value receives the number, normal the text the cell keeps ("1200", "12", "-5").
bool ParseGridNumber(const QString &text, double &value, QString *normal = nullptr);
// A number as the grid shows it: no exponent, no trailing zeros, at most 4 decimals.
QString NumberText(double v);

// The check of a quantity, price or amount cell on leaving it. Empty error = accepted;
// then cellText is the text to keep and amount the new amount of the row (unset when the
// amount stays as it is). A quantity must not be negative; price and amount may be (a
// discount line). Other columns are not checked here.
struct RentCellCheck
{
    QString error, cellText;
    std::optional<QString> amount;
};
RentCellCheck CheckRentCell(int col, const QString &typed, const RentRow &row);
// Whether a column of the grid may be edited (quantity to remark).
bool RentColEditable(int col);
// The amount of quantity x price, rounded to cents, as the grid shows it; empty when the
// product would pass 12 digits.
QString RentAmountText(double qty, double price);

// ---- rows from the catalogue ---------------------------------------------------------
// A fresh row: booking number and date, quantity 1, the booking's times.
RentRow NewRentRow(const RentContext &ctx);
// Puts equipment into a row: code and name always; unit, price, amount (price x the row's
// quantity) and remark (the department in charge) when the catalogue row is known.
void ApplyEquipment(RentRow &row, const QString &code, const QString &name, const std::optional<EqptInfo> &info);
// A template, template member or supplier item as a new row (quantity 1, amount = price,
// remark as given).
RentRow RentRowOf(const RentContext &ctx, const EqptInfo &e, const QString &remark);

// The equipment of the single-item picker, ordered by group, code and name; templates
// (remark beginning "S1" in any letter case) are never listed.
struct EqptPickItem
{
    QString type, code, name;
};
std::vector<EqptPickItem> EquipmentPickItems(DbConn &cnn);
// The catalogue row of a code; none when it is not in the catalogue.
std::optional<EqptInfo> EquipmentInfo(DbConn &cnn, const QString &code);
// The equipment templates (code, name) for the code picker. The markers "S1" and "S2" are
// read in any letter case, as the single-item list reads them.
GridQuery EquipmentTemplates();
// The rows of a template: its own row first (remark empty), then its members (rows of its
// group marked "S2" or with the template's name) in catalogue order, each with its own
// remark. Empty when the template is no longer in the catalogue.
std::vector<RentRow> EquipmentTemplateRows(DbConn &cnn, const QString &templateCode, const RentContext &ctx);
// The suppliers that offer equipment, in order.
QStringList EquipmentSuppliers(DbConn &cnn);
// Everything one supplier offers, by code, each with its catalogue remark.
std::vector<RentRow> SupplierRows(DbConn &cnn, const QString &supplier, const RentContext &ctx);

// ---- storing -------------------------------------------------------------------------
// Replaces the booking's equipment with the rows in order: booking code, date of use (any
// form the date helpers read) and the booking's own times are written on every row; the
// grid's time columns are not stored. Inside the caller's transaction when one is open,
// else in one of its own. A failed row writes the activity-log entry and leaves false with
// the reason in gvMsg (nothing of the list is kept when the transaction is its own).
bool WriteRsvRent(DbConn &cnn, const std::vector<RentRow> &rows, const QString &code, const QString &bookDate,
                  const QString &timeB, const QString &timeE);

}
