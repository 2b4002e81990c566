/*
 * Builds the expiring-holds report. One query reads the held bookings, and each becomes 15 display
 * cells plus the days left until its hold ends. The rows are then sorted into four groups, which
 * AnyHold tests before anything is shown. HoldHeading and HoldPrintFormat give the titles and the
 * print fields of the same 15 columns, in cell order, each "|"-separated.
 */
#include "core/queries/HoldReminder.h"
#include "core/data/CodePrefix.h"
#include "core/data/DbConn.h"
#include "core/base/Helpers.h"
#include <QSqlQuery>
#include <cmath>

namespace qmp {

QString HoldHeading()
{
    return QStringLiteral("訂席編號|狀態|訂席日期|星期|時段|廳別|訂席主題|桌數|餐價|服務費|型式|聯絡人|電話|業務者|訂金");
}

QString HoldPrintFormat()
{
    return QStringLiteral("<1100|<1000|<1000|^400|^400|<1500|<1500|>500|>700|<600|<1000|<1500|<2200|<1000|>800;");
}

bool HoldSeesAll(const QString &group)
{
    // The group is trimmed and upper-cased first, so " admin " counts as ADMIN.
    const QString g = group.trimmed().toUpper();
    return g == u"ADMIN" || g == u"ADMINK" || g == u"QXVEN" || g == u"MGR1";
}

namespace {
QString field(const QSqlQuery &q, int i) { return CellText(q.value(i)); }

QString slotName(const QString &timeCode)
{
    const QString t = timeCode.trimmed();
    // Only "0" and "1" have their own slot name; any other code, the empty one included, shows as
    // "晚".
    return t == u"0" ? QStringLiteral("晨") : t == u"1" ? QStringLiteral("午") : QStringLiteral("晚");
}

struct Hold
{
    QStringList cells;
    bool hasEnd = false;     // TakeDate and KeepDay both given
    double endDays = 0;      // days from the counting day to the end of the hold
};

// Telephone and mobile in one column, apart: run together they read as one wrong number.
QString phones(const QString &tel, const QString &mobile)
{
    // Empty parts are dropped, so a booking with only one number shows it without the separator.
    QStringList both;
    for (const QString &p : {tel.trimmed(), mobile.trimmed()})
        if (!p.isEmpty())
            both << p;
    return both.join(QStringLiteral(" / "));
}
}

std::vector<HoldGroup> ReadHoldGroups(DbConn &cnn, const HoldFilter &f)
{
    // Read through the index of statuses and dates: the holds of the last half year, not every
    // booking of that half year.
    const PrefixCondition held = BeginsWith(cnn, QStringLiteral("RsvType"), QStringLiteral("保留"));
    QString sql = QStringLiteral("Select RsvCode, RsvType, BookDate, TimeCode, TblName, TitlePrint, RsvCount, Amt, ServiceRate, "
                                 "FuncType, Contact, Tel, Mobil, RsvName, DownPay, TakeDate, KeepDay from RsvBook "
                                 " Where ") + held.sql + QLatin1Char(' ');
    // The prefix condition's value is bound first, matching the place of its placeholder at the
    // start of the WHERE clause.
    QVariantList params{held.value};
    if (f.recentOnly) {
        sql += QStringLiteral(" And bookdate > ? ");
        // The test is strictly after day - 181: a booking dated exactly 181 days earlier is left
        // out.
        params << f.day.addDays(-181);
    }
    if (!HoldSeesAll(f.group)) {
        sql += QStringLiteral(" And rsvname = ? ");
        params << f.userId;
    }
    sql += QStringLiteral("   Order by RsvCode ");
    std::vector<Hold> holds;
    QSqlQuery q = cnn.query(sql, params);
    while (q.next()) {
        Hold h;
        const QDate bookDate = ToDateTime(q.value(2)).date();
        h.cells = {field(q, 0), field(q, 1), DBDateDisp(bookDate), CWeekDay(bookDate), slotName(field(q, 3)), field(q, 4),
                   field(q, 5), field(q, 6), field(q, 7), field(q, 8), field(q, 9), field(q, 10),
                   phones(field(q, 11), field(q, 12)), field(q, 13), field(q, 14)};
        const QDate take = ToDateTime(q.value(15)).date();
        // A hold needs both a valid TakeDate and a non-empty KeepDay; without them it has no
        // expiry day and only the first group can list it.
        h.hasEnd = take.isValid() && !q.value(16).isNull() && !field(q, 16).isEmpty();
        // Example: a TakeDate two days after f.day with KeepDay 1 gives 3, the last group; a
        // TakeDate one day before with KeepDay 1 gives 0. A negative result, or one between whole
        // numbers such as 1.5, matches no day group.
        if (h.hasEnd)
            h.endDays = double(f.day.daysTo(take)) + Val(q.value(16));
        holds.push_back(std::move(h));
    }
    const bool vx = f.custApp.trimmed().toUpper() == u"VX";
    std::vector<HoldGroup> groups{{QStringLiteral("今天到期"), {}}, {QStringLiteral("明天到期"), {}},
                                  {QStringLiteral("後天到期"), {}}, {QStringLiteral("大後天到期"), {}}};
    for (const Hold &h : holds) {
        // Outside VX every hold goes to the first group; in VX only holds ending on f.day do. The
        // tests below never place endDays 0 a second time.
        if (!vx || (h.hasEnd && h.endDays == 0))
            groups[0].rows.push_back(h.cells);
        if (!h.hasEnd)
            continue;
        if (h.endDays == 1)
            groups[1].rows.push_back(h.cells);
        else if (h.endDays == 2)
            groups[2].rows.push_back(h.cells);
        else if (h.endDays >= 3)
            groups[3].rows.push_back(h.cells);
    }
    return groups;
}

bool AnyHold(const std::vector<HoldGroup> &groups)
{
    for (const HoldGroup &g : groups)
        if (!g.rows.empty())
            return true;
    return false;
}

}
