/*
 * Reads CGoodDate rows for a date range into one GoodDay per day and derives each day's class
 * letter from its remark. ReadMonthGoodDays and GoodDateClass only pick the range and call
 * ReadGoodDays.
 */
#include "core/calendar/GoodDate.h"
#include "core/data/DbConn.h"
#include "core/base/Logs.h"
#include <QSqlQuery>

QChar qmp::GoodDateLetter(const QString &remark)
{
    // Skips leading whitespace. For example, " b…" gives 'B'.
    for (const QChar c : remark) {
        if (!c.isSpace())
            return c.toUpper();
    }
    return {};
}

bool qmp::ReadGoodDays(QDate from, QDate to, QList<GoodDay> &days, DbConn &cnn)
{
    days.clear();
    if (!from.isValid() || !to.isValid() || to < from) {
        gvMsg = QStringLiteral("日期範圍錯誤");
        return false;
    }
    // One slot per day. For example, 1 to 31 March gives 31 entries.
    days.resize(from.daysTo(to) + 1);
    try {
        // GoodDate < the day after `to` also takes rows stored with a time of day.
        QSqlQuery q = cnn.query(QStringLiteral("SELECT GoodDate, Remark FROM CGoodDate WHERE GoodDate >= ? AND GoodDate < ?"
                                               " ORDER BY GoodDate, RNo"),
                                {from, to.addDays(1)});
        while (q.next()) {
            const QDate d = ToDateTime(q.value(0)).date();
            const qint64 i = from.daysTo(d);
            // Rows come by GoodDate then RNo, so the listed flag keeps the first entered row of a
            // day.
            if (!d.isValid() || i < 0 || i >= days.size() || days[i].listed)
                continue;
            GoodDay &g = days[i];
            g.listed = true;
            g.remark = q.value(1).toString();
            g.letter = GoodDateLetter(g.remark);
        }
        return true;
    } catch (const QmpError &e) {
        gvMsg = e.description;
        days.fill(GoodDay());
        ErrMsg(QStringLiteral("ReadGoodDays"), e);
        return false;
    }
}

bool qmp::ReadMonthGoodDays(int year, int month, QList<GoodDay> &days, DbConn &cnn)
{
    const QDate first(year, month, 1);
    if (!first.isValid()) {
        days.clear();
        gvMsg = QStringLiteral("日期範圍錯誤");
        return false;
    }
    // February 2024 has 29 days, so the range runs from the 1st to first + 28.
    return ReadGoodDays(first, first.addDays(first.daysInMonth() - 1), days, cnn);
}

QChar qmp::GoodDateClass(QDate date, DbConn &cnn)
{
    QList<GoodDay> days;
    ReadGoodDays(date, date, days, cnn);
    // An invalid date leaves days empty, and a failed read leaves days unlisted, so both give 'C'.
    return days.isEmpty() ? QChar(u'C') : days[0].dayClass();
}
