/*
 * Works out what menu dishes cost the kitchen, as exact integers: decimal values from the stock
 * database are parsed into scaled integers, unit prices are cut to cents, and recipe costs are
 * summed in 1/10000 of a cent and rounded to cents only at the end. Recipes are read on two paths.
 * QryCost and QryCostByItemCode make one stock read per material line. CostCache gathers the codes
 * and names of a whole list that it does not know yet into sliced, joined queries, and keeps the
 * recipes and unit prices until clear() or a new connection. fillCosts calls prefetch and then
 * fills each row's cost cell from the cache.
 */
#include "core/booking_items/Cost.h"
#include "core/data/DbConn.h"
#include "core/base/QmpError.h"
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <cmath>

namespace qmp::cost {

using namespace qmp::menu;

namespace {

// Floor division (the cut of a negative quotient goes down, as Int() does).
qint64 FloorDiv(qint64 a, qint64 b)
{
    // C++ division cuts toward zero, so one is taken off when there is a remainder and the signs
    // differ: FloorDiv(-7, 2) gives -3 - 1 = -4, while FloorDiv(7, 2) stays 3.
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// "-12.345" -> integer of 10^decimals units, rounded half away from zero at the last place.
std::optional<qint64> ParseDecimal(const QString &text, int decimals)
{
    // Every part of the pattern is optional, so it matches any text, and whatever follows the
    // number is ignored; a remark such as "350 per table" therefore yields 350.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?"));
    const QRegularExpressionMatch m = re.match(text);
    // A bare sign or a lone dot has neither digits nor a fraction and counts as no number.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    qint64 whole = 0;
    for (QChar ch : m.captured(2)) {
        whole = whole * 10 + ch.digitValue();
        // Whole parts above 10^11 are refused, so with up to four decimals v stays below 10^16.
        if (whole > 100000000000LL)
            return std::nullopt;
    }
    QString frac = m.captured(3);
    qint64 v = whole;
    // Missing fraction digits are padded with zeros and the next digit decides the rounding:
    // "-12.345" at two decimals gives 1234, then 1235 because the third digit is 5, then -1235 for
    // the sign.
    for (int i = 0; i < decimals; ++i)
        v = v * 10 + (i < frac.size() ? frac.at(i).digitValue() : 0);
    if (frac.size() > decimals && frac.at(decimals).digitValue() >= 5)
        ++v;
    return m.captured(1) == u"-" ? -v : v;
}

const QString kRecipeCols = QStringLiteral("WNLno, UQty1, UQty2, UQty3, UQty4, UQty5");

// first is the column of the stock number; the five usage columns follow it, each scaled to
// 1/10000.
RecipeLine LineOf(const QSqlQuery &q, int first)
{
    RecipeLine l;
    l.wnlNo = q.value(first).toString();
    for (int i = 0; i < 5; ++i)
        l.usage4[i] = Scaled(q.value(first + 1 + i), 4);
    return l;
}

QString Marks(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return s;
}

// The per-row form: the recipe rows by the condition, one stock read per line.
bool RecipeCostPerRow(const QString &proc, const QString &where, const QString &key, int costType, DbConn &stock, SubCents &cost,
                      double surchargeRate)
{
    // cost is zeroed first, so a dish without recipe rows reports 0.
    cost = 0;
    return Guard(proc, Reporter::Log, [&] {
        // The recipe lines are read to the end first: a second statement on a PostgreSQL
        // connection discards the rest of a forward-only result still being read.
        QVector<RecipeLine> lines;
        {
            QSqlQuery q = stock.query(QStringLiteral("SELECT DISTINCT ") + kRecipeCols + QStringLiteral(" FROM MATUSAGE WHERE ") + where, {key});
            while (q.next())
                lines << LineOf(q, 0);
        }
        // This is taken before costing, so a dish whose lines all lack stock rows still returns
        // true with cost 0.
        const bool any = !lines.isEmpty();
        for (const RecipeLine &line : lines) {
            Cents unit = 0;   // a material without a stock row costs nothing
            // Only the first stock row by RNo is used, which is the same row that CostCache's join
            // picks.
            QSqlQuery w = stock.query(QStringLiteral("SELECT AvgPrice, UQty FROM WNL WHERE WNLNo = ? ORDER BY RNo"), {line.wnlNo});
            if (w.next())
                unit = UnitPriceCents(w.value(0), w.value(1));
            // A cost type outside 1..5 still reads every line but adds nothing.
            if (costType >= 1 && costType <= 5)
                cost += line.usage4[costType - 1] * unit;
        }
        if (!any)
            return false;
        // The surcharge is added once, on the summed cost: 1,040,000 sub-cents at rate 0.1 adds
        // 104,000.
        cost += std::llround(double(cost) * surchargeRate);
        return true;
    });
}

} // namespace

qint64 Scaled(const QVariant &value, int decimals)
{
    if (!value.isValid() || value.isNull())
        return 0;
    QString text;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        text = QString::number(value.toDouble(), 'f', decimals + 2);   // SQLite reals: the nearest decimal text
    else
        text = value.toString();
    return ParseDecimal(text, decimals).value_or(0);
}

Cents LeadingCents(const QString &text)
{
    return ParseDecimal(text, 2).value_or(0);
}

Cents UnitPriceCents(const QVariant &avgPrice, const QVariant &units)
{
    // AvgPrice 12.5 and UQty 3 give 125000 and 30000; 12,500,000 / 30000 = 416.67 is cut to 416,
    // i.e. 4.16 per usage unit.
    const qint64 price4 = Scaled(avgPrice, 4);
    qint64 units4 = Scaled(units, 4);
    // Zero or missing units price the purchase unit itself, so 12.5 gives 1250 cents.
    if (units4 == 0)
        units4 = 10000;
    // Int(100 * AvgPrice / units) with both values in 1/10000.
    return FloorDiv(price4 * 100, units4);
}

Cents RoundToCents(SubCents cost)
{
    // Adding half a cent and then flooring rounds halves upward: 15,000 sub-cents give 2 cents,
    // and -15,000 give -1.
    return FloorDiv(cost + kSubPerCent / 2, kSubPerCent);
}

QString CentsText(Cents c)
{
    const QString sign = c < 0 ? QStringLiteral("-") : QString();
    // The magnitude is formatted and the sign put in front, so -5 cents reads "-0.05".
    const qint64 a = c < 0 ? -c : c;
    return sign + QString::number(a / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString PlainNumber(Cents c)
{
    QString t = CentsText(c);
    // Trailing zeros are cut back to the dot, then a bare dot is removed: "1234.50" -> "1234.5",
    // "1200.00" -> "1200".
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

QString FormatAmount(Cents c, const QString &fmt)
{
    const int dot = fmt.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(fmt.size() - dot - 1);
    const bool thousands = fmt.contains(QLatin1Char(','));
    // Rounded half away from zero to the format's decimals (at most two: amounts are cents).
    const int d = qMin(decimals, 2);
    // scale divides the cents down to d decimals and unitsPer splits the result into whole and
    // fraction: with "#,##0", 123456 cents become (123456 + 50) / 100 = 1235, shown as "1,235".
    qint64 scale = d == 2 ? 1 : (d == 1 ? 10 : 100);
    const qint64 a = c < 0 ? -c : c;
    const qint64 v = (a + scale / 2) / scale;
    const qint64 unitsPer = d == 2 ? 100 : (d == 1 ? 10 : 1);
    QString whole = QString::number(v / unitsPer);
    // Commas are inserted from the right every three digits: "1234567" -> "1,234,567".
    if (thousands)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    // The sign is dropped when the amount rounds to zero, so -40 cents in format "0" reads "0".
    QString out = (c < 0 && v != 0 ? QStringLiteral("-") : QString()) + whole;
    if (decimals > 0) {
        // Decimals beyond two are filled with zeros after the cents: "0.000" shows 1234 cents as
        // "12.340".
        QString frac = d > 0 ? QStringLiteral("%1").arg(v % unitsPer, d, 10, QLatin1Char('0')) : QString();
        out += QLatin1Char('.') + frac.leftJustified(decimals, QLatin1Char('0'));
    }
    return out;
}

QString RecipeName(const DishRow &row)
{
    const QString name = row.value(ColName);
    if (KindOf(row) == u"S2" && name.startsWith(QStringLiteral("    ")))
        return name.mid(4);
    return name;
}

int CostType(const QString &kind)
{
    // Kinds are compared trimmed and upper-cased, so " s2" counts as S2; kinds such as "6" or "S3"
    // cost nothing.
    const QString k = kind.trimmed().toUpper();
    if (k == u"S1" || k == u"SN")
        return 0;
    if (k == u"S2")
        return 5;
    if (k.isEmpty())
        return 4;
    if (k.size() == 1 && k.at(0) >= u'1' && k.at(0) <= u'5')
        return k.at(0).digitValue();
    return 0;
}

SubCents RecipeCost(const QVector<RecipeLine> &lines, int costType, const QHash<QString, Cents> &unitPrices, double surchargeRate)
{
    SubCents cost = 0;
    if (costType < 1 || costType > 5)
        return 0;
    // A usage in 1/10000 units times a price in cents is already in sub-cents: 2500 (0.25 units)
    // at 416 cents is 1,040,000, i.e. 104 cents. A material without a known price adds 0.
    for (const RecipeLine &l : lines)
        cost += l.usage4[costType - 1] * unitPrices.value(l.wnlNo, 0);
    cost += std::llround(double(cost) * surchargeRate);
    return cost;
}

bool QryCost(const QString &dishName, int costType, DbConn &stock, SubCents &cost, double surchargeRate)
{
    return RecipeCostPerRow(QStringLiteral("QryCost"), QStringLiteral("ItemName = ?"), dishName, costType, stock, cost, surchargeRate);
}

bool QryCostByItemCode(const QString &itemCode, int costType, DbConn &stock, SubCents &cost, double surchargeRate)
{
    return RecipeCostPerRow(QStringLiteral("QryCostByItemCode"), QStringLiteral("WNLNO = ?"), itemCode, costType, stock, cost, surchargeRate);
}

std::optional<Cents> ItemRowCost(SubCents byCode, bool foundByCode, SubCents byName, Cents priceCents)
{
    // The name's cost is used only when the code found no recipe, even when the code's recipe
    // costs 0.
    SubCents cost = foundByCode ? byCode : byName;
    // A zero recipe cost falls back to a positive dish price, scaled so that the rounding returns
    // it unchanged: 350 cents -> 3,500,000 -> 350.
    if (cost == 0 && priceCents > 0)
        cost = priceCents * kSubPerCent;
    return RoundToCents(cost);
}

// ---- the cache ------------------------------------------------------------------------

void CostCache::setConnection(DbConn *stock)
{
    // Cached recipes and prices belong to the previous connection's database, so they are dropped;
    // m_queries is kept.
    m_stock = stock;
    clear();
}

bool CostCache::available() const
{
    return m_stock && m_stock->isOpen();
}

void CostCache::clear()
{
    m_byCode.clear();
    m_byName.clear();
    m_prices.clear();
    m_knownStock.clear();
}

bool CostCache::prefetch(const DishList &rows)
{
    // Without an open connection nothing is read, and fillCosts returns false before touching any
    // row.
    if (!available())
        return false;
    return Guard(QStringLiteral("CostCache_prefetch"), Reporter::Log, [&] {
        // The codes and names not known yet. Names are asked for together with the codes (one
        // round trip per list); a name's recipe is used only where the code finds none.
        QStringList codes, names;
        QSet<QString> seenCodes, seenNames;
        for (const DishRow &r : rows) {
            if (CostType(r.value(ColType)) == 0)
                continue;
            const QString code = r.value(ColCode), name = RecipeName(r);
            // A code or name already cached, even as having no recipe, is not asked for again; the
            // seen sets keep duplicates within the list out of the IN lists.
            if (!m_byCode.contains(code) && !seenCodes.contains(code)) {
                seenCodes.insert(code);
                codes << code;
            }
            if (!m_byName.contains(name) && !seenNames.contains(name)) {
                seenNames.insert(name);
                names << name;
            }
        }
        // A whole catalogue is read in slices, within every server's limit of bound values.
        constexpr int kSlice = 250;
        // Codes and names are cut into slices side by side, up to 250 of each per statement: 600
        // codes and 100 names give three statements, and the last two carry codes only.
        for (int from = 0; from < qMax(codes.size(), names.size()); from += kSlice)
            readSlice(codes.mid(from, kSlice), names.mid(from, kSlice));
        return true;
    });
}

void CostCache::readSlice(const QStringList &codes, const QStringList &names)
{
    QString where;
    QVariantList params;
    if (!codes.isEmpty())
        where = QStringLiteral("m.WNLNo IN (") + Marks(int(codes.size())) + QStringLiteral(")");
    if (!names.isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral(" OR ")) + QStringLiteral("m.ItemName IN (") + Marks(int(names.size())) +
                 QStringLiteral(")");
    // Codes are bound first and names second, in the same order as their placeholders in the
    // condition.
    for (const QString &c : codes)
        params << c;
    for (const QString &n : names)
        params << n;
    ++m_queries;
    // One statement for the recipe lines and their stock prices: the first stock row of a
    // number (lowest RNo), as a single read takes it; none = the material costs nothing.
    QSqlQuery q = m_stock->query(QStringLiteral("SELECT m.ItemName, m.WNLNo, m.UQty1, m.UQty2, m.UQty3, m.UQty4, m.UQty5, w.AvgPrice, w.UQty"
                                                " FROM MATUSAGE m LEFT JOIN WNL w ON w.RNo = (SELECT min(x.RNo) FROM WNL x WHERE x.WNLNo = m.WNLNo)"
                                                " WHERE ") + where,
                                 params);
    const QSet<QString> wantedCodes(codes.begin(), codes.end());
    const QSet<QString> wantedNames(names.begin(), names.end());
    // Each distinct material line once per dish (as the per-row read's DISTINCT gives it).
    const auto add = [](Recipe &r, const RecipeLine &l) {
        // found is set even for a duplicate line, so any matching row marks the dish as having a
        // recipe.
        r.found = true;
        for (const RecipeLine &x : r.lines)
            if (x.wnlNo == l.wnlNo && std::equal(std::begin(x.usage4), std::end(x.usage4), std::begin(l.usage4)))
                return;
        r.lines << l;
    };
    while (q.next()) {
        const RecipeLine line = LineOf(q, 1);
        // A stock number's price is taken from the first row that brings it; later rows and slices
        // reuse that price.
        if (!m_knownStock.contains(line.wnlNo)) {
            m_knownStock.insert(line.wnlNo);
            // No stock row (NULL price) costs nothing, as a stock row without a price does.
            m_prices.insert(line.wnlNo, UnitPriceCents(q.value(7), q.value(8)));
        }
        // One line can serve both a wanted code and a wanted name, and is then added to both
        // recipes.
        if (wantedCodes.contains(line.wnlNo))
            add(m_byCode[line.wnlNo], line);
        if (wantedNames.contains(q.value(0).toString()))
            add(m_byName[q.value(0).toString()], line);
    }
    // Only a read that went through marks its dishes known (without recipe where none came);
    // after a failure they are asked for again.
    for (const QString &c : codes)
        if (!m_byCode.contains(c))
            m_byCode.insert(c, Recipe{});
    for (const QString &n : names)
        if (!m_byName.contains(n))
            m_byName.insert(n, Recipe{});
}

bool CostCache::fillCosts(DishList &rows, const QVector<Cents> *prices)
{
    if (!prefetch(rows))
        return false;
    for (int i = 0; i < rows.size(); ++i) {
        DishRow &r = rows[i];
        const int type = CostType(r.value(ColType));
        if (type == 0) {
            r[ColCost].clear();
            continue;
        }
        // A code not in the cache gives a default Recipe with found false, so the recipe name is
        // tried instead.
        const Recipe byCode = m_byCode.value(r.value(ColCode));
        const SubCents codeCost = byCode.found ? RecipeCost(byCode.lines, type, m_prices) : 0;
        const SubCents nameCost = byCode.found ? 0 : RecipeCost(m_byName.value(RecipeName(r)).lines, type, m_prices);
        // The price vector is used while it has an entry for the row; otherwise the price is the
        // number the remark column starts with.
        const Cents price = prices && i < prices->size() ? prices->at(i) : LeadingCents(r.value(ColRemark));
        r[ColCost] = CentsText(*ItemRowCost(codeCost, byCode.found, nameCost, price));
    }
    return true;
}

SetPriceCheck CalcSetCost(const DishList &rows, Cents setPrice, const QString &amtFmt)
{
    SetPriceCheck c;
    for (const DishRow &r : rows) {
        const Cents p = LeadingCents(r.value(ColRemark));
        // Prices that are zero, negative or unreadable are left out of the total.
        if (p > 0)
            c.total += p;
    }
    c.status = QStringLiteral("桌菜: ") + FormatAmount(c.total, amtFmt);
    // Dish prices totalling 1200.00 against a set price of 1000.00 give the warning; a set price
    // of 0 never does.
    if (setPrice > 0 && setPrice < c.total)
        c.warning = c.status + QStringLiteral("\r\n超過價格: ") + FormatAmount(setPrice, amtFmt);
    return c;
}

QString CostReport(const DishList &rows, Cents amount)
{
    Cents cost = 0;
    for (const DishRow &r : rows)
        cost += LeadingCents(r.value(ColCost));
    const Cents profit = amount - cost;
    // The margin is floored: an amount of 1000 cents with a cost of 1234 gives profit -234 and
    // margin FloorDiv(-23400, 1000) = -24.
    const QString margin = amount > 0 ? QString::number(FloorDiv(100 * profit, amount)) : QStringLiteral("0");
    return QStringLiteral("點餐成本:") + PlainNumber(cost) + QStringLiteral("\r\n點餐毛利:") + PlainNumber(profit) + QStringLiteral("\r\n毛利率:") + margin +
           QStringLiteral("%");
}

}
