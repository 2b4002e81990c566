/*
 * Turns catalogue and booking reads into ten-cell dish rows and edits those rows in memory. Each
 * read builds a parameterised statement on the given connection and hands the result to ReadRows,
 * which fills the nine stored columns, leaves the cost cell empty and indents combo members
 * through DisplayName. The list helpers (insert, remove with members, move) change a DishList in
 * place and expect rows already shaped by MakeDishRow or ReadRows. Item numbers change only when
 * Renumber is called. Catalogue prices are read per distinct item code in one IN query, and the
 * first row by RNo wins for each code.
 */
#include "core/booking_items/MenuItems.h"
#include "core/data/Connection.h"
#include "core/booking_items/Cost.h"
#include "core/data/DbConn.h"
#include <QSet>
#include <QSqlQuery>

namespace qmp::menu {

namespace {

// Compared exactly (no trimming or case folding) by RemoveWithMembers, but trimmed and
// case-insensitive by DisplayName.
const QString kMember = QStringLiteral("S2");

// The catalogue columns in dish-row order (col 9, the cost, is worked out).
const QString kItemCols = QStringLiteral("ItemNo, ItemName, DscpName, ForeignName, ItemType, KPType, ItemCode, ImgFile, Remark");

// Reads the result columns by position, so the statement must list them in kItemCols order. A
// cleared picture cell lets a booking read fill pictures later from the catalogue.
DishList ReadRows(QSqlQuery &q, bool withPicture)
{
    DishList rows;
    while (q.next()) {
        DishRow row;
        row.reserve(DishCols);
        for (int c = 0; c < ColCost; ++c)
            row << (c == ColImgFile && !withPicture ? QString() : CellText(q.value(c)));
        // Column 9 (cost) is never read from the database. It stays empty until something else
        // fills it.
        row << QString();
        row[ColName] = DisplayName(row[ColName], row[ColType]);
        rows << row;
    }
    return rows;
}

} // namespace

DishRow MakeDishRow(const QStringList &cells)
{
    // Truncates to ten cells. For example, 12 cells become the first 10, and 4 cells become 4 plus
    // 6 empty ones.
    DishRow row = cells.mid(0, DishCols);
    while (row.size() < DishCols)
        row << QString();
    return row;
}

// The startsWith check keeps a name that already has its indent from getting a second one.
QString DisplayName(const QString &name, const QString &type)
{
    // A stored booking's member already carries its indent: it is stored as displayed.
    if (type.trimmed().compare(kMember, Qt::CaseInsensitive) == 0 && !name.startsWith(QStringLiteral("    ")))
        return QStringLiteral("    ") + name;
    return name;
}

QString KindOf(const DishRow &row)
{
    return row.value(ColType).trimmed().toUpper();
}

int InsertBelow(DishList &list, int current, const DishRow &row)
{
    // Out-of-range or negative current appends. For example, with size 3 and current 1 the row
    // goes in at 2; with current -1 or 5 it goes in at 3.
    const int at = current >= 0 && current < list.size() ? current + 1 : list.size();
    list.insert(at, MakeDishRow(row));
    return at;
}

int RemoveWithMembers(DishList &list, int index)
{
    if (index < 0 || index >= list.size())
        return 0;
    // Only an S1 heading extends the range. For example, kinds [S1, S2, S2, A] at index 0 give
    // last = 2, so 3 rows go.
    int last = index;
    if (KindOf(list[index]) == u"S1")
        while (last + 1 < list.size() && list[last + 1].value(ColType) == kMember)
            ++last;
    list.remove(index, last - index + 1);
    return last - index + 1;
}

bool MoveUp(DishList &list, int &index)
{
    if (index < 1 || index >= list.size())
        return false;
    list.swapItemsAt(index - 1, index);
    --index;
    return true;
}

bool MoveDown(DishList &list, int &index)
{
    if (index < 0 || index + 1 >= list.size())
        return false;
    list.swapItemsAt(index, index + 1);
    ++index;
    return true;
}

void Renumber(DishList &list)
{
    for (int i = 0; i < list.size(); ++i)
        list[i][ColItemNo] = QString::number(i + 1);
}

// Only the result with both parts trims the existing memo. For example, " less salt " and "no ice"
// give "less salt/no ice". An empty pick returns existing untrimmed.
QString CombineMemo(const QString &existing, const QString &picked)
{
    const QString old = existing.trimmed();
    if (picked.isEmpty())
        return existing;
    return old.isEmpty() ? picked : old + QLatin1Char('/') + picked;
}

// Compares the shown name including any member indent, so "X" and "    X" count as different
// names.
DishList DistinctNames(const DishList &rows)
{
    DishList out;
    QSet<QString> seen;
    for (const DishRow &r : rows) {
        if (seen.contains(r.value(ColName)))
            continue;
        seen.insert(r.value(ColName));
        out << r;
    }
    return out;
}

DishList SetItemsOf(DbConn &cnn, const QString &priceCode)
{
    QSqlQuery q = cnn.query(QStringLiteral("SELECT ") + kItemCols + QStringLiteral(" FROM TRSETITEM WHERE PriceCode = ? ORDER BY ItemNo"),
                            {priceCode});
    return ReadRows(q, true);
}

DishList ItemsNamed(DbConn &cnn, const QString &text)
{
    // The text is wrapped in % on both sides, and the pattern is read with '!' as its escape
    // character.
    QSqlQuery q = cnn.query(QStringLiteral("SELECT ") + kItemCols +
                                QStringLiteral(" FROM TRSETITEM WHERE ItemName LIKE ? ESCAPE '!' ORDER BY PriceCode, ItemNo"),
                            {QStringLiteral("%") + LikeLiteral(text) + QStringLiteral("%")});
    return ReadRows(q, true);
}

DishList BookingDishesWithPictures(DbConn &cnn, const QString &rsvCode)
{
    QSqlQuery q = cnn.query(QStringLiteral("SELECT ItemNo, ItemName, DscpName, ForeignName, ItemType, KPType, ItemCode, '' AS ImgFile, Remark"
                                           " FROM RSVTRITEM WHERE RsvCode = ? ORDER BY ItemNo"),
                            {rsvCode});
    // Pictures are cleared here and filled below from the catalogue by name.
    DishList rows = ReadRows(q, false);
    if (rows.isEmpty())
        return rows;
    // The pictures of the catalogue dishes of these names, in one read (the first one of a name wins).
    QStringList names;
    QVariantList params;
    // Deduplicates names so the IN list has one placeholder per distinct name. For example, three
    // distinct names give "?, ?, ?".
    for (const DishRow &r : rows)
        if (!names.contains(r[ColName])) {
            names << r[ColName];
            params << r[ColName];
        }
    QString marks = QStringLiteral("?");
    for (int i = 1; i < params.size(); ++i)
        marks += QStringLiteral(", ?");
    QHash<QString, QString> pictures;
    QSqlQuery p = cnn.query(QStringLiteral("SELECT ItemName, ImgFile FROM TRSETITEM WHERE ItemName IN (") + marks + QStringLiteral(") ORDER BY RNo"),
                            params);
    // Rows come in RNo order, so the first catalogue row of a name keeps its picture. Names with
    // no catalogue row get an empty picture.
    while (p.next())
        if (!pictures.contains(p.value(0).toString()))
            pictures.insert(p.value(0).toString(), p.value(1).toString());
    for (DishRow &r : rows)
        r[ColImgFile] = pictures.value(r[ColName]);
    return rows;
}

QString GeneralNoteOf(DbConn &cnn, const QString &rsvCode)
{
    // The rows are ordered by RNo, so the earliest entered note comes first.
    return cnn.scalar(QStringLiteral("SELECT DeptRmk FROM DeptNote WHERE RsvCode = ? AND DeptNo = 'NOTE' AND DeptName = 'NOTE' ORDER BY RNo"),
                      {rsvCode})
        .toString();
}

GridQuery CustomerBookings(const QString &corpName, const QString &contact, const QString &exceptCode)
{
    // The <> '' guards stop a blank company or contact from matching every booking whose field is
    // also blank. Both values are trimmed before binding.
    return {QStringLiteral("SELECT BookDate, TimeCode, TitlePrint, Contact, Amt, Tel, Mobil, RsvCode FROM RSVBOOK"
                           " WHERE ((CorpName = ? AND CorpName <> '') OR (Contact = ? AND Contact <> '')) AND RsvCode <> ?"
                           " ORDER BY BookDate DESC, RsvCode DESC"),
            {corpName.trimmed(), contact.trimmed(), exceptCode}};
}

QString MemoCodesSql()
{
    return QStringLiteral("select Code From xxCode Where codetype = 'TRITEM' ");
}

qint64 CataloguePriceCents(DbConn &cnn, const QString &itemCode)
{
    // An empty code is skipped by CataloguePricesCents, and the empty hash then gives 0.
    return CataloguePricesCents(cnn, {itemCode}).value(itemCode, 0);
}

QHash<QString, qint64> CataloguePricesCents(DbConn &cnn, const QStringList &itemCodes)
{
    QHash<QString, qint64> prices;
    QVariantList params;
    QString marks;
    // Skips empty and repeated codes. For example, {"A", "", "A", "B"} binds only A and B as "?,
    // ?".
    for (const QString &c : itemCodes) {
        if (c.isEmpty() || params.contains(c))
            continue;
        params << c;
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    // Without this guard, an empty IN () list would be sent.
    if (params.isEmpty())
        return prices;
    QSqlQuery q = cnn.query(QStringLiteral("SELECT ItemCode, Remark FROM TRSETITEM WHERE ItemCode IN (") + marks + QStringLiteral(") ORDER BY RNo"),
                            params);
    // Codes missing from the catalogue stay absent from the hash. Only the first row by RNo sets a
    // code's price.
    while (q.next())
        if (!prices.contains(q.value(0).toString()))
            prices.insert(q.value(0).toString(), cost::LeadingCents(q.value(1).toString()));
    return prices;
}

}
