/*
 * Builds the kitchen tickets and the cost sheet as plain data. ChooseTicketLayout turns the two
 * print options into a ticket count and sizes. BuildKitchenTickets reads the kitchen names and the
 * stored dish rows once, then makes one ticket per layout slot, each carrying all the dishes,
 * while appending the same content as CSV rows. BuildCostSheet sums the snapshot's dish costs in
 * whole cents; the CostSheet formatters turn cents and basis points into the printed text.
 */
#include "core/documents/KitchenPrints.h"
#include "core/data/DbConn.h"
#include "core/base/Helpers.h"
#include <QSqlQuery>
#include <cmath>

using namespace qmp;

// ckPrint10 wins when both are set (six tickets); with neither, only the format changes from the
// defaults (five tickets, landscape).
TicketLayout qmp::ChooseTicketLayout(bool ckPrint10, bool ckPrint4)
{
    TicketLayout l;
    if (ckPrint10 || ckPrint4) {
        l.tickets = ckPrint10 ? 6 : 4;
        l.landscape = false;
        l.pageColumns = 2;
        l.dateSize = 17;
        l.tableSize = 12;
        l.titleSize = 11;
        l.noteSize = 19;
        l.dishSize = 19;
        l.specialFirst = true;
        l.format = QStringLiteral("^1200|<3400;");
    } else {
        l.format = QStringLiteral("^600|<2400;");
    }
    return l;
}

QStringList qmp::KitchenNames(DbConn &cnn)
{
    // Six slots with two empty; KPType rows overwrite them in code order. Two rows replace slots 0
    // and 1, and rows past the sixth are ignored.
    QStringList names{QStringLiteral("中廚"), QStringLiteral("點心"), QStringLiteral("燒腊"), QStringLiteral("吧台"), QString(), QString()};
    QSqlQuery q = cnn.query(QStringLiteral("Select Code, Dscp  from xxcode where codetype = ? order by code "), {QStringLiteral("KPType")});
    for (int i = 0; i < names.size() && q.next(); ++i)
        names[i] = q.value(1).toString();
    return names;
}

KitchenTicketSet qmp::BuildKitchenTickets(const DocSnapshot &s, DbConn &cnn, const TicketOptions &o)
{
    KitchenTicketSet set;
    set.layout = ChooseTicketLayout(o.ckPrint10, o.ckPrint4);
    const QStringList names = KitchenNames(cnn);
    static const char *const stations[] = {"冷檯", "菜口", "櫃檯", "中廚", "蒸籠"};

    const QString code = s.box(QStringLiteral("txtTimeCode"));
    // Codes 0, 1 and 2 get a meal label; any other code is printed as it stands.
    const QString meal = code == u"0" ? QStringLiteral("(晨)") : code == u"1" ? QStringLiteral("(午)") : code == u"2" ? QStringLiteral("(晚)") : code;
    const QString hall = s.box(QStringLiteral("txtTblName"));
    const QString tablesTail = s.box(QStringLiteral("txtRsvCount")) + QStringLiteral("桌 ~預估:") + s.box(QStringLiteral("txtRsvCountMax")) +
                               QStringLiteral("桌  ") + s.box(QStringLiteral("txtTblNum")) + QStringLiteral("人/桌");
    // The customer and, when another person, the contact: each under its own caption.
    const QString corp = s.box(QStringLiteral("txtCorpName")).trimmed(), contact = s.box(QStringLiteral("txtContact")).trimmed();
    // The contact is added only when it is non-empty and differs from the customer name.
    const QString customerLine = QStringLiteral("客戶名稱: ") + corp +
                                 (contact.isEmpty() || contact == corp ? QString() : QStringLiteral("　聯絡人: ") + contact);
    const QString special = QStringLiteral("特殊: ") + s.box(QStringLiteral("txtSpecialNote"));
    const QString amount = QStringLiteral("菜金: ") + s.box(QStringLiteral("txtAmt"));

    // The booking's stored dishes, whatever their kitchen, read once for all tickets.
    QVector<QStringList> dishes;
    // The dishes come from the stored rows, not from the snapshot's dish list, so only saved
    // dishes are printed.
    QSqlQuery q = cnn.query(QStringLiteral("SELECT ItemNo, ItemName, DscpName FROM RSVTRITEM WHERE RsvCode = ? order by itemno"),
                            {s.box(QStringLiteral("txtRsvCode")).trimmed()});
    while (q.next()) {
        QString text = q.value(1).toString();
        const QString dscp = q.value(2).toString().trimmed();
        if (o.kitList == u"4" && !dscp.isEmpty())
            text += QLatin1Char('(') + q.value(2).toString() + QLatin1Char(')');
        // The item number is shown in short form, for example 3.0 as "3".
        dishes.append({DocPlaceholders::NumText(q.value(0).toDouble()), text});
    }

    for (int n = 1; n <= set.layout.tickets; ++n) {
        KitchenTicket t;
        t.dateLine = QStringLiteral("用餐日期: ") + s.box(QStringLiteral("txtBookDate")) + meal;
        t.tableLine = QStringLiteral("席設: [") + hall + QStringLiteral("] ") + tablesTail;
        t.titleLine = QStringLiteral("宴客主題: ") + s.box(QStringLiteral("txtTitlePrint"));
        t.customerLine = customerLine;
        t.notes = set.layout.specialFirst ? QStringList{special, amount} : QStringList{amount, special};
        // With TARN, ticket 6 reuses the fifth station through min; names.value gives empty text
        // for any slot past the sixth.
        if (o.ckPrint4)
            t.heading = names.value(n - 1);
        else if (o.custApp == u"TARN")
            t.heading = QString::fromUtf8(stations[std::min(n, 5) - 1]);
        else
            t.heading = names.value(n - 1);
        t.dishes = dishes;

        // Every ticket repeats its block in the CSV: table, title, customer, notes, a "." row with
        // the heading, the dishes, then a signature row; the hall is written here without
        // brackets.
        set.csvRows.append({QStringLiteral("席設: ") + hall + tablesTail});
        set.csvRows.append({t.titleLine});
        set.csvRows.append({customerLine});
        for (const QString &note : t.notes)
            set.csvRows.append({note});
        set.csvRows.append({QStringLiteral("."), t.heading});
        set.csvRows += dishes;
        set.csvRows.append({QString(), QStringLiteral("經手人:")});
        set.tickets.push_back(std::move(t));
    }
    return set;
}

namespace {

// llround rounds half away from zero: 0.125 gives 13 cents.
qint64 Cents(double v) { return std::llround(v * 100); }

QString Grouped(qint64 units)
{
    // Inserts a comma every three digits from the right, for example 1234567 gives "1,234,567". It
    // expects a non-negative value, as both callers pass.
    QString digits = QString::number(units);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

// floor(a / b) for b > 0.
qint64 FloorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

} // namespace

QString CostSheet::Money(qint64 cents)
{
    // For example, -123456 cents gives "-1,234.56".
    const qint64 a = cents < 0 ? -cents : cents;
    return (cents < 0 ? QStringLiteral("-") : QString()) + Grouped(a / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString CostSheet::Whole(qint64 cents)
{
    const qint64 a = cents < 0 ? -cents : cents;
    // 150 gives "2" and -149 gives "-1"; -40 rounds to 0 and prints "0" with no minus sign.
    const qint64 units = (a + 50) / 100;   // half away from zero
    return (cents < 0 && units > 0 ? QStringLiteral("-") : QString()) + Grouped(units);
}

QString CostSheet::marginText() const
{
    // 1250 gives "12.5", 1205 gives "12.05", 1200 gives "12" and -350 gives "-3.5".
    const qint64 a = marginBasisPoints < 0 ? -marginBasisPoints : marginBasisPoints;
    QString text = QString::number(a / 100);
    if (a % 100) {
        QString frac = QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
        if (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        text += QLatin1Char('.') + frac;
    }
    return (marginBasisPoints < 0 ? QStringLiteral("-") : QString()) + text;
}

CostSheet qmp::BuildCostSheet(const DocSnapshot &s)
{
    CostSheet c;
    for (const menu::DishRow &row : s.dishes) {
        CostLine l;
        l.itemNo = row[menu::ColItemNo];
        l.name = row[menu::ColName];
        l.dscp = row[menu::ColDscp];
        l.code = row[menu::ColCode];
        l.costCents = Cents(Val(row[menu::ColCost]));
        // A zero cost falls back to the remark column.
        if (l.costCents == 0)
            l.costCents = Cents(Val(row[menu::ColRemark]));
        c.tableCostCents += l.costCents;
        c.lines.push_back(l);
    }
    c.amountCents = Cents(Val(s.box(QStringLiteral("txtAmt"))));
    const double tables = Val(s.box(QStringLiteral("txtRsvCount")));
    // Tables may be fractional; the product is rounded back to whole cents.
    c.totalCostCents = std::llround(double(c.tableCostCents) * tables);
    c.totalAmountCents = std::llround(double(c.amountCents) * tables);
    // Int(10000 × (amount − cost) / amount + 0.5), in whole numbers: floor((20000 (A − T) + A) / 2A).
    if (c.amountCents > 0)
        c.marginBasisPoints = FloorDiv(20000 * (c.amountCents - c.tableCostCents) + c.amountCents, 2 * c.amountCents);
    else if (c.amountCents < 0)
        c.marginBasisPoints = FloorDiv(-(20000 * (c.amountCents - c.tableCostCents) + c.amountCents), -2 * c.amountCents);
    return c;
}
