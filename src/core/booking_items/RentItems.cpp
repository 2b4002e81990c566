/*
 * Holds the equipment grid's rows as fourteen-cell records and the rules that keep their quantity,
 * price and amount cells consistent. Typed numbers pass through ParseGridNumber, which normalises
 * full-width and grouped input, and are shown through NumberText. CheckRentCell recomputes the
 * amount from the edited cell and the row's other factor through RentAmountText. The catalogue
 * reads share one column list decoded by infoOf and become rows through RentRowOf, which starts
 * from NewRentRow's booking context. WriteRsvRent deletes and then reinserts the booking's list
 * inside one transaction.
 */
#include "core/booking_items/RentItems.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/base/QmpError.h"
#include "core/data/fdRSVRENT.h"
#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>

namespace qmp {

QString RentGridHeading()
{
    // Fourteen headings separated by '|', in the same order as the RentCol enum.
    return QStringLiteral("記錄序號|訂席代號|編號|名稱|單位|數量|單價|金額|起始時間|歸還時間|備註說明|消費日期|建檔日期|修改日期");
}

bool ParseGridNumber(const QString &text, double &value, QString *normal)
{
    QString s;
    s.reserve(text.size());
    // Maps full-width digits, point, comma and signs to ASCII first, so that the regular
    // expressions below only see ASCII. For example, "１，２００" becomes "1,200".
    for (QChar c : text.trimmed()) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)   // full-width digits
            s += QChar(u - 0xFF10 + '0');
        else if (u == 0xFF0E) s += QLatin1Char('.');
        else if (u == 0xFF0C) s += QLatin1Char(',');
        else if (u == 0xFF0D) s += QLatin1Char('-');
        else if (u == 0xFF0B) s += QLatin1Char('+');
        else s += c;
    }
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d{1,9})(\\.\\d{1,4})?$"));
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3}){1,2}(\\.\\d{1,4})?$"));
    static const QRegularExpression pointFirst(QStringLiteral("^[+-]?\\.\\d{1,4}$"));
    // Commas are removed only when they form proper groups of three. "1,200" becomes "1200", while
    // "1,20" keeps its comma and then fails both patterns.
    if (grouped.match(s).hasMatch())
        s.remove(QLatin1Char(','));
    if (!plain.match(s).hasMatch() && !pointFirst.match(s).hasMatch())
        return false;
    bool ok = false;
    value = s.toDouble(&ok);
    if (!ok)
        return false;
    // A negative zero compares equal to 0, so this stores +0. For example, "-0" parses to 0 and
    // shows "0".
    if (value == 0)
        value = 0;   // no "-0"
    if (normal)
        *normal = NumberText(value);
    return true;
}

QString NumberText(double v)
{
    // Fixed four decimals, then trimmed. 12.5 gives "12.5000" and then "12.5". 12 gives "12.0000",
    // then "12.", then "12". -0.00001 gives "-0.0000", then "-0", then "0".
    QString t = QString::number(v, 'f', 4);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t == QStringLiteral("-0") ? QStringLiteral("0") : t;
}

QString RentAmountText(double qty, double price)
{
    // Rounds to cents. For example, 3 × 33.333 = 99.999 becomes 9999.9, rounds to 10000 and gives
    // 100, shown as "100".
    const double amt = std::round(qty * price * 100.0) / 100.0;
    if (std::fabs(amt) >= 1e12)
        return {};
    return NumberText(amt);
}

bool RentColEditable(int col) { return col >= RentQty && col <= RentRemark; }

RentCellCheck CheckRentCell(int col, const QString &typed, const RentRow &row)
{
    RentCellCheck r;
    r.cellText = typed.trimmed().toUpper();
    // The message is picked before the column check, but it is used only for the three number
    // columns.
    const char *notNumber = col == RentQty ? "數量一定要是數字" : col == RentPrice ? "單價一定要是數字" : "金額一定要是數字";
    // Other columns keep only the trimmed, upper-cased text and no error.
    if (col != RentQty && col != RentPrice && col != RentAmt)
        return r;
    double v = 0;
    QString normal;
    if (!ParseGridNumber(r.cellText, v, &normal)) {
        r.error = QString::fromUtf8(notNumber);
        return r;
    }
    if (col == RentQty && v < 0) {
        r.error = QStringLiteral("數量不可小於0");
        return r;
    }
    r.cellText = normal;
    // An edited amount is only normalised; the amount stays unset, so the row keeps the typed
    // value.
    if (col == RentAmt)
        return r;
    double other = 0;
    // The return value is ignored, so a blank or unreadable other factor stays 0. For example,
    // price "12" with quantity empty gives amount "0".
    ParseGridNumber(row[col == RentQty ? RentPrice : RentQty], other);   // an empty cell counts 0
    const QString amt = RentAmountText(v, other);
    if (amt.isEmpty()) {
        r.error = QStringLiteral("金額超過上限");
        return r;
    }
    r.amount = amt;
    return r;
}

RentRow NewRentRow(const RentContext &ctx)
{
    RentRow r;
    r[RentBookDate] = ctx.bookDate;
    r[RentRsvCode] = ctx.rsvCode;
    r[RentQty] = QStringLiteral("1");
    r[RentTimeB] = ctx.timeB;
    r[RentTimeE] = ctx.timeE;
    return r;
}

void ApplyEquipment(RentRow &row, const QString &code, const QString &name, const std::optional<EqptInfo> &info)
{
    row[RentEqptNo] = code;
    row[RentEqptName] = name;
    if (!info)
        return;
    row[RentUnit] = info->unit;
    row[RentPrice] = NumberText(info->price1);
    double qty = 0;
    // An unreadable quantity leaves qty at 0, so the amount becomes "0" instead of failing.
    ParseGridNumber(row[RentQty], qty);
    row[RentAmt] = RentAmountText(qty, info->price1);
    row[RentRemark] = info->mgtDept;
}

RentRow RentRowOf(const RentContext &ctx, const EqptInfo &e, const QString &remark)
{
    RentRow r = NewRentRow(ctx);
    r[RentEqptNo] = e.code;
    r[RentEqptName] = e.name;
    r[RentUnit] = e.unit;
    r[RentPrice] = NumberText(e.price1);
    // Quantity is 1 from NewRentRow, so the amount equals the price rounded to cents.
    r[RentAmt] = RentAmountText(1, e.price1);
    r[RentRemark] = remark;
    return r;
}

namespace {
const QString kEqptColumns = QStringLiteral("EqptNo, EqptName, EqptType, EqptUnit, Price1, MgtDept, MContact, Remark");

// Reads the result by position, so the statement must select kEqptColumns in that order.
EqptInfo infoOf(const QSqlQuery &q)
{
    EqptInfo e;
    e.code = q.value(0).toString();
    e.name = q.value(1).toString();
    e.type = q.value(2).toString();
    e.unit = q.value(3).toString();
    e.price1 = Val(q.value(4));
    e.mgtDept = q.value(5).toString();
    e.supplier = q.value(6).toString();
    e.remark = q.value(7).toString();
    return e;
}
}

std::vector<EqptPickItem> EquipmentPickItems(DbConn &cnn)
{
    std::vector<EqptPickItem> items;
    // A row without a remark is an ordinary item too (a NULL remark must not hide it).
    QSqlQuery q = cnn.query(QStringLiteral("Select EqptNo , EqptName , EqptType From EQUIPTMENT "
                                           " Where COALESCE(UPPER(SUBSTR(Remark,1,2)),'') <> 'S1' "
                                           "Order by EqptType , EqptNo , EqptName "));
    while (q.next())
        items.push_back({q.value(2).toString(), q.value(0).toString(), q.value(1).toString()});
    return items;
}

std::optional<EqptInfo> EquipmentInfo(DbConn &cnn, const QString &code)
{
    // The code is trimmed, and only the first row by RNo is used when a code repeats.
    QSqlQuery q = cnn.query(QStringLiteral("Select ") + kEqptColumns + QStringLiteral(" From EQUIPTMENT Where EqptNo = ? Order by RNo"),
                            {code.trimmed()});
    if (!q.next())
        return std::nullopt;
    return infoOf(q);
}

GridQuery EquipmentTemplates()
{
    return {QStringLiteral("Select   EqptNO,EqptName from EQUIPTMENT  Where UPPER(Remark) = 'S1'  Order by EqptNo ,EqptName "), {}};
}

std::vector<RentRow> EquipmentTemplateRows(DbConn &cnn, const QString &templateCode, const RentContext &ctx)
{
    std::vector<RentRow> rows;
    const std::optional<EqptInfo> t = EquipmentInfo(cnn, templateCode);
    if (!t)
        return rows;
    rows.push_back(RentRowOf(ctx, *t, QString()));
    // Members are rows of the template's type marked S2, or rows whose remark names the template.
    // Each member keeps its own remark in the grid.
    QSqlQuery q = cnn.query(QStringLiteral("select ") + kEqptColumns + QStringLiteral(" from EQUIPTMENT  Where EqptType = ? "
                                                                                       " And ( UPPER(Remark) = 'S2'  or Remark = ?) Order by RNo"),
                            {t->type, t->name});
    while (q.next()) {
        const EqptInfo e = infoOf(q);
        rows.push_back(RentRowOf(ctx, e, e.remark));
    }
    return rows;
}

QStringList EquipmentSuppliers(DbConn &cnn)
{
    QStringList list;
    QSqlQuery q = cnn.query(QStringLiteral("Select distinct MContact from EQUIPTMENT  Where MContact <> ''  Order by MContact"));
    while (q.next())
        list << q.value(0).toString();
    return list;
}

std::vector<RentRow> SupplierRows(DbConn &cnn, const QString &supplier, const RentContext &ctx)
{
    std::vector<RentRow> rows;
    QSqlQuery q = cnn.query(QStringLiteral("SELECT ") + kEqptColumns + QStringLiteral(" FROM EQUIPTMENT Where MContact = ? order by EqptNo, RNo"),
                            {supplier});
    while (q.next()) {
        const EqptInfo e = infoOf(q);
        rows.push_back(RentRowOf(ctx, e, e.remark));
    }
    return rows;
}

bool WriteRsvRent(DbConn &cnn, const std::vector<RentRow> &rows, const QString &code, const QString &bookDate,
                  const QString &timeB, const QString &timeE)
{
    // Opens a transaction only when the caller has none, so a caller's outer transaction decides
    // commit or rollback.
    const bool own = !cnn.inTransaction();
    try {
        // Declared inside try, so the transaction object is destroyed before the catch runs.
        std::optional<DbTransaction> tx;
        if (own)
            tx.emplace(cnn);
        // Delete first, then insert every row, so the stored list ends up matching the given rows
        // in order.
        cnn.exec(QStringLiteral("DELETE FROM RSVRENT WHERE RsvCode = ?"), {code});
        const QString date = DBDateSave(bookDate);
        for (const RentRow &r : rows) {
            RsvRentRecord rec;
            rec.RSVCODE = code;
            rec.BookDate = date;
            rec.EqptNo = r[RentEqptNo];
            rec.EqptName = r[RentEqptName];
            rec.RentUnit = r[RentUnit];
            rec.RentQty = r[RentQty];
            rec.RentPrice = r[RentPrice];
            rec.RentAmt = r[RentAmt];
            // The booking's times are written on every row, not the grid's time cells.
            rec.RentTimeB = timeB;
            rec.RentTimeE = timeE;
            rec.Remark = r[RentRemark];
            if (!ADD_RSVRENT(rec, cnn)) {
                WriteLog(QStringLiteral("寫入訂席資料 ADD_RSVTRITEM ERROR, RsvCode: ") + code);
                return false;   // the own transaction rolls back
            }
        }
        if (tx)
            tx->commit();
        return true;
    } catch (const QmpError &e) {
        gvMsg = e.description;
        WriteLog(QStringLiteral("寫入訂席資料 ADD_RSVTRITEM ERROR, RsvCode: ") + code);
        return false;
    }
}

}
