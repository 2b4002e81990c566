#pragma once
// The kitchen's and management's prints of a booking: the production order tickets (one per
// kitchen, all of the booking's stored dishes on each) and the cost sheet (each dish's cost,
// then cost, revenue and margin per table and for the booking). Built here as plain data
// from the window's snapshot; the preview window lays them out (uiKitchenPrints.h).
#include "core/documents/DocPlaceholders.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

class DbConn;

namespace qmp {

struct TicketLayout
{
    int tickets = 5;
    bool landscape = true;
    int pageColumns = 5;
    double dateSize = 11, tableSize = 11, titleSize = 11, noteSize = 11, dishSize = 14;
    bool specialFirst = false;   // "特殊: " before "菜金: "
    QString format;              // the dish table's format
};
// ckPrint10 first (six kitchens), then ckPrint4 (four), else five kitchens on a landscape page.
TicketLayout ChooseTicketLayout(bool ckPrint10, bool ckPrint4);

// The six kitchen names: the defaults, overwritten in order by the 'KPType' descriptions.
QStringList KitchenNames(DbConn &cnn);

struct KitchenTicket
{
    QString heading;              // the kitchen or station of the ticket
    QString dateLine, tableLine, titleLine, customerLine;
    QStringList notes;            // two note lines in the layout's order
    QVector<QStringList> dishes;  // item number, dish text
};

struct KitchenTicketSet
{
    TicketLayout layout;
    std::vector<KitchenTicket> tickets;
    QVector<QStringList> csvRows;   // the rows "存檔" exports
};

struct TicketOptions
{
    bool ckPrint10 = false;
    bool ckPrint4 = false;
    QString custApp;   // the edition ("TARN" has fixed station headings)
    QString kitList;   // "4": a dish's description follows its name in brackets
};

// The tickets of the booking the snapshot shows; the dishes are its stored RSVTRITEM rows.
KitchenTicketSet BuildKitchenTickets(const DocSnapshot &s, DbConn &cnn, const TicketOptions &options);

struct CostLine
{
    QString itemNo, name, dscp, code;
    qint64 costCents = 0;
};

struct CostSheet
{
    std::vector<CostLine> lines;
    qint64 tableCostCents = 0;    // the dishes' costs summed
    qint64 amountCents = 0;       // the amount per table
    qint64 totalCostCents = 0;    // per table × the guaranteed tables
    qint64 totalAmountCents = 0;
    qint64 marginBasisPoints = 0; // margin in hundredths of a per cent, rounded half up
    // The texts printed: "#,##0.00" and "#,##0" forms, the margin as a plain number.
    static QString Money(qint64 cents);
    static QString Whole(qint64 cents);
    QString marginText() const;
};

// The cost sheet of the print page's dishes: a dish's cost column, or its remark (the price
// recorded with it) when the cost is 0. Sums in whole cents.
CostSheet BuildCostSheet(const DocSnapshot &s);

} // namespace qmp
