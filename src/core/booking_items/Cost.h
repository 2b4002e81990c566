#pragma once
// What the dishes of a menu cost the kitchen, from the recipe (MATUSAGE) and stock
// (WNL) tables of the stock database, reached through a connection of its own.
//
// Money is exact: prices are integer cents, recipe costs are kept in 1/10000 of a
// cent (a usage quantity has up to four decimals) and rounded to cents only where a
// dish's cost is shown. Unit prices are cut to cents, dish costs rounded half up.
#include "core/booking_items/MenuItems.h"
#include <QHash>
#include <QString>
#include <QVariant>
#include <QSet>
#include <optional>

class DbConn;

namespace qmp::cost {

using Cents = qint64;
// A recipe cost in 1/10000 of a cent.
using SubCents = qint64;
inline constexpr SubCents kSubPerCent = 10000;

// A stored number (numeric, double or text) as an integer of 10^decimals units, rounded
// at the last place; 0 when it is not a number.
qint64 Scaled(const QVariant &value, int decimals);
// The number a text begins with (after blanks), in cents; 0 when it does not begin with one.
Cents LeadingCents(const QString &text);
// Price of one usage unit: average purchase price / units per purchase unit, cut to cents
// (no or zero units = per purchase unit).
Cents UnitPriceCents(const QVariant &avgPrice, const QVariant &units);
// Half-up rounding of a recipe cost to cents.
Cents RoundToCents(SubCents cost);
// "1234.50": cents with two decimals.
QString CentsText(Cents c);
// "1234.5", "1234": the plain number of cents, without trailing zeros.
QString PlainNumber(Cents c);
// An amount in the site's amount format ("#,##0", "#,##0.00", "0", ...).
QString FormatAmount(Cents c, const QString &fmt);
// The dish name the recipes know: a combo member without the four spaces the lists show it with.
QString RecipeName(const menu::DishRow &row);
// The usage column of a dish kind: "S2" -> 5, empty -> 4, "1".."5" -> that number;
// 0 = no cost (kinds "S1" and "SN", and kinds naming no usage column).
int CostType(const QString &kind);

// One material line of a recipe.
struct RecipeLine
{
    QString wnlNo;
    qint64 usage4[5] = {0, 0, 0, 0, 0};   // UQty1..UQty5 in 1/10000 units
};
// A stock item's price per usage unit, in cents.
struct StockPrice
{
    Cents unitPrice = 0;
};

// A recipe cost from its lines and the known stock prices (a missing stock item costs 0),
// plus the surcharge rate. costType 1..5.
SubCents RecipeCost(const QVector<RecipeLine> &lines, int costType, const QHash<QString, Cents> &unitPrices, double surchargeRate = 0);

// The cost of a dish by its recipe rows selected by dish name, one stock read per material
// line. False (cost 0) when the dish has no recipe rows or a query fails (the failure is
// logged; cost then holds what was worked out so far).
bool QryCost(const QString &dishName, int costType, DbConn &stock, SubCents &cost, double surchargeRate = 0);
// The same with the recipe rows selected by stock number = the dish code.
bool QryCostByItemCode(const QString &itemCode, int costType, DbConn &stock, SubCents &cost, double surchargeRate = 0);

// The cost of an item row, worked out as the lists show it: recipe by code, else by name,
// else the dish price when the recipe costs nothing; rounded to cents. None for kinds without
// a cost. priceCents is the dish price (col 8 of a catalogue row, or the catalogue price of a
// stored booking's dish).
std::optional<Cents> ItemRowCost(SubCents byCode, bool foundByCode, SubCents byName, Cents priceCents);

// The costs of the dishes of a window, with the recipes and stock prices read once: a list is
// costed with one query for the recipe lines (by code and by name) of the dishes not known yet,
// their stock prices joined in. What was read is kept until clear() (the window's life).
class CostCache
{
public:
    explicit CostCache(DbConn *stock = nullptr) : m_stock(stock) {}
    void setConnection(DbConn *stock);
    DbConn *connection() const { return m_stock; }
    // A connection that is open.
    bool available() const;
    void clear();
    // Reads what the rows need that is not known yet. False when a query failed (logged).
    bool prefetch(const menu::DishList &rows);
    // The cost text of col 9 for each row ("" for kinds without a cost). prices: the dish price
    // in cents per row (none = col 8 of the row). False when the stock data could not be read.
    bool fillCosts(menu::DishList &rows, const QVector<Cents> *prices = nullptr);
    // Round trips to the stock database so far.
    int queries() const { return m_queries; }

private:
    struct Recipe { bool found = false; QVector<RecipeLine> lines; };
    void readSlice(const QStringList &codes, const QStringList &names);
    DbConn *m_stock = nullptr;
    QHash<QString, Recipe> m_byCode, m_byName;
    QHash<QString, Cents> m_prices;
    QSet<QString> m_knownStock;
    int m_queries = 0;
};

// The set-price check: the sum of the dish prices (col 8, those above 0), the status text
// "桌菜: total" and, when the set price is above 0 and below the total, the warning text.
struct SetPriceCheck
{
    Cents total = 0;
    QString status;
    QString warning;   // empty = no warning
};
SetPriceCheck CalcSetCost(const menu::DishList &rows, Cents setPrice, const QString &amtFmt);

// The cost report of a booking's list: cost (sum of col 9), profit and margin of the per-table
// amount; margin is the whole percent cut, "0%" when the amount is 0 or less.
QString CostReport(const menu::DishList &rows, Cents amount);

}
