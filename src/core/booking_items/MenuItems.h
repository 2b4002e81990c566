#pragma once
// A booking's dish list and the catalogue lists it is built from, as plain rows of
// the ten dish columns. The list operations (select, remove with combo members,
// move, renumber, memo, name search) work on these rows so that the menu page only
// moves rows between its grids and these functions; the reads work on the
// connection they are given.
#include "core/data/GridRows.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class DbConn;

namespace qmp::menu {

// Columns of every dish row (the grids show them in this order after the heading row).
enum DishCol { ColItemNo = 0, ColName, ColDscp, ColForeign, ColType, ColKPType, ColCode, ColImgFile, ColRemark, ColCost, DishCols };

using DishRow = QStringList;       // always DishCols cells
using DishList = QVector<DishRow>; // data rows only, in list order

// A row of DishCols cells from the given texts (missing cells empty, extra cells dropped).
DishRow MakeDishRow(const QStringList &cells);
// The name as the lists show it: combo members ("S2", any letter case) get four leading spaces.
QString DisplayName(const QString &name, const QString &type);
// The dish kind in upper case, blanks trimmed.
QString KindOf(const DishRow &row);

// Selecting one dish: below the current row when there is one (0-based index, -1 = none),
// else at the end. Returns the index of the new row.
int InsertBelow(DishList &list, int current, const DishRow &row);
// Removing the row at index: a combo heading ("S1") takes the rows after it whose kind is
// exactly "S2" (up to the first other row). Returns the number of rows removed (0 when the
// index is not a row).
int RemoveWithMembers(DishList &list, int index);
// One place up or down; the index follows the moved dish. False (nothing changed) at the ends.
bool MoveUp(DishList &list, int &index);
bool MoveDown(DishList &list, int &index);
// Item numbers 1, 2, 3 ... in list order.
void Renumber(DishList &list);
// A picked memo text added to a dish's memo: existing + "/" + picked, or picked alone.
// A cancelled pick (empty text) leaves the memo as it was.
QString CombineMemo(const QString &existing, const QString &picked);
// The rows whose shown name has not been listed before (the first one of a name wins).
DishList DistinctNames(const DishList &rows);

// ---- reads --------------------------------------------------------------------------

// The dishes of a set menu (price code) in item-number order.
DishList SetItemsOf(DbConn &cnn, const QString &priceCode);
// The catalogue dishes whose name contains the text (taken literally), by set menu and item number.
DishList ItemsNamed(DbConn &cnn, const QString &text);
// The dishes stored for a booking, in item-number order, with the picture of the catalogue
// dish of the same name (col 7) where one is found.
DishList BookingDishesWithPictures(DbConn &cnn, const QString &rsvCode);
// The booking's general note: DeptRmk of its "NOTE" department note; empty when none.
QString GeneralNoteOf(DbConn &cnn, const QString &rsvCode);
// The customer's earlier bookings, newest first, for the customer-history grid: booking date,
// time code, title, contact, table price, telephone, mobile, booking code. Bookings of the same
// company name or of the same contact (each only when filled), the given booking left out.
GridQuery CustomerBookings(const QString &corpName, const QString &contact, const QString &exceptCode);
// The memo texts of the dishes (code list "TRITEM"), as a pick-list statement.
QString MemoCodesSql();
// The catalogue price (Remark, read as a number) of the dish with this code, in cents;
// 0 when there is no such dish.
qint64 CataloguePriceCents(DbConn &cnn, const QString &itemCode);
// The booking's dishes: catalogue price (cents) of each distinct dish code, in one query.
QHash<QString, qint64> CataloguePricesCents(DbConn &cnn, const QStringList &itemCodes);

}
